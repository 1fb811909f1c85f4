/*
 * Keeps autosaved copies of unsaved work in a folder, one set per editor process, so that work
 * lost when a process dies can be offered at the next start. Each session writes a marker holding
 * its pid and the kernel's start time, a copy of the effect, and a name file holding the
 * document's file name. FindLeftovers lists the copies whose session is no longer alive, drops
 * those older than the file they came from, and sorts the rest newest first. Recovery_Offer asks
 * about each one, and a recovered copy is adopted by renaming it to this session's copy path.
 * WriteCopy and Adopt do nothing until Start succeeds.
 */
#include "recovery.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "core/console.h"
#include "effectdocument.h"
#include "frame.h"

namespace {

const char* const MARKER_PREFIX = "session-";
const char* const COPY_PREFIX = "recovery-";
const char* const COPY_EXTENSION = ".fx";
const char* const NAME_EXTENSION = ".name";

std::filesystem::path DiskPath(const wxString& path)
{
    // Converts through the file-name encoding, because the std::filesystem calls take narrow
    // paths.
    return std::filesystem::path(static_cast<const char*>(path.fn_str()));
}

// When the process started, in clock ticks since boot, as the kernel tells
// it; empty when there is no such process (or no /proc to ask).
std::string ProcessStartTime(long pid)
{
    // A pid alone can be reused; pairing it with the start time tells a later process that got the
    // same pid apart from the session that wrote the marker.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!stat || !std::getline(stat, text))
        return std::string();
    // The command name in parentheses may hold spaces: count from its end.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::string();
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // The state is the third field; the start time the twenty-second.
    for (int index = 3; index <= 22 && (fields >> field); ++index)
        if (index == 22)
            return field;
    return std::string();
}

std::string ReadText(const wxString& path)
{
    std::ifstream in(DiskPath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A missing or unreadable file gives an empty string, which callers read as no marker or no
    // name.
    return in ? text.str() : std::string();
}

// Temporary file and rename: a reader never sees half of it.
bool WriteTextAtomically(const wxString& path, const std::string& text)
{
    const std::filesystem::path target = DiskPath(path);
    std::filesystem::path temp = target;
    // The temporary sits next to the target, so the rename stays within one file system.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // The stream is closed at the end of this block, before the rename.
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temp, target, error);
    // A failed rename leaves the earlier target untouched and removes the temporary.
    if (error)
        std::filesystem::remove(temp, error);
    // Success is judged by what is on disk afterwards.
    return !std::filesystem::exists(temp, error) && std::filesystem::exists(target, error);
}

void RemoveFile(const wxString& path)
{
    // Errors are ignored, so removing a file that is not there is harmless.
    std::error_code ignored;
    std::filesystem::remove(DiskPath(path), ignored);
}

bool ModificationTime(const wxString& path, std::filesystem::file_time_type& time)
{
    std::error_code error;
    time = std::filesystem::last_write_time(DiskPath(path), error);
    return !error;
}

} // namespace

// Every path this session owns is derived from m_pid.
CRecoverySession::CRecoverySession(const wxString& folder) : m_folder(folder), m_pid(wxGetProcessId()) {}

wxString CRecoverySession::DefaultFolder()
{
    // The toolkit's user data folder here is ~/.vorlume, the very name of
    // the user's configuration file: the data go where the desktop keeps
    // user data instead (XDG_DATA_HOME, else ~/.local/share), under the
    // application's name.
    wxString base;
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
    if (!wxGetEnv("XDG_DATA_HOME", &base) || !wxIsAbsolutePath(base))
        base = wxFileName::GetHomeDir() + "/.local/share";
    // With XDG_DATA_HOME unset and a home of /home/u, this gives /home/u/.local/share/ followed by
    // the application's name, or "vorlume" before an application object exists.
    return wxFileName(base, wxString()).GetPathWithSep() + (wxTheApp ? wxTheApp->GetAppName() : wxString("vorlume"));
}

wxString CRecoverySession::MarkerPath(long pid) const
{
    // pid 4242 gives "session-4242" in the folder.
    return wxFileName(m_folder, wxString::Format("%s%ld", MARKER_PREFIX, pid)).GetFullPath();
}

wxString CRecoverySession::CopyPath(long pid) const
{
    return wxFileName(m_folder, wxString::Format("%s%ld%s", COPY_PREFIX, pid, COPY_EXTENSION)).GetFullPath();
}

