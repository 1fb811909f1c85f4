// The WAV reader: PCM samples out of a RIFF/WAVE file held in memory.
//
// The reader walks the chunks after the 12-byte header and keeps what the
// sound manager can play: the last PCM "fmt " chunk's channels, bit depth and
// rate, the samples of the last "data" chunk that follows a PCM format, and
// whether an "smpl" chunk asks for loops. Everything else is skipped.
//
// It trusts nothing in the file: the walk never passes the bytes it was
// given (a RIFF size larger than the data is cut to the data), every chunk
// must fit inside the walk, "fmt " must hold 16 bytes and "smpl" 32, and only
// 8- and 16-bit samples on one or two channels are accepted, since OpenAL has
// no other PCM formats. Every refusal comes with its reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define WAV_HEADER_SIZE 12      // "RIFF", size, "WAVE"
#define WAV_FMT_MIN_SIZE 16     // PCM format chunk: tag, channels, rate, byte rate, align, bits
#define WAV_SMPL_MIN_SIZE 32    // sampler chunk up to its loop count (offset 28)
#define WAV_FORMAT_PCM 1        // the only format tag whose data is read

struct WavSound {
    int channels = 1;                  // 1 or 2
    int bits = 16;                     // 8 (unsigned) or 16 (signed little-endian)
    int rate = 22050;                  // samples per second per channel
    bool loop = false;                 // an "smpl" chunk with a non-zero loop count
    std::vector<uint8_t> samples;      // interleaved, exactly the data chunk's bytes
};

// Parses size bytes at data. On success fills sound and returns true; else
// leaves sound at the defaults, sets error to the reason and returns false.
bool Wav_Parse(const uint8_t* data, size_t size, WavSound& sound, std::string& error);
