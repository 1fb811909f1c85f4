// Model loading: the name-to-loader dispatch, the six built-in primitive
// shapes and the tangent space of meshes.
//
// LoadModelFile picks a loader by the name's extension ("kbm" bone models,
// "bsp", "3ds") or builds a primitive for a name starting with "$". A loader
// that fails is replaced by the "$missing" primitive, so only an empty name
// and an unknown extension fail the load. Afterwards every mesh without bones
// gets a shared static vertex buffer.
//
// Shaders are looked up only while the shader manager is initialised; without
// it (tests with no GL context) meshes keep a null shader. Main thread only.
#pragma once

#include <cstdint>

#include "math/vertex.h"

class CModel;

enum EPrimitive {
    PRIMITIVE_QUAD,
    PRIMITIVE_CUBE,
    PRIMITIVE_SPHERE,
    PRIMITIVE_TEAPOT,
    PRIMITIVE_TORUS,
    PRIMITIVE_MISSING,
    PRIMITIVE_NUM
};

// Dispatches on the name; false for an empty name or an unknown extension.
bool LoadModelFile(CModel& model, const char* name);
// One-mesh model from the primitive table (name in any case); false with an
// error line for a name not in the table.
bool BuildPrimitive(const char* name, CModel& model);
// "$quad" ... "$missing" by EPrimitive index, or null outside the table.
const char* GetPrimitiveName(int index);
// Per-vertex tangent, binormal and normal: the sum of the frames of the
// triangles using the vertex, normalised. Triangles whose texture mapping is
// degenerate (no area in uv) add nothing, as their frame is not finite.
void ComputeTangentSpace(vertex_t* vertices, int vertexCount, const uint32_t* triangles, int triangleCount);

// Format readers, each replacing the model's meshes; false on any refusal
// (with a console line saying why).
bool LoadBoneModel(const char* path, CModel& model);
bool Load3DSModel(const char* path, CModel& model);
bool LoadBSPModel(const char* path, CModel& model);

// The shader a mesh of a model gets for a name: GetShader, or null while the
// shader manager is not initialised. find: FindShader falling back to "$default".
class Shader;
Shader* Model_GetShader(const char* name, bool find = false);
