// The properties dock: the grid each system type gets, edits written into the
// definition, type changes, and the shader chooser, driven through the grid's
// own change events and the type chooser's selection event.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "core/console.h"
#include "docking/layoutmanager.h"
#include "editortest.h"
#include "effectpreview.h"
#include "math/spline/spline.h"
#include "particle/particleeffect.h"
#include "particle/particlemanager.h"
#include "particle/systems/particlebeam.h"
#include "particle/systems/particleemitter.h"
#include "particle/systems/particleemitterdef.h"
#include "particle/systems/particlesplineemitter.h"
#include "particle/systems/particlesplineemitterdef.h"
#include "propertiesdock.h"
#include "splineeditor.h"
#include "support/testsupport.h"

namespace {

// What the grid must show for one table: "#Category", "name", and
// "name/[i]" for vector elements, in order.
std::vector<std::string> ExpectedRows(const ParserGroup* table)
{
    // Builds the rows in the order the dock is expected to add them. Categories are marked with
    // '#' so they cannot be confused with a property of the same name. For example, a three-float
    // "velocity_base" yields "velocity_base", "velocity_base/[0]", "velocity_base/[1]" and
    // "velocity_base/[2]".
    std::vector<std::string> rows;
    // The table ends at the first group with a null name. A group's properties end at a null name,
    // or are absent when the pointer is null.
    for (const ParserGroup* group = table; group->name; ++group) {
        rows.push_back(std::string("#") + group->name);
        for (const ParserProperty* p = group->properties; p && p->name; ++p) {
            // A colour is several floats shown as one colour control, so it gets no per-element
            // child rows.
            const bool colour = p->hint && std::strcmp(p->hint, "color") == 0;
            switch (p->type) {
            // Curves get no grid row at all; they are left for the spline editor pane.
            case CBasicParser::eDataType_Spline:
                break; // the spline editor's
            case CBasicParser::eDataType_String:
                // A string gets a row only when its hint is "shader"; other strings add nothing
                // here.
                if (p->hint && std::strcmp(p->hint, "shader") == 0)
                    rows.push_back(p->name);
                break;
            case CBasicParser::eDataType_Float:
                rows.push_back(p->name);
                // A float vector gets a parent row and then one child row per element, named the
                // way Rows() joins parent and child labels.
                if (p->count > 1 && !colour)
                    for (int i = 0; i < p->count; ++i)
                        rows.push_back(std::string(p->name) + "/[" + std::to_string(i) + "]");
                break;
            default:
                rows.push_back(p->name);
                break;
            }
        }
    }
    // The result is compared whole against Rows(), so both the order and the exact count of rows
    // matter.
    return rows;
}

// Two records of one table hold the same values (curves: same kind and nodes).
::testing::AssertionResult SameRecord(const ParserGroup* table, const void* a, const void* b)
{
    // Walks the same table layout as ExpectedRows, but reads the values held at each property's
    // byte offset in the two records.
    for (const ParserGroup* group = table; group->name; ++group)
        for (const ParserProperty* p = group->properties; p && p->name; ++p) {
            // Each offset is measured in bytes from the start of the record, so the pointers are
            // stepped as char before being reinterpreted as the field's type.
            const char* x = static_cast<const char*>(a) + p->offset;
            const char* y = static_cast<const char*>(b) + p->offset;
            // A property with count greater than one is an array, and every element is checked.
            for (int i = 0; i < p->count; ++i) {
                bool same = true;
                switch (p->type) {
                case CBasicParser::eDataType_Bool:
                    same = reinterpret_cast<const bool*>(x)[i] == reinterpret_cast<const bool*>(y)[i];
                    break;
                case CBasicParser::eDataType_Int:
                    same = reinterpret_cast<const int*>(x)[i] == reinterpret_cast<const int*>(y)[i];
                    break;
                case CBasicParser::eDataType_Float:
                    same = reinterpret_cast<const float*>(x)[i] == reinterpret_cast<const float*>(y)[i];
                    break;
                case CBasicParser::eDataType_String:
                    same = reinterpret_cast<const std::string*>(x)[i] == reinterpret_cast<const std::string*>(y)[i];
                    break;
                case CBasicParser::eDataType_Spline: {
                    const CSpline* s = reinterpret_cast<CSpline* const*>(x)[i];
                    const CSpline* t = reinterpret_cast<CSpline* const*>(y)[i];
                    // Curves are equal when both exist, share a type name and node count, and
                    // every node matches in time and in value.x. Other value components are not
                    // compared.
                    same = s && t && std::strcmp(s->GetTypeName(), t->GetTypeName()) == 0 &&
                           s->GetNumNodes() == t->GetNumNodes();
                    // The loop stops once `same` is false, so a null curve never reaches
                    // GetNumNodes here.
                    for (int n = 0; same && n < s->GetNumNodes(); ++n)
                        same = s->GetNode(n).time == t->GetNode(n).time &&
                               s->GetNode(n).value.x == t->GetNode(n).value.x;
                    break;
                }
                // Types without a case, such as char, are treated as equal.
                default:
                    break;
                }
                // Reports the first mismatch by name and element index, for example
                // "numparticles[0] differs".
                if (!same)
                    return ::testing::AssertionFailure() << p->name << "[" << i << "] differs";
            }
        }
    return ::testing::AssertionSuccess();
}

// Answers the Shaders window's place.
struct PickerAnswer {
    // Defaults to a cancelled dialog, so a test that sets nothing gets a picker that changes
    // nothing.
    int result = wxID_CANCEL;
    wxString name;
    wxString asked; // the name the property handed over
    int calls = 0;
};
// Kept at namespace scope because AnswerPicker is handed to the dock as a plain function, which
// cannot capture test state.
PickerAnswer s_picker;

// Records each call and the name the property passed in. It fills `chosen` only when the scripted
// answer is OK, then returns that answer as the dialog result.
int AnswerPicker(const wxString& current, wxString& chosen)
{
    ++s_picker.calls;
    s_picker.asked = current;
    if (s_picker.result == wxID_OK)
        chosen = s_picker.name;
    return s_picker.result;
}

class PropertiesTest : public CEditorTest {
protected:
    void TearDown() override
    {
        // Unhooks AnswerPicker so that later tests never reach this test's scripted picker.
        CPropertiesDock::SetShaderPicker(nullptr);
        CEditorTest::TearDown();
    }

