/*
 * Edits the spline properties of the selected particle system as curves on a graph. ShowSystem
 * lists the system type's spline properties, and SelectProperty turns the chosen one into curves
 * whose slots point into the definition's data record. RenderGraph draws those curves with a grid
 * and a legend. Mouse input on the canvas adds, moves or deletes nodes of the current curve, and
 * every change goes through the document, either as one Edit or as a settings drag. When the
 * document reports an edit of the shown definition, ResyncCurves re-reads every slot, because a
 * change may replace the spline a slot holds.
 */
#include "splineeditor.h"

#include <GL/glew.h>

#include <cmath>
#include <string>

#include <wx/combobox.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "canvasframe.h"
#include "core/assert.h"
#include "editorimages.h"
#include "gui/font.h"
#include "math/spline/spline.h"
#include "gl/statemanager.h"
#include "texturepreviewcanvas.h"

namespace {

const char* const GRAPH_FONT = "fonts/normal_bold.font";
const float LABEL_GLYPH = 12.0f;  // pixels
const float LEGEND_GLYPH = 16.0f; // pixels
const int LEGEND_LINE = 18;       // pixels per legend entry
const int LEGEND_WIDTH = 104;     // pixels
const float NODE_POINT_SIZE = 6.0f;

// The curves each kind of spline property holds, and how its values are labelled.
struct CurveSet {
    const char* hint;
    int count;
    const char* names[4];
    float colours[4][3];
    // Labels read value * valueRange + valueMin while the curves stay in 0..1: the colour set
    // labels 0..255, and the offset set labels -1..1.
    float valueRange;
    float valueMin;
};

// A property is matched to a set by its hint; a property whose hint is in none of these sets gets
// no curves.
const CurveSet CURVE_SETS[] = {
    {"color", 4, {"Red", "Green", "Blue", "Alpha"},
     {{0.8f, 0.2f, 0.2f}, {0.2f, 1.0f, 0.2f}, {0.5f, 0.25f, 1.0f}, {0.9f, 0.9f, 0.9f}}, 255.0f, 0.0f},
    {"size", 2, {"Width", "Height"}, {{0.8f, 0.2f, 0.2f}, {0.9f, 0.9f, 0.2f}}, 1.0f, 0.0f},
    {"offset", 3, {"X Offset", "Y Offset", "Z Offset"},
     {{0.8f, 0.2f, 0.2f}, {0.9f, 0.9f, 0.2f}, {0.5f, 0.25f, 1.0f}}, 2.0f, -1.0f},
};

bool SameHint(const char* hint, const char* name)
{
    if (!hint)
        return false;
    // Only the hint's letters are folded to lower case, so "Color" and "COLOR" match the table's
    // "color". A null hint never matches.
    for (; *hint && *name; ++hint, ++name) {
        char a = (*hint >= 'A' && *hint <= 'Z') ? static_cast<char>(*hint - 'A' + 'a') : *hint;
        if (a != *name)
            return false;
    }
    // Equal only when both strings end together, so "colors" does not match "color".
    return *hint == *name;
}

// Adds 0.5 and truncates, as the grid snap is defined.
int Nearest(float value)
{
    return static_cast<int>(value + 0.5f);
}

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// Pixel spans used as divisors: a canvas is never narrower than its minimum,
// but a zero span must not turn hit tests into divisions by zero.
float Span(int pixels)
{
    // With a span of pixels - 1, the last pixel maps to exactly 1.0: on a 401-pixel canvas, x =
    // 400 is time 1.
    return pixels > 1 ? static_cast<float>(pixels - 1) : 1.0f;
}

} // namespace

CSplineEditor::CSplineEditor(wxWindow* parent, wxImageList* images, CEffectPreview* shared,
                             CEffectDocument& document)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_document(document)
{
    CreateTools(images);

    m_canvas = new CTexturePreviewCanvas(this, shared);
    m_canvas->SetRenderCallback(this, &CSplineEditor::RenderGraph);
    m_canvas->SetMouseCallback(this, &CSplineEditor::OnGraphMouse);

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_canvas, 1, wxEXPAND | wxTOP, 8);
    SetSizer(sizer);

    // Starts with an empty graph and with the kind tools disabled by SelectCurve(-1) until a
    // system is shown.
    ClearSplines();
    m_document.AddListener(this);
}

