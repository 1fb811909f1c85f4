#include "livereload.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <wx/filename.h>
#include <wx/fswatcher.h>
#include <wx/msgdlg.h>

#include "core/console.h"
#include "core/vfs.h"
#include "effectpreview.h"
#include "frame.h"
#include "gl/statemanager.h"
#include "shader/shadermanager.h"
#include "shaderpicker.h"
#include "texture/texturemanager.h"

namespace {

// The absolute path with symbolic links resolved: inotify watches inodes, so
// the data folder reached through a link and the same folder named directly
// must compare equal, or the second watch is refused. A path that no longer
// exists (a deleted file) resolves its folder only.
wxString Normalized(const wxString& path)
{
    wxFileName name(path);
    name.MakeAbsolute();
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    char resolved[PATH_MAX];
    if (realpath(name.GetFullPath().utf8_str(), resolved))
        return wxString::FromUTF8(resolved);
    if (realpath(name.GetPath().utf8_str(), resolved))
        return wxString::FromUTF8(resolved) + wxFileName::GetPathSeparator() + name.GetFullName();
    return name.GetFullPath();
}

wxString Extension(const wxString& path)
{
    return wxFileName(path).GetExt().Lower();
}

const char* Utf8(const wxString& text, wxCharBuffer& keep)
{
    keep = text.utf8_str();
    return keep.data();
}

} // namespace

CLiveReload::CLiveReload(CMainFrame& frame, CEffectDocument& document)
    : m_frame(frame), m_document(document), m_quiet(this)
{
    Bind(wxEVT_TIMER, &CLiveReload::OnQuiet, this);
    Bind(wxEVT_FSWATCHER, &CLiveReload::OnWatch, this);
    m_document.AddListener(this);
    // The watcher attaches to the running event loop, which the program only
    // enters after the frame is made.
    CallAfter(&CLiveReload::Start);
}

CLiveReload::~CLiveReload()
{
    m_quiet.Stop();
    m_document.RemoveListener(this);
    if (m_watcher)
        m_watcher->SetOwner(nullptr);
}

void CLiveReload::Start()
{
    if (m_watcher)
        return;
    m_watcher.reset(new wxFileSystemWatcher);
    m_watcher->SetOwner(this);
    const int events = wxFSW_EVENT_CREATE | wxFSW_EVENT_MODIFY | wxFSW_EVENT_RENAME;
    for (int i = 0; i < vfs_getnumsearchpaths(); ++i) {
        const wxString folder = wxString::FromUTF8(vfs_getsearchpath(i));
        if (!wxDirExists(folder)) // archives are read as they were mounted
            continue;
        wxFileName tree = wxFileName::DirName(Normalized(folder));
        if (m_watcher->AddTree(tree, events))
            m_dataFolders.insert(tree.GetPath(wxPATH_GET_SEPARATOR));
    }
    WatchEffectFolder();
}

void CLiveReload::WatchEffectFolder()
{
    if (!m_watcher)
        return;
    const wxString& file = m_document.GetFileName();
    const wxString folder = file.empty() ? wxString() : wxFileName(Normalized(file)).GetPath(wxPATH_GET_SEPARATOR);
    if (folder == m_effectFolder)
        return;
    if (!m_effectFolder.empty())
        m_watcher->Remove(wxFileName::DirName(m_effectFolder));
    m_effectFolder.clear();
    for (const wxString& data : m_dataFolders)
        if (folder.StartsWith(data))
            return; // its tree is watched already
    // The folder, not the file: programs that save by renaming a new file over
    // the old one would leave a watch on the file behind.
    if (!folder.empty() && m_watcher->Add(wxFileName::DirName(folder),
                                          wxFSW_EVENT_CREATE | wxFSW_EVENT_MODIFY | wxFSW_EVENT_RENAME))
        m_effectFolder = folder;
}

void CLiveReload::OnEffectReplaced()
{
    WatchEffectFolder();
}

void CLiveReload::OnDocumentStateChanged()
{
    WatchEffectFolder();
    // Opened or saved: the file on disk is the document, and a change of it
    // that ends up the same is the editor's own writing.
    if (!m_document.IsModified() && !m_document.GetFileName().empty())
        m_effectStamp = ReadStamp(m_document.GetFileName());
}

CLiveReload::Stamp CLiveReload::ReadStamp(const wxString& path)
{
    Stamp stamp;
    std::error_code error;
    const std::filesystem::path disk(static_cast<const char*>(path.fn_str()));
    const auto time = std::filesystem::last_write_time(disk, error);
    if (error)
        return stamp;
    const auto size = std::filesystem::file_size(disk, error);
    if (error)
        return stamp;
    stamp.time = static_cast<long long>(time.time_since_epoch().count());
    stamp.size = static_cast<long long>(size);
    return stamp;
}

void CLiveReload::OnWatch(wxFileSystemWatcherEvent& event)
{
    const int change = event.GetChangeType();
    if (!(change & (wxFSW_EVENT_CREATE | wxFSW_EVENT_MODIFY | wxFSW_EVENT_RENAME)))
        return;
    // A rename's new path is the file that now holds the contents.
    const wxFileName& path = (change & wxFSW_EVENT_RENAME) ? event.GetNewPath() : event.GetPath();
    if (path.GetFullName().empty() || wxDirExists(path.GetFullPath()))
        return;
    m_pending.insert(Normalized(path.GetFullPath()));
    m_quiet.StartOnce(LIVERELOAD_QUIET_MS);
}

