#include "math/quadindices.h"

void QuadIndices_Build(unsigned* indices, int quadCount, EQuadIndexOrder order)
{
    // Corners of the two triangles, relative to the quad's first vertex.
    static const unsigned s_orders[eQuadIndexOrder_Count][6] = {
        {0, 1, 2, 2, 1, 3}, // eQuadIndexOrder_Strip
        {0, 1, 2, 1, 3, 2}, // eQuadIndexOrder_EdgeFirst
    };
    const unsigned* corners = s_orders[order == eQuadIndexOrder_EdgeFirst ? 1 : 0];
    for (int k = 0; k < quadCount; ++k) {
        const unsigned first = static_cast<unsigned>(k) * 4;
        for (int i = 0; i < 6; ++i)
            *indices++ = first + corners[i];
    }
}