wxString CRecoverySession::NamePath(long pid) const
{
    return wxFileName(m_folder, wxString::Format("%s%ld%s", COPY_PREFIX, pid, NAME_EXTENSION)).GetFullPath();
}

wxString CRecoverySession::GetCopyPath() const
{
    return CopyPath(m_pid);
}

bool CRecoverySession::HasCopy() const
{
    return wxFileExists(GetCopyPath());
}

bool CRecoverySession::Start()
{
    std::error_code error;
    std::filesystem::create_directories(DiskPath(m_folder), error);
    // Without /proc the start time is empty and the marker reads "4242 \n"; IsSessionAlive then
    // falls back to kill.
    const std::string marker = std::to_string(m_pid) + " " + ProcessStartTime(m_pid) + "\n";
    // m_started gates WriteCopy and Adopt, which refuse to run without a marker.
    m_started = !error && WriteTextAtomically(MarkerPath(m_pid), marker);
    if (!m_started)
        Console().PrintWarning("Unable to write the session marker in %s; unsaved work is not autosaved.\n",
                               static_cast<const char*>(m_folder.utf8_str()));
    return m_started;
}

void CRecoverySession::End()
{
    RemoveCopy();
    RemoveFile(MarkerPath(m_pid));
    m_started = false;
}

bool CRecoverySession::WriteCopy(const CEffectDocument& document, wxString& messages)
{
    messages.clear();
    if (!m_started) {
        messages = "No session was started.";
        return false;
    }
    // The name first: it changes only while there is no copy (a save or a
    // new document removes the copy), so the pair never disagrees.
    if (!WriteTextAtomically(NamePath(m_pid), std::string(document.GetFileName().utf8_str()))) {
        messages = wxString::Format("Unable to write %s.", NamePath(m_pid));
        return false;
    }
    return document.WriteCopy(GetCopyPath(), messages);
}

void CRecoverySession::RemoveCopy()
{
    RemoveFile(GetCopyPath());
    RemoveFile(NamePath(m_pid));
}

bool CRecoverySession::IsSessionAlive(long pid) const
{
    // This process's own files are never treated as leftovers.
    if (pid == m_pid)
        return true;
    const std::string marker = ReadText(MarkerPath(pid));
    if (marker.empty())
        return false; // a session that ran to its end, or never wrote a marker
    std::istringstream fields(marker);
    long recordedPid = 0;
    std::string recordedStart;
    // recordedPid is read only to get past it to the start time.
    fields >> recordedPid >> recordedStart;
    if (recordedStart.empty()) // written where the start time is unknown
        return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    return ProcessStartTime(pid) == recordedStart;
}

std::vector<RecoveryLeftover> CRecoverySession::FindLeftovers()
{
    std::vector<RecoveryLeftover> leftovers;
    if (!wxDirExists(m_folder))
        return leftovers;
    std::vector<long> copies, markers;
    {
        wxDir dir(m_folder);
        wxString name;
        for (bool more = dir.GetFirst(&name, wxString(COPY_PREFIX) + "*" + COPY_EXTENSION, wxDIR_FILES); more;
             more = dir.GetNext(&name)) {
            long pid = 0;
            // "recovery-4242.fx" yields "4242"; a name that is not a positive number, such as
            // "recovery-x.fx", is skipped.
            if (name.Mid(std::strlen(COPY_PREFIX)).BeforeLast('.').ToLong(&pid) && pid > 0)
                copies.push_back(pid);
        }
        for (bool more = dir.GetFirst(&name, wxString(MARKER_PREFIX) + "*", wxDIR_FILES); more;
             more = dir.GetNext(&name)) {
            long pid = 0;
            // A temporary such as "session-4242.tmp" does not parse as a whole number and is
            // skipped.
            if (name.Mid(std::strlen(MARKER_PREFIX)).ToLong(&pid) && pid > 0)
                markers.push_back(pid);
        }
    }
    for (long pid : copies) {
        // A live session's copy belongs to the editor that is still running.
        if (IsSessionAlive(pid))
            continue;
        RecoveryLeftover leftover;
        leftover.pid = pid;
        leftover.copyPath = CopyPath(pid);
        leftover.fileName = wxString::FromUTF8(ReadText(NamePath(pid)));
        leftover.time = wxFileName(leftover.copyPath).GetModificationTime();
        std::filesystem::file_time_type copyTime, fileTime;
        // The copy vanished after it was listed.
        if (!ModificationTime(leftover.copyPath, copyTime))
            continue;
        // A file written at or after the copy's time holds that work or later, so the copy has
        // nothing to add.
        if (!leftover.fileName.empty() && ModificationTime(leftover.fileName, fileTime) && fileTime >= copyTime) {
            Console().Print(" ^5- ^15Autosaved copy older than ^13%s^15 removed.\n",
                            static_cast<const char*>(leftover.fileName.utf8_str()));
            Discard(leftover);
            continue;
        }
        leftovers.push_back(leftover);
    }
    // Markers of sessions that are over and left no copy: nothing to keep.
    for (long pid : markers)
        if (std::find(copies.begin(), copies.end(), pid) == copies.end() && !IsSessionAlive(pid))
            RemoveFile(MarkerPath(pid));
    // Newest first, so the most recent work is offered before older work.
    std::sort(leftovers.begin(), leftovers.end(), [](const RecoveryLeftover& a, const RecoveryLeftover& b) {
        return a.time.IsLaterThan(b.time);
    });
    return leftovers;
}

