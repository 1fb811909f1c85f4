/*
 * Holds the console's commands and variables, each in a list kept in insertion order and in a map
 * keyed by its lowercased name. Execute splits a line into words and strips a leading slash or
 * backslash and a plus or minus. It then invokes a command's callback, presses or releases a
 * button command, or hands the words to SetVariable, which prints, checks and stores the value.
 * ExecuteFile feeds each line of a file through Execute, and Complete fills in a partly typed line
 * from the same names or from per-parameter providers. Callbacks gain a reference when added and
 * lose it when their entry is deleted.
 */
#include "core/registry.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/clocale.h"
#include "core/console.h"
#include "core/file.h"
#include "core/vfs.h"

// Creates the registry instance while this file's statics are initialized rather than on first
// use.
[[maybe_unused]] static const bool s_created = (CRegistry::GetInstance(), true);

namespace {

// Keys are compared in this form, so Volume and VOLUME find the same entry; each byte passes
// through unsigned char so bytes above 127 are valid input to tolower.
std::string Lower(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Reads an integer as "%i" does: decimal, octal with a leading 0, hexadecimal with 0x.
bool ReadInt(const char* text, int& value)
{
    // value is only meaningful when this returns true.
    return CLocale_Scan(text, "%i", &value) == 1;
}

// Files of the virtual file system whose names begin with prefix. The typed
// text is compared as it is, never read as a pattern: a "*" or "?" the user
// typed means that character.
void CompleteFiles(const char* prefix, std::vector<std::string>& matches)
{
    const size_t length = std::strlen(prefix);
    char name[VFS_MAX_PATH + 1];
    vfs_search_t* search = vfs_findfirst("*", name);
    if (!search)
        return;
    do {
        // strncmp over the prefix length makes an empty prefix match every file found.
        if (std::strncmp(name, prefix, length) == 0)
            matches.push_back(name);
    } while (vfs_findnext(name, search));
    vfs_findclose(search);
}

} // namespace

// Sorts a byte for ExecuteFile: 2 blank, 3 line end, 5 comment start, 4 minus, dot and the digits
// listed, 1 other printable, 0 anything else. Blank, line end and # are tested before the
// printable range, so a space gives 2 and not 1.
int Registry_CharClass(unsigned char c)
{
    if (c == ' ' || c == '\t')
        return 2;
    if (c == '\n' || c == '\r')
        return 3;
    if (c == '#')
        return 5;
    if (c == '-' || c == '.' || (c >= '0' && c <= '8'))
        return 4;
    if (c >= 32 && c <= 125)
        return 1;
    return 0;
}

CRegistry::CRegistry()
{
    // Only the file provider is built in; other kinds come from SetCompletionProvider, and name
    // completion is done by Complete itself.
    m_providers[COMPLETION_FILES] = CompleteFiles;
}

CRegistry::~CRegistry()
{
    Free();
}

// Returns null for an empty name, a name already taken or a description with no callback; the
// caller still holds its callback then.
RegistryCommand* CRegistry::AddCommand(const RegistryCommandDesc& desc)
{
    if (!desc.name || !desc.name[0])
        return nullptr;
    // FindCommand strips a leading slash and sign, so adding +jump fails when jump exists.
    if (FindCommand(desc.name)) {
        Console().PrintWarning("Unable to add registry command that already exists: %s\n", desc.name);
        return nullptr;
    }
    if (!desc.callback && !desc.buttonCallback) {
        Console().PrintWarning("No callback specified for registry command: %s\n", desc.name);
        return nullptr;
    }

    RegistryCommand* command = new RegistryCommand;
    command->name = desc.name;
    // When both callbacks are given the button one wins, and the plain one is neither stored nor
    // referenced.
    if (desc.buttonCallback) {
        command->button = true;
        command->buttonCallback = desc.buttonCallback;
        command->buttonCallback->AddRef();
        // A button is keyed without its plus, so +Attack gets the key attack and both +attack and
        // -attack reach it.
        command->key = Lower(desc.name[0] == '+' ? desc.name + 1 : desc.name);
    } else {
        command->callback = desc.callback;
        command->callback->AddRef();
        command->key = Lower(desc.name);
    }
    // A count outside 0..REGISTRY_MAX_PARAMS is clamped, so desc.params is read for at most that
    // many entries.
    command->numParams = std::clamp(desc.numParams, 0, REGISTRY_MAX_PARAMS);
    for (int i = 0; i < command->numParams; ++i) {
        const RegistryParam& param = desc.params[i];
        command->params[i].name = param.name ? param.name : "";
        command->params[i].completion = param.completion;
        command->params[i].optional = param.optional;
        // Execute requires at least requiredCount words after the command word.
        if (!param.optional)
            ++command->requiredCount;
    }
    m_commandList.push_back(command);
    m_commands[command->key] = command;
    return command;
}

RegistryVariable* CRegistry::AddVariable(const RegistryVariableDesc& desc)
{
    if (!desc.name || !desc.name[0])
        return nullptr;
    // Variables have their own map, so a variable may share a command's name; Execute then finds
    // the command first.
    std::string key = Lower(desc.name);
    if (m_variables.count(key)) {
        Console().PrintWarning("Unable to add registry command that already exists: %s\n", desc.name);
        return nullptr;
    }

    RegistryVariable* variable = new RegistryVariable;
    variable->readOnly = desc.readOnly;
    variable->locked = desc.locked;
    variable->name = desc.name;
    variable->key = key;
    variable->type = static_cast<char>(std::tolower(static_cast<unsigned char>(desc.type)));
    // DeleteVariable never frees storage; it must stay valid while the variable is registered, and
    // for type s hold bufferSize bytes.
    variable->storage = desc.storage;
    variable->bufferSize = desc.bufferSize;
    variable->minimum = desc.minimum;
    variable->maximum = desc.maximum;
    variable->callback = desc.callback;
    if (variable->callback)
        variable->callback->AddRef();
    m_variableList.push_back(variable);
    m_variables[key] = variable;
    return variable;
}

RegistryCommand* CRegistry::AddCommand(const char* name, void (*function)())
{
    RegistryCommandDesc desc;
    desc.name = name;
    // When registration fails no entry holds the new slot, so it is deleted here.
    desc.callback = NewSlot(function);
    RegistryCommand* command = AddCommand(desc);
    if (!command)
        delete desc.callback;
    return command;
}

RegistryVariable* CRegistry::AddVariable(const char* name, void* storage, char type, int minimum, int maximum,
                                         bool readOnly, bool locked)
{
    RegistryVariableDesc desc;
    desc.name = name;
    desc.storage = storage;
    desc.type = type;
    desc.minimum = minimum;
    desc.maximum = maximum;
    desc.readOnly = readOnly;
    desc.locked = locked;
    return AddVariable(desc);
}

// Only drops the references the Add call took; the caller takes the entry out of both containers.
void CRegistry::DeleteCommand(RegistryCommand* command)
{
    if (command->callback)
        command->callback->Release();
    if (command->buttonCallback)
        command->buttonCallback->Release();
    delete command;
}

void CRegistry::DeleteVariable(RegistryVariable* variable)
{
    if (variable->callback)
        variable->callback->Release();
    delete variable;
}

void CRegistry::RemoveCommand(const char* name)
{
    RegistryCommand* command = FindCommand(name);
    if (!command)
        return;
    // The map is erased by the stored key, not the typed text, so /+Jump removes the entry keyed
    // jump.
    m_commands.erase(command->key);
    // Every command in the map is also in the list, so find locates it.
    m_commandList.erase(std::find(m_commandList.begin(), m_commandList.end(), command));
    DeleteCommand(command);
}

void CRegistry::RemoveVariable(const char* name)
{
    if (name && (*name == '+' || *name == '-'))
        ++name;
    RegistryVariable* variable = FindVariable(name);
    if (!variable)
        return;
    m_variables.erase(variable->key);
    m_variableList.erase(std::find(m_variableList.begin(), m_variableList.end(), variable));
    DeleteVariable(variable);
}

// Strips at most one slash or backslash and then at most one plus or minus, in that order: /-Jump
// finds jump, -/jump does not.
RegistryCommand* CRegistry::FindCommand(const char* text)
{
    if (!text)
        return nullptr;
    if (*text == '/' || *text == '\\')
        ++text;
    if (*text == '+' || *text == '-')
        ++text;
    auto found = m_commands.find(Lower(text));
    return found == m_commands.end() ? nullptr : found->second;
}

RegistryVariable* CRegistry::FindVariable(const char* text)
{
    if (!text)
        return nullptr;
    if (*text == '/' || *text == '\\')
        ++text;
    auto found = m_variables.find(Lower(text));
    return found == m_variables.end() ? nullptr : found->second;
}

// Index 0 is the command word as typed, case kept; an index past the last word gives an empty
// string.
const char* CRegistry::GetParam(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_words.size()))
        return "";
    return m_words[index].c_str();
}

