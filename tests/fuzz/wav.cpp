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

#include <cstdio>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "fuzz/soundsupport.h"
#include "sound/soundmanager.h"

#define WAV_NAMES_PER_START 256
#define WAV_MIX_FRAMES 256

namespace {

int s_names = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (FuzzStartSound(), true);
    (void)s_started;
    SoundManager& sound = SoundManager::GetInstance();
    if (s_names == WAV_NAMES_PER_START) {
        sound.Shutdown();
        FuzzRestartSound();
        s_names = 0;
    }
    const std::string name = "fuzz" + std::to_string(s_names++) + ".wav";
    const std::string path = FuzzWriteFile(name.c_str(), data, size);
    const float here[3] = {0.0f, 0.0f, 0.0f};
    const int source = sound.PlaySoundAt(name.c_str(), false, true, here, SOUNDMANAGER_DEFAULT_RADIUS);
    FuzzMixSound(WAV_MIX_FRAMES);
    if (source > 0)
        alSourceStop(sound.GetSource(source));
    std::remove(path.c_str());
    return 0;
}
