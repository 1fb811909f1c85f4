/*
 * Owns the loaded models and placed instances, and builds each instance's per-mesh draw state. A
 * static initialiser creates the manager and hands the engine the command registration and
 * graphics release hooks; the commands only print the two lists. LoadModel caches one CModel per
 * lower-cased name, and CreateModelInstance wraps a cached model in a CModelInstance that holds a
 * reference. A map from instance to list position lets DestroyModelInstance unlink one directly.
 * Clear deletes instances before models.
 */
#include "model/modelmanager.h"

#include <cstring>

#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "gl/buffermanager.h"
#include "math/mathlib.h"
#include "model/modelloader.h"

namespace {

void RegisterModels()
{
    CModelManager::GetInstance().RegisterCommands();
}

// Instances hold vertex buffers and models hold buffers and shaders, so they
// go before either. A reload keeps them: their shaders are held, so the
// shader manager revives those same objects, and instances stay valid.
void ReleaseModels()
{
    CModelManager::GetInstance().Clear();
}

// Runs during static initialisation through the comma operator: it creates the singleton, then
// registers both hooks, and the trailing true only supplies the stored value.
[[maybe_unused]] const bool s_created =
    (CModelManager::GetInstance(), Engine_SetRegistration(ENGINE_REGISTER_MODELS, RegisterModels),
     Engine_SetGraphics(ENGINE_GRAPHICS_MODELS, {ReleaseModels, nullptr, true}), true);

void Cmd_PrintModelList()
{
    CModelManager::GetInstance().PrintModelList();
}

void Cmd_PrintInstanceList()
{
    CModelManager::GetInstance().PrintInstanceList();
}

void Cmd_PrintInfo()
{
    CModelManager::GetInstance().PrintModelList();
    CModelManager::GetInstance().PrintInstanceList();
}

} // namespace

// model must be non-null, as it is dereferenced at once. Each channel starts out driving the node
// of its own index, and each node gets an identity 16-float matrix.
CModelInstance::CModelInstance(CModel* model) : m_model(model)
{
    m_model->AddRef();
    Matrix_Copy(m_worldMatrix, m_model->m_baseMatrix);

    m_channels.resize(m_model->m_nodes.size());
    for (size_t n = 0; n < m_channels.size(); ++n)
        m_channels[n].node = static_cast<int>(n);
    m_nodeMatrices.assign(m_model->m_nodes.size() * 16, 0.0f);
    for (size_t n = 0; n < m_model->m_nodes.size(); ++n)
        Matrix_Identity(&m_nodeMatrices[n * 16]);

    for (const ModelAttachment& attachment : m_model->m_attachments) {
        InstanceAttachment state;
        state.name = attachment.name;
        std::memcpy(state.position, attachment.position, sizeof(state.position));
        m_attachments.push_back(state);
    }
    // Boxes and attachment positions are copies, so changing them on one instance leaves the
    // shared model and other instances alone.
    m_boxes = m_model->m_boxes;

    BufferManager& buffers = BufferManager::GetInstance();
    for (ModelMesh* mesh : m_model->m_meshes) {
        InstanceMesh* state = new InstanceMesh;
        for (auto& matrix : state->boneMatrices)
            Matrix_Identity(matrix);
        RenderMesh& render = state->render;
        render.shader = mesh->shader;
        render.vertexCount = mesh->vertices.count;
        render.drawCount = mesh->TriangleCount() * 3;
        render.bounds.CopyFrom(mesh->bounds);
        // Example: a mesh with bones and 100 vertices gets its own 100-vertex copy and a dynamic
        // buffer reusing the model's indices, and the renderer reads those. A mesh without bones
        // points at the model's arrays and static buffer, adding no vertex memory per instance.
        if (mesh->numBones > 0) {
            state->privateVertices.Allocate(mesh->vertices.count);
            if (state->privateVertices.count > 0)
                std::memcpy(state->privateVertices.data, mesh->vertices.data,
                            static_cast<size_t>(mesh->vertices.count) * sizeof(vertex_t));
            state->privateBuffer = buffers.CreateVertexBuffer(state->privateVertices.data, state->privateVertices.count,
                                                              true, GL_DYNAMIC_DRAW_ARB, "src/model/modelmanager:92");
            if (state->privateBuffer)
                state->privateBuffer->SetIndices(mesh->triangles.data(), mesh->TriangleCount());
            // If buffer creation failed, render.vertexBuffer is null while render.vertices still
            // points at the private copy.
            render.vertices = state->privateVertices.data;
            render.vertexBuffer = state->privateBuffer;
        } else {
            render.vertices = mesh->vertices.data;
            render.vertexBuffer = mesh->vertexBuffer;
        }
        m_meshes.push_back(state);
    }
}

CModelInstance::~CModelInstance()
{
    BufferManager& buffers = BufferManager::GetInstance();
    for (InstanceMesh* state : m_meshes) {
        buffers.ReleaseVertexBuffer(state->privateBuffer);
        delete state;
    }
    // Dropped last, after every mesh state that referred to the model's data is gone; the
    // manager's entry for the model is left in place.
    m_model->Release();
}

