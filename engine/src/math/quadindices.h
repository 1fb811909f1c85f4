// The index list of a run of quads: two triangles per quad over its four
// corners 4k .. 4k+3, which the fonts and the particle systems lay out as a
// strip (corner 0, 1, 2, 3 such that 0 1 2 and 1 2 3 are its halves).
//
// Both orders below wind the two triangles the same way round; they differ
// only in the corner each triangle's list starts at, which still matters for
// drawing: with flat shading a triangle takes the colour of its last corner.
// Each caller keeps the order it has always drawn with.
#pragma once

enum EQuadIndexOrder {
    eQuadIndexOrder_Strip = 0,   // 0 1 2, 2 1 3: the triangles a strip of the corners gives (fonts)
    eQuadIndexOrder_EdgeFirst,   // 0 1 2, 1 3 2: the second starts on the shared edge's first corner (particles)
    eQuadIndexOrder_Count
};

// Writes 6 x quadCount indices (none for a count of 0 or less).
void QuadIndices_Build(unsigned* indices, int quadCount, EQuadIndexOrder order);
