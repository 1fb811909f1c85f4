/*
 * Runs the docking layer on a wxAuiManager: each dock window is a named pane, and a host is the
 * innermost first-row dock on its side. Host depths and per-window wanted lengths are stored here
 * and pushed into pane best sizes, dock proportions and dock sizes by UpdateLayout, which must
 * follow DockWindow calls made with layOut false. Measurements read the live docks and fall back
 * to stored values while a host is pending or has no dock.
 */
#include "docking/layoutmanager.h"

#include <algorithm>

#include <wx/frame.h>

namespace {

struct DefaultHost {
    const char* name;
    int direction;
};

const DefaultHost s_defaultHosts[] = {
    {"TopHost", wxAUI_DOCK_TOP},
    {"BottomHost", wxAUI_DOCK_BOTTOM},
    {"LeftHost", wxAUI_DOCK_LEFT},
    {"RightHost", wxAUI_DOCK_RIGHT},
};

const int FLOAT_CASCADE = 32;                 // pixels between new floating frames
const wxSize FLOAT_FALLBACK_SIZE(320, 360);   // for windows created without a size
const int FLOAT_UNSIZED = 100;                 // pixels; a window smaller either way was made at the toolkit's default

} // namespace

// m_docks is the manager's own dock list; null means no dock matches, and callers then use the
// host's stored sizes or keep it pending.
wxAuiDockInfo* CLayoutManager::CPaneManager::FindDock(int direction)
{
    // Windows a host docks itself sit in the innermost layer's first row; that
    // dock's depth is the host's area.
    for (size_t i = 0; i < m_docks.GetCount(); ++i) {
        wxAuiDockInfo& dock = m_docks[i];
        if (dock.dock_direction == direction && dock.dock_layer == 0 && dock.dock_row == 0)
            return &dock;
    }
    return nullptr;
}

CLayoutManager::CLayoutManager(wxFrame* frame) : m_frame(frame)
{
    m_aui.SetManagedWindow(frame);
}

CLayoutManager::~CLayoutManager()
{
    m_aui.UnInit();
}

void CLayoutManager::AddDefaultHosts()
{
    for (const DefaultHost& host : s_defaultHosts)
        m_hosts.push_back(std::make_unique<CDockHost>(this, host.name, host.direction, DOCKHOST_DEFAULT_AREA));
}

CDockHost* CLayoutManager::FindHost(const wxString& name) const
{
    for (const auto& host : m_hosts)
        if (host->GetName() == name)
            return host.get();
    return nullptr;
}

CDockHost* CLayoutManager::HostOfDirection(int direction) const
{
    for (const auto& host : m_hosts)
        if (host->GetDirection() == direction)
            return host.get();
    return nullptr;
}

bool CLayoutManager::IsAlongVertical(const CDockHost* host) const
{
    return host->GetDirection() == wxAUI_DOCK_LEFT || host->GetDirection() == wxAUI_DOCK_RIGHT;
}

void CLayoutManager::AddDockWindow(CDockWindow* window)
{
    // The index cascades each new floating frame: the third window (index 2) is placed 96 pixels
    // right of and below the frame's screen corner.
    const int index = static_cast<int>(m_windows.size());
    wxSize size = window->GetSize();
    // The toolkit makes a panel of the default size a few pixels large: far
    // too small to show a list, a grid or a graph when it first floats.
    if (size.x < FLOAT_UNSIZED || size.y < FLOAT_UNSIZED)
        size = FLOAT_FALLBACK_SIZE;
    const wxPoint origin = m_frame->GetScreenPosition();
    wxAuiPaneInfo pane;
    pane.Name(window->GetName())
        .Caption(window->GetTitle())
        .MinSize(window->GetMinSize())
        .FloatingSize(size)
        .FloatingPosition(origin + wxPoint(FLOAT_CASCADE * (index + 1), FLOAT_CASCADE * (index + 1)))
        .Float()
        .Hide();
    m_aui.AddPane(window, pane);
    m_windows.push_back(window);
    // m_dockAreas stays parallel to m_windows by index, starting at 0, the even share.
    m_dockAreas.push_back(0);
}

CDockWindow* CLayoutManager::FindDockWindow(const wxString& name) const
{
    for (CDockWindow* window : m_windows)
        if (window->GetName() == name)
            return window;
    return nullptr;
}

