/*
 * Shows the selected system's settings record as a property grid and writes edits back through the
 * document. SetSystem and SetPropertyTable rebuild the rows from the type's ParserGroup table,
 * tagging each row with its ParserProperty as client data. OnGridChanged reads the changed row, or
 * its whole vector, clamps numbers with Ranged and passes the writes to
 * CEffectDocument::EditSettings, which stores them through OnPropertyChanged at the descriptor's
 * offset. RefreshValues then pulls stored values back into the existing rows without rebuilding
 * them; edits coming from other listeners arrive the same way. A file-level picker can stand in
 * for the Shaders window when a shader row's button is pressed.
 */
#include "propertiesdock.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/assert.h"
#include "particle/particleeffect.h"
#include "particle/particlesystemtype.h"
#include "shaderpicker.h"

namespace {

// Sizes the label table in AddProperty; the enum row maps label index i to stored value i.
const int EMITTER_MODE_COUNT = 3; // Point, Sphere, Box

// Hints are compared without regard to case, as the tables are hand-written.
bool HintIs(const char* hint, const char* name)
{
    // A property without a hint matches nothing.
    if (!hint)
        return false;
    // Only the hint is folded to lower case, so name must already be lower case, as every caller
    // here passes it; HintIs("Color", "color") matches.
    for (; *hint && *name; ++hint, ++name) {
        char a = (*hint >= 'A' && *hint <= 'Z') ? static_cast<char>(*hint - 'A' + 'a') : *hint;
        if (a != *name)
            return false;
    }
    // Equal only when both strings end together, so a hint "col" does not match "color".
    return *hint == *name;
}

// A stored colour channel as the colour control shows it: x 255, truncated.
// Values outside 0..1 are legal in a record (effects overdrive colours) but
// not in a colour control, so the control shows them clamped; the record
// keeps its value until the user edits the colour.
unsigned char ChannelToByte(float value)
{
    // Written as a negated comparison so that NaN falls here with zero and negatives.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Truncates rather than rounds: 0.5 gives 127 (from 127.5) and 0.999 gives 254.
    return static_cast<unsigned char>(value * 255.0f);
}

wxColour VariantToColour(const wxVariant& value)
{
    // A colour row's value may arrive as either variant type; each is unpacked its own way.
    if (value.GetType() == "wxColourPropertyValue") {
        wxColourPropertyValue colour;
        colour << value;
        return colour.m_colour;
    }
    wxColour colour;
    colour << value;
    return colour;
}

// The record's value at element index, as its row holds it.
wxVariant RecordValue(const ParserProperty& property, const char* value, int index)
{
    // value points at the property's first element, and index steps through an array of that C
    // type. Char, spline and unknown types give a null variant, which RefreshValues skips.
    switch (property.type) {
    case CBasicParser::eDataType_Bool:
        return wxVariant(reinterpret_cast<const bool*>(value)[index]);
    case CBasicParser::eDataType_Int:
        return wxVariant(static_cast<long>(reinterpret_cast<const int*>(value)[index]));
    case CBasicParser::eDataType_Float:
        return wxVariant(static_cast<double>(reinterpret_cast<const float*>(value)[index]));
    case CBasicParser::eDataType_String:
        return wxVariant(wxString::FromUTF8(reinterpret_cast<const std::string*>(value)[index].c_str()));
    default:
        return wxVariant();
    }
}

// The value as the live systems would hold it: within the row's range.
wxVariant Ranged(const ParserProperty& property, const wxVariant& value)
{
    // Ints are clamped through the descriptor as doubles and turned back to long. Colour floats
    // are left alone because the colour branch writes them from bytes; bools, strings and null
    // values pass through unchanged.
    if (property.type == CBasicParser::eDataType_Int && !value.IsNull())
        return wxVariant(static_cast<long>(property.Clamp(static_cast<double>(value.GetLong()))));
    if (property.type == CBasicParser::eDataType_Float && !HintIs(property.hint, "color") && !value.IsNull())
        return wxVariant(property.Clamp(value.GetDouble()));
    return value;
}

// Null means the dock's own Shaders window is used; set through SetShaderPicker for every dock at
// once.
PropertiesDockShaderPicker s_shaderPicker = nullptr;

} // namespace