// Outside quotes only a space separates words, so a tab stays inside a word. Inside quotes a
// backslash keeps the next character and drops itself only before a quote: the text say "a \"b\""
// gives the two words say and a "b".
void CRegistry::SplitWords(const char* line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool quoted = false;
    for (const char* p = line; *p; ++p) {
        char c = *p;
        if (!quoted) {
            if (c == ' ') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            } else if (c == '"') {
                // A quote opens a new word; text before it forms its own word.
                if (!word.empty())
                    words.push_back(word);
                word.clear();
                quoted = true;
            } else {
                word += c;
            }
            continue;
        }
        // A backslash that ends the line is kept as plain text by the last branch.
        if (c == '\\' && p[1]) {
            ++p;
            if (*p != '"')
                word += '\\';
            word += *p;
        } else if (c == '"') {
            // A closing quote always ends a word, so "" adds an empty word, which a space never
            // does.
            words.push_back(word);
            word.clear();
            quoted = false;
        } else {
            word += c;
        }
    }
    // An unclosed quote still gives its text as the last word unless that text is empty.
    if (!word.empty())
        words.push_back(word);
}

// Required parameters are shown in parentheses and optional ones in square brackets, in
// declaration order.
void CRegistry::PrintUsage(const RegistryCommand& command)
{
    std::string usage = "^15Usage: ^6" + command.name + "^5";
    for (int i = 0; i < command.numParams; ++i) {
        const RegistryCommand::Param& param = command.params[i];
        usage += param.optional ? " [" + param.name + "]" : " (" + param.name + ")";
    }
    Console().Print("%s^15\n", usage.c_str());
}