CSplineEditor::~CSplineEditor()
{
    m_document.RemoveListener(this);
    // The canvas outlives this object by a little while the toolkit destroys
    // children: it must not call back into a half-destroyed editor.
    m_canvas->SetRenderCallback<CSplineEditor>(nullptr, nullptr);
    m_canvas->SetMouseCallback<CSplineEditor>(nullptr, nullptr);
}

void CSplineEditor::OnDefinitionsChanging()
{
    // The record the slots point into may be going away, so the curves and the data source are
    // dropped before anything reads them, and any press is forgotten.
    ClearSplines();
    SetDataSource(nullptr);
    m_mouseDown = false;
    Redraw();
}

void CSplineEditor::OnSelectionChanged(int)
{
    ShowSystem(m_document.GetSelectedSystem());
}

void CSplineEditor::OnDefinitionEdited(int index, CEffectDocumentListener*, bool)
{
    // Only edits of the shown definition matter, and only once a data source is set.
    if (index == m_document.GetSelection() && m_dataSource) {
        ResyncCurves();
        Redraw();
    }
}

void CSplineEditor::Redraw()
{
    // The tools are made before the graph, and may change before it exists.
    if (m_canvas)
        m_canvas->Refresh(false);
}

void CSplineEditor::ShowSystem(ParticleEffectSystem* system)
{
    // A new system ends any press in progress and drops the old property list before the new one
    // is read.
    m_mouseDown = false;
    ClearSplines();
    // Without a type or a definition there is nothing to edit; the graph stays empty, and
    // SelectProperty would refuse for lack of a data source.
    if (!system || !system->type || !system->definition) {
        SetDataSource(nullptr);
        return;
    }
    SetDataSource(system->definition->GetData());
    // Groups and their properties each end at an entry with a null name; a group with no property
    // list is passed over.
    for (const ParserGroup* group = system->type->properties; group->name; ++group) {
        if (!group->properties)
            continue;
        for (const ParserProperty* property = group->properties; property->name; ++property)
            if (property->type == CBasicParser::eDataType_Spline)
                AddSplineProperty(property);
    }
}

void CSplineEditor::ResyncCurves()
{
    // An edit may replace the spline a slot holds, and SetCurveKind deletes the old one, so each
    // curve's cached pointer is read again from its slot.
    for (int i = 0; i < m_numSplines; ++i)
        m_curves[i].spline = *m_curves[i].slot;
    if (!m_currentCurve)
        return;
    const CSpline* spline = m_currentCurve->spline;
    // A node index past the end of the current spline, after a delete or a kind change, is
    // dropped.
    if (!spline || m_selectedNode >= spline->GetNumNodes())
        m_selectedNode = -1;
    const bool linear = spline && std::string(spline->GetTypeName()) == "linear";
    // The kind radio follows the current curve; a curve with no spline shows as smooth.
    m_toolbar->ToggleTool(linear ? ID_SPLINE_LINEAR : ID_SPLINE_SMOOTH, true);
}

void CSplineEditor::Edit(const wxString& name, const std::function<void()>& change)
{
    // The change runs inside the document's edit of the selected definition under the given step
    // name. The record pointer the document passes is ignored, since each change captures its own
    // pointers.
    m_document.EditSettings(m_document.GetSelection(), name, [&](void*) { change(); }, this, false);
}

