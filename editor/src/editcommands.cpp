/*
 * Copies one particle system's settings out of its raw record into value lists, writes them back,
 * and keeps the undo steps and their linear history. A snapshot walks its type's property table
 * once and appends plain bytes, strings and curves to three separate lists in table order. ApplyTo
 * walks the same table in the same order with three cursors, so a snapshot only fits a definition
 * laid out by that same table. The two step kinds only hand their stored snapshots to the
 * document. The history keeps the position of the current state and of the saved one, and shifts
 * both when steps are dropped.
 */
#include "editcommands.h"

#include <cstring>

#include "core/assert.h"
#include "effectdocument.h"

namespace {

// Bytes of one element of a plain data type; 0 for the types kept otherwise.
size_t PlainSize(int type)
{
    switch (type) {
    case CBasicParser::eDataType_Char:
        return sizeof(char);
    case CBasicParser::eDataType_Bool:
        return sizeof(bool);
    case CBasicParser::eDataType_Int:
        return sizeof(int);
    case CBasicParser::eDataType_Float:
        return sizeof(float);
    default:
        return 0;
    }
}

// Calls visit(property) for every property of the table, in order.
template <class Visit>
void ForEachProperty(const ParserGroup* table, Visit visit)
{
    // The table ends at the first group with a null name, and each property list at the first
    // property with a null name; a null table visits nothing, and a group without properties is
    // skipped.
    for (const ParserGroup* group = table; group && group->name; ++group) {
        if (!group->properties)
            continue;
        for (const ParserProperty* property = group->properties; property->name; ++property)
            visit(*property);
    }
}

} // namespace

CSystemSnapshot::CSystemSnapshot(const ParticleEffectSystem& system) : m_type(system.type)
{
    // On failure the snapshot keeps only its type and no values; with a null type, ApplyTo and
    // CreateDefinition refuse it.
    ASSERT_RETURN(system.type && system.definition);
    const char* record = static_cast<const char*>(system.definition->GetData());
    ForEachProperty(m_type->properties, [&](const ParserProperty& property) {
        // A property's count elements lie one after another, starting at its offset in the record.
        const char* value = record + property.offset;
        if (const size_t size = PlainSize(property.type)) {
            // Raw bytes with no marker between properties: an int property with count 3 adds 3 *
            // sizeof(int) bytes, so only the table order tells where each property starts.
            m_plain.insert(m_plain.end(), value, value + size * property.count);
        } else if (property.type == CBasicParser::eDataType_String) {
            const std::string* strings = reinterpret_cast<const std::string*>(value);
            m_strings.insert(m_strings.end(), strings, strings + property.count);
        } else if (property.type == CBasicParser::eDataType_Spline) {
            CSpline* const* curves = reinterpret_cast<CSpline* const*>(value);
            for (int i = 0; i < property.count; ++i) {
                Curve curve;
                // An empty slot still adds a Curve, with present false and no nodes, so m_curves
                // keeps one entry per element and ApplyTo can empty the slot again.
                if (curves[i]) {
                    curve.present = true;
                    curve.kind = curves[i]->GetTypeName();
                    for (int n = 0; n < curves[i]->GetNumNodes(); ++n)
                        curve.nodes.push_back(curves[i]->GetNode(n));
                }
                m_curves.push_back(std::move(curve));
            }
        }
    });
}

void CSystemSnapshot::ApplyTo(CParticleSystemDef& definition) const
{
    ASSERT_RETURN(m_type);
    char* record = static_cast<char*>(definition.GetData());
    // Cursors into m_plain, m_strings and m_curves, advanced in the same table order the
    // constructor filled them.
    size_t plain = 0, strings = 0, curves = 0;
    ForEachProperty(m_type->properties, [&](const ParserProperty& property) {
        char* value = record + property.offset;
        if (const size_t size = PlainSize(property.type)) {
            const size_t bytes = size * property.count;
            std::memcpy(value, m_plain.data() + plain, bytes);
            plain += bytes;
        } else if (property.type == CBasicParser::eDataType_String) {
            std::string* elements = reinterpret_cast<std::string*>(value);
            for (int i = 0; i < property.count; ++i)
                elements[i] = m_strings[strings++];
        } else if (property.type == CBasicParser::eDataType_Spline) {
            CSpline** slots = reinterpret_cast<CSpline**>(value);
            for (int i = 0; i < property.count; ++i) {
                const Curve& curve = m_curves[curves++];
                CSpline*& slot = slots[i];
                // A curve absent at capture deletes whatever spline the slot holds now.
                if (!curve.present) {
                    delete slot;
                    slot = nullptr;
                    continue;
                }
                // A curve of the same kind stays the same object, so whoever
                // shows it keeps a valid pointer; another kind replaces it.
                if (!slot || curve.kind != slot->GetTypeName()) {
                    // If CreateSpline gives nothing for the stored kind name, a linear spline is
                    // used instead.
                    CSpline* replacement = CreateSpline(curve.kind.c_str());
                    if (!replacement)
                        replacement = new CLinearSpline;
                    delete slot;
                    slot = replacement;
                }
                // The slot is emptied from the back before refilling, so its nodes end up exactly
                // the stored ones.
                while (slot->GetNumNodes() > 0)
                    slot->RemoveNode(slot->GetNumNodes() - 1);
                // Nodes go in in their stored order: AddNode puts each after
                // every node of an equal time, so ties keep their order.
                for (const SplineNode& node : curve.nodes)
                    slot->AddNode(node.time, node.value);
            }
        }
    });
    // Called once, after every property has been written.
    definition.MarkChanged();
}

