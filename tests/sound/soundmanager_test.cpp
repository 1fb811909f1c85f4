// The sound manager on OpenAL Soft's loopback device, which mixes only when
// asked: the tests render samples themselves and look at what was played.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dirent.h>

#include <fstream>
#include <iterator>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/registry.h"
#include "core/vfs.h"
#include "sound/musicdecoder.h"
#include "sound/oggfixture.h"
#include "sound/soundmanager.h"
#include "support/testsupport.h"

namespace {

// Sets both the loopback output rate and Render's frame unit, so MIX_RATE / 10 frames is 0.1 s of
// mixing.
const int MIX_RATE = 44100;

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The bytes travel in a std::string, which holds zero bytes as well.
    WriteFileText(path, std::string(bytes.begin(), bytes.end()));
}

// Low byte first, as RIFF stores its sizes, so 44100 becomes 44 AC 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// A 16-bit mono square wave of the given length, or a file of another bit depth.
std::vector<uint8_t> SquareWav(float seconds, int rate = 22050, int bits = 16)
{
    const int frames = static_cast<int>(seconds * static_cast<float>(rate));
    std::vector<uint8_t> data;
    for (int i = 0; i < frames; ++i)
        for (int b = 0; b < bits / 8; ++b)
            data.push_back(b + 1 == bits / 8 ? ((i / 25) % 2 ? 0x40 : 0xc0) : 0);
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after it: "WAVE" (4), the fmt chunk with its header (24) and
    // the data header (8), plus the samples.
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt "))
        out.push_back(static_cast<uint8_t>(c));
    // A 16-byte fmt chunk holds format 1 (PCM), one channel, the sample rate, bytes per second,
    // bytes per frame and bits per sample.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate * bits / 8));
    Put16(out, static_cast<uint16_t>(bits / 8));
    Put16(out, static_cast<uint16_t>(bits));
    for (char c : std::string("data"))
        out.push_back(static_cast<uint8_t>(c));
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Counts the process's threads as entries of /proc/self/task, skipping . and .., and returns -1
// when the directory cannot be opened. Tests compare counts to see the music thread start and end.
int CountTasks()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count;
}

// Registers the registry's, console's and sound manager's commands once.
void RegisterOnce()
{
    // TestInitConsole runs on every call, but the manager's commands are registered only on the
    // first, since the flag lives for the whole process.
    TestInitConsole();
    static bool s_registered = false;
    if (!s_registered) {
        SoundManager::GetInstance().RegisterCommands();
        s_registered = true;
    }
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterOnce();
        // Cleared per test, so each sees only the assertions it causes.
        FatalRecorder::Reset();
        m_dir = TestTempDir();
        // A fresh temporary directory becomes the file system root, so Write puts files where the
        // manager loads them.
        ASSERT_NE(0, vfs_startup(m_dir.c_str()));
    }
    void TearDown() override
    {
        // The manager shuts down before its device is closed. Its variables go back to defaults
        // because the same instance serves every test.
        SoundManager::GetInstance().Shutdown();
        if (m_device)
            alcCloseDevice(m_device);
        vfs_shutdown();
        SoundManager::GetInstance().Variables() = SoundVariables();
    }

    // Starts the manager on a fresh stereo loopback device. Float samples:
    // 16-bit output would be dithered, and silence would not be zero.
    void StartLoopback()
    {
        // The loopback functions are extension entry points looked up by name. The attribute list
        // below ends with 0.
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        ASSERT_TRUE(open && m_render);
        m_device = open(nullptr);
        ASSERT_NE(nullptr, m_device);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, MIX_RATE, 0};
        ASSERT_TRUE(SoundManager::GetInstance().Initialize(m_device, attributes));
    }

    // Mixes the given number of frames; returns the largest sample magnitude
    // on the 16-bit scale (full scale 32768).
    int Render(int frames)
    {
        // Stereo output is interleaved, two floats per frame.
        std::vector<float> samples(static_cast<size_t>(frames) * 2);
        m_render(m_device, samples.data(), frames);
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        // A peak of 0.5 reports as 16384.
        return static_cast<int>(peak * 32768.0f);
    }
    // Silence after a stop: the mixer fades a stopped source out over its
    // first few samples instead of cutting it with a click.
    int RenderAfterStop(int frames)
    {
        // MIX_RATE / 100 is 441 frames (10 ms), rendered and thrown away first.
        Render(MIX_RATE / 100);
        return Render(frames);
    }

    void Write(const char* name, const std::vector<uint8_t>& bytes) { WriteBytes(m_dir + "/" + name, bytes); }

    std::string m_dir;
    ALCdevice* m_device = nullptr;
    LPALCRENDERSAMPLESSOFT m_render = nullptr;
};