void CSplineEditor::CreateTools(wxImageList* images)
{
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER | wxNO_BORDER);
    m_toolbar->SetToolBitmapSize(wxSize(EDITOR_IMAGE_SIZE, EDITOR_IMAGE_SIZE));
    m_propertyChoice = new wxComboBox(m_toolbar, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                      wxCB_READONLY | wxCB_SORT);
    m_curveChoice = new wxComboBox(m_toolbar, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxCB_READONLY | wxCB_SORT);
    m_toolbar->AddControl(m_propertyChoice);
    m_toolbar->AddControl(m_curveChoice);

    // A missing image list, or an index past its end, gives a blank bitmap of the tool size.
    auto picture = [images](int index) {
        if (images && index < images->GetImageCount())
            return images->GetBitmap(index);
        wxBitmap blank(EDITOR_IMAGE_SIZE, EDITOR_IMAGE_SIZE);
        return blank;
    };
    auto add = [&](int id, const char* text, int image, wxItemKind kind) {
        m_toolbar->AddTool(id, text, picture(image), wxNullBitmap, kind, text, text);
    };
    m_toolbar->AddSeparator();
    add(ID_SPLINE_LINEAR, "Linear Spline", IMAGE_SPLINE_LINEAR, wxITEM_RADIO);
    add(ID_SPLINE_SMOOTH, "Smooth Spline", IMAGE_SPLINE_SMOOTH, wxITEM_RADIO);
    m_toolbar->AddSeparator();
    add(ID_SPLINE_MOVE_NODES, "Node Edit Mode: Move Nodes", IMAGE_MOVE_NODES, wxITEM_RADIO);
    add(ID_SPLINE_ADD_NODES, "Node Edit Mode: Add Nodes", IMAGE_ADD_NODES, wxITEM_RADIO);
    add(ID_SPLINE_DELETE_NODES, "Node Edit Mode: Delete Nodes", IMAGE_DELETE_NODES, wxITEM_RADIO);
    m_toolbar->AddSeparator();
    add(ID_SPLINE_GRID, "Show Spline Grid", IMAGE_GRID, wxITEM_CHECK);
    add(ID_SPLINE_LEGEND, "Show Spline Legend", IMAGE_LEGEND, wxITEM_CHECK);
    add(ID_SPLINE_SNAP, "Snap to grid", IMAGE_SNAP, wxITEM_CHECK);
    m_toolbar->AddSeparator();
    add(ID_SPLINE_GRID_2, "Grid - /2 Subdivision", IMAGE_SUBDIVIDE_2, wxITEM_RADIO);
    add(ID_SPLINE_GRID_4, "Grid - /4 Subdivision", IMAGE_SUBDIVIDE_4, wxITEM_RADIO);
    add(ID_SPLINE_GRID_8, "Grid - /8 Subdivision", IMAGE_SUBDIVIDE_8, wxITEM_RADIO);
    add(ID_SPLINE_GRID_16, "Grid - /16 Subdivision", IMAGE_SUBDIVIDE_16, wxITEM_RADIO);
    m_toolbar->Realize();

    m_toolbar->ToggleTool(ID_SPLINE_MOVE_NODES, true);
    m_toolbar->ToggleTool(ID_SPLINE_GRID, true);
    m_toolbar->ToggleTool(ID_SPLINE_LEGEND, true);
    m_toolbar->ToggleTool(ID_SPLINE_SNAP, true);
    m_toolbar->ToggleTool(ID_SPLINE_GRID_8, true);

    Bind(wxEVT_TOOL, &CSplineEditor::OnTool, this, ID_SPLINE_LINEAR, ID_SPLINE_DELETE_NODES);
    m_propertyChoice->Bind(wxEVT_COMBOBOX, &CSplineEditor::OnPropertyChoice, this);
    m_curveChoice->Bind(wxEVT_COMBOBOX, &CSplineEditor::OnCurveChoice, this);
}

void CSplineEditor::ResetCurves()
{
    m_timeRange = 1.0f;
    m_valueRange = 1.0f;
    // The minima go with the ranges: labels of a cleared graph read 0..1.
    m_timeMin = 0.0f;
    m_valueMin = 0.0f;
    m_numSplines = 0;
    m_selectedNode = -1;
    // m_fillingChoices is raised around every change this class makes to a combo box, so
    // OnPropertyChoice and OnCurveChoice act only on choices made by the user.
    m_fillingChoices = true;
    m_curveChoice->Clear();
    m_fillingChoices = false;
    // Leaves no current curve and disables the two kind tools.
    SelectCurve(-1);
    Redraw();
}

void CSplineEditor::ClearSplines()
{
    m_fillingChoices = true;
    m_propertyChoice->Clear();
    m_fillingChoices = false;
    m_propertyMap.clear();
    ResetCurves();
}

void CSplineEditor::AddSplineProperty(const ParserProperty* property)
{
    ASSERT_RETURN(property);
    ASSERT_RETURN(property->name);
    const wxString name = property->name;
    m_fillingChoices = true;
    // A property of the same name replaces the listed one instead of doubling it.
    if (m_propertyChoice->FindString(name, true) == wxNOT_FOUND)
        m_propertyChoice->Append(name);
    // The map is keyed by the name's UTF-8 bytes; a later property of the same name takes over the
    // entry.
    m_propertyMap[property->name] = property;
    // Each added property becomes the selected one, so after ShowSystem the last spline property
    // found is the one shown.
    m_propertyChoice->SetStringSelection(name);
    m_fillingChoices = false;
    SelectProperty(name);
}