// A shader name in a text field whose "..." button opens the Shaders window.
class wxShaderProperty : public wxLongStringProperty {
public:
    wxShaderProperty(CPropertiesDock* dock, const wxString& label, const wxString& value)
        : wxLongStringProperty(label, wxPG_LABEL, value), m_dock(dock)
    {
    }

protected:
    // Returning false leaves the row unchanged; true makes the grid take value as the new text.
    bool DisplayEditorDialog(wxPropertyGrid*, wxVariant& value) override
    {
        wxString chosen;
        if (m_dock->PickShader(value.GetString(), chosen) != wxID_OK)
            return false;
        value = chosen;
        return true;
    }

private:
    CPropertiesDock* m_dock; // the grid's owner, which outlives the row
};

void CPropertiesDock::SetShaderPicker(PropertiesDockShaderPicker picker)
{
    s_shaderPicker = picker;
}

int CPropertiesDock::PickShader(const wxString& current, wxString& chosen)
{
    // An installed picker takes precedence; with neither a picker nor a Shaders window, the choice
    // counts as abandoned.
    if (s_shaderPicker)
        return s_shaderPicker(current, chosen);
    if (!m_shaders)
        return wxID_CANCEL;
    const std::optional<wxString> picked = m_shaders->PickShader(current);
    if (!picked)
        return wxID_CANCEL;
    chosen = *picked;
    return wxID_OK;
}

CPropertiesDock::CPropertiesDock(wxWindow* parent, CEffectDocument& document, CShadersDock* shaders)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_document(document),
      m_shaders(shaders)
{

    wxArrayString names;
    // The type table ends at an entry with a null systemName. Because the combo box sorts, its
    // positions do not follow the table, so OnTypeSelected looks the chosen name up.
    for (const ParticleSystemType* type = ParticleSystem_GetTypes(); type->systemName; ++type)
        names.Add(type->systemName);
    m_typeChoice = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, names,
                                  wxCB_READONLY | wxCB_SORT);
    m_grid = new wxPropertyGrid(this, PROPERTIESDOCK_GRID_ID, wxDefaultPosition, wxDefaultSize,
                                wxPG_DEFAULT_STYLE, "wxPropertyGrid");

    wxBoxSizer* typeRow = new wxBoxSizer(wxHORIZONTAL);
    typeRow->Add(new wxStaticText(this, wxID_ANY, "System Type: "), 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    typeRow->Add(m_typeChoice, 1, wxEXPAND | wxALL, 2);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(typeRow, 0, wxEXPAND | wxALL, 4);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);

    // Grid events are bound on the panel and filtered by the grid's id.
    Bind(wxEVT_PG_CHANGED, &CPropertiesDock::OnGridChanged, this, PROPERTIESDOCK_GRID_ID);
    Bind(wxEVT_PG_COL_END_DRAG, &CPropertiesDock::OnColumnDragged, this, PROPERTIESDOCK_GRID_ID);
    m_typeChoice->Bind(wxEVT_COMBOBOX, &CPropertiesDock::OnTypeSelected, this);

    if (wxConfigBase* config = wxConfigBase::Get()) {
        // A missing or non-positive stored width leaves the column fitting the names.
        const long width = config->ReadLong(PROPERTIESDOCK_NAME_WIDTH_KEY, -1);
        m_nameColumnWidth = width > 0 ? static_cast<int>(width) : -1;
    }

    // Nothing shows until the document reports a selection; listening starts only once the widgets
    // exist.
    m_typeChoice->Disable();
    m_grid->Clear();
    m_document.AddListener(this);
}

CPropertiesDock::~CPropertiesDock()
{
    // Stops the document from calling back into a destroyed panel.
    m_document.RemoveListener(this);
}

void CPropertiesDock::OnDefinitionsChanging()
{
    // Drops m_data and the grid's descriptor pointers before the definitions they point into
    // change.
    SetSystem(nullptr);
}

void CPropertiesDock::OnSelectionChanged(int)
{
    SetSystem(m_document.GetSelectedSystem());
}

void CPropertiesDock::OnDefinitionEdited(int index, CEffectDocumentListener* source, bool)
{
    // The dock's own edits are in the rows already; rebuilding the grid
    // inside its change event would delete the row being edited.
    if (source != this && index == m_document.GetSelection())
        RefreshValues();
}