void CLayoutManager::SetCentralPane(const wxString& title, wxWindow* client)
{
    // The central pane is named by its title and is not in m_windows, so hosts, the layout file
    // and dock areas never see it.
    m_aui.AddPane(client, wxAuiPaneInfo().Name(title).Caption(title).CenterPane().CaptionVisible(true));
    m_aui.Update();
}

wxAuiPaneInfo& CLayoutManager::Pane(const CDockWindow* window) const
{
    return m_aui.GetPane(const_cast<CDockWindow*>(window));
}

void CLayoutManager::ShowWindow(CDockWindow* window, bool show)
{
    Pane(window).Show(show);
    m_aui.Update();
}

bool CLayoutManager::IsWindowShown(const CDockWindow* window) const
{
    const wxAuiPaneInfo& pane = Pane(window);
    return pane.IsOk() && pane.IsShown();
}

CDockHost* CLayoutManager::GetWindowHost(const CDockWindow* window) const
{
    const wxAuiPaneInfo& pane = Pane(window);
    if (!pane.IsOk() || pane.IsFloating())
        return nullptr;
    return HostOfDirection(pane.dock_direction);
}

std::vector<CDockWindow*> CLayoutManager::GetHostWindows(const CDockHost* host) const
{
    std::vector<CDockWindow*> windows;
    for (CDockWindow* window : m_windows)
        if (GetWindowHost(window) == host)
            windows.push_back(window);
    // Order along the host: outer layers and later rows after the first row.
    std::stable_sort(windows.begin(), windows.end(), [this](const CDockWindow* a, const CDockWindow* b) {
        // Comparing layer, then row, then position gives the order along the host; stable_sort
        // keeps m_windows order on ties.
        const wxAuiPaneInfo& pa = Pane(a);
        const wxAuiPaneInfo& pb = Pane(b);
        if (pa.dock_layer != pb.dock_layer)
            return pa.dock_layer < pb.dock_layer;
        if (pa.dock_row != pb.dock_row)
            return pa.dock_row < pb.dock_row;
        return pa.dock_pos < pb.dock_pos;
    });
    return windows;
}

void CLayoutManager::SetDockArea(CDockWindow* window, int pixels)
{
    for (size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i] == window)
            m_dockAreas[i] = pixels < 0 ? 0 : pixels;
}

int CLayoutManager::WantedDockArea(const CDockWindow* window) const
{
    for (size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i] == window)
            return m_dockAreas[i];
    return 0;
}

void CLayoutManager::ApplyDockAreas(const CDockHost* host)
{
    const std::vector<CDockWindow*> docked = GetHostWindows(host);
    // known sums the wanted lengths and unknown counts windows asking for 0; SetDockArea clamps,
    // so no wanted length is negative.
    int known = 0, unknown = 0;
    for (CDockWindow* window : docked) {
        const int wanted = WantedDockArea(window);
        known += wanted;
        unknown += wanted > 0 ? 0 : 1;
    }
    if (docked.empty())
        return;
    // What the sized windows leave of the strip they were measured in goes to
    // the others; without a strip length they get what a sized one has on average.
    int share = 1;
    // Example: panel area 600 and wanted 200, 0, 0 give known 200, unknown 2, share (600-200)/2 =
    // 200. With panel area 0 and wanted 150, 250, 0, share is 400/2 = 200. With nothing known at
    // all, share stays 1, an equal split.
    if (unknown > 0) {
        const int sized = static_cast<int>(docked.size()) - unknown;
        if (host->m_panelArea > known)
            share = (host->m_panelArea - known) / unknown;
        else if (sized > 0)
            share = known / sized;
        share = std::max(share, 1);
    }
    // The pane manager shares a dock's length by these proportions.
    for (CDockWindow* window : docked) {
        const int wanted = WantedDockArea(window);
        // Proportions are relative, so 200, 200, 200 split a strip of any length into thirds.
        Pane(window).dock_proportion = wanted > 0 ? wanted : share;
    }
}

int CLayoutManager::GetDockArea(const CDockWindow* window) const
{
    const wxAuiPaneInfo& pane = Pane(window);
    CDockHost* host = GetWindowHost(window);
    // Only a docked, shown window with a laid-out rectangle is measured, along the strip: height
    // for left and right hosts, width for top and bottom.
    if (host && pane.IsShown() && !pane.rect.IsEmpty())
        return IsAlongVertical(host) ? pane.rect.height : pane.rect.width;
    for (size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i] == window)
            return m_dockAreas[i];
    return 0;
}

