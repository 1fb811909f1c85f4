/*
 * Draws the document's particle systems as a scrollable list of rows on a preview canvas and turns
 * mouse, key and context-menu input into document commands. Each row shows a box filled by the
 * system's shader (or left black), followed by its index, type name and particle count, and the
 * selected row gets a different fill. Every document notification only asks for a repaint, so the
 * rows are always rebuilt from the document when drawn. Clicks and the context menu change the
 * selection first, and RunCommand then acts on whatever is selected.
 */
#include "systemsdock.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "canvasframe.h"
#include "effectdocument.h"
#include "frame.h"
#include "gui/font.h"
#include "renderer/renderer.h"
#include "gl/statemanager.h"
#include "shader/shadermanager.h"
#include "texturepreviewcanvas.h"

namespace {

const char* const SYSTEMSDOCK_FONT = "fonts/normal_bold.font";
const float GLYPH_SIZE = 16.0f;   // pixels of a font cell
const float TEXT_X = 72.0f;       // left edge of the text lines
// Top offsets of the three text lines within a row; a row ends at SYSTEMSDOCK_ROW_HEIGHT.
const float TEXT_LINES[3] = {4.0f, 22.0f, 40.0f}; // from the row's top

} // namespace

CSystemsDock::CSystemsDock(CMainFrame* parent, CEffectDocument& document)
    : CDockWindow(parent, wxID_ANY, "Systems", wxDefaultPosition, wxDefaultSize, "Systems"), m_document(document)
{
    wxPanel* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                                 "panel");
    m_canvas = new CTexturePreviewCanvas(panel, parent->GetPreview());
    m_canvas->SetScrollPageSize(1, SYSTEMSDOCK_ROW_HEIGHT);
    m_canvas->SetAnimated(true);
    m_canvas->SetRenderCallback(this, &CSystemsDock::Render);
    m_canvas->SetMouseCallback(this, &CSystemsDock::OnMouse);
    m_canvas->Bind(wxEVT_KEY_DOWN, &CSystemsDock::OnKey, this);
    m_canvas->Bind(wxEVT_CONTEXT_MENU, &CSystemsDock::OnContextMenu, this);
    // The context menu's commands come to the canvas that showed it.
    m_canvas->Bind(wxEVT_MENU, &CSystemsDock::OnMenu, this, ID_REMOVE_SYSTEM, ID_MOVE_SYSTEM_DOWN);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_canvas, 1, wxEXPAND);
    panel->SetSizer(sizer);
    SetClient(panel);
    // Registered last, because every callback uses m_canvas, which must exist by then.
    m_document.AddListener(this);
}

CSystemsDock::~CSystemsDock()
{
    // Stops the document from calling into a dock that no longer exists.
    m_document.RemoveListener(this);
}

void CSystemsDock::OnEffectReplaced()
{
    // The false passed to Refresh skips erasing the background; the next frame repaints every
    // visible row anyway.
    m_canvas->Refresh(false);
}

void CSystemsDock::OnSystemsChanged()
{
    m_canvas->Refresh(false);
}

void CSystemsDock::OnDefinitionEdited(int, CEffectDocumentListener*, bool)
{
    m_canvas->Refresh(false);
}

void CSystemsDock::OnSelectionChanged(int)
{
    m_canvas->Refresh(false);
}

int CSystemsDock::RowAt(int y, int scroll) const
{
    // For rows H pixels tall, y = 5 and scroll = 2H give content 2H + 5, so row 2; that becomes -1
    // when the document has two systems or fewer.
    const int content = y + scroll;
    // Above the first row (never from a click, the canvas starts at 0) is no row either.
    if (content < 0)
        return -1;
    const int row = content / SYSTEMSDOCK_ROW_HEIGHT;
    return row < m_document.GetNumSystems() ? row : -1;
}

void CSystemsDock::Render(CTexturePreviewCanvas* canvas)
{
    const int w = canvas->GetWidth(), h = canvas->GetHeight();
    const int count = m_document.GetNumSystems();
    // The content size first: it may clamp the offset this frame draws with.
    canvas->SetVirtualSize(-1, SYSTEMSDOCK_ROW_HEIGHT * count);
    const int scroll = canvas->GetScrollY();

    GL().Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    CanvasFrame_BeginPanel(canvas, 0.25f, 0.25f, 0.25f, 0.25f);

    // Row i covers content pixels [iH, iH + H), where H is the row height. Rows wholly above the
    // scroll offset are skipped, and the loop stops after drawing the first row that reaches past
    // the bottom edge (h + scroll).
    for (int i = 0; i < count; ++i) {
        const int y = SYSTEMSDOCK_ROW_HEIGHT * i;
        if (scroll >= y + SYSTEMSDOCK_ROW_HEIGHT)
            continue;
        DrawRow(i, static_cast<float>(y), static_cast<float>(w));
        if (h + scroll < y + SYSTEMSDOCK_ROW_HEIGHT)
            break;
    }
}

