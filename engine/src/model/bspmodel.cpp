// BSP files are recognised, checked and read, but give no meshes: the
// engine draws no level geometry. The checks still matter because the lump
// directory comes from the file: a lump must lie inside the file and hold
// whole records before anything is read for it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "model/model.h"
#include "model/modelloader.h"

namespace {

const int BSP_HEADER_BYTES = 8;
const int BSP_NUM_LUMPS = 17;

struct BspLumpCheck {
    int lump;       // index in the directory
    int recordSize; // bytes per record
};

// Textures, models, vertices, mesh vertices and faces.
const BspLumpCheck s_lumps[] = {{1, 72}, {7, 40}, {10, 44}, {11, 4}, {13, 104}};

int32_t ReadInt32(const unsigned char* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

bool LoadBSPModel(const char* path, CModel& model)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    long fileSize = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);

    unsigned char header[BSP_HEADER_BYTES + BSP_NUM_LUMPS * 8];
    if (fileSize < static_cast<long>(sizeof(header)) || std::fread(header, 1, sizeof(header), file) != sizeof(header) ||
        std::memcmp(header, "IBSP", 4) != 0) {
        Console().PrintError("Not a IBSP file!\n");
        std::fclose(file);
        return false;
    }
    bool ok = true;
    for (const BspLumpCheck& check : s_lumps) {
        int64_t offset = ReadInt32(header + BSP_HEADER_BYTES + check.lump * 8);
        int64_t length = ReadInt32(header + BSP_HEADER_BYTES + check.lump * 8 + 4);
        if (offset < 0 || length < 0 || offset + length > fileSize) {
            Console().PrintError("BSP lump %i of %s lies outside the file.\n", check.lump, path);
            ok = false;
            break;
        }
        if (length % check.recordSize != 0) {
            Console().PrintError("BSP lump %i of %s does not hold whole records.\n", check.lump, path);
            ok = false;
            break;
        }
        // Read and drop: the lump's records are not kept.
        std::vector<unsigned char> records(static_cast<size_t>(length));
        if (length > 0 && (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
                           std::fread(records.data(), 1, records.size(), file) != records.size())) {
            ok = false;
            break;
        }
    }
    std::fclose(file);
    if (ok)
        model.ComputeBounds(); // no meshes: zero bounds
    return ok;
}
