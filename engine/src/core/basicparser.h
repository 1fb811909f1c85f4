// CBasicParser: reads and writes a settings record as indented text by walking
// a static table of typed properties.
//
// A system type describes its settings record once, as a list of groups
// (ParserGroup), each a heading and its properties (ParserProperty: name, data
// type, editor hint, element count and byte offset inside the record). The
// parser loads a brace-delimited block of "name value..." lines into such a
// record and saves a record back as one tab-indented line per property, so no
// system needs load or save code of its own; the editor walks the same tables
// to build its controls.
//
// Text rules: every letter read is lowered (A to Z only), "#" starts a comment
// to the end of the line, blank lines are skipped, and double quotes group
// blanks into one word. Numbers are read and written in the C locale whatever
// the process locale is.
//
// Errors are printed on the console and counted; loading goes on with the next
// line, or stops the block on bracket errors. A parser object serves one block
// (or one table on save) and is then discarded. Main thread only.
#pragma once

#include <limits>
#include <string>
#include <vector>

class CFile;

// One property of a settings record. A table ends with an entry whose name is null.
struct ParserProperty {
    const char* name; // keyword in files and label in the editor; lower case
    int type;         // CBasicParser::EDataType
    const char* hint; // editor control: "shader", "color", "emitter_mode", "offset", "size"; null for plain fields
    int count;        // consecutive elements, >= 1 (3 for a vector, 4 curves for a colour curve)
    int offset;       // bytes from the start of the record to the first element
    // The values a number element may hold: what the live systems make of a
    // value outside when they start (with a warning), and what the editor
    // clamps an edit to. Loading keeps what the file says.
    double minimum = -std::numeric_limits<double>::infinity();
    double maximum = std::numeric_limits<double>::infinity();

    // value held within minimum..maximum.
    double Clamp(double value) const { return value < minimum ? minimum : (value > maximum ? maximum : value); }
};

// A heading and its properties. A list ends with an entry whose name is null.
struct ParserGroup {
    const char* name;                 // shown in the editor, saved as a comment line
    const ParserProperty* properties; // null-name terminated
};

#define BASICPARSER_MAX_TABBED 1024 // SaveTabbedString output buffer; 1023 characters at most

class CBasicParser;

// Reads and writes the elements of a data type whose values live above core
// (the spline curves of math); the owning module installs it. The loader reads
// the current line's words (GetWords(), the property name first) and reports
// through Error; the saver writes with WriteFormatted.
struct ParserTypeHandler {
    void (*load)(CBasicParser& parser, int count, void* elements);
    void (*save)(CBasicParser& parser, int count, const void* elements);
};

class CBasicParser {
public:
    // How one element is stored in the record and written to text.
    enum EDataType {
        eDataType_Char = 1, // char; "%c"
        eDataType_Bool,     // bool (one byte, 0 or 1); "1" or "0", loads true from "true" or "1"
        eDataType_Int,      // int; "%i"
        eDataType_Float,    // float; "%f" (six decimals)
        eDataType_String,   // std::string; in double quotes
        eDataType_Spline,   // CSpline*, owned by the record; read and written by the handler math installs
        eDataType_Count
    };

    // Role of each character code in a line.
    enum ECharClass {
        eCharClass_Dropped = 0, // every code not listed below
        eCharClass_Word,        // printable 32..125 not listed below
        eCharClass_Blank,       // blank and tab: separate words
        eCharClass_LineEnd,     // line feed and carriage return
        eCharClass_Number,      // "-", ".", "0".."9": part of a word
        eCharClass_Comment      // "#": to the end of the line
    };

    CBasicParser();
    CBasicParser(const CBasicParser&) = delete;
    CBasicParser& operator=(const CBasicParser&) = delete;

