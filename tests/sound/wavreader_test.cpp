// The WAV reader over files built chunk by chunk here, each held in a buffer
// of exactly its size so AddressSanitizer sees any read past the end, and
// over the sounds the data generator writes with Python's wave module.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/wavreader.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Appends the value little-endian, low byte first: 22050 (0x5622) gives 0x22, 0x56, 0, 0.
void Put32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Put16(Bytes& out, uint16_t value)
{
    // Low byte first, as RIFF stores every field.
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// A chunk with its id, the size given (the body's own size when -1) and the
// body, followed by the pad byte when the body is odd and pad is wanted.
Bytes Chunk(const char* id, const Bytes& body, long long size = -1, bool pad = true)
{
    // Copies the id's first four characters, so id must have at least four.
    Bytes out(id, id + 4);
    // size lets a case declare a length that differs from the body, as the 4096 and 0xffffffff
    // data cases do; the bytes written stay the same.
    Put32(out, static_cast<uint32_t>(size < 0 ? body.size() : size));
    out.insert(out.end(), body.begin(), body.end());
    // The pad keeps the next chunk on an even offset: Samples(3, 1) as a LIST chunk takes 8 + 3 +
    // 1 = 12 bytes.
    if (pad && body.size() % 2)
        out.push_back(0);
    return out;
}

// Builds a 16-byte PCM format body: tag, channels, rate, byte rate, block align and bits, taking
// 2, 2, 4, 4, 2 and 2 bytes. size then cuts or zero-extends it: 14 drops the bits field, and 18
// adds two zero bytes.
Bytes Fmt(int tag, int channels, int rate, int bits, size_t size = 16)
{
    Bytes body;
    Put16(body, static_cast<uint16_t>(tag));
    Put16(body, static_cast<uint16_t>(channels));
    Put32(body, static_cast<uint32_t>(rate));
    // Byte rate, for example 44100 * 2 * 16 / 8 = 176400 for 16-bit stereo.
    Put32(body, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(body, static_cast<uint16_t>(channels * bits / 8));
    Put16(body, static_cast<uint16_t>(bits));
    body.resize(size, 0);
    return Chunk("fmt ", body);
}

// A sampler body with its loop count at offset 28 and every other byte zero, sized to size (36 by
// default).
Bytes Smpl(uint32_t loops, size_t size = 36)
{
    Bytes body(28, 0);
    Put32(body, loops);
    body.resize(size, 0);
    return Chunk("smpl", body);
}

// Gives first, first + 1 and so on, wrapping past 255: Samples(6, 10) is 10 to 15.
Bytes Samples(size_t count, uint8_t first)
{
    Bytes body;
    for (size_t i = 0; i < count; ++i)
        body.push_back(static_cast<uint8_t>(first + i));
    return body;
}

// "RIFF", the size (the true one when -1), "WAVE" and the chunks.
Bytes Riff(const std::vector<Bytes>& chunks, long long riffSize = -1)
{
    // The size field counts "WAVE" and the chunks but not its own eight-byte header. A fmt chunk
    // (24 bytes) and eight data bytes (16) give 4 + 24 + 16 = 44, in a 52-byte file.
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes out{'R', 'I', 'F', 'F'};
    Put32(out, static_cast<uint32_t>(riffSize < 0 ? body.size() : riffSize));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// One row holds a whole file and whether Wav_Parse must accept it. It then gives either the
// expected fields and raw sample bytes, or text that the error must contain.
struct WavCase {
    const char* name;
    Bytes file;
    bool accepted;
    int channels;       // expected when accepted
    int bits;
    int rate;
    bool loop;
    Bytes samples;
    const char* reason; // part of the refusal's text
};

std::vector<WavCase> Cases()
{
    // Six 8-bit bytes and eight 16-bit bytes fill whole frames in both mono and stereo; eight
    // bytes make two 16-bit stereo frames.
    const Bytes eight = Samples(6, 10);
    const Bytes sixteen = Samples(8, 100);
    // A RIFF size of 28 covers only "WAVE" (4) and the fmt chunk (24), so the data chunk after it
    // must go unseen. Sizes beyond the buffer are expected to be read up to its end instead. Of
    // the raw rows, eleven bytes is one short of the 12-byte RIFF/WAVE header.
    return {
        {"8-bit mono", Riff({Fmt(1, 1, 11025, 8), Chunk("data", eight)}), true, 1, 8, 11025, false, eight, ""},
        {"16-bit mono", Riff({Fmt(1, 1, 22050, 16), Chunk("data", sixteen)}), true, 1, 16, 22050, false, sixteen, ""},
        {"8-bit stereo", Riff({Fmt(1, 2, 8000, 8), Chunk("data", eight)}), true, 2, 8, 8000, false, eight, ""},
        {"16-bit stereo", Riff({Fmt(1, 2, 44100, 16), Chunk("data", sixteen)}), true, 2, 16, 44100, false, sixteen,
         ""},
        {"longer fmt chunk", Riff({Fmt(1, 1, 22050, 16, 18), Chunk("data", sixteen)}), true, 1, 16, 22050, false,
         sixteen, ""},
        {"smpl loop count 2", Riff({Fmt(1, 1, 22050, 16), Smpl(2), Chunk("data", sixteen)}), true, 1, 16, 22050, true,
         sixteen, ""},
        {"smpl loop count 0", Riff({Fmt(1, 1, 22050, 16), Smpl(0), Chunk("data", sixteen)}), true, 1, 16, 22050,
         false, sixteen, ""},
        {"odd chunk with pad byte", Riff({Fmt(1, 1, 22050, 8), Chunk("LIST", Samples(3, 1)), Chunk("data", eight)}),
         true, 1, 8, 22050, false, eight, ""},
        {"odd data chunk last, pad left off", Riff({Fmt(1, 1, 22050, 8), Chunk("data", Samples(5, 7), -1, false)}),
         true, 1, 8, 22050, false, Samples(5, 7), ""},
        {"second data chunk replaces the first",
         Riff({Fmt(1, 1, 22050, 8), Chunk("data", Samples(4, 1)), Chunk("data", eight)}), true, 1, 8, 22050, false,
         eight, ""},
        {"RIFF size larger than the file", Riff({Fmt(1, 1, 22050, 16), Chunk("data", sixteen)}, 1000000), true, 1, 16,
         22050, false, sixteen, ""},
        {"RIFF size 0xffffffff", Riff({Fmt(1, 1, 22050, 16), Chunk("data", sixteen)}, 0xffffffffLL), true, 1, 16,
         22050, false, sixteen, ""},
        {"RIFF size that hides the data chunk", Riff({Fmt(1, 1, 22050, 16), Chunk("data", sixteen)}, 28), false, 0,
         0, 0, false, {}, "no PCM sample data"},
        {"non-PCM format tag", Riff({Fmt(3, 1, 22050, 32), Chunk("data", sixteen)}), false, 0, 0, 0, false, {},
         "format tag 3 is not PCM"},
        {"data before the format", Riff({Chunk("data", sixteen), Fmt(1, 1, 22050, 16)}), false, 0, 0, 0, false, {},
         "no PCM sample data"},
        {"data size larger than the file", Riff({Fmt(1, 1, 22050, 16), Chunk("data", sixteen, 4096)}), false, 0, 0, 0,
         false, {}, "runs past the end"},
        {"data size 0xffffffff", Riff({Fmt(1, 1, 22050, 16), Chunk("data", sixteen, 0xffffffffLL)}), false, 0, 0, 0,
         false, {}, "runs past the end"},
        {"fmt chunk of 14 bytes", Riff({Fmt(1, 1, 22050, 16, 14), Chunk("data", sixteen)}), false, 0, 0, 0, false, {},
         "format chunk of 14 bytes"},
        {"smpl chunk of 20 bytes", Riff({Fmt(1, 1, 22050, 16), Chunk("smpl", Bytes(20, 0)), Chunk("data", sixteen)}),
         false, 0, 0, 0, false, {}, "sampler chunk of 20 bytes"},
        {"24-bit samples", Riff({Fmt(1, 1, 22050, 24), Chunk("data", Samples(6, 0))}), false, 0, 0, 0, false, {},
         "24-bit samples cannot be played"},
        {"six channels", Riff({Fmt(1, 6, 22050, 16), Chunk("data", Samples(12, 0))}), false, 0, 0, 0, false, {},
         "6 channels cannot be played"},
        {"empty data chunk", Riff({Fmt(1, 1, 22050, 16), Chunk("data", {})}), false, 0, 0, 0, false, {},
         "no whole sample"},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0, 0, 0, false, {},
         "not a RIFF/WAVE file"},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, false, 0, 0, 0, false, {},
         "not a RIFF/WAVE file"},
        {"eleven bytes", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, false, 0, 0, 0, false, {},
         "not a RIFF/WAVE file"},
    };
}

// Each file is parsed from a fresh block. ASSERT_EQ on acceptance returns from the whole test, so
// a mismatch hides the rows after it.
TEST(WavReaderTest, TableOfFiles)
{
    for (const WavCase& c : Cases()) {
        // Names the row in every failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        // A heap block of exactly the file's size: a read past it is caught.
        std::unique_ptr<uint8_t[]> block(new uint8_t[c.file.size()]);
        std::memcpy(block.get(), c.file.data(), c.file.size());
        WavSound sound;
        sound.samples = {1, 2, 3}; // whatever was there goes
        std::string error;
        const bool accepted = Wav_Parse(block.get(), c.file.size(), sound, error);
        ASSERT_EQ(c.accepted, accepted) << error;
        if (accepted) {
            EXPECT_EQ(c.channels, sound.channels);
            EXPECT_EQ(c.bits, sound.bits);
            EXPECT_EQ(c.rate, sound.rate);
            EXPECT_EQ(c.loop, sound.loop);
            // Comparing whole vectors checks that the {1, 2, 3} placed before parsing was
            // replaced, not appended to.
            EXPECT_EQ(c.samples, sound.samples);
        } else {
            // Only part of the text is checked: the reason may appear anywhere in error.
            EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
            // A refusal must leave no samples behind, not even the ones put there before the call.
            EXPECT_TRUE(sound.samples.empty());
        }
    }
}

// Every cut of a good file short of its end is refused or read without
// touching a byte past the cut.
TEST(WavReaderTest, TruncatedFilesStayInsideTheirBytes)
{
    // The chunks take fmt 24 + smpl 44 + LIST 12 + data 72 bytes; with "WAVE" and the RIFF header
    // that makes 164 bytes, cut at lengths 0 to 163.
    const Bytes file =
        Riff({Fmt(1, 2, 22050, 16), Smpl(1), Chunk("LIST", Samples(3, 1)), Chunk("data", Samples(64, 0))});
    int accepted = 0;
    for (size_t length = 0; length < file.size(); ++length) {
        // Length 0 still allocates one byte, but the parser is given size 0.
        std::unique_ptr<uint8_t[]> block(new uint8_t[length ? length : 1]);
        std::memcpy(block.get(), file.data(), length);
        WavSound sound;
        std::string error;
        if (Wav_Parse(block.get(), length, sound, error))
            ++accepted;
    }
    EXPECT_EQ(0, accepted); // the data chunk is last: any cut leaves it unfit
}

struct DataSound {
    const char* file;
    int channels;
    int bits;
    int rate;
};

TEST(WavReaderTest, ReadsTheGeneratedDataSounds)
{
    const DataSound sounds[] = {
        {"beep.wav", 1, 16, 22050},
        {"click.wav", 1, 8, 22050},
        {"chime.wav", 2, 16, 44100},
    };
    for (const DataSound& expected : sounds) {
        SCOPED_TRACE(expected.file);
        // The path is built from VORLUME_SOURCE_DIR, which this file needs at compile time.
        std::ifstream in(std::string(VORLUME_SOURCE_DIR) + "/data/sounds/" + expected.file, std::ios::binary);
        ASSERT_TRUE(in.good());
        // The extra parentheses keep this a variable definition rather than a function
        // declaration.
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        WavSound sound;
        std::string error;
        // Stops the test at the first file refused and shows the reader's error.
        ASSERT_TRUE(Wav_Parse(file.data(), file.size(), sound, error)) << error;
        EXPECT_EQ(expected.channels, sound.channels);
        EXPECT_EQ(expected.bits, sound.bits);
        EXPECT_EQ(expected.rate, sound.rate);
        EXPECT_EQ(file.size() - 44, sound.samples.size()); // Python's wave writes a 44-byte header
    }
}

} // namespace
