/*
 * Runs the sound manager on OpenAL's loopback device: FuzzStartSound looks up the loopback
 * functions, opens the device once and registers StopSound for exit, FuzzRestartSound starts the
 * manager on that same device, and FuzzMixSound renders output through the stored function.
 */
#include "fuzz/soundsupport.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "sound/soundmanager.h"

namespace {

ALCdevice* s_device = nullptr;
LPALCRENDERSAMPLESSOFT s_render = nullptr;

void StopSound()
{
    SoundManager::GetInstance().Shutdown();
    // The manager shuts down before the device it plays on is closed.
    alcCloseDevice(s_device);
}

} // namespace

void FuzzRestartSound()
{
    // The list ends with 0.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, 22050, 0};
    if (!SoundManager::GetInstance().Initialize(s_device, attributes)) {
        std::fprintf(stderr, "fuzz: sound does not start on the loopback device\n");
        std::abort();
    }
}

void FuzzStartSound()
{
    FuzzStart();
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    s_device = open ? open(nullptr) : nullptr;
    if (!s_device || !s_render) {
        std::fprintf(stderr, "fuzz: no OpenAL loopback device\n");
        std::abort();
    }
    // Set before the first start, so every restart keeps the fewest sources.
    SoundManager::GetInstance().Variables().maxSources = SOUNDMANAGER_MIN_SOURCES;
    FuzzRestartSound();
    std::atexit(StopSound);
}

void FuzzMixSound(int frames)
{
    // Two shorts per stereo frame: 256 frames need 512.
    std::vector<short> mixed(static_cast<size_t>(frames) * 2); // stereo
    s_render(s_device, mixed.data(), frames);
}
