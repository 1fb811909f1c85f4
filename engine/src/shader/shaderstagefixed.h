// ShaderStageFixed: a shader pass drawn by the fixed-function pipeline.
//
// On top of the common stage state it has one texture (by name until Load,
// then a counted reference taken from the texture list), up to
// STAGE_MAX_TCMODS animated texture-coordinate modifiers, sphere-map texture
// generation and a colour source (rgbGen). Apply sets the whole pass in a
// fixed order; cached state goes through the state manager, while the
// texture object's parameters, texture generation, the texture matrix and the
// current colour are set directly.
//
// The stage always holds a texture reference once the built-in textures
// exist: $default after Reset, the named texture after Load.
// GL thread only.
#pragma once

#include <string>

#include "shader/shaderstage.h"

class Texture;

// Colour sources, in the codes the script formats use.
enum ERgbGen {
    RGBGEN_BASE = 0,      // white, vertex colours on
    RGBGEN_TRANSLATE = 1, // the constant colour m_rgbParams
    RGBGEN_WAVE = 2,      // a grey level from the wave m_rgbWave / m_rgbParams
    RGBGEN_VERTEX = 3,    // white, vertex colours on (the default)
    RGBGEN_LIGHTING = 4,  // left to GL lighting: no colour call
    RGBGEN_NUM_KINDS
};

class ShaderStageFixed : public ShaderStage {
public:
    ShaderStageFixed();
    ~ShaderStageFixed() override;

    bool Reset() override;
    void SetColor(const float* rgba) override;
    void Apply() override;
    void RefreshTextureSize() override;
    void Load(const char* shaderName, unsigned stageIndex) override;
    void ReleaseTexture() override;
    bool UsesFrameBuffer() const override;
    // Appends a modifier while fewer than STAGE_MAX_TCMODS exist, else nothing;
    // recomputes the pivot.
    void AddTcMod(unsigned texIdx, int kind, const float params[STAGE_NUM_TCMOD_PARAMS]) override;
    // Replaces modifier modIdx; an index at or past the count is an assertion
    // and nothing changes.
    void SetTcMod(unsigned texIdx, unsigned modIdx, int kind, const float params[STAGE_NUM_TCMOD_PARAMS]) override;
    // Takes effect at the next Load.
    void SetTextureName(unsigned texIdx, const char* name) override;
    void SetFilter(unsigned texIdx, GLenum minFilter, GLenum magFilter) override;
    void SetWrap(unsigned texIdx, GLenum wrapS, GLenum wrapT) override;

    Texture* GetTexture() const { return m_texture; }
    const ShaderTcMod* GetTcMods() const { return m_tcMods; }
    unsigned GetNumTcMods() const { return m_numTCMod; }
    const float* GetPivot() const { return m_pivot; }
    // The colour the last Apply set (white where vertex colours or lighting decide).
    const float* GetCurrentColor() const { return m_currentColor; }
    // The colour source a pass applied at timeMs uses (ERgbGen; the per-draw
    // colour counts as RGBGEN_TRANSLATE) and its colour, white where vertex
    // colours or lighting decide.
    int EvaluateColor(long long timeMs, float out[4]) const;

    // --- Fixed-function state, written by the loaders ------------------
    std::string m_textureName = "$default"; // given to the texture list at Load
    int m_textureWidth = 0;          // pixels, copied by RefreshTextureSize
    int m_textureHeight = 0;
    GLenum m_wrapS = GL_REPEAT;
    GLenum m_wrapT = GL_REPEAT;
    GLenum m_minFilter = GL_LINEAR_MIPMAP_LINEAR;
    GLenum m_magFilter = GL_LINEAR;
    bool m_sphereMap = false;        // sphere-map texture generation for S and T
    bool m_normalMap = false;        // texture loaded as a normal map: uncompressed, renormalised mipmaps
    bool m_luminanceMap = false;     // stored only
    float m_specular = 1.0f;         // 0..1, stored only
    int m_rgbGen = RGBGEN_VERTEX;    // ERgbGen
    int m_rgbWave = 0;               // EWaveFunction for RGBGEN_WAVE
    float m_rgbParams[4] = {1, 1, 1, 1}; // constant r, g, b, a; or wave base, amplitude, phase and frequency (x 0.001)
    float m_baseColor[4] = {1, 1, 1, 1}; // the last colour given by SetColor or the parser

private:
    void ClearTextureUnits();
    void BindTexture();
    void ApplyColor(long long timeMs);

    Texture* m_texture = nullptr;    // one reference held; null only without built-in textures
    ShaderTcMod m_tcMods[STAGE_MAX_TCMODS];
    unsigned m_numTCMod = 0;         // 0..STAGE_MAX_TCMODS
    float m_pivot[2] = {0.5f, 0.5f}; // centre of rotate and stretch
    float m_currentColor[4] = {1, 1, 1, 1};
};
