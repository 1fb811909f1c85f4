// Ogg Vorbis music as Sound_MusicPlay starts it: the sound manager's
// PlayMusic, which reads the whole file through the file system, opens the
// decoder on the memory block, decodes the first ring of buffers and starts
// the music thread; StopMusic then ends the thread and frees everything.
// OpenAL runs on its loopback device, which needs no sound card.
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzzsupport.h"
#include "sound/soundmanager.h"

namespace {

ALCdevice* s_device = nullptr;

void StopSound()
{
    SoundManager::GetInstance().Shutdown();
    alcCloseDevice(s_device);
}

void Start()
{
    FuzzStart();
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s_device = open ? open(nullptr) : nullptr;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, 22050, 0};
    SoundManager& sound = SoundManager::GetInstance();
    sound.Variables().maxSources = SOUNDMANAGER_MIN_SOURCES;
    if (!s_device || !sound.Initialize(s_device, attributes)) {
        std::fprintf(stderr, "fuzz: sound does not start on an OpenAL loopback device\n");
        std::abort();
    }
    std::atexit(StopSound);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (Start(), true);
    (void)s_started;
    FuzzWriteFile("fuzz.ogg", data, size);
    SoundManager& sound = SoundManager::GetInstance();
    sound.PlayMusic("fuzz.ogg");
    sound.StopMusic();
    return 0;
}