void CSystemsDock::DrawRow(int index, float y, float width)
{
    const GLFunctions& gl = GL();
    StateManager& states = States();
    Renderer& renderer = Renderer::GetInstance();
    const ParticleEffectSystem* system = m_document.GetSystem(index);

    // Reset for every row so that each one starts untextured and unblended, whatever the previous
    // row's shader drawing left behind.
    states.UnbindAllTextures();
    states.UseProgram(0);
    states.SetDepthTest(false);
    states.SetBlend(false);
    states.SetTexture2D(false);

    const float rowPosition[2] = {0.0f, y};
    const float rowSize[2] = {width, static_cast<float>(SYSTEMSDOCK_ROW_HEIGHT)};
    // The same quad is drawn twice: filled with the row colour, then outlined in black in line
    // mode. Width and mode are set back to 1 and fill afterwards.
    if (index == m_document.GetSelection())
        gl.Color3f(0.4f, 0.2f, 0.0f);
    else
        gl.Color3f(0.3f, 0.3f, 0.3f);
    renderer.DrawQuad(rowPosition, rowSize);
    gl.Color3f(0.0f, 0.0f, 0.0f);
    gl.LineWidth(2.0f);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    renderer.DrawQuad(rowPosition, rowSize);
    gl.LineWidth(1.0f);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    const float thumbPosition[2] = {static_cast<float>(SYSTEMSDOCK_MARGIN), y + SYSTEMSDOCK_MARGIN};
    const float thumbSize[2] = {static_cast<float>(SYSTEMSDOCK_THUMB_SIZE),
                                static_cast<float>(SYSTEMSDOCK_THUMB_SIZE)};
    // Still drawn in black, so the box stays a black square whenever no shader is drawn over it.
    renderer.DrawQuad(thumbPosition, thumbSize);

    states.SetTexture2D(true);
    // A row without a system or definition shows only its background and black box, with no text.
    if (!system || !system->definition)
        return;
    // Find, not Get: a name no script defines stays a black square instead of
    // becoming a texture shader that would load (or miss) a file every frame.
    if (Shader* shader = Shaders().FindShader(system->definition->GetShader().c_str()))
        renderer.DrawShaderRect(shader, thumbPosition, thumbSize);

    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    CFont* font = ::GetFont(SYSTEMSDOCK_FONT);
    DrawText(font, TEXT_X, y + TEXT_LINES[0], GLYPH_SIZE, GLYPH_SIZE, "^15System ID: ^6%i", index);
    DrawText(font, TEXT_X, y + TEXT_LINES[1], GLYPH_SIZE, GLYPH_SIZE, "^15Type: ^6%s", system->type->systemName);
    DrawText(font, TEXT_X, y + TEXT_LINES[2], GLYPH_SIZE, GLYPH_SIZE, "^15Particles: ^6%i",
             system->definition->GetNumParticles());
}

void CSystemsDock::OnMouse(CTexturePreviewCanvas* canvas, wxMouseEvent& event)
{
    if (event.GetEventType() != wxEVT_LEFT_DOWN)
        return;
    // A click below the last row passes -1 to Select.
    m_document.Select(RowAt(event.GetY(), canvas->GetScrollY()));
    // Keys (Delete) come to the list once it was clicked.
    canvas->SetFocus();
}

bool CSystemsDock::RunCommand(int id)
{
    const int selected = m_document.GetSelection();
    // With no selection, or for an id not handled below, nothing happens and false comes back;
    // otherwise the result is the document's answer.
    if (selected == -1)
        return false;
    switch (id) {
    case ID_REMOVE_SYSTEM:
        return m_document.RemoveSystem(selected);
    case ID_DUPLICATE_SYSTEM:
        return m_document.DuplicateSystem(selected);
    case ID_MOVE_SYSTEM_UP:
        // The context menu enables the moves only when the target row exists; the index is passed
        // on unchecked here.
        return m_document.MoveSystem(selected, selected - 1);
    case ID_MOVE_SYSTEM_DOWN:
        return m_document.MoveSystem(selected, selected + 1);
    default:
        return false;
    }
}

void CSystemsDock::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Only an unmodified Delete is handled. Every other key is skipped so that it travels on to
    // other handlers.
    if ((key == WXK_DELETE || key == WXK_NUMPAD_DELETE) && !event.HasAnyModifiers()) {
        RunCommand(ID_REMOVE_SYSTEM);
        return;
    }
    event.Skip();
}

void CSystemsDock::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint position = event.GetPosition();
    // A menu key press has no position: the menu opens at the list's corner.
    position = position == wxDefaultPosition ? wxPoint(0, 0) : m_canvas->ScreenToClient(position);
    const int row = RowAt(position.y, m_canvas->GetScrollY());
    // A right-click on a row selects that row first, so the menu acts on it. A click on empty
    // space keeps the current selection.
    if (row != -1)
        m_document.Select(row);
    const int selected = m_document.GetSelection();
    const int count = m_document.GetNumSystems();
    wxMenu menu;
    // Duplicating is disabled once the effect already holds PARTICLE_EFFECT_MAX_SYSTEMS systems.
    menu.Append(ID_DUPLICATE_SYSTEM, "&Duplicate")->Enable(selected != -1 && count < PARTICLE_EFFECT_MAX_SYSTEMS);
    menu.Append(ID_MOVE_SYSTEM_UP, "Move &Up")->Enable(selected > 0);
    menu.Append(ID_MOVE_SYSTEM_DOWN, "Move Do&wn")->Enable(selected != -1 && selected < count - 1);
    menu.AppendSeparator();
    menu.Append(ID_REMOVE_SYSTEM, "&Remove")->Enable(selected != -1);
    m_canvas->PopupMenu(&menu, position);
}

void CSystemsDock::OnMenu(wxCommandEvent& event)
{
    // Reached only for ids in the range bound in the constructor, ID_REMOVE_SYSTEM to
    // ID_MOVE_SYSTEM_DOWN.
    RunCommand(event.GetId());
}
