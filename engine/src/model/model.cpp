/*
 * Manages model storage and lifetime: VertexArray hands out zeroed 16-byte aligned vertex memory,
 * ModelMesh holds one shader reference and releases its static buffer, and CModel deletes its
 * meshes on Reset and merges their bounds.
 */
#include "model/model.h"

#include <cstdlib>
#include <cstring>

#include "gl/buffermanager.h"
#include "math/mathlib.h"
#include "shader/shader.h"

VertexArray::~VertexArray()
{
    Free();
}

void VertexArray::Allocate(int newCount)
{
    // Freeing first means a failed or non-positive request leaves the array empty instead of
    // keeping the old vertices.
    Free();
    if (newCount <= 0)
        return;
    // aligned_alloc wants a multiple of the alignment; 96 already is one of 16.
    size_t bytes = static_cast<size_t>(newCount) * sizeof(vertex_t);
    data = static_cast<vertex_t*>(std::aligned_alloc(16, bytes));
    if (!data)
        return;
    std::memset(data, 0, bytes);
    count = newCount;
}

void VertexArray::Free()
{
    std::free(data);
    data = nullptr;
    count = 0;
}

ModelMesh::ModelMesh()
{
    for (auto& matrix : boneMatrices)
        Matrix_Identity(matrix);
}

ModelMesh::~ModelMesh()
{
    if (vertexBuffer)
        BufferManager::GetInstance().ReleaseVertexBuffer(vertexBuffer);
    SetShader(nullptr);
}

void ModelMesh::SetShader(Shader* newShader)
{
    // Adding the new reference before dropping the old keeps a shader alive when it is set to
    // itself.
    if (newShader)
        newShader->AddRef();
    if (shader)
        shader->Release();
    shader = newShader;
}

void ModelMesh::ComputeBounds()
{
    bounds.Build(vertices.data, triangles.empty() ? nullptr : triangles.data(), TriangleCount(), true);
}

CModel::~CModel()
{
    Reset();
}

void CModel::Reset()
{
    for (ModelMesh* mesh : m_meshes)
        delete mesh;
    m_meshes.clear();
    m_nodes.clear();
    m_attachments.clear();
    m_attachmentByName.clear();
    m_boxes.clear();
    m_animations = ModelAnimationSet();
    m_bounds = BoundingBox();
}

ModelMesh* CModel::AddMesh()
{
    m_meshes.push_back(new ModelMesh);
    return m_meshes.back();
}

void CModel::ComputeBounds()
{
    bool started = false;
    m_bounds = BoundingBox();
    for (ModelMesh* mesh : m_meshes) {
        if (mesh->TriangleCount() <= 0)
            continue; // a mesh without triangles has no vertex to start or extend from
        // The first mesh with triangles starts the box and later ones widen it: for meshes of 0,
        // 12 and 6 triangles, the second builds and the third extends.
        if (!started)
            m_bounds.Build(mesh->vertices.data, mesh->triangles.data(), mesh->TriangleCount(), false);
        else
            m_bounds.Extend(mesh->vertices.data, mesh->triangles.data(), mesh->TriangleCount());
        started = true;
    }
    m_bounds.Recompute();
}
