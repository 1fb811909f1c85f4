/*
 * Implements the document that owns the effect and is the only code that changes it. Changes to
 * the system list run through ChangeSystems, which snapshots the whole list before and after and
 * pushes a CSystemsStep. Settings edits and drags snapshot one system and push a CSettingsStep.
 * Undo and Redo replay those steps through ApplySettings and ApplySystems. Listeners are told in a
 * fixed order: DefinitionsChanging, then the change, then the selection, then the document state.
 */
#include "effectdocument.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include <wx/filename.h>

#include "core/assert.h"
#include "core/console.h"
#include "core/sigslot.h"
#include "particle/particlemanager.h"

namespace {

// Collects the console's errors and warnings while it lives: the loader and
// the saver report through the console, and the user should read the reasons
// in the dialog, not only in the log.
class CMessageCollector {
public:
    // Connects on construction, so messages are collected only while an instance is in scope;
    // callers open a block around the load or save and read GetText before it ends.
    CMessageCollector() : m_slot(NewSlot(this, &CMessageCollector::OnPrint))
    {
        Console().GetPrintSignal().Connect(m_slot);
    }
    ~CMessageCollector()
    {
        // The signal outlives us: the slot forgets its target before it goes.
        m_slot->ClearTarget();
        Console().GetPrintSignal().Disconnect(m_slot);
        m_slot->Release();
    }
    CMessageCollector(const CMessageCollector&) = delete;
    CMessageCollector& operator=(const CMessageCollector&) = delete;

    const wxString& GetText() const { return m_text; }

private:
    // Only problem messages are kept, stripped of colour codes and trailing line ends and joined
    // by single newlines: "warning\r\n" followed by "error\n" gives "warning\nerror".
    void OnPrint(const char* text)
    {
        if (!Console_IsProblem(text))
            return;
        std::string plain = Console_StripColors(text);
        while (!plain.empty() && (plain.back() == '\n' || plain.back() == '\r'))
            plain.pop_back();
        if (!m_text.empty())
            m_text += "\n";
        m_text += wxString::FromUTF8(plain.c_str());
    }

    wxString m_text;
    CMemberSlot<CMessageCollector, const char*>* m_slot;
};

// Exchanges the type and the definition handle of two entries; the definitions move through held,
// so each stays owned by some entry throughout.
void SwapEntries(ParticleEffectSystem& a, ParticleEffectSystem& b)
{
    std::swap(a.type, b.type);
    CParticleDefRef held(std::move(a.definition));
    a.definition = std::move(b.definition);
    b.definition = std::move(held);
}

} // namespace

CEffectDocument::CEffectDocument() : m_effect(new CParticleEffect) {}

CEffectDocument::~CEffectDocument()
{
    // Listeners are gone by now; only the live systems are told, by the reset.
    ParticleManager().Reset();
}

