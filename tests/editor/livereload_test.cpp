// Files changed on disk while the editor runs: the open effect is read again
// (or the user is asked first), and a texture or a shader script shows in the
// preview's pixels without a restart. The watcher is the real one (inotify);
// a scratch folder joins the virtual file system ahead of the data folder.
#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/fswatcher.h>
#include <wx/msgdlg.h>

#include "core/console.h"
#include "core/vfs.h"
#include "editortest.h"
#include "effectpreview.h"
#include "gl/statemanager.h"
#include "livereload.h"
#include "platform/platform.h"
#include "support/testsupport.h"
#include "texture/image.h"

namespace {

// One emitter of big white, long-lived sprites at the origin, drawn with the
// shader live/sprite: the preview shows the sprite's texture as it is. The
// live-reload benchmark opens the same effect.
const std::string SPRITE_EFFECT =
    ReadFileText(std::string(VORLUME_SOURCE_DIR) + "/tests/fixtures/effects/live_sprite.fx");

std::string SpriteShader(const char* texture)
{
	return std::string("live/sprite\n{\n\tcull none\n\tsurfaceparm nolight\n\t{\n\t\tmap ") + texture + "\n\t}\n}\n";
}

class LiveReloadTest : public CEditorTest {
protected:
    void SetUp() override
    {
        CEditorTest::SetUp();
        m_data = Platform_GetDataDir();
        RestartVfs(m_dir + ";" + m_data);
    }
    void TearDown() override
    {
        CEditorTest::TearDown();
        RestartVfs(m_data);
    }
    static void RestartVfs(const std::string& paths)
    {
        CConsoleCapture quiet;
        vfs_shutdown();
        ASSERT_EQ(vfs_startup(paths.c_str()), 1);
    }
    // A solid 16 x 16 image of that colour, written where the vfs finds it as name.
    void WriteSolid(const std::string& name, uint8_t r, uint8_t g, uint8_t b)
    {
        std::filesystem::create_directories(std::filesystem::path(m_dir + "/" + name).parent_path());
        Image image;
        image.Create(16, 16, 24);
        for (size_t i = 0; i < image.data.size(); i += 3) {
            image.data[i] = r;
            image.data[i + 1] = g;
            image.data[i + 2] = b;
        }
        CConsoleCapture quiet;
        ASSERT_TRUE(image.SaveTGA((m_dir + "/" + name).c_str(), true));
    }
    CLiveReload* Live() { return m_frame->GetLiveReload(); }
    // Records the paths the watcher reports, ahead of the editor's own
    // handler, which still gets every event.
    void ObserveWatcher()
    {
        Live()->Bind(wxEVT_FSWATCHER, [this](wxFileSystemWatcherEvent& event) {
            const bool rename = (event.GetChangeType() & wxFSW_EVENT_RENAME) != 0;
            m_seen.push_back(std::string((rename ? event.GetNewPath() : event.GetPath()).GetFullPath().utf8_str()));
            event.Skip();
        });
    }
    // Pumps until the watcher has reported the file and the editor has dealt
    // with every change it gathered.
    bool WaitUntilHandled(const std::string& path)
    {
        return WaitUntil([&] {
            return std::find(m_seen.begin(), m_seen.end(), path) != m_seen.end() && Live()->GetNumPending() == 0;
        });
    }
    // Pumps until done, or until the deadline (generous: the software
    // renderer under the sanitizers draws slowly, and the machine may be busy).
    static bool WaitUntil(const std::function<bool()>& done, int seconds = 20)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        PumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, INT_MAX);
        return done();
    }
    // Pumps until the console shows text (without its colour codes).
    static bool WaitForConsole(CConsoleCapture& capture, const std::string& text)
    {
        return WaitUntil([&] { return Plain(capture).find(text) != std::string::npos; });
    }
    static std::string Plain(CConsoleCapture& capture) { return Console_StripColors(capture.All().c_str()); }
    static int CountMessages(const CConsoleCapture& capture, const std::string& text)
    {
        int count = 0;
        for (const std::string& message : capture.Messages())
            count += Console_StripColors(message.c_str()).find(text) != std::string::npos;
        return count;
    }
    // Pixels of the preview's next frame that are close to the colour.
    int CountPixels(int r, int g, int b)
    {
        CEffectPreview* preview = m_frame->GetPreview();
        preview->Render(false);
        const int width = preview->GetViewWidth(), height = preview->GetViewHeight();
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            count += std::abs(pixels[i] - r) < 40 && std::abs(pixels[i + 1] - g) < 40 && std::abs(pixels[i + 2] - b) < 40;
        return count;
    }
    // Frames until at least minimum pixels have the colour; the count then.
    int WaitForPixels(int r, int g, int b, int minimum = 200)
    {
        int count = 0;
        WaitUntil([&] { return (count = CountPixels(r, g, b)) >= minimum; });
        return count;
    }

    std::string m_data;
    std::vector<std::string> m_seen; // paths the watcher reported, in order
};

} // namespace

