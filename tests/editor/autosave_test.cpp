// Never losing work: the autosaved copy of unsaved changes, what is left of
// it after a crash and how it is offered again, and the command line that
// sets the interval. The frame is the real one, driven by its commands.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <wx/msgdlg.h>

#include "autosave.h"
#include "editorapp.h"
#include "editortest.h"
#include "recovery.h"
#include "support/testsupport.h"

namespace {

namespace fs = std::filesystem;

class AutosaveTest : public CEditorTest {
protected:
    void SetUp() override
    {
        CEditorTest::SetUp();
        m_folder = m_dir + "/recovery";
        m_session.reset(new CRecoverySession(wxString::FromUTF8(m_folder)));
        ASSERT_TRUE(m_session->Start());
    }
    void TearDown() override
    {
        m_autosave.reset();
        CEditorTest::TearDown();
        m_session.reset();
    }

    std::string CopyText() const { return ReadFileText(std::string(m_session->GetCopyPath().utf8_str())); }
    std::string NameText() const { return ReadFileText(m_folder + "/recovery-" + std::to_string(getpid()) + ".name"); }
    // The files in the recovery folder, by name.
    std::vector<std::string> FolderFiles() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // An effect file with count systems of the first type, as Save writes it.
    std::string WriteEffect(const std::string& name, int count)
    {
        CEffectDocument document;
        for (int i = 0; i < count; ++i)
            document.AddSystem();
        wxString messages;
        const std::string path = m_dir + "/" + name;
        EXPECT_TRUE(document.WriteCopy(wxString::FromUTF8(path), messages)) << messages;
        return path;
    }

    std::string m_folder;
    std::unique_ptr<CRecoverySession> m_session;
    std::unique_ptr<CAutosave> m_autosave;
};

// A process id no process has: a child that has ended (and been reaped).
long FinishedPid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::string StartTimeOf(long pid)
{
    const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int index = 3; index <= 22 && (fields >> field); ++index) {
    }
    return field;
}

} // namespace

TEST_F(AutosaveTest, TheCopyHoldsWhatSaveWritesAndGoesWithTheUnsavedChanges)
{
    m_autosave.reset(new CAutosave(m_document, *m_session));
    m_autosave->SetInterval(50);
    OpenFrame();
    const std::string own = WriteEffect("own.fx", 1);
    ASSERT_TRUE(m_frame->OpenEffect(wxString::FromUTF8(own)));
    const std::string ownText = ReadFileText(own);

    // An edit, then the interval passes: the copy appears, named for the effect's file.
    Command(ID_ADD_SYSTEM);
    ASSERT_TRUE(PumpUntil([this] { return m_session->HasCopy(); })) << "no copy was written";
    const std::string copy = CopyText();
    EXPECT_EQ(NameText(), own);
    EXPECT_EQ(ReadFileText(own), ownText) << "autosave wrote over the user's file";

    // Exactly what Save writes: Save As elsewhere and compare; saving removes the copy.
    m_dialogs.AnswerFile(wxID_OK, wxString::FromUTF8(m_dir + "/saved.fx"));
    Command(wxID_SAVEAS);
    EXPECT_EQ(ReadFileText(m_dir + "/saved.fx"), copy);
    EXPECT_FALSE(m_session->HasCopy());
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"session-" + std::to_string(getpid())});

    // Undoing to the saved state removes it too (the timer calls WriteNow);
    // with the interval at 0 nothing is written.
    Command(ID_ADD_SYSTEM);
    EXPECT_TRUE(m_autosave->WriteNow());
    EXPECT_FALSE(m_autosave->WriteNow()) << "written again without a change";
    EXPECT_TRUE(m_session->HasCopy());
    Command(wxID_UNDO);
    EXPECT_FALSE(m_session->HasCopy());
    m_autosave->SetInterval(0);
    Command(ID_ADD_SYSTEM);
    Pump();
    EXPECT_FALSE(m_autosave->WriteNow());
    EXPECT_FALSE(m_session->HasCopy());

    // Closing with Don't Save, then the clean exit: nothing is left.
    m_autosave->SetInterval(60000);
    EXPECT_TRUE(m_autosave->WriteNow());
    m_dialogs.AnswerMessage(wxID_NO);
    m_frame->Close();
    ASSERT_TRUE(WaitForFrameGone());
    EXPECT_FALSE(m_session->HasCopy());
    m_session->End();
    EXPECT_TRUE(FolderFiles().empty());
}

