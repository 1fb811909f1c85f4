// The registry's built-in commands.
#include <cstdio>

#include "core/console.h"
#include "core/registry.h"

namespace {

// GetParam(1) gives "" when no word follows the command. The nesting limit and the per-run file
// limit are both kept inside ExecuteFile.
void Cmd_Execute()
{
    Registry().ExecuteFile(Registry().GetParam(1));
}

void Cmd_Toggle()
{
    const char* name = Registry().GetParam(1);
    RegistryVariable* variable = Registry().FindVariable(name);
    if (!variable) {
        Console().Print("^15Unknown variable '%s'\n", name);
        return;
    }
    if (variable->type != 'b') {
        Console().Print("^15Variable '%s' is not of type boolean\n", name);
        return;
    }
    // Toggling is an assignment: read-only variables refuse it the same way.
    if (variable->readOnly) {
        Console().Print("^1*Error: %s is read only.\n^15", variable->name.c_str());
        return;
    }
    // 'b' variables occupy one byte, so any non-zero byte becomes 0 and 0 becomes 1: for example,
    // 2 becomes 0.
    unsigned char* value = static_cast<unsigned char*>(variable->storage);
    *value = *value ? 0 : 1;
}

void Cmd_ListCommands()
{
    Console().Print("\n^6==== Available Commands ====^15\n");
    // GetCommands returns the registration list, so entries print in the order they were added and
    // are not sorted.
    for (const RegistryCommand* command : Registry().GetCommands())
        Console().Print("^15%s\n", command->name.c_str());
}

void Cmd_ListVariables()
{
    Console().Print("\n^6==== Available Variables ====^15\n");
    for (const RegistryVariable* variable : Registry().GetVariables())
        Console().Print("^15%s\n", variable->name.c_str());
}

void Cmd_VariableTable()
{
    CEngineConsole& console = Console();
    console.Print("\n");
    console.Print("^6Variable Name                    Type R L C\n");
    console.Print("^5-------------------------------- ---- - - -\n^15");
    // " %-31s" fills 32 columns, matching the 32 dashes of the heading. "%-4c" pads the type
    // letter to the width of "Type".
    for (const RegistryVariable* variable : Registry().GetVariables())
        console.Print(" %-31s %-4c %c %c %c\n", variable->name.c_str(), variable->type,
                      variable->readOnly ? 'X' : '-', variable->locked ? 'X' : '-',
                      variable->callback ? 'X' : '-');
    console.Print("\n");
    console.Print("^5 - ^13R = Read Only\n");
    console.Print("^5 - ^13L = Locked during runtime\n");
    console.Print("^5 - ^13C = Has a callback\n");
}

} // namespace

void CRegistry::RegisterCommands()
{
    RegistryCommandDesc execute;
    execute.name = "execute";
    execute.callback = NewSlot(&Cmd_Execute);
    execute.numParams = 1;
    execute.params[0] = {"file_name", COMPLETION_FILES, false};
    // AddCommand returns null for a duplicate name or a missing callback. It then took no
    // reference on the slot, so the slot is deleted here to avoid leaving it unowned.
    if (!AddCommand(execute))
        delete execute.callback;

    RegistryCommandDesc toggle;
    toggle.name = "toggle";
    toggle.callback = NewSlot(&Cmd_Toggle);
    toggle.numParams = 1;
    toggle.params[0] = {"variable_name", COMPLETION_NONE, false};
    if (!AddCommand(toggle))
        delete toggle.callback;

    // The two-argument overload creates its own slot and deletes it on refusal. Each alias gets a
    // separate slot calling the same function.
    AddCommand("cmdlist", Cmd_ListCommands);
    AddCommand("listcmds", Cmd_ListCommands);
    AddCommand("cvarlist", Cmd_ListVariables);
    AddCommand("listcvars", Cmd_ListVariables);
    AddCommand("cvartable", Cmd_VariableTable);
}
