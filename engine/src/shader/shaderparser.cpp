/*
 * Turns one .shader script into shaders of the shader manager. Parse reads the whole file into
 * memory, then ReadLine hands out one cleaned, lower-cased line at a time using the character
 * table that ShaderParser_Prepare builds, and Parse splits that line into space-separated tokens
 * for Interpret. Interpret routes each line by the parser's position: a lone brace moves between
 * the file, shader and stage levels, a line outside any block names a new shader, and other lines
 * become shader or stage commands. Shader-level cull, depth and lighting settings wait in
 * PendingSettings and are written over every fixed stage at the shader's closing brace, while the
 * other commands change the shader or current stage at once.
 */
#include "shader/shaderparser.h"

#include <GL/glew.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/clocale.h"
#include "core/console.h"
#include "core/file.h"
#include "math/wave.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderstagefixed.h"
#include "texture/texturemanager.h"

namespace {

// A dropped byte vanishes from the line without splitting tokens, a separator becomes one space,
// the end of line also ends a comment, and the comment class hides the rest of its line.
enum ECharClass {
    CHAR_DROPPED = 0,
    CHAR_SEPARATOR,
    CHAR_END_OF_LINE,
    CHAR_COMMENT,
    CHAR_NUMERIC,
    CHAR_TOKEN
};

// Indexed by the unsigned byte value. CHAR_DROPPED is zero, so until ShaderParser_Prepare fills
// this zero-initialised static table every byte counts as dropped and every line reads as empty.
unsigned char s_charClass[256];
bool s_prepared = false;

// Console texts for Error, which adds the file name and line number to each.
const char* const MSG_PARAMETER_COUNT = "Incorrect number of parameters";
const char* const MSG_INVALID_PARAMETER = "Invalid parameter";
const char* const MSG_DATATYPE = "Incorrect datatype for parameter";
const char* const MSG_UNKNOWN_COMMAND = "Unknown Command";
const char* const MSG_BRACKET = "Incorrect bracket placement";
const char* const MSG_STAGE = "Unable to create shader stage (too many stages?)";
const char* const MSG_END_OF_FILE = "Unexpected end of file, stage and/or shader not closed";

typedef std::vector<std::string> Tokens;

struct WordValue {
    const char* word;
    int value;
};

// Matched exactly against tokens that are already lower case; "sin" and "inversesawtooth" are
// other spellings of the same waves.
const WordValue s_waveWords[] = {
    {"sine", WAVE_SINE},         {"sin", WAVE_SINE},           {"triangle", WAVE_TRIANGLE},
    {"square", WAVE_SQUARE},     {"sawtooth", WAVE_SAWTOOTH}, {"isawtooth", WAVE_ISAWTOOTH},
    {"inversesawtooth", WAVE_ISAWTOOTH},
};

// The GL factors blendfunc accepts by name; because ReadLine lower-cases every token, a script may
// write them in any case.
const WordValue s_blendFactors[] = {
    {"gl_one", GL_ONE},
    {"gl_zero", GL_ZERO},
    {"gl_src_alpha", GL_SRC_ALPHA},
    {"gl_one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
    {"gl_dst_alpha", GL_DST_ALPHA},
    {"gl_one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
    {"gl_src_color", GL_SRC_COLOR},
    {"gl_one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
    {"gl_dst_color", GL_DST_COLOR},
    {"gl_one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
};

// The depthfunc words; a word not listed is an invalid parameter, and the stage keeps its
// function.
const WordValue s_depthFuncs[] = {
    {"lequal", GL_LEQUAL}, {"equal", GL_EQUAL}, {"gequal", GL_GEQUAL}, {"less", GL_LESS}, {"greater", GL_GREATER},
};

// Linear search of a word table. When no entry matches, value is left untouched and the result is
// false, so callers must test the result before they use value.
template <size_t N>
bool LookUp(const WordValue (&table)[N], const std::string& word, int& value)
{
    for (const WordValue& entry : table) {
        if (word == entry.word) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// Digits, minus and point only: no exponent, no plus sign.
bool IsNumber(const std::string& token)
{
    if (token.empty())
        return false;
    for (char c : token)
        if (s_charClass[static_cast<unsigned char>(c)] != CHAR_NUMERIC)
            return false;
    return true;
}

float ToFloat(const std::string& token)
{
    return static_cast<float>(CLocale_ToDouble(token.c_str()));
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare with the prefix length stops at the end of text, so a text shorter than the prefix
    // compares unequal and nothing is read past it.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Shader-level settings collected inside a shader block and written over
// every stage at its closing brace.
struct PendingSettings {
    // Each Given flag records that the script named that setting, and ApplyPending writes only
    // those, so a stage keeps its own value for the rest. The defaults equal those of
    // ShaderStage::ResetCommon.
    bool cullGiven = false;
    bool cullFace = true;
    GLenum cullMode = GL_BACK;
    bool depthTestGiven = false;
    bool depthTest = true;
    bool depthMaskGiven = false;
    bool depthMask = true;
    bool lightingGiven = false;
    bool lighting = true;
};

// Holds the file text, the read position, the line number and the block state for one Parse.
class CShaderParser {
public:
    explicit CShaderParser(const char* path) : m_fileName(path ? path : "") {}
    void Parse();

private:
    bool ReadLine(std::string& line);
    void Interpret(const Tokens& tokens);
    void BraceLine(char brace);
    void StartShader(const std::string& name);
    void ApplyPending();
    void ShaderCommand(const Tokens& tokens);
    void StageCommand(const Tokens& tokens);
    void TcModCommand(const Tokens& tokens);
    void RgbGenCommand(const Tokens& tokens);
    void BlendFuncCommand(const Tokens& tokens);
    // Reads count numbers from tokens[first...] into values; false (with the
    // datatype message) when one fails the number test.
    bool ReadNumbers(const Tokens& tokens, size_t first, size_t count, float* values);
    void Error(const char* message);

    std::string m_fileName;
    std::string m_text;
    size_t m_position = 0;
    // Number of the line being interpreted. Parse raises it only after a line with content, so
    // lines holding only blanks or a comment are not counted.
    int m_line = 1;
    // Counts name lines, including those of shaders left unclosed; it is used only for the summary
    // message.
    int m_shaderCount = 0;
    // m_inStage is true only while m_inShader is: it is set only at a brace inside a shader and
    // cleared before m_inShader.
    bool m_inShader = false;
    bool m_inStage = false;
    // Null inside a block that had no name line; Interpret then skips every line of that block.
    Shader* m_shader = nullptr;
    // Null in a stage block whose stage could not be created; that block's lines are skipped.
    ShaderStageFixed* m_stage = nullptr;
    PendingSettings m_pending;
};

void CShaderParser::Error(const char* message)
{
    // Error only reports. The caller decides whether to abandon the command, and parsing always
    // goes on with the next line.
    Console().PrintError("%s ^13(%s, line: %i).\n", message, m_fileName.c_str(), m_line);
}

// Fills line with the next line that has content and returns true; it returns false only at the
// end of the text with nothing gathered. Example: "\tMap  Tex // x\n" gives "map  tex ": the
// leading tab is dropped, the double space is kept, and the trailing space is left for the
// tokenizer to ignore.
bool CShaderParser::ReadLine(std::string& line)
{
    line.clear();
    bool inComment = false;
    const size_t size = m_text.size();
    while (m_position < size) {
        const unsigned char c = static_cast<unsigned char>(m_text[m_position++]);
        const int cls = s_charClass[c];
        // A newline ends a comment too. The line is returned only when something was gathered, so
        // empty lines do not end the call.
        if (cls == CHAR_END_OF_LINE) {
            inComment = false;
            if (!line.empty())
                return true;
            continue;
        }
        if (inComment)
            continue;
        switch (cls) {
        case CHAR_DROPPED:
            break;
        case CHAR_COMMENT:
            inComment = true;
            break;
        case CHAR_SEPARATOR:
            // Kept only once the line has begun; tokens split at them.
            if (!line.empty())
                line += ' ';
            break;
        default:
            // '/' is a token byte, so the "//" comment is recognised here; a single slash stays in
            // the token, as in texture paths.
            if (c == '/' && m_position < size && m_text[m_position] == '/') {
                inComment = true;
                ++m_position;
                break;
            }
            line += static_cast<char>(std::tolower(c));
            break;
        }
    }
    // This returns the last line of a file that has no final newline.
    return !line.empty();
}

void CShaderParser::Parse()
{
    CFile file;
    // An open failure prints its own message instead of using Error, and no shader is made.
    if (!file.Open(m_fileName.c_str(), "rt")) {
        Console().PrintError("Unable to load shader file %s.\n", m_fileName.c_str());
        return;
    }
    char block[4096];
    int got;
    // The loop ends at a zero or negative Read result and keeps whatever came before it.
    while ((got = file.Read(block, sizeof(block))) > 0)
        m_text.append(block, static_cast<size_t>(got));

    std::string line;
    Tokens tokens;
    while (ReadLine(line)) {
        tokens.clear();
        // ReadLine has already turned every tab and carriage return into a space, so splitting at
        // ' ' is enough; the end > start test drops the empty pieces left by double and trailing
        // spaces.
        size_t start = 0;
        while (start < line.size()) {
            size_t end = line.find(' ', start);
            if (end == std::string::npos)
                end = line.size();
            if (end > start)
                tokens.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        if (!tokens.empty())
            Interpret(tokens);
        // Raised after Interpret, so the messages of a line carry that line's number, starting at
        // 1.
        ++m_line;
    }

    // The pending settings of an unclosed shader are never applied.
    if (m_inShader || m_inStage)
        Error(MSG_END_OF_FILE);
    file.Close();
    // A file with no name lines prints no summary.
    if (m_shaderCount > 0)
        Console().Print(" ^5- ^15Shader: ^13%s^15, %i shader(s) parsed.^15\n", m_fileName.c_str(), m_shaderCount);
}

void CShaderParser::Interpret(const Tokens& tokens)
{
    // Any line of a single one-character token is treated as a brace line. BraceLine ignores
    // characters other than braces, so a one-letter line, even a one-letter shader name, has no
    // effect.
    if (tokens.size() == 1 && tokens[0].size() == 1) {
        BraceLine(tokens[0][0]);
        return;
    }
    // Outside a block, every line names a shader by its first token. Two name lines in a row both
    // create and reset their shaders, and the block that follows belongs to the second.
    if (!m_inShader) {
        StartShader(tokens[0]);
        return;
    }
    if (!m_shader)
        return; // a block whose shader was never named
    if (m_inStage) {
        if (m_stage)
            StageCommand(tokens);
        return;
    }
    ShaderCommand(tokens);
}

void CShaderParser::BraceLine(char brace)
{
    // An opening brace climbs one level: from file to shader, then from shader to a new fixed
    // stage. A brace at a third level is an error and leaves the state as it was.
    if (brace == '{') {
        if (!m_inShader) {
            m_inShader = true;
        } else if (!m_inStage) {
            // In a block without a name line there is no shader, so this reports the stage
            // message.
            m_stage = m_shader ? m_shader->AddFixedStage() : nullptr;
            if (!m_stage)
                Error(MSG_STAGE);
            m_inStage = true; // the block's lines are ignored when there is no stage
        } else {
            Error(MSG_BRACKET);
        }
    } else if (brace == '}') {
        // A closing brace leaves the innermost open level. Pending settings reach the stages only
        // here, so a shader cut off by the end of the file keeps its stages' defaults.
        if (m_inStage) {
            m_inStage = false;
            m_stage = nullptr;
        } else if (m_inShader) {
            m_inShader = false;
            ApplyPending();
            m_shader = nullptr;
        } else {
            Error(MSG_BRACKET);
        }
    }
}

void CShaderParser::StartShader(const std::string& name)
{
    // A name the shader cannot hold is the file's fault, not the program's:
    // a warning and the cut name, never the assertion behind SetName.
    const size_t keep = SHADER_MAX_NAME_LENGTH - 2;
    if (name.size() > keep)
        Console().PrintWarning("Shader name of %zu characters cut to %zu ^13(%s, line: %i).\n", name.size(), keep,
                               m_fileName.c_str(), m_line);
    // Reset is called whether the shader is new or was defined before, in this file or another.
    m_shader = Shaders().CreateShader(name.substr(0, keep).c_str());
    m_shader->Reset();
    m_stage = nullptr;
    // Any settings gathered for an earlier, unclosed shader are dropped here and never applied.
    m_pending = PendingSettings();
    ++m_shaderCount;
}

void CShaderParser::ApplyPending()
{
    if (!m_shader)
        return;
    // Runs at the closing brace, so the settings reach every stage of the block, whether the
    // shader-level line stood before or after the stage blocks.
    for (unsigned i = 0; i < m_shader->GetNumFixedStages(); ++i) {
        ShaderStageFixed* stage = m_shader->GetFixedStage(i);
        if (m_pending.cullGiven) {
            stage->m_cullFace = m_pending.cullFace;
            stage->m_cullMode = m_pending.cullMode;
        }
        if (m_pending.depthTestGiven)
            stage->m_depthTest = m_pending.depthTest;
        if (m_pending.depthMaskGiven)
            stage->m_depthMask = m_pending.depthMask;
        if (m_pending.lightingGiven)
            stage->m_lighting = m_pending.lighting;
    }
}

void CShaderParser::ShaderCommand(const Tokens& tokens)
{
    const std::string& command = tokens[0];
    // Tokens after the mode are ignored, and an unknown mode leaves cullGiven as it was.
    if (command == "cull") {
        if (tokens.size() < 2) {
            Error(MSG_PARAMETER_COUNT);
            return;
        }
        const std::string& mode = tokens[1];
        if (mode == "back" || mode == "front") {
            m_pending.cullFace = true;
            m_pending.cullMode = mode == "back" ? GL_BACK : GL_FRONT;
        } else if (mode == "none" || mode == "disable") {
            m_pending.cullFace = false;
        } else {
            Error(MSG_INVALID_PARAMETER);
            return;
        }
        m_pending.cullGiven = true;
    } else if (StartsWith(command, "editor_") || StartsWith(command, "qer_")) {
        // editor hints of other tools
    } else if (command == "surfaceparm") {
        // Exactly one word is required; any other count reports the unknown-command message, not
        // the parameter-count one.
        if (tokens.size() != 2) {
            Error(MSG_UNKNOWN_COMMAND);
            return;
        }
        const std::string& word = tokens[1];
        // Unlike cull, depth and lighting, these flags go to the shader at once and do not wait
        // for the closing brace.
        if (word == "noclip" || word == "nonsolid") {
            m_shader->m_nonSolid = true;
        } else if (word == "nodraw") {
            m_shader->m_noDraw = true;
        } else if (word == "nodepthtest") {
            m_pending.depthTestGiven = true;
            m_pending.depthTest = false;
        } else if (word == "nodepthwrite" || word == "depthwrite") {
            // This pair of words sets the mask either way: depthwrite turns writes on and
            // nodepthwrite turns them off.
            m_pending.depthMaskGiven = true;
            m_pending.depthMask = word == "depthwrite";
        } else if (word == "nolight") {
            m_pending.lightingGiven = true;
            m_pending.lighting = false;
        } else if (word == "noocclude") {
            m_shader->m_occlude = false;
        } else if (word == "nodepthpass" || word == "trans") {
            m_shader->m_transparent = true;
        } else {
            Error(MSG_UNKNOWN_COMMAND);
        }
    } else {
        Error(MSG_UNKNOWN_COMMAND);
    }
}

// Requires tokens.size() >= first + count, which callers check beforehand. When it returns false,
// the values before the failing token have already been written.
bool CShaderParser::ReadNumbers(const Tokens& tokens, size_t first, size_t count, float* values)
{
    for (size_t i = 0; i < count; ++i) {
        if (!IsNumber(tokens[first + i])) {
            Error(MSG_DATATYPE);
            return false;
        }
        values[i] = ToFloat(tokens[first + i]);
    }
    return true;
}

void CShaderParser::StageCommand(const Tokens& tokens)
{
    const std::string& command = tokens[0];
    // Interpret calls this only when m_stage is non-null.
    ShaderStageFixed* stage = m_stage;

    // Tokens each command needs, the command word included.
    struct StageCommandForm {
        const char* word;
        size_t minimumTokens;
    };
    // The loop below keeps the last match, so each word must appear only once. Tokens beyond a
    // command's minimum are ignored.
    static const StageCommandForm s_forms[] = {
        {"map", 2},           {"clampmap", 2},       {"normalmap", 2},     {"luminancemap", 2},
        {"tcmod", 2},         {"tcgen", 2},          {"rgbgen", 2},        {"blendfunc", 2},
        {"depthfunc", 2},     {"alphafunc", 2},      {"nomipmap", 1},      {"specular", 2},
        {"flare", 4},         {"gui_imagesize", 3},  {"gui_bordersize", 3}, {"gui_imagebordersize", 3},
    };
    const StageCommandForm* form = nullptr;
    for (const StageCommandForm& candidate : s_forms)
        if (command == candidate.word)
            form = &candidate;
    if (!form) {
        Error(MSG_UNKNOWN_COMMAND);
        return;
    }
    if (tokens.size() < form->minimumTokens) {
        Error(MSG_PARAMETER_COUNT);
        return;
    }

    if (command == "map" || command == "clampmap" || command == "normalmap" || command == "luminancemap") {
        // A later map line in the same stage replaces both the name and the wrap.
        stage->SetTextureName(0, tokens[1].c_str());
        // clampmap clamps both axes; the other three map commands repeat.
        const GLenum wrap = command == "clampmap" ? GL_CLAMP : GL_REPEAT;
        stage->SetWrap(0, wrap, wrap);
        if (command == "normalmap") {
            stage->m_normalMap = true;
            // The placeholder every fresh stage holds is shared: only a texture
            // of the stage's own is marked.
            Texture* texture = stage->GetTexture();
            if (texture && texture != Textures().GetDefault())
                texture->normalMap = true;
        } else if (command == "luminancemap") {
            stage->m_luminanceMap = true;
        }
    } else if (command == "tcmod") {
        TcModCommand(tokens);
    } else if (command == "tcgen") {
        const std::string& mode = tokens[1];
        if (mode == "base")
            stage->m_sphereMap = false;
        else if (mode == "env" || mode == "sphere")
            stage->m_sphereMap = true;
        else
            Error(MSG_INVALID_PARAMETER);
    } else if (command == "rgbgen") {
        RgbGenCommand(tokens);
    } else if (command == "blendfunc") {
        BlendFuncCommand(tokens);
    } else if (command == "depthfunc") {
        int func;
        if (LookUp(s_depthFuncs, tokens[1], func))
            stage->m_depthFunc = static_cast<GLenum>(func);
        else
            Error(MSG_INVALID_PARAMETER);
    } else if (command == "alphafunc") {
        const std::string& mode = tokens[1];
        GLenum func;
        float ref;
        // Example: ge128 with reference 0.5 passes an 8-bit alpha of 128, read as 128/255 ≈ 0.502,
        // and fails 127, about 0.498.
        if (mode == "gt0") {
            func = GL_GREATER;
            ref = 0.0f;
        } else if (mode == "ge128") {
            func = GL_GEQUAL;
            ref = 0.5f;
        } else if (mode == "lt128") {
            func = GL_LESS;
            ref = 0.5f;
        } else {
            Error(MSG_INVALID_PARAMETER);
            return;
        }
        stage->m_alphaFunc = func;
        stage->m_alphaRef = ref;
        // Nothing else in this format can switch the test on, and a script
        // that names a function means it to be used.
        stage->m_alphaTest = true;
    } else if (command == "nomipmap") {
        // Only the minifying filter changes; GL_LINEAR samples no mipmap level.
        stage->m_minFilter = GL_LINEAR;
    } else if (command == "specular") {
        // Read without the IsNumber test. A value outside 0 to 1 is reported, and the stage keeps
        // its previous specular value.
        const float value = ToFloat(tokens[1]);
        if (value < 0.0f || value > 1.0f)
            Error(MSG_INVALID_PARAMETER);
        else
            stage->m_specular = value;
    } else if (command == "flare") {
        for (int i = 0; i < 3; ++i)
            stage->m_flare[i] = ToFloat(tokens[1 + i]);
    } else {
        // Only the three gui words reach this branch, since every other word of s_forms has its
        // own branch above. A new word needs a branch before this one, or it would write
        // m_guiImageBorderSize.
        float* pair = command == "gui_imagesize"    ? stage->m_guiImageSize
                      : command == "gui_bordersize" ? stage->m_guiBorderSize
                                                    : stage->m_guiImageBorderSize;
        pair[0] = ToFloat(tokens[1]);
        pair[1] = ToFloat(tokens[2]);
    }
}

void CShaderParser::TcModCommand(const Tokens& tokens)
{
    struct TcModForm {
        const char* word;
        int kind;
        size_t minimumTokens;
    };
    // minimumTokens counts "tcmod" and the kind word, so numbers is minimumTokens - 2. For
    // example, turb needs 6 tokens and reads 4 numbers, and stretch's 7 tokens are a wave word and
    // 4 numbers.
    static const TcModForm s_forms[] = {
        {"scroll", TCMOD_SCROLL, 4}, {"rotate", TCMOD_ROTATE, 3}, {"translate", TCMOD_TRANSLATE, 4},
        {"scale", TCMOD_SCALE, 4},   {"turb", TCMOD_TURB, 6},     {"stretch", TCMOD_STRETCH, 7},
        {"transform", TCMOD_TRANSFORM, 8},
    };
    const TcModForm* form = nullptr;
    for (const TcModForm& candidate : s_forms)
        if (tokens[1] == candidate.word)
            form = &candidate;
    if (!form) {
        Error(MSG_INVALID_PARAMETER);
        return;
    }
    if (tokens.size() < form->minimumTokens) {
        Error(MSG_PARAMETER_COUNT);
        return;
    }

    // Zero-filled, so any parameter a kind does not read reaches AddTcMod as 0.
    float p[STAGE_NUM_TCMOD_PARAMS] = {};
    const size_t numbers = form->minimumTokens - 2;
    if (form->kind == TCMOD_STRETCH) {
        int wave;
        if (!LookUp(s_waveWords, tokens[2], wave)) {
            Error(MSG_INVALID_PARAMETER);
            return;
        }
        // The wave is stored as a float in p[0]; ShaderTcMod_Set turns it back into an int.
        p[0] = static_cast<float>(wave);
        if (!ReadNumbers(tokens, 3, numbers - 1, p + 1))
            return;
    } else if (!ReadNumbers(tokens, 2, numbers, p)) {
        return;
    }

    // Both are divisors later: the pivot divides by the scale, the transform
    // by the image size.
    if ((form->kind == TCMOD_SCALE && (p[0] == 0.0f || p[1] == 0.0f)) ||
        (form->kind == TCMOD_TRANSFORM && (p[0] == 0.0f || p[1] == 0.0f))) {
        Error(MSG_INVALID_PARAMETER);
        return;
    }
    m_stage->AddTcMod(0, form->kind, p);
}

void CShaderParser::RgbGenCommand(const Tokens& tokens)
{
    ShaderStageFixed* stage = m_stage;
    const std::string& kind = tokens[1];
    // Both leave m_rgbGen untouched, so an earlier rgbgen line of the stage stays in force.
    if (kind == "identity" || kind == "base") {
        // the stage default stays
    } else if (kind == "vertex") {
        stage->m_rgbGen = RGBGEN_VERTEX;
    } else if (kind == "lightingdiffuse") {
        stage->m_rgbGen = RGBGEN_LIGHTING;
    } else if (kind == "translate") {
        if (tokens.size() < 6) {
            Error(MSG_PARAMETER_COUNT);
            return;
        }
        float rgba[4];
        if (!ReadNumbers(tokens, 2, 4, rgba))
            return;
        stage->m_rgbGen = RGBGEN_TRANSLATE;
        // The colour is written to both m_rgbParams and m_baseColor.
        for (int i = 0; i < 4; ++i)
            stage->m_rgbParams[i] = stage->m_baseColor[i] = rgba[i];
    } else if (kind == "wave") {
        if (tokens.size() < 7) {
            Error(MSG_PARAMETER_COUNT);
            return;
        }
        int wave;
        if (!LookUp(s_waveWords, tokens[2], wave)) {
            Error(MSG_INVALID_PARAMETER);
            return;
        }
        float values[4];
        if (!ReadNumbers(tokens, 3, 4, values))
            return;
        stage->m_rgbGen = RGBGEN_WAVE;
        stage->m_rgbWave = wave;
        stage->m_rgbParams[0] = values[0];
        stage->m_rgbParams[1] = values[1];
        // The third and fourth numbers are kept at a thousandth, so 2 becomes 0.002.
        // ShaderTcMod_Set applies the same factor to the wave numbers of turb and stretch.
        stage->m_rgbParams[2] = 0.001f * values[2];
        stage->m_rgbParams[3] = 0.001f * values[3];
    } else {
        Error(MSG_INVALID_PARAMETER);
    }
}

void CShaderParser::BlendFuncCommand(const Tokens& tokens)
{
    GLenum src, dst;
    // Two tokens name a preset. A longer line takes tokens 1 and 2 as GL factor names and ignores
    // any tokens after them.
    if (tokens.size() == 2) {
        const std::string& form = tokens[1];
        if (form == "add") {
            src = GL_ONE;
            dst = GL_ONE;
        } else if (form == "filter") {
            src = GL_ZERO;
            dst = GL_SRC_COLOR;
        } else if (form == "blend") {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else {
            Error(MSG_INVALID_PARAMETER);
            return;
        }
    } else {
        int first, second;
        if (!LookUp(s_blendFactors, tokens[1], first) || !LookUp(s_blendFactors, tokens[2], second)) {
            Error(MSG_INVALID_PARAMETER);
            return;
        }
        src = static_cast<GLenum>(first);
        dst = static_cast<GLenum>(second);
    }
    m_stage->m_blendSrc = src;
    m_stage->m_blendDst = dst;
    // The fog colour kind depends on the blend pair, so it is recomputed after both factors are
    // set; for example, add gives FOGCOLOR_BLACK and filter gives FOGCOLOR_WHITE.
    m_stage->UpdateFogColorKind();
}

} // namespace

void ShaderParser_Prepare()
{
    // Later calls return at once; the table never changes after the first call.
    if (s_prepared)
        return;
    for (int c = 0; c < 256; ++c) {
        unsigned char cls = CHAR_DROPPED;
        // '#', the digits, '-' and '.' all lie inside the '!' to '}' range, so they are tested
        // before that range. Everything else stays dropped: control bytes, '~', DEL and bytes
        // above 127. Treating carriage return as a separator makes CRLF files read the same as LF
        // files.
        if (c == ' ' || c == '\t' || c == '\r')
            cls = CHAR_SEPARATOR;
        else if (c == '\n')
            cls = CHAR_END_OF_LINE;
        else if (c == '#')
            cls = CHAR_COMMENT;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            cls = CHAR_NUMERIC;
        else if (c >= '!' && c <= '}')
            cls = CHAR_TOKEN;
        s_charClass[c] = cls;
    }
    s_prepared = true;
}

void ParseShaderFile(const char* path)
{
    ShaderParser_Prepare();
    // A new parser for each file, so no block state carries over from one file to the next.
    CShaderParser parser(path);
    parser.Parse();
}
