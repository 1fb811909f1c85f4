// The music decoder: an Ogg Vorbis stream decoded from a memory block.
//
// The whole music file is read into memory first, so the music thread never
// touches the file system. vorbisfile reads the block through four callbacks
// (read, seek, close, tell). The decoder owns the block from Open on: the
// close callback frees it, and a failed Open frees it too, so it is freed
// exactly once whichever way the decoder ends.
//
// Decode fills a block of 16-bit signed little-endian samples and starts the
// stream again at its end, so a track loops without a gap in the ring.
// Not thread-safe: the sound manager guards it with the music mutex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

class CMusicDecoder {
public:
    CMusicDecoder() = default;
    ~CMusicDecoder();
    CMusicDecoder(const CMusicDecoder&) = delete;
    CMusicDecoder& operator=(const CMusicDecoder&) = delete;

    // Takes the file's bytes. Returns false (block freed, error set) when
    // they are not an Ogg Vorbis stream of one or two channels.
    bool Open(std::vector<uint8_t>&& data, std::string& error);
    // Frees the decoder and the block; safe to call when closed.
    void Close();
    bool IsOpen() const { return m_open; }

    // Fills up to size bytes, wrapping to the start at the end of the stream.
    // Returns the bytes written (a whole number of frames, >= 0): 0 only when
    // the stream gives no samples at all or fails beyond repair.
    int Decode(char* buffer, int size);

    int GetChannels() const { return m_channels; }
    int GetRate() const { return m_rate; }
    int GetWraps() const { return m_wraps; }  // times the stream was started again
    static int GetBlocksFreed();              // memory blocks freed by this process, for tests

private:
    struct Memory {
        uint8_t* data = nullptr; // freed by the close callback
        size_t size = 0;
        size_t position = 0;     // 0..size
    };
    static size_t Read(void* out, size_t size, size_t count, void* source);
    static int Seek(void* source, ogg_int64_t offset, int whence);
    static int CloseMemory(void* source);
    static long Tell(void* source);

    OggVorbis_File m_file = {};
    Memory m_memory;
    bool m_open = false;
    int m_channels = 0; // from the stream
    int m_rate = 0;     // Hz
    int m_wraps = 0;
};
