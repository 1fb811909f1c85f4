// The undoable steps of the effect document and the history that keeps them.
//
// A step never keeps a pointer into the effect. It names a system by its
// index and keeps settings as values (CSystemSnapshot): the history is
// linear, so whenever a step is undone or redone the effect is exactly as it
// was right after (or right before) the step was first done, and the indices
// mean what they meant then. Values rather than definitions also mean that a
// definition the effect drops really goes; nothing in the history holds it.
//
// Two kinds of step cover every edit:
//   CSettingsStep  one system's settings changed in place (a property, a
//                  curve's nodes or kind, the shader);
//   CSystemsStep   the list of systems changed (add, remove, duplicate,
//                  reorder, type change); it keeps the whole list before and
//                  after, which is small (at most PARTICLE_EFFECT_MAX_SYSTEMS
//                  records) and cannot get an index wrong.
// Steps are done by the document before they reach the history; the history
// only moves back and forth over them.
//
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "math/spline/spline.h"
#include "particle/particleeffect.h"

class CEffectDocument;

#define EDITHISTORY_MAX_STEPS 200 // older steps are forgotten; the oldest state can then no longer be reached

// The settings of one system, copied out of its record by walking its type's
// property table: exactly what an effect file holds, bit for bit (floats are
// copied, never printed), so restoring a snapshot and saving gives the bytes
// the effect saved before.
class CSystemSnapshot {
public:
    CSystemSnapshot() = default;
    explicit CSystemSnapshot(const ParticleEffectSystem& system);

    // Null for an empty snapshot.
    const ParticleSystemType* GetType() const { return m_type; }
    // Writes the values into definition, which must be of GetType(): curves
    // of the same kind keep their objects, curves of another kind are
    // replaced. Marks the definition changed.
    void ApplyTo(CParticleSystemDef& definition) const;
    // A new definition of the type holding the values; owned by the caller.
    CParticleSystemDef* CreateDefinition() const;

    bool operator==(const CSystemSnapshot& other) const;
    bool operator!=(const CSystemSnapshot& other) const { return !(*this == other); }

private:
    struct Curve {
        bool present = false;           // the record held a curve (it always does for the types we have)
        std::string kind;               // "linear" or "quadratic"
        std::vector<SplineNode> nodes;  // in order
    };

    const ParticleSystemType* m_type = nullptr;
    std::vector<unsigned char> m_plain; // char, bool, int and float elements, in table order
    std::vector<std::string> m_strings; // string elements, in table order
    std::vector<Curve> m_curves;        // spline elements, in table order
};

typedef std::vector<CSystemSnapshot> SystemList;

// Captures every system of the effect, in order.
SystemList EditCommands_CaptureSystems(const CParticleEffect& effect);

class CEditStep {
public:
    explicit CEditStep(const wxString& name) : m_name(name) {}
    virtual ~CEditStep() = default;
    CEditStep(const CEditStep&) = delete;
    CEditStep& operator=(const CEditStep&) = delete;

    // What the Edit menu shows after "Undo" and "Redo".
    const wxString& GetName() const { return m_name; }
    virtual void Undo(CEffectDocument& document) const = 0;
    virtual void Redo(CEffectDocument& document) const = 0;

private:
    wxString m_name;
};

// One system's settings, before and after.
class CSettingsStep : public CEditStep {
public:
    // restart: undoing and redoing start the preview's effect again (property
    // edits do; curve edits show in the running systems as they are).
    CSettingsStep(const wxString& name, int index, CSystemSnapshot before, CSystemSnapshot after, bool restart);
    void Undo(CEffectDocument& document) const override;
    void Redo(CEffectDocument& document) const override;

private:
    int m_index;
    CSystemSnapshot m_before;
    CSystemSnapshot m_after;
    bool m_restart;
};

// The whole list of systems and the selection, before and after.
class CSystemsStep : public CEditStep {
public:
    CSystemsStep(const wxString& name, SystemList before, int selectedBefore, SystemList after, int selectedAfter);
    void Undo(CEffectDocument& document) const override;
    void Redo(CEffectDocument& document) const override;

private:
    SystemList m_before;
    int m_selectedBefore;
    SystemList m_after;
    int m_selectedAfter;
};

// Steps done so far and steps undone, with the place that matches the file
// on disk. Linear: a new step drops the steps that were undone.
class CEditHistory {
public:
    explicit CEditHistory(int limit = EDITHISTORY_MAX_STEPS);

    // Appends a step that has been done; the steps undone before are dropped.
    void Push(std::unique_ptr<CEditStep> step);
    bool CanUndo() const { return m_position > 0; }
    bool CanRedo() const { return m_position < static_cast<int>(m_steps.size()); }
    // The step Undo (Redo) would take; null when there is none.
    const CEditStep* GetUndoStep() const;
    const CEditStep* GetRedoStep() const;
    // Moves back over the last step done and returns it for the caller to
    // undo; null when there is none. Redo likewise moves forward.
    const CEditStep* StepBack();
    const CEditStep* StepForward();

    // Forgets every step; the state now is the saved one.
    void Clear();
    // The state now matches the file on disk.
    void MarkSaved() { m_saved = m_position; }
    // No state the history reaches matches the file on disk (work recovered
    // from elsewhere).
    void MarkUnsaved() { m_saved = -1; }
    // False exactly when the state now is the one last saved (or cleared).
    bool IsModified() const { return m_saved != m_position; }

    int GetNumSteps() const { return static_cast<int>(m_steps.size()); }
    int GetPosition() const { return m_position; }

private:
    std::vector<std::unique_ptr<CEditStep>> m_steps;
    int m_position = 0; // steps [0, m_position) are done
    int m_saved = 0;    // the position the file matches; -1 when no position does any more
    int m_limit;        // steps kept, >= 1
};
