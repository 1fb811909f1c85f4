// CEffectDocument: the open effect and everything the editor knows about it,
// the one place that changes it.
//
// It owns the effect, the selected system (-1, or an index below the system
// count), the file name (empty for an effect that has none yet), the edit
// history (editcommands.h), from which the modified flag follows, and a
// revision number that moves on with every change of the effect.
//
// Every change goes through a method of the document. Changes to the systems
// and their settings are undoable steps; New, Open and Close replace the
// effect and clear the history. The document tells its listeners what
// changed, synchronously, in this order: OnDefinitionsChanging (before any
// definition is dropped or replaced), then the change itself
// (OnEffectReplaced, OnSystemsChanged or OnDefinitionEdited), then
// OnSelectionChanged (always after a change of the system list, since the
// selected definition may be another object now), then
// OnDocumentStateChanged. Listeners never change the document while it
// notifies them.
//
// Live systems hold their definitions by counted handles, so a definition
// the effect drops stays valid while they run; but they would run on settings
// nobody shows or edits any more. So before any definition is dropped or
// replaced the document resets the particle manager, here and nowhere else.
//
// Writing a record: whoever writes into a definition's record outside the
// document's methods (nobody in the editor does) must call MarkChanged and
// Select the system again so that the panes show it afresh.
//
// Owned by the application (one per editor); the main frame and the panes
// hold references. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "editcommands.h"
#include "particle/particleeffect.h"

class CEffectDocumentListener {
public:
    virtual ~CEffectDocumentListener() = default;
    // Definitions are about to be dropped or replaced: let go of every
    // pointer into them (records, curves).
    virtual void OnDefinitionsChanging() {}
    // New, Open or Close: another effect, nothing selected.
    virtual void OnEffectReplaced() {}
    // Systems were added, removed, reordered or replaced.
    virtual void OnSystemsChanged() {}
    // The settings of system index changed in place. source: the listener
    // that made the edit, null for undo and redo; restart: the preview
    // starts the effect again (property edits), or the running systems show
    // the change as they are (curve edits).
    virtual void OnDefinitionEdited(int index, CEffectDocumentListener* source, bool restart)
    {
        (void)index;
        (void)source;
        (void)restart;
    }
    // The selection is now selected (-1 for none); also sent when the same
    // system is selected again, which shows it afresh.
    virtual void OnSelectionChanged(int selected) { (void)selected; }
    // The file name, the modified flag or what Undo and Redo would do changed.
    virtual void OnDocumentStateChanged() {}
};

enum EDocumentLoad {
    DOCUMENT_LOADED,             // read without a message
    DOCUMENT_LOADED_WITH_ERRORS, // some systems read, with messages; the effect shows what was read
    DOCUMENT_LOAD_FAILED,        // nothing read; the effect is the one before
};

class CEffectDocument {
public:
    CEffectDocument();
    ~CEffectDocument();
    CEffectDocument(const CEffectDocument&) = delete;
    CEffectDocument& operator=(const CEffectDocument&) = delete;

    void AddListener(CEffectDocumentListener* listener);
    void RemoveListener(CEffectDocumentListener* listener);

    // The effect, to read. Changes go through the methods below.
    CParticleEffect& GetEffect() { return *m_effect; }
    const CParticleEffect& GetEffect() const { return *m_effect; }
    int GetNumSystems() const { return m_effect->GetNumSystems(); }
    // The system at index, or null when the index is out of range.
    ParticleEffectSystem* GetSystem(int index);
    int GetSelection() const { return m_selected; }
    // The selected system, or null.
    ParticleEffectSystem* GetSelectedSystem() { return GetSystem(m_selected); }
    const wxString& GetFileName() const { return m_fileName; }
    // The file name without its folder, or "Untitled".
    wxString GetDisplayName() const;
    bool IsModified() const { return m_history.IsModified(); }
    // Moves on with every change of the effect; compare for equality only.
    unsigned GetRevision() const { return m_revision; }
    const CEditHistory& GetHistory() const { return m_history; }

    // Selects index (-1 for none); false, changing nothing, when it is out of range.
    bool Select(int index);