TEST_F(LiveReloadTest, TexturesAndShaderScriptsShowInThePreviewWithoutARestart)
{
    WriteSolid("live/green.tga", 0, 255, 0);
    WriteSolid("live/blue.tga", 0, 0, 255);
    WriteFileText(m_dir + "/live.shader", SpriteShader("live/green.tga"));
    WriteFileText(m_dir + "/sprite.fx", SPRITE_EFFECT);
    OpenFrame();
    ASSERT_TRUE(m_frame->OpenEffect(wxString::FromUTF8(m_dir + "/sprite.fx")));
    ASSERT_TRUE(WaitUntil([this] { return Live()->IsWatching(); }));
    EXPECT_GE(WaitForPixels(0, 255, 0), 200) << "the sprites never showed";

    // The texture, written whole: the same shader draws magenta.
    {
        CConsoleCapture capture;
        WriteSolid("live/green.tga", 255, 0, 255);
        ASSERT_TRUE(WaitForConsole(capture, "Reloaded texture: " + m_dir + "/live/green.tga")) << Plain(capture);
        EXPECT_GE(WaitForPixels(255, 0, 255), 200);
        EXPECT_LT(CountPixels(0, 255, 0), 20);
    }

    // The shader script now maps another texture: only its file is read again.
    {
        CConsoleCapture capture;
        WriteFileText(m_dir + "/live.shader", SpriteShader("live/blue.tga"));
        ASSERT_TRUE(WaitForConsole(capture, "Reloaded shader file: " + m_dir + "/live.shader")) << Plain(capture);
        EXPECT_EQ(capture.All().find("==== Loading Shaders ===="), std::string::npos) << "everything was reloaded";
        EXPECT_GE(WaitForPixels(0, 0, 255), 200);
        // A broken script keeps the shader as it was, with one report.
        WriteFileText(m_dir + "/live.shader", "live/sprite\n{\n\t{\n\t\tmap live/green.tga\n");
        ASSERT_TRUE(WaitForConsole(capture, "Could not reload shader file live.shader")) << Plain(capture);
        EXPECT_GE(WaitForPixels(0, 0, 255), 200);
    }
}