void CRegistry::Execute(const char* line, bool echo)
{
    if (!line || !line[0])
        return;
    // A longer line is refused whole rather than cut.
    if (std::strlen(line) > REGISTRY_MAX_LINE) {
        Console().PrintError("Console command exceeds maximum length.\n");
        return;
    }

    SplitWords(line, m_words);
    if (m_words.empty())
        return;
    // The lowercased first word is kept in a member so word can point into it; the other words
    // keep their case for callbacks.
    m_firstWord = Lower(m_words[0]);
    const char* word = m_firstWord.c_str();
    if (*word == '/' || *word == '\\')
        ++word;
    bool press = false, release = false;
    if (*word == '+') {
        press = true;
        ++word;
    } else if (*word == '-') {
        release = true;
        ++word;
    }

    // The lookup uses the word without slash and sign. A variable reached here ignores the sign
    // too, so -fov 90 sets fov.
    auto found = m_commands.find(word);
    if (found == m_commands.end()) {
        auto variable = m_variables.find(word);
        // From a file (echo false) the change is made quietly; a typed line prints the new value.
        if (variable != m_variables.end())
            SetVariable(*variable->second, !echo);
        else if (echo)
            Console().Print("^1*Invalid Command or Variable.\n^15");
        return;
    }

    RegistryCommand* command = found->second;
    // The word count includes the command word, hence the +1: with two required parameters at
    // least three words are needed.
    if (GetNumParams() < command->requiredCount + 1) {
        PrintUsage(*command);
        return;
    }
    // Without a sign only a plain callback runs; a button command typed without + or - is reported
    // as invalid when echoing.
    if (!press && !release) {
        if (command->callback) {
            command->callback->Invoke();
        } else if (echo) {
            Console().Print("^6>^15%s\n", line);
            Console().Print("^1*Invalid Command or Variable.\n^15");
        }
        return;
    }
    // pressed is set before the callback runs, so the callback already sees the new state.
    if (command->button && command->buttonCallback) {
        command->pressed = press;
        command->buttonCallback->Invoke(press);
    } else if (echo) {
        Console().Print("^6>^15%s\n", line);
        Console().Print("^1*Invalid Command or Variable.\n^15");
    }
}

