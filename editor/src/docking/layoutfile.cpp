// Reading and writing the layout document of CLayoutManager.
#include "docking/layoutmanager.h"

#include <climits>

#include <wx/log.h>
#include <wx/stream.h>
#include <wx/xml/xml.h>

namespace {

// The toolkit's node constructor that takes a parent puts the node first;
// AddChild puts it last, which keeps the elements in the order written.
wxXmlNode* AddElement(wxXmlNode* parent, const wxString& name)
{
    wxXmlNode* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    parent->AddChild(element);
    return element;
}

void AddValue(wxXmlNode* parent, const wxString& name, const wxString& value)
{
    // The value sits in a text child with an empty name, which GetNodeContent in ReadText reads
    // back.
    AddElement(parent, name)->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), value));
}

void AddNumber(wxXmlNode* parent, const wxString& name, int value)
{
    AddValue(parent, name, wxString::Format("%d", value));
}

// Only direct children are searched and the first match wins, so a repeated element name reads as
// its first occurrence; a null parent gives null.
wxXmlNode* FindChild(const wxXmlNode* parent, const wxString& name)
{
    for (wxXmlNode* child = parent ? parent->GetChildren() : nullptr; child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name)
            return child;
    return nullptr;
}

wxString ReadText(const wxXmlNode* parent, const wxString& name)
{
    const wxXmlNode* element = FindChild(parent, name);
    // Surrounding whitespace is stripped before names are compared or numbers parsed; a missing
    // element reads as the empty string.
    return element ? element->GetNodeContent().Strip(wxString::both) : wxString();
}