void CPropertiesDock::RefreshValues()
{
    if (!m_data)
        return;
    const char* record = static_cast<const char*>(m_data);
    // Visits every row, children included. Categories have no descriptor, and a vector's parent
    // row is skipped because its elements are visited one by one.
    for (wxPropertyGridIterator it = m_grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
        wxPGProperty* row = *it;
        const ParserProperty* property = static_cast<const ParserProperty*>(row->GetClientData());
        if (!property || row->IsCategory() || row->GetChildCount() > 0)
            continue;
        const char* value = record + property->offset;
        // Compared as bytes, so a stored 1.7 matches a shown 255 and the overdriven value is not
        // touched.
        if (property->type == CBasicParser::eDataType_Float && HintIs(property->hint, "color")) {
            const float* rgb = reinterpret_cast<const float*>(value);
            const wxColour colour(ChannelToByte(rgb[0]), ChannelToByte(rgb[1]), ChannelToByte(rgb[2]));
            if (VariantToColour(row->GetValue()) != colour) {
                wxVariant shown;
                shown << colour;
                m_grid->SetPropertyValue(row, shown);
            }
            continue;
        }
        // An element row's parent is a vector row, neither a category nor the root, and its index
        // among its siblings is its array index: the third child of a vector reads floats[2].
        const bool element = !row->GetParent()->IsCategory() && !row->GetParent()->IsRoot();
        const wxVariant stored = RecordValue(*property, value, element ? static_cast<int>(row->GetIndexInParent()) : 0);
        if (stored.IsNull())
            continue;
        // Compared first: setting a value repaints, and edits of curves reach here on every drag step.
        const wxVariant shown = row->GetValue();
        bool same = false;
        // Compared by the stored type, because the shown variant may hold the same number in
        // another form.
        if (stored.GetType() == "bool")
            same = shown.GetBool() == stored.GetBool();
        else if (stored.GetType() == "long")
            same = shown.GetLong() == stored.GetLong();
        else if (stored.GetType() == "double")
            same = shown.GetDouble() == stored.GetDouble();
        else
            same = shown.GetString() == stored.GetString();
        if (!same)
            m_grid->SetPropertyValue(row, stored);
    }
}

void CPropertiesDock::FitNameColumn()
{
    // A dragged width wins; otherwise SetSplitterLeft moves the splitter to fit the widest label.
    if (m_nameColumnWidth > 0)
        m_grid->SetSplitterPosition(m_nameColumnWidth);
    else
        m_grid->SetSplitterLeft(true);
}

void CPropertiesDock::OnColumnDragged(wxPropertyGridEvent& event)
{
    // Skipped so the grid still finishes its own handling of the drag.
    event.Skip();
    m_nameColumnWidth = m_grid->GetSplitterPosition();
    if (wxConfigBase* config = wxConfigBase::Get()) {
        config->Write(PROPERTIESDOCK_NAME_WIDTH_KEY, static_cast<long>(m_nameColumnWidth));
        // Flushed at once so the width is kept even if the session does not end normally.
        config->Flush();
    }
}

void CPropertiesDock::SetSystem(ParticleEffectSystem* system)
{
    // A system with no type or no definition is shown as no system.
    if (!system || !system->type || !system->definition) {
        m_typeChoice->Disable();
        m_table = nullptr;
        m_data = nullptr;
        m_grid->Clear();
        return;
    }
    m_typeChoice->Enable();
    // Showing a system is not a type change: some toolkits report a
    // programmatic selection like a user's, which would wipe the system.
    m_settingSystem = true;
    m_typeChoice->SetStringSelection(system->type->systemName);
    m_settingSystem = false;
    SetPropertyTable(system->type->properties, system->definition->GetData());
}

