// Bone-model animation sets (.kba): read only beside their model, so every
// input is the animation text of one fixed, well-formed bone model (the
// walker of the data folder, FUZZ_KBA_MODEL), which the model manager's
// LoadModel then loads with it; its instance is updated as in modelsupport.h.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "fuzz/modelsupport.h"

namespace {

void Start()
{
    FuzzStart();
    FILE* file = std::fopen(FUZZ_KBA_MODEL, "rb");
    std::vector<uint8_t> bytes;
    if (file) {
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    if (bytes.empty()) {
        std::fprintf(stderr, "fuzz: cannot read the model %s\n", FUZZ_KBA_MODEL);
        std::abort();
    }
    FuzzWriteFile("fuzz.kbm", bytes.data(), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (Start(), true);
    (void)s_started;
    FuzzWriteFile("fuzz.kba", data, size);
    FuzzUseModel("fuzz.kbm");
    return 0;
}
