// The preview's transport driven through the frame's commands, tools and
// keys on a hand-driven real clock, and the preview's picture against
// `vorlume-cli render`: the same effect, time, seed, size and camera give the
// same pixels, since both draw the one preview scene on the fixed step.
#include <cmath>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/image.h>
#include <wx/slider.h>

#include "core/registry.h"
#include "editortest.h"
#include "effectpreview.h"
#include "frame.h"
#include "particle/particlemanager.h"
#include "support/runprocess.h"
#include "support/testsupport.h"
#include "transportcontrols.h"

namespace {

// The tolerance of the image tests (tests/tools): other rasterizer versions
// may round a few edges differently, nothing more.
const double MAX_MEAN_DIFFERENCE = 2.0;  // per channel, 0..255
const double MAX_DIFFERENT_SHARE = 0.01; // of the pixels ...
const int DIFFERENT_BY = 16;             // ... off by more than this in a channel

// The real time the transport plays by, moved by hand.
long long s_realMs = 0;
long long HandClock()
{
    return s_realMs;
}

class TransportTest : public CEditorTest {
protected:
    CTransport& Transport() { return Preview()->GetTransport(); }

    void SetUp() override
    {
        CEditorTest::SetUp();
        s_realMs = 1000;
    }
    void TearDown() override
    {
        for (const char* line : {"ed_stepRate 60", "ed_seed 0", "ed_loopLength 0"})
            Registry().Execute(line, true);
        CEditorTest::TearDown();
    }

    // The frame with fire.fx open at time 0, on the hand clock.
    void OpenEffect(const char* name = "fire.fx")
    {
        OpenFrame();
        Transport().SetRealClock(HandClock);
        m_dialogs.AnswerFile(wxID_OK, std::string(VORLUME_SOURCE_DIR) + "/data/effects/" + name);
        Command(wxID_OPEN);
        ASSERT_GT(Effect().GetNumSystems(), 0);
    }
    void Key(int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(Preview());
        Preview()->ProcessWindowEvent(event);
    }
    // Real time passes and a frame is drawn.
    std::vector<unsigned char> After(long long ms)
    {
        s_realMs += ms;
        return CapturePreview();
    }
};

// Pixels of a and b that differ by more than DIFFERENT_BY in a channel, and the mean difference.
struct Difference {
    double mean = 0;
    double share = 0;
};
Difference Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    Difference d;
    if (a.size() != b.size() || a.empty()) {
        d.mean = d.share = 1e9;
        return d;
    }
    double total = 0;
    size_t different = 0;
    for (size_t i = 0; i < a.size(); i += 3) {
        bool off = false;
        for (size_t c = 0; c < 3; ++c) {
            const int diff = std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c]));
            total += diff;
            off = off || diff > DIFFERENT_BY;
        }
        different += off ? 1 : 0;
    }
    d.mean = total / static_cast<double>(a.size());
    d.share = static_cast<double>(different) / static_cast<double>(a.size() / 3);
    return d;
}

} // namespace

TEST_F(TransportTest, PausingFreezesThePictureAndStepsAdvanceOneAtATime)
{
    OpenEffect();
    After(400); // some particles
    Preview()->SetFocus();
    Key(WXK_SPACE);
    ASSERT_FALSE(Transport().IsPlaying());
    EXPECT_FALSE(m_frame->GetToolBar()->GetToolState(ID_PLAY_PAUSE));
    const long long step = Transport().GetStep();
    ASSERT_GT(step, 0);
    const std::vector<unsigned char> paused = CapturePreview();
    // Real time goes on, frames are drawn: the picture stands still.
    EXPECT_EQ(After(700), paused);
    EXPECT_EQ(After(5000), paused);
    EXPECT_EQ(Transport().GetStep(), step);

    // "." takes one step, and its picture is that step's, as a seek to it shows.
    Key('.');
    EXPECT_EQ(Transport().GetStep(), step + 1);
    EXPECT_EQ(Transport().GetTime(), (step + 1) * 1000 / TRANSPORT_DEFAULT_RATE);
    const std::vector<unsigned char> stepped = CapturePreview();
    EXPECT_NE(stepped, paused) << "a step of a burning fire changes nothing";
    ASSERT_TRUE(Preview()->Seek(Transport().GetTime()));
    EXPECT_EQ(CapturePreview(), stepped);
    // The menu's step while playing pauses first, then steps.
    Key(WXK_SPACE);
    ASSERT_TRUE(Transport().IsPlaying());
    const long long before = Transport().GetStep();
    Command(ID_STEP_FORWARD);
    EXPECT_FALSE(Transport().IsPlaying());
    EXPECT_EQ(Transport().GetStep(), before + 1);
}

TEST_F(TransportTest, SeekingTwiceToATimeGivesTheSamePicture)
{
    OpenEffect();
    Command(ID_PLAY_PAUSE);
    ASSERT_FALSE(Transport().IsPlaying());
    wxSlider* slider = m_frame->GetTransportControls()->GetTimeSlider();
    // Through the slider, as a drag ends there.
    auto seek = [&](int ms) {
        slider->SetValue(ms);
        wxCommandEvent event(wxEVT_SLIDER, ID_TIME);
        event.SetInt(ms);
        event.SetEventObject(slider);
        slider->ProcessWindowEvent(event);
        return CapturePreview();
    };
    const std::vector<unsigned char> first = seek(1500);
    EXPECT_EQ(Transport().GetTime(), 1500);
    const std::vector<unsigned char> other = seek(700);
    EXPECT_NE(other, first);
    EXPECT_EQ(seek(1500), first);
    // Played there from a restart, the picture is the same again.
    Command(ID_EMIT);
    EXPECT_EQ(Transport().GetStep(), 0);
    Command(ID_PLAY_PAUSE);
    for (int i = 0; i < 15; ++i)
        After(100);
    Command(ID_PLAY_PAUSE);
    EXPECT_EQ(Transport().GetTime(), 1500);
    EXPECT_EQ(CapturePreview(), first);
}

