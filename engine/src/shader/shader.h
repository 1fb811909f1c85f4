// Shader: the engine's material, a named list of drawing passes.
//
// A shader holds two stage lists, fixed-function stages and GLSL stages, of
// up to SHADER_MAX_STAGES each, in script order. Begin chooses the list for
// one drawing: the GLSL list when r_hasGLSL and r_ext_shaderObjects are on
// and it has stages, the fixed-function list otherwise. Every client draws
// with the same protocol:
//
//     shader->Begin();
//     while (shader->NextPass()) {
//         shader->CurrentPass()->Apply();
//         ...draw...
//         shader->AdvancePass();
//     }
//
// When NextPass answers false it has restored the common GL state the passes
// may have changed, and it has ended any per-draw colour given by SetColor.
//
// Ownership: the ShaderManager alone creates and deletes shaders. The
// reference count records holders (particle systems, models, fonts); a
// shader that still has holders when the manager clears its lists is kept
// alive (without stages, drawing nothing) until it is defined again by name
// or its last holder releases it, so a held pointer never dangles.
// GL thread only.
#pragma once

#include "core/refcounter.h"

class ShaderStage;
class ShaderStageFixed;

#define SHADER_MAX_NAME_LENGTH 512 // bytes of the name field: names keep at most 510 characters
#define SHADER_MAX_STAGES 16       // per list; AddFixedStage / AddGLSLStage answer null beyond

// Makes the renderer's copy of the frame drawn so far for shaders that sample
// $framebuffer. The renderer installs it; until then nothing is copied.
typedef void (*ShaderCopyFrameBufferFunction)();
void Shader_SetCopyFrameBufferHook(ShaderCopyFrameBufferFunction hook);

// Makes a new GLSL stage. The GLSL stage kind installs it; until then
// AddGLSLStage answers null and every shader draws its fixed-function stages.
typedef ShaderStage* (*ShaderGLSLStageFactory)();
void Shader_SetGLSLStageFactory(ShaderGLSLStageFactory factory);

class Shader : public CRefCounter {
public:
    Shader();
    ~Shader() override;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Drops one holder; a shader the manager has already cleared away is
    // deleted by the manager when its last holder goes.
    void Release() override;

    // Deletes every stage; flags back to their defaults.
    void Reset();
    // A new stage reset to its defaults and appended, or null when the list is full.
    ShaderStageFixed* AddFixedStage();
    ShaderStage* AddGLSLStage();
    // Per-draw colour for every stage of both lists (see ShaderStage::SetColor).
    void SetColor(const float* rgba);
    // Loads the textures (and programs) of the stages that need it.
    void LoadStages();

    // --- Pass iteration -------------------------------------------------
    void Begin();
    // True while a pass is left to draw; false after restoring the common state.
    bool NextPass();
    ShaderStage* CurrentPass() const { return m_passes[m_passIndex]; }
    void AdvancePass() { ++m_passIndex; }

    // Copies at most 510 characters; a longer name is an assertion and is cut.
    void SetName(const char* name);
    const char* GetName() const { return m_name; }
    unsigned GetNumFixedStages() const { return m_numFixedStages; }
    unsigned GetNumGLSLStages() const { return m_numGLSLStages; }
    ShaderStageFixed* GetFixedStage(unsigned index) const;
    ShaderStage* GetGLSLStage(unsigned index) const;
    unsigned GetNumPasses() const { return m_numPasses; }
    unsigned GetPassIndex() const { return m_passIndex; }
    bool UsesGLSLPasses() const { return m_passes == m_glslStages && m_numGLSLStages > 0; }
    const float* GetFogColor() const { return m_fogColor; }
    bool IsBlended() const { return m_blended; }
    bool UsesFrameBuffer() const { return m_usesFrameBuffer; }
    bool NeedsFixedLoad() const { return m_fixedNeedLoad; }
    bool NeedsGLSLLoad() const { return m_glslNeedLoad; }

    // Surface flags set by the script parsers.
    bool m_nonSolid = false;    // surfaceparm noclip / nonsolid; stored only
    bool m_noDraw = false;      // surfaceparm nodraw: no pass is drawn
    bool m_occlude = true;      // cleared by surfaceparm noocclude; stored only
    bool m_transparent = false; // surfaceparm trans / nodepthpass; stored only

private:
    friend class ShaderManager;
    void RestoreState();
    // Exchanges stages and flags with other (the name and the holders stay):
    // a script read again takes effect in the object its holders point at.
    void SwapDefinition(Shader& other);

    char m_name[SHADER_MAX_NAME_LENGTH] = {};    // lower case
    ShaderStage* m_fixedStages[SHADER_MAX_STAGES] = {}; // all ShaderStageFixed
    unsigned m_numFixedStages = 0;
    ShaderStage* m_glslStages[SHADER_MAX_STAGES] = {};
    unsigned m_numGLSLStages = 0;
    ShaderStage* const* m_passes = nullptr;     // one of the two lists, chosen by Begin
    unsigned m_numPasses = 0;
    unsigned m_passIndex = 0;
    bool m_usesFrameBuffer = false;             // a loaded stage samples $framebuffer
    float m_fogColor[4] = {0, 0, 0, 0};         // the state manager's fog colour at Begin
    bool m_lightingAtBegin = false;             // the state manager's lighting at Begin
    bool m_fixedNeedLoad = true;
    bool m_glslNeedLoad = true;
    bool m_blended = false;                     // a loaded stage blends onto the destination
    bool m_retired = false;                     // cleared away by the manager while still held
};