TEST_F(SoundTest, UninitialisedManagerAssertsAndReachesNothing)
{
    SoundManager& sound = SoundManager::GetInstance();
    ASSERT_FALSE(sound.IsInitialized());
    Write("beep.wav", SquareWav(0.1f));
    const float here[3] = {0.0f, 0.0f, 0.0f};
    // Without Initialize, PlaySound returns -1 and records one fatal assertion naming the
    // manager's source file.
    EXPECT_EQ(-1, sound.PlaySound("beep.wav", here));
    ASSERT_EQ(1u, FatalRecorder::Texts().size());
    EXPECT_NE(std::string::npos, FatalRecorder::Texts()[0].find("SoundManager not initialized."));
    EXPECT_NE(std::string::npos, FatalRecorder::Texts()[0].find("src/sound/soundmanager"));
    EXPECT_EQ(nullptr, sound.LoadSound("beep.wav"));
    EXPECT_EQ(0, sound.GetNumSounds()); // the sound table was never touched
    EXPECT_EQ(0, sound.GetNumSources());
    // The thread count must be the same after PlayMusic and StopMusic: no music thread was
    // started.
    const int tasks = CountTasks();
    sound.PlayMusic("music.ogg");
    sound.StopMusic();
    EXPECT_FALSE(sound.HasMusicThread());
    EXPECT_EQ(tasks, CountTasks());
}

TEST_F(SoundTest, DisabledSoundStartsWithoutADevice)
{
    SoundManager& sound = SoundManager::GetInstance();
    sound.Variables().enabled = false;
    CConsoleCapture capture;
    // With sound_enabled off, Initialize returns false yet the manager counts as initialised.
    // Later calls then play nothing without a fatal assertion.
    EXPECT_FALSE(sound.Initialize());
    EXPECT_TRUE(sound.IsInitialized());
    EXPECT_FALSE(sound.IsAvailable());
    EXPECT_TRUE(capture.Contains(" ^5- ^15Sound: ^13disabled (sound_enabled 0)\n"));
    const float here[3] = {0.0f, 0.0f, 0.0f};
    Write("beep.wav", SquareWav(0.1f));
    EXPECT_EQ(-1, sound.PlaySound("beep.wav", here));
    EXPECT_TRUE(FatalRecorder::Texts().empty()); // started: no assertion, just no sound
}

TEST_F(SoundTest, PlayedSoundIsHeard)
{
    StartLoopback();
    Write("beep.wav", SquareWav(0.2f));
    EXPECT_EQ(0, Render(1024)); // nothing playing yet
    const float here[3] = {0.0f, 0.0f, 0.0f};
    CConsoleCapture capture;
    // The name matches beep.wav regardless of case and is logged as given. The result is 1, the
    // first effect source, and the half-scale square wave peaks near 16384.
    EXPECT_EQ(1, SoundManager::GetInstance().PlaySound("BEEP.wav", here));
    EXPECT_GT(Render(2048), 2000);
    EXPECT_TRUE(capture.Contains(" ^5- ^15Sound: ^13BEEP.wav\n"));
    EXPECT_EQ(1, SoundManager::GetInstance().GetNumSounds());
}

