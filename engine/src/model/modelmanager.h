// The model manager: owner of every loaded model and every placed instance.
//
// Models are loaded once per lower-case name and shared; LoadModel of a
// loaded name (any case) returns the same record without a reference. An
// instance holds one reference on its model, its own placement, animation
// channels, attachment positions, box copies and per-mesh draw state; meshes
// bound to bones get a private 16-byte aligned vertex copy and a private
// dynamic vertex buffer, the others share the model's.
//
// Models stay loaded until Clear, which destroys every instance and model
// (engine graphics release, before vertex buffers and shaders go, and the
// singleton's destruction). Main thread only.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/singleton.h"
#include "model/model.h"
#include "renderer/renderer.h"

// One skeleton node's animation input.
struct AnimationChannel {
    int node = 0;          // the node it drives
    int frameA = 0;        // index into the node's frames
    int frameB = 0;
    float blend = 0;       // 0 gives frame A, 1 frame B
    bool interpolate = false;
};

struct InstanceAttachment {
    std::string name;
    float position[3] = {0, 0, 0}; // world position after the last update
};

struct InstanceMesh {
    RenderMesh render;             // what the renderer's queue reads
    VertexArray privateVertices;   // meshes with bones: skinned copy
    VertexBuffer* privateBuffer = nullptr; // meshes with bones: dynamic buffer, owned
    float boneMatrices[MODEL_MAX_BONES][16]; // the skeleton's last result for this mesh's palette
};

class CModelInstance {
public:
    explicit CModelInstance(CModel* model);
    ~CModelInstance();
    CModelInstance(const CModelInstance&) = delete;
    CModelInstance& operator=(const CModelInstance&) = delete;

    // Stores the placement and rebuilds the world matrix.
    void SetPlacement(const float position[3], const float rotation[3], const float scale[3]);

    CModel* m_model;                 // holds one reference
    float m_position[3] = {0, 0, 0};
    float m_rotation[3] = {0, 0, 0}; // degrees about x, y, z
    float m_scale[3] = {1, 1, 1};
    float m_worldMatrix[16];         // model base matrix, scaled, then translated
    std::vector<AnimationChannel> m_channels;       // one per skeleton node
    std::vector<InstanceAttachment> m_attachments;  // one per attachment of the model
    std::vector<InstanceMesh*> m_meshes;            // one per mesh of the model, owned
    std::vector<ModelBox> m_boxes;                  // copies of the model's boxes
    std::vector<float> m_nodeMatrices;              // 16 per node: the skeleton's last result
};

class CModelManager : public CSingleton<CModelManager> {
public:
    ~CModelManager();

    // Registers Model_PrintModelList, Model_PrintInstanceList and Model_PrintInfo.
    void RegisterCommands();
    // The model of that name (loaded when new), or null with an error line
    // when the name is empty or of an unknown kind.
    CModel* LoadModel(const char* name);
    // An instance of a loaded model (exact, lower-case name), or null with a warning.
    CModelInstance* CreateModelInstance(const char* name, const float position[3], const float rotation[3],
                                        const float scale[3]);
    // Destroys an instance the manager holds; any other pointer is ignored.
    void DestroyModelInstance(CModelInstance* instance);
    // Destroys every instance, then every model.
    void Clear();

    void PrintModelList() const;
    void PrintInstanceList() const;

    struct ModelEntry {
        std::string name;
        CModel* model;
    };
    const std::list<ModelEntry>& GetModels() const { return m_models; }
    const std::list<CModelInstance*>& GetInstances() const { return m_instances; }

private:
    std::list<ModelEntry> m_models;         // newest first
    std::list<CModelInstance*> m_instances; // newest first
    std::map<CModelInstance*, std::list<CModelInstance*>::iterator> m_instanceMap;
};

inline CModelManager& Models()
{
    return CModelManager::GetInstance();
}