CParticleSystemDef* CSystemSnapshot::CreateDefinition() const
{
    // Needs a type with a CreateDefinition factory; otherwise null.
    ASSERT_RETURN(m_type && m_type->CreateDefinition, nullptr);
    CParticleSystemDef* definition = m_type->CreateDefinition();
    ASSERT_RETURN(definition, nullptr);
    ApplyTo(*definition);
    return definition;
}

bool CSystemSnapshot::operator==(const CSystemSnapshot& other) const
{
    // The type is compared by pointer, so snapshots of two types are never equal, even with the
    // same bytes.
    if (m_type != other.m_type || m_plain != other.m_plain || m_strings != other.m_strings ||
        m_curves.size() != other.m_curves.size())
        return false;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        const Curve& a = m_curves[i];
        const Curve& b = other.m_curves[i];
        // Bit for bit: a node moved by a fraction of a float is a change.
        if (a.present != b.present || a.kind != b.kind || a.nodes.size() != b.nodes.size() ||
            (!a.nodes.empty() && std::memcmp(a.nodes.data(), b.nodes.data(), a.nodes.size() * sizeof(SplineNode))))
            return false;
    }
    return true;
}

SystemList EditCommands_CaptureSystems(const CParticleEffect& effect)
{
    SystemList systems;
    // One snapshot per system, in the effect's order, so entry i describes system i.
    for (int i = 0; i < effect.GetNumSystems(); ++i)
        systems.emplace_back(*effect.GetSystem(i));
    return systems;
}

CSettingsStep::CSettingsStep(const wxString& name, int index, CSystemSnapshot before, CSystemSnapshot after,
                             bool restart)
    : CEditStep(name), m_index(index), m_before(std::move(before)), m_after(std::move(after)), m_restart(restart)
{
}

void CSettingsStep::Undo(CEffectDocument& document) const
{
    // m_restart is the same for both directions, so undo and redo restart the preview alike.
    document.ApplySettings(m_index, m_before, m_restart);
}

void CSettingsStep::Redo(CEffectDocument& document) const
{
    document.ApplySettings(m_index, m_after, m_restart);
}

CSystemsStep::CSystemsStep(const wxString& name, SystemList before, int selectedBefore, SystemList after,
                           int selectedAfter)
    : CEditStep(name),
      m_before(std::move(before)),
      m_selectedBefore(selectedBefore),
      m_after(std::move(after)),
      m_selectedAfter(selectedAfter)
{
}

void CSystemsStep::Undo(CEffectDocument& document) const
{
    // Restores the list and the selection as they were before the step.
    document.ApplySystems(m_before, m_selectedBefore);
}

void CSystemsStep::Redo(CEffectDocument& document) const
{
    document.ApplySystems(m_after, m_selectedAfter);
}

// A limit of zero or below becomes 1.
CEditHistory::CEditHistory(int limit) : m_limit(limit > 0 ? limit : 1) {}

void CEditHistory::Push(std::unique_ptr<CEditStep> step)
{
    ASSERT_RETURN(step);
    // Drops the undone steps, those at index m_position and after.
    m_steps.resize(m_position);
    // The saved state was among the steps just dropped: no position reaches it now.
    if (m_saved > m_position)
        m_saved = -1;
    m_steps.push_back(std::move(step));
    ++m_position;
    // Over the limit the oldest step goes and every position shifts down by one: with limit 200, a
    // 201st push leaves 200 steps at position 200. A saved position of 0 was the state before the
    // dropped step, which no position reaches now.
    if (static_cast<int>(m_steps.size()) > m_limit) {
        m_steps.erase(m_steps.begin());
        --m_position;
        if (m_saved == 0)
            m_saved = -1;
        else if (m_saved > 0)
            --m_saved;
    }
}

const CEditStep* CEditHistory::GetUndoStep() const
{
    return CanUndo() ? m_steps[m_position - 1].get() : nullptr;
}

const CEditStep* CEditHistory::GetRedoStep() const
{
    return CanRedo() ? m_steps[m_position].get() : nullptr;
}

const CEditStep* CEditHistory::StepBack()
{
    if (!CanUndo())
        return nullptr;
    // Decrements first: at position 3 this returns step 2 and leaves position 2; StepForward then
    // returns step 2 again and restores position 3.
    return m_steps[--m_position].get();
}

const CEditStep* CEditHistory::StepForward()
{
    if (!CanRedo())
        return nullptr;
    return m_steps[m_position++].get();
}

void CEditHistory::Clear()
{
    m_steps.clear();
    m_position = 0;
    // Saved and current position are both 0, so IsModified is false.
    m_saved = 0;
}