TEST_F(SoundTest, DistanceRuleAgainstTenTimesTheRadius)
{
    StartLoopback();
    Write("beep.wav", SquareWav(0.2f));
    SoundManager& sound = SoundManager::GetInstance();
    const struct {
        float position[3];
        bool heard;
    } cases[] = {
        {{700.0f, 0.0f, 0.0f}, false},
        {{0.0f, -601.0f, 0.0f}, false},
        {{0.0f, 0.0f, 599.0f}, true},
        {{0.0f, 0.0f, 0.0f}, true},
    };
    // Positions 700 and 601 away are not heard while 599 is, so the cutoff lies between 599 and
    // 601.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position[0] + c.position[1] + c.position[2]);
        EXPECT_EQ(c.heard, sound.PlaySound("beep.wav", c.position) > 0);
    }
    // Moving the listener moves the rule with it.
    const float listener[3] = {650.0f, 0.0f, 0.0f};
    // With the listener at 650, the first position is only 50 away and plays.
    sound.SetListenerPosition(listener);
    EXPECT_GT(sound.PlaySound("beep.wav", cases[0].position), 0);
}

TEST_F(SoundTest, SourcesComeFreeWhenTheirSoundsEnd)
{
    SoundManager& sound = SoundManager::GetInstance();
    // Set before StartLoopback, which then creates eight sources.
    sound.Variables().maxSources = 8;
    StartLoopback();
    ASSERT_EQ(8, sound.GetNumSources());
    Write("tick.wav", SquareWav(0.05f));
    const float here[3] = {0.0f, 0.0f, 0.0f};
    // Source 0 is never handed out here; effects get 1 to 7 in turn.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(i, sound.PlaySound("tick.wav", here));
    EXPECT_EQ(-1, sound.PlaySound("tick.wav", here)); // all seven effect sources busy
    Render(MIX_RATE / 10);                             // 0.1 s: every tick has ended
    // Sources whose sound ended are handed out again from the lowest index.
    EXPECT_EQ(1, sound.PlaySound("tick.wav", here));
    EXPECT_EQ(2, sound.PlaySound("tick.wav", here));
}

TEST_F(SoundTest, UnplayableSoundsAreReportedOnce)
{
    StartLoopback();
    // A well-formed 24-bit file whose depth the manager refuses.
    Write("deep.wav", SquareWav(0.1f, 22050, 24));
    SoundManager& sound = SoundManager::GetInstance();
    const float here[3] = {0.0f, 0.0f, 0.0f};
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.wav", nullptr},
        {"deep.wav", "24-bit samples cannot be played"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConsoleCapture capture;
        EXPECT_EQ(-1, sound.PlaySound(c.name, here));
        // The missing file gets only this line, while the 24-bit one also gets a reason.
        EXPECT_TRUE(capture.Contains(std::string("^1Error: Unable to load sound ^13") + c.name + "^15\n"));
        if (c.reason) {
            EXPECT_NE(std::string::npos, capture.All().find(c.reason));
        }
        capture.Clear();
        // The second attempt logs nothing, so the failure is remembered per name.
        EXPECT_EQ(-1, sound.PlaySound(c.name, here));
        EXPECT_TRUE(capture.Messages().empty());
    }
    EXPECT_EQ(0, Render(1024));
}

TEST_F(SoundTest, MaxSourcesKeepsItsRange)
{
    SoundManager& sound = SoundManager::GetInstance();
    const struct {
        const char* line;
        int value;
    } cases[] = {{"sound_maxSources 7", 64}, {"sound_maxSources 65", 64}, {"sound_maxSources 8", 8},
                 {"sound_maxSources 64", 64}};
    // 7 and 65 leave the value at 64, while 8 and 64 are taken as written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Registry().Execute(c.line, false);
        EXPECT_EQ(c.value, sound.Variables().maxSources);
    }
}

