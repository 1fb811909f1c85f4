// Dock windows and dock hosts: the two things the editor's docking layer
// arranges (see layoutmanager.h for the arranging).
//
// A dock window is a panel of the main frame holding one client window under a
// title. The layout manager either floats it in a small frame of its own or
// docks it into a host. A dock host is one side of the main frame ("TopHost",
// "BottomHost", "LeftHost", "RightHost"); it is not a window but a place, with
// an area size (its depth: the width of a left or right host, the height of a
// top or bottom one) and a panel area (the length its docked windows share).
// Which windows a host holds is the layout manager's to say.
//
// Both are owned elsewhere: dock windows by the toolkit (children of the
// frame), hosts by the layout manager. User-interface thread only.
#pragma once

#include <wx/panel.h>

class CLayoutManager;

#define DOCKHOST_DEFAULT_AREA 64 // pixels of a host nobody has sized

class CDockWindow : public wxPanel {
public:
    CDockWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, const wxString& name = wxASCII_STR(wxPanelNameStr));

    // Makes client (a child of this window) fill the dock window; a previous
    // client is detached, not destroyed.
    void SetClient(wxWindow* client);
    wxWindow* GetClient() const { return m_client; }
    const wxString& GetTitle() const { return m_title; }

private:
    wxString m_title;              // caption shown by the layout manager
    wxWindow* m_client = nullptr;  // not owned (a child window)
};

class CDockHost {
public:
    // direction is one of wxAUI_DOCK_TOP, _BOTTOM, _LEFT, _RIGHT.
    CDockHost(CLayoutManager* manager, const wxString& name, int direction, int areaSize);

    const wxString& GetName() const { return m_name; }
    int GetDirection() const { return m_direction; }
    // Depth in pixels: what the user's dragging left it at, or what was set.
    int GetAreaSize() const;
    // Takes effect at once when windows are docked here, else when the first is.
    void SetAreaSize(int pixels);
    int GetPanelArea() const;
    void SetPanelArea(int pixels) { m_panelArea = pixels; }

private:
    friend class CLayoutManager;
    CLayoutManager* m_manager;
    wxString m_name;
    int m_direction;
    int m_areaSize;         // pixels, >= 0
    int m_panelArea = 0;    // pixels, >= 0; as last measured or read
    bool m_sizeDirty = true; // m_areaSize not yet applied to the docked windows
};
