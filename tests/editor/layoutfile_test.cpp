// The dock layout file: written when the main frame closes, read when it
// opens, with its three messages and the default layout as the fallback.
#include <wx/tokenzr.h>
#include <wx/xml/xml.h>

#include <wx/menu.h>

#include "consolewindow.h"
#include "docking/layoutmanager.h"
#include "editortest.h"
#include "effectpreview.h"
#include "support/testsupport.h"

namespace {

// Window order as the layout manager numbers them. This is also the order of the window_N elements
// in a written file, so WINDOW_NAMES[i] is the name expected under windows/window_i.
const char* const WINDOW_NAMES[4] = {"Console Frame", "Properties", "Systems", "Particle Graph"};
// Host order as numbered by the layout manager and in hosts/host_N. host_1 is BottomHost, host_2
// is LeftHost and host_3 is RightHost, which is why later checks on the left host read
// hosts/host_2.
const char* const HOST_NAMES[4] = {"TopHost", "BottomHost", "LeftHost", "RightHost"};

// OPEN_WARNING is expected when no layout file exists in the working directory. LOAD_WARNING is
// expected when a file exists but is refused. Both are matched as substrings of the captured
// console text, trailing newline included, so the text must match exactly.
const char* const OPEN_WARNING = "^14Warning: Unable to open window layout file: vlmLayout.cfg.  Using default layout.\n";
const char* const LOAD_WARNING = "^14Warning: Unable to load window layout file: vlmLayout.cfg.  Using default layout.\n";
// LOADED is printed only after a file was read. The fallback tests check that it is absent.
const char* const LOADED = " ^5- ^15Loaded window layout: ^13vlmLayout.cfg\n";

// The layout file as a document, for reading values by element path.
class CLayoutDocument {
public:
    // The result of Load is kept. A file that does not parse leaves the document without a root,
    // so Value then yields "<missing>" and RootName yields an empty string.
    explicit CLayoutDocument(const std::string& path) { m_ok = m_document.Load(path, "UTF-8"); }
    bool IsOk() const { return m_ok; }
    // Text of the element at a "/"-separated path below the root; "<missing>" when absent.
    wxString Value(const wxString& path) const
    {
        // The walk starts at the root element, so a path names elements below it. An empty path
        // returns the root's own content.
        const wxXmlNode* node = m_document.GetRoot();
        wxStringTokenizer parts(path, "/");
        // Each token descends one level. For example, "hosts/host_1/dockwin_0" goes from the root
        // to hosts, then host_1, then dockwin_0.
        while (node && parts.HasMoreTokens()) {
            const wxString name = parts.GetNextToken();
            const wxXmlNode* child = node->GetChildren();
            // Text and other non-element children are skipped. When several elements share a name,
            // the first one wins.
            while (child && !(child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name))
                child = child->GetNext();
            // A step with no matching child leaves node null. The loop then stops, so any later
            // tokens are ignored and the result is "<missing>".
            node = child;
        }
        return node ? node->GetNodeContent() : wxString("<missing>");
    }
    // The window element whose name is given, as "windows/window_N".
    wxString WindowPath(const wxString& name) const
    {
        // Only window_0 to window_15 are scanned, which is enough for the four windows the editor
        // writes. The first element whose name matches is returned.
        for (int i = 0; i < 16; ++i) {
            const wxString path = wxString::Format("windows/window_%d", i);
            if (Value(path + "/name") == name)
                return path;
        }
        // "windows/none" names no element, so reading a value below it gives "<missing>". A failed
        // expectation then prints that value instead of reading a wrong window.
        return "windows/none";
    }
    wxString RootName() const { return m_document.GetRoot() ? m_document.GetRoot()->GetName() : wxString(); }

private:
    wxXmlDocument m_document;
    bool m_ok = false;
};

// The default layout: where each window is docked, in order along its host.
struct DefaultPlace {
    const char* window;
    const char* host;
    // index is the position in the list GetHostWindows returns for the host. BottomHost holds the
    // graph at 0 and the console at 1.
    int index; // along the host
};
const DefaultPlace s_defaultPlaces[] = {
    {"Systems", "LeftHost", 0},
    {"Properties", "RightHost", 0},
    {"Particle Graph", "BottomHost", 0},
    {"Console Frame", "BottomHost", 1},
};

class LayoutFileTest : public CEditorTest {
protected:
    CLayoutManager* Layout() { return m_frame->GetLayoutManager(); }
    CDockWindow* Window(const char* name) { return Layout()->FindDockWindow(name); }
    std::string LayoutPath() { return m_dir + "/vlmLayout.cfg"; }