void CModelInstance::SetPlacement(const float position[3], const float rotation[3], const float scale[3])
{
    std::memcpy(m_position, position, sizeof(m_position));
    std::memcpy(m_rotation, rotation, sizeof(m_rotation));
    std::memcpy(m_scale, scale, sizeof(m_scale));
    float scaleMatrix[16];
    Matrix_Identity(scaleMatrix);
    scaleMatrix[0] = scale[0];
    scaleMatrix[5] = scale[1];
    scaleMatrix[10] = scale[2];
    // Rebuilt from the base matrix on every call, so repeated placements do not accumulate.
    Math().MatrixMultiply(m_worldMatrix, m_model->m_baseMatrix, scaleMatrix);
    // Translation applied after the scale: it lands in the last column unscaled.
    m_worldMatrix[12] += position[0];
    m_worldMatrix[13] += position[1];
    m_worldMatrix[14] += position[2];
}

CModelManager::~CModelManager()
{
    Clear();
}

void CModelManager::RegisterCommands()
{
    CRegistry& registry = Registry();
    registry.AddCommand("Model_PrintModelList", Cmd_PrintModelList);
    registry.AddCommand("Model_PrintInstanceList", Cmd_PrintInstanceList);
    registry.AddCommand("Model_PrintInfo", Cmd_PrintInfo);
}

CModel* CModelManager::LoadModel(const char* name)
{
    // A null name becomes empty, which LoadModelFile refuses. The lower-cased key makes the cache
    // case-blind: "$Cube" and "$cube" share one model.
    std::string lower(name ? name : "");
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // A cached model is returned as is, with no reference taken for the caller.
    for (const ModelEntry& entry : m_models)
        if (entry.name == lower)
            return entry.model;

    CModel* model = new CModel;
    // Only an empty name or an unknown extension fails here, since a failing reader is replaced by
    // the missing-model primitive; nothing is cached, so a later call tries again.
    if (!LoadModelFile(*model, lower.c_str())) {
        delete model;
        Console().PrintError("Unable to load model ^13%s\n", name ? name : "");
        return nullptr;
    }
    model->m_name = lower;
    Console().Print(" ^5- ^15Model: ^13%s\n", name);
    m_models.push_front({lower, model});
    return model;
}

CModelInstance* CModelManager::CreateModelInstance(const char* name, const float position[3],
                                                   const float rotation[3], const float scale[3])
{
    CModel* model = nullptr;
    // Unlike LoadModel, this compares the name as given, so it must already be lower case.
    for (const ModelEntry& entry : m_models)
        if (name && entry.name == name)
            model = entry.model;
    if (!model) {
        Console().PrintWarning("Unable to create an instance of model %s\n", name ? name : "");
        return nullptr;
    }
    CModelInstance* instance = new CModelInstance(model);
    instance->SetPlacement(position, rotation, scale);
    m_instances.push_front(instance);
    // std::list iterators stay valid as other elements come and go, so the stored iterator lets
    // DestroyModelInstance erase without scanning.
    m_instanceMap[instance] = m_instances.begin();
    return instance;
}

void CModelManager::DestroyModelInstance(CModelInstance* instance)
{
    auto found = m_instanceMap.find(instance);
    if (found == m_instanceMap.end())
        return;
    m_instances.erase(found->second);
    m_instanceMap.erase(found);
    // The destructor runs after both containers have forgotten the instance, and releases its
    // model reference.
    delete instance;
}

void CModelManager::Clear()
{
    // Instances go first because each destructor calls Release on its model, which must still
    // exist.
    for (CModelInstance* instance : m_instances)
        delete instance;
    m_instances.clear();
    m_instanceMap.clear();
    for (ModelEntry& entry : m_models)
        delete entry.model;
    m_models.clear();
}

void CModelManager::PrintModelList() const
{
    CEngineConsole& console = Console();
    console.Print("\n^6==== Loaded Models ====\n");
    console.Print("^15Name                     Ref #\n");
    console.Print("^5------------------------ -----\n");
    int count = 0;
    for (const ModelEntry& entry : m_models) {
        console.Print("%-24s %5i\n", entry.name.c_str(), entry.model->GetRefCount());
        ++count;
    }
    console.Print("^13(%i item(s) printed)\n", count);
    console.Print("\n");
}

void CModelManager::PrintInstanceList() const
{
    CEngineConsole& console = Console();
    console.Print("\n^6==== Loaded Instances ====\n");
    console.Print("^15Model Name               Position                \n");
    console.Print("^5------------------------ ------------------------\n");
    int count = 0;
    for (const CModelInstance* instance : m_instances) {
        console.Print("%-24s (%.2f %.2f %.2f)\n", instance->m_model->m_name.c_str(), instance->m_position[0],
                      instance->m_position[1], instance->m_position[2]);
        ++count;
    }
    console.Print("^13(%i item(s) printed)\n", count);
    console.Print("\n");
}

// Hosts may link models without calling into them yet (the model commands
// and the release order come from the static initialiser above): the model
// library's link option asks the linker for this symbol, so it is kept.
extern "C" const int vorlume_model_module;
// A namespace-scope const has internal linkage in C++; the extern "C" declaration above gives this
// definition external linkage and an unmangled name that the linker option can name.
extern "C" const int vorlume_model_module = 1;
