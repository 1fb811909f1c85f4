// The compact sprite path against the vertex path, rendered headless by
// vorlume-cli: with GLSL in use, camera-facing emitters of fixed-function
// materials draw from one record a particle expanded on the GPU; with
// r_ext_shaderObjects 0 the same effect draws the four vertices a particle
// through the fixed-function pipeline. Both must give the same picture, to
// the tolerance of the reference-image tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/pngfolder.h"
#include "support/runprocess.h"
#include "support/testsupport.h"
#include "texture/image.h"

namespace {

const int FRAMES = 20; // 2/3 s at 30 frames per second
// The tolerance of the reference-image tests: a few edges rounded otherwise.
const double MAX_MEAN_DIFFERENCE = 2.0;  // per channel, 0..255
const double MAX_DIFFERENT_SHARE = 0.01; // of the pixels ...
const int DIFFERENT_BY = 16;             // ... off by more than this in a channel

// Replaces the value of each "key value" line of an emitter block.
std::string WithValues(std::string block, const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& kv : values) {
        const std::string key = "\t" + kv.first + " ";
        const size_t at = block.find(key);
        EXPECT_NE(at, std::string::npos) << kv.first;
        if (at == std::string::npos)
            continue;
        const size_t end = block.find('\n', at);
        block.replace(at + key.size(), end - at - key.size(), kv.second);
    }
    return block;
}

// One effect with a system for each way a material or layout meets the
// compact path, each thrown its own way so that they do not cover each
// other: vertex colours that change and fade, texture-coordinate modifiers,
// a stage's own colour (rgbGen) instead of the vertices', colours kept from
// creation (neither changing nor fading, so reborn particles keep their
// slot's first colour), the fixed-x layout, and a rotated emitter, which
// stays on the vertex path beside the others.
std::string SpritesEffect()
{
    const std::string stress = ReadFileText(std::string(VORLUME_SOURCE_DIR) + "/data/effects/stress.fx");
    const size_t begin = stress.find('{');
    const size_t end = stress.find("\n}", begin);
    EXPECT_NE(end, std::string::npos);
    const std::string base = WithValues(stress.substr(begin, end + 2 - begin),
                                        {{"numparticles", "1500"}, {"life_step", "0.02"}, {"size_base", "0.25 0.25"}});
    const std::vector<std::vector<std::pair<std::string, std::string>>> systems = {
        {{"velocity_base", "-0.06 0.05 0"}},
        {{"shader", "\"particles/star_spin\""}, {"velocity_base", "0.06 0.05 0"}, {"emitter_xfixed", "1"}},
        {{"shader", "\"beams/electric_flicker\""}, {"velocity_base", "0 0.08 0"}},
        {{"shader", "\"particles/glow_pulse\""}, {"velocity_base", "-0.05 -0.02 0"}, {"color_change", "0"},
         {"life_alpha", "0"}, {"color_range", "0.6 0.6 0.6"}, {"size_base", "0.4 0.2"}, {"size_proportional", "0"}},
        {{"shader", "\"particles/ring_pulse\""}, {"velocity_base", "0.05 -0.02 0"}, {"rotation_enable", "1"},
         {"rotation_base", "30 40 0"}},
    };
    std::string effect;
    for (const auto& values : systems)
        effect += WithValues(base, values) + "\n";
    return effect;
}

ProcessResult Render(const std::string& effect, const std::string& out, bool glsl)
{
    // Verbose: the log tells whether the sprite program was built.
    return RunProcess({"/usr/bin/env", "-u", "DISPLAY", VORLUME_CLI, "--verbose", "--data",
                       std::string(VORLUME_SOURCE_DIR) + "/data", "render", effect, "--out", out, "--size", "160x120",
                       "--fps", "30", "--duration", "0.66", "--seed", "5", "--camera", "15,20,8", "--background",
                       "gradient", "-e", glsl ? "r_ext_shaderObjects 1" : "r_ext_shaderObjects 0"});
}

struct Difference {
    double mean = 0;   // per channel
    int different = 0; // pixels off by more than DIFFERENT_BY in a channel
};

Difference Compare(const Image& a, const Image& b)
{
    Difference d;
    const int channels = static_cast<int>(a.bitsPerPixel / 8);
    double sum = 0;
    for (size_t p = 0; p < a.data.size(); p += static_cast<size_t>(channels)) {
        bool off = false;
        for (int c = 0; c < channels; ++c) {
            const int delta = std::abs(static_cast<int>(a.data[p + c]) - static_cast<int>(b.data[p + c]));
            sum += delta;
            off = off || delta > DIFFERENT_BY;
        }
        d.different += off;
    }
    d.mean = sum / static_cast<double>(a.data.size());
    return d;
}

TEST(ParticleSpritesGLTest, TheCompactPathDrawsTheVertexPathsPicture)
{
    TestInitConsole();
    const std::string dir = TestTempDir();
    const std::string effect = dir + "/sprites.fx";
    {
        const std::string text = SpritesEffect();
        FILE* file = std::fopen(effect.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    const ProcessResult compact = Render(effect, dir + "/compact", true);
    ASSERT_EQ(compact.exitCode, 0) << compact.err;
    EXPECT_NE(compact.out.find("GLSL: shaders/glsl/particle_sprite.glsl"), std::string::npos) << compact.out;
    EXPECT_EQ(compact.out.find("Error"), std::string::npos) << compact.out;
    const ProcessResult vertices = Render(effect, dir + "/vertices", false);
    ASSERT_EQ(vertices.exitCode, 0) << vertices.err;
    EXPECT_EQ(vertices.out.find("particle_sprite"), std::string::npos) << "GLSL off takes the vertex path";

    Image first;
    ASSERT_TRUE(PngFolder_Load(dir + "/vertices", PngFolder_FrameName(0), first));
    int moved = 0;
    for (int k = 0; k < FRAMES; ++k) {
        Image a, b;
        ASSERT_TRUE(PngFolder_Load(dir + "/compact", PngFolder_FrameName(k), a)) << PngFolder_FrameName(k);
        ASSERT_TRUE(PngFolder_Load(dir + "/vertices", PngFolder_FrameName(k), b)) << PngFolder_FrameName(k);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        ASSERT_EQ(a.bitsPerPixel, b.bitsPerPixel);
        const Difference d = Compare(a, b);
        EXPECT_LE(d.mean, MAX_MEAN_DIFFERENCE) << PngFolder_FrameName(k);
        EXPECT_LE(d.different, MAX_DIFFERENT_SHARE * a.width * a.height) << PngFolder_FrameName(k);
        moved = Compare(b, first).different;
    }
    // The comparison means something only when the particles cover a good
    // part of the picture, and more of it as they spread.
    EXPECT_GE(moved, 400) << "the effect hardly draws";
}

} // namespace
