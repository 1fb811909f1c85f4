// CAutosave: keeps a recovery copy of the document while it has unsaved
// changes.
//
// Every interval it writes the document through the recovery session
// (recovery.h) when the effect changed since the last copy; the moment the
// document has no unsaved changes any more (saved, undone to the saved state,
// replaced by New or Open, dropped with Don't Save when the window closes)
// the copy goes. An interval of 0 writes nothing and removes the copy.
//
// The interval is the user's setting EDITOR_AUTOSAVE_KEY (seconds, default
// EDITOR_AUTOSAVE_DEFAULT) unless the command line gives one.
//
// User-interface thread only.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include "effectdocument.h"

class CRecoverySession;

#define EDITOR_AUTOSAVE_KEY "/Autosave/Interval" // the user's configuration, seconds
#define EDITOR_AUTOSAVE_DEFAULT 60               // seconds

class CAutosave : public wxEvtHandler, private CEffectDocumentListener {
public:
    CAutosave(CEffectDocument& document, CRecoverySession& session);
    ~CAutosave() override;
    CAutosave(const CAutosave&) = delete;
    CAutosave& operator=(const CAutosave&) = delete;

    // Milliseconds between copies; 0 stops autosaving and removes the copy.
    void SetInterval(int milliseconds);
    int GetInterval() const { return m_interval; }
    // Writes the copy now when the document has changes the copy lacks; true
    // when a copy was written.
    bool WriteNow();

    // The interval the user's configuration holds, in seconds.
    static int GetConfiguredSeconds();

private:
    void OnTimer(wxTimerEvent& event);
    // CEffectDocumentListener
    void OnDocumentStateChanged() override;

    CEffectDocument& m_document;
    CRecoverySession& m_session;
    wxTimer m_timer;
    int m_interval = 0;          // milliseconds; 0: off
    bool m_hasCopy = false;      // the copy holds revision m_copyRevision
    unsigned m_copyRevision = 0;
    bool m_failed = false;       // the last write failed (reported once until one succeeds)
};
