// The editor's dock layout file as the main frame reads it at start-up:
// CLayoutManager::LoadLayout on a stream of the file's bytes, over the same
// four hosts, four dock windows (by the editor's names) and central pane. It
// needs the real toolkit and an X display, but not the main frame with its
// engine and GL canvases: the layout manager works on a plain frame, which
// stays hidden. Before each input the layout goes back to the default the
// frame falls back on; after it the layout is written out, as closing the
// editor does.
//
// A toolkit assertion provoked by the file counts as a finding: it aborts.
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "docking/layoutmanager.h"
#include "fuzz/fuzzsupport.h"

namespace {

class CFuzzApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

const char* const WINDOW_NAMES[] = {"Console Frame", "Properties", "Systems", "Particle Graph"};

CLayoutManager* s_layout = nullptr; // lives to the end of the process, as its frame does

void AbortOnToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                          const wxString& message)
{
    std::fprintf(stderr, "fuzz: wxWidgets assertion %s in %s (%s:%d): %s\n", condition.utf8_str().data(),
                 function.utf8_str().data(), file.utf8_str().data(), line, message.utf8_str().data());
    std::abort();
}

void Start()
{
    FuzzStart();
    wxSetAssertHandler(AbortOnToolkitAssert);
    static char name[] = "fuzz_layout";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "fuzz: the toolkit cannot start (is there an X display?)\n");
        std::abort();
    }
    wxTheApp->CallOnInit();
    // Toolkit messages go to standard error: a message box would wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Layout", wxDefaultPosition, wxSize(1024, 768));
    s_layout = new CLayoutManager(frame);
    s_layout->AddDefaultHosts();
    s_layout->SetCentralPane("Effect Preview", new wxPanel(frame));
    for (const char* window : WINDOW_NAMES)
        s_layout->AddDockWindow(new CDockWindow(frame, wxID_ANY, window, wxDefaultPosition, wxDefaultSize, window));
}

// The frame's fallback: every window floating and shown, every host at its default depth.
void ApplyDefaultLayout()
{
    for (int i = 0; i < s_layout->GetNumWindows(); ++i) {
        s_layout->UndockWindow(s_layout->GetWindow(i));
        s_layout->ShowWindow(s_layout->GetWindow(i), true);
    }
    for (int i = 0; i < s_layout->GetNumHosts(); ++i) {
        s_layout->GetHost(i)->SetAreaSize(DOCKHOST_DEFAULT_AREA);
        s_layout->GetHost(i)->SetPanelArea(0);
    }
    s_layout->UpdateLayout();
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CFuzzApp);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (Start(), true);
    (void)s_started;
    ApplyDefaultLayout();
    wxMemoryInputStream stream(data, size);
    s_layout->LoadLayout(stream);
    wxMemoryOutputStream saved;
    s_layout->SaveLayout(saved);
    // Frames the pane manager let go are deleted when the toolkit is idle.
    wxTheApp->ProcessPendingEvents();
    return 0;
}