    // Every window shown and docked in its default place, each big enough to
    // work in, and the preview keeping the larger part of the window.
    void ExpectDefaultLayout()
    {
        // For each default place the window must be shown, hosted by the named host, sit at its
        // index there, and be visible on screen. SCOPED_TRACE tags each failure with the window's
        // name.
        for (const DefaultPlace& place : s_defaultPlaces) {
            SCOPED_TRACE(place.window);
            CDockWindow* window = Window(place.window);
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(Layout()->IsWindowShown(window));
            CDockHost* host = Layout()->FindHost(place.host);
            EXPECT_EQ(Layout()->GetWindowHost(window), host);
            const std::vector<CDockWindow*> along = Layout()->GetHostWindows(host);
            // This guards the along[place.index] read below, so a short host list fails the test
            // instead of reading past the vector.
            ASSERT_GT(along.size(), static_cast<size_t>(place.index));
            EXPECT_EQ(along[place.index], window);
            EXPECT_TRUE(window->IsShownOnScreen());
        }
        // The client size is the reference for the preview's share. For example, a 1000×700 client
        // needs a preview of at least 400×280, because 1000*2/5 = 400 and 700*2/5 = 280 in integer
        // arithmetic.
        const wxSize inside = m_frame->GetClientSize();
        EXPECT_GE(Window("Systems")->GetSize().x, 180);
        EXPECT_GE(Window("Properties")->GetSize().x, 240);
        for (const char* name : {"Particle Graph", "Console Frame"}) {
            EXPECT_GE(Window(name)->GetSize().y, 180) << name;
            EXPECT_GE(Window(name)->GetSize().x, 300) << name;
        }
        // The graph and the console share the bottom host, and the graph must get the longer
        // stretch of it.
        EXPECT_GT(Window("Particle Graph")->GetSize().x, Window("Console Frame")->GetSize().x);
        const wxSize preview = m_frame->GetPreview()->GetSize();
        EXPECT_GE(preview.x, inside.x * 2 / 5) << "preview " << preview.x << " of " << inside.x;
        EXPECT_GE(preview.y, inside.y * 2 / 5) << "preview " << preview.y << " of " << inside.y;
    }
};

TEST_F(LayoutFileTest, WithoutAFileTheDefaultLayoutShowsEveryDockAndClosingWritesOne)
{
    // The capture starts before OpenFrame so the messages printed while the frame opens are
    // recorded.
    CConsoleCapture capture;
    OpenFrame();
    EXPECT_TRUE(capture.Contains(OPEN_WARNING)) << capture.All();
    EXPECT_FALSE(capture.Contains(LOADED));

    // These counts are asserted first, so the index loop below cannot ask for a window or host
    // that is not there.
    ASSERT_EQ(Layout()->GetNumWindows(), 4);
    ASSERT_EQ(Layout()->GetNumHosts(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Layout()->GetWindow(i)->GetName(), WINDOW_NAMES[i]);
        EXPECT_EQ(Layout()->GetHost(i)->GetName(), HOST_NAMES[i]);
    }
    // Sizes are only checked after the graph is on screen, which waits for the frame to finish
    // laying out its docks.
    ASSERT_TRUE(PumpUntil([this] { return Window("Particle Graph")->IsShownOnScreen(); }));
    ExpectDefaultLayout();
    // TopHost holds no window by default yet still reports an area size of 64.
    EXPECT_EQ(Layout()->FindHost("TopHost")->GetAreaSize(), 64);
    EXPECT_EQ(m_frame->GetConsoleWindow()->GetTitle(), "Console");
    // The host sizes are read before closing so they can be compared with the host_area values
    // that closing writes.
    const int leftArea = Layout()->FindHost("LeftHost")->GetAreaSize();
    const int bottomArea = Layout()->FindHost("BottomHost")->GetAreaSize();

    // Closing the frame writes vlmLayout.cfg into the test directory.
    CloseFrame();
    CLayoutDocument file(LayoutPath());
    ASSERT_TRUE(file.IsOk());
    EXPECT_EQ(file.RootName(), "wxDockit");
    EXPECT_EQ(file.Value("stream_version"), "wxDocking-Stream-v1.0");
    EXPECT_EQ(file.Value("window_count"), "4");
    EXPECT_EQ(file.Value("host_count"), "4");
    for (int i = 0; i < 4; ++i) {
        const wxString window = wxString::Format("windows/window_%d", i);
        EXPECT_EQ(file.Value(window + "/name"), WINDOW_NAMES[i]);
        EXPECT_EQ(file.Value(window + "/shown"), "1");
        EXPECT_EQ(file.Value(window + "/docked"), "1");
        // Each of these fields only has to parse as a long. Their values are not fixed, except
        // width and height, which are checked below.
        for (const char* number : {"corner_x", "corner_y", "width", "height", "dockarea"}) {
            long value = 0;
            EXPECT_TRUE(file.Value(window + "/" + number).ToLong(&value)) << window << "/" << number;
        }
        // A window undocked later floats at a size that shows its contents.
        long width = 0, height = 0;
        EXPECT_TRUE(file.Value(window + "/width").ToLong(&width) && width >= 200) << window << " " << width;
        EXPECT_TRUE(file.Value(window + "/height").ToLong(&height) && height >= 200) << window << " " << height;
        const wxString host = wxString::Format("hosts/host_%d", i);
        EXPECT_EQ(file.Value(host + "/name"), HOST_NAMES[i]);
    }
    // WindowPath is used here because s_defaultPlaces is not in window index order.
    for (const DefaultPlace& place : s_defaultPlaces)
        EXPECT_EQ(file.Value(file.WindowPath(place.window) + "/dockhost"), place.host) << place.window;
    // Each host lists its windows as dockwin_N in the same order as the DefaultPlace indices. The
    // empty TopHost writes a count of 0.
    EXPECT_EQ(file.Value("hosts/host_0/window_count"), "0");
    EXPECT_EQ(file.Value("hosts/host_1/window_count"), "2");
    EXPECT_EQ(file.Value("hosts/host_1/dockwin_0"), "Particle Graph");
    EXPECT_EQ(file.Value("hosts/host_1/dockwin_1"), "Console Frame");
    EXPECT_EQ(file.Value("hosts/host_2/dockwin_0"), "Systems");
    EXPECT_EQ(file.Value("hosts/host_3/dockwin_0"), "Properties");
    EXPECT_EQ(file.Value("hosts/host_2/host_area"), wxString::Format("%d", leftArea));
    EXPECT_EQ(file.Value("hosts/host_1/host_area"), wxString::Format("%d", bottomArea));
    const std::string text = ReadFileText(LayoutPath());
    // The XML declaration must begin at offset 0, with nothing written before it.
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0u);
    // Elements stand in the order of the format, windows and hosts numbered upwards.
    const char* const order[] = {"<stream_version>", "<window_count>", "<host_count>", "<windows>", "<window_0>",
                                 "<name>", "<corner_x>", "<corner_y>", "<width>", "<height>", "<shown>",
                                 "<docked>", "<dockarea>", "<dockhost>", "<window_1>", "<window_3>", "<hosts>",
                                 "<host_0>", "<name>TopHost", "<host_area>", "<panel_area>", "<window_count>",
                                 "<host_1>", "<host_3>"};
    // Each search starts at the position of the previous match, so every element must appear at or
    // after the one before it. A missing element leaves the position unchanged, so the elements
    // after it are still checked.
    size_t at = 0;
    for (const char* element : order) {
        const size_t found = text.find(element, at);
        EXPECT_NE(found, std::string::npos) << element << " missing or out of order";
        if (found != std::string::npos)
            at = found;
    }
}

