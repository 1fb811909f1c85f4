// 3DS files through lib3ds. The file is read whole through the engine's file
// object and lib3ds is served from that memory: files inside ZIP archives
// cannot seek, and lib3ds seeks freely between chunks. Meshes are taken in
// the order lib3ds lists them.
//
// lib3ds trusts every size, count and index in the file: a chunk of no
// length, or one whose length leads back to an earlier chunk, keeps it
// reading the same bytes for ever; counts beyond the file have it read past
// the end; face and material-group indices beyond their lists have it read
// and write outside them; key counts in the keyframer make it allocate for
// ever. So lib3ds never sees the file itself: CleanFile copies the chunks the
// engine uses (mesh names, points, texture coordinates, faces and their
// material groups) into a new chunk tree after checking each against its
// parent and its own counts, points before faces, and lib3ds reads that.
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/mesh.h>
// lib3ds defines an ASSERT of its own; the engine's takes the name back.
#undef ASSERT

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

// 3DS chunk ids (a chunk: 16-bit id, 32-bit length including its 6-byte head).
const uint16_t CHUNK_MAIN = 0x4D4D;
const uint16_t CHUNK_EDITOR = 0x3D3D;
const uint16_t CHUNK_OBJECT = 0x4000;      // a NUL-terminated name, then sub-chunks
const uint16_t CHUNK_TRIANGLES = 0x4100;   // a mesh
const uint16_t CHUNK_POINTS = 0x4110;      // 16-bit count, 3 floats each
const uint16_t CHUNK_TEXELS = 0x4140;      // 16-bit count, 2 floats each
const uint16_t CHUNK_FACES = 0x4120;       // 16-bit count, 4 words each (3 points, flags), then sub-chunks
const uint16_t CHUNK_MATERIAL_GROUP = 0x4130; // a NUL-terminated name, 16-bit count, face indices
const size_t CHUNK_HEAD = 6;
const size_t CHUNK_NAME_MAX = 64; // lib3ds's name buffers, NUL included

struct Chunk {
    uint16_t id;
    size_t data; // first byte after the head
    size_t end;  // one past the last byte
};

unsigned ReadU16(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

// The chunks filling [begin, end) exactly; false when one does not fit.
bool ReadChunks(const std::vector<unsigned char>& bytes, size_t begin, size_t end, std::vector<Chunk>& chunks)
{
    chunks.clear();
    for (size_t at = begin; at < end;) {
        if (end - at < CHUNK_HEAD)
            return false;
        const unsigned char* p = &bytes[at];
        const size_t length = static_cast<size_t>(p[2]) | static_cast<size_t>(p[3]) << 8 |
                              static_cast<size_t>(p[4]) << 16 | static_cast<size_t>(p[5]) << 24;
        if (length < CHUNK_HEAD || length > end - at)
            return false;
        chunks.push_back({static_cast<uint16_t>(ReadU16(p)), at + CHUNK_HEAD, at + length});
        at += length;
    }
    return true;
}

// Length of the NUL-terminated name at the chunk's data, NUL included; 0 when
// it does not end inside the chunk and lib3ds's buffer.
size_t NameLength(const std::vector<unsigned char>& bytes, const Chunk& chunk)
{
    const size_t limit = std::min(chunk.end - chunk.data, CHUNK_NAME_MAX);
    const void* nul = std::memchr(&bytes[chunk.data], 0, limit);
    return nul ? static_cast<const unsigned char*>(nul) - &bytes[chunk.data] + 1 : 0;
}

// Bytes of a counted array at the chunk's data (count, then count records),
// or 0 when the records do not fit the chunk.
size_t ArrayLength(const std::vector<unsigned char>& bytes, const Chunk& chunk, size_t offset, size_t record)
{
    const size_t size = chunk.end - chunk.data;
    if (size < offset + 2)
        return 0;
    const size_t length = 2 + ReadU16(&bytes[chunk.data + offset]) * record;
    return length <= size - offset ? length : 0;
}

class CleanWriter {
public:
    size_t Begin(uint16_t id)
    {
        const size_t at = m_out.size();
        m_out.insert(m_out.end(), {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8), 0, 0, 0, 0});
        return at;
    }
    void End(size_t at)
    {
        const size_t length = m_out.size() - at;
        for (int i = 0; i < 4; ++i)
            m_out[at + 2 + i] = static_cast<unsigned char>(length >> (8 * i));
    }
    void Copy(const std::vector<unsigned char>& bytes, size_t from, size_t count)
    {
        m_out.insert(m_out.end(), bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
    }
    std::vector<unsigned char>& Bytes() { return m_out; }

private:
    std::vector<unsigned char> m_out;
};

enum CleanResult { CLEAN_OK, CLEAN_NOT_3DS, CLEAN_DAMAGED, CLEAN_REFUSED };

// One mesh chunk: its last point, texel and face arrays (each replaces the
// one before, as in lib3ds), faces checked against the points and material
// groups against the faces. Refusals other than damage say why.
CleanResult CleanMesh(const std::vector<unsigned char>& bytes, const Chunk& mesh, const char* name, CleanWriter& out)
{
    std::vector<Chunk> parts;
    if (!ReadChunks(bytes, mesh.data, mesh.end, parts))
        return CLEAN_DAMAGED;
    const Chunk* points = nullptr;
    const Chunk* texels = nullptr;
    const Chunk* faces = nullptr;
    for (const Chunk& part : parts) {
        if (part.id == CHUNK_POINTS)
            points = &part;
        else if (part.id == CHUNK_TEXELS)
            texels = &part;
        else if (part.id == CHUNK_FACES)
            faces = &part;
    }
    const size_t mark = out.Begin(CHUNK_TRIANGLES);
    unsigned pointCount = 0;
    for (const Chunk* array : {points, texels}) {
        if (!array)
            continue;
        const size_t length = ArrayLength(bytes, *array, 0, array == points ? 12 : 8);
        if (!length)
            return CLEAN_DAMAGED;
        if (array == points)
            pointCount = ReadU16(&bytes[array->data]);
        const size_t at = out.Begin(array->id);
        out.Copy(bytes, array->data, length);
        out.End(at);
    }
    if (faces) {
        const size_t length = ArrayLength(bytes, *faces, 0, 8);
        if (!length)
            return CLEAN_DAMAGED;
        const unsigned faceCount = ReadU16(&bytes[faces->data]);
        for (unsigned f = 0; f < faceCount; ++f)
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned index = ReadU16(&bytes[faces->data + 2 + f * 8 + k * 2]);
                if (index >= pointCount) {
                    Console().PrintError("Face %u of mesh %s uses vertex %u of %u\n", f, name, index, pointCount);
                    return CLEAN_REFUSED;
                }
            }
        std::vector<Chunk> groups;
        if (!ReadChunks(bytes, faces->data + length, faces->end, groups))
            return CLEAN_DAMAGED;
        const size_t at = out.Begin(CHUNK_FACES);
        out.Copy(bytes, faces->data, length);
        for (const Chunk& group : groups) {
            if (group.id != CHUNK_MATERIAL_GROUP)
                continue;
            const size_t nameLength = NameLength(bytes, group);
            const size_t listLength = nameLength ? ArrayLength(bytes, group, nameLength, 2) : 0;
            if (!listLength)
                return CLEAN_DAMAGED;
            for (size_t i = 0; i + 2 < listLength; i += 2)
                if (ReadU16(&bytes[group.data + nameLength + 2 + i]) >= faceCount)
                    return CLEAN_DAMAGED;
            const size_t groupAt = out.Begin(CHUNK_MATERIAL_GROUP);
            out.Copy(bytes, group.data, nameLength + listLength);
            out.End(groupAt);
        }
        out.End(at);
    }
    out.End(mark);
    return CLEAN_OK;
}

