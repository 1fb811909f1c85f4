/*
 * Builds dock windows as hidden panels whose vertical sizer holds one stretching client. Host size
 * queries and changes go to the layout manager, which measures the live docks and applies pending
 * sizes.
 */
#include "docking/dockwindow.h"

#include <wx/sizer.h>

#include "docking/layoutmanager.h"

CDockWindow::CDockWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name), m_title(title)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
    // Hidden until the layout manager decides where the window goes.
    Hide();
}

void CDockWindow::SetClient(wxWindow* client)
{
    wxSizer* sizer = GetSizer();
    // Detaching first keeps the sizer at one client at most; the old window stays a child of this
    // panel.
    if (m_client)
        sizer->Detach(m_client);
    m_client = client;
    if (client)
        sizer->Add(client, 1, wxEXPAND);
    Layout();
}

CDockHost::CDockHost(CLayoutManager* manager, const wxString& name, int direction, int areaSize)
    : m_manager(manager), m_name(name), m_direction(direction), m_areaSize(areaSize)
{
}

int CDockHost::GetAreaSize() const
{
    return m_manager->MeasureHostArea(this);
}

void CDockHost::SetAreaSize(int pixels)
{
    m_areaSize = pixels < 0 ? 0 : pixels;
    m_sizeDirty = true;
    m_manager->UpdateLayout();
}

int CDockHost::GetPanelArea() const
{
    return m_manager->MeasureHostPanelArea(this);
}
