#include "sound/musicdecoder.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::atomic<int> s_blocksFreed{0};

} // namespace

CMusicDecoder::~CMusicDecoder()
{
    Close();
}

int CMusicDecoder::GetBlocksFreed()
{
    return s_blocksFreed.load();
}

size_t CMusicDecoder::Read(void* out, size_t size, size_t count, void* source)
{
    Memory& memory = *static_cast<Memory*>(source);
    if (size == 0 || !memory.data)
        return 0;
    size_t wanted = size * count;
    if (count != 0 && wanted / count != size) // the product wrapped: take what is left
        wanted = memory.size;
    const size_t left = memory.size - memory.position;
    const size_t copied = wanted < left ? wanted : left;
    std::memcpy(out, memory.data + memory.position, copied);
    memory.position += copied;
    return copied;
}

int CMusicDecoder::Seek(void* source, ogg_int64_t offset, int whence)
{
    Memory& memory = *static_cast<Memory*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(memory.position);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(memory.size);
    else if (whence != SEEK_SET)
        return -1;
    ogg_int64_t position = base + offset;
    if (position < 0)
        position = 0;
    if (position > static_cast<ogg_int64_t>(memory.size))
        position = static_cast<ogg_int64_t>(memory.size);
    memory.position = static_cast<size_t>(position);
    return 0;
}

int CMusicDecoder::CloseMemory(void* source)
{
    Memory& memory = *static_cast<Memory*>(source);
    if (memory.data) {
        delete[] memory.data;
        memory.data = nullptr;
        memory.size = memory.position = 0;
        s_blocksFreed.fetch_add(1);
    }
    return 0;
}

long CMusicDecoder::Tell(void* source)
{
    return static_cast<long>(static_cast<Memory*>(source)->position);
}

bool CMusicDecoder::Open(std::vector<uint8_t>&& data, std::string& error)
{
    Close();
    m_memory.size = data.size();
    m_memory.position = 0;
    m_memory.data = new uint8_t[data.size() ? data.size() : 1];
    if (!data.empty())
        std::memcpy(m_memory.data, data.data(), data.size());
    std::vector<uint8_t>().swap(data);

    const ov_callbacks callbacks = {Read, Seek, CloseMemory, Tell};
    const int result = ov_open_callbacks(&m_memory, &m_file, nullptr, 0, callbacks);
    if (result != 0) {
        // A failed open clears the decoder without calling close: the block
        // is still ours.
        CloseMemory(&m_memory);
        error = result == OV_ENOTVORBIS ? "not an Ogg Vorbis stream" : "unreadable Ogg Vorbis stream";
        return false;
    }
    const vorbis_info* info = ov_info(&m_file, -1);
    // OpenAL plays 16-bit mono or stereo only; more channels would be heard
    // as interleaved noise.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1) {
        error = info ? std::to_string(info->channels) + " channels cannot be played (1 or 2 only)"
                     : "Ogg Vorbis stream without channels";
        ov_clear(&m_file); // frees the block through the close callback
        return false;
    }
    m_channels = info->channels;
    m_rate = static_cast<int>(info->rate);
    m_wraps = 0;
    m_open = true;
    return true;
}

void CMusicDecoder::Close()
{
    if (m_open) {
        ov_clear(&m_file); // calls CloseMemory
        m_open = false;
    }
    CloseMemory(&m_memory); // nothing left to free after a clear
}

int CMusicDecoder::Decode(char* buffer, int size)
{
    if (!m_open || size <= 0)
        return 0;
    int filled = 0;
    bool justWrapped = false; // started again and nothing decoded since
    int failures = 0;
    while (filled < size) {
        int bitstream = 0;
        const long got = ov_read(&m_file, buffer + filled, size - filled, 0, 2, 1, &bitstream);
        if (got > 0) {
            filled += static_cast<int>(got);
            justWrapped = false;
            continue;
        }
        if (got == OV_HOLE && ++failures < 8)
            continue; // a gap in the data: vorbisfile goes on after it
        if (got < 0 || justWrapped) {
            // A broken stream or one without samples: stop rather than loop
            // on the start for ever. A negative count is never handed on.
            break;
        }
        if (ov_raw_seek(&m_file, 0) != 0)
            break;
        ++m_wraps;
        justWrapped = true;
    }
    return filled;
}
