/*
 * Encodes a sine tone into an in-memory Ogg Vorbis file with libvorbisenc at VBR quality 0.2. The
 * three header packets are flushed onto pages of their own first. The samples then go in as
 * 1024-frame chunks, and every block the analyser gives back is encoded and paged. The loop ends
 * at the end-of-stream page, or once a pass after the end of input yields nothing. A channel and
 * rate setting the encoder rejects yields an empty vector.
 */
#include "sound/oggfixture.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>

namespace {

// A page on disk is its header bytes followed directly by its body.
void AppendPage(const ogg_page& page, std::vector<uint8_t>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> EncodeOggTone(int channels, int rate, float seconds, float frequency)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.2f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234); // fixed serial: the same bytes on every run

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing here puts the headers on pages of their own, so the first audio packet starts a
    // fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(page, out);

    const int frames = static_cast<int>(seconds * static_cast<float>(rate));
    const int chunk = 1024;
    bool done = false;
    bool ended = false;
    for (int start = 0; !done;) {
        // The last chunk is what remains: 0.25 s at 22050 Hz is 5512 frames, five chunks of 1024
        // and one of 392.
        const int count = frames - start < chunk ? frames - start : chunk;
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i) {
                const float t = static_cast<float>(start + i) / static_cast<float>(rate);
                // Half of full scale, the same value on every channel.
                const float value = 0.5f * std::sin(6.2831853f * frequency * t);
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = value;
            }
            vorbis_analysis_wrote(&dsp, count);
            start += count;
        } else if (!ended) {
            vorbis_analysis_wrote(&dsp, 0); // end of stream
            ended = true;
        }
        bool any = false;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            any = true;
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    AppendPage(page, out);
                    if (ogg_page_eos(&page))
                        done = true;
                }
            }
        }
        // After the end of input is signalled, a pass with no block means the encoder is drained
        // even though no page was flagged end-of-stream.
        if (ended && !any)
            break;
    }
    // Packets that filled no whole page are written out here.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(page, out);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
