// Beam ribbons. A beam maps each segment between two joints to the whole
// texture: s runs along the segment (0 at the newer joint, 1 at the older),
// t across the ribbon. The strips in textures/particles/beam_*.png tile in s,
// so these shaders use map (repeat) and may scroll or scale along s.
// Ribbons turn to face the camera from either side: no culling.

// crackling electric arc running along the beam
beams/electric_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		map textures/particles/beam_electric.png
		blendfunc gl_src_alpha gl_one
		tcmod scroll 1.5 0
	}
}

beams/electric_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		map textures/particles/beam_electric.png
		blendfunc blend
		tcmod scroll 1.5 0
	}
}

// two arcs: the beam's own colours, and over them a twice-as-dense white arc
// running the other way whose brightness jumps eight times a second
beams/electric_flicker
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		map textures/particles/beam_electric.png
		blendfunc gl_src_alpha gl_one
		tcmod scroll 1.5 0
	}
	{
		map textures/particles/beam_electric.png
		blendfunc gl_src_alpha gl_one
		tcmod scale 2 1
		tcmod scroll -0.8 0
		rgbgen wave square 0.35 0.25 0 8
	}
}

// smooth ribbon: trails, light shafts, ribbons of colour
beams/soft_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		map textures/particles/beam_soft.png
		blendfunc gl_src_alpha gl_one
	}
}

beams/soft_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		map textures/particles/beam_soft.png
		blendfunc blend
	}
}