void CSplineEditor::SelectProperty(const wxString& name)
{
    // The name goes back to UTF-8 to match the map's keys. An unknown name, a property that is not
    // a spline or a missing data source asserts and returns.
    auto it = m_propertyMap.find(std::string(name.utf8_str().data()));
    ASSERT_RETURN(it != m_propertyMap.end());
    const ParserProperty* property = it->second;
    ASSERT_RETURN(property->type == CBasicParser::eDataType_Spline);
    ASSERT_RETURN(m_dataSource != NULL);

    ResetCurves();

    const CurveSet* set = nullptr;
    for (const CurveSet& candidate : CURVE_SETS)
        if (SameHint(property->hint, candidate.hint))
            set = &candidate;
    const char* const* names = set ? set->names : nullptr;
    const float(*colors)[3] = set ? set->colours : nullptr;
    // Curve i is the i-th pointer of the property: step by the pointer's size.
    CSpline** dataArray =
        set ? reinterpret_cast<CSpline**>(static_cast<char*>(m_dataSource) + property->offset) : nullptr;
    ASSERT_RETURN(names && colors && dataArray);
    const int count = set->count;
    // The property must hold exactly as many curves as its set names.
    ASSERT_RETURN(count==property->count);

    // Time always spans 0..1; the value labels take the set's range and minimum.
    m_timeRange = 1.0f;
    m_timeMin = 0.0f;
    m_valueRange = set->valueRange;
    m_valueMin = set->valueMin;
    for (int i = 0; i < count; ++i)
        AddCurve(names[i], dataArray + i, colors[i]);
}

void CSplineEditor::AddCurve(const wxString& name, CSpline** slot, const float colour[3])
{
    ASSERT_RETURN(m_numSplines<SPLINEEDITOR_MAX_SPLINES);
    // Each curve keeps the address of its pointer in the record, so it can see replacements, and a
    // cached copy of that pointer for drawing and hit tests.
    SplineEditorCurve& curve = m_curves[m_numSplines];
    curve.slot = slot;
    curve.spline = *slot;
    for (int i = 0; i < 3; ++i)
        curve.colour[i] = colour[i];
    curve.name = name;
    ++m_numSplines;

    m_fillingChoices = true;
    // The curve list is rebuilt on each add, and the combo box sorts it, so its order need not
    // match m_curves.
    m_curveChoice->Clear();
    for (int i = 0; i < m_numSplines; ++i)
        m_curveChoice->Append(m_curves[i].name);
    m_fillingChoices = false;
    // The newest curve becomes current, so after SelectProperty the property's last curve is the
    // one edited.
    SelectCurve(m_numSplines - 1);
}

void CSplineEditor::SelectCurve(int index)
{
    ASSERT_RETURN(index>=-1 && index<m_numSplines);
    m_fillingChoices = true;
    if (index == -1) {
        m_currentCurve = nullptr;
        m_curveChoice->SetSelection(wxNOT_FOUND);
        m_toolbar->EnableTool(ID_SPLINE_LINEAR, false);
        m_toolbar->EnableTool(ID_SPLINE_SMOOTH, false);
    } else {
        m_currentCurve = &m_curves[index];
        // Selected by name, because the sorted combo box order differs from the curve index.
        m_curveChoice->SetStringSelection(m_currentCurve->name);
        m_toolbar->EnableTool(ID_SPLINE_LINEAR, true);
        m_toolbar->EnableTool(ID_SPLINE_SMOOTH, true);
        const bool linear =
            m_currentCurve->spline && std::string(m_currentCurve->spline->GetTypeName()) == "linear";
        m_toolbar->ToggleTool(linear ? ID_SPLINE_LINEAR : ID_SPLINE_SMOOTH, true);
    }
    m_fillingChoices = false;
    Redraw();
}