TEST_F(SoundTest, CommandsWantExactlyOneWord)
{
    StartLoopback();
    const struct {
        const char* line;
        const char* usage;
    } cases[] = {
        {"Sound_Play", "^15Usage: ^6SoundPlay ^5[sound]\n"},
        {"Sound_Play a.wav b.wav", "^15Usage: ^6SoundPlay ^5[sound]\n"},
        {"Sound_MusicPlay", "^15Usage: ^6Sound_MusicPlay ^5[music file]\n"},
        {"Sound_MusicPlay a.ogg b.ogg", "^15Usage: ^6Sound_MusicPlay ^5[music file]\n"},
    };
    // Both commands print their usage for no argument and for two, and start no music thread.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CConsoleCapture capture;
        Registry().Execute(c.line, false);
        EXPECT_TRUE(capture.Contains(c.usage)) << capture.All();
        EXPECT_FALSE(SoundManager::GetInstance().HasMusicThread());
    }
    Write("beep.wav", SquareWav(0.2f));
    Registry().Execute("Sound_Play beep.wav", false);
    EXPECT_GT(Render(1024), 2000);
}

TEST_F(SoundTest, ShortMusicWrapsToFillTheRing)
{
    StartLoopback();
    // 0.25 s of mono 22050 Hz is 11025 bytes: under two blocks of the ring.
    Write("loop.ogg", EncodeOggTone(1, 22050, 0.25f, 440.0f));
    SoundManager& sound = SoundManager::GetInstance();
    // Turned off first to show that Sound_MusicPlay switches music back on.
    sound.Variables().musicEnabled = false;
    CConsoleCapture capture;
    Registry().Execute("Sound_MusicPlay loop.ogg", false);
    EXPECT_TRUE(sound.Variables().musicEnabled);
    ASSERT_TRUE(sound.HasMusicThread());
    EXPECT_TRUE(capture.Contains(" ^5- ^15Channels: ^13" "1\n"));
    EXPECT_TRUE(capture.Contains(" ^5- ^15Bitrate: ^13" "22050\n\n"));
    // A track shorter than the ring is decoded again and again to fill it. At least the ring's
    // total bytes divided by 11025, less one, wraps are expected.
    EXPECT_GE(sound.GetMusicWraps(), SOUNDMANAGER_MUSIC_BUFFERS * SOUNDMANAGER_MUSIC_BLOCK / 11025 - 1);
    // Two seconds of mixing: eight times the track, heard to the end.
    for (int second = 0; second < 8; ++second)
        EXPECT_GT(Render(MIX_RATE / 4), 2000) << second;
    // The thread hands back played buffers refilled: wait for it (bounded).
    for (int i = 0; i < 200 && sound.GetMusicRefills() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Waits at most 200 * 10 ms for the thread to refill a played buffer.
    EXPECT_GT(sound.GetMusicRefills(), 0);
    Registry().Execute("Sound_MusicStop", false);
    EXPECT_FALSE(sound.HasMusicThread());
    // After the stop the output is silent once the fade has passed.
    EXPECT_EQ(0, RenderAfterStop(1024));
}

TEST_F(SoundTest, StopAndReplayLeaveNoThreadAndNoBuffers)
{
    StartLoopback();
    Write("loop.ogg", EncodeOggTone(2, 44100, 0.5f, 330.0f));
    SoundManager& sound = SoundManager::GetInstance();
    // Taken once, and every case must return to this count after StopMusic.
    const int tasks = CountTasks();
    const struct {
        const char* name;
        int plays;
    } cases[] = {{"play, stop", 1}, {"play, play, stop", 2}, {"play x5, stop", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int freedBefore = CMusicDecoder::GetBlocksFreed();
        std::vector<ALuint> buffers;
        for (int i = 0; i < c.plays; ++i) {
            sound.PlayMusic("loop.ogg");
            ASSERT_TRUE(sound.HasMusicThread());
            const ALuint* ring = sound.GetMusicBuffers();
            // The buffers of every play are collected so each can be checked as deleted after the
            // stop.
            buffers.insert(buffers.end(), ring, ring + SOUNDMANAGER_MUSIC_BUFFERS);
        }
        EXPECT_EQ(tasks + 1, CountTasks()); // one music thread, however many plays
        sound.StopMusic();
        EXPECT_FALSE(sound.HasMusicThread());
        EXPECT_EQ(tasks, CountTasks());
        for (ALuint buffer : buffers)
            EXPECT_FALSE(alIsBuffer(buffer)) << buffer;
        ALint queued = -1;
        alGetSourcei(sound.GetSource(0), AL_BUFFERS_QUEUED, &queued);
        EXPECT_EQ(0, queued);
        // Freed blocks rise by exactly the number of plays, so each replay frees the block of the
        // music it replaces.
        EXPECT_EQ(c.plays, CMusicDecoder::GetBlocksFreed() - freedBefore); // each block freed once
        EXPECT_EQ(0, RenderAfterStop(1024));
    }
}

TEST_F(SoundTest, FailedMusicOpenPlaysNothing)
{
    StartLoopback();
    // 5000 bytes of 0x5a are no Ogg stream, and absent.ogg is never written; both must fail to
    // open.
    Write("noise.ogg", std::vector<uint8_t>(5000, 0x5a));
    Write("loop.ogg", EncodeOggTone(1, 22050, 0.5f, 440.0f));
    SoundManager& sound = SoundManager::GetInstance();
    const int tasks = CountTasks();
    for (const char* name : {"noise.ogg", "absent.ogg"}) {
        SCOPED_TRACE(name);
        sound.PlayMusic("loop.ogg"); // a failed open also ends what played before
        const int freedBefore = CMusicDecoder::GetBlocksFreed();
        CConsoleCapture capture;
        sound.PlayMusic(name);
        EXPECT_TRUE(capture.Contains(std::string("^1Error: Unable to play music file ^13") + name + "\n"));
        EXPECT_FALSE(sound.HasMusicThread());
        EXPECT_EQ(tasks, CountTasks());
        // Expects two blocks freed for noise.ogg and one for absent.ogg, the loop that played
        // before included.
        EXPECT_EQ(name[0] == 'n' ? 2 : 1, CMusicDecoder::GetBlocksFreed() - freedBefore);
        EXPECT_EQ(0, RenderAfterStop(2048));
    }
}

// The sample loop in data/ decodes as what its generator wrote: four seconds
// of 44.1 kHz stereo, more than one ring, and the stream starts again at its end.
TEST(MusicDecoderTest, DataMusicLoopDecodesAndWraps)
{
    std::ifstream in(std::string(VORLUME_SOURCE_DIR) + "/data/sounds/music.ogg", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CMusicDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(std::move(bytes), error)) << error;
    EXPECT_EQ(2, decoder.GetChannels());
    EXPECT_EQ(44100, decoder.GetRate());
    std::vector<char> block(SOUNDMANAGER_MUSIC_BLOCK);
    long total = 0;
    // Decodes until the decoder reports its first wrap back to the start.
    while (decoder.GetWraps() == 0) {
        const int got = decoder.Decode(block.data(), static_cast<int>(block.size()));
        ASSERT_EQ(SOUNDMANAGER_MUSIC_BLOCK, got); // full blocks, across the wrap too
        total += got;
    }
    // Four seconds of 16-bit stereo at 44100 Hz is 4 * 44100 * 4 = 705600 bytes. Since only whole
    // blocks are counted, the total may miss that by up to one block.
    EXPECT_NEAR(4.0 * 44100 * 4, static_cast<double>(total), SOUNDMANAGER_MUSIC_BLOCK);
    // The stream holds more than one ring of buffers.
    EXPECT_GT(total, SOUNDMANAGER_MUSIC_BUFFERS * SOUNDMANAGER_MUSIC_BLOCK);
}

} // namespace