void CLiveReload::OnQuiet(wxTimerEvent&)
{
    ProcessChanges();
}

std::string CLiveReload::DataName(const wxString& path) const
{
    for (int i = 0; i < vfs_getnumsearchpaths(); ++i) {
        const wxString folder = wxFileName::DirName(Normalized(wxString::FromUTF8(vfs_getsearchpath(i))))
                                    .GetPath(wxPATH_GET_SEPARATOR);
        if (path.StartsWith(folder)) {
            wxString name = path.Mid(folder.length());
            name.Replace("\\", "/");
            return std::string(name.utf8_str());
        }
    }
    return std::string();
}

void CLiveReload::ProcessChanges()
{
    m_quiet.Stop();
    std::set<wxString> changed;
    changed.swap(m_pending);
    const wxString effect = m_document.GetFileName().empty() ? wxString() : Normalized(m_document.GetFileName());
    bool redraw = false;
    for (const wxString& path : changed) {
        if (!effect.empty() && path == effect) {
            ReloadEffect();
            continue;
        }
        const std::string name = DataName(path);
        if (!name.empty() && ReloadResource(path, name))
            redraw = true;
    }
    if (!redraw)
        return;
    // The picker draws its thumbnails from the shaders as they are now; the
    // properties show the selected system afresh.
    if (CShadersDock* picker = m_frame.GetShadersDock())
        picker->RefreshShaderList();
    m_document.Select(m_document.GetSelection());
    m_frame.GetPreview()->Refresh();
}

bool CLiveReload::ReloadResource(const wxString& path, const std::string& name)
{
    const wxString extension = Extension(path);
    const bool script = extension == "shader" || extension == "lshader";
    const bool texture = extension == "tga" || extension == "png" || extension == "jpg";
    const bool program = extension == "glsl" || extension == "vert" || extension == "frag";
    if (!script && !texture && !program)
        return false;
    CEffectPreview* preview = m_frame.GetPreview();
    // Nothing is loaded before the preview's first frame, which loads everything.
    if (!preview || !preview->IsInitialised() || !preview->GetContext() || !preview->IsShownOnScreen())
        return false;
    preview->SetCurrent(*preview->GetContext());
    States().SetContext(static_cast<uint32_t>(preview->GetStateContext()));
    const wxString shown = wxString::FromUTF8(name.c_str());

    if (program) {
        // Compiled sources are shared between programs and kept until every
        // program goes: only the full reload builds them again.
        ReportSuccess(path, "GLSL file");
        preview->ReloadResources();
        return true;
    }
    if (texture) {
        std::string refusal;
        switch (Textures().ReloadFile(name.c_str(), refusal)) {
        case TEXTURE_NOT_IN_USE:
            return false;
        case TEXTURE_RELOAD_FAILED:
            ReportFailure(path, "texture " + shown, wxString::FromUTF8(refusal.c_str()));
            return false;
        case TEXTURE_RELOADED:
            ReportSuccess(path, "texture");
            return true;
        }
        return false;
    }
    if (!Shaders().ReloadFile(name.c_str())) {
        ReportFailure(path, "shader file " + shown, "it has errors");
        return false;
    }
    ReportSuccess(path, "shader file");
    return true;
}

void CLiveReload::ReportFailure(const wxString& path, const wxString& what, const wxString& reason)
{
    if (!m_failing.insert(path).second)
        return;
    wxCharBuffer a, b;
    Console().PrintError("Could not reload %s: %s; the old version stays in use.\n", Utf8(what, a), Utf8(reason, b));
}

void CLiveReload::ReportSuccess(const wxString& path, const wxString& what)
{
    m_failing.erase(path);
    wxCharBuffer a, b;
    Console().Print(" ^5- ^15Reloaded %s: ^13%s\n", Utf8(what, a), Utf8(path, b));
}

void CLiveReload::ReloadEffect()
{
    const wxString path = m_document.GetFileName();
    const Stamp stamp = ReadStamp(path);
    if (stamp.size < 0 || stamp == m_effectStamp)
        return; // gone (a rename in progress), or what the editor itself wrote
    if (m_document.IsModified()) {
        if (m_askingAboutEffect)
            return;
        m_askingAboutEffect = true;
        wxMessageDialog dialog(&m_frame,
                               wxString::Format("%s changed on disk. Reload it and lose your unsaved changes?",
                                                m_document.GetDisplayName()),
                               EDITOR_TITLE, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        dialog.SetYesNoLabels("&Reload", "&Keep My Changes");
        const int answer = m_frame.GetDialogRunner().RunMessageDialog(dialog);
        m_askingAboutEffect = false;
        if (answer != wxID_YES) {
            // Asked once per change: the next save overwrites it anyway.
            m_effectStamp = stamp;
            return;
        }
    }
    // Read aside first: a file half written or damaged must not replace the
    // effect with the part that could be read.
    {
        CParticleEffect probe;
        if (!probe.Load(path.fn_str())) {
            ReportFailure(path, "effect " + m_document.GetDisplayName(), "it has errors");
            return;
        }
    }
    const int selected = m_document.GetSelection();
    wxString messages;
    if (m_document.Open(path, messages) != DOCUMENT_LOADED) {
        ReportFailure(path, "effect " + m_document.GetDisplayName(), messages.empty() ? "it cannot be read" : messages);
        return;
    }
    ReportSuccess(path, "effect");
    if (selected >= 0 && m_document.GetNumSystems() > 0)
        m_document.Select(std::min(selected, m_document.GetNumSystems() - 1));
}