void CPropertiesDock::SetPropertyTable(const ParserGroup* table, void* data)
{
    m_table = table;
    m_data = data;
    // Cleared before the null check, so a null table or record leaves an empty grid.
    m_grid->Clear();
    if (!table || !data) {
        m_typeChoice->Disable();
        return;
    }
    m_typeChoice->Enable();
    char* record = static_cast<char*>(data);
    // Groups and properties end at an entry with a null name; a group without a property list adds
    // no category.
    for (const ParserGroup* group = table; group->name; ++group) {
        if (!group->properties)
            continue;
        m_grid->Append(new wxPropertyCategory(group->name));
        for (const ParserProperty* property = group->properties; property->name; ++property)
            AddProperty(property, record + property->offset);
    }
    FitNameColumn();
    m_grid->Refresh();
}

void CPropertiesDock::AddProperty(const ParserProperty* property, void* value)
{
    ASSERT_RETURN(property);
    ASSERT_RETURN(value);
    // The descriptor is kept as untyped client data and is only ever read back as const.
    void* client = const_cast<ParserProperty*>(property);
    wxPGProperty* row = nullptr;
    switch (property->type) {
    case CBasicParser::eDataType_Char:
        // A char property shows as one character of text.
        row = new wxStringProperty(property->name, wxPG_LABEL, wxString(static_cast<const char*>(value), 1));
        break;
    case CBasicParser::eDataType_Bool:
        row = new wxBoolProperty(property->name, wxPG_LABEL, *static_cast<const bool*>(value));
        // Appended here and returned early, after setting the checkbox attribute on the appended
        // row, so that the shared tail does not append the row a second time.
        m_grid->Append(row);
        m_grid->SetPropertyAttribute(row, wxPG_BOOL_USE_CHECKBOX, 1);
        row->SetClientData(client);
        return;
    case CBasicParser::eDataType_Int:
        if (HintIs(property->hint, "emitter_mode")) {
            static const char* const labels[EMITTER_MODE_COUNT] = {"Point", "Sphere", "Box"};
            wxArrayString names;
            wxArrayInt values;
            for (int i = 0; i < EMITTER_MODE_COUNT; ++i) {
                names.Add(labels[i]);
                values.Add(i);
            }
            // The current int is passed as the selected value.
            row = new wxEnumProperty(property->name, wxPG_LABEL, names, values, *static_cast<const int*>(value));
        } else {
            row = new wxIntProperty(property->name, wxPG_LABEL, *static_cast<const int*>(value));
        }
        break;
    case CBasicParser::eDataType_Float: {
        const float* floats = static_cast<const float*>(value);
        if (HintIs(property->hint, "color")) {
            // Only the first three floats are shown; a colour row always counts as a single row
            // whatever the property's count.
            row = new wxColourProperty(property->name, wxPG_LABEL,
                                       wxColour(ChannelToByte(floats[0]), ChannelToByte(floats[1]),
                                                ChannelToByte(floats[2])));
        } else if (property->count > 1) {
            // The parent row shows placeholder text, and its children hold the numbers. The parent
            // and every element carry the same descriptor, which OnGridChanged uses to write the
            // whole vector; a count of 3 gives rows [0], [1] and [2].
            wxPGProperty* parent = m_grid->Append(new wxStringProperty(property->name, wxPG_LABEL, "<composed>"));
            parent->SetClientData(client);
            for (int i = 0; i < property->count; ++i) {
                wxPGProperty* element =
                    m_grid->AppendIn(parent, new wxFloatProperty(wxString::Format("[%i]", i), wxPG_LABEL, floats[i]));
                element->SetClientData(client);
            }
            return;
        } else {
            row = new wxFloatProperty(property->name, wxPG_LABEL, floats[0]);
        }
        break;
    }
    case CBasicParser::eDataType_String:
        // String properties without the shader hint get no row.
        if (!HintIs(property->hint, "shader"))
            return;
        row = new wxShaderProperty(this, property->name,
                                   wxString::FromUTF8(static_cast<const std::string*>(value)->c_str()));
        break;
    case CBasicParser::eDataType_Spline:
        return; // the spline editor's

    default:
        ASSERTMSG(false, "CPropertiesDock::AddProperty() - Unknown Property Type.");
        return;
    }
    // The client data is set before the row is appended, so the descriptor is present as soon as
    // the row is in the grid.
    row->SetClientData(client);
    m_grid->Append(row);
}

