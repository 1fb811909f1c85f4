/*
 * Plays short sounds and streamed music through OpenAL. Initialize opens a device (or borrows the
 * one passed in), creates a context and allocates sources: source 0 carries music, and sources 1
 * and up carry effects. LoadSound caches one WAV buffer per lower-cased name, and PlaySoundAt
 * binds a cached buffer to a free effect source. PlayMusic hands the file's bytes to CMusicDecoder
 * and queues a ring of buffers on source 0; a music thread then refills that ring under
 * m_musicMutex until StopMusic clears m_musicPlaying and joins it. Shutdown stops the music, frees
 * sources and buffers, then the context and any device it opened.
 */
#include "sound/soundmanager.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/assert.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/file.h"
#include "core/registry.h"
#include "sound/wavreader.h"

namespace {

// Run by the engine at its sound registration step; it adds the console commands and variables.
void RegisterSound()
{
    SoundManager::GetInstance().RegisterCommands();
}

// Evaluated during static initialization: the comma expression builds the singleton before
// installing RegisterSound, so the manager exists whenever the engine calls it. The stored true is
// never read.
[[maybe_unused]] const bool s_created =
    (SoundManager::GetInstance(), Engine_SetRegistration(ENGINE_REGISTER_SOUND, RegisterSound), true);

void Cmd_SoundPlay()
{
    CRegistry& registry = Registry();
    // Two parameters are the command name plus one sound name.
    if (registry.GetNumParams() != 2) {
        Console().Print("^15Usage: ^6SoundPlay ^5[sound]\n");
        return;
    }
    // At the listener's own position, where the distance rule never refuses.
    SoundManager::GetInstance().PlaySoundAt(registry.GetParam(1), false, true, nullptr, SOUNDMANAGER_DEFAULT_RADIUS);
}

void Cmd_MusicPlay()
{
    CRegistry& registry = Registry();
    if (registry.GetNumParams() != 2) {
        Console().Print("^15Usage: ^6Sound_MusicPlay ^5[music file]\n");
        return;
    }
    SoundManager& sound = SoundManager::GetInstance();
    // PlayMusic returns at once while musicEnabled is off, so the command switches it on first.
    sound.Variables().musicEnabled = true;
    sound.PlayMusic(registry.GetParam(1));
}

void Cmd_MusicStop()
{
    SoundManager::GetInstance().StopMusic();
}

// sound_enabled is read by Initialize only; changing it later does nothing.
void OnEnabledChanged(const char*, void*) {}

// Lower-cases ASCII letters only; a null name gives an empty string. The result is the cache key,
// so "Boom.WAV" and "boom.wav" share one record.
std::string LowerName(const char* name)
{
    std::string lower(name ? name : "");
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Reads a whole file through the virtual file system; false when it cannot
// be opened, is empty or gives nothing. The bytes are what was actually read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    CFile file;
    const long length = file.Length(path);
    // Lengths above 0x7fffffff are refused because Read takes an int count.
    if (length <= 0 || length > 0x7fffffffL || !file.Open(path, "rb"))
        return false;
    bytes.resize(static_cast<size_t>(length));
    const int got = file.Read(bytes.data(), static_cast<int>(length));
    file.Close();
    if (got <= 0)
        return false;
    // A short read shrinks the vector to the bytes actually received.
    bytes.resize(static_cast<size_t>(got));
    return true;
}

// Any channel count other than 1 maps to a stereo format, and any bit depth other than 8 maps to a
// 16-bit one.
ALenum WavFormat(const WavSound& wav)
{
    if (wav.channels == 1)
        return wav.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return wav.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

} // namespace

// Nothing has to call into this file for the manager to register itself;
// the library's link option asks for this symbol so the object file stays.
extern "C" const int vorlume_sound_module;
extern "C" const int vorlume_sound_module = 1;

SoundManager::SoundManager() = default;

SoundManager::~SoundManager()
{
    // The manager list may release the manager before the host remembered
    // Shutdown: a running music thread must still be joined.
    if (m_initialized)
        Shutdown();
}

// Each descriptor's callback slot is deleted here when the registry refuses it, since it was not
// taken over.
void SoundManager::RegisterCommands()
{
    CRegistry& registry = Registry();
    RegistryCommandDesc play;
    play.name = "Sound_Play";
    play.callback = NewSlot(&Cmd_SoundPlay);
    play.numParams = 1;
    play.params[0] = {"sound_file", COMPLETION_FILES, true};
    if (!registry.AddCommand(play))
        delete play.callback;

    RegistryCommandDesc music;
    music.name = "Sound_MusicPlay";
    music.callback = NewSlot(&Cmd_MusicPlay);
    music.numParams = 1;
    music.params[0] = {"music_file", COMPLETION_FILES, true};
    if (!registry.AddCommand(music))
        delete music.callback;

    registry.AddCommand("Sound_MusicStop", Cmd_MusicStop);

    // sound_enabled has a change callback that does nothing; Initialize reads the value when it
    // runs.
    RegistryVariableDesc enabled;
    enabled.name = "sound_enabled";
    enabled.storage = &m_variables.enabled;
    enabled.type = 'b';
    enabled.minimum = -100000;
    enabled.maximum = 100000;
    enabled.callback = NewSlot(&OnEnabledChanged);
    if (!registry.AddVariable(enabled))
        delete enabled.callback;
    // The source count is bounded to SOUNDMANAGER_MIN_SOURCES..SOUNDMANAGER_MAX_SOURCES at
    // registration, and Initialize clamps it again.
    registry.AddVariable("sound_maxSources", &m_variables.maxSources, 'i', SOUNDMANAGER_MIN_SOURCES,
                         SOUNDMANAGER_MAX_SOURCES, false, true);
    registry.AddVariable("sound_volume", &m_variables.volume, 'i', 0, 100);
    registry.AddVariable("sound_eax", &m_variables.eax, 'b', -100000, 100000);
    registry.AddVariable("sound_musicEnabled", &m_variables.musicEnabled, 'b', -100000, 100000);

    RegistryVariableDesc musicVolume;
    musicVolume.name = "sound_musicVolume";
    musicVolume.storage = &m_variables.musicVolume;
    musicVolume.type = 'i';
    musicVolume.minimum = 0;
    musicVolume.maximum = 100;
    // The callback is bound to this manager so that m_musicGain follows every change to
    // sound_musicVolume.
    musicVolume.callback = NewSlot(this, &SoundManager::OnMusicVolumeChanged);
    if (!registry.AddVariable(musicVolume))
        delete musicVolume.callback;
}

void SoundManager::OnMusicVolumeChanged(const char*, void*)
{
    // The music thread reads the volume while the registry writes the
    // variable on the main thread: it gets its own atomic copy.
    m_musicGain.store(m_variables.musicVolume);
}

// Calling it again restarts sound from scratch. m_initialized is set before any check, so Ready
// asserts only when Initialize was never called, while m_available records whether sound actually
// works.
bool SoundManager::Initialize(ALCdevice* device, const ALCint* contextAttributes)
{
    if (m_initialized)
        Shutdown();
    m_initialized = true;
    m_available = false;
    CEngineConsole& console = Console();
    console.Print("\n^6==== Sound Initialization ====\n");
    if (!m_variables.enabled) {
        console.Print(" ^5- ^15Sound: ^13disabled (sound_enabled 0)\n");
        return false;
    }
    // With no device passed in, the default device is opened and owned, and Shutdown closes it; a
    // device passed in is only borrowed.
    m_ownsDevice = device == nullptr;
    if (!device)
        device = alcOpenDevice(nullptr);
    if (!device) {
        console.PrintWarning("Sound is unavailable: no audio device could be opened.\n");
        m_ownsDevice = false;
        return false;
    }
    m_device = device;
    m_context = alcCreateContext(device, contextAttributes);
    if (!m_context || !alcMakeContextCurrent(m_context)) {
        console.PrintWarning("Sound is unavailable: the audio device gave no context.\n");
        Shutdown();
        // Shutdown clears m_initialized, so it is set again here.
        m_initialized = true; // started, and known to be without sound
        return false;
    }

    // As many sources as the device gives, up to sound_maxSources.
    const int wanted = std::min(std::max(m_variables.maxSources, SOUNDMANAGER_MIN_SOURCES), SOUNDMANAGER_MAX_SOURCES);
    // This clears any earlier error, so the loop's check sees only failures of alGenSources. The
    // loop stops at the first source the device refuses.
    alGetError();
    for (int i = 0; i < wanted; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            break;
        m_sources.push_back(source);
    }
    // At least two sources are needed: source 0 for music and at least one for effects.
    if (m_sources.size() < 2) {
        console.PrintWarning("Sound is unavailable: the audio device gave no sources.\n");
        Shutdown();
        m_initialized = true;
        return false;
    }
    // These vectors run parallel to m_sources, one entry per source index.
    m_sourceStates.assign(m_sources.size(), AL_INITIAL);
    m_sourceBusy.assign(m_sources.size(), 0);
    // A new context puts the listener back at the origin.
    m_listener[0] = m_listener[1] = m_listener[2] = 0.0f;
    alListener3f(AL_POSITION, m_listener[0], m_listener[1], m_listener[2]);
    // The volume callback fires only on change, so the gain is seeded from the variable here.
    m_musicGain.store(m_variables.musicVolume);

    const char* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    console.Print(" ^5- ^15Device: ^13%s\n", name ? name : "unnamed");
    console.Print(" ^5- ^15Sources: ^13%i\n", static_cast<int>(m_sources.size()));
    if (m_variables.eax)
        console.Print(" ^5- ^15Environment effects: ^13%s\n",
                      alIsExtensionPresent("EAX2.0") ? "on" : "not supported by the device");
    m_available = true;
    return true;
}

void SoundManager::Shutdown()
{
    if (!m_initialized)
        return;
    // Music can only run while sound is available.
    if (m_available)
        StopMusic();
    if (m_context) {
        if (!m_sources.empty()) {
            // Sources are stopped and their buffers detached before the sources are deleted, and
            // both happen before the context is released and destroyed.
            alSourceStopv(static_cast<ALsizei>(m_sources.size()), m_sources.data());
            for (ALuint source : m_sources)
                alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(static_cast<ALsizei>(m_sources.size()), m_sources.data());
        }
        DeleteSounds();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    // Buffers die with the context: the records go with them, so a sound
    // played after a restart is loaded again on the new context.
    m_sounds.clear();
    if (m_device && m_ownsDevice)
        alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
    m_ownsDevice = false;
    m_sources.clear();
    m_sourceStates.clear();
    m_sourceBusy.clear();
    m_available = false;
    m_initialized = false;
}

// Records whose buffer name is 0 never got a buffer and are skipped.
void SoundManager::DeleteSounds()
{
    for (const std::unique_ptr<SoundRecord>& record : m_sounds)
        if (record->buffer)
            alDeleteBuffers(1, &record->buffer);
    m_sounds.clear();
}

// Takes the caller's line for the assertion. When sound was initialized but is unavailable it
// returns false without asserting, so callers quietly do nothing.
bool SoundManager::Ready(int line)
{
    if (!m_initialized) {
        Assert_Failed("m_initialized", "SoundManager not initialized.", __FILE__, line);
        return false;
    }
    return m_available;
}

ALuint SoundManager::GetSource(int index) const
{
    // Out-of-range indices give 0, which is never a generated source name.
    return index >= 0 && index < GetNumSources() ? m_sources[static_cast<size_t>(index)] : 0;
}

void SoundManager::SetListenerPosition(const float position[3])
{
    if (!Ready(__LINE__) || !position)
        return;
    for (int i = 0; i < 3; ++i)
        m_listener[i] = position[i];
    alListener3f(AL_POSITION, m_listener[0], m_listener[1], m_listener[2]);
}

SoundRecord* SoundManager::LoadSound(const char* name)
{
    if (!Ready(__LINE__) || !name)
        return nullptr;
    const std::string key = LowerName(name);
    for (const std::unique_ptr<SoundRecord>& record : m_sounds)
        if (record->name == key)
            return record.get();

    // The record is inserted before loading, so a failed load is cached as well: later calls with
    // the same name return that unloaded record without retrying or printing the error again.
    // Records are held by unique_ptr, so returned pointers stay valid when the vector grows.
    m_sounds.insert(m_sounds.begin(), std::make_unique<SoundRecord>());
    SoundRecord& record = *m_sounds.front();
    record.name = key;

    CEngineConsole& console = Console();
    std::vector<uint8_t> bytes;
    // Resource files are lower case; the name is reported as it was asked for.
    if (!ReadWholeFile(key.c_str(), bytes)) {
        console.PrintError("Unable to load sound ^13%s^15\n", name);
        return &record;
    }
    WavSound wav;
    std::string reason;
    if (!Wav_Parse(bytes.data(), bytes.size(), wav, reason)) {
        console.PrintError("Unable to load sound ^13%s^15\n", name);
        console.Print(" ^5- ^15%s\n", reason.c_str());
        return &record;
    }
    alGetError();
    alGenBuffers(1, &record.buffer);
    if (alGetError() == AL_NO_ERROR)
        alBufferData(record.buffer, WavFormat(wav), wav.samples.data(), static_cast<ALsizei>(wav.samples.size()),
                     wav.rate);
    if (alGetError() != AL_NO_ERROR) {
        console.PrintError("Unable to load sound ^13%s^15\n", name);
        // A buffer that was generated but not filled is deleted, and its name is reset to 0 so
        // that DeleteSounds skips it.
        if (record.buffer && alIsBuffer(record.buffer))
            alDeleteBuffers(1, &record.buffer);
        record.buffer = 0;
        return &record;
    }
    record.format = WavFormat(wav);
    record.size = static_cast<int>(wav.samples.size());
    record.rate = wav.rate;
    record.loop = wav.loop;
    record.loaded = true;
    console.Print(" ^5- ^15Sound: ^13%s\n", name);
    return &record;
}

void SoundManager::RefreshEffectSources()
{
    // Only busy effect sources are polled, starting from 1. A source is freed once it is neither
    // playing nor paused, so a paused effect keeps its source.
    for (size_t i = 1; i < m_sources.size(); ++i) {
        if (!m_sourceBusy[i])
            continue;
        ALint state = AL_STOPPED;
        alGetSourcei(m_sources[i], AL_SOURCE_STATE, &state);
        m_sourceStates[i] = state;
        if (state != AL_PLAYING && state != AL_PAUSED)
            m_sourceBusy[i] = 0;
    }
}

int SoundManager::PlaySound(const char* name, const float position[3])
{
    return PlaySoundAt(name, false, false, position, SOUNDMANAGER_DEFAULT_RADIUS);
}

// Returns the effect source index used, or -1 when the sound is not ready, not loaded, too far
// away or has no free source.
int SoundManager::PlaySoundAt(const char* name, bool looping, bool relative, const float position[3], float radius)
{
    if (!Ready(__LINE__))
        return -1;
    const SoundRecord* record = LoadSound(name);
    if (!record || !record->loaded)
        return -1;

    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // Relative sounds, and sounds with no position, are placed at the origin.
    const float* where = relative || !position ? origin : position;
    if (!relative) {
        const float d[3] = {m_listener[0] - where[0], m_listener[1] - where[1], m_listener[2] - where[2]};
        const bool atListener = std::fabs(d[0]) <= 0.000001f && std::fabs(d[1]) <= 0.000001f &&
                                std::fabs(d[2]) <= 0.000001f;
        // A sound outside AL_MAX_DISTANCE is refused. With radius 10, a listener at the origin and
        // a sound at (0,0,150), the distance is 150 > 100, so the call returns -1.
        if (!atListener && std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > radius * 10.0f)
            return -1;
    }

    RefreshEffectSources();
    size_t index = 0;
    // Takes the first effect source that is neither playing nor busy; when all are taken, nothing
    // is cut off and the call fails.
    for (size_t i = 1; i < m_sources.size(); ++i) {
        if (m_sourceStates[i] != AL_PLAYING && !m_sourceBusy[i]) {
            index = i;
            break;
        }
    }
    if (index == 0)
        return -1;

    const ALuint source = m_sources[index];
    // OpenAL accepts a new AL_BUFFER only on a stopped or initial source.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(record->buffer));
    alSource3f(source, AL_POSITION, where[0], where[1], where[2]);
    alSourcei(source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_PITCH, 1.0f);
    // The volume 0..100 becomes a gain of 0.0..1.0; for example, 75 gives 0.75.
    alSourcef(source, AL_GAIN, static_cast<float>(m_variables.volume) * 0.01f);
    alSourcef(source, AL_REFERENCE_DISTANCE, radius);
    alSourcef(source, AL_MAX_DISTANCE, radius * 10.0f);
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    // The source is marked at once, so a second call before the next refresh cannot pick the same
    // source.
    m_sourceStates[index] = AL_PLAYING;
    m_sourceBusy[index] = 1;
    return static_cast<int>(index);
}

void SoundManager::FillMusicBuffer(ALuint buffer, bool& queued)
{
    // One block of SOUNDMANAGER_MUSIC_BLOCK bytes is decoded on the stack.
    char block[SOUNDMANAGER_MUSIC_BLOCK];
    const int bytes = m_decoder.Decode(block, static_cast<int>(sizeof(block)));
    queued = false;
    // When the decoder gives no bytes, queued stays false and the buffer stays unqueued.
    if (bytes <= 0)
        return; // a stream that fails leaves the buffer out of the ring
    alBufferData(buffer, m_musicFormat, block, bytes, m_musicRate);
    alSourceQueueBuffers(m_sources[0], 1, &buffer);
    queued = true;
}

void SoundManager::PlayMusic(const char* file)
{
    if (!Ready(__LINE__) || !m_variables.musicEnabled || !file)
        return;
    // Any earlier music is stopped and its thread joined before the decoder is reopened.
    StopMusic();

    CEngineConsole& console = Console();
    m_musicName = file;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes)) {
        console.PrintError("Unable to play music file ^13%s\n", file);
        return;
    }
    std::string reason;
    // The lock is held from here to the end of the function, so the new thread blocks until the
    // ring is queued and the source configured.
    std::lock_guard<std::mutex> lock(m_musicMutex);
    if (!m_decoder.Open(std::move(bytes), reason)) {
        console.PrintError("Unable to play music file ^13%s\n", file);
        console.Print(" ^5- ^15%s\n", reason.c_str());
        return;
    }
    m_musicFormat = m_decoder.GetChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    m_musicRate = m_decoder.GetRate();
    console.Print("\n^6==== Play Music ====\n");
    console.Print(" ^5- ^15File: ^13%s\n", file);
    console.Print(" ^5- ^15Channels: ^13%i\n", m_decoder.GetChannels());
    console.Print(" ^5- ^15Bitrate: ^13%i\n\n", m_musicRate);