TEST_F(LayoutFileTest, AWindowDockedInTheLeftHostStaysThereAcrossARestart)
{
    OpenFrame();
    CDockHost* left = Layout()->FindHost("LeftHost");
    // The host depth is set before docking. The docked Properties window is then expected to be
    // about 300 pixels wide, within 12.
    left->SetAreaSize(300);
    // Docking order becomes list order: Properties at dockwin_0 and Systems at dockwin_1, both in
    // the file and after reloading.
    Layout()->DockWindow(Window("Properties"), left);
    Layout()->DockWindow(Window("Systems"), left);
    // Hiding the graph and floating the console make the file carry both shown = 0 and docked = 0.
    Layout()->ShowWindow(Window("Particle Graph"), false);
    Layout()->UndockWindow(m_frame->GetConsoleWindow());
    Pump();
    ASSERT_EQ(Layout()->GetWindowHost(Window("Properties")), left);
    // The docked window takes the host's depth.
    EXPECT_NEAR(Window("Properties")->GetSize().x, 300, 12);
    // The floating rectangle is taken before closing. After reloading only its size is compared,
    // not its position.
    const wxRect consoleRect = Layout()->GetFloatingRect(m_frame->GetConsoleWindow());
    CloseFrame();

    CLayoutDocument file(LayoutPath());
    ASSERT_TRUE(file.IsOk());
    const wxString properties = file.WindowPath("Properties");
    EXPECT_EQ(file.Value(properties + "/docked"), "1");
    EXPECT_EQ(file.Value(properties + "/dockhost"), "LeftHost");
    EXPECT_EQ(file.Value(file.WindowPath("Systems") + "/dockhost"), "LeftHost");
    EXPECT_EQ(file.Value(file.WindowPath("Particle Graph") + "/shown"), "0");
    EXPECT_EQ(file.Value(file.WindowPath("Console Frame") + "/docked"), "0");
    EXPECT_EQ(file.Value("hosts/host_2/name"), "LeftHost");
    EXPECT_EQ(file.Value("hosts/host_2/window_count"), "2");
    EXPECT_EQ(file.Value("hosts/host_2/dockwin_0"), "Properties");
    EXPECT_EQ(file.Value("hosts/host_2/dockwin_1"), "Systems");
    EXPECT_EQ(file.Value("hosts/host_0/window_count"), "0");

    CConsoleCapture capture;
    OpenFrame();
    EXPECT_TRUE(capture.Contains(LOADED)) << capture.All();
    EXPECT_FALSE(capture.Contains("Using default layout"));
    left = Layout()->FindHost("LeftHost");
    const std::vector<CDockWindow*> docked = Layout()->GetHostWindows(left);
    ASSERT_EQ(docked.size(), 2u);
    EXPECT_EQ(docked[0]->GetName(), "Properties");
    EXPECT_EQ(docked[1]->GetName(), "Systems");
    EXPECT_FALSE(Layout()->IsWindowShown(Window("Particle Graph")));
    // After reloading, the console is shown but belongs to no host, so it is still floating.
    EXPECT_TRUE(Layout()->IsWindowShown(m_frame->GetConsoleWindow()));
    EXPECT_EQ(Layout()->GetWindowHost(m_frame->GetConsoleWindow()), nullptr);
    EXPECT_EQ(Layout()->GetFloatingRect(m_frame->GetConsoleWindow()).GetSize(), consoleRect.GetSize());
    EXPECT_EQ(left->GetAreaSize(), 300);
}

