#include "editorapp.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include <wx/clipbrd.h>
#include <wx/msgdlg.h>

#include "autosave.h"
#include "core/assert.h"
#include "core/clipboard.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/vfs.h"
#include "effectdocument.h"
#include "frame.h"
#include "particle/particlemanager.h"
#include "platform/platform.h"
#include "recovery.h"

namespace {

// The engine console pastes from the toolkit's clipboard.
class CToolkitClipboard : public CClipboard {
public:
    bool GetText(std::string& text) override
    {
        wxClipboardLocker lock;
        if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
            return false;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data))
            return false;
        text = data.GetText().utf8_string();
        return true;
    }
};

CToolkitClipboard s_clipboard;

// SIGINT, SIGTERM and SIGHUP close the main window as File > Exit does, so
// unsaved work is asked about and a clean exit removes the autosave copies.
// A second one ends the process at once, as the command-line tools do; the
// autosave copy is then offered at the next start. The toolkit calls this
// from its event loop (modal ones included), not from the signal itself.
void OnStopSignal(int signal)
{
    static int received = 0;
    if (++received > 1) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    Console().PrintWarning("Interrupted: closing the window; interrupt again to end at once.\n");
    if (wxWindow* top = wxTheApp->GetTopWindow())
        top->Close(false);
}

void ToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                   const wxString& message)
{
    const wxString text = wxString::Format("wxWidgets assertion \"%s\" failed in %s (%s:%d): %s", condition, function,
                                           file, line, message);
    if (Console().IsInitialized())
        Console().PrintError("%s\n", static_cast<const char*>(text.utf8_str()));
    else
        std::fprintf(stderr, "%s\n", static_cast<const char*>(text.utf8_str()));
}

void FatalMessageBox(const char* text, const char* title)
{
    if (!wxTheApp) {
        std::fprintf(stderr, "%s\n%s\n", title, text);
        return;
    }
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(title), wxOK | wxICON_ERROR);
}

} // namespace

void EditorApp_InstallGuiHandlers()
{
    wxSetAssertHandler(ToolkitAssert);
    SetFatalMessageBoxHandler(FatalMessageBox);
}

wxString EditorApp_ToolkitBuild()
{
    return wxString::Format("%s (%s)", wxVERSION_STRING, wxPlatformInfo::Get().GetPortIdName());
}

bool EditorApp_ParseCommandLine(const wxArrayString& arguments, EditorOptions& options, wxString& error)
{
    options = EditorOptions();
    for (size_t i = 0; i < arguments.size(); ++i) {
        const wxString& argument = arguments[i];
        wxString seconds;
        if (argument == "--autosave") {
            if (i + 1 >= arguments.size()) {
                error = "--autosave needs a number of seconds";
                return false;
            }
            seconds = arguments[++i];
        } else if (argument.StartsWith("--autosave=", &seconds)) {
        } else if (argument.StartsWith("-") && argument != "-") {
            error = wxString::Format("unknown option %s", argument);
            return false;
        } else if (options.effect.empty()) {
            options.effect = argument;
            continue;
        } else {
            error = wxString::Format("one effect file at a time: %s and %s", options.effect, argument);
            return false;
        }
        long value = -1;
        if (!seconds.ToLong(&value) || value < 0 || value > EDITOR_MAX_AUTOSAVE_SECONDS) {
            error = wxString::Format("--autosave needs a number of seconds from 0 to %d, not \"%s\"",
                                     EDITOR_MAX_AUTOSAVE_SECONDS, seconds);
            return false;
        }
        options.autosaveSeconds = static_cast<int>(value);
    }
    return true;
}

bool EditorApp_StartEngine()
{
    Engine_Initialize();
    Console().SetClipboard(&s_clipboard);
    // The engine gives the fatal-error return point no jump to take (its
    // switch stays off), so start-up keeps none.
    const std::string data = Platform_GetDataDir();
    vfs_startup(data.c_str());
    Console().Print("\n^6==== Initializing Widgets ====\n");
    Console().Print(" ^5- ^15Build: ^13%s\n", static_cast<const char*>(EditorApp_ToolkitBuild().utf8_str()));
    return true;
}

void EditorApp_StopEngine()
{
    Engine_BeginShutdown();
    // The preview released the GL side (shaders, textures, vertex buffers, the
    // renderer) with its context when the frame went; what is left needs none.
    ParticleManager().Reset();
    vfs_shutdown();
    Console().SetClipboard(nullptr);
    Engine_Shutdown();
}

CEditorApp::CEditorApp() = default;
CEditorApp::~CEditorApp() = default;

bool CEditorApp::OnInit()
{
    EditorApp_InstallGuiHandlers();
    SetAppName("vorlume");
    EditorOptions options;
    wxString error;
    wxArrayString arguments = argv.GetArguments();
    if (!arguments.empty())
        arguments.RemoveAt(0); // the program's name
    if (!EditorApp_ParseCommandLine(arguments, options, error)) {
        std::fprintf(stderr, "vorlume: %s\nUsage: vorlume [--autosave SECONDS] [FILE.fx]\n",
                     static_cast<const char*>(error.utf8_str()));
        return false;
    }
    if (!EditorApp_StartEngine())
        return false;
    // In place of the engine's own handlers, whose flag nothing in a window
    // program's event loop would look at.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        SetSignalHandler(signal, OnStopSignal);
    m_document.reset(new CEffectDocument);
    CMainFrame* frame = new CMainFrame(*m_document, EDITOR_TITLE, wxDefaultPosition, wxSize(640, 480));
    SetTopWindow(frame);
    // An effect named on the command line opens at once, as File > Open would.
    if (!options.effect.empty())
        frame->OpenEffect(options.effect);

    m_session.reset(new CRecoverySession(CRecoverySession::DefaultFolder()));
    m_session->Start();
    m_autosave.reset(new CAutosave(*m_document, *m_session));
    const int seconds = options.autosaveSeconds >= 0 ? options.autosaveSeconds : CAutosave::GetConfiguredSeconds();
    m_autosave->SetInterval(std::min(seconds, EDITOR_MAX_AUTOSAVE_SECONDS) * 1000);
    // Asked once the window is on screen, over whatever the command line opened.
    frame->CallAfter([this, frame] { Recovery_Offer(*m_session, *m_document, frame, frame->GetDialogRunner()); });
    return true;
}

int CEditorApp::OnExit()
{
    // The frame is gone: its close asked about unsaved work, so whatever was
    // kept aside for a crash is not needed any more.
    m_autosave.reset();
    if (m_session)
        m_session->End();
    m_session.reset();
    // Its definitions go before the engine that runs them.
    m_document.reset();
    EditorApp_StopEngine();
    wxApp::OnExit();
    return 0;
}
