// Ogg Vorbis music as Sound_MusicPlay starts it: the sound manager's
// PlayMusic, which reads the whole file through the file system, opens the
// decoder on the memory block, decodes the first ring of buffers and starts
// the music thread; StopMusic then ends the thread and frees everything.
// OpenAL runs on its loopback device, which needs no sound card.
#include "fuzz/fuzzsupport.h"
#include "fuzz/soundsupport.h"
#include "sound/soundmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (FuzzStartSound(), true);
    (void)s_started;
    FuzzWriteFile("fuzz.ogg", data, size);
    SoundManager& sound = SoundManager::GetInstance();
    sound.PlayMusic("fuzz.ogg");
    sound.StopMusic();
    return 0;
}