// What a new session finds: copies of sessions whose process is gone (or whose
// id another process took since), newest first; never a running session's,
// and a copy older than its effect file goes without asking.
TEST_F(AutosaveTest, LeftoversAreTheWorkOfSessionsThatAreOver)
{
    const long parent = getppid();
    const long gone = FinishedPid();
    const long reused = 1; // running, but not the session its marker describes
    const long stale = FinishedPid();
    const std::string original = WriteEffect("original.fx", 1);
    struct Session {
        const char* what;
        long pid;
        std::string marker;  // empty: none
        std::string name;    // the effect file it belongs to
        int age;             // seconds before now the copy was written
        bool offered;
        bool keptOnDisk;
    };
    const std::vector<Session> sessions = {
        {"running", parent, std::to_string(parent) + " " + StartTimeOf(parent) + "\n", original, 30, false, true},
        {"crashed, untitled", gone, std::to_string(gone) + " 999999999999\n", "", 20, true, true},
        {"id taken by another process", reused, std::to_string(reused) + " 999999999999\n", original, 10, true, true},
        {"older than its file", stale, "", original, 500, false, false},
    };
    fs::last_write_time(original, fs::file_time_type::clock::now() - std::chrono::seconds(100));
    for (const Session& s : sessions) {
        const std::string base = m_folder + "/recovery-" + std::to_string(s.pid);
        WriteEffect("copy.fx", 2);
        fs::rename(m_dir + "/copy.fx", base + ".fx");
        WriteFileText(base + ".name", s.name);
        fs::last_write_time(base + ".fx", fs::file_time_type::clock::now() - std::chrono::seconds(s.age));
        if (!s.marker.empty())
            WriteFileText(m_folder + "/session-" + std::to_string(s.pid), s.marker);
    }
    ASSERT_NE(StartTimeOf(reused), "999999999999"); // the marker's start time is not the running process's

    const std::vector<RecoveryLeftover> leftovers = m_session->FindLeftovers();
    std::vector<long> offered;
    for (const RecoveryLeftover& leftover : leftovers)
        offered.push_back(leftover.pid);
    EXPECT_EQ(offered, (std::vector<long>{reused, gone})); // newest first
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(fs::exists(m_folder + "/recovery-" + std::to_string(s.pid) + ".fx"), s.keptOnDisk);
    }
    ASSERT_EQ(leftovers.size(), 2u);
    EXPECT_EQ(leftovers[0].fileName, wxString::FromUTF8(original));
    EXPECT_TRUE(leftovers[1].fileName.empty());
    EXPECT_TRUE(fs::exists(m_folder + "/session-" + std::to_string(parent)));
}