void CPropertiesDock::OnPropertyChanged(int type, const char* hint, void* address, int index, const wxVariant& value)
{
    // Writes the raw value; clamping is the caller's job (see Ranged).
    ASSERT_RETURN(address);
    ASSERT_RETURN(index>=0);
    switch (type) {
    case CBasicParser::eDataType_Bool:
        static_cast<bool*>(address)[index] = value.GetBool();
        break;
    case CBasicParser::eDataType_Int:
        static_cast<int*>(address)[index] = static_cast<int>(value.GetLong());
        break;
    case CBasicParser::eDataType_Float:
        // For a colour, index is ignored and all three channels are written.
        if (HintIs(hint, "color")) {
            // Exactly the chosen colour: a stored overdriven value is only
            // replaced once the user picks a colour.
            const wxColour colour = VariantToColour(value);
            float* rgb = static_cast<float*>(address);
            // A byte of 128 is stored as about 0.502, and 255 as exactly 1.
            rgb[0] = colour.Red() / 255.0f;
            rgb[1] = colour.Green() / 255.0f;
            rgb[2] = colour.Blue() / 255.0f;
        } else {
            static_cast<float*>(address)[index] = static_cast<float>(value.GetDouble());
        }
        break;
    case CBasicParser::eDataType_String:
        // Stored as UTF-8, matching how rows decode strings with FromUTF8.
        static_cast<std::string*>(address)[index] = value.GetString().utf8_str().data();
        break;
    default:
        ASSERTMSG(false, "CPropertiesDock::OnPropertyChanged() - Unknown property type.");
        break;
    }
}

void CPropertiesDock::OnGridChanged(wxPropertyGridEvent& event)
{
    wxPGProperty* property = event.GetProperty();
    ASSERT_RETURN(property);
    ASSERT_RETURN(m_data);

    // A vector is written whole from its element rows, whichever row changed.
    wxPGProperty* vector = nullptr;
    // A changed parent row, or a changed element whose parent is neither a category nor the root,
    // selects the vector.
    if (property->GetChildCount() > 0 && !property->IsCategory())
        vector = property;
    else if (property->GetParent() && !property->GetParent()->IsCategory() && !property->GetParent()->IsRoot())
        vector = property->GetParent();

    wxPGProperty* row = vector ? vector : property;
    const ParserProperty* descriptor = static_cast<const ParserProperty*>(row->GetClientData());
    ASSERT_RETURN(descriptor);
    // The undo label reads like "Edit Speed". The writer works through the data pointer it is
    // given rather than m_data, and passing this as the source makes OnDefinitionEdited skip this
    // dock.
    m_document.EditSettings(
        m_document.GetSelection(), wxString::Format("Edit %s", descriptor->name),
        [&](void* data) {
            char* address = static_cast<char*>(data) + descriptor->offset;
            if (vector) {
                // Every element is rewritten from its own row, so a change in [1] also writes [0]
                // and [2] as their rows show them.
                for (unsigned i = 0; i < vector->GetChildCount(); ++i)
                    OnPropertyChanged(descriptor->type, descriptor->hint, address, static_cast<int>(i),
                                      Ranged(*descriptor, vector->Item(i)->GetValue()));
            } else {
                OnPropertyChanged(descriptor->type, descriptor->hint, address, 0, Ranged(*descriptor, row->GetValue()));
            }
        },
        this, true);
    // A value clamped to its range shows as it was stored.
    RefreshValues();
}

void CPropertiesDock::OnTypeSelected(wxCommandEvent&)
{
    // Set while SetSystem selects the type itself.
    if (m_settingSystem)
        return;
    const int selected = m_document.GetSelection();
    // Reported in the words this check has always used.
    if (selected == -1) {
        Assert_Failed("g_selectedSystem != -1", nullptr, __FILE__, __LINE__);
        return;
    }

    // The combo box holds the displayed name, which is matched against the effect's type table;
    // the assert catches a name that is not found there.
    const std::string name = m_typeChoice->GetValue().utf8_str().data();
    const ParticleSystemType* currentType = m_document.GetEffect().GetSystemTypes();
    while (currentType->systemName && name != currentType->systemName)
        ++currentType;
    ASSERT_RETURN(currentType->systemName);

    // The document resets the live systems, replaces the definition and
    // selects the system again, which rebuilds the grid.
    m_document.ChangeSystemType(selected, currentType);
}
