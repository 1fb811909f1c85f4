#include "editorapp.h"

#include <cstdio>
#include <string>

#include <wx/clipbrd.h>
#include <wx/msgdlg.h>

#include "core/assert.h"
#include "core/clipboard.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/vfs.h"
#include "effectdocument.h"
#include "frame.h"
#include "particle/particlemanager.h"
#include "platform/platform.h"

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
    if (!EditorApp_StartEngine())
        return false;
    m_document.reset(new CEffectDocument);
    CMainFrame* frame = new CMainFrame(*m_document, EDITOR_TITLE, wxDefaultPosition, wxSize(640, 480));
    SetTopWindow(frame);
    // An effect named on the command line opens at once, as File > Open would.
    if (argc > 1)
        frame->OpenEffect(argv[1]);
    return true;
}

int CEditorApp::OnExit()
{
    // Its definitions go before the engine that runs them.
    m_document.reset();
    EditorApp_StopEngine();
    wxApp::OnExit();
    return 0;
}
