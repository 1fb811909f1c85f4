// CPropertiesDock: the panel of the "Properties" dock window. It shows the
// selected system of g_effect as a property grid built from its type's
// property table, writes every edit straight into the system's settings
// record (the definition's GetData) and restarts the preview, lets the user
// replace the system by a default one of another type, and hands the spline
// properties to the spline editor instead of the grid.
//
// Addresses: property offsets count from the settings record, never from the
// definition object. Every grid property carries its ParserProperty as client
// data, so writing back needs no lookup; a vector's parent row and its
// element rows all carry the same descriptor.
//
// The dock holds pointers into the shown definition (m_data and the grid's
// descriptors): the main frame calls SetSystem again, in the same command,
// whenever the effect deletes or replaces that system. A type change resets
// the particle manager before it deletes the old definition, because live
// systems may read it.
//
// User-interface thread only.
#pragma once

#include <wx/panel.h>

#include "core/basicparser.h"

class wxComboBox;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxVariant;
struct ParticleEffectSystem;

#define PROPERTIESDOCK_GRID_ID 21234

// Asks the user for a shader. Returns wxID_OK with the chosen name in chosen,
// or another modal result when the choice was abandoned.
typedef int (*PropertiesDockShaderPicker)(const wxString& current, wxString& chosen);

class CPropertiesDock : public wxPanel {
public:
    explicit CPropertiesDock(wxWindow* parent);
    ~CPropertiesDock() override;

    // Shows system (null: nothing, chooser disabled).
    void SetSystem(ParticleEffectSystem* system);
    // Rebuilds the grid from table over the settings record data; either null shows nothing.
    void SetPropertyTable(const ParserGroup* table, void* data);
    // Adds one grid row (or hands a spline property to the spline editor).
    void AddProperty(const ParserProperty* property, void* value);
    // Writes one value to element index of the value at address.
    void OnPropertyChanged(int type, const char* hint, void* address, int index, const wxVariant& value);

    wxComboBox* GetTypeChoice() const { return m_typeChoice; }
    wxPropertyGrid* GetGrid() const { return m_grid; }
    const ParserGroup* GetTable() const { return m_table; }
    void* GetData() const { return m_data; }

    // The Shaders window by default; tests answer with their own. Null restores the default.
    static void SetShaderPicker(PropertiesDockShaderPicker picker);
    static int PickShader(const wxString& current, wxString& chosen);

private:
    void OnGridChanged(wxPropertyGridEvent& event);
    void OnTypeSelected(wxCommandEvent& event);

    wxComboBox* m_typeChoice = nullptr;  // registered type names, sorted
    wxPropertyGrid* m_grid = nullptr;
    const ParserGroup* m_table = nullptr; // not owned: the system type's
    void* m_data = nullptr;               // settings record of the shown system; not owned
    bool m_settingSystem = false;         // true while the chooser is set by SetSystem, not by the user
};

extern CPropertiesDock* g_propertiesDock; // the dock while it exists, else null
