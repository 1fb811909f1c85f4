// One "{" ... "}" block of the text parser (CBasicParser::LoadBlock) read
// into a definition of a particle system type, as the effect loader hands it
// each block: the first byte picks the type, the rest is the block's text.
// Every data type of the parser is reached, splines through math's handler.
#include "core/basicparser.h"
#include "fuzz/fuzzsupport.h"
#include "math/spline/splinetext.h"
#include "particle/particlesystemdef.h"
#include "particle/particlesystemtype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (FuzzStart(), SplineText_Register(), true);
    (void)s_started;
    if (size == 0)
        return 0;
    const ParticleSystemType& type = ParticleSystem_GetTypes()[data[0] % PARTICLE_NUM_SYSTEM_TYPES];
    const std::string text = FuzzText(data + 1, size - 1);
    CParticleDefRef definition;
    definition.reset(type.CreateDefinition());
    CBasicParser parser;
    parser.LoadBlock(text.c_str(), type.properties, definition->GetData());
    return 0;
}