void CEffectDocument::AddListener(CEffectDocumentListener* listener)
{
    ASSERT_RETURN(listener);
    // A listener added twice is kept once and so is told once per notification.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CEffectDocument::RemoveListener(CEffectDocumentListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// Only listeners still registered when their turn comes are called; one removed by an earlier
// listener is skipped, and one added during the round waits for the next notification.
void CEffectDocument::Notify(const std::function<void(CEffectDocumentListener*)>& call)
{
    // A copy: a listener may go away while another one is told.
    const std::vector<CEffectDocumentListener*> listeners = m_listeners;
    for (CEffectDocumentListener* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            call(listener);
}

ParticleEffectSystem* CEffectDocument::GetSystem(int index)
{
    if (index < 0 || index >= m_effect->GetNumSystems())
        return nullptr;
    return m_effect->GetSystem(index);
}

wxString CEffectDocument::GetDisplayName() const
{
    return m_fileName.empty() ? wxString("Untitled") : wxFileName(m_fileName).GetFullName();
}

void CEffectDocument::Changed()
{
    // Unsigned, so it wraps after its maximum; that is why callers compare revisions for equality
    // only.
    ++m_revision;
}

void CEffectDocument::SetSelection(int index)
{
    m_selected = index;
    // Notifies even when index equals the current selection, which is how panes show a system
    // afresh.
    Notify([index](CEffectDocumentListener* listener) { listener->OnSelectionChanged(index); });
}

bool CEffectDocument::Select(int index)
{
    // -1 is accepted and means no selection.
    if (index < -1 || index >= m_effect->GetNumSystems())
        return false;
    // A drag in progress becomes its own step before the selection moves.
    EndSettingsDrag();
    SetSelection(index);
    return true;
}

void CEffectDocument::DefinitionsChanging()
{
    // The manager is reset before listeners hear of it, so no live system runs on a definition
    // that is about to be dropped.
    ParticleManager().Reset();
    Notify([](CEffectDocumentListener* listener) { listener->OnDefinitionsChanging(); });
}

void CEffectDocument::New()
{
    EndSettingsDrag();
    DefinitionsChanging();
    m_effect->Clear();
    m_fileName.clear();
    m_history.Clear();
    // Set before any notification, so listeners reading GetSelection during OnEffectReplaced
    // already see -1.
    m_selected = -1;
    Changed();
    Notify([](CEffectDocumentListener* listener) { listener->OnEffectReplaced(); });
    SetSelection(-1);
    Notify([](CEffectDocumentListener* listener) { listener->OnDocumentStateChanged(); });
}

void CEffectDocument::Close()
{
    New();
}

EDocumentLoad CEffectDocument::Open(const wxString& path, wxString& messages)
{
    EndSettingsDrag();
    // Read aside first: a file that cannot be read leaves the effect alone.
    std::unique_ptr<CParticleEffect> loaded(new CParticleEffect);
    // Failure is reported only when the loader complained and read no system; a load that
    // complained but read some systems returns DOCUMENT_LOADED_WITH_ERRORS, and a quiet load of an
    // empty file returns DOCUMENT_LOADED.
    bool clean = false;
    {
        CMessageCollector collector;
        clean = loaded->Load(path.fn_str());
        messages = collector.GetText();
    }
    if (!clean && loaded->GetNumSystems() == 0)
        return DOCUMENT_LOAD_FAILED;

    // Listeners let go of the old definitions before the swap, and loaded.reset then destroys the
    // old effect once nothing points into it.
    DefinitionsChanging();
    m_effect.swap(loaded);
    loaded.reset();
    m_fileName = path;
    m_history.Clear();
    m_selected = -1;
    Changed();
    Notify([](CEffectDocumentListener* listener) { listener->OnEffectReplaced(); });
    SetSelection(-1);
    Notify([](CEffectDocumentListener* listener) { listener->OnDocumentStateChanged(); });
    return clean ? DOCUMENT_LOADED : DOCUMENT_LOADED_WITH_ERRORS;
}

bool CEffectDocument::Save(const wxString& path, wxString& messages)
{
    EndSettingsDrag();
    bool saved = false;
    {
        CMessageCollector collector;
        saved = m_effect->Save(path.fn_str(), false);
        messages = collector.GetText();
    }
    if (!saved)
        return false;
    // Revision is left alone: it counts changes of the effect, and saving changes only the file
    // name and the saved mark.
    m_fileName = path;
    m_history.MarkSaved();
    Notify([](CEffectDocumentListener* listener) { listener->OnDocumentStateChanged(); });
    return true;
}

// Ends no drag and touches no member, so a drag in progress continues across an autosave.
bool CEffectDocument::WriteCopy(const wxString& path, wxString& messages) const
{
    CMessageCollector collector;
    const bool written = m_effect->Save(path.fn_str(), false);
    messages = collector.GetText();
    return written;
}

EDocumentLoad CEffectDocument::Recover(const wxString& copyPath, const wxString& fileName, wxString& messages)
{
    const EDocumentLoad result = Open(copyPath, messages);
    if (result == DOCUMENT_LOAD_FAILED)
        return result;
    // Open has just set the copy's path as file name and cleared the history; both are overridden
    // here, and a second state notification follows.
    m_fileName = fileName;
    m_history.MarkUnsaved();
    Notify([](CEffectDocumentListener* listener) { listener->OnDocumentStateChanged(); });
    return result;
}

bool CEffectDocument::ChangeSystems(const wxString& name, const std::function<bool()>& change)
{
    EndSettingsDrag();
    // The change lambda may set m_selected; the selections before and after are stored in the step
    // with the two lists. A lambda returning false must not have changed anything, because no step
    // is pushed then.
    SystemList before = EditCommands_CaptureSystems(*m_effect);
    const int selectedBefore = m_selected;
    if (!change())
        return false;
    m_history.Push(std::unique_ptr<CEditStep>(
        new CSystemsStep(name, std::move(before), selectedBefore, EditCommands_CaptureSystems(*m_effect), m_selected)));
    Changed();
    Notify([](CEffectDocumentListener* listener) { listener->OnSystemsChanged(); });
    // Sent even when the index is unchanged, because the selected definition may now be a
    // different object.
    SetSelection(m_selected);
    Notify([](CEffectDocumentListener* listener) { listener->OnDocumentStateChanged(); });
    return true;
}

// Appends, then bubbles the new entry down by neighbour swaps: with three systems and index 1, the
// entry lands at 3, then swaps (2,3) and (1,2) to reach 1. An index at or past the count leaves it
// at the end.
void CEffectDocument::InsertSystem(int index, const ParticleSystemType* type, CParticleSystemDef* definition)
{
    ASSERT_RETURN(type && definition);
    ParticleEffectSystem* entry = m_effect->AddSystem();
    // The definition is owned from the call on, so it is deleted when no entry can be added.
    if (!entry) {
        delete definition;
        return;
    }
    entry->type = type;
    entry->definition.reset(definition);
    for (int i = m_effect->GetNumSystems() - 1; i > index; --i)
        SwapEntries(*m_effect->GetSystem(i - 1), *m_effect->GetSystem(i));
}

bool CEffectDocument::AddSystem()
{
    return ChangeSystems("Add System", [this] {
        if (m_effect->GetNumSystems() >= PARTICLE_EFFECT_MAX_SYSTEMS || !m_effect->AddSystem())
            return false;
        m_selected = m_effect->GetNumSystems() - 1;
        return true;
    });
}

bool CEffectDocument::RemoveSystem(int index)
{
    if (!GetSystem(index))
        return false;
    return ChangeSystems("Remove System", [this, index] {
        const int count = m_effect->GetNumSystems();
        // Inside the lambda so the list has already been captured for the step before the
        // listeners drop their pointers.
        DefinitionsChanging();
        m_effect->RemoveSystem(index);
        // With three systems and the last one (2) selected, removing 2 selects 1; removing the
        // only system selects -1.
        if (m_selected == index)
            m_selected = index == count - 1 ? index - 1 : index;
        else if (m_selected > index)
            --m_selected;
        return true;
    });
}

bool CEffectDocument::DuplicateSystem(int index)
{
    ParticleEffectSystem* system = GetSystem(index);
    if (!system || m_effect->GetNumSystems() >= PARTICLE_EFFECT_MAX_SYSTEMS)
        return false;
    // The copy is taken before the change, and the lambda uses it by reference only during the
    // synchronous call below.
    const CSystemSnapshot copy(*system);
    return ChangeSystems("Duplicate System", [this, index, &copy] {
        CParticleSystemDef* definition = copy.CreateDefinition();
        if (!definition)
            return false;
        InsertSystem(index + 1, copy.GetType(), definition);
        m_selected = index + 1;
        return true;
    });
}

bool CEffectDocument::MoveSystem(int index, int to)
{
    if (!GetSystem(index) || !GetSystem(to) || index == to)
        return false;
    return ChangeSystems(to < index ? "Move System Up" : "Move System Down", [this, index, to] {
        // The same neighbour swaps on a list of indices tell where the
        // selected system ends up.
        std::vector<int> order(m_effect->GetNumSystems());
        // Example: index 0, to 2, selected 0. Order [0,1,2] becomes [1,0,2], then [1,2,0]; old
        // index 0 is found at position 2, and a selected 1 would move to 0.
        std::iota(order.begin(), order.end(), 0);
        const int step = to < index ? -1 : 1;
        for (int i = index; i != to; i += step) {
            SwapEntries(*m_effect->GetSystem(i), *m_effect->GetSystem(i + step));
            std::swap(order[i], order[i + step]);
        }
        if (m_selected != -1)
            m_selected = static_cast<int>(std::find(order.begin(), order.end(), m_selected) - order.begin());
        return true;
    });
}

bool CEffectDocument::ChangeSystemType(int index, const ParticleSystemType* type)
{
    ParticleEffectSystem* system = GetSystem(index);
    if (!system || !type || !type->systemName || !type->CreateDefinition)
        return false;
    return ChangeSystems("Change System Type", [this, system, type] {
        // The new definition is created and defaulted before DefinitionsChanging, so a failed
        // creation leaves the manager and the listeners untouched.
        CParticleSystemDef* definition = type->CreateDefinition();
        if (!definition)
            return false;
        definition->SetDefaults();
        DefinitionsChanging();
        system->definition.reset(definition);
        system->type = type;
        return true;
    });
}

bool CEffectDocument::EditSettings(int index, const wxString& name, const std::function<void(void* record)>& change,
                                   CEffectDocumentListener* source, bool restart)
{
    EndSettingsDrag();
    ParticleEffectSystem* system = GetSystem(index);
    if (!system)
        return false;
    CSystemSnapshot before(*system);
    change(system->definition->GetData());
    // Marked changed and the revision moved even when the snapshots match; only the step and the
    // state notification depend on a difference.
    system->definition->MarkChanged();
    CSystemSnapshot after(*system);
    const bool changed = before != after;
    if (changed)
        m_history.Push(
            std::unique_ptr<CEditStep>(new CSettingsStep(name, index, std::move(before), std::move(after), restart)));
    Changed();
    // Told even when nothing differs: every edit restarts the preview.
    Notify([=](CEffectDocumentListener* listener) { listener->OnDefinitionEdited(index, source, restart); });
    if (changed)
        Notify([](CEffectDocumentListener* listener) { listener->OnDocumentStateChanged(); });
    return changed;
}

void CEffectDocument::BeginSettingsDrag(int index, const wxString& name)
{
    EndSettingsDrag();
    ParticleEffectSystem* system = GetSystem(index);
    if (!system)
        return;
    // Reached only with a valid index; otherwise EndSettingsDrag above has already left
    // m_dragIndex at -1, so no drag is in progress.
    m_dragIndex = index;
    m_dragName = name;
    m_dragBefore = CSystemSnapshot(*system);
}

void CEffectDocument::SettingsDragged(CEffectDocumentListener* source)
{
    ParticleEffectSystem* system = GetSystem(m_dragIndex);
    if (!system)
        return;
    // No step and no state notification here, and restart is always false, so the running systems
    // show each move as it happens.
    system->definition->MarkChanged();
    Changed();
    const int index = m_dragIndex;
    Notify([=](CEffectDocumentListener* listener) { listener->OnDefinitionEdited(index, source, false); });
}

bool CEffectDocument::EndSettingsDrag()
{
    const int index = m_dragIndex;
    // Cleared first, so every later call finds no drag and returns false; that makes it harmless
    // to call from every changing method.
    m_dragIndex = -1;
    ParticleEffectSystem* system = GetSystem(index);
    if (!system)
        return false;
    CSystemSnapshot after(*system);
    if (after == m_dragBefore)
        return false;
    // No Changed here: each SettingsDragged has already moved the revision.
    m_history.Push(std::unique_ptr<CEditStep>(
        new CSettingsStep(m_dragName, index, std::move(m_dragBefore), std::move(after), false)));
    m_dragBefore = CSystemSnapshot();
    Notify([](CEffectDocumentListener* listener) { listener->OnDocumentStateChanged(); });
    return true;
}

wxString CEffectDocument::GetUndoName() const
{
    const CEditStep* step = m_history.GetUndoStep();
    return step ? step->GetName() : wxString();
}

wxString CEffectDocument::GetRedoName() const
{
    const CEditStep* step = m_history.GetRedoStep();
    return step ? step->GetName() : wxString();
}

bool CEffectDocument::Undo()
{
    EndSettingsDrag();
    // The history moves first and the step then rebuilds the effect through ApplySettings or
    // ApplySystems, which are private and reachable from the step classes as friends.
    const CEditStep* step = m_history.StepBack();
    if (!step)
        return false;
    step->Undo(*this);
    Notify([](CEffectDocumentListener* listener) { listener->OnDocumentStateChanged(); });
    return true;
}

bool CEffectDocument::Redo()
{
    EndSettingsDrag();
    const CEditStep* step = m_history.StepForward();
    if (!step)
        return false;
    step->Redo(*this);
    Notify([](CEffectDocumentListener* listener) { listener->OnDocumentStateChanged(); });
    return true;
}

void CEffectDocument::ApplySettings(int index, const CSystemSnapshot& settings, bool restart)
{
    ParticleEffectSystem* system = GetSystem(index);
    ASSERT_RETURN(system);
    // A settings snapshot applies only to a definition of its own type.
    ASSERT_RETURN(system->type == settings.GetType());
    // The user sees what is undone or redone.
    if (m_selected != index)
        SetSelection(index);
    settings.ApplyTo(*system->definition);
    Changed();
    Notify([=](CEffectDocumentListener* listener) { listener->OnDefinitionEdited(index, nullptr, restart); });
}

void CEffectDocument::ApplySystems(const SystemList& systems, int selected)
{
    DefinitionsChanging();
    m_effect->Clear();
    for (const CSystemSnapshot& system : systems)
        InsertSystem(m_effect->GetNumSystems(), system.GetType(), system.CreateDefinition());
    // A stored selection outside the rebuilt list falls back to -1.
    m_selected = selected >= -1 && selected < m_effect->GetNumSystems() ? selected : -1;
    Changed();
    Notify([](CEffectDocumentListener* listener) { listener->OnSystemsChanged(); });
    SetSelection(m_selected);
}