TEST_F(LayoutFileTest, FilesThatCannotBeReadFallBackToTheDefaultLayout)
{
    // A valid file with the Console hidden: a refused file must not hide it.
    OpenFrame();
    // The console is hidden in this file. If a refused file were partly applied, the console would
    // stay hidden and ExpectDefaultLayout would fail.
    Layout()->ShowWindow(m_frame->GetConsoleWindow(), false);
    CloseFrame();
    const std::string good = ReadFileText(LayoutPath());
    ASSERT_NE(good.find("wxDocking-Stream-v1.0"), std::string::npos);

    std::string otherVersion = good;
    // The count 21 is the length of "wxDocking-Stream-v1.0", so only the version text changes and
    // the rest of the valid file stays the same.
    otherVersion.replace(otherVersion.find("wxDocking-Stream-v1.0"), 21, "wxDocking-Stream-v1.1");
    struct Case {
        const char* name;
        std::string text;
    };
    // Each case is an existing file, including the empty one. So each must give LOAD_WARNING
    // rather than OPEN_WARNING.
    const Case cases[] = {
        {"another version", otherVersion},
        {"not XML", "this is not a layout\n"},
        {"empty", ""},
        {"another root", "<?xml version=\"1.0\"?><layout><stream_version>wxDocking-Stream-v1.0</stream_version></layout>"},
    };
    // Every pass writes its case again, because closing the frame at the end of the previous pass
    // replaced the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(LayoutPath(), c.text);
        CConsoleCapture capture;
        OpenFrame();
        EXPECT_TRUE(capture.Contains(LOAD_WARNING)) << capture.All();
        EXPECT_FALSE(capture.Contains(LOADED));
        ASSERT_TRUE(PumpUntil([this] { return Window("Particle Graph")->IsShownOnScreen(); }));
        ExpectDefaultLayout();
        CloseFrame();
        // Closing replaces the refused file with a good one.
        EXPECT_EQ(CLayoutDocument(LayoutPath()).Value("stream_version"), "wxDocking-Stream-v1.0");
    }
}