TEST_F(TransportTest, TwiceTheSpeedReachesAParticleCountInHalfTheTimeAndALoopRestarts)
{
    OpenEffect();
    // The count at one second of normal speed, played in frames of 50 ms.
    for (int i = 0; i < 20; ++i)
        After(50);
    ASSERT_EQ(Transport().GetTime(), 1000);
    const int atNormal = ParticleManager().GetCounters().particles;
    ASSERT_GT(atNormal, 0);
    EXPECT_GT(ParticleManager().GetCounters().vertices, 0);

    // 2x through the toolbar's speed choice, from a restart.
    Command(ID_EMIT);
    wxChoice* speed = m_frame->GetTransportControls()->GetSpeedChoice();
    speed->SetSelection(4);
    wxCommandEvent event(wxEVT_CHOICE, ID_SPEED);
    event.SetInt(4);
    event.SetEventObject(speed);
    speed->ProcessWindowEvent(event);
    ASSERT_EQ(Transport().GetSpeed(), 2.0);
    for (int i = 0; i < 10; ++i)
        After(50);
    EXPECT_EQ(Transport().GetTime(), 1000);
    EXPECT_EQ(ParticleManager().GetCounters().particles, atNormal);

    // F7 twice: 0.5x, and one second of real time is half a second of effect.
    Command(ID_SLOWER);
    Command(ID_SLOWER);
    EXPECT_EQ(Transport().GetSpeed(), 0.5);
    EXPECT_EQ(speed->GetSelection(), 2);
    After(1000);
    EXPECT_EQ(Transport().GetTime(), 1500);
    // The status bar shows the counters the manager keeps.
    const wxString status = m_frame->GetStatusBar()->GetStatusText(TRANSPORT_STATUS_FIELD);
    EXPECT_TRUE(status.StartsWith(wxString::Format("Particles %i | Vertices %i | ",
                                                   ParticleManager().GetCounters().particles,
                                                   ParticleManager().GetCounters().vertices)))
        << status;

    // A loop length of 2 s: back to the start past it, and the slider spans it.
    Registry().Execute("ed_loopLength 2000", true);
    After(900); // 450 ms of effect time at 0.5x: 1950
    EXPECT_EQ(Transport().GetTime(), 1950);
    EXPECT_EQ(m_frame->GetTransportControls()->GetTimeSlider()->GetMax(), 2000);
    After(200);
    EXPECT_EQ(Transport().GetStep(), 0);
}

TEST_F(TransportTest, ThePreviewDrawsWhatTheCommandLineRendererDraws)
{
    OpenEffect("magic.fx");
    for (const char* line : {"ed_stepRate 30", "ed_seed 7"})
        Registry().Execute(line, true);
    Command(ID_PLAY_PAUSE);
    Preview()->GetScene().SetOrbit(20.0f, 0.0f, 10.0f);
    ASSERT_TRUE(Preview()->Seek(29 * 1000 / 30)); // frame 29 of 30 frames a second
    const std::vector<unsigned char> editor = CapturePreview();
    const int w = Preview()->GetViewWidth(), h = Preview()->GetViewHeight();
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 100);

    const std::string out = m_dir + "/render";
    const ProcessResult r = RunProcess({"/usr/bin/env", "-u", "DISPLAY", VORLUME_CLI, "--data",
                                        std::string(VORLUME_SOURCE_DIR) + "/data", "render",
                                        std::string(VORLUME_SOURCE_DIR) + "/data/effects/magic.fx", "--out", out,
                                        "--size", std::to_string(w) + "x" + std::to_string(h), "--fps", "30",
                                        "--duration", "1", "--seed", "7", "--camera", "20,0,10"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage frame;
    ASSERT_TRUE(frame.LoadFile(out + "/frame00029.png", wxBITMAP_TYPE_PNG));
    ASSERT_EQ(frame.GetWidth(), w);
    ASSERT_EQ(frame.GetHeight(), h);
    // The file's rows run from the top, the read-back's from the bottom.
    std::vector<unsigned char> cli(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        std::copy(frame.GetData() + static_cast<size_t>(h - 1 - y) * w * 3,
                  frame.GetData() + static_cast<size_t>(h - y) * w * 3, cli.begin() + static_cast<size_t>(y) * w * 3);

    const Difference d = Compare(editor, cli);
    EXPECT_LE(d.mean, MAX_MEAN_DIFFERENCE);
    EXPECT_LE(d.share, MAX_DIFFERENT_SHARE);
    // Not a comparison that anything passes: without the effect the pictures differ.
    Command(wxID_NEW);
    EXPECT_GT(Compare(CapturePreview(), cli).share, MAX_DIFFERENT_SHARE) << "the effect changed nothing";
}
