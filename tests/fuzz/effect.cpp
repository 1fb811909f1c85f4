// Effect files (.fx) as the editor and vorlume-cli open them: CParticleEffect::Load
// on an operating-system path, which reads the blocks through every system
// type's property table, splines included.
#include "fuzz/fuzzsupport.h"
#include "math/spline/splinetext.h"
#include "particle/particleeffect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (FuzzStart(), SplineText_Register(), true);
    (void)s_started;
    const std::string path = FuzzWriteFile("fuzz.fx", data, size);
    CParticleEffect effect;
    effect.Load(path.c_str());
    return 0;
}
