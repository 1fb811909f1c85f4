// CLiveReload: picks up files other programs change while the editor runs.
//
// It watches (wxFileSystemWatcher) every folder the virtual file system reads
// from, and the folder of the open effect file. Events are gathered until
// LIVERELOAD_QUIET_MS pass without one, so a file written in pieces is read
// once, after the last piece. Then, for each changed file:
//   - the open effect file: read again when the document has no unsaved
//     changes, keeping the selected system (and the preview keeps its
//     camera); with unsaved changes the user is asked first. The editor's own
//     saves are recognised and not read back.
//   - a shader script (.shader, .lshader): just that file's shaders are read
//     again (ShaderManager::ReloadFile);
//   - a texture (.tga, .png, .jpg) some shader uses: read again into the same
//     GL texture (TextureManager::ReloadFile);
//   - a GLSL description or source (.glsl, .vert, .frag): every shader and
//     program, as the Reload command does, since compiled sources are shared
//     between programs.
// The preview, the shader picker's thumbnails and the properties then show
// the new version. Every reload is logged in the console with the file's
// name. A file that cannot be read (half written, damaged) is reported once
// until it can be read again, and the old version stays in use.
//
// The watcher needs a running event loop: it starts on the first pass of the
// loop after construction.
//
// User-interface thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include <wx/event.h>
#include <wx/fswatcher.h> // wxFileSystemWatcher names the platform's class: no forward declaration
#include <wx/string.h>
#include <wx/timer.h>

#include "effectdocument.h"

class CMainFrame;

#define LIVERELOAD_QUIET_MS 200 // milliseconds without an event before changed files are read

class CLiveReload : public wxEvtHandler, private CEffectDocumentListener {
public:
    CLiveReload(CMainFrame& frame, CEffectDocument& document);
    ~CLiveReload() override;
    CLiveReload(const CLiveReload&) = delete;
    CLiveReload& operator=(const CLiveReload&) = delete;

    // True once the watcher runs.
    bool IsWatching() const { return m_watcher != nullptr; }
    // Reads the changed files now instead of after the quiet time. For a
    // caller that knows the writing is over.
    void ProcessChanges();
    // Files changed and waiting for the quiet time.
    size_t GetNumPending() const { return m_pending.size(); }

private:
    struct Stamp {
        long long time = 0; // modification time, nanoseconds
        long long size = -1;
        bool operator==(const Stamp& other) const { return time == other.time && size == other.size; }
    };

    void Start();
    void WatchEffectFolder();
    void OnWatch(wxFileSystemWatcherEvent& event);
    void OnQuiet(wxTimerEvent& event);
    void ReloadEffect();
    // The file relative to the virtual file system's folder that holds it; empty when none does.
    std::string DataName(const wxString& path) const;
    // Reloads the resource; true when the preview should draw again.
    bool ReloadResource(const wxString& path, const std::string& name);
    // A failure is news only when the file did not fail the last time.
    void ReportFailure(const wxString& path, const wxString& what, const wxString& reason);
    void ReportSuccess(const wxString& path, const wxString& what);
    static Stamp ReadStamp(const wxString& path);

    // CEffectDocumentListener
    void OnEffectReplaced() override;
    void OnDocumentStateChanged() override;

    CMainFrame& m_frame;
    CEffectDocument& m_document;
    std::unique_ptr<wxFileSystemWatcher> m_watcher;
    wxTimer m_quiet;
    std::set<wxString> m_pending;         // absolute paths changed since the last pass
    std::set<wxString> m_dataFolders;     // watched as trees, absolute, with a trailing separator
    wxString m_effectFolder;              // watched for the effect file; empty for none
    Stamp m_effectStamp;                  // the effect file as the editor last read or wrote it
    std::set<wxString> m_failing;         // files whose last reading failed (reported already)
    bool m_askingAboutEffect = false;     // the question is open: no second one
};