// The dialog's three answers on one leftover each: Recover opens the work as
// unsaved changes under its own file name (Save then writes it there), Discard
// deletes it, Later keeps it for the next start.
TEST_F(AutosaveTest, RecoverDiscardOrLater)
{
    m_autosave.reset(new CAutosave(m_document, *m_session));
    m_autosave->SetInterval(60000);
    OpenFrame();
    struct Case {
        int answer;
        bool untitled;
        bool recovered;
        bool copyLeft; // the leftover's copy is still there afterwards
    };
    const Case cases[] = {
        {wxID_CANCEL, false, false, true}, // Later
        {wxID_NO, false, false, false},    // Discard
        {wxID_YES, true, true, false},     // Recover an untitled effect
        {wxID_YES, false, true, false},    // Recover a saved one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << (c.untitled ? ", untitled" : ""));
        m_document.New();
        for (const std::string& name : {std::string("target.fx"), std::string("copy.fx")})
            fs::remove(m_dir + "/" + name);
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
            if (entry.path().filename().string().rfind("recovery-", 0) == 0)
                fs::remove(entry.path());
        const std::string target = c.untitled ? std::string() : WriteEffect("target.fx", 1);
        if (!target.empty())
            fs::last_write_time(target, fs::file_time_type::clock::now() - std::chrono::seconds(60));
        const long pid = FinishedPid();
        const std::string base = m_folder + "/recovery-" + std::to_string(pid);
        const std::string copyText = ReadFileText(WriteEffect("copy.fx", 3));
        fs::rename(m_dir + "/copy.fx", base + ".fx");
        WriteFileText(base + ".name", target);

        m_dialogs.m_messages.clear();
        m_dialogs.m_messageButtons.clear();
        m_dialogs.m_messageStyles.clear();
        m_dialogs.AnswerMessage(c.answer);
        EXPECT_EQ(Recovery_Offer(*m_session, m_document, m_frame, m_frame->GetDialogRunner()), c.recovered);
        ASSERT_EQ(m_dialogs.m_messages.size(), 1u);
        EXPECT_TRUE(m_dialogs.m_messages[0].StartsWith("Recover unsaved work\n")) << m_dialogs.m_messages[0];
        EXPECT_NE(m_dialogs.m_messages[0].Find(c.untitled ? wxString("Untitled") : wxString::FromUTF8(target)),
                  wxNOT_FOUND);
        EXPECT_EQ(m_dialogs.m_messageButtons[0], "_Recover|_Discard|_Later");
        EXPECT_FALSE(m_dialogs.m_messageStyles[0] & (wxNO_DEFAULT | wxCANCEL_DEFAULT)); // Recover is the default
        EXPECT_EQ(fs::exists(base + ".fx"), c.copyLeft);
        if (!c.recovered) {
            EXPECT_EQ(m_document.GetNumSystems(), 0);
            continue;
        }
        EXPECT_EQ(m_document.GetNumSystems(), 3);
        EXPECT_TRUE(m_document.IsModified());
        EXPECT_EQ(m_document.GetFileName(), wxString::FromUTF8(target));
        EXPECT_TRUE(m_frame->GetTitle().EndsWith("*"));
        // Taken over: a crash now still leaves the work, as this session's copy.
        EXPECT_EQ(CopyText(), copyText);
        EXPECT_EQ(NameText(), target);
        if (c.untitled)
            continue;
        Command(wxID_SAVE);
        EXPECT_EQ(ReadFileText(target), copyText);
        EXPECT_FALSE(m_document.IsModified());
        EXPECT_FALSE(m_session->HasCopy());
    }
}

TEST(EditorCommandLine, EffectAndAutosaveInterval)
{
    struct Case {
        std::vector<const char*> arguments;
        bool accepted;
        const char* effect;
        int seconds;
    };
    const Case cases[] = {
        {{}, true, "", -1},
        {{"fire.fx"}, true, "fire.fx", -1},
        {{"--autosave", "5", "fire.fx"}, true, "fire.fx", 5},
        {{"fire.fx", "--autosave=0"}, true, "fire.fx", 0},
        {{"--autosave", "86400"}, true, "", 86400},
        {{"--autosave"}, false, "", -1},
        {{"--autosave", "-1"}, false, "", -1},
        {{"--autosave", "86401"}, false, "", -1},
        {{"--autosave", "ten"}, false, "", -1},
        {{"--autosave", "99999999999999999999"}, false, "", -1},
        {{"--fast"}, false, "", -1},
        {{"a.fx", "b.fx"}, false, "", -1},
    };
    for (const Case& c : cases) {
        wxArrayString arguments;
        std::string shown;
        for (const char* argument : c.arguments) {
            arguments.Add(argument);
            shown += std::string(argument) + " ";
        }
        SCOPED_TRACE(shown);
        EditorOptions options;
        wxString error;
        ASSERT_EQ(EditorApp_ParseCommandLine(arguments, options, error), c.accepted);
        EXPECT_EQ(error.empty(), c.accepted) << error;
        if (!c.accepted)
            continue;
        EXPECT_EQ(options.effect, c.effect);
        EXPECT_EQ(options.autosaveSeconds, c.seconds);
    }
}