void CSplineEditor::SetCurveKind(bool smooth)
{
    ASSERT_RETURN(m_currentCurve);
    CSpline** slot = m_currentCurve->slot;
    Edit(smooth ? "Smooth Spline" : "Linear Spline", [slot, smooth] {
        CSpline* old = *slot;
        CSpline* replacement = nullptr;
        if (old)
            replacement = smooth ? static_cast<CSpline*>(new CQuadraticSpline(*old)) : new CLinearSpline(*old);
        else
            replacement = smooth ? static_cast<CSpline*>(new CQuadraticSpline) : new CLinearSpline;
        // The record owns its curves: the copy takes the old one's place there.
        delete old;
        *slot = replacement;
    });
    // The document's edit notice has read the new curve into the record.
    m_selectedNode = -1;
}

void CSplineEditor::OnTool(wxCommandEvent& event)
{
    const int id = event.GetId();
    switch (id) {
    case ID_SPLINE_LINEAR:
    case ID_SPLINE_SMOOTH:
        // Choosing a kind while no curve is current changes nothing.
        if (m_currentCurve)
            SetCurveKind(id == ID_SPLINE_SMOOTH);
        break;
    case ID_SPLINE_MOVE_NODES:
    case ID_SPLINE_ADD_NODES:
    case ID_SPLINE_DELETE_NODES:
        m_editMode = id;
        break;
    case ID_SPLINE_GRID:
        // Check tools report their new state through the toolbar.
        m_showGrid = m_toolbar->GetToolState(id);
        break;
    case ID_SPLINE_LEGEND:
        m_showLegend = m_toolbar->GetToolState(id);
        break;
    case ID_SPLINE_SNAP:
        m_snap = m_toolbar->GetToolState(id);
        break;
    case ID_SPLINE_GRID_2:
    case ID_SPLINE_GRID_4:
    case ID_SPLINE_GRID_8:
    case ID_SPLINE_GRID_16: {
        // 2 << offset doubles with each step from ID_SPLINE_GRID_2: offset 0 gives 2 cells and
        // offset 3 gives 16. Both axes get the same count.
        const int cells = 2 << (id - ID_SPLINE_GRID_2);
        m_gridX = m_gridY = cells;
        break;
    }
    default:
        ASSERTMSG(false, "Invalid radio selection value for grid size tool group.");
        break;
    }
    Redraw();
}

void CSplineEditor::OnPropertyChoice(wxCommandEvent&)
{
    if (m_fillingChoices)
        return;
    SelectProperty(m_propertyChoice->GetValue());
}

void CSplineEditor::OnCurveChoice(wxCommandEvent&)
{
    if (m_fillingChoices)
        return;
    const wxString name = m_curveChoice->GetValue();
    // The name is looked up because the combo box's sorted index is not the curve index.
    for (int i = 0; i < m_numSplines; ++i)
        if (m_curves[i].name == name) {
            SelectCurve(i);
            return;
        }
    ASSERTMSG(false, "Invalid spline name in combo box.");
}

void CSplineEditor::MapPoint(int x, int y, int w, int h, float& time, float& value) const
{
    // Snapping rounds to half a grid cell. For w = 400 and 8 cells, hx = 25, so x = 37 gives 1.48,
    // rounded to 1, which is time 25 / 400 = 0.0625. The value is snapped the same way, then
    // flipped.
    if (m_snap && w > 0 && h > 0) {
        const float hx = static_cast<float>(w) / m_gridX / 2.0f;
        const float hy = static_cast<float>(h) / m_gridY / 2.0f;
        time = hx * Nearest(x / hx) / w;
        value = 1.0f - hy * Nearest(y / hy) / h;
        return;
    }
    // Without snapping, pixel 0 maps to 0 and the last pixel to 1; y is flipped, so the top row is
    // value 1.
    time = x / Span(w);
    value = 1.0f - y / Span(h);
}

int CSplineEditor::HitNode(int x, int y, int w, int h) const
{
    if (!m_currentCurve || !m_currentCurve->spline)
        return -1;
    const float tx = x / Span(w), ty = 1.0f - y / Span(h);
    // The hit box reaches SPLINEEDITOR_HIT_PIXELS on each side, converted into graph units per
    // axis; the first node inside it, in node order, wins.
    const float boxX = SPLINEEDITOR_HIT_PIXELS / Span(w), boxY = SPLINEEDITOR_HIT_PIXELS / Span(h);
    const CSpline* spline = m_currentCurve->spline;
    for (int i = 0; i < spline->GetNumNodes(); ++i) {
        const SplineNode node = spline->GetNode(i);
        // Only the first component of a node's value is drawn and hit-tested.
        if (std::fabs(tx - node.time) <= boxX && std::fabs(ty - node.value.x) <= boxY)
            return i;
    }
    return -1;
}

