// CParticleSprites: camera-facing emitter quads in compact form, expanded on
// the GPU.
//
// Instead of four 96-byte vertices a particle has one 32-byte record
// (ParticleSprite). The built-in program shaders/glsl/particle_sprite.glsl
// reads the records from a buffer texture and makes vertex 4n + c corner c
// of particle n, with the corners and texture coordinates of CParticleQuads,
// so one indexed draw over 4n + {0, 1, 2, 1, 3, 2} gives the same triangles
// as the vertex path.
//
// Why this shape:
// - Vertex pulling rather than instancing: a software rasteriser's vertex
//   stage runs every instance as a draw of its own, which for four vertices
//   costs more than the vertices; point sprites are square and
//   screen-aligned, so they would change the picture of stretched or
//   off-centre quads.
// - Fixed-function materials only. The program is a vertex stage alone: the
//   fragments are still coloured by the material's fixed-function stage
//   (texture and its environment, blending, alpha test, fog), and the
//   program does what the fixed pipeline does with a vertex (texture matrix,
//   so tcMod applies; the stage's constant colour or the particle's; the eye
//   distance for fog). A material with GLSL stages brings its own vertex
//   shader, written against per-vertex inputs (gl_Vertex, gl_Color,
//   gl_MultiTexCoord0); expanding records there would mean rewriting that
//   shader, so such materials, and fixed stages that need per-vertex data the
//   records lack (sphere-map coordinates, GL lighting), keep the vertex path.
//   Suits decides.
// - The records exist once: in the buffer object the program reads. The
//   owner writes them straight into it between Map and Unmap, just before
//   the draw (a mapping without invalidation: GL keeps the contents and
//   waits for any draw still reading them). The 4 vertices and 6 indices per
//   particle of the vertex path are not allocated; the index pattern lives
//   in an element buffer object, built once.
// - GL objects are made at the first Map, so that they belong to the context
//   that draws, and Free only hands them to ParticleSprites_DeleteFreed,
//   which the particle manager runs while that context is current (before
//   it draws, and when graphics are released): creating, simulating and
//   freeing a system need no context.
//
// Needs GLSL in use and buffer textures (StateCapabilities::textureBuffer).
// When the program cannot be built, Map answers null, nothing is drawn and
// Suits answers false from then on. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gl/glfunctions.h"

class Shader;

#define PARTICLESPRITES_PROGRAM "shaders/glsl/particle_sprite.glsl"

// A record's colour: red, green, blue and alpha, 0..1 as 0..65535, clamped
// and rounded. Sixteen bits, because hundreds of additive sprites can overlap
// and eight-bit colours would add up their rounding where the vertex path's
// float colours do not.
struct ParticleSpriteColor {
    uint16_t rgba[4];
};

// The colour of a record from colours in 0..1 (clamped, rounded).
ParticleSpriteColor ParticleSprite_Color(float r, float g, float b, float a);

// One particle as the sprite program reads it: two texels of four 32-bit
// words (GL_RGBA32UI).
struct ParticleSprite {
    float position[3];         // centre, world units
    float size[2];             // half-width, half-height
    ParticleSpriteColor color; // words 5 and 6: r | g << 16, b | a << 16
    uint32_t unused;           // fills the second texel
};
static_assert(sizeof(ParticleSprite) == 32, "a sprite record is two RGBA32UI texels");

// Deletes the GL objects of sprites freed since the last call; needs the
// drawing context current.
void ParticleSprites_DeleteFreed();

class CParticleSprites {
public:
    CParticleSprites() = default;
    ~CParticleSprites();
    CParticleSprites(const CParticleSprites&) = delete;
    CParticleSprites& operator=(const CParticleSprites&) = delete;

    // Whether quads drawn with shader can take this path now: GLSL in use,
    // buffer textures, the program not known to fail, and a shader whose
    // passes are all fixed-function stages without sphere mapping,
    // lighting-made colour or GL lighting.
    static bool Suits(const Shader* shader);

    // Room for count records (0 or more); startColors (count of them) is
    // each slot's colour until a write replaces it, kept only until the
    // buffer is made.
    void Allocate(int count, std::vector<ParticleSpriteColor> startColors);
    // The first inUse records, mapped for writing; null when there is
    // nothing to map or GL cannot. Needs the drawing context current; makes
    // the GL objects on first use. Unmap before drawing.
    ParticleSprite* Map(int inUse);
    void Unmap();
    // Runs the shader's passes, drawing the quads of the first inUse records
    // (at most as many as the last Map gave), spanned by axisX and axisY.
    // Needs the drawing context current.
    void Draw(Shader* shader, int inUse, const float axisX[3], const float axisY[3]);
    // Forgets the records; the GL objects go to ParticleSprites_DeleteFreed.
    // Safe to call twice.
    void Free();

    int GetCount() const { return m_count; }
    bool HasBuffer() const { return m_buffer != 0; }

private:
    // Makes the buffer (start colours in), its texture and the index buffer;
    // false when the program does not link.
    bool CreateObjects();

    int m_count = 0;                    // records, >= 0
    std::vector<ParticleSpriteColor> m_startColors; // until CreateObjects
    GLuint m_buffer = 0;      // the records' buffer object
    GLuint m_texture = 0;     // buffer texture over m_buffer
    GLuint m_indexBuffer = 0; // element buffer: 6 indices per record
    int m_written = 0;        // records the last Map gave, 0..m_count
    bool m_mapped = false;
};