    // Reads one "{" ... "}" block of property lines from text into record.
    void LoadBlock(const char* text, const ParserGroup* groups, void* record);
    // Stores the current line's words into the property named by its first word.
    void LoadFindCallback(const ParserGroup* groups, void* record);
    // Writes every property of record, group by group, one tab deep. Returns
    // false when a write failed or a line could not be written whole.
    bool SaveTable(CFile* file, const ParserGroup* groups, const void* record);
    // Writes one tab per depth level, then the formatted text (C locale).
    void SaveTabbedString(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Installs the reader and writer of a data type that has no built-in one
    // (null removes it). A property of a type without either is reported as an
    // unknown data type.
    static void SetTypeHandler(int type, const ParserTypeHandler* handler);

    // For type handlers: the current line's words, a load error (counted and
    // printed), an error already printed by the handler (only counted), a
    // failed save, and the number readers of every type share.
    const std::vector<std::string>& GetWords() const { return m_words; }
    void Error(const char* message);
    void CountError() { ++m_numErrors; }
    void MarkSaveFailed() { m_saveFailed = true; }
    void WriteFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // atoi's reading without its undefined result outside int.
    static int ParseInt(const char* word);
    // atof in the C locale; values beyond float become infinities.
    static float ParseFloat(const char* word);

    int GetNumErrors() const { return m_numErrors; } // load errors reported by this parser
    bool SaveFailed() const { return m_saveFailed; }  // a write failed since the last SaveTable began

    // The class of every character code, as the block reader uses it.
    static const unsigned char* GetCharClasses();
    // Splits a line that was read by the rules above into words: classes 1 and 4
    // build words, blanks end them unless quoted, quotes are dropped, and an
    // empty quoted word yields no word.
    static void SplitWords(const std::string& line, const unsigned char* classes, std::vector<std::string>& words);

private:
    typedef void (CBasicParser::*Loader)(int count, void* elements);
    typedef void (CBasicParser::*Saver)(int count, const void* elements);

    bool ReadLine();
    void Write(const char* data, size_t length);
    bool HasValueWords(int count);

    void LoadChar(int count, void* elements);
    void LoadBool(int count, void* elements);
    void LoadInt(int count, void* elements);
    void LoadFloat(int count, void* elements);
    void LoadString(int count, void* elements);
    void SaveChar(int count, const void* elements);
    void SaveBool(int count, const void* elements);
    void SaveInt(int count, const void* elements);
    void SaveFloat(int count, const void* elements);
    void SaveString(int count, const void* elements);

    static const Loader s_loaders[eDataType_Count];
    static const Saver s_savers[eDataType_Count];
    static const ParserTypeHandler* s_handlers[eDataType_Count];

    const unsigned char* m_classes;   // 256 entries of ECharClass
    std::vector<std::string> m_words; // words of the current line
    std::string m_line;               // the current line, lowered, without comment
    const char* m_text = nullptr;     // LoadBlock's text; not owned
    size_t m_readPos = 0;             // next character of m_text
    CFile* m_file = nullptr;          // SaveTable's output; not owned
    int m_depth = 0;                  // tabs before each saved line
    int m_numErrors = 0;
    bool m_saveFailed = false;
};

// Assembles lines character by character by a class table: nothing of class 0,
// blanks only once the line has content, nothing from "#" to the line end, and
// letters lowered. Shared by the block reader and the effect file reader, which
// differ only in their class tables.
class CParserLineReader {
public:
    explicit CParserLineReader(const unsigned char* classes) : m_classes(classes) {}
    // Takes the next character; true when it completed a non-empty line.
    bool Put(unsigned char c);
    // The end of the text; true when a non-empty line was left open.
    bool Finish();
    // The line completed by the last Put or Finish that returned true.
    const std::string& GetLine() const { return m_line; }

private:
    void StartLine();

    const unsigned char* m_classes; // 256 entries; not owned
    std::string m_line;
    bool m_comment = false;  // inside a "#" comment
    bool m_complete = false; // m_line is a finished line, cleared by the next character
};