// A decimal integer element; false (and value untouched) when missing or not a number.
bool ReadNumber(const wxXmlNode* parent, const wxString& name, int& value)
{
    long number = 0;
    wxString text = ReadText(parent, name);
    // The range check matters where long is wider than int: "5000000000" parses but is rejected
    // rather than truncated.
    if (text.empty() || !text.ToCLong(&number) || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace

void CLayoutManager::SaveLayout(wxOutputStream& stream)
{
    wxXmlDocument document;
    document.SetFileEncoding("UTF-8");
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "wxDockit");
    document.SetRoot(root);

    // LoadLayout refuses any document whose stream_version differs from this exact text.
    AddValue(root, "stream_version", LAYOUT_STREAM_VERSION);
    AddNumber(root, "window_count", GetNumWindows());
    AddNumber(root, "host_count", GetNumHosts());

    wxXmlNode* windows = AddElement(root, "windows");
    for (int i = 0; i < GetNumWindows(); ++i) {
        const CDockWindow* window = m_windows[i];
        const CDockHost* host = GetWindowHost(window);
        // For a docked window this is where it would float next, so a reload that floats it puts
        // it back there.
        const wxRect rect = GetFloatingRect(window);
        wxXmlNode* element = AddElement(windows, wxString::Format("window_%d", i));
        AddValue(element, "name", window->GetName());
        AddNumber(element, "corner_x", rect.x);
        AddNumber(element, "corner_y", rect.y);
        AddNumber(element, "width", rect.width);
        AddNumber(element, "height", rect.height);
        AddNumber(element, "shown", IsWindowShown(window) ? 1 : 0);
        AddNumber(element, "docked", host ? 1 : 0);
        // dockarea is the live length along the host when docked and shown, otherwise the length
        // remembered by SetDockArea.
        AddNumber(element, "dockarea", GetDockArea(window));
        AddValue(element, "dockhost", host ? host->GetName() : wxString("none"));
    }

    wxXmlNode* hosts = AddElement(root, "hosts");
    for (int i = 0; i < GetNumHosts(); ++i) {
        const CDockHost* host = m_hosts[i].get();
        const std::vector<CDockWindow*> docked = GetHostWindows(host);
        wxXmlNode* element = AddElement(hosts, wxString::Format("host_%d", i));
        AddValue(element, "name", host->GetName());
        AddNumber(element, "host_area", host->GetAreaSize());
        AddNumber(element, "panel_area", host->GetPanelArea());
        // Windows are listed in GetHostWindows order, so reading them back in document order
        // redocks them in the same sequence.
        AddNumber(element, "window_count", static_cast<int>(docked.size()));
        for (size_t j = 0; j < docked.size(); ++j)
            AddValue(element, wxString::Format("dockwin_%d", static_cast<int>(j)), docked[j]->GetName());
    }

    document.Save(stream, 2);
}

bool CLayoutManager::LoadLayout(wxInputStream& stream)
{
    wxXmlDocument document;
    {
        // A broken file is reported by the caller; the parser's own log would
        // open a message box.
        wxLogNull quiet;
        if (!document.Load(stream, "UTF-8"))
            return false;
    }
    const wxXmlNode* root = document.GetRoot();
    // A missing root, another root name or another version fails before any window is touched.
    if (!root || root->GetName() != "wxDockit" || ReadText(root, "stream_version") != LAYOUT_STREAM_VERSION)
        return false;

    // Every window is floated first, so windows the document puts in no host stay floating and
    // hosts are refilled from empty.
    for (CDockWindow* window : m_windows)
        UndockWindow(window);

    // Windows: the elements present, in order. Names the editor lacks are skipped.
    const wxXmlNode* windows = FindChild(root, "windows");
    for (const wxXmlNode* element = windows ? windows->GetChildren() : nullptr; element; element = element->GetNext()) {
        if (element->GetType() != wxXML_ELEMENT_NODE || !element->GetName().StartsWith("window_"))
            continue;
        CDockWindow* window = FindDockWindow(ReadText(element, "name"));
        if (!window)
            continue;
        wxAuiPaneInfo& pane = Pane(window);
        // Starting from the current floating place lets a missing or unreadable coordinate keep
        // its old value.
        int x = pane.floating_pos.x, y = pane.floating_pos.y;
        int width = pane.floating_size.x, height = pane.floating_size.y;
        ReadNumber(element, "corner_x", x);
        ReadNumber(element, "corner_y", y);
        // Width and height apply only as a positive pair; if either is missing or zero, the old
        // floating size stays.
        if (ReadNumber(element, "width", width) && ReadNumber(element, "height", height) && width > 0 && height > 0)
            pane.FloatingSize(width, height);
        pane.FloatingPosition(x, y);
        int shown = 0, area = 0;
        if (ReadNumber(element, "shown", shown))
            pane.Show(shown != 0);
        // The stored dockarea becomes the wanted length used when the window is docked below.
        if (ReadNumber(element, "dockarea", area))
            SetDockArea(window, area);
    }

    // Hosts: their sizes, then their windows in the order listed.
    const wxXmlNode* hosts = FindChild(root, "hosts");
    for (const wxXmlNode* element = hosts ? hosts->GetChildren() : nullptr; element; element = element->GetNext()) {
        if (element->GetType() != wxXML_ELEMENT_NODE || !element->GetName().StartsWith("host_"))
            continue;
        CDockHost* host = FindHost(ReadText(element, "name"));
        if (!host)
            continue;
        int area = 0, panel = 0;
        // Setting the fields directly marks the size pending without the immediate UpdateLayout
        // that SetAreaSize runs; the single UpdateLayout at the end applies it.
        if (ReadNumber(element, "host_area", area) && area >= 0) {
            host->m_areaSize = area;
            host->m_sizeDirty = true;
        }
        if (ReadNumber(element, "panel_area", panel) && panel >= 0)
            host->m_panelArea = panel;
        for (const wxXmlNode* entry = element->GetChildren(); entry; entry = entry->GetNext()) {
            if (entry->GetType() != wxXML_ELEMENT_NODE || !entry->GetName().StartsWith("dockwin_"))
                continue;
            // A window listed under several hosts ends in the last one, since DockWindow moves a
            // docked window; layOut false defers the sharing to the final UpdateLayout.
            if (CDockWindow* window = FindDockWindow(entry->GetNodeContent().Strip(wxString::both))) {
                DockWindow(window, host, false);
            }
        }
    }

    UpdateLayout();
    return true;
}
