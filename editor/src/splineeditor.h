// CSplineEditor: the panel of the "Particle Graph" dock window. It edits the
// spline properties of the document's selected system in place: it lists
// every property of type eDataType_Spline of that system, the user picks one
// property and one of its curves, and moves, adds or deletes the curve's
// nodes with the mouse on a graph of time (0..1, left to right) against value
// (0..1, bottom to top). Every edit is one undoable step of the document; a
// drag becomes one step when the button is released, and the running systems
// follow the node while it moves.
//
// A spline property holds `count` consecutive CSpline pointers in the
// system's settings record; curve i lives at the property's address plus i
// pointers (never a fixed byte stride). The curve records point into that
// record: the editor clears them when the document says definitions are about
// to change, and reads the curve pointers again after every edit of the
// system (undo may have put a curve of another kind in a slot).
// The axis ranges and minima only change the labels (colours read 0..255,
// offsets -1..1); stored node values stay between 0 and 1.
//
// Graph coordinates (w x h client pixels, y down): a node (t, v) is drawn at
// (t w, (1 - v) h); the pointer (x, y) reads as t = x / (w - 1),
// v = 1 - y / (h - 1), or, with snapping, as the nearest half grid cell.
//
// The graph draws when what it shows changes: the shown system or property,
// the curve, a tool, an edit (undo and redo too), a press, release or drag.
//
// The editor never restarts the preview. User-interface thread only.
#pragma once

#include <functional>
#include <unordered_map>

#include <wx/panel.h>
#include <wx/string.h>

#include "core/basicparser.h"
#include "effectdocument.h"

class wxComboBox;
class wxImageList;
class wxToolBar;
class CEffectPreview;
class CSpline;
class CTexturePreviewCanvas;

#define SPLINEEDITOR_MAX_SPLINES 16 // curves of one property; AddCurve refuses more (an assertion)
#define SPLINEEDITOR_HIT_PIXELS 6   // half-size of the box that picks a node or a curve

enum ESplineEditorTool {
    ID_SPLINE_LINEAR = 12702,
    ID_SPLINE_SMOOTH = 12703,
    ID_SPLINE_GRID = 12704,
    ID_SPLINE_GRID_2 = 12705,
    ID_SPLINE_GRID_4 = 12706,
    ID_SPLINE_GRID_8 = 12707,
    ID_SPLINE_GRID_16 = 12708,
    ID_SPLINE_SNAP = 12709,
    ID_SPLINE_LEGEND = 12710,
    ID_SPLINE_MOVE_NODES = 12711,
    ID_SPLINE_ADD_NODES = 12712,
    ID_SPLINE_DELETE_NODES = 12713,
};

struct SplineEditorCurve {
    CSpline** slot = nullptr;   // the spline pointer inside the settings record
    CSpline* spline = nullptr;  // *slot when the record was made; not owned; may be null
    float colour[3] = {0.0f, 0.0f, 0.0f};
    wxString name;
};

class CSplineEditor : public wxPanel, private CEffectDocumentListener {
public:
    // images: the main frame's list (tool pictures); shared: the preview whose GL context the graph shares.
    CSplineEditor(wxWindow* parent, wxImageList* images, CEffectPreview* shared, CEffectDocument& document);
    ~CSplineEditor() override;

    // Lists the spline properties of system (null: nothing), in table order.
    void ShowSystem(ParticleEffectSystem* system);
    // Forgets every property and curve.
    void ClearSplines();
    // The settings record that spline property offsets count from; null for none.
    void SetDataSource(void* data) { m_dataSource = data; }
    // Lists the property and shows it (the last one added is the one shown).
    void AddSplineProperty(const ParserProperty* property);
    // Shows the curves of the listed property of that name.
    void SelectProperty(const wxString& name);
    // -1 for none.
    void SelectCurve(int index);
    // Replaces the current curve by a copy of the chosen kind (smooth: quadratic), as one step.
    void SetCurveKind(bool smooth);

    // The pointer position as time and value, by the snap rule when snapping is on.
    void MapPoint(int x, int y, int w, int h, float& time, float& value) const;
    // The current curve's first node within the hit box of (x, y), or -1.
    int HitNode(int x, int y, int w, int h) const;
    // The first curve passing within the hit box of (x, y), or -1.
    int HitCurve(int x, int y, int w, int h) const;