bool CRecoverySession::Adopt(const RecoveryLeftover& leftover)
{
    // The name goes first; only a successful rename makes the copy this session's, so a later save
    // or End removes it. After that, the old session's name file and marker are removed.
    if (!m_started)
        return false;
    if (!WriteTextAtomically(NamePath(m_pid), std::string(leftover.fileName.utf8_str())))
        return false;
    std::error_code error;
    std::filesystem::rename(DiskPath(leftover.copyPath), DiskPath(GetCopyPath()), error);
    if (error)
        return false;
    RemoveFile(NamePath(leftover.pid));
    RemoveFile(MarkerPath(leftover.pid));
    return true;
}

void CRecoverySession::Discard(const RecoveryLeftover& leftover)
{
    RemoveFile(leftover.copyPath);
    RemoveFile(NamePath(leftover.pid));
    RemoveFile(MarkerPath(leftover.pid));
}

bool Recovery_Offer(CRecoverySession& session, CEffectDocument& document, wxWindow* parent, CDialogRunner& dialogs)
{
    // At most one leftover is recovered: a successful Recover returns true. Discard deletes a
    // leftover, while Later, closing the dialog or a failed load keeps it, and each of these moves
    // on to the next leftover.
    for (const RecoveryLeftover& leftover : session.FindLeftovers()) {
        const wxString name = leftover.fileName.empty() ? wxString("Untitled") : leftover.fileName;
        const wxString text = wxString::Format(
            "Vorlume closed before the changes to %s were saved.\n\n"
            "The work autosaved at %s can be recovered: Recover opens it as unsaved changes, "
            "Discard deletes it, Later keeps it for the next start.",
            name, leftover.time.Format("%Y-%m-%d %H:%M:%S"));
        wxMessageDialog dialog(parent, text, RECOVERY_DIALOG_TITLE,
                               wxYES_NO | wxCANCEL | wxYES_DEFAULT | wxICON_WARNING);
        dialog.SetYesNoCancelLabels("&Recover", "&Discard", "&Later");
        const int answer = dialogs.RunMessageDialog(dialog);
        if (answer == wxID_NO) {
            session.Discard(leftover);
            continue;
        }
        if (answer != wxID_YES)
            continue;

        wxString messages;
        // The copy is loaded as unsaved changes under its original file name.
        const EDocumentLoad result = document.Recover(leftover.copyPath, leftover.fileName, messages);
        const wxString reasons = messages.empty() ? wxString() : "\n\n" + messages;
        if (result == DOCUMENT_LOAD_FAILED) {
            // Kept for another try: it may be readable by a later version.
            wxMessageDialog failed(parent, wxString::Format("Unable to recover %s.", name) + reasons, EDITOR_TITLE,
                                   wxOK | wxICON_ERROR);
            dialogs.RunMessageDialog(failed);
            continue;
        }
        // When adoption fails the document stays loaded anyway; only the file stays under the old
        // session's name.
        if (!session.Adopt(leftover))
            Console().PrintWarning("The recovered copy %s stays where it was.\n",
                                   static_cast<const char*>(leftover.copyPath.utf8_str()));
        Console().Print(" ^5- ^15Recovered unsaved work: ^13%s\n", static_cast<const char*>(name.utf8_str()));
        if (result == DOCUMENT_LOADED_WITH_ERRORS) {
            wxMessageDialog warning(parent, wxString::Format("%s has errors; the effect shows what could be read.",
                                                             name) + reasons,
                                    EDITOR_TITLE, wxOK | wxICON_WARNING);
            dialogs.RunMessageDialog(warning);
        }
        return true;
    }
    return false;
}
