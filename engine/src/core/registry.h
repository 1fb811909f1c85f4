// The registry of console commands and console variables.
//
// Managers register commands (named operations with up to 8 declared
// parameters) and variables (typed values living in the manager's own memory)
// during engine start-up. Execute splits a console line into words, finds the
// command or variable by its case-insensitive name and runs or sets it.
// Command callbacks take no arguments: they read the words of the line being
// executed through GetNumParams and GetParam.
//
// A command whose name begins with "+" is a button command: "+name" presses it,
// "-name" releases it. Commands and variables live in separate maps, so a
// command and a variable may share a name; the command wins.
//
// The registry takes a reference on each callback slot it stores and drops it
// when the entry is removed or the registry is freed. Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/sigslot.h"
#include "core/singleton.h"

#define REGISTRY_MAX_PARAMS 8        // declared parameters per command
#define REGISTRY_MAX_LINE 1024       // longest line Execute accepts
#define REGISTRY_MAX_FILE_DEPTH 16   // command files executing command files
// Command files one outermost ExecuteFile may run, itself and nested ones
// together; further ones are refused with one warning.
#define REGISTRY_MAX_FILES_PER_RUN 256

enum ECompletionKind {
    COMPLETION_NONE = 0,
    COMPLETION_NAMES = 1,   // command and variable names
    COMPLETION_FILES = 2,   // files of the virtual file system
    COMPLETION_SHADERS = 3, // shader names
    COMPLETION_NUM_KINDS
};

struct RegistryParam {
    const char* name = nullptr;
    int completion = COMPLETION_NONE;
    bool optional = false;
};

struct RegistryCommandDesc {
    const char* name = nullptr;
    CCommandSlot* callback = nullptr;      // plain invocation
    CButtonSlot* buttonCallback = nullptr; // "+" and "-" invocations; makes a button command
    int numParams = 0;
    RegistryParam params[REGISTRY_MAX_PARAMS];
};

struct RegistryVariableDesc {
    const char* name = nullptr;
    void* storage = nullptr;
    char type = 'i';       // 'b' bool (1 byte), 'i' int32, 'f' float, 's' char buffer
    int bufferSize = 0;    // size of an 's' variable's storage
    bool readOnly = false;
    bool locked = false;   // refused while the runtime switch is on
    int minimum = 0;       // inclusive bounds, checked for 'i' only
    int maximum = 0;
    CVariableSlot* callback = nullptr; // called after every assignment
};

struct RegistryCommand {
    std::string name;  // as registered
    std::string key;   // lower case; a button command's without its "+"
    CCommandSlot* callback = nullptr;
    CButtonSlot* buttonCallback = nullptr;
    bool button = false;
    bool pressed = false;
    int requiredCount = 0;
    int numParams = 0;
    struct Param {
        std::string name;
        int completion = COMPLETION_NONE;
        bool optional = false;
    } params[REGISTRY_MAX_PARAMS];
};

struct RegistryVariable {
    bool readOnly = false;
    bool locked = false;
    std::string name;
    std::string key;
    char type = 'i'; // lower case
    void* storage = nullptr;
    int bufferSize = 0;
    int minimum = 0;
    int maximum = 0;
    CVariableSlot* callback = nullptr;
};

// Supplies completion candidates of one kind: every name beginning with prefix.
typedef void (*CompletionProvider)(const char* prefix, std::vector<std::string>& matches);

class CRegistry : public CSingleton<CRegistry> {
public:
    CRegistry();
    ~CRegistry();

    // Returns the new entry, or null (no name, duplicate, no callback).
    RegistryCommand* AddCommand(const RegistryCommandDesc& desc);
    RegistryVariable* AddVariable(const RegistryVariableDesc& desc);
    // The common cases: a command without parameters calling a free function
    // (its slot is deleted when the command is refused), and a plain variable.
    RegistryCommand* AddCommand(const char* name, void (*function)());
    RegistryVariable* AddVariable(const char* name, void* storage, char type, int minimum = 0, int maximum = 0,
                                  bool readOnly = false, bool locked = false);
    // The name may carry a leading slash, backslash, "+" or "-".
    void RemoveCommand(const char* name);
    void RemoveVariable(const char* name);
    RegistryCommand* FindCommand(const char* text);
    RegistryVariable* FindVariable(const char* text);

    // Parses and runs one console line; echo off for files and key bindings.
    void Execute(const char* line, bool echo);
    // Runs a file of console lines read through the virtual file system.
    void ExecuteFile(const char* path);
    // Completes the line in place as the console's Tab key does; room is the
    // size of the caller's line buffer including its terminator.
    void Complete(std::string& line, unsigned room);
    // Sets the source of completion kinds 2 and 3 (null for none).
    void SetCompletionProvider(int kind, CompletionProvider provider);

    int GetNumParams() const { return static_cast<int>(m_words.size()); }
    // Word index of the line being executed (0 is the command word); "" when absent.
    const char* GetParam(int index) const;

    void RegisterCommands();
    void Free();

    void SetRuntime(bool runtime) { m_runtime = runtime; }
    const std::vector<RegistryCommand*>& GetCommands() const { return m_commandList; }
    const std::vector<RegistryVariable*>& GetVariables() const { return m_variableList; }

    // Splits a line into words by the console's quoting rules.
    static void SplitWords(const char* line, std::vector<std::string>& words);

private:
    void PrintUsage(const RegistryCommand& command);
    void SetVariable(RegistryVariable& variable, bool quiet);
    void CollectNames(const std::string& prefix, std::vector<std::string>& matches) const;
    void PrintMatches(const std::vector<std::string>& matches);
    void DeleteCommand(RegistryCommand* command);
    void DeleteVariable(RegistryVariable* variable);

    std::unordered_map<std::string, RegistryCommand*> m_commands;
    std::vector<RegistryCommand*> m_commandList; // registration order
    std::unordered_map<std::string, RegistryVariable*> m_variables;
    std::vector<RegistryVariable*> m_variableList;
    std::vector<std::string> m_words; // words of the line being executed
    std::string m_firstWord;          // lower-cased first word of that line
    bool m_runtime = false;
    int m_fileDepth = 0;              // nested ExecuteFile calls
    int m_filesRun = 0;               // files opened since the outermost ExecuteFile began
    bool m_fileCapReported = false;   // the REGISTRY_MAX_FILES_PER_RUN warning was given in this run
    CompletionProvider m_providers[COMPLETION_NUM_KINDS] = {};
};

inline CRegistry& Registry()
{
    return CRegistry::GetInstance();
}

// Character classes of command-file reading: 0 dropped, 1 printable, 2 blank,
// 3 line end, 4 "-", "." and digits 0-8, 5 "#".
int Registry_CharClass(unsigned char c);
