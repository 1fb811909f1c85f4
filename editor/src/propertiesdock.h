// CPropertiesDock: the panel of the "Properties" dock window. It shows the
// document's selected system as a property grid built from its type's
// property table, writes every edit into the system's settings record as one
// undoable step of the document (which restarts the preview), and lets the
// user replace the system by a default one of another type. A number is
// written within its row's range (ParserProperty minimum and maximum, the
// range the live systems hold it to), and the row then shows what was stored. Spline
// properties are not in the grid: the spline editor shows them.
//
// Addresses: property offsets count from the settings record, never from the
// definition object. Every grid property carries its ParserProperty as client
// data, so writing back needs no lookup; a vector's parent row and its
// element rows all carry the same descriptor.
//
// The dock holds pointers into the shown definition (m_data and the grid's
// descriptors) and lets go of them when the document says definitions are
// about to change; it shows the selection again whenever the document
// selects. Edits made elsewhere (undo, redo) update the rows in place.
//
// The name column fits the longest name when a system is shown, until the
// user drags the column edge; from then on the dragged width is kept (also
// in the user's configuration, for the next session).
//
// User-interface thread only.
#pragma once

#include <wx/panel.h>

#include "core/basicparser.h"
#include "effectdocument.h"

class wxComboBox;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxVariant;
class CShadersDock;
struct ParticleEffectSystem;

#define PROPERTIESDOCK_GRID_ID 21234
#define PROPERTIESDOCK_NAME_WIDTH_KEY "/Properties/NameColumnWidth" // the user's dragged width, pixels

// Asks the user for a shader. Returns wxID_OK with the chosen name in chosen,
// or another modal result when the choice was abandoned.
typedef int (*PropertiesDockShaderPicker)(const wxString& current, wxString& chosen);

class CPropertiesDock : public wxPanel, private CEffectDocumentListener {
public:
    // shaders: the window the "..." button of a shader row opens.
    CPropertiesDock(wxWindow* parent, CEffectDocument& document, CShadersDock* shaders);
    ~CPropertiesDock() override;

    // Shows system (null: nothing, chooser disabled).
    void SetSystem(ParticleEffectSystem* system);
    // Rebuilds the grid from table over the settings record data; either null shows nothing.
    void SetPropertyTable(const ParserGroup* table, void* data);
    // Adds one grid row; spline properties get none.
    void AddProperty(const ParserProperty* property, void* value);
    // Writes one value to element index of the value at address.
    void OnPropertyChanged(int type, const char* hint, void* address, int index, const wxVariant& value);

    wxComboBox* GetTypeChoice() const { return m_typeChoice; }
    wxPropertyGrid* GetGrid() const { return m_grid; }
    const ParserGroup* GetTable() const { return m_table; }
    void* GetData() const { return m_data; }
    // The width the user dragged the name column to; -1 while it fits the names.
    int GetNameColumnWidth() const { return m_nameColumnWidth; }

    // The Shaders window by default; tests answer with their own. Null restores the default.
    static void SetShaderPicker(PropertiesDockShaderPicker picker);
    int PickShader(const wxString& current, wxString& chosen);

private:
    // CEffectDocumentListener
    void OnDefinitionsChanging() override;
    void OnSelectionChanged(int selected) override;
    void OnDefinitionEdited(int index, CEffectDocumentListener* source, bool restart) override;

    // Shows the record's values in the rows, without sending change events.
    void RefreshValues();
    void FitNameColumn();
    void OnGridChanged(wxPropertyGridEvent& event);
    void OnColumnDragged(wxPropertyGridEvent& event);
    void OnTypeSelected(wxCommandEvent& event);

    CEffectDocument& m_document;
    CShadersDock* m_shaders;              // not owned; may be null

    wxComboBox* m_typeChoice = nullptr;  // registered type names, sorted
    wxPropertyGrid* m_grid = nullptr;
    const ParserGroup* m_table = nullptr; // not owned: the system type's
    void* m_data = nullptr;               // settings record of the shown system; not owned
    bool m_settingSystem = false;         // true while the chooser is set by SetSystem, not by the user
    int m_nameColumnWidth = -1;           // pixels the user dragged the name column to; -1: fit the names
};