// The new value is taken from m_words[1]. With no value the current one is printed, even for a
// read-only or locked variable.
void CRegistry::SetVariable(RegistryVariable& variable, bool quiet)
{
    CEngineConsole& console = Console();
    auto printValue = [&]() {
        switch (variable.type) {
        case 'b':
            console.Print("^15%s = \"%i\"\n", variable.name.c_str(), *static_cast<unsigned char*>(variable.storage));
            break;
        case 'i':
            console.Print("^15%s = \"%i\"\n", variable.name.c_str(), *static_cast<int*>(variable.storage));
            break;
        case 'f':
            console.Print("^15%s = \"%f\"\n", variable.name.c_str(), *static_cast<float*>(variable.storage));
            break;
        case 's':
            console.Print("^15%s = \"%s^15\"\n", variable.name.c_str(), static_cast<char*>(variable.storage));
            break;
        default:
            break;
        }
    };

    if (!variable.storage)
        return;
    if (GetNumParams() < 2) {
        printValue();
        return;
    }
    if (variable.readOnly) {
        console.Print("^1*Error: %s is read only.\n^15", variable.name.c_str());
        return;
    }
    // While m_runtime is set a locked variable refuses changes. The read-only error prints even
    // when quiet; the locked one prints only when not quiet.
    if (variable.locked && m_runtime) {
        if (!quiet)
            console.Print("^1*Error: %s can only be changed at load time.\n^15", variable.name.c_str());
        return;
    }

    // The storage may be changed by a callback that executes further lines, so
    // keep what we need of this line.
    const std::string value = m_words[1];
    const std::string name = variable.name;
    switch (variable.type) {
    case 'b': {
        int number = -1;
        // Accepts exactly 0 or 1 in any %i form, so 0x1 is stored as 1 and 2 is refused without
        // running the callback.
        if (!ReadInt(value.c_str(), number) || (number != 0 && number != 1)) {
            console.Print("^1*Invalid value for %s, Must be 0 or 1.^15\n", name.c_str());
            return;
        }
        *static_cast<unsigned char*>(variable.storage) = static_cast<unsigned char>(number);
        break;
    }
    case 'f': {
        // A word that is not a number leaves the value as it was.
        float number = 0;
        if (CLocale_Scan(value.c_str(), "%f", &number) == 1)
            *static_cast<float*>(variable.storage) = number;
        break;
    }
    case 'i': {
        int number = 0;
        if (!ReadInt(value.c_str(), number))
            break; // not a number: the value stays
        // The bounds are inclusive: with 0..10 both 0 and 10 are stored. Out of range, the value
        // stays and the code below still runs.
        if (number < variable.minimum || number > variable.maximum)
            console.Print("^1*Error: %s can only be %i to %i.\n^15", name.c_str(), variable.minimum,
                          variable.maximum);
        else
            *static_cast<int*>(variable.storage) = number;
        break;
    }
    case 's': {
        if (variable.bufferSize <= 0)
            break;
        // Copies at most bufferSize - 1 bytes and always terminates: with bufferSize 4, hello is
        // stored as hel.
        size_t length = std::min(value.size(), static_cast<size_t>(variable.bufferSize - 1));
        char* buffer = static_cast<char*>(variable.storage);
        std::memcpy(buffer, value.data(), length);
        buffer[length] = '\0';
        break;
    }
    default:
        return;
    }
    // For f and i this is reached even when nothing was stored, so the callback then runs with the
    // unchanged value.
    if (!quiet)
        printValue();
    if (variable.callback)
        variable.callback->Invoke(name.c_str(), variable.storage);
}

