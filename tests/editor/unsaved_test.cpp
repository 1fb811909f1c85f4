// Unsaved work is never lost: New, Open, a recent file, a dropped file and
// closing the window ask "Save changes to NAME?" and do what the answer says;
// loads and saves that fail say why and keep what there was; recent files
// survive into the next session.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "editortest.h"
#include "effectpreview.h"
#include "support/testsupport.h"

namespace {

const char* const A_TEXT = "{\n\tclass \"emitter\"\n\tnumparticles 11\n}\n{\n\tclass \"flare\"\n}\n";
const char* const B_TEXT = "{\n\tclass \"beam\"\n\tnumparticles 22\n}\n";

class UnsavedTest : public CEditorTest {
protected:
    void SetUp() override
    {
        CEditorTest::SetUp();
        m_a = m_dir + "/a.fx";
        m_b = m_dir + "/b.fx";
        WriteFileText(m_b, B_TEXT);
    }
    // a.fx as written, opened, with one system added: unsaved work. The
    // recent files are then a.fx and b.fx, newest first.
    void OpenEditedA()
    {
        // Only the first call opens the frame and b.fx, which puts b.fx into the recent files
        // before a.fx; later rounds reuse the frame.
        if (!m_frame) {
            OpenFrame();
            ASSERT_TRUE(m_frame->OpenEffect(m_b));
        }
        // a.fx is rewritten in every round because a previous round's Save may have written the
        // edited bytes into it.
        WriteFileText(m_a, A_TEXT);
        ASSERT_TRUE(m_frame->OpenEffect(m_a));
        Command(ID_ADD_SYSTEM);
        ASSERT_EQ(Effect().GetNumSystems(), 3);
        ASSERT_EQ(m_frame->GetTitle(), "Vorlume v0.71 - " + m_a + "*");
        // A fresh script drops the questions recorded while opening, so each round counts only the
        // questions asked when leaving; the frame is pointed at the new script.
        m_dialogs = CScriptedDialogs();
        m_frame->SetDialogRunner(&m_dialogs);
    }
    std::string Bytes()
    {
        const std::string path = m_dir + "/probe.fx";
        EXPECT_TRUE(Effect().Save(path.c_str(), false));
        return ReadFileText(path);
    }
    void Drop(const std::string& path)
    {
        wxFileDropTarget* target = dynamic_cast<wxFileDropTarget*>(m_frame->GetDropTarget());
        ASSERT_NE(target, nullptr) << "the window takes no files";
        wxArrayString paths;
        // A file that isn't an effect comes first, so the drop has to pick the effect out of the
        // list rather than take the first entry.
        paths.Add("notes.txt");
        paths.Add(path);
        ASSERT_TRUE(target->OnDropFiles(10, 10, paths));
        // The file opens once the drop is over, when the loop handles what was queued.
        wxTheApp->ProcessPendingEvents();
    }

