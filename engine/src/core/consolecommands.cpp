// The console's own commands: Echo, ColorTable, SaveBuffer.
#include "core/console.h"
#include "core/file.h"
#include "core/registry.h"

namespace {

void Cmd_Echo()
{
    // GetParam(1) is the text, so two parameters means exactly one argument after the command
    // name; otherwise the usage is printed.
    if (Registry().GetNumParams() != 2) {
        Console().Print("^15Usage: ^6Echo ^5[text]^15\n");
        return;
    }
    Console().Print("%s\n", Registry().GetParam(1));
}

void Cmd_ColorTable()
{
    Console().Print("\n^6==== Console Color Table ====\n");
    // Codes below 10 get two spaces and the rest one, so the numbers line up. Each line is drawn
    // in the colour it names.
    for (int code = 0; code < CONSOLE_NUM_COLORS; ++code)
        Console().Print("^15%s%i) ^%iColor: %s\n", code < 10 ? "  " : " ", code, code,
                        g_consoleColors[code].name);
}

void Cmd_SaveBuffer()
{
    if (Registry().GetNumParams() != 2) {
        Console().Print("^15Usage: ^6SaveBuffer ^5[file_name]^15\n");
        return;
    }
    Console().SaveBuffer(Registry().GetParam(1));
}

} // namespace

void CEngineConsole::RegisterCommands()
{
    Registry().AddCommand("Echo", Cmd_Echo);
    Registry().AddCommand("ColorTable", Cmd_ColorTable);
    Registry().AddCommand("SaveBuffer", Cmd_SaveBuffer);
}

void CEngineConsole::SaveBuffer(const char* path)
{
    // The path names an operating-system file chosen by the user, so the file
    // goes direct rather than through the search paths.
    const std::string fileName = path ? path : "";
    CFile file(true);
    if (!file.Open(fileName.c_str(), "wt")) {
        PrintError("Unable to open file %s for output.\n", fileName.c_str());
        return;
    }
    const int length = static_cast<int>(m_text.size());
    // Success needs every byte written and no error flag. The file is closed before either result
    // is reported.
    const bool written = file.Write(m_text.data(), length) == length && !file.Error();
    file.Close();
    if (!written) {
        PrintError("Unable to write file %s.\n", fileName.c_str());
        return;
    }
    Print("^15Console buffer saved to ^13%s\n", fileName.c_str());
}
