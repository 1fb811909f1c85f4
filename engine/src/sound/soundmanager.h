// The sound manager: short effects from WAV files on a pool of OpenAL
// sources, and one Ogg Vorbis music track streamed on a thread of its own.
//
// Sources: index 0 plays the music; 1 .. count - 1 play effects. An effect
// source is busy from PlaySoundAt until OpenAL reports it stopped; the states
// are read again before every search for a free source, so sources come free
// when their sounds end.
//
// Start-up and shutdown belong to the host: Initialize opens the device (or
// takes one the caller made, such as a loopback device in tests), creates up
// to sound_maxSources sources and makes sound available; with sound_enabled
// off, no device or no sources, it reports that sound is unavailable and
// every operation returns at once. Before Initialize every operation reports
// the "SoundManager not initialized." assertion and returns without reaching
// OpenAL.
//
// Music: PlayMusic reads the whole file, opens the decoder, fills the ring of
// SOUNDMANAGER_MUSIC_BUFFERS buffers, starts source 0 and only then starts
// the thread, so StopMusic (or another PlayMusic) at any moment finds either
// nothing or everything to undo. The thread refills processed buffers and
// sleeps on a condition variable between refills; StopMusic wakes it, joins
// it and deletes every buffer of the ring. The music mutex guards the decoder,
// source 0 and the ring. Effects and loading run on the main thread only.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/singleton.h"
#include "sound/musicdecoder.h"

#define SOUNDMANAGER_MAX_SOURCES 64    // sound_maxSources upper bound and default
#define SOUNDMANAGER_MIN_SOURCES 8     // sound_maxSources lower bound
#define SOUNDMANAGER_MUSIC_BUFFERS 64  // the streaming ring; about 3 s of 44.1 kHz stereo
#define SOUNDMANAGER_MUSIC_BLOCK 8192  // bytes decoded into one ring buffer
// Sleep between two refills of the ring. One block of 44.1 kHz stereo lasts
// 46 ms and the ring holds 64 of them, so 20 ms keeps it full with a wide
// margin while the thread stays idle nearly all the time.
#define SOUNDMANAGER_MUSIC_WAIT_MS 20
#define SOUNDMANAGER_DEFAULT_RADIUS 60.0f // PlaySound's radius; heard up to 10 times as far

// One loaded (or failed) sound; a failed name is not tried again.
struct SoundRecord {
    std::string name;    // lower case
    ALuint buffer = 0;   // 0 when not loaded
    ALenum format = AL_FORMAT_MONO16;
    int size = 0;        // bytes of samples
    int rate = 22050;    // Hz
    bool loop = false;   // the file's sampler chunk asks for loops
    bool loaded = false;
};

// The console variables, living in the manager.
struct SoundVariables {
    bool enabled = true;                          // sound_enabled: read by Initialize
    int maxSources = SOUNDMANAGER_MAX_SOURCES;    // sound_maxSources, 8..64, locked at runtime
    int volume = 100;                             // sound_volume, percent for effects
    bool eax = true;                              // sound_eax: environment effects wanted
    bool musicEnabled = true;                     // sound_musicEnabled
    int musicVolume = 100;                        // sound_musicVolume, percent
};

class SoundManager : public CSingleton<SoundManager> {
public:
    SoundManager();
    ~SoundManager();

    void RegisterCommands();

    // Starts sound on device (null: the default device, which Shutdown
    // closes; otherwise the caller's, which the caller closes after Shutdown).
    // Returns whether sound is available; false is reported on the console.
    bool Initialize(ALCdevice* device = nullptr, const ALCint* contextAttributes = nullptr);
    // Stops the music, deletes sources and sound buffers, destroys the context.
    void Shutdown();
    bool IsInitialized() const { return m_initialized; }
    bool IsAvailable() const { return m_available; }

    // The record of name (loaded now if new); null only when not initialised
    // or unavailable.
    SoundRecord* LoadSound(const char* name);
    // Source index used, or -1 (missing sound, no free source, too far away).
    int PlaySound(const char* name, const float position[3]);
    int PlaySoundAt(const char* name, bool looping, bool relative, const float position[3], float radius);
    void PlayMusic(const char* file);
    void StopMusic();
    void SetListenerPosition(const float position[3]);

    SoundVariables& Variables() { return m_variables; }
    int GetNumSources() const { return static_cast<int>(m_sources.size()); }
    ALuint GetSource(int index) const;
    int GetNumSounds() const { return static_cast<int>(m_sounds.size()); }
    // Measurements for tests and benchmarks.
    bool HasMusicThread() const { return m_musicThread.joinable(); }
    int GetMusicThreadId() const { return m_musicThreadId.load(); } // Linux task id, 0 when none
    // Ids of the latest ring (kept after StopMusic so callers can check that
    // they are gone).
    const ALuint* GetMusicBuffers() const { return m_musicBuffers; }
    int GetMusicWraps();       // times the current track started again
    int GetMusicRefills() const { return m_musicRefills.load(); } // buffers refilled by the thread

private:
    bool Ready(int line); // asserts initialisation; true when sound is available
    void RefreshEffectSources();
    void FillMusicBuffer(ALuint buffer, bool& queued); // music mutex held
    void UpdateMusic();                                // music mutex held
    void MusicThread();
    void DeleteSounds();
    void OnMusicVolumeChanged(const char* name, void* storage);

    SoundVariables m_variables;
    bool m_initialized = false;
    bool m_available = false;
    ALCdevice* m_device = nullptr;
    bool m_ownsDevice = false;
    ALCcontext* m_context = nullptr;
    std::vector<ALuint> m_sources;          // [0] music, [1..] effects
    std::vector<ALint> m_sourceStates;      // last known AL_SOURCE_STATE
    std::vector<unsigned char> m_sourceBusy; // set by PlaySoundAt, cleared when the source stops
    float m_listener[3] = {0.0f, 0.0f, 0.0f};
    std::vector<std::unique_ptr<SoundRecord>> m_sounds; // newest first

    std::mutex m_musicMutex;
    std::condition_variable m_musicWake;
    std::thread m_musicThread;
    std::atomic<int> m_musicThreadId{0};
    bool m_musicPlaying = false;            // guarded by m_musicMutex
    CMusicDecoder m_decoder;                // guarded by m_musicMutex
    std::string m_musicName;
    ALenum m_musicFormat = AL_FORMAT_STEREO16;
    int m_musicRate = 0;                    // Hz
    ALuint m_musicBuffers[SOUNDMANAGER_MUSIC_BUFFERS] = {};
    bool m_haveMusicBuffers = false;
    std::atomic<int> m_musicGain{100};      // sound_musicVolume as the thread reads it
    std::atomic<int> m_musicRefills{0};
};