int CSplineEditor::HitCurve(int x, int y, int w, int h) const
{
    const float tx = x / Span(w), ty = 1.0f - y / Span(h);
    // A curve is hit when its value at the pointer's time lies within the box vertically; curves
    // are tried in index order and the first hit wins.
    const float box = SPLINEEDITOR_HIT_PIXELS / Span(h);
    for (int i = 0; i < m_numSplines; ++i)
        if (m_curves[i].spline && std::fabs(m_curves[i].spline->Evaluate(tx).x - ty) < box)
            return i;
    return -1;
}

void CSplineEditor::OnGraphMouse(CTexturePreviewCanvas* canvas, wxMouseEvent& event)
{
    // Taken before handling, so a motion that finds the button released and ends the press still
    // redraws.
    const bool wasDown = m_mouseDown;
    HandleGraphMouse(canvas, event);
    // Presses, releases and drags may change the graph; a move with no button
    // down changes nothing.
    if (event.GetEventType() != wxEVT_MOTION || wasDown || m_mouseDown)
        Redraw();
}

void CSplineEditor::HandleGraphMouse(CTexturePreviewCanvas* canvas, wxMouseEvent& event)
{
    const int x = event.GetX(), y = event.GetY();
    const int w = canvas->GetWidth(), h = canvas->GetHeight();
    const wxEventType type = event.GetEventType();

    if (type == wxEVT_LEFT_DOWN) {
        // A second press without a release is ignored.
        if (m_mouseDown)
            return;
        m_mouseDown = true;
        // In add mode a press adds one node at the mapped point and does nothing else. Later
        // motions move nothing, since no node is grabbed.
        if (m_editMode == ID_SPLINE_ADD_NODES && m_currentCurve) {
            CSpline* spline = m_currentCurve->spline;
            if (!spline || spline->GetNumNodes() >= SPLINE_MAX_NODES)
                return; // a full curve refuses silently
            float t, v;
            MapPoint(x, y, w, h, t, v);
            // The new node holds v in its first value component and zero in the other two.
            Edit("Add Node", [spline, t, v] { spline->AddNode(t, SplineValue{v, 0.0f, 0.0f}); });
            return;
        }
        // A press tries the current curve's nodes first. When it misses, it may switch to a curve
        // under the pointer and try that curve's nodes, so one click can select a curve and grab
        // its node.
        m_selectedNode = HitNode(x, y, w, h);
        if (m_selectedNode == -1) {
            const int curve = HitCurve(x, y, w, h);
            if (curve != -1) {
                SelectCurve(curve);
                m_selectedNode = HitNode(x, y, w, h);
            }
        }
        // The whole drag, however many moves, is one step.
        if (m_editMode == ID_SPLINE_MOVE_NODES && m_selectedNode != -1)
            m_document.BeginSettingsDrag(m_document.GetSelection(), "Move Node");
    } else if (type == wxEVT_LEFT_UP) {
        // A release ends the settings drag before anything else, so a move's step is closed before
        // a delete records its own.
        m_document.EndSettingsDrag();
        // Deleting needs the press and the release on the same node; sliding off the node before
        // releasing cancels the delete.
        if (m_editMode == ID_SPLINE_DELETE_NODES && m_currentCurve && m_currentCurve->spline &&
            m_selectedNode != -1 && HitNode(x, y, w, h) == m_selectedNode) {
            CSpline* spline = m_currentCurve->spline;
            const int node = m_selectedNode;
            Edit("Delete Node", [spline, node] { spline->RemoveNode(node); });
        }
        m_mouseDown = false;
        m_selectedNode = -1;
    } else if (type == wxEVT_MOTION) {
        // A motion with the left button up while a press is still recorded ends that press and its
        // drag here, as a release would, but never deletes.
        if (!event.LeftIsDown()) {
            if (m_mouseDown)
                m_document.EndSettingsDrag();
            m_mouseDown = false;
            m_selectedNode = -1;
        }
        if (m_editMode != ID_SPLINE_MOVE_NODES || m_selectedNode == -1 || !m_mouseDown || !m_currentCurve ||
            !m_currentCurve->spline)
            return;
        CSpline* spline = m_currentCurve->spline;
        if (m_selectedNode >= spline->GetNumNodes())
            return;
        float t, v;
        MapPoint(x, y, w, h, t, v);
        const int last = spline->GetNumNodes() - 1;
        // A moved node stays between its neighbours' times, and the end nodes stay within 0..1, so
        // dragging never reorders nodes. With nodes at 0.2, 0.4 and 0.6, dragging the middle one
        // to 0.9 stops it at 0.6.
        const float low = m_selectedNode == 0 ? 0.0f : spline->GetNode(m_selectedNode - 1).time;
        const float high = m_selectedNode == last ? 1.0f : spline->GetNode(m_selectedNode + 1).time;
        SplineNode node = spline->GetNode(m_selectedNode);
        // Only the first value component follows the pointer, clamped to 0..1; the other
        // components keep the node's own values.
        node.value.x = Clamp(v, 0.0f, 1.0f);
        spline->MoveNode(m_selectedNode, Clamp(t, low, high), node.value);
        m_document.SettingsDragged(this);
    }
}

