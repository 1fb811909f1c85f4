/*
 * Ties a wxTimer to WriteNow and a document listener to removing the copy. m_hasCopy and
 * m_copyRevision together let WriteNow skip a write when the copy already holds the document's
 * current revision.
 */
#include "autosave.h"

#include <wx/config.h>

#include "core/console.h"
#include "recovery.h"

CAutosave::CAutosave(CEffectDocument& document, CRecoverySession& session)
    : m_document(document), m_session(session), m_timer(this)
{
    Bind(wxEVT_TIMER, &CAutosave::OnTimer, this);
    m_document.AddListener(this);
}

CAutosave::~CAutosave()
{
    m_timer.Stop();
    m_document.RemoveListener(this);
}

int CAutosave::GetConfiguredSeconds()
{
    wxConfigBase* config = wxConfigBase::Get();
    long seconds = EDITOR_AUTOSAVE_DEFAULT;
    if (config)
        config->Read(EDITOR_AUTOSAVE_KEY, &seconds, EDITOR_AUTOSAVE_DEFAULT);
    // A negative setting is clamped to 0.
    return seconds < 0 ? 0 : static_cast<int>(seconds);
}

void CAutosave::SetInterval(int milliseconds)
{
    m_interval = milliseconds > 0 ? milliseconds : 0;
    m_timer.Stop();
    if (m_interval > 0) {
        m_timer.Start(m_interval);
        return;
    }
    // Stopping also drops any copy already written, so a later nonzero interval starts with no
    // copy and writes at its first tick that finds changes.
    m_session.RemoveCopy();
    m_hasCopy = false;
}

bool CAutosave::WriteNow()
{
    if (m_interval == 0 || !m_document.IsModified() || !m_session.IsStarted())
        return false;
    // The copy already holds this revision, so writing it again would give the same file.
    if (m_hasCopy && m_copyRevision == m_document.GetRevision())
        return false;
    wxString messages;
    if (!m_session.WriteCopy(m_document, messages)) {
        // Only the first of consecutive failures warns. A successful write clears m_failed, so a
        // later failure warns again.
        if (!m_failed)
            Console().PrintWarning("Unable to autosave %s: %s\n",
                                   static_cast<const char*>(m_document.GetDisplayName().utf8_str()),
                                   static_cast<const char*>(messages.utf8_str()));
        m_failed = true;
        return false;
    }
    m_failed = false;
    m_hasCopy = true;
    m_copyRevision = m_document.GetRevision();
    return true;
}

void CAutosave::OnTimer(wxTimerEvent&)
{
    WriteNow();
}

void CAutosave::OnDocumentStateChanged()
{
    // Only a document without unsaved changes loses its copy. A change itself leaves the copy in
    // place for the next tick.
    if (m_document.IsModified())
        return;
    m_session.RemoveCopy();
    m_hasCopy = false;
}