    // An empty untitled effect.
    void New();
    // Reads the effect file at path (an operating-system path). Loaded, or
    // loaded with errors: the effect read replaces the old one and path becomes
    // the file name. Failed: nothing changes. messages gets the loader's
    // errors and warnings, without colour codes, one per line.
    EDocumentLoad Open(const wxString& path, wxString& messages);
    // Writes the effect to path; on success path becomes the file name and the
    // effect counts as saved. On failure nothing changes (the file on disk
    // stays as it was) and messages gets the reasons.
    bool Save(const wxString& path, wxString& messages);
    // Writes the effect to path exactly as Save would, changing nothing: the
    // file name, the modified flag and a drag in progress stay. For copies
    // kept aside (autosave). On failure messages gets the reasons.
    bool WriteCopy(const wxString& path, wxString& messages) const;
    // Reads the effect from copyPath as Open does, but it takes fileName
    // (empty: untitled) as its file name and counts as modified, so Save
    // writes the recovered work where it belongs.
    EDocumentLoad Recover(const wxString& copyPath, const wxString& fileName, wxString& messages);
    // Drops the effect and the history; selects none.
    void Close();

    // Undoable steps. Each answers false, changing nothing, when it cannot
    // act (an index out of range, the effect full, nothing to move).
    // Appends a system of the first registered type with its defaults and selects it.
    bool AddSystem();
    // Removes the system. When it was the selected one, the system that takes
    // its index is selected, or the one before when it was the last, or none
    // when it was the only one; otherwise the selection stays on its system.
    bool RemoveSystem(int index);
    // Inserts a copy after the system and selects the copy.
    bool DuplicateSystem(int index);
    // Moves the system to index to (the others keep their order); the
    // selection follows the moved system.
    bool MoveSystem(int index, int to);
    // Replaces the system by a new one of type with its defaults.
    bool ChangeSystemType(int index, const ParticleSystemType* type);
    // change writes into the record of system index; the document marks the
    // definition changed, keeps one step named name when anything differs,
    // and tells the listeners (see OnDefinitionEdited for source and restart).
    // True when the record changed.
    bool EditSettings(int index, const wxString& name, const std::function<void(void* record)>& change,
                      CEffectDocumentListener* source, bool restart);

    // A change made over many events (a drag) that becomes one step named
    // name: Begin notes the settings of system index, each SettingsDragged
    // tells the listeners after the caller wrote into the record (the preview
    // is not restarted), End keeps the step when the settings differ from the
    // noted ones (true then). Any other change of the document ends a drag
    // first.
    void BeginSettingsDrag(int index, const wxString& name);
    void SettingsDragged(CEffectDocumentListener* source);
    bool EndSettingsDrag();
    bool IsDragging() const { return m_dragIndex != -1; }

    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    // Names of the steps Undo and Redo would take; empty when there is none.
    wxString GetUndoName() const;
    wxString GetRedoName() const;
    bool Undo();
    bool Redo();

private:
    friend class CSettingsStep;
    friend class CSystemsStep;

    // Used by the steps: restore settings or the whole list.
    void ApplySettings(int index, const CSystemSnapshot& settings, bool restart);
    void ApplySystems(const SystemList& systems, int selected);

    // Resets the particle manager and tells the listeners; before any definition goes.
    void DefinitionsChanging();
    // Performs a change of the system list as one step.
    bool ChangeSystems(const wxString& name, const std::function<bool()>& change);
    // Puts definition (of type) in at index, moving the later systems down.
    void InsertSystem(int index, const ParticleSystemType* type, CParticleSystemDef* definition);
    void Changed();
    void SetSelection(int index);
    void Notify(const std::function<void(CEffectDocumentListener*)>& call);

    std::unique_ptr<CParticleEffect> m_effect;
    int m_selected = -1;              // -1 or an index below the system count
    wxString m_fileName;              // empty: the effect has no file yet
    unsigned m_revision = 0;
    CEditHistory m_history;
    std::vector<CEffectDocumentListener*> m_listeners; // not owned
    int m_dragIndex = -1;             // system of the drag in progress, -1 for none
    wxString m_dragName;              // the step the drag becomes
    CSystemSnapshot m_dragBefore;     // its settings when the drag began
};
