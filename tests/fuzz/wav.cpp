// WAV sounds as Sound_Play and the engine's effects load them: the sound
// manager's PlaySoundAt, which reads the file through the file system, parses
// it, hands the samples to OpenAL and plays them. OpenAL runs on its loopback
// device, which needs no sound card; a few frames are mixed so the samples
// the reader accepted are played.
//
// The manager keeps one record per name and never loads a name twice, so
// every input gets a name of its own; the manager restarts after
// WAV_NAMES_PER_START names, which drops the records and their buffers.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "sound/soundmanager.h"

#define WAV_NAMES_PER_START 256
#define WAV_MIX_FRAMES 256

namespace {

ALCdevice* s_device = nullptr;
LPALCRENDERSAMPLESSOFT s_render = nullptr;
int s_names = 0;

void StartSound()
{
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, 22050, 0};
    if (!SoundManager::GetInstance().Initialize(s_device, attributes)) {
        std::fprintf(stderr, "fuzz: sound does not start on the loopback device\n");
        std::abort();
    }
}

void StopSound()
{
    SoundManager::GetInstance().Shutdown();
    alcCloseDevice(s_device);
}

void Start()
{
    FuzzStart();
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    s_device = open ? open(nullptr) : nullptr;
    if (!s_device || !s_render) {
        std::fprintf(stderr, "fuzz: no OpenAL loopback device\n");
        std::abort();
    }
    // The fewest sources the manager takes: a restart costs less.
    SoundManager::GetInstance().Variables().maxSources = SOUNDMANAGER_MIN_SOURCES;
    StartSound();
    std::atexit(StopSound);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (Start(), true);
    (void)s_started;
    SoundManager& sound = SoundManager::GetInstance();
    if (s_names == WAV_NAMES_PER_START) {
        sound.Shutdown();
        StartSound();
        s_names = 0;
    }
    const std::string name = "fuzz" + std::to_string(s_names++) + ".wav";
    const std::string path = FuzzWriteFile(name.c_str(), data, size);
    const float here[3] = {0.0f, 0.0f, 0.0f};
    const int source = sound.PlaySoundAt(name.c_str(), false, true, here, SOUNDMANAGER_DEFAULT_RADIUS);
    short mixed[WAV_MIX_FRAMES * 2];
    s_render(s_device, mixed, WAV_MIX_FRAMES);
    if (source > 0)
        alSourceStop(sound.GetSource(source));
    std::remove(path.c_str());
    return 0;
}
