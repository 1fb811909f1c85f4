// Models: the loaded, shared description of a shape, and its meshes.
//
// A model is loaded once per lower-case name by the model manager and shared
// by every instance placed from it. It holds its meshes (each a run of
// vertex_t records and triangles), the bounds of them all and, for bone
// models, the skeleton, attachments, boxes and animation set. Vertex arrays
// are 16-byte aligned because the vertex transform streams through them.
//
// Ownership: a model owns its meshes; a mesh owns its vertices, triangles and
// its shared static vertex buffer (meshes with bones have none: every instance
// makes its own). The model's reference count records its instances; only the
// manager deletes models (in Clear). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/refcounter.h"
#include "math/vertex.h"
#include "renderer/boundingbox.h"

class Shader;
class VertexBuffer;

#define MODEL_MAX_BONES 32     // palette entries of one mesh; node indices of vertices run 0..31
#define MODEL_NAME_LENGTH 32   // fixed-size name fields of the bone-model file

// 16-byte aligned storage of vertices; never copied, only moved by owner.
struct VertexArray {
    VertexArray() = default;
    ~VertexArray();
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;
    // Zero-filled room for count vertices; a count <= 0 leaves it empty.
    void Allocate(int count);
    void Free();
    vertex_t* data = nullptr;
    int count = 0; // >= 0
};

// The box of one run of a skinned mesh's vertices, in the space they are
// skinned from (their node's, after bind-pose preparation). A run without
// vertices is empty and adds nothing to a box made from the runs.
struct VertexRunBounds {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    bool empty = true;
};

struct ModelMesh {
    std::string name;
    Shader* shader = nullptr;        // held (one reference) while the mesh lives; null only without a shader manager
    VertexArray vertices;
    std::vector<uint32_t> triangles; // 3 vertex indices per triangle, each < vertex count
    std::vector<int16_t> vertexBones;          // per vertex: node index from the file, or -1
    int numBones = 0;                           // palette entries, 0..MODEL_MAX_BONES
    int bones[MODEL_MAX_BONES] = {};            // palette: node indices
    int boneVertexStart[MODEL_MAX_BONES] = {};  // per palette entry: first vertex of its run
    int boneVertexEnd[MODEL_MAX_BONES] = {};    // per palette entry: one past the last vertex of its run
    float boneMatrices[MODEL_MAX_BONES][16];    // filled by skeleton evaluation; identity at first
    // Meshes with bones: the unbound run first, then one per palette entry.
    // Skinning tests the pose's box made from them against the frustum.
    std::vector<VertexRunBounds> runBounds;
    std::vector<float> planes;                  // per triangle: normal (3) and distance
    std::vector<int32_t> neighbours;            // per triangle: three values from the file
    std::vector<uint8_t> flags;                 // per triangle: left to the shadow code
    BoundingBox bounds;
    VertexBuffer* vertexBuffer = nullptr;       // shared static buffer, meshes without bones only

    ModelMesh();
    ~ModelMesh();
    ModelMesh(const ModelMesh&) = delete;
    ModelMesh& operator=(const ModelMesh&) = delete;

    int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
    // Replaces the held shader (null allowed), adding and dropping references.
    void SetShader(Shader* newShader);
    // Bounds of the vertices the triangles use; empty (all zeros) without triangles.
    void ComputeBounds();
};

// --- Bone-model parts ------------------------------------------------------

struct ModelFrame {
    float time = 0;
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0}; // radians, about x, y, z
    int flags = 0;                 // 1 position known, 2 rotation known, 3 both
    float matrix[16];
    float quaternion[4] = {0, 0, 0, 1};
};

struct ModelNode {
    int index = 0;
    std::string name;       // lower case
    std::string parentName; // lower case; empty or unmatched for a root
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0}; // degrees
    float baseMatrix[16];
    std::vector<ModelFrame> frames;
    int parent = -1;              // node index, or -1 for a root
    std::vector<int> children;    // node indices
};

struct ModelAttachment {
    std::string name;
    std::string nodeName;
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    float baseMatrix[16];
    int node = -1;               // linked node, or -1
    float bindPosition[3] = {0, 0, 0}; // in the linked node's space after bind-pose preparation
};

struct ModelBox {
    std::string name;
    std::string nodeName;
    float vectors[3][3] = {};
    float corners[8][3] = {};
    float planes[6][4] = {};
    int node = -1;
};

struct ModelAnimation {
    std::string name;
    std::string nodeName;
    int node = -1;           // node driven, or -1
    int firstFrame = 0;
    int lastFrame = 0;
    int a = 0;
    int b = 0;
    float c = 0;
};

struct ModelCombo {
    std::string name;
    std::vector<int> animations; // indices into the animation list, -1 for an unknown name
};

struct ModelAnimationSet {
    std::vector<ModelAnimation> animations;
    std::vector<ModelCombo> combos;
    int animationRoom = 0; // from "num_animations"
    int comboRoom = 0;     // from "num_combos"
};

class CModel : public CRefCounter {
public:
    CModel() = default;
    ~CModel() override;
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    // Drops meshes, skeleton and animations (a failed loader's leftovers).
    void Reset();
    ModelMesh* AddMesh();
    // Model bounds from every mesh that has triangles; zeros when none has.
    void ComputeBounds();
    bool IsBoneModel() const { return !m_nodes.empty(); }

    std::string m_name;                      // lower case
    std::vector<ModelMesh*> m_meshes;        // owned
    std::vector<ModelNode> m_nodes;
    std::vector<ModelAttachment> m_attachments;
    std::map<std::string, int> m_attachmentByName;
    std::vector<ModelBox> m_boxes;
    ModelAnimationSet m_animations;
    BoundingBox m_bounds;
    float m_baseMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