TEST_F(LayoutFileTest, TheReaderWalksTheElementsThatArePresent)
{
    // Counts that lie, a window the editor lacks, a host the editor lacks, a
    // window element with missing values and one host listing an unknown window.
    WriteFileText(LayoutPath(),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<wxDockit>\n"
                  "  <stream_version>wxDocking-Stream-v1.0</stream_version>\n"
                  "  <window_count>2147483647</window_count>\n"
                  "  <host_count>-5</host_count>\n"
                  "  <windows>\n"
                  "    <window_0><name>Nobody</name><shown>1</shown></window_0>\n"
                  "    <window_7><name>Systems</name><shown>0</shown><docked>1</docked>"
                  "<dockhost>RightHost</dockhost><dockarea>abc</dockarea></window_7>\n"
                  "    <window_1><name>Properties</name><corner_x>40</corner_x><corner_y>50</corner_y>"
                  "<width>333</width><height>222</height><shown>1</shown><docked>0</docked></window_1>\n"
                  "  </windows>\n"
                  "  <hosts>\n"
                  "    <host_0><name>MiddleHost</name><host_area>10</host_area>"
                  "<dockwin_0>Properties</dockwin_0></host_0>\n"
                  "    <host_1><name>RightHost</name><host_area>180</host_area><window_count>99999999</window_count>"
                  "<dockwin_0>Ghost</dockwin_0><dockwin_1>Systems</dockwin_1></host_1>\n"
                  "  </hosts>\n"
                  "</wxDockit>\n");
    CConsoleCapture capture;
    // Despite the impossible counts, an out-of-sequence window_7 and a dockarea of "abc", the file
    // is still reported as loaded. Only the values that are present and usable are applied.
    OpenFrame();
    EXPECT_TRUE(capture.Contains(LOADED)) << capture.All();
    CDockHost* right = Layout()->FindHost("RightHost");
    // Systems ends up in RightHost and hidden. host_1 lists the unknown "Ghost" first, and that
    // entry is passed over.
    EXPECT_EQ(Layout()->GetWindowHost(Window("Systems")), right);
    EXPECT_FALSE(Layout()->IsWindowShown(Window("Systems")));
    EXPECT_EQ(right->GetAreaSize(), 180);
    // The unknown MiddleHost lists Properties, yet Properties stays floating at the 333×222 its
    // window element gives. TopHost keeps its default area of 64.
    EXPECT_EQ(Layout()->GetWindowHost(Window("Properties")), nullptr);
    EXPECT_TRUE(Layout()->IsWindowShown(Window("Properties")));
    EXPECT_EQ(Layout()->GetFloatingRect(Window("Properties")).GetSize(), wxSize(333, 222));
    // Windows the file does not name keep being hidden and undocked.
    EXPECT_FALSE(Layout()->IsWindowShown(m_frame->GetConsoleWindow()));
    EXPECT_EQ(Layout()->FindHost("TopHost")->GetAreaSize(), 64);
}