    // Graph callbacks; the canvas calls them.
    void RenderGraph(CTexturePreviewCanvas* canvas);
    void OnGraphMouse(CTexturePreviewCanvas* canvas, wxMouseEvent& event);

    wxToolBar* GetToolBar() const { return m_toolbar; }
    wxComboBox* GetPropertyChoice() const { return m_propertyChoice; }
    wxComboBox* GetCurveChoice() const { return m_curveChoice; }
    CTexturePreviewCanvas* GetCanvas() const { return m_canvas; }
    void* GetDataSource() const { return m_dataSource; }
    int GetNumSplines() const { return m_numSplines; }
    const SplineEditorCurve& GetCurve(int i) const { return m_curves[i]; }
    const SplineEditorCurve* GetCurrentCurve() const { return m_currentCurve; }
    int GetSelectedNode() const { return m_selectedNode; }
    int GetEditMode() const { return m_editMode; }
    bool IsMouseDown() const { return m_mouseDown; }
    bool GetShowGrid() const { return m_showGrid; }
    bool GetShowLegend() const { return m_showLegend; }
    bool GetSnap() const { return m_snap; }
    int GetGridX() const { return m_gridX; }
    int GetGridY() const { return m_gridY; }
    float GetTimeRange() const { return m_timeRange; }
    float GetValueRange() const { return m_valueRange; }
    float GetTimeMin() const { return m_timeMin; }
    float GetValueMin() const { return m_valueMin; }

private:
    // CEffectDocumentListener
    void OnDefinitionsChanging() override;
    void OnSelectionChanged(int selected) override;
    void OnDefinitionEdited(int index, CEffectDocumentListener* source, bool restart) override;

    // Reads every curve pointer from its slot again.
    void ResyncCurves();
    // Asks the graph for a frame.
    void Redraw();
    void HandleGraphMouse(CTexturePreviewCanvas* canvas, wxMouseEvent& event);
    // One step of the document over the shown system's record.
    void Edit(const wxString& name, const std::function<void()>& change);
    void CreateTools(wxImageList* images);
    void AddCurve(const wxString& name, CSpline** slot, const float colour[3]);
    void ResetCurves();
    void DrawGrid(int w, int h);
    void DrawCurve(const SplineEditorCurve& curve, bool current, int w, int h);
    void DrawLegend(int w, int h);

    void OnTool(wxCommandEvent& event);
    void OnPropertyChoice(wxCommandEvent& event);
    void OnCurveChoice(wxCommandEvent& event);

    CEffectDocument& m_document;
    wxToolBar* m_toolbar = nullptr;
    wxComboBox* m_propertyChoice = nullptr; // spline property names, sorted
    wxComboBox* m_curveChoice = nullptr;    // curve names of the shown property, sorted
    void* m_dataSource = nullptr;           // settings record of the shown system; not owned
    std::unordered_map<std::string, const ParserProperty*> m_propertyMap; // name -> descriptor
    bool m_showLegend = true;
    int m_gridX = 8;                        // grid cells across
    int m_gridY = 8;                        // grid cells down
    float m_timeRange = 1.0f;               // span of the time labels
    float m_valueRange = 1.0f;              // span of the value labels
    float m_timeMin = 0.0f;                 // label at the left edge
    float m_valueMin = 0.0f;                // label at the bottom edge
    bool m_snap = true;
    bool m_showGrid = true;
    CTexturePreviewCanvas* m_canvas = nullptr;
    SplineEditorCurve m_curves[SPLINEEDITOR_MAX_SPLINES];
    int m_numSplines = 0;
    bool m_mouseDown = false;               // the left button went down over the graph
    SplineEditorCurve* m_currentCurve = nullptr; // into m_curves, or null
    int m_selectedNode = -1;                // node being dragged or about to be deleted
    int m_editMode = ID_SPLINE_MOVE_NODES;  // ID_SPLINE_MOVE_NODES, _ADD_NODES or _DELETE_NODES
    bool m_fillingChoices = false;          // combo boxes are being set by code, not by the user
};