void CSplineEditor::RenderGraph(CTexturePreviewCanvas* canvas)
{
    const int w = canvas->GetWidth(), h = canvas->GetHeight();
    CanvasFrame_BeginPanel(canvas, 0.0f, 0.0f, 0.0f, 0.0f);
    States().SetLighting(false);
    States().SetCullFace(false);

    if (m_showGrid)
        DrawGrid(w, h);
    // The other curves are drawn first, from the last index down, and the current one last, so it
    // lies on top with its nodes.
    for (int i = m_numSplines - 1; i >= 0; --i)
        if (&m_curves[i] != m_currentCurve)
            DrawCurve(m_curves[i], false, w, h);
    if (m_currentCurve)
        DrawCurve(*m_currentCurve, true, w, h);
    if (m_showLegend)
        DrawLegend(w, h);
}

// Lines and points draw untextured with no program and no blending. Text
// draws through the font's shader, whose passes may leave another texture
// unit active: every unit is switched off, ending on unit 0, where "texturing
// on" afterwards applies.
static void PlainDrawing()
{
    StateManager& states = States();
    states.UseProgram(0);
    states.UnbindAllTextures();
    // Without multitexture only unit 0 is reset.
    const int units = states.Caps().multitexture ? STATEMANAGER_MAX_TEXTURE_UNITS : 1;
    for (int i = units - 1; i >= 0; --i) {
        states.SetActiveTexture(GL_TEXTURE0_ARB + i);
        states.SetTexture2D(false);
    }
    states.SetBlend(false);
}

void CSplineEditor::DrawGrid(int w, int h)
{
    const GLFunctions& gl = GL();
    PlainDrawing();
    const float cw = static_cast<float>(w) / m_gridX, ch = static_cast<float>(h) / m_gridY;

    gl.LineWidth(1.0f);
    gl.Color3f(0.1f, 0.1f, 0.5f);
    gl.Begin(GL_LINES);
    // Thin lines mark the cell centres, where snapped points can also land; thick lines mark the
    // inner cell edges and leave out the canvas border.
    for (int i = 0; i < m_gridX; ++i) {
        gl.Vertex2f((i + 0.5f) * cw, 0.0f);
        gl.Vertex2f((i + 0.5f) * cw, static_cast<float>(h));
    }
    for (int j = 0; j < m_gridY; ++j) {
        gl.Vertex2f(0.0f, (j + 0.5f) * ch);
        gl.Vertex2f(static_cast<float>(w), (j + 0.5f) * ch);
    }
    gl.End();

    gl.LineWidth(2.0f);
    gl.Color3f(0.1f, 0.1f, 0.6f);
    gl.Begin(GL_LINES);
    for (int i = 1; i < m_gridX; ++i) {
        gl.Vertex2f(i * cw, 0.0f);
        gl.Vertex2f(i * cw, static_cast<float>(h));
    }
    for (int j = 1; j < m_gridY; ++j) {
        gl.Vertex2f(0.0f, j * ch);
        gl.Vertex2f(static_cast<float>(w), j * ch);
    }
    gl.End();
    gl.LineWidth(1.0f);

    CFont* font = ::GetFont(GRAPH_FONT); // wxWindow::GetFont hides it here
    States().SetTexture2D(true);
    gl.Color3f(0.8f, 0.4f, 0.1f);
    // Time labels sit along the bottom edge at each cell's left; with 4 cells they read 0.00,
    // 0.25, 0.50 and 0.75.
    for (int i = 0; i < m_gridX; ++i)
        DrawText(font, i * cw + 2.0f, h - LABEL_GLYPH, LABEL_GLYPH, LABEL_GLYPH, "%.2f",
                 static_cast<float>(i) / m_gridX * m_timeRange + m_timeMin);
    // Value labels skip row 0 and scale into the set's range: with 8 cells, the fourth label reads
    // 4 / 8 * 255 = 127.50 for the colour set and 0.00 for the offset set.
    for (int j = 1; j < m_gridY; ++j)
        DrawText(font, 2.0f, h - j * ch - 14.0f, LABEL_GLYPH, LABEL_GLYPH, "%.2f",
                 static_cast<float>(j) / m_gridY * m_valueRange + m_valueMin);
}

