// Ogg Vorbis fixtures encoded in the test itself with libvorbisenc: a tone of
// a given length, so music tests know exactly how long the stream is.
#pragma once

#include <cstdint>
#include <vector>

// A sine tone of frequency Hz, seconds long, at rate Hz on channels (1 or 2).
std::vector<uint8_t> EncodeOggTone(int channels, int rate, float seconds, float frequency);