TEST_F(LayoutFileTest, ResetLayoutReturnsToTheDefaultFromAnyArrangement)
{
    // A layout from an earlier run: the console floating and hidden, Systems
    // on the right, the graph at the top, a deep left host with Properties.
    OpenFrame();
    // The console is hidden and then undocked. Both states must survive the restart before Reset
    // Layout undoes them.
    Layout()->ShowWindow(m_frame->GetConsoleWindow(), false);
    Layout()->UndockWindow(m_frame->GetConsoleWindow());
    Layout()->DockWindow(Window("Systems"), Layout()->FindHost("RightHost"));
    Layout()->DockWindow(Window("Particle Graph"), Layout()->FindHost("TopHost"));
    // The left host's depth is set before Properties docks there. After reloading it must still be
    // 500.
    Layout()->FindHost("LeftHost")->SetAreaSize(500);
    Layout()->DockWindow(Window("Properties"), Layout()->FindHost("LeftHost"));
    CloseFrame();

    CConsoleCapture capture;
    OpenFrame();
    EXPECT_TRUE(capture.Contains(LOADED)) << capture.All();
    EXPECT_EQ(Layout()->GetWindowHost(Window("Systems")), Layout()->FindHost("RightHost"));
    EXPECT_FALSE(Layout()->IsWindowShown(m_frame->GetConsoleWindow()));
    EXPECT_EQ(Layout()->FindHost("LeftHost")->GetAreaSize(), 500);

    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(ID_RESET_LAYOUT);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "Reset Layout");
    EXPECT_EQ(m_frame->GetMenuBar()->FindMenuItem("View", "Reset Layout"), ID_RESET_LAYOUT);
    // The menu command is sent directly, after checking that the item exists under View with its
    // label.
    Command(ID_RESET_LAYOUT);
    // Reset Layout shows the console again. The wait ends once it is on screen, and one more Pump
    // runs before sizes are measured.
    ASSERT_TRUE(PumpUntil([this] { return m_frame->GetConsoleWindow()->IsShownOnScreen(); }));
    Pump();
    ExpectDefaultLayout();
    // The deep left host shrinks back, and the graph leaves TopHost so that host is empty again.
    EXPECT_LT(Layout()->FindHost("LeftHost")->GetAreaSize(), 500);
    EXPECT_EQ(Layout()->GetHostWindows(Layout()->FindHost("TopHost")).size(), 0u);
}