void CRegistry::ExecuteFile(const char* path)
{
    // Lines of the file overwrite the words of the line that called us.
    const std::string fileName = path ? path : "";
    // m_fileDepth counts files being run on the call stack. It rises only after the file opens and
    // falls after its lines ran, so every early return leaves it unchanged.
    if (m_fileDepth >= REGISTRY_MAX_FILE_DEPTH) {
        Console().PrintError("Command files nested more than %i deep, not executing ^13%s^15\n",
                             REGISTRY_MAX_FILE_DEPTH, fileName.c_str());
        return;
    }
    // The depth limit alone still lets a file that executes itself twice run
    // 2^16 times: the count of files is kept for the whole outermost run.
    if (m_fileDepth == 0) {
        m_filesRun = 0;
        m_fileCapReported = false;
    }
    // The warning prints once per outermost run; each later refused file returns silently.
    if (m_filesRun >= REGISTRY_MAX_FILES_PER_RUN) {
        if (!m_fileCapReported)
            Console().PrintWarning("%i command files run by one execute, not executing ^13%s^15 nor any further one\n",
                                   REGISTRY_MAX_FILES_PER_RUN, fileName.c_str());
        m_fileCapReported = true;
        return;
    }

    // A default CFile goes through the virtual file system, so the path is looked up in its search
    // paths.
    CFile file;
    if (!file.Open(fileName.c_str(), "rb")) {
        Console().Print("^14Warning: Could not execute file ^13%s^15\n", fileName.c_str());
        return;
    }

    ++m_fileDepth;
    ++m_filesRun;
    std::string line;
    bool comment = false;
    // A line holding only blanks or a comment stays empty and is not executed.
    auto flush = [&]() {
        if (!line.empty())
            Execute(line.c_str(), false);
        line.clear();
        comment = false;
    };
    // Reads until GetChar gives -1; a last line with no newline still runs through the flush after
    // the loop.
    for (int c = file.GetChar(); c >= 0; c = file.GetChar()) {
        int cls = Registry_CharClass(static_cast<unsigned char>(c));
        switch (cls) {
        // Bytes of class 0, such as control characters other than tab and line ends, are dropped.
        case 0:
            break;
        // Blanks are kept only after the first character, so indentation is dropped while spaces
        // between words stay; SplitWords ignores trailing blanks.
        case 2:
            if (!line.empty() && !comment)
                line += static_cast<char>(c);
            break;
        case 3:
            flush();
            break;
        // A # anywhere, even inside quotes, drops the rest of the line until a line end resets
        // comment.
        case 5:
            comment = true;
            break;
        // Classes 1 and 4 are both appended unchanged.
        default:
            if (!comment)
                line += static_cast<char>(c);
            break;
        }
    }
    flush();
    file.Close();
    --m_fileDepth;

    Console().Print(" ^5- ^15Executed file ^13%s^15.\n", fileName.c_str());
}

// Commands come before variables, each in registration order, and display names keep their case.
// An empty prefix matches everything, and since button keys lack the plus, att lists +attack.
void CRegistry::CollectNames(const std::string& prefix, std::vector<std::string>& matches) const
{
    std::string lower = Lower(prefix);
    for (const RegistryCommand* command : m_commandList)
        if (command->key.compare(0, lower.size(), lower) == 0)
            matches.push_back(command->name);
    for (const RegistryVariable* variable : m_variableList)
        if (variable->key.compare(0, lower.size(), lower) == 0)
            matches.push_back(variable->name);
}

void CRegistry::PrintMatches(const std::vector<std::string>& matches)
{
    Console().Print("\n^6==== Match Results ====^15\n");
    for (const std::string& match : matches)
        Console().Print("%s\n", match.c_str());
    Console().Print("\n");
}