    CPropertiesDock* Dock() { return m_frame->GetPropertiesDock(); }
    wxPropertyGrid* Grid() { return Dock()->GetGrid(); }
    // The system at the frame's current selection index.
    ParticleEffectSystem* Selected() { return Effect().GetSystem(SelectedIndex()); }
    template <class T>
    T& Settings()
    {
        // Views the selected definition's raw record as T. The caller must name the struct that
        // matches the selected system type.
        return *static_cast<T*>(Selected()->definition->GetData());
    }

    // The user picks a type name in the chooser.
    void ChooseType(const char* name)
    {
        // Mimics a user choice: sets the combo box, then sends the selection event it would emit.
        // SetStringSelection alone does not reach the dock's handler in this test.
        wxComboBox* choice = Dock()->GetTypeChoice();
        ASSERT_TRUE(choice->SetStringSelection(name)) << name;
        wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
        event.SetEventObject(choice);
        event.SetString(name);
        // The handler may read either the string or the index, so both are filled in.
        event.SetInt(choice->GetSelection());
        // ProcessWindowEvent runs the event through the combo box's handlers synchronously, so the
        // type has changed by the time this returns.
        choice->ProcessWindowEvent(event);
    }
    // A new system of the type, selected.
    void AddSystem(const char* type)
    {
        // A new system starts as an emitter, which is why only other types need a type change
        // afterwards.
        Command(ID_ADD_SYSTEM);
        // When the type is "emitter", no chooser event is sent.
        if (std::strcmp(type, "emitter") != 0)
            ChooseType(type);
        ASSERT_STREQ(Selected()->type->systemName, type);
    }
    // Shows the selected system again, after a test wrote into its record.
    void Reshow() { m_frame->SelectSystem(SelectedIndex()); }

    // Lists the grid as labels in iteration order, in the same format that ExpectedRows produces.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // wxPG_ITERATE_ALL also visits categories and the child rows of vector properties.
        for (wxPropertyGridIterator it = Grid()->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
            wxPGProperty* p = *it;
            // Child rows are named "parent/label". Rows directly under a category or the root use
            // their plain label.
            if (p->IsCategory())
                rows.push_back("#" + p->GetLabel().ToStdString());
            else if (!p->GetParent()->IsCategory() && !p->GetParent()->IsRoot())
                rows.push_back(p->GetParent()->GetLabel().ToStdString() + "/" + p->GetLabel().ToStdString());
            else
                rows.push_back(p->GetLabel().ToStdString());
        }
        return rows;
    }

    // Changes a row as its editor would; true when the preview restarted.
    bool Edit(const char* name, const wxVariant& value)
    {
        // Clears every running instance so the preview starts with none. A non-null instance
        // afterwards can then only come from the restart this edit caused.
        ParticleManager().Reset();
        EXPECT_EQ(m_frame->GetPreview()->GetInstance(), nullptr);
        wxPGProperty* property = Grid()->GetPropertyByName(name);
        EXPECT_NE(property, nullptr) << name;
        if (!property)
            return false;
        // ChangePropertyValue sets the value and fires the grid's change event, as an edit in the
        // grid would.
        EXPECT_TRUE(Grid()->ChangePropertyValue(property, value)) << name;
        // Returns true when the preview started a new instance.
        return m_frame->GetPreview()->GetInstance() != nullptr;
    }
};