TEST_F(LayoutFileTest, DockedWindowsShareTheirHostAsTheFileMeasuredIt)
{
    // Properties' and Systems' lengths in the left host were measured along a
    // strip of panel_area pixels; the strip the window has now is shared in
    // the same proportions. A window without a length gets what the others left.
    struct Case {
        const char* name;
        const char* panelArea;
        // An empty string leaves out the window's dockarea element, so the window has no measured
        // length.
        const char* propertiesArea; // "" for none
        const char* systemsArea;
        double ratio; // Properties' length over Systems'
    };
    // Worked ratios: "both measured" gives 450/150 = 3. "One measured" gives Properties 450 of the
    // 600 strip, so Systems gets the 150 left and the ratio is again 3. "The other way round"
    // gives 200/600 = 1/3. "No strip, no lengths" splits evenly, for a ratio of 1.
    const Case cases[] = {
        {"both measured", "600", "450", "150", 3.0},
        {"one measured", "600", "450", "", 3.0},
        {"the other way round", "800", "200", "600", 1.0 / 3.0},
        {"no strip, no lengths", "0", "", "", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda returns an empty string for an empty value, so the format then inserts
        // nothing for that window.
        auto area = [](const char* value) {
            return *value ? wxString::Format("<dockarea>%s</dockarea>", value) : wxString();
        };
        // The written file has no window_count or host_count elements, only the windows and the
        // single LeftHost.
        WriteFileText(LayoutPath(),
                      wxString::Format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<wxDockit><stream_version>wxDocking-Stream-v1.0</stream_version>"
                                       "<windows>"
                                       "<window_0><name>Properties</name><shown>1</shown><docked>1</docked>%s"
                                       "</window_0>"
                                       "<window_1><name>Systems</name><shown>1</shown><docked>1</docked>%s"
                                       "</window_1></windows>"
                                       "<hosts><host_0><name>LeftHost</name><host_area>260</host_area>"
                                       "<panel_area>%s</panel_area><dockwin_0>Properties</dockwin_0>"
                                       "<dockwin_1>Systems</dockwin_1></host_0></hosts></wxDockit>\n",
                                       area(c.propertiesArea), area(c.systemsArea), c.panelArea)
                          .utf8_string());
        OpenFrame();
        ASSERT_TRUE(PumpUntil([this] { return Window("Systems")->IsShownOnScreen(); }));
        Pump();
        const double properties = Layout()->GetDockArea(Window("Properties"));
        const double systems = Layout()->GetDockArea(Window("Systems"));
        // Systems must have a positive length before it is used as the divisor below.
        ASSERT_GT(systems, 0.0);
        // The tolerance is 10% of the expected ratio, so 3.0 allows ±0.3 and 1/3 allows about
        // ±0.033.
        EXPECT_NEAR(properties / systems, c.ratio, c.ratio * 0.1) << properties << " / " << systems;
        CloseFrame();
    }
}

TEST_F(LayoutFileTest, AnotherWorkingDirectoryHasItsOwnLayoutFile)
{
    OpenFrame();
    Layout()->DockWindow(Window("Properties"), Layout()->FindHost("LeftHost"));
    CloseFrame();
    const std::string first = ReadFileText(LayoutPath());

    // The layout file is found in the current working directory. Switching to a new subdirectory
    // therefore starts without a file.
    const std::string other = m_dir + "/other";
    ASSERT_EQ(wxMkdir(other), true);
    ASSERT_TRUE(wxSetWorkingDirectory(other));
    CConsoleCapture capture;
    OpenFrame();
    EXPECT_TRUE(capture.Contains(OPEN_WARNING)) << capture.All();
    // No file is read in the new directory, so Properties is back in its default RightHost.
    EXPECT_EQ(Layout()->GetWindowHost(Window("Properties")), Layout()->FindHost("RightHost"));
    CloseFrame();
    // Closing writes the new directory's own file and leaves the first directory's file byte for
    // byte as it was.
    EXPECT_TRUE(wxFileExists(other + "/vlmLayout.cfg"));
    EXPECT_EQ(ReadFileText(LayoutPath()), first);
}

} // namespace