    std::string m_a, m_b;
};

TEST_F(UnsavedTest, EveryWayOfLeavingTheEffectAsksAndDoesWhatTheAnswerSays)
{
    struct Trigger {
        const char* name;
        // Leaves the effect; proceeds says whether the question will let it.
        std::function<void(bool proceeds)> leave;
        bool closes;        // the window goes
        int systemsAfter;   // when it proceeded (unless it closed)
        std::string titleAfter;
    };
    // Each trigger runs with each answer, 5 times 3 = 15 rounds, and every round starts with
    // OpenEditedA.
    const Trigger triggers[] = {
        {"New", [&](bool) { Command(wxID_NEW); }, false, 0, "Vorlume v0.71"},
        {"Open",
         [&](bool proceeds) {
             if (proceeds)
                 m_dialogs.AnswerFile(wxID_OK, m_b);
             Command(wxID_OPEN);
         },
         false, 1, "Vorlume v0.71 - " + m_b},
        {"a recent file", [&](bool) { Command(wxID_FILE1 + 1); }, false, 1, "Vorlume v0.71 - " + m_b},
        {"a dropped file", [&](bool) { Drop(m_b); }, false, 1, "Vorlume v0.71 - " + m_b},
        {"closing the window", [&](bool) { m_frame->Close(); }, true, 0, ""},
    };
    const struct {
        const char* name;
        int answer;
    } answers[] = {{"Cancel", wxID_CANCEL}, {"Don't Save", wxID_NO}, {"Save", wxID_YES}};

    for (const Trigger& trigger : triggers)
        for (const auto& answer : answers) {
            SCOPED_TRACE(testing::Message() << trigger.name << ", " << answer.name);
            OpenEditedA();
            // An ASSERT failure inside OpenEditedA returns only from that helper; checking
            // HasFatalFailure here stops the whole loop instead of running on a broken state.
            if (HasFatalFailure())
                return;
            ASSERT_EQ(m_frame->GetRecentFiles()->GetHistoryFile(1), m_b);
            const std::string edited = Bytes();
            // Cancel is the only answer that stops the leaving; Don't Save and Save both go ahead.
            const bool proceeds = answer.answer != wxID_CANCEL;
            m_dialogs.AnswerMessage(answer.answer);
            // Open gets a file answer only when it will proceed; after Cancel, a queued answer
            // would stay unused and fail the leftover-answer check below.
            trigger.leave(proceeds);

            ASSERT_EQ(m_dialogs.m_messages.size(), 1u) << "asked once";
            EXPECT_EQ(m_dialogs.m_messages[0], "Vorlume v0.71\nSave changes to a.fx?");
            // GTK spells the mnemonics (&Save, Do&n't Save, &Cancel) with underscores.
            EXPECT_EQ(m_dialogs.m_messageButtons[0], "_Save|Do_n't Save|_Cancel");
            EXPECT_TRUE(m_dialogs.m_messageStyles[0] & wxCANCEL);
            EXPECT_TRUE(m_dialogs.m_fileAnswers.empty()) << "a file answer was left over";
            // Only Save writes a.fx, and it writes the edited effect's bytes; with any other
            // answer a.fx still holds A_TEXT.
            EXPECT_EQ(ReadFileText(m_a), answer.answer == wxID_YES ? edited : std::string(A_TEXT));

            const bool closed = trigger.closes && proceeds;
            if (trigger.closes) {
                // Closing is handled through events, so they are pumped before checking whether
                // the window was destroyed, which should happen only when the answer proceeds.
                Pump();
                EXPECT_EQ(WaitForFrameGone(), closed) << "the window " << (closed ? "stayed" : "went");
            }
            if (closed)
                continue;
            if (!proceeds) {
                // Nothing lost: the effect, its name and its unsaved mark stay.
                EXPECT_EQ(Bytes(), edited);
                EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71 - " + m_a + "*");
                // After Cancel the history is still there, not just the bytes.
                EXPECT_TRUE(Document().CanUndo());
            } else {
                // New leaves no systems and no path in the title; the other triggers show b.fx and
                // its one system.
                EXPECT_EQ(Effect().GetNumSystems(), trigger.systemsAfter);
                EXPECT_EQ(m_frame->GetTitle(), trigger.titleAfter);
            }
        }
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(UnsavedTest, AnUntitledEffectIsSavedWhereTheUserSaysOrNotAtAll)
{
    OpenFrame();
    Command(ID_ADD_SYSTEM);
    // An untitled effect's title has no path, only the unsaved mark.
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71*");
    const std::string edited = Bytes();

    // Save, then cancel the file dialog: as good as Cancel.
    m_dialogs.AnswerMessage(wxID_YES);
    // Answering Save and then cancelling the file dialog must leave the effect, its bytes and its
    // mark exactly as they were.
    m_dialogs.AnswerFile(wxID_CANCEL);
    Command(wxID_NEW);
    ASSERT_EQ(m_dialogs.m_messages.size(), 1u);
    EXPECT_EQ(m_dialogs.m_messages[0], "Vorlume v0.71\nSave changes to Untitled?");
    EXPECT_EQ(Bytes(), edited);
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71*");

    const std::string path = m_dir + "/named.fx";
    m_dialogs.AnswerMessage(wxID_YES);
    m_dialogs.AnswerFile(wxID_OK, path);
    Command(wxID_NEW);
    // Save wrote the edited bytes to the chosen path before New emptied the effect.
    EXPECT_EQ(ReadFileText(path), edited);
    EXPECT_EQ(Effect().GetNumSystems(), 0);
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71");
    // Nothing unsaved: no question.
    Command(wxID_NEW);
    // The script isn't reset here, so the two questions from before are all there are: the third
    // New asked nothing.
    EXPECT_EQ(m_dialogs.m_messages.size(), 2u);
}

TEST_F(UnsavedTest, ALoadWithErrorsShowsWhatWasReadAndWhy)
{
    OpenFrame();
    WriteFileText(m_a, A_TEXT);
    ASSERT_TRUE(m_frame->OpenEffect(m_a));
    const std::string bad = m_dir + "/bad.fx";
    // The first block has an unknown command, and the second names a class with no system type.
    WriteFileText(bad, "{\n\tclass \"emitter\"\n\tnumparticles 5\n\tbogus 1\n}\n{\n\tclass \"nosuchtype\"\n}\n");
    m_dialogs.AnswerFile(wxID_OK, bad);
    Command(wxID_OPEN);
    // Only the emitter block becomes a system, and it keeps numparticles 5 despite the bad line.
    ASSERT_EQ(Effect().GetNumSystems(), 1);
    EXPECT_EQ(Effect().GetSystem(0)->definition->GetNumParticles(), 5);
    // A load with errors still takes the file's name.
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71 - " + bad);
    ASSERT_EQ(m_dialogs.m_messages.size(), 1u);
    const wxString& shown = m_dialogs.m_messages[0];
    EXPECT_TRUE(shown.StartsWith("Vorlume v0.71\n" + bad + " has errors")) << shown;
    EXPECT_NE(shown.find("Unknown Command"), wxNOT_FOUND) << shown;
    EXPECT_NE(shown.find("Incorrect datatype"), wxNOT_FOUND) << shown; // the class nobody knows
    // It is only a warning because part of the file was loaded; a load that reads nothing is
    // reported as an error below.
    EXPECT_TRUE(m_dialogs.m_messageStyles[0] & wxICON_WARNING);

    // Nothing readable at all: the effect before stays, and so does its title.
    WriteFileText(bad, "}\n");
    m_dialogs.AnswerFile(wxID_OK, bad);
    // A system is selected before the failed open so the test can show that the selection
    // survives.
    m_frame->SelectSystem(0);
    Command(wxID_OPEN);
    EXPECT_EQ(Effect().GetNumSystems(), 1);
    EXPECT_EQ(SelectedIndex(), 0);
    ASSERT_EQ(m_dialogs.m_messages.size(), 2u);
    EXPECT_TRUE(m_dialogs.m_messages[1].StartsWith("Vorlume v0.71\nUnable to open " + bad)) << m_dialogs.m_messages[1];
    EXPECT_TRUE(m_dialogs.m_messageStyles[1] & wxICON_ERROR);
}

TEST_F(UnsavedTest, ASaveThatCannotBeWrittenReportsAndKeepsTheChanges)
{
    OpenFrame();
    WriteFileText(m_a, A_TEXT);
    ASSERT_TRUE(m_frame->OpenEffect(m_a));
    Command(ID_ADD_SYSTEM);

    struct Case {
        const char* name;
        std::string folder;
    };
    // The folder is a regular file, so creating a file inside it fails whatever the permissions.
    std::vector<Case> cases = {{"a folder that is a file", m_dir + "/plain"}};
    WriteFileText(m_dir + "/plain", "not a folder");
    // A read-only folder stops everyone but root.
    const std::string locked = m_dir + "/locked";
    // The umask can only remove permission bits, so the folder stays without write permission.
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    if (access(locked.c_str(), W_OK) != 0)
        cases.push_back({"a read-only folder", locked});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh script, so its single error message is at index 0.
        m_dialogs = CScriptedDialogs();
        m_frame->SetDialogRunner(&m_dialogs);
        const std::string target = c.folder + "/effect.fx";
        m_dialogs.AnswerFile(wxID_OK, target);
        Command(wxID_SAVEAS);
        ASSERT_EQ(m_dialogs.m_messages.size(), 1u);
        EXPECT_TRUE(m_dialogs.m_messages[0].StartsWith("Vorlume v0.71\nUnable to save " + target))
            << m_dialogs.m_messages[0];
        EXPECT_NE(m_dialogs.m_messages[0].find("for writing"), wxNOT_FOUND) << m_dialogs.m_messages[0];
        EXPECT_TRUE(m_dialogs.m_messageStyles[0] & wxICON_ERROR);
        // A failed Save As creates no file, keeps a.fx as the name with its unsaved mark, and
        // leaves a.fx unchanged.
        EXPECT_FALSE(wxFileExists(target));
        EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71 - " + m_a + "*");
        EXPECT_EQ(ReadFileText(m_a), A_TEXT);
    }
    // The locked folder gets its write permission back once the cases are done.
    chmod(locked.c_str(), 0755);
}

TEST_F(UnsavedTest, RecentFilesAreNewestFirstAndOutliveTheWindow)
{
    OpenFrame();
    WriteFileText(m_a, A_TEXT);
    wxMenuItem* recent = m_frame->GetMenuBar()->FindItem(wxID_FILE1);
    // With nothing opened yet, the recent-files list has no entries and so puts no first item in
    // the menu.
    EXPECT_EQ(recent, nullptr) << "a list before anything was opened";
    m_dialogs.AnswerFile(wxID_OK, m_b);
    Command(wxID_OPEN);
    m_dialogs.AnswerFile(wxID_OK, m_a);
    Command(wxID_OPEN);
    ASSERT_EQ(m_frame->GetRecentFiles()->GetCount(), 2u);
    EXPECT_EQ(m_frame->GetRecentFiles()->GetHistoryFile(0), m_a);
    EXPECT_EQ(m_frame->GetRecentFiles()->GetHistoryFile(1), m_b);
    ASSERT_NE(m_frame->GetMenuBar()->FindItem(wxID_FILE2), nullptr);
    // The second menu item's label shows b.fx.
    EXPECT_NE(m_frame->GetMenuBar()->FindItem(wxID_FILE2)->GetItemLabel().find("b.fx"), wxNOT_FOUND);

    // The next window finds them in the user's configuration.
    CloseFrame();
    OpenFrame();
    ASSERT_EQ(m_frame->GetRecentFiles()->GetCount(), 2u);
    EXPECT_EQ(m_frame->GetRecentFiles()->GetHistoryFile(0), m_a);
    // After the reopen the list is a.fx then b.fx, so the second item opens b.fx and moves it to
    // the front.
    Command(wxID_FILE2);
    EXPECT_EQ(m_frame->GetFileName(), m_b);
    EXPECT_EQ(m_frame->GetRecentFiles()->GetHistoryFile(0), m_b);

    // A file that is gone says so and leaves the list; the effect stays.
    std::remove(m_a.c_str());
    // b.fx is now first, so the second item is the deleted a.fx.
    Command(wxID_FILE2);
    EXPECT_EQ(m_frame->GetFileName(), m_b);
    ASSERT_EQ(m_dialogs.m_messages.size(), 1u);
    EXPECT_TRUE(m_dialogs.m_messages[0].StartsWith("Vorlume v0.71\nUnable to open " + m_a));
    // Only the entry that failed is removed from the list.
    ASSERT_EQ(m_frame->GetRecentFiles()->GetCount(), 1u);
    EXPECT_EQ(m_frame->GetRecentFiles()->GetHistoryFile(0), m_b);
    CloseFrame();
    OpenFrame();
    // The removal is kept for the next window as well.
    EXPECT_EQ(m_frame->GetRecentFiles()->GetCount(), 1u);
}

TEST_F(UnsavedTest, DroppedFilesOpenOnlyWhenOneIsAnEffect)
{
    OpenFrame();
    wxFileDropTarget* target = dynamic_cast<wxFileDropTarget*>(m_frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString others;
    others.Add(m_dir + "/picture.png");
    others.Add(m_dir + "/notes.txt");
    // No dropped file is an effect, so the drop is refused and nothing opens.
    EXPECT_FALSE(target->OnDropFiles(1, 1, others));
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(m_frame->GetFileName().empty());

    // The preview, which covers the middle of the window, takes drops too.
    wxFileDropTarget* preview = dynamic_cast<wxFileDropTarget*>(m_frame->GetPreview()->GetDropTarget());
    ASSERT_NE(preview, nullptr);
    // The extension is upper case and still counts as an effect.
    const std::string upper = m_dir + "/LOUD.FX";
    WriteFileText(upper, B_TEXT);
    wxArrayString effect;
    effect.Add(upper);
    EXPECT_TRUE(preview->OnDropFiles(1, 1, effect));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(m_frame->GetFileName(), upper);
    EXPECT_EQ(Effect().GetNumSystems(), 1);
    // The empty start effect has no unsaved changes, so the drop opens the file without asking.
    EXPECT_TRUE(m_dialogs.m_messages.empty()) << "nothing unsaved, nothing asked";
}

} // namespace