wxRect CLayoutManager::GetFloatingRect(const CDockWindow* window) const
{
    const wxAuiPaneInfo& pane = Pane(window);
    if (pane.IsFloating() && pane.frame)
        return pane.frame->GetScreenRect();
    return wxRect(pane.floating_pos, pane.floating_size);
}

void CLayoutManager::DockWindow(CDockWindow* window, CDockHost* host, bool layOut)
{
    wxAuiPaneInfo& pane = Pane(window);
    if (!pane.IsOk() || !host)
        return;
    // Keep what the user's dragging made of the host and of its windows'
    // lengths before a window joins it.
    if (!host->m_sizeDirty) {
        // Measuring must happen here because marking the host pending below makes later
        // measurements return the stored value instead of the dock's.
        host->m_areaSize = MeasureHostArea(host);
        for (CDockWindow* other : GetHostWindows(host))
            SetDockArea(other, GetDockArea(other));
    }
    // The window goes after the highest position in use: after others at 0 and 2 it takes 3.
    int position = 0;
    for (CDockWindow* other : GetHostWindows(host))
        if (other != window)
            position = std::max(position, Pane(other).dock_pos + 1);
    // Its length is the live one if it is already docked elsewhere, else the remembered one, and
    // it is stored as its wanted length.
    const int length = GetDockArea(window);
    SetDockArea(window, length);
    pane.Dock().Direction(host->GetDirection()).Layer(0).Row(0).Position(position);
    // Best size carries the host's depth across the strip and the wanted length along it; -1
    // leaves that side to the pane manager.
    if (IsAlongVertical(host))
        pane.BestSize(host->m_areaSize, length > 0 ? length : -1);
    else
        pane.BestSize(length > 0 ? length : -1, host->m_areaSize);
    // Marking the host pending makes UpdateLayout rewrite its depth and proportions, including
    // those of windows already there.
    host->m_sizeDirty = true;
    if (layOut)
        UpdateLayout();
}

void CLayoutManager::UndockWindow(CDockWindow* window)
{
    wxAuiPaneInfo& pane = Pane(window);
    if (!pane.IsOk() || pane.IsFloating())
        return;
    // The length it had in the host is kept, so docking it again asks for the same length.
    SetDockArea(window, GetDockArea(window));
    pane.Float();
    m_aui.Update();
}

int CLayoutManager::MeasureHostArea(const CDockHost* host) const
{
    if (!host->m_sizeDirty) {
        const wxAuiDockInfo* dock = m_aui.FindDock(host->GetDirection());
        if (dock && dock->size > 0)
            return dock->size;
    }
    return host->m_areaSize;
}

int CLayoutManager::MeasureHostPanelArea(const CDockHost* host) const
{
    const wxAuiDockInfo* dock = m_aui.FindDock(host->GetDirection());
    // With no laid-out dock, the last stored strip length is used.
    if (dock && !dock->rect.IsEmpty())
        return IsAlongVertical(host) ? dock->rect.height : dock->rect.width;
    return host->m_panelArea;
}

void CLayoutManager::UpdateLayout()
{
    for (const auto& host : m_hosts) {
        if (!host->m_sizeDirty)
            continue;
        // First pass: depths and proportions go into pane best sizes before the manager lays out.
        for (CDockWindow* window : GetHostWindows(host.get())) {
            wxAuiPaneInfo& pane = Pane(window);
            if (IsAlongVertical(host.get()))
                pane.best_size.x = host->m_areaSize;
            else
                pane.best_size.y = host->m_areaSize;
        }
        ApplyDockAreas(host.get());
    }
    m_aui.Update();
    // The pane manager keeps a dock's depth once it has one; the host's size
    // has to be written into the dock itself.
    bool again = false;
    for (const auto& host : m_hosts) {
        if (!host->m_sizeDirty)
            continue;
        wxAuiDockInfo* dock = m_aui.FindDock(host->GetDirection());
        if (!dock)
            continue;
        // A host with no dock yet stays pending, so its size applies once a window is first docked
        // there; the second Update lays out with the written depths.
        dock->size = host->m_areaSize;
        host->m_sizeDirty = false;
        again = true;
    }
    if (again)
        m_aui.Update();
}