// The chunk tree lib3ds reads, built from the file's: main chunk, editor
// chunks, named objects with their meshes; everything else is left out.
CleanResult CleanFile(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& clean)
{
    if (bytes.size() < CHUNK_HEAD || ReadU16(bytes.data()) != CHUNK_MAIN)
        return CLEAN_NOT_3DS; // lib3ds would refuse it quietly too
    // The main chunk must fit the file; bytes after it are not read.
    std::vector<Chunk> sections, objects, parts;
    const size_t mainLength = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | static_cast<size_t>(bytes[5]) << 24;
    if (mainLength < CHUNK_HEAD || mainLength > bytes.size() || !ReadChunks(bytes, CHUNK_HEAD, mainLength, sections))
        return CLEAN_DAMAGED;
    CleanWriter out;
    const size_t main = out.Begin(CHUNK_MAIN);
    for (const Chunk& section : sections) {
        if (section.id != CHUNK_EDITOR)
            continue;
        if (!ReadChunks(bytes, section.data, section.end, objects))
            return CLEAN_DAMAGED;
        const size_t editor = out.Begin(CHUNK_EDITOR);
        for (const Chunk& object : objects) {
            if (object.id != CHUNK_OBJECT)
                continue;
            const size_t nameLength = NameLength(bytes, object);
            if (!nameLength || !ReadChunks(bytes, object.data + nameLength, object.end, parts))
                return CLEAN_DAMAGED;
            const char* name = reinterpret_cast<const char*>(&bytes[object.data]);
            const size_t at = out.Begin(CHUNK_OBJECT);
            out.Copy(bytes, object.data, nameLength);
            for (const Chunk& part : parts) {
                if (part.id != CHUNK_TRIANGLES)
                    continue;
                const CleanResult result = CleanMesh(bytes, part, name, out);
                if (result != CLEAN_OK)
                    return result;
            }
            out.End(at);
        }
        out.End(editor);
    }
    out.End(main);
    clean.swap(out.Bytes());
    return CLEAN_OK;
}

void FillMesh(const Lib3dsMesh& source, ModelMesh& mesh)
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
    // Every index is below the point count: CleanFile refused the file otherwise.
    for (Lib3dsDword f = 0; f < source.faces; ++f)
        for (int k = 0; k < 3; ++k)
            mesh.triangles[f * 3 + static_cast<size_t>(k)] = source.faceL[f].points[k];
    // A mesh without faces has no first face to name a material.
    mesh.SetShader(Model_GetShader(source.faces > 0 ? source.faceL[0].material : "$default", true));
    ComputeTangentSpace(mesh.vertices.data, mesh.vertices.count, mesh.triangles.data(), mesh.TriangleCount());
    mesh.ComputeBounds();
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

    std::vector<unsigned char> clean;
    switch (CleanFile(bytes, clean)) {
    case CLEAN_OK:
        break;
    case CLEAN_DAMAGED:
        Console().PrintError("3DS file %s is damaged: its chunks do not fit the file\n", path);
        return false;
    default:
        return false;
    }
    MemoryStream stream = {clean.data(), static_cast<long>(clean.size()), 0};
    Lib3dsIo* io = lib3ds_io_new(&stream, StreamError, StreamSeek, StreamTell, StreamRead, StreamWrite);
    Lib3dsFile* scene = lib3ds_file_new();
    bool ok = io && scene && lib3ds_file_read(scene, io);
    for (Lib3dsMesh* source = ok ? scene->meshes : nullptr; source && ok; source = source->next) {
        if (source->points != source->texels) {
            Console().PrintError("Vertex count doesn't match texel count for mesh %s\n", source->name);
            ok = false;
            break;
        }
        FillMesh(*source, *model.AddMesh());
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