    alGetError();
    alGenBuffers(SOUNDMANAGER_MUSIC_BUFFERS, m_musicBuffers);
    if (alGetError() != AL_NO_ERROR) {
        console.PrintError("Unable to play music file ^13%s\n", file);
        m_decoder.Close();
        return;
    }
    m_haveMusicBuffers = true;
    const ALuint source = m_sources[0];
    alSourceStop(source);
    // Clearing AL_BUFFER empties whatever queue source 0 still had before the new ring is queued.
    alSourcei(source, AL_BUFFER, 0);
    int queuedCount = 0;
    for (ALuint buffer : m_musicBuffers) {
        bool queued = false;
        FillMusicBuffer(buffer, queued);
        queuedCount += queued ? 1 : 0;
    }
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourcef(source, AL_GAIN, static_cast<float>(m_musicGain.load()) * 0.01f);
    // If no block decoded, the source stays stopped, but the thread still starts, and StopMusic
    // cleans up later.
    if (queuedCount > 0)
        alSourcePlay(source);
    m_musicRefills.store(0);
    m_musicPlaying = true;
    // Everything the thread touches exists before it starts, and StopMusic
    // undoes all of it whatever the thread has reached.
    m_musicThread = std::thread(&SoundManager::MusicThread, this);
}

int SoundManager::GetMusicWraps()
{
    // The decoder is shared with the music thread, so it is read under the mutex.
    std::lock_guard<std::mutex> lock(m_musicMutex);
    return m_decoder.GetWraps();
}

