// Shared set-up of the particle runtime tests: no GL context, client-memory
// vertex buffers, a hand-set view record, a fixed random seed and a shader
// lookup that hands out one test-owned shader, so that references can be
// counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "particle/particlemanager.h"
#include "particle/particlesystem.h"
#include "particle/particlesystemtype.h"
#include "particle/systems/particleemitter.h"
#include "particle/systems/particleemitterdef.h"
#include "renderer/camera.h"
#include "gl/statemanager.h"
#include "shader/shader.h"
#include "support/testsupport.h"

class ParticleRuntimeTest : public ::testing::Test {
protected:
    static constexpr unsigned SEED = 1234;

    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        States().Reset(); // no buffer objects: vertex buffers point at our arrays
        View_Reset();
        std::srand(SEED);
        s_shader = &m_shader;
        m_previousLookup = ParticleSystem_SetShaderLookup(&TestLookup);
    }
    void TearDown() override
    {
        ParticleManager().Reset();
        ParticleSystem_SetShaderLookup(m_previousLookup);
        s_shader = nullptr;
        View_Reset();
        EXPECT_EQ(m_shader.GetRefCount(), 0) << "a live system kept its shader";
    }

    // Default emitter settings, changed by edit.
    static std::unique_ptr<CParticleEmitterDef> MakeDef(
        const std::function<void(ParticleEmitterSettings&)>& edit = nullptr)
    {
        std::unique_ptr<CParticleEmitterDef> def(new CParticleEmitterDef);
        def->SetDefaults();
        if (edit)
            edit(def->m_settings);
        return def;
    }
    static std::unique_ptr<CParticleEmitter> MakeEmitter(const CParticleEmitterDef& def, float x = 0.0f,
                                                         float y = 0.0f, float z = 0.0f)
    {
        const float position[3] = {x, y, z};
        return std::unique_ptr<CParticleEmitter>(new CParticleEmitter(def, position));
    }

    // New systems get no shader: they simulate and bind, but run no passes,
    // so Render needs no GL context.
    static void UseNoShader() { s_shader = nullptr; }

    Shader m_shader; // what every new system gets

private:
    static Shader* TestLookup(const char*) { return s_shader; }
    static inline Shader* s_shader = nullptr;
    ParticleShaderLookup m_previousLookup = nullptr;
};