// COMPLETION_NAMES and kinds out of range are ignored, as name completion is part of Complete.
void CRegistry::SetCompletionProvider(int kind, CompletionProvider provider)
{
    if (kind > COMPLETION_NAMES && kind < COMPLETION_NUM_KINDS)
        m_providers[kind] = provider;
}

// room is the caller's buffer size; the result always starts with a slash and replaces line only
// if it is at most room - 2 characters, e.g. at most 8 for room 10.
void CRegistry::Complete(std::string& line, unsigned room)
{
    const char* text = line.c_str();
    // A leading slash is skipped for matching and added back in the result.
    if (*text == '/' || *text == '\\')
        ++text;
    std::vector<std::string> words;
    SplitWords(text, words);

    // Longest prefix shared by every match, letters compared without case.
    auto commonPrefix = [](const std::vector<std::string>& matches) {
        // The first match's case is kept: Vol and volume give Vol.
        std::string prefix = matches[0];
        for (const std::string& match : matches) {
            size_t n = 0;
            while (n < prefix.size() && n < match.size() &&
                   std::tolower(static_cast<unsigned char>(prefix[n])) ==
                       std::tolower(static_cast<unsigned char>(match[n])))
                ++n;
            prefix.resize(n);
        }
        return prefix;
    };

    std::string result;
    std::string head; // the words before the last, joined by blanks
    // With at most one word the name itself is completed; an empty line lists every command and
    // variable.
    if (words.size() <= 1) {
        std::vector<std::string> matches;
        CollectNames(words.empty() ? std::string() : words[0], matches);
        if (matches.empty()) {
            Console().Print("\n");
            return;
        }
        if (matches.size() >= 2)
            PrintMatches(matches);
        result = commonPrefix(matches);
    } else {
        auto found = m_commands.find(Lower(words[0]));
        if (found == m_commands.end())
            return;
        const RegistryCommand& command = *found->second;
        // The parameter the last word fills: in exec cfg the words are exec and cfg, so the index
        // is 0.
        const int paramIndex = static_cast<int>(words.size()) - 2;
        // Nothing changes for an unknown command or a word past the declared parameters.
        if (command.numParams < paramIndex + 1)
            return;
        const int kind = command.params[paramIndex].completion;
        const std::string& last = words.back();
        std::vector<std::string> matches;
        if (kind == COMPLETION_NAMES) {
            CollectNames(last, matches);
            if (matches.size() >= 2)
                PrintMatches(matches);
            if (!matches.empty())
                result = commonPrefix(matches);
        } else if (kind > COMPLETION_NAMES && kind < COMPLETION_NUM_KINDS && m_providers[kind]) {
            m_providers[kind](last.c_str(), matches);
            // A provider's result is used only when it is the one match; several are listed, with
            // no shared prefix filled in.
            if (matches.size() == 1)
                result = matches[0];
            else if (matches.size() > 1)
                PrintMatches(matches);
        } else {
            return;
        }
        // With no result the line is left as it was and only a newline is printed.
        if (result.empty()) {
            Console().Print("\n");
            return;
        }
        // The earlier words are joined again with single spaces and without their quotes.
        for (size_t i = 0; i + 1 < words.size(); ++i)
            head += (i ? " " : "") + words[i];
        head += " ";
    }

    // For a single word head is empty, so the completion replaces the whole line.
    std::string completed = "/" + head + result;
    if (completed.size() < static_cast<size_t>(room) - 1)
        line = completed;
}

// Each entry is deleted through its list; the maps hold the same pointers and are only cleared.
// The destructor runs this too.
void CRegistry::Free()
{
    for (RegistryCommand* command : m_commandList)
        DeleteCommand(command);
    for (RegistryVariable* variable : m_variableList)
        DeleteVariable(variable);
    m_commandList.clear();
    m_commands.clear();
    m_variableList.clear();
    m_variables.clear();
    m_words.clear();
}
