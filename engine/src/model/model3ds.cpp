// 3DS files through lib3ds. The file is read whole through the engine's file
// object and lib3ds is served from that memory: files inside ZIP archives
// cannot seek, and lib3ds seeks freely between chunks. Meshes are taken in
// the order lib3ds lists them.
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/mesh.h>
// lib3ds defines an ASSERT of its own; the engine's takes the name back.
#undef ASSERT

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/file.h"
#include "model/model.h"
#include "model/modelloader.h"

namespace {

struct MemoryStream {
    const unsigned char* data;
    long size;
    long position;
};

Lib3dsBool StreamError(void*)
{
    return LIB3DS_FALSE;
}

long StreamSeek(void* self, long offset, Lib3dsIoSeek origin)
{
    MemoryStream& s = *static_cast<MemoryStream*>(self);
    long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? s.position : s.size;
    long target = base + offset;
    if (target < 0 || target > s.size)
        return -1;
    s.position = target;
    return 0;
}

long StreamTell(void* self)
{
    return static_cast<MemoryStream*>(self)->position;
}

size_t StreamRead(void* self, void* buffer, size_t size)
{
    MemoryStream& s = *static_cast<MemoryStream*>(self);
    size_t left = static_cast<size_t>(s.size - s.position);
    size_t count = size < left ? size : left;
    std::memcpy(buffer, s.data + s.position, count);
    s.position += static_cast<long>(count);
    return count;
}

size_t StreamWrite(void*, const void*, size_t)
{
    return 0; // read only
}

bool FillMesh(const Lib3dsMesh& source, ModelMesh& mesh)
{
    mesh.name = source.name;
    mesh.vertices.Allocate(static_cast<int>(source.points));
    for (Lib3dsDword p = 0; p < source.points; ++p) {
        vertex_t& vertex = mesh.vertices.data[p];
        // The file is z-up; the engine is y-up.
        vertex.position[0] = source.pointL[p].pos[0];
        vertex.position[1] = source.pointL[p].pos[2];
        vertex.position[2] = -source.pointL[p].pos[1];
        vertex.positionW = 1.0f;
        vertex.texCoord[0] = source.texelL[p][0];
        vertex.texCoord[1] = source.texelL[p][1];
        for (float& channel : vertex.color)
            channel = 1.0f;
    }
    mesh.triangles.resize(static_cast<size_t>(source.faces) * 3);
    for (Lib3dsDword f = 0; f < source.faces; ++f)
        for (int k = 0; k < 3; ++k) {
            Lib3dsWord index = source.faceL[f].points[k];
            if (index >= source.points) {
                Console().PrintError("Face %u of mesh %s uses vertex %u of %u\n", static_cast<unsigned>(f), source.name,
                                     static_cast<unsigned>(index), static_cast<unsigned>(source.points));
                return false;
            }
            mesh.triangles[f * 3 + static_cast<size_t>(k)] = index;
        }
    // A mesh without faces has no first face to name a material.
    mesh.SetShader(Model_GetShader(source.faces > 0 ? source.faceL[0].material : "$default", true));
    ComputeTangentSpace(mesh.vertices.data, mesh.vertices.count, mesh.triangles.data(), mesh.TriangleCount());
    mesh.ComputeBounds();
    return true;
}

} // namespace

bool Load3DSModel(const char* path, CModel& model)
{
    CFile file;
    long length = file.Length(path);
    if (length <= 0 || !file.Open(path, "rb"))
        return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    bool read = file.Read(bytes.data(), static_cast<int>(length)) == length;
    file.Close();
    if (!read)
        return false;

    MemoryStream stream = {bytes.data(), length, 0};
    Lib3dsIo* io = lib3ds_io_new(&stream, StreamError, StreamSeek, StreamTell, StreamRead, StreamWrite);
    Lib3dsFile* scene = lib3ds_file_new();
    bool ok = io && scene && lib3ds_file_read(scene, io);
    for (Lib3dsMesh* source = ok ? scene->meshes : nullptr; source && ok; source = source->next) {
        if (source->points != source->texels) {
            Console().PrintError("Vertex count doesn't match texel count for mesh %s\n", source->name);
            ok = false;
            break;
        }
        ok = FillMesh(*source, *model.AddMesh());
    }
    if (scene)
        lib3ds_file_free(scene);
    if (io)
        lib3ds_io_free(io);
    if (!ok) {
        model.Reset(); // drops every mesh made so far
        return false;
    }
    model.ComputeBounds();
    return true;
}