TEST_F(PropertiesTest, EachTypeShowsExactlyTheRowsOfItsTable)
{
    OpenFrame();
    // With no system selected, the chooser is disabled and the grid holds no rows.
    EXPECT_FALSE(Dock()->GetTypeChoice()->IsEnabled()) << "no system selected";
    EXPECT_EQ(Grid()->GetIterator(wxPG_ITERATE_ALL).AtEnd(), true);

    // The chooser lists every registered type, alphabetically.
    wxComboBox* choice = Dock()->GetTypeChoice();
    // Four types are registered, and the chooser lists them sorted regardless of their order in
    // the type table.
    ASSERT_EQ(choice->GetCount(), 4u);
    const char* const sorted[] = {"beam", "emitter", "flare", "spline_emitter"};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(choice->GetString(i), sorted[i]);

    // The type table ends at an entry whose systemName is null. Each type is added as a new
    // system, so the effect grows by one per loop.
    for (const ParticleSystemType* type = ParticleSystem_GetTypes(); type->systemName; ++type) {
        SCOPED_TRACE(type->systemName);
        AddSystem(type->systemName);
        EXPECT_TRUE(choice->IsEnabled());
        EXPECT_EQ(choice->GetValue(), type->systemName);
        // The dock edits the definition's own record, not a copy of it.
        EXPECT_EQ(Dock()->GetData(), Selected()->definition->GetData());
        EXPECT_EQ(Rows(), ExpectedRows(type->properties));

        // Each row's kind of control, and the value it shows.
        const char* record = static_cast<const char*>(Selected()->definition->GetData());
        for (const ParserGroup* group = type->properties; group->name; ++group)
            for (const ParserProperty* p = group->properties; p && p->name; ++p) {
                wxPGProperty* row = Grid()->GetPropertyByName(p->name);
                if (p->type == CBasicParser::eDataType_Spline) {
                    EXPECT_EQ(row, nullptr) << p->name;
                    continue;
                }
                ASSERT_NE(row, nullptr) << p->name;
                // Each row carries its ParserProperty as client data, which is how a change event
                // finds the field to write.
                EXPECT_EQ(row->GetClientData(), p) << p->name << " carries its descriptor";
                const char* value = record + p->offset;
                switch (p->type) {
                case CBasicParser::eDataType_Bool:
                    EXPECT_NE(dynamic_cast<wxBoolProperty*>(row), nullptr) << p->name;
                    EXPECT_TRUE(row->HasFlag(wxPG_PROP_USE_CHECKBOX)) << p->name;
                    EXPECT_EQ(row->GetValue().GetBool(), *reinterpret_cast<const bool*>(value)) << p->name;
                    break;
                case CBasicParser::eDataType_Int:
                    // An int with the "emitter_mode" hint is shown as a choice list; every other
                    // int is a plain integer field.
                    if (p->hint && std::strcmp(p->hint, "emitter_mode") == 0)
                        EXPECT_NE(dynamic_cast<wxEnumProperty*>(row), nullptr) << p->name;
                    else
                        EXPECT_NE(dynamic_cast<wxIntProperty*>(row), nullptr) << p->name;
                    EXPECT_EQ(row->GetValue().GetLong(), *reinterpret_cast<const int*>(value)) << p->name;
                    break;
                case CBasicParser::eDataType_Float:
                    // Colour rows are checked for their control kind only. Their shown value is
                    // clamped and rounded, which the colour test below checks.
                    if (p->hint && std::strcmp(p->hint, "color") == 0) {
                        EXPECT_NE(dynamic_cast<wxColourProperty*>(row), nullptr) << p->name;
                    } else if (p->count == 1) {
                        EXPECT_NE(dynamic_cast<wxFloatProperty*>(row), nullptr) << p->name;
                        EXPECT_EQ(row->GetValue().GetDouble(), *reinterpret_cast<const float*>(value)) << p->name;
                    } else {
                        // Each element of a vector is a child row carrying the same descriptor as
                        // its parent.
                        ASSERT_EQ(row->GetChildCount(), static_cast<unsigned>(p->count)) << p->name;
                        for (int i = 0; i < p->count; ++i) {
                            EXPECT_EQ(row->Item(i)->GetClientData(), p);
                            EXPECT_EQ(row->Item(i)->GetValue().GetDouble(), reinterpret_cast<const float*>(value)[i])
                                << p->name << "[" << i << "]";
                        }
                    }
                    break;
                case CBasicParser::eDataType_String:
                    // Every string that has a row uses the long-string control, which is where the
                    // shader "..." button lives.
                    EXPECT_NE(dynamic_cast<wxLongStringProperty*>(row), nullptr) << p->name;
                    EXPECT_EQ(row->GetValueAsString(), *reinterpret_cast<const std::string*>(value)) << p->name;
                    break;
                }
            }
    }
    // No dock assertion fired while any of the types was shown.
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(PropertiesTest, TheSplineEmitterKeepsItsCurvesForTheSplineEditor)
{
    OpenFrame();
    AddSystem("spline_emitter");
    std::vector<std::string> categories;
    for (const std::string& row : Rows())
        if (row[0] == '#')
            categories.push_back(row);
    // All six categories appear in table order, including "Color", which holds only a curve.
    const std::vector<std::string> expected = {"#Emitter Properties", "#Emitter Movement", "#Life",
                                               "#Movement",           "#Color",            "#Size"};
    EXPECT_EQ(categories, expected);
    for (const char* curve : {"emitter_position", "color", "size"})
        EXPECT_EQ(Grid()->GetPropertyByName(curve), nullptr) << curve;
    // "Color" holds only a curve: its category row has nothing under it.
    const std::vector<std::string> rows = Rows();
    // An empty category still gets its header row, so "#Color" is followed directly by the next
    // header.
    auto color = std::find(rows.begin(), rows.end(), "#Color");
    ASSERT_NE(color, rows.end());
    EXPECT_EQ(*(color + 1), "#Size");

    ASSERT_NE(m_frame->GetSplineEditor(), nullptr);
    wxComboBox* properties = m_frame->GetSplineEditor()->GetPropertyChoice();
    // The spline editor lists the three curves alphabetically, not in table order.
    ASSERT_EQ(properties->GetCount(), 3u);
    EXPECT_EQ(properties->GetString(0), "color");
    EXPECT_EQ(properties->GetString(1), "emitter_position");
    EXPECT_EQ(properties->GetString(2), "size");
    // The spline editor reads and writes the same record that the dock edits.
    EXPECT_EQ(m_frame->GetSplineEditor()->GetDataSource(), Selected()->definition->GetData());

    // No system: nothing in either pane.
    m_frame->SelectSystem(-1);
    EXPECT_FALSE(Dock()->GetTypeChoice()->IsEnabled());
    EXPECT_TRUE(Grid()->GetIterator(wxPG_ITERATE_ALL).AtEnd());
    EXPECT_EQ(Dock()->GetData(), nullptr);
    EXPECT_EQ(properties->GetCount(), 0u);
    EXPECT_EQ(m_frame->GetSplineEditor()->GetNumSplines(), 0);
    EXPECT_EQ(m_frame->GetSplineEditor()->GetDataSource(), nullptr);
}

TEST_F(PropertiesTest, EditsWriteIntoTheDefinitionAndRestartThePreview)
{
    OpenFrame();
    AddSystem("emitter");
    ParticleEmitterSettings& s = Settings<ParticleEmitterSettings>();
    // Values are written straight into the record, and Reshow rebuilds the rows so the grid shows
    // them before the edits.
    s.m_velocityBase[0] = 1.5f;
    s.m_velocityBase[1] = 2.5f;
    s.m_velocityBase[2] = 3.5f;
    Reshow();

    EXPECT_TRUE(Edit("numparticles", wxVariant(42L)));
    EXPECT_EQ(s.m_numParticles, 42);
    EXPECT_TRUE(Edit("life_base", wxVariant(2.25)));
    EXPECT_EQ(s.m_lifeBase, 2.25f);
    EXPECT_TRUE(Edit("emitter_2d", wxVariant(true)));
    EXPECT_TRUE(s.m_emitter2d);
    EXPECT_TRUE(Edit("emitter_2d", wxVariant(false)));
    EXPECT_FALSE(s.m_emitter2d);

    // One element of a vector: every element is written from its own row.
    EXPECT_TRUE(Edit("velocity_base.[1]", wxVariant(-7.0)));
    // Elements 0 and 2 keep their values: 1.5 and 3.5 come back from their own rows, which show
    // the record.
    EXPECT_EQ(s.m_velocityBase[0], 1.5f);
    EXPECT_EQ(s.m_velocityBase[1], -7.0f);
    EXPECT_EQ(s.m_velocityBase[2], 3.5f);
    EXPECT_TRUE(Edit("acceleration.[2]", wxVariant(0.5)));
    // Acceleration starts at zero, so its untouched elements must remain 0 after element 2 becomes
    // 0.5.
    EXPECT_EQ(s.m_acceleration[0], 0.0f);
    EXPECT_EQ(s.m_acceleration[1], 0.0f);
    EXPECT_EQ(s.m_acceleration[2], 0.5f);

    wxVariant orange;
    orange << wxColour(255, 128, 0);
    EXPECT_TRUE(Edit("color_base", orange));
    // Colour channels are stored as 0..1 floats: 255 becomes 1.0, 128 becomes 128/255 (about
    // 0.502), and 0 becomes 0.0.
    EXPECT_EQ(s.m_colorBase[0], 1.0f);
    EXPECT_EQ(s.m_colorBase[1], 128.0f / 255.0f);
    EXPECT_EQ(s.m_colorBase[2], 0.0f);

    // The emitter mode lives on the spline emitter.
    AddSystem("spline_emitter");
    ParticleSplineEmitterSettings& spline = Settings<ParticleSplineEmitterSettings>();
    // A new spline emitter starts in mode 0.
    ASSERT_EQ(spline.m_emitterMode, 0);
    wxPGProperty* mode = Grid()->GetPropertyByName("emitter_mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->GetChoices().GetCount(), 3u);
    EXPECT_EQ(mode->GetChoices().GetLabel(1), "Sphere");
    // Sets the numeric value behind the "Sphere" choice, as the choice editor would. The row then
    // shows that label.
    EXPECT_TRUE(Edit("emitter_mode", wxVariant(static_cast<long>(mode->GetChoices().GetValue(1)))));
    EXPECT_EQ(spline.m_emitterMode, 1);
    EXPECT_EQ(mode->GetValueAsString(), "Sphere");
    EXPECT_TRUE(Edit("emitter_delay", wxVariant(0.75)));
    EXPECT_EQ(spline.m_emitterDelay, 0.75f);

    // The first system kept its edits.
    EXPECT_EQ(static_cast<ParticleEmitterSettings*>(Effect().GetSystem(0)->definition->GetData())->m_numParticles, 42);
    // The record of the first system is untouched by edits to the second one.
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(PropertiesTest, ColoursOutsideTheControlsRangeShowClampedAndStayUntilEdited)
{
    OpenFrame();
    AddSystem("emitter");
    ParticleEmitterSettings& s = Settings<ParticleEmitterSettings>();
    s.m_colorBase[0] = 0.5f;
    s.m_colorBase[1] = 1.7f;
    s.m_colorBase[2] = -0.3f;
    Reshow();
    wxColour shown;
    shown << Grid()->GetPropertyByName("color_base")->GetValue();
    EXPECT_EQ(shown.Red(), 127);
    EXPECT_EQ(shown.Green(), 255);
    EXPECT_EQ(shown.Blue(), 0);

    // Editing something else leaves the overdriven colour as it was.
    EXPECT_TRUE(Edit("numparticles", wxVariant(7L)));
    EXPECT_EQ(s.m_colorBase[1], 1.7f);
    EXPECT_EQ(s.m_colorBase[2], -0.3f);

    wxVariant picked;
    picked << wxColour(10, 255, 0);
    EXPECT_TRUE(Edit("color_base", picked));
    EXPECT_EQ(s.m_colorBase[0], 10.0f / 255.0f);
    EXPECT_EQ(s.m_colorBase[1], 1.0f);
    EXPECT_EQ(s.m_colorBase[2], 0.0f);
}

TEST_F(PropertiesTest, SelectingASystemSetsTheChooserWithoutChangingTheType)
{
    OpenFrame();
    AddSystem("flare");
    // The raw pointer is kept so that selecting again can be checked to reuse the same definition
    // object.
    CParticleSystemDef* flare = Selected()->definition.get();
    AddSystem("beam");
    AddSystem("emitter");

    // Selecting only moves the chooser to the system's type. It sends no type change, so the
    // definition object stays the same.
    m_frame->SelectSystem(0);
    EXPECT_EQ(Dock()->GetTypeChoice()->GetValue(), "flare");
    EXPECT_STREQ(Effect().GetSystem(0)->type->systemName, "flare");
    EXPECT_EQ(Effect().GetSystem(0)->definition.get(), flare) << "the definition was replaced";
    m_frame->SelectSystem(1);
    EXPECT_EQ(Dock()->GetTypeChoice()->GetValue(), "beam");
    EXPECT_STREQ(Effect().GetSystem(1)->type->systemName, "beam");
    EXPECT_EQ(Rows(), ExpectedRows(Effect().GetSystem(1)->type->properties));
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

// A spline emitter definition that notes what the particle manager still
// runs when it is deleted.
int s_liveAtDeletion = -1;
int s_instancesAtDeletion = -1;
// Its destructor runs when the dock discards the definition on a type change. It records the
// manager's live and instance counts at that moment into the two globals above.
class CProbeDef : public CParticleSplineEmitterDef {
public:
    ~CProbeDef() override
    {
        s_liveAtDeletion = ParticleManager().GetNumLive();
        s_instancesAtDeletion = ParticleManager().GetNumInstances();
    }
};

TEST_F(PropertiesTest, ATypeChangeStopsTheLiveSystemsThenGivesTheNewTypesDefaults)
{
    OpenFrame();
    AddSystem("spline_emitter");
    // Puts the probe in as the selected system's definition. Reshow then points the dock at the
    // probe's record.
    Selected()->definition.reset(new CProbeDef);
    Reshow();
    m_frame->GetPreview()->EmitEffect();
    ASSERT_GT(ParticleManager().GetNumInstances(), 0);
    // Live spline emitters register as readers of their definition, so deleting it while they run
    // would leave them reading freed data.
    ASSERT_GT(static_cast<CParticleSplineEmitterDef*>(Selected()->definition.get())->GetNumReaders(), 0);

    // Clears the first emission, then emits once more, so live systems exist at the moment the
    // type changes.
    ParticleManager().Reset();
    ASSERT_EQ(ParticleManager().GetNumInstances(), 0);
    m_frame->GetPreview()->EmitEffect();
    // Resetting to -1 shows whether the probe's destructor ran at all during the change.
    s_liveAtDeletion = s_instancesAtDeletion = -1;
    ChooseType("beam");
    EXPECT_EQ(s_liveAtDeletion, 0) << "live systems still ran when their definition was deleted";
    EXPECT_EQ(s_instancesAtDeletion, 0);

    ASSERT_STREQ(Selected()->type->systemName, "beam");
    // A fresh definition given its defaults is the record that the new type must hold.
    std::unique_ptr<CParticleSystemDef> reference(ParticleSystem_CreateDefinition("beam"));
    reference->SetDefaults();
    EXPECT_TRUE(SameRecord(Selected()->type->properties, Selected()->definition->GetData(), reference->GetData()));
    // After the change, the preview emits the effect again with the new type.
    EXPECT_NE(m_frame->GetPreview()->GetInstance(), nullptr) << "the preview did not restart";
    EXPECT_EQ(Dock()->GetData(), Selected()->definition->GetData());
    EXPECT_EQ(Rows(), ExpectedRows(Selected()->type->properties));
    // A beam has no curves, so the spline editor's list empties.
    EXPECT_EQ(m_frame->GetSplineEditor()->GetPropertyChoice()->GetCount(), 0u);

    // Edited values do not survive a type change, even back to the same type.
    ChooseType("spline_emitter");
    EXPECT_TRUE(Edit("numparticles", wxVariant(3L)));
    // Choosing the type the system already has still builds a fresh default definition, so the
    // edited 3 is lost.
    ChooseType("spline_emitter");
    std::unique_ptr<CParticleSystemDef> splineReference(ParticleSystem_CreateDefinition("spline_emitter"));
    splineReference->SetDefaults();
    EXPECT_TRUE(
        SameRecord(Selected()->type->properties, Selected()->definition->GetData(), splineReference->GetData()));
    // The spline emitter's three curves are listed again.
    EXPECT_EQ(m_frame->GetSplineEditor()->GetPropertyChoice()->GetCount(), 3u);
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(PropertiesTest, SavingAfterEditsWritesTheEditedValues)
{
    OpenFrame();
    AddSystem("emitter");
    ASSERT_TRUE(Edit("numparticles", wxVariant(77L)));
    ASSERT_TRUE(Edit("velocity_base.[0]", wxVariant(4.5)));
    wxVariant blue;
    blue << wxColour(0, 0, 255);
    ASSERT_TRUE(Edit("color_base", blue));
    AddSystem("spline_emitter");
    ASSERT_TRUE(Edit("emitter_mode", wxVariant(2L)));
    ASSERT_TRUE(Edit("life_time", wxVariant(1.25)));

    const std::string path = m_dir + "/edited.fx";
    // Queues the answer for the file dialog that Save As opens.
    m_dialogs.AnswerFile(wxID_OK, path);
    Command(wxID_SAVEAS);
    const std::string text = ReadFileText(path);
    // Saved values are written with a trailing space and a tab indent. Floats use six decimals,
    // for example 4.5 becomes "4.500000".
    EXPECT_NE(text.find("\tnumparticles 77 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tvelocity_base 4.500000 0.000000 0.000000 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tcolor_base 0.000000 0.000000 1.000000 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\temitter_mode 2 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tlife_time 1.250000 \n"), std::string::npos) << text;

    // Reading the file back into a separate effect checks every field that was saved, not just the
    // few found in the text.
    CParticleEffect loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    ASSERT_EQ(loaded.GetNumSystems(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(SameRecord(Effect().GetSystem(i)->type->properties, Effect().GetSystem(i)->definition->GetData(),
                               loaded.GetSystem(i)->definition->GetData()))
            << "system " << i;
}

TEST_F(PropertiesTest, TheShaderButtonAsksTheShadersWindow)
{
    OpenFrame();
    CPropertiesDock::SetShaderPicker(AnswerPicker);
    AddSystem("emitter");
    ParticleEmitterSettings& s = Settings<ParticleEmitterSettings>();
    s.m_shader = "particles/old";
    Reshow();

    struct Case {
        const char* name;
        int result;
        const char* answer;
        const char* stored;
        bool restarted;
    };
    const Case cases[] = {
        {"cancel keeps the name", wxID_CANCEL, "", "particles/old", false},
        {"OK takes the chosen name", wxID_OK, "particles/spark", "particles/spark", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_picker = PickerAnswer();
        s_picker.result = c.result;
        s_picker.name = c.answer;
        wxPGProperty* shader = Grid()->GetPropertyByName("shader");
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(Grid()->SelectProperty(shader, true));
        // The secondary editor control is the "..." button. It exists only while the shader row is
        // selected with its editor shown.
        wxWindow* button = Grid()->GetEditorControlSecondary();
        ASSERT_NE(button, nullptr) << "no \"...\" button";
        // Clearing the running instances lets the check below tell whether the choice restarted
        // the preview.
        ParticleManager().Reset();
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        EXPECT_EQ(s_picker.calls, 1);
        // In both cases the property hands the picker the old name, because the dialog is asked
        // before anything is stored.
        const wxString before = c.restarted ? wxString("particles/old") : wxString(c.stored);
        EXPECT_EQ(s_picker.asked, before);
        EXPECT_EQ(s.m_shader, c.stored);
        EXPECT_EQ(m_frame->GetPreview()->GetInstance() != nullptr, c.restarted);
        // Deselecting drops the editor, so the next loop selects the row afresh and gets a new
        // button.
        Grid()->ClearSelection();
    }
}

TEST_F(PropertiesTest, UnreachableTypesAndMissingSelectionsReportAndChangeNothing)
{
    OpenFrame();
    AddSystem("emitter");
    ParticleEmitterSettings& s = Settings<ParticleEmitterSettings>();
    const int before = s.m_numParticles;

    FatalRecorder::Reset();
    char letter = 'a';
    // Char is not a type the dock edits: the call must report an assertion and leave the target
    // byte as it was.
    Dock()->OnPropertyChanged(CBasicParser::eDataType_Char, nullptr, &letter, 0, wxVariant("b"));
    EXPECT_EQ(letter, 'a');
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("Assert Failed:\nCPropertiesDock::OnPropertyChanged() - Unknown property "
                                             "type.\n\n"),
              std::string::npos)
        << FatalRecorder::Texts()[0];
    // The report names the source file of the dock, with a line number after the colon.
    EXPECT_NE(FatalRecorder::Texts()[0].find("(src/propertiesdock:"), std::string::npos) << FatalRecorder::Texts()[0];

    FatalRecorder::Reset();
    // A hand-built descriptor that AddProperty has no case for. Its record pointer is the emitter
    // settings, although no field is read.
    const ParserProperty odd = {"odd", 99, nullptr, 1, 0};
    // The unknown type adds no row and produces one assertion report.
    const size_t rows = Rows().size();
    Dock()->AddProperty(&odd, &s);
    EXPECT_EQ(Rows().size(), rows);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("CPropertiesDock::AddProperty() - Unknown Property Type."),
              std::string::npos);

    // A type change with nothing selected (the chooser is disabled then).
    m_frame->SelectSystem(-1);
    FatalRecorder::Reset();
    wxComboBox* choice = Dock()->GetTypeChoice();
    // The chooser is disabled with no selection, but the event is still sent so the handler's own
    // guard is what gets tested.
    choice->SetStringSelection("flare");
    wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
    event.SetEventObject(choice);
    choice->ProcessWindowEvent(event);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    // The handler asserts that a system is selected, and nothing in the effect changes.
    EXPECT_NE(FatalRecorder::Texts()[0].find("g_selectedSystem != -1"), std::string::npos);
    EXPECT_STREQ(Effect().GetSystem(0)->type->systemName, "emitter");
    EXPECT_EQ(s.m_numParticles, before);
    FatalRecorder::Reset();
}

TEST_F(PropertiesTest, NamesShowInFullAndADraggedNameColumnKeepsItsWidth)
{
    // A window wide enough that the dragged column is not held back by the
    // grid's own width (the dock starts narrow, docked on the right).
    auto openWide = [this] {
        OpenFrame();
        wxAuiManager& panes = m_frame->GetLayoutManager()->GetPaneManager();
        // Floats the dock at 640 by 480 so that the grid is wider than any name column width the
        // test sets.
        panes.GetPane(m_frame->GetPropertiesDockWindow()).Float().FloatingSize(640, 480);
        panes.Update();
        Pump();
    };
    openWide();
    // The widest name of each type fits in the name column.
    int widest = 0;
    for (const char* type : {"emitter", "spline_emitter"}) {
        SCOPED_TRACE(type);
        AddSystem(type);
        for (wxPropertyGridIterator it = Grid()->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
            if ((*it)->IsCategory())
                continue;
            // Measures each label in the grid's font. The name column must be wider than the
            // widest label so that no name is cut.
            const int width = Grid()->GetTextExtent((*it)->GetLabel()).x;
            widest = std::max(widest, width);
            EXPECT_GT(Grid()->GetSplitterPosition(), width)
                << (*it)->GetLabel() << " is cut in a grid " << Grid()->GetClientSize().x << " pixels wide";
        }
    }
    // The longest label must be wider than "emitter_emit", which shows the labels were really
    // measured and not left empty.
    EXPECT_GT(widest, Grid()->GetTextExtent("emitter_emit").x) << "the names were not measured";
    // -1 means the user has not set a width, so the column is sized to fit the names.
    EXPECT_EQ(Dock()->GetNameColumnWidth(), -1);

    // The user drags the column edge: that width stays for every system shown
    // after, and for the next window.
    const int dragged = Grid()->GetSplitterPosition() + 37;
    Grid()->SetSplitterPosition(dragged);
    // The dock learns of the user's width only from the column end-drag event, so it is sent by
    // hand after moving the splitter.
    wxPropertyGridEvent drag(wxEVT_PG_COL_END_DRAG, Grid()->GetId());
    drag.SetEventObject(Grid());
    drag.SetPropertyGrid(Grid());
    Grid()->ProcessWindowEvent(drag);
    EXPECT_EQ(Dock()->GetNameColumnWidth(), dragged);
    m_frame->SelectSystem(0);
    EXPECT_EQ(Grid()->GetSplitterPosition(), dragged);
    // The width outlives the frame: a new window and a new system type both start with the dragged
    // width.
    CloseFrame();
    openWide();
    AddSystem("beam");
    EXPECT_EQ(Dock()->GetNameColumnWidth(), dragged);
    EXPECT_EQ(Grid()->GetSplitterPosition(), dragged);
}

TEST_F(PropertiesTest, NumbersAreWrittenWithinTheRangesTheLiveSystemsHoldThemTo)
{
    OpenFrame();
    struct Case {
        const char* type;
        const char* name;
        wxVariant typed;
        double stored;
    };
    // Each case gives a value outside the limits, or inside them, and what gets stored. For
    // example, -5 particles become 0, an emit count of -7 becomes -1, a negative velocity_max
    // becomes 0, and life_base has no limits, so -3 stays.
    const Case cases[] = {
        {"emitter", "numparticles", wxVariant(1000000000L), PARTICLEEMITTER_MAX_PARTICLES},
        {"emitter", "numparticles", wxVariant(-5L), 0},
        {"emitter", "numparticles", wxVariant(250L), 250},
        {"emitter", "emitter_delay", wxVariant(0L), PARTICLEEMITTER_MIN_DELAY},
        {"emitter", "emitter_emitcount", wxVariant(-7L), -1},
        {"emitter", "velocity_max", wxVariant(-2.5), 0.0},
        {"emitter", "life_base", wxVariant(-3.0), -3.0}, // no range: as typed
        {"beam", "numparticles", wxVariant(200000L), PARTICLEBEAM_MAX_PARTICLES},
        {"beam", "emitter_delay", wxVariant(-40L), PARTICLEBEAM_MIN_DELAY},
        {"spline_emitter", "numparticles", wxVariant(123456789L), PARTICLESPLINEEMITTER_MAX_PARTICLES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.name << " " << c.typed.MakeString());
        AddSystem(c.type);
        // The descriptor gives the field's offset and tells whether the stored value is an int or
        // a float.
        const ParserProperty* row = ParticleSystem_FindProperty(Selected()->type->properties, c.name);
        ASSERT_NE(row, nullptr);
        char* record = static_cast<char*>(Selected()->definition->GetData());
        Edit(c.name, c.typed);
        const bool integer = row->type == CBasicParser::eDataType_Int;
        // Both kinds are widened to double so that a single expected value fits ints and floats
        // alike.
        const double stored = integer ? *reinterpret_cast<int*>(record + row->offset)
                                      : *reinterpret_cast<float*>(record + row->offset);
        EXPECT_EQ(stored, c.stored);
        // The row shows what was stored, not what was typed.
        wxPGProperty* shown = Grid()->GetPropertyByName(c.name);
        // After the edit, the row is set back to the clamped value. Typing 1000000000 shows the
        // maximum, not the typed number.
        EXPECT_EQ(integer ? static_cast<double>(shown->GetValue().GetLong()) : shown->GetValue().GetDouble(), c.stored);

        // A live emitter or beam makes the typed value the same when it starts.
        if (std::strcmp(c.type, "spline_emitter") == 0)
            continue;
        // Puts the typed value into a default emitter record and applies the runtime's own
        // clamping, with limits read from the same type table. The dock and the runtime must agree
        // on the stored value.
        ParticleEmitterSettings raw;
        ParticleEmitterSettings_SetDefaults(raw);
        char* rawRecord = reinterpret_cast<char*>(&raw);
        if (integer)
            *reinterpret_cast<int*>(rawRecord + row->offset) = static_cast<int>(c.typed.GetLong());
        else
            *reinterpret_cast<float*>(rawRecord + row->offset) = static_cast<float>(c.typed.GetDouble());
        ParticleEmitterSettings_MakeSafe(raw, ParticleEmitterLimits_FromTable(Selected()->type->properties, "test", "test"));
        EXPECT_EQ(integer ? *reinterpret_cast<int*>(rawRecord + row->offset) : *reinterpret_cast<float*>(rawRecord + row->offset),
                  c.stored)
            << "the runtime holds it otherwise";
    }
    // Clamping happens quietly, without any assertion report.
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

} // namespace