void CSplineEditor::DrawCurve(const SplineEditorCurve& curve, bool current, int w, int h)
{
    const GLFunctions& gl = GL();
    if (!curve.spline)
        return;
    PlainDrawing();
    gl.Color3fv(curve.colour);
    gl.LineWidth(3.0f);
    gl.Begin(GL_LINE_STRIP);
    // One vertex per pixel column, sampling time i / (w - 1), so the strip reaches time 1 at the
    // last column.
    for (int i = 0; i < w; ++i) {
        const float v = curve.spline->Evaluate(i / Span(w)).x;
        gl.Vertex2f(static_cast<float>(i), (1.0f - v) * h);
    }
    gl.End();
    gl.LineWidth(1.0f);

    // Only the current curve shows its nodes, in red, with the grabbed node drawn again in yellow
    // over them.
    if (current) {
        gl.PointSize(NODE_POINT_SIZE);
        gl.Color3f(1.0f, 0.2f, 0.2f);
        gl.Begin(GL_POINTS);
        for (int i = 0; i < curve.spline->GetNumNodes(); ++i) {
            const SplineNode node = curve.spline->GetNode(i);
            gl.Vertex2f(w * node.time, (1.0f - node.value.x) * h);
        }
        gl.End();
        // The index is checked against this curve's node count, since it may still name a node
        // that was removed.
        if (m_selectedNode != -1 && m_selectedNode < curve.spline->GetNumNodes()) {
            const SplineNode node = curve.spline->GetNode(m_selectedNode);
            gl.Color3f(0.8f, 0.8f, 0.2f);
            gl.Begin(GL_POINTS);
            gl.Vertex2f(w * node.time, (1.0f - node.value.x) * h);
            gl.End();
        }
        gl.PointSize(1.0f);
    }
    States().SetTexture2D(true);
}

void CSplineEditor::DrawLegend(int w, int h)
{
    const GLFunctions& gl = GL();
    (void)w;
    const int n = m_numSplines;
    // The legend box sits at the bottom left, LEGEND_LINE pixels per curve plus 2: three curves
    // give a 56-pixel box that reaches the bottom edge.
    const float top = static_cast<float>(h - (LEGEND_LINE * n + 2));
    PlainDrawing();
    // The box is blended in as black at three-quarters opacity over the graph.
    States().SetBlend(true);
    States().SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Color4f(0.0f, 0.0f, 0.0f, 0.75f);
    gl.Begin(GL_QUADS);
    gl.Vertex2f(0.0f, top);
    gl.Vertex2f(0.0f, top + LEGEND_LINE * n + 2);
    gl.Vertex2f(static_cast<float>(LEGEND_WIDTH), top + LEGEND_LINE * n + 2);
    gl.Vertex2f(static_cast<float>(LEGEND_WIDTH), top);
    gl.End();

    CFont* font = ::GetFont(GRAPH_FONT); // wxWindow::GetFont hides it here
    States().SetTexture2D(true);
    for (int i = 0; i < n; ++i) {
        gl.Color3fv(m_curves[i].colour);
        // Entries are numbered from 0 in curve order, each in its curve's colour.
        DrawText(font, 2.0f, top + 2.0f + LEGEND_LINE * i, LEGEND_GLYPH, LEGEND_GLYPH, "%i) %s", i,
                 static_cast<const char*>(m_curves[i].name.utf8_str()));
    }
}
