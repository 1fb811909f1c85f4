// CRecoverySession: this editor's place in the recovery folder, and the work
// that editors before it left there.
//
// The folder (the user's data folder, ~/.local/share/vorlume) holds for each running editor a session
// marker "session-PID" (the process id and the process's start time), and
// while its document has unsaved changes a recovery copy "recovery-PID.fx"
// (exactly what Save would write) beside "recovery-PID.name" (the effect's
// file name, empty for an untitled effect). A clean exit removes all three;
// after a crash or a power cut they stay for the next editor to find.
//
// A copy belongs to its session while that session's process runs: the same
// id with the same start time, so a process that got the id later does not
// count. Two editors running at once never offer, take or delete each other's
// work. A copy whose effect file is newer (saved after the copy was made) is
// stale and goes without asking.
//
// Copies are written atomically (to a temporary file, then renamed), and
// only ever into the recovery folder, never over the user's own file.
//
// User-interface thread only.
#pragma once

#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

class CDialogRunner;
class CEffectDocument;
class wxWindow;

#define RECOVERY_DIALOG_TITLE "Recover unsaved work"

// Work a session that is over left behind.
struct RecoveryLeftover {
    wxString copyPath;  // the effect as Save would have written it
    wxString fileName;  // where it belongs; empty for an untitled effect
    wxDateTime time;    // when the copy was written
    long pid = 0;       // the session that wrote it
};

class CRecoverySession {
public:
    // folder: where markers and copies live; made on Start when missing.
    explicit CRecoverySession(const wxString& folder);
    // Leaves every file in place: only End tells a clean exit.
    ~CRecoverySession() = default;
    CRecoverySession(const CRecoverySession&) = delete;
    CRecoverySession& operator=(const CRecoverySession&) = delete;

    // The user's data folder for this application, in the desktop's layout.
    static wxString DefaultFolder();

    // Writes this session's marker; false (with a console warning) when the
    // folder cannot be made or written, and then no copy is ever written.
    bool Start();
    // A clean exit: removes the copy, its name and the marker.
    void End();
    bool IsStarted() const { return m_started; }

    const wxString& GetFolder() const { return m_folder; }
    long GetPid() const { return m_pid; }
    wxString GetCopyPath() const;
    bool HasCopy() const;
    // Writes the document as this session's copy (and the file name it
    // belongs to); on failure the previous copy stays and messages says why.
    bool WriteCopy(const CEffectDocument& document, wxString& messages);
    // The document has no unsaved changes any more: the copy goes.
    void RemoveCopy();

    // Copies of sessions that are over and newer than their effect files,
    // newest first. Stale copies and the markers of finished sessions that
    // left nothing are removed on the way.
    std::vector<RecoveryLeftover> FindLeftovers();
    // After the leftover was opened: its copy becomes this session's, so a
    // crash before the next autosave still keeps it.
    bool Adopt(const RecoveryLeftover& leftover);
    // Deletes the leftover's copy, name and marker.
    void Discard(const RecoveryLeftover& leftover);

private:
    wxString MarkerPath(long pid) const;
    wxString CopyPath(long pid) const;
    wxString NamePath(long pid) const;
    bool IsSessionAlive(long pid) const;

    wxString m_folder;
    long m_pid;
    bool m_started = false;
};

// Offers each leftover of session in the dialog "Recover unsaved work"
// (Recover, Discard, Later; Recover the default), newest first. Recover opens
// it into the document as unsaved changes under its own file name and ends
// the questions (the rest wait for the next start); Discard deletes it; Later
// keeps it. True when work was recovered.
bool Recovery_Offer(CRecoverySession& session, CEffectDocument& document, wxWindow* parent, CDialogRunner& dialogs);
