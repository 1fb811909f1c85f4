/*
 * Pulls playable PCM out of a RIFF/WAVE image in memory. Wav_Parse first limits its walk to the
 * smaller of the declared RIFF size and the bytes it was given. It then visits each chunk header
 * in order, letting the latest "fmt " decide whether later "data" chunks count. Finally it trims
 * the samples to whole frames. Every refusal goes through Refuse, which writes the reason and
 * returns false, so a failing step can return its call directly.
 */
#include "sound/wavreader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Assembles little-endian values one byte at a time, so the result does not depend on the host's
// byte order or on alignment.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Chunk ids come from the file, so bytes outside printable ASCII become '?' before they reach an
// error message.
std::string ChunkName(const uint8_t* id)
{
    std::string name;
    for (int i = 0; i < 4; ++i)
        name += (id[i] >= 32 && id[i] < 127) ? static_cast<char>(id[i]) : '?';
    return name;
}

bool Refuse(std::string& error, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Text longer than 255 characters is cut by vsnprintf rather than overflowing the buffer.
bool Refuse(std::string& error, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    error = text;
    return false;
}

} // namespace

bool Wav_Parse(const uint8_t* data, size_t size, WavSound& sound, std::string& error)
{
    // Reset first, so every failing return leaves the defaults behind.
    sound = WavSound();
    if (!data || size < WAV_HEADER_SIZE || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Refuse(error, "not a RIFF/WAVE file");

    // The walk covers the RIFF size (its pad byte included) but never more
    // than was read: sizes are kept in 64 bits, so no field can wrap them.
    const uint64_t riffSize = ReadU32(data + 4);
    // The RIFF size counts "WAVE", so four bytes come off after rounding up to even; for example,
    // a size of 37 rounds to 38 and leaves 34 bytes of chunks. A size below 4 gives 0, and the
    // walk never starts.
    const uint64_t declared = ((riffSize + 1) & ~uint64_t(1)) >= 4 ? ((riffSize + 1) & ~uint64_t(1)) - 4 : 0;
    const uint64_t available = size - WAV_HEADER_SIZE;
    // For example, a size field of 1000 on a 100-byte buffer gives available 88, and the walk ends
    // at byte 100.
    const uint64_t end = WAV_HEADER_SIZE + (declared < available ? declared : available);

    WavSound found;
    bool pcm = false;           // the last format chunk was PCM
    int formatTag = -1;         // last format tag seen, for the refusal
    bool haveSamples = false;
    uint64_t offset = WAV_HEADER_SIZE;
    while (offset + 8 <= end) {
        const uint8_t* chunk = data + offset;
        const uint64_t chunkSize = ReadU32(chunk + 4);
        // The loop condition guarantees offset + 8 <= end, so this subtraction cannot wrap.
        if (chunkSize > end - offset - 8)
            return Refuse(error, "chunk \"%s\" of %llu bytes at offset %llu runs past the end of the file",
                          ChunkName(chunk).c_str(), static_cast<unsigned long long>(chunkSize),
                          static_cast<unsigned long long>(offset));
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < WAV_FMT_MIN_SIZE)
                return Refuse(error, "format chunk of %llu bytes (at least %i needed)",
                              static_cast<unsigned long long>(chunkSize), WAV_FMT_MIN_SIZE);
            formatTag = ReadU16(body);
            // A data chunk counts only while the latest format chunk is PCM; a data chunk before
            // any format chunk is skipped.
            pcm = formatTag == WAV_FORMAT_PCM;
            if (pcm) {
                const int channels = ReadU16(body + 2);
                const int bits = ReadU16(body + 14);
                if (channels != 1 && channels != 2)
                    return Refuse(error, "%i channels cannot be played (1 or 2 only)", channels);
                if (bits != 8 && bits != 16)
                    return Refuse(error, "%i-bit samples cannot be played (8 or 16 only)", bits);
                const uint32_t rate = ReadU32(body + 4);
                // The upper bound keeps the later cast to int in range.
                if (rate == 0 || rate > 1000000)
                    return Refuse(error, "sample rate %u cannot be played", rate);
                found.channels = channels;
                found.bits = bits;
                found.rate = static_cast<int>(rate);
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (pcm) {
                // A later data chunk replaces an earlier one.
                found.samples.assign(body, body + chunkSize);
                haveSamples = true;
            }
        } else if (std::memcmp(chunk, "smpl", 4) == 0) {
            if (chunkSize < WAV_SMPL_MIN_SIZE)
                return Refuse(error, "sampler chunk of %llu bytes (at least %i needed)",
                              static_cast<unsigned long long>(chunkSize), WAV_SMPL_MIN_SIZE);
            // The sampler chunk's loop count sits at body offset 28; any non-zero count marks the
            // sound as looping.
            found.loop = ReadU32(body + 28) != 0;
        }
        // Chunks are word-aligned: an odd size is followed by a pad byte,
        // which a writer may leave off at the very end of the file.
        offset += 8 + ((chunkSize + 1) & ~uint64_t(1));
    }

    if (!haveSamples) {
        if (formatTag >= 0 && formatTag != WAV_FORMAT_PCM)
            return Refuse(error, "format tag %i is not PCM: no samples to play", formatTag);
        return Refuse(error, "no PCM sample data");
    }
    // One frame is one sample for every channel. For example, stereo 16-bit gives 4 bytes, so a
    // 10-byte data chunk is trimmed to 8.
    const size_t frame = static_cast<size_t>(found.channels * found.bits / 8);
    if (found.samples.size() % frame != 0)
        found.samples.resize(found.samples.size() - found.samples.size() % frame);
    // For example, a 3-byte chunk of stereo 16-bit samples trims to nothing.
    if (found.samples.empty())
        return Refuse(error, "the data chunk holds no whole sample");
    sound = std::move(found);
    return true;
}
