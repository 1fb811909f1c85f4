/*
 * Implements the table-driven settings parser: character classes, line assembly and word splitting
 * for loading, and tab-indented output for saving. LoadBlock pulls lines through ReadLine and
 * splits each into m_words. It hands property lines to LoadFindCallback, which finds the named
 * property and dispatches by its type to a built-in loader or an installed ParserTypeHandler. The
 * values are written at the property's byte offset in the record. SaveTable walks the same tables
 * and dispatches to savers that write through Write, whose failures set a flag that SaveTable
 * returns inverted.
 */
#include "core/basicparser.h"

#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <limits>

#include "core/assert.h"
#include "core/clocale.h"
#include "core/console.h"
#include "core/file.h"

// Records hold booleans as one byte each, as the editor and the files expect.
static_assert(sizeof(bool) == 1, "boolean properties are one byte");

namespace {

char LowerAscii(char c)
{
    // Only A to Z change; every other byte, including codes above 127, passes through as it is.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// atoi's reading (blanks, sign, digits, stop at anything else) without its
// undefined result for numbers outside int.
int CBasicParser::ParseInt(const char* word)
{
    // On a 64-bit long, "3000000000" reads whole and is then clamped to INT_MAX; strtol itself
    // clamps values beyond long.
    long value = std::strtol(word, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// atof in the C locale; values beyond float become infinities instead of an
// undefined conversion.
float CBasicParser::ParseFloat(const char* word)
{
    // "1e39" reads as a finite double above FLT_MAX and so returns positive infinity.
    double value = CLocale_ToDouble(word);
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

namespace {

bool IsSingleWord(const std::vector<std::string>& words, const char* word)
{
    // A bracket counts only alone on its line: "{ size 1" is an unknown command, not an opening.
    return words.size() == 1 && words[0] == word;
}

} // namespace

// Indexed by EDataType; slot 0 stays null because the types start at 1.
const CBasicParser::Loader CBasicParser::s_loaders[eDataType_Count] = {
    nullptr,
    &CBasicParser::LoadChar,
    &CBasicParser::LoadBool,
    &CBasicParser::LoadInt,
    &CBasicParser::LoadFloat,
    &CBasicParser::LoadString,
    nullptr, // splines: the handler of math
};

const CBasicParser::Saver CBasicParser::s_savers[eDataType_Count] = {
    nullptr,
    &CBasicParser::SaveChar,
    &CBasicParser::SaveBool,
    &CBasicParser::SaveInt,
    &CBasicParser::SaveFloat,
    &CBasicParser::SaveString,
    nullptr, // splines: the handler of math
};

// All null until SetTypeHandler installs one.
const ParserTypeHandler* CBasicParser::s_handlers[eDataType_Count] = {};

void CBasicParser::SetTypeHandler(int type, const ParserTypeHandler* handler)
{
    // Type 0 and out-of-range types are reported and ignored. A handler installed for a built-in
    // type is stored but never used, because the callers try the built-in loader or saver first.
    if (ASSERT(type > 0 && type < eDataType_Count))
        s_handlers[type] = handler;
}

const unsigned char* CBasicParser::GetCharClasses()
{
    // Built on the first call and shared by every parser afterwards.
    static unsigned char s_classes[256];
    static bool s_built = false;
    if (!s_built) {
        for (int c = 0; c < 256; ++c)
            s_classes[c] = (c >= 32 && c <= 125) ? eCharClass_Word : eCharClass_Dropped;
        s_classes[' '] = eCharClass_Blank;
        s_classes['\t'] = eCharClass_Blank;
        s_classes['\n'] = eCharClass_LineEnd;
        s_classes['\r'] = eCharClass_LineEnd;
        s_classes['-'] = eCharClass_Number;
        s_classes['.'] = eCharClass_Number;
        for (int c = '0'; c <= '9'; ++c)
            s_classes[c] = eCharClass_Number;
        s_classes['#'] = eCharClass_Comment;
        s_built = true;
    }
    return s_classes;
}

void CBasicParser::SplitWords(const std::string& line, const unsigned char* classes, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool quoted = false;
    for (char ch : line) {
        // A quote only toggles grouping and is never stored. For example, shader "a b" yields the
        // words shader and a b. An unclosed quote keeps every later blank of the line in the last
        // word.
        if (ch == '"') {
            quoted = !quoted;
            continue;
        }
        switch (classes[static_cast<unsigned char>(ch)]) {
        case eCharClass_Word:
        case eCharClass_Number:
            word += ch;
            break;
        case eCharClass_Blank:
            if (quoted) {
                word += ch;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
            break;
        // Line ends, comment marks and dropped codes add nothing; lines from CParserLineReader no
        // longer hold them.
        default:
            break;
        }
    }
    if (!word.empty())
        words.push_back(word);
}

// ---------------------------------------------------------------------------
// Lines

void CParserLineReader::StartLine()
{
    m_line.clear();
    m_comment = false;
    m_complete = false;
}

bool CParserLineReader::Put(unsigned char c)
{
    // The finished line is cleared only when the next character arrives, so GetLine stays valid
    // between a true Put and the next Put.
    if (m_complete)
        StartLine();
    switch (m_classes[c]) {
    case CBasicParser::eCharClass_Blank:
        // Leading blanks are dropped and inner blanks kept. "  Size 3 # big" becomes "size 3 ",
        // with its trailing blank.
        if (!m_line.empty() && !m_comment)
            m_line += static_cast<char>(c);
        break;
    case CBasicParser::eCharClass_LineEnd:
        // An empty line completes nothing. With CR LF, the CR completes the line and the LF meets
        // an empty line, which only clears the comment state.
        if (!m_line.empty()) {
            m_complete = true;
            return true;
        }
        m_comment = false;
        break;
    case CBasicParser::eCharClass_Comment:
        // The "#" itself is not stored; later characters are skipped until the line end.
        m_comment = true;
        break;
    case CBasicParser::eCharClass_Word:
    case CBasicParser::eCharClass_Number:
        if (!m_comment)
            m_line += LowerAscii(static_cast<char>(c));
        break;
    default:
        break;
    }
    return false;
}

bool CParserLineReader::Finish()
{
    // After a line that ended with a line end, the restart leaves the line empty and Finish
    // returns false; only text without a final line end yields a last line here.
    if (m_complete)
        StartLine();
    if (m_line.empty())
        return false;
    m_complete = true;
    return true;
}

// ---------------------------------------------------------------------------
// Loading

CBasicParser::CBasicParser() : m_classes(GetCharClasses()) {}

void CBasicParser::Error(const char* message)
{
    ++m_numErrors;
    Console().PrintError("%s", message);
}

bool CBasicParser::ReadLine()
{
    // A fresh reader per line; m_readPos carries the position across calls, and a false return
    // means the text ran out with no line left.
    CParserLineReader reader(m_classes);
    while (m_text[m_readPos]) {
        unsigned char c = static_cast<unsigned char>(m_text[m_readPos++]);
        if (reader.Put(c)) {
            m_line = reader.GetLine();
            return true;
        }
    }
    if (reader.Finish()) {
        m_line = reader.GetLine();
        return true;
    }
    return false;
}

void CBasicParser::LoadBlock(const char* text, const ParserGroup* groups, void* record)
{
    // Null text is ignored without an error, and text holding no line loads nothing. The text is
    // not owned and is read only during the call.
    if (!text)
        return;
    m_text = text;
    m_readPos = 0;
    if (!ReadLine())
        return;

    // The first line must be "{": a property line before it stops the block as an unknown command.
    // A second "{" also stops the block. A "}" always ends the block, and reports when none was
    // open.
    bool open = false;
    for (;;) {
        SplitWords(m_line, m_classes, m_words);
        if (IsSingleWord(m_words, "{")) {
            if (open) {
                Error("Incorrect bracket placement.\n");
                return;
            }
            open = true;
        } else if (IsSingleWord(m_words, "}")) {
            if (!open)
                Error("Incorrect bracket placement.\n");
            return;
        } else if (!open) {
            Error("Unknown Command.\n");
            return;
        } else {
            // Errors in a property line are counted, and reading continues with the next line.
            LoadFindCallback(groups, record);
        }

        if (!ReadLine()) {
            if (open)
                Error("Unexpected end of file, stage not closed.\n");
            return;
        }
    }
}

void CBasicParser::LoadFindCallback(const ParserGroup* groups, void* record)
{
    const ParserProperty* found = nullptr;
    if (!m_words.empty() && groups) {
        // Groups are searched in order and the first property named by the word wins. Names must
        // be lower case to match, because every word read has been lowered.
        for (const ParserGroup* group = groups; group->name && !found; ++group) {
            for (const ParserProperty* property = group->properties; property && property->name; ++property) {
                if (m_words[0] == property->name) {
                    found = property;
                    break;
                }
            }
        }
    }
    if (!found) {
        Error("Unknown Command.\n");
        return;
    }

    // The type is range-checked before it indexes the loader and handler tables.
    const bool known = found->type > 0 && found->type < eDataType_Count;
    Loader loader = known ? s_loaders[found->type] : nullptr;
    const ParserTypeHandler* handler = known ? s_handlers[found->type] : nullptr;
    if (!ASSERTMSG(loader || (handler && handler->load), "CBasicParser::LoadFindCallback() - Unknown data type provided!"))
        return;
    // The record must have the layout the table describes; the offset is applied in bytes.
    void* elements = static_cast<char*>(record) + found->offset;
    if (loader)
        (this->*loader)(found->count, elements);
    else
        handler->load(*this, found->count, elements);
}

bool CBasicParser::HasValueWords(int count)
{
    // Exactly count values must follow the name. For a count of 3, "size 1 2" is rejected and the
    // record keeps its old values.
    if (count >= 0 && m_words.size() == static_cast<size_t>(count) + 1)
        return true;
    Error("Incorrect number of parameters.\n");
    return false;
}

void CBasicParser::LoadChar(int count, void* elements)
{
    if (!HasValueWords(count))
        return;
    char* values = static_cast<char*>(elements);
    for (int i = 0; i < count; ++i)
        values[i] = m_words[i + 1][0];
}

void CBasicParser::LoadBool(int count, void* elements)
{
    if (!HasValueWords(count))
        return;
    bool* values = static_cast<bool*>(elements);
    for (int i = 0; i < count; ++i)
        values[i] = m_words[i + 1] == "true" || m_words[i + 1] == "1";
}

void CBasicParser::LoadInt(int count, void* elements)
{
    if (!HasValueWords(count))
        return;
    int* values = static_cast<int*>(elements);
    for (int i = 0; i < count; ++i)
        values[i] = ParseInt(m_words[i + 1].c_str());
}

void CBasicParser::LoadFloat(int count, void* elements)
{
    if (!HasValueWords(count))
        return;
    float* values = static_cast<float*>(elements);
    for (int i = 0; i < count; ++i)
        values[i] = ParseFloat(m_words[i + 1].c_str());
}

void CBasicParser::LoadString(int count, void* elements)
{
    if (!HasValueWords(count))
        return;
    std::string* values = static_cast<std::string*>(elements);
    // A string arrives lowered and without its quotes, so the case it had in the file is not kept.
    for (int i = 0; i < count; ++i)
        values[i] = m_words[i + 1];
}

// ---------------------------------------------------------------------------
// Saving

void CBasicParser::Write(const char* data, size_t length)
{
    // A null file or a short write sets the flag, which stays set until the next SaveTable. Later
    // writes are still attempted.
    if (!m_file || m_file->Write(data, static_cast<int>(length)) != static_cast<int>(length))
        m_saveFailed = true;
}

// For a few numbers at a time: four floats of the largest magnitude take 188 characters.
void CBasicParser::WriteFormatted(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    int length = CLocale_VFormat(buffer, sizeof(buffer), format, args);
    va_end(args);
    // Output that does not fit in the buffer counts as a failure, and nothing of it is written.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer)) {
        m_saveFailed = true;
        return;
    }
    Write(buffer, static_cast<size_t>(length));
}

void CBasicParser::SaveTabbedString(const char* format, ...)
{
    char buffer[BASICPARSER_MAX_TABBED];
    va_list args;
    va_start(args, format);
    int length = CLocale_VFormat(buffer, sizeof(buffer), format, args);
    va_end(args);
    bool fits = length >= 0 && length < BASICPARSER_MAX_TABBED;
    if (!ASSERTMSG(fits, "CBasicParser::SaveTabbedString() - Variable argument string exceeds max buffer size!")) {
        m_saveFailed = true;
        return;
    }
    // One tab per depth level, so during SaveTable every line starts with exactly one tab.
    for (int i = 0; i < m_depth; ++i)
        Write("\t", 1);
    Write(buffer, static_cast<size_t>(length));
}

bool CBasicParser::SaveTable(CFile* file, const ParserGroup* groups, const void* record)
{
    m_file = file;
    m_saveFailed = false;
    // Every line SaveTable writes is indented one tab.
    m_depth = 1;
    for (const ParserGroup* group = groups; group && group->name; ++group) {
        Write("\n", 1);
        // Each group starts with a blank line and a comment line. The loader skips the comment
        // line as comment text.
        SaveTabbedString("%c%s\n", '#', group->name);
        for (const ParserProperty* property = group->properties; property && property->name; ++property) {
            SaveTabbedString("%s ", property->name);
            const bool known = property->type > 0 && property->type < eDataType_Count;
            Saver saver = known ? s_savers[property->type] : nullptr;
            const ParserTypeHandler* handler = known ? s_handlers[property->type] : nullptr;
            const void* elements = static_cast<const char*>(record) + property->offset;
            // A property of unknown type still gets its name and line end, with no values, and the
            // save reports failure.
            if (!ASSERTMSG(saver || (handler && handler->save), "Trying to save unknown datatype!"))
                m_saveFailed = true;
            else if (saver)
                (this->*saver)(property->count, elements);
            else
                handler->save(*this, property->count, elements);
            // A property of float type, count 3 and value (1, 2, 3) is written as "\tsize 1.000000
            // 2.000000 3.000000 \n", with a blank after each value.
            Write("\n", 1);
        }
    }
    // The depth returns to 0, and the file is released so that later writes mark the save failed.
    --m_depth;
    m_file = nullptr;
    return !m_saveFailed;
}

void CBasicParser::SaveChar(int count, const void* elements)
{
    const char* values = static_cast<const char*>(elements);
    for (int i = 0; i < count; ++i)
        WriteFormatted("%c ", values[i]);
}

void CBasicParser::SaveBool(int count, const void* elements)
{
    const bool* values = static_cast<const bool*>(elements);
    for (int i = 0; i < count; ++i)
        Write(values[i] ? "1 " : "0 ", 2);
}

void CBasicParser::SaveInt(int count, const void* elements)
{
    const int* values = static_cast<const int*>(elements);
    for (int i = 0; i < count; ++i)
        WriteFormatted("%i ", values[i]);
}

void CBasicParser::SaveFloat(int count, const void* elements)
{
    const float* values = static_cast<const float*>(elements);
    // "%f" rounds to six decimals: 0.1234567 is written as 0.123457.
    for (int i = 0; i < count; ++i)
        WriteFormatted("%f ", values[i]);
}

// Written directly: a string (a shader name) has no length limit.
void CBasicParser::SaveString(int count, const void* elements)
{
    const std::string* values = static_cast<const std::string*>(elements);
    for (int i = 0; i < count; ++i) {
        // The quotes let SplitWords read a value with blanks back as one word.
        Write("\"", 1);
        Write(values[i].data(), values[i].size());
        Write("\" ", 2);
    }
}
