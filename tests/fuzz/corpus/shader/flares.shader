// Lens flares (textures/flares/, made by tools/gen/gen_sprites.py).
//
// The flare system draws one sprite per pass of its shader. Each stage's
// "flare offset halfWidth halfHeight" places the sprite on the line from the
// flare's point (offset 0) through the screen centre (offset 1) to the mirror
// point (offset 2), sized in pixels of the 640 x 480 virtual screen. The
// system fades a flare through the alpha of its vertex colour, so every stage
// blends "gl_src_alpha gl_one": additive, and faded by both the texture's
// coverage and the flare's intensity. Flares are screen overlays: no depth
// test, no depth writes, no lighting.
//
// Each one-element shader is a one-sprite flare; it also serves as a particle
// sprite (a particle system does not read the flare values), one that shows
// through models since it has no depth test.

flares/glow
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/glow.png
		blendfunc gl_src_alpha gl_one
		flare 0 96 96
	}
}

flares/disc
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/disc.png
		blendfunc gl_src_alpha gl_one
		flare 0 24 24
	}
}

flares/disc_blue
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/disc_blue.png
		blendfunc gl_src_alpha gl_one
		flare 0 24 24
	}
}

// rainbow ring, red outside
flares/halo
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/halo.png
		blendfunc gl_src_alpha gl_one
		flare 0 80 80
	}
}

flares/ring
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/ring.png
		blendfunc gl_src_alpha gl_one
		flare 0 64 64
	}
}

// the iris of a six-bladed aperture
flares/hex
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/hex.png
		blendfunc gl_src_alpha gl_one
		flare 0 20 20
	}
}

flares/hex_green
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/hex_green.png
		blendfunc gl_src_alpha gl_one
		flare 0 20 20
	}
}

// horizontal streak across the light, 8:1
flares/streak
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/streak.png
		blendfunc gl_src_alpha gl_one
		flare 0 160 20
	}
}

// starburst of rays, turning slowly
flares/rays
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/rays.png
		blendfunc gl_src_alpha gl_one
		tcmod rotate 6
		flare 0 90 90
	}
}

// ---- complete flares: one shader, one chain of sprites

// a bright sun: glow, rays and streak on the light, then a chain of iris
// ghosts and rings through the screen centre to beyond the mirror point
flares/sun
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/glow.png
		blendfunc gl_src_alpha gl_one
		flare 0 120 120
	}
	{
		clampmap textures/flares/rays.png
		blendfunc gl_src_alpha gl_one
		tcmod rotate 4
		flare 0 100 100
	}
	{
		clampmap textures/flares/streak.png
		blendfunc gl_src_alpha gl_one
		flare 0 240 18
	}
	{
		clampmap textures/flares/hex.png
		blendfunc gl_src_alpha gl_one
		flare 0.35 14 14
	}
	{
		clampmap textures/flares/disc.png
		blendfunc gl_src_alpha gl_one
		flare 0.6 8 8
	}
	{
		clampmap textures/flares/hex_green.png
		blendfunc gl_src_alpha gl_one
		flare 0.85 24 24
	}
	{
		clampmap textures/flares/ring.png
		blendfunc gl_src_alpha gl_one
		flare 1 36 36
	}
	{
		clampmap textures/flares/disc_blue.png
		blendfunc gl_src_alpha gl_one
		flare 1.3 20 20
	}
	{
		clampmap textures/flares/hex.png
		blendfunc gl_src_alpha gl_one
		flare 1.55 12 12
	}
	{
		clampmap textures/flares/halo.png
		blendfunc gl_src_alpha gl_one
		flare 1.8 90 90
	}
	{
		clampmap textures/flares/disc.png
		blendfunc gl_src_alpha gl_one
		flare 2.1 32 32
	}
}

// a small light: glow and streak with three ghosts
flares/simple
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/flares/glow.png
		blendfunc gl_src_alpha gl_one
		flare 0 48 48
	}
	{
		clampmap textures/flares/streak.png
		blendfunc gl_src_alpha gl_one
		flare 0 110 10
	}
	{
		clampmap textures/flares/disc_blue.png
		blendfunc gl_src_alpha gl_one
		flare 0.7 10 10
	}
	{
		clampmap textures/flares/hex.png
		blendfunc gl_src_alpha gl_one
		flare 1.4 16 16
	}
	{
		clampmap textures/flares/disc.png
		blendfunc gl_src_alpha gl_one
		flare 1.9 22 22
	}
}