// A paint program that pauses mid-write: the watcher reads half a texture
// (and then a little more) before the rest is there. The old texture stays
// in use meanwhile, the damage is reported once, and the whole file ends up
// in the preview.
TEST_F(LiveReloadTest, AHalfWrittenTextureKeepsTheOldOneUntilTheRestIsThere)
{
    WriteSolid("live/green.tga", 0, 255, 0);
    WriteSolid("next.tga", 255, 255, 0);
    const std::string whole = ReadFileText(m_dir + "/next.tga");
    ASSERT_GT(whole.size(), 16u * 16u * 3u);
    WriteFileText(m_dir + "/live.shader", SpriteShader("live/green.tga"));
    WriteFileText(m_dir + "/sprite.fx", SPRITE_EFFECT);
    OpenFrame();
    ASSERT_TRUE(m_frame->OpenEffect(wxString::FromUTF8(m_dir + "/sprite.fx")));
    ASSERT_TRUE(WaitUntil([this] { return Live()->IsWatching(); }));
    ObserveWatcher();
    EXPECT_GE(WaitForPixels(0, 255, 0), 200) << "the sprites never showed";

    const std::string texture = m_dir + "/live/green.tga";
    CConsoleCapture capture;
    for (size_t size : {whole.size() / 2, whole.size() / 2 + 10}) {
        SCOPED_TRACE(size);
        m_seen.clear();
        WriteFileText(texture, whole.substr(0, size));
        ASSERT_TRUE(WaitUntilHandled(texture)) << Plain(capture);
        EXPECT_GE(CountPixels(0, 255, 0), 200) << "the old texture went";
    }
    EXPECT_EQ(CountMessages(capture, "Could not reload texture live/green.tga"), 1) << Plain(capture);

    WriteFileText(texture, whole);
    ASSERT_TRUE(WaitForConsole(capture, "Reloaded texture: " + texture)) << Plain(capture);
    EXPECT_GE(WaitForPixels(255, 255, 0), 200);
    EXPECT_LT(CountPixels(0, 255, 0), 20);
    EXPECT_EQ(CountMessages(capture, "Could not reload texture live/green.tga"), 1) << Plain(capture);
    EXPECT_EQ(CountMessages(capture, "Reloaded texture: " + texture), 1) << Plain(capture);
}

TEST_F(LiveReloadTest, TheOpenEffectIsReadAgainOrTheUserIsAskedFirst)
{
    const std::string path = m_dir + "/two.fx";
    std::string one = SPRITE_EFFECT;
    one.replace(one.find("live/sprite"), 11, "particles/glow_add");
    WriteFileText(path, one + one);
    OpenFrame();
    ASSERT_TRUE(m_frame->OpenEffect(wxString::FromUTF8(path)));
    ASSERT_TRUE(WaitUntil([this] { return Live()->IsWatching(); }));
    ObserveWatcher();
    m_document.Select(1);
    CConsoleCapture capture;

    // The editor's own save is not read back: the history stays.
    Command(ID_ADD_SYSTEM);
    Command(wxID_SAVE);
    ASSERT_TRUE(WaitUntilHandled(path)) << "the watcher never reported the save";
    EXPECT_TRUE(m_document.CanUndo());
    EXPECT_EQ(capture.All().find("Reloaded effect"), std::string::npos) << Plain(capture);
    m_document.Select(1);

    // Another program writes four systems: read again, the selection kept.
    WriteFileText(path, one + one + one + one);
    ASSERT_TRUE(WaitForConsole(capture, "Reloaded effect: " + path)) << Plain(capture);
    EXPECT_EQ(m_document.GetNumSystems(), 4);
    EXPECT_EQ(m_document.GetSelection(), 1);
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_EQ(CountMessages(capture, "Reloaded effect"), 1) << Plain(capture);

    // Half a system: the effect stays as it was, reported once.
    WriteFileText(path, one + "{\n\tclass \"emitter\"\n\tnumparticles");
    ASSERT_TRUE(WaitForConsole(capture, "Could not reload effect two.fx")) << Plain(capture);
    EXPECT_EQ(m_document.GetNumSystems(), 4);

    // With unsaved changes the user is asked: keep them, then reload.
    Command(ID_ADD_SYSTEM);
    for (int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_YES ? "Reload" : "Keep My Changes");
        m_dialogs.m_messages.clear();
        m_dialogs.AnswerMessage(answer);
        WriteFileText(path, answer == wxID_YES ? one : one + one);
        ASSERT_TRUE(WaitUntil([this] { return !m_dialogs.m_messages.empty(); }));
        EXPECT_EQ(m_dialogs.m_messages[0], wxString(EDITOR_TITLE) +
                                               "\ntwo.fx changed on disk. Reload it and lose your unsaved changes?");
        Pump();
        EXPECT_EQ(m_document.GetNumSystems(), answer == wxID_YES ? 1 : 5);
        EXPECT_EQ(m_document.IsModified(), answer != wxID_YES);
    }
}
