// CLayoutManager: the editor's docking layer over the toolkit's pane manager.
//
// It manages one frame: four dock hosts along its sides, the dock windows
// (each floating in a small frame of its own or docked in a host, shown or
// hidden) and one central pane that takes the space the hosts leave. Windows
// are added undocked and hidden; showing, docking and the layout file decide
// the rest. A window docked by dragging it with the mouse belongs to the host
// on whose side it landed, exactly like one docked by DockWindow.
//
// The layout file (layoutfile.cpp) is an XML document:
//   <wxDockit>
//     <stream_version>wxDocking-Stream-v1.0</stream_version>
//     <window_count>N</window_count> <host_count>M</host_count>
//     <windows> <window_0> name corner_x corner_y width height shown docked
//               dockarea dockhost </window_0> ... </windows>
//     <hosts> <host_0> name host_area panel_area window_count
//             dockwin_0 ... </host_0> ... </hosts>
//   </wxDockit>
// A host's panel_area is the strip length its windows' dockarea lengths were
// measured against: a window without a dockarea gets an even share of what
// the others leave of it, and the strip the frame has now is shared among the
// windows in the same proportions, whatever its length.
// Numbers are decimal integers, booleans 0 or 1. Reading walks the elements
// that are present; the counts are written for other readers and never drive
// a loop, so a damaged count cannot make loading spin or skip.
//
// Owned by the main frame; UnInit happens in the destructor, which must run
// before the frame is destroyed. User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include <wx/aui/framemanager.h>

#include "docking/dockwindow.h"

class wxInputStream;
class wxOutputStream;

#define LAYOUT_STREAM_VERSION "wxDocking-Stream-v1.0" // the only version LoadLayout accepts

class CLayoutManager {
public:
    explicit CLayoutManager(wxFrame* frame);
    ~CLayoutManager();
    CLayoutManager(const CLayoutManager&) = delete;
    CLayoutManager& operator=(const CLayoutManager&) = delete;

    // "TopHost", "BottomHost", "LeftHost", "RightHost", in that order, each DOCKHOST_DEFAULT_AREA deep.
    void AddDefaultHosts();
    CDockHost* FindHost(const wxString& name) const; // null when there is none
    int GetNumHosts() const { return static_cast<int>(m_hosts.size()); }
    CDockHost* GetHost(int index) const { return m_hosts[index].get(); }

    // Adds a window undocked and hidden. Windows are known by their window name.
    void AddDockWindow(CDockWindow* window);
    CDockWindow* FindDockWindow(const wxString& name) const; // null when there is none
    int GetNumWindows() const { return static_cast<int>(m_windows.size()); }
    CDockWindow* GetWindow(int index) const { return m_windows[index]; }

    // The pane that fills what the hosts leave; its window is a child of the frame.
    void SetCentralPane(const wxString& title, wxWindow* client);

    void ShowWindow(CDockWindow* window, bool show);
    bool IsWindowShown(const CDockWindow* window) const;
    // Docks the window at the end of the host; a docked window moves. Several
    // windows docked in one go pass layOut false to all but the last, so the
    // lengths they ask for along a host are shared out together.
    void DockWindow(CDockWindow* window, CDockHost* host, bool layOut = true);
    // Floats the window at its remembered floating place.
    void UndockWindow(CDockWindow* window);
    // The host the window is docked in; null when it floats.
    CDockHost* GetWindowHost(const CDockWindow* window) const;
    // The windows docked in the host, in their order along it.
    std::vector<CDockWindow*> GetHostWindows(const CDockHost* host) const;
    // Length of the window along its host's panel strip; when floating, the last one it had.
    int GetDockArea(const CDockWindow* window) const;
    // The length the window asks for along its host, pixels (0 for an even
    // share of what the others leave); applied when it is next docked.
    void SetDockArea(CDockWindow* window, int pixels);
    // Screen rectangle of the window's floating frame (where it floats or would float).
    wxRect GetFloatingRect(const CDockWindow* window) const;

    // Applies pending host sizes and lays every host out again.
    void UpdateLayout();

    // Writes the layout document to the stream.
    void SaveLayout(wxOutputStream& stream);
    // Reads a layout document; false (with the layout as it was, but every
    // window undocked when the document got that far) when the stream is not
    // XML or carries another stream version.
    bool LoadLayout(wxInputStream& stream);

    // Used by CDockHost.
    int MeasureHostArea(const CDockHost* host) const;
    int MeasureHostPanelArea(const CDockHost* host) const;

    wxAuiManager& GetPaneManager() { return m_aui; }

private:
    // The pane manager's docks are protected; the hosts need their sizes.
    class CPaneManager : public wxAuiManager {
    public:
        wxAuiDockInfo* FindDock(int direction);
    };

    wxAuiPaneInfo& Pane(const CDockWindow* window) const;
    CDockHost* HostOfDirection(int direction) const;
    bool IsAlongVertical(const CDockHost* host) const; // left and right hosts stack vertically
    int WantedDockArea(const CDockWindow* window) const;
    // Shares the host's panel strip among its windows by their wanted lengths.
    void ApplyDockAreas(const CDockHost* host);

    wxFrame* m_frame;
    mutable CPaneManager m_aui;
    std::vector<std::unique_ptr<CDockHost>> m_hosts;
    std::vector<CDockWindow*> m_windows; // not owned: children of the frame
    std::vector<int> m_dockAreas;        // per window: length wanted in its host, 0 for the host's share
};
