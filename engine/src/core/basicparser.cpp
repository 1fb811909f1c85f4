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
#include "math/spline/spline.h"

// Records hold booleans as one byte each, as the editor and the files expect.
static_assert(sizeof(bool) == 1, "boolean properties are one byte");

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// atoi's reading (blanks, sign, digits, stop at anything else) without its
// undefined result for numbers outside int.
int ParseInt(const char* word)
{
    long value = std::strtol(word, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// atof in the C locale; values beyond float become infinities instead of an
// undefined conversion.
float ParseFloat(const char* word)
{
    double value = CLocale_ToDouble(word);
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool IsSingleWord(const std::vector<std::string>& words, const char* word)
{
    return words.size() == 1 && words[0] == word;
}

} // namespace

const CBasicParser::Loader CBasicParser::s_loaders[eDataType_Count] = {
    nullptr,
    &CBasicParser::LoadChar,
    &CBasicParser::LoadBool,
    &CBasicParser::LoadInt,
    &CBasicParser::LoadFloat,
    &CBasicParser::LoadString,
    &CBasicParser::LoadSpline,
};

const CBasicParser::Saver CBasicParser::s_savers[eDataType_Count] = {
    nullptr,
    &CBasicParser::SaveChar,
    &CBasicParser::SaveBool,
    &CBasicParser::SaveInt,
    &CBasicParser::SaveFloat,
    &CBasicParser::SaveString,
    &CBasicParser::SaveSpline,
};

const unsigned char* CBasicParser::GetCharClasses()
{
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
    if (m_complete)
        StartLine();
    switch (m_classes[c]) {
    case CBasicParser::eCharClass_Blank:
        if (!m_line.empty() && !m_comment)
            m_line += static_cast<char>(c);
        break;
    case CBasicParser::eCharClass_LineEnd:
        if (!m_line.empty()) {
            m_complete = true;
            return true;
        }
        m_comment = false;
        break;
    case CBasicParser::eCharClass_Comment:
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
    if (!text)
        return;
    m_text = text;
    m_readPos = 0;
    if (!ReadLine())
        return;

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

    Loader loader = (found->type > 0 && found->type < eDataType_Count) ? s_loaders[found->type] : nullptr;
    if (!ASSERTMSG(loader, "CBasicParser::LoadFindCallback() - Unknown data type provided!"))
        return;
    (this->*loader)(found->count, static_cast<char*>(record) + found->offset);
}

bool CBasicParser::HasValueWords(int count)
{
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
    for (int i = 0; i < count; ++i)
        values[i] = m_words[i + 1];
}

// Each curve is "kind n t x y z ..." with 4n numbers. The element always ends
// up holding a curve: an unknown kind leaves an empty linear one, and a count
// that the words cannot back (negative, or more nodes than numbers) leaves the
// new curve empty, so the systems can evaluate and save every element.
void CBasicParser::LoadSpline(int count, void* elements)
{
    CSpline** curves = static_cast<CSpline**>(elements);
    size_t word = 1;
    for (int c = 0; c < count; ++c) {
        if (m_words.size() < word + 2) {
            Error("Incorrect number of parameters.\n");
            return;
        }
        delete curves[c];
        curves[c] = CreateSpline(m_words[word].c_str());
        if (!curves[c]) {
            curves[c] = new CLinearSpline;
            ++m_numErrors;
            Console().PrintError("Unable to allocate spline of type '%s'", m_words[word].c_str());
            continue; // the next curve is read from the same word
        }

        int nodes = ParseInt(m_words[word + 1].c_str());
        word += 2;
        size_t remaining = m_words.size() - word;
        if (nodes < 0 || static_cast<size_t>(nodes) > remaining / 4) {
            Error("Incorrect number of parameters.\n");
            return;
        }
        for (int n = 0; n < nodes; ++n, word += 4) {
            SplineValue value{ParseFloat(m_words[word + 1].c_str()), ParseFloat(m_words[word + 2].c_str()),
                              ParseFloat(m_words[word + 3].c_str())};
            curves[c]->AddNode(ParseFloat(m_words[word].c_str()), value);
        }
    }
}

// ---------------------------------------------------------------------------
// Saving

void CBasicParser::Write(const char* data, size_t length)
{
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
    for (int i = 0; i < m_depth; ++i)
        Write("\t", 1);
    Write(buffer, static_cast<size_t>(length));
}

bool CBasicParser::SaveTable(CFile* file, const ParserGroup* groups, const void* record)
{
    m_file = file;
    m_saveFailed = false;
    m_depth = 1;
    for (const ParserGroup* group = groups; group && group->name; ++group) {
        Write("\n", 1);
        SaveTabbedString("%c%s\n", '#', group->name);
        for (const ParserProperty* property = group->properties; property && property->name; ++property) {
            SaveTabbedString("%s ", property->name);
            Saver saver = (property->type > 0 && property->type < eDataType_Count) ? s_savers[property->type] : nullptr;
            if (ASSERTMSG(saver, "Trying to save unknown datatype!"))
                (this->*saver)(property->count, static_cast<const char*>(record) + property->offset);
            else
                m_saveFailed = true;
            Write("\n", 1);
        }
    }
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
    for (int i = 0; i < count; ++i)
        WriteFormatted("%f ", values[i]);
}

// Written directly: a string (a shader name) has no length limit.
void CBasicParser::SaveString(int count, const void* elements)
{
    const std::string* values = static_cast<const std::string*>(elements);
    for (int i = 0; i < count; ++i) {
        Write("\"", 1);
        Write(values[i].data(), values[i].size());
        Write("\" ", 2);
    }
}

void CBasicParser::SaveSpline(int count, const void* elements)
{
    CSpline* const* curves = static_cast<CSpline* const*>(elements);
    for (int c = 0; c < count; ++c) {
        const CSpline* curve = curves[c];
        // Records always hold a curve; an empty one keeps the line loadable.
        if (!ASSERT(curve)) {
            m_saveFailed = true;
            WriteFormatted("%s %i ", "linear", 0);
            continue;
        }
        WriteFormatted("%s %i ", curve->GetTypeName(), curve->GetNumNodes());
        for (int n = 0; n < curve->GetNumNodes(); ++n) {
            SplineNode node = curve->GetNode(n);
            WriteFormatted("%f %f %f %f ", node.time, node.value.x, node.value.y, node.value.z);
        }
    }
}
