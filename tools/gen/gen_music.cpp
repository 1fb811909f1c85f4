// Writes data/sounds/music.ogg, the sample music loop: four seconds of a
// 220 Hz stereo tone (a whole number of cycles, so the loop has no seam),
// encoded with libvorbisenc by the same encoder the sound tests use. No
// Ogg Vorbis command-line encoder is needed; build and run it by hand:
//
//   g++ -std=c++17 -Itests tools/gen/gen_music.cpp tests/sound/oggfixture.cpp $(pkg-config --cflags --libs vorbisenc vorbis ogg) -o /tmp/gen_music
//   /tmp/gen_music data/sounds/music.ogg
#include <cstdio>

#include "sound/oggfixture.h"

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "data/sounds/music.ogg";
    const std::vector<uint8_t> ogg = EncodeOggTone(2, 44100, 4.0f, 220.0f);
    FILE* file = std::fopen(path, "wb");
    if (ogg.empty() || !file || std::fwrite(ogg.data(), 1, ogg.size(), file) != ogg.size()) {
        std::fprintf(stderr, "gen_music: cannot write %s\n", path);
        if (file)
            std::fclose(file);
        return 1;
    }
    std::fclose(file);
    return 0;
}