// Runs on the music thread with m_musicMutex held. The gain is applied again on every pass, so a
// volume change is heard within one wait.
void SoundManager::UpdateMusic()
{
    if (!m_available || !m_musicPlaying)
        return;
    const ALuint source = m_sources[0];
    alSourcef(source, AL_GAIN, static_cast<float>(m_musicGain.load()) * 0.01f);
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        bool queued = false;
        FillMusicBuffer(buffer, queued);
        // m_musicRefills counts refill attempts, including those whose fill queued nothing.
        m_musicRefills.fetch_add(1);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    m_sourceStates[0] = state;
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    if (state != AL_PLAYING && queued > 0)
        alSourcePlay(source); // the queue ran dry: go on from the refilled ring
}

void SoundManager::MusicThread()
{
    // Publishes the kernel thread id while the thread runs and resets it to 0 when the thread
    // leaves.
    m_musicThreadId.store(static_cast<int>(syscall(SYS_gettid)));
    std::unique_lock<std::mutex> lock(m_musicMutex);
    UpdateMusic();
    while (m_musicPlaying) {
        // Sleeps between refills; StopMusic wakes it at once.
        m_musicWake.wait_for(lock, std::chrono::milliseconds(SOUNDMANAGER_MUSIC_WAIT_MS));
        if (m_musicPlaying)
            UpdateMusic();
    }
    m_musicThreadId.store(0);
}

// Safe with no music playing: there is no thread to join, Close is harmless, and the buffer flag
// is false.
void SoundManager::StopMusic()
{
    if (!Ready(__LINE__))
        return;
    {
        std::lock_guard<std::mutex> lock(m_musicMutex);
        // The flag is set under the mutex, so the thread cannot miss it between its check and its
        // wait.
        m_musicPlaying = false;
    }
    m_musicWake.notify_all();
    // The thread is joined before the decoder is closed and the buffers are deleted, because it
    // uses both.
    if (m_musicThread.joinable())
        m_musicThread.join();
    m_decoder.Close();
    if (m_haveMusicBuffers) {
        const ALuint source = m_sources[0];
        alSourceStop(source);
        // A stopped source hands every queued buffer back at once.
        alSourcei(source, AL_BUFFER, 0);
        alDeleteBuffers(SOUNDMANAGER_MUSIC_BUFFERS, m_musicBuffers);
        m_haveMusicBuffers = false;
    }
}
