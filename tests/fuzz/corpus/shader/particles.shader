// Particle sprites (textures/particles/, made by tools/gen/gen_sprites.py).
//
// The sprites are white (the flame is coloured, the smoke shaded grey) with
// their coverage in alpha; the particle systems tint them through the vertex
// colours and fade them through the vertex alpha. Every sprite comes in two
// variants:
//   <name>_add    additive: "gl_src_alpha gl_one", brightens what is behind
//   <name>_blend  alpha-blended: "blend", covers what is behind
// and a few carry texture-coordinate animation on top. Particles never write
// depth, are not lit and are seen from both sides (beams and 2D emitters turn
// their quads either way). Sprites use clampmap: their borders are fully
// transparent, so rotated or shrunk coordinates show nothing outside them.

// ---- glow: soft round glow

particles/glow_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/glow.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/glow_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/glow.png
		blendfunc blend
	}
}

// ---- spark: short bright streak, 4:1

particles/spark_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/spark.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/spark_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/spark.png
		blendfunc blend
	}
}

// ---- smoke: noisy smoke puff (128 x 128)

particles/smoke_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/smoke.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/smoke_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/smoke.png
		blendfunc blend
	}
}

// ---- ring: soft ring

particles/ring_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/ring.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/ring_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/ring.png
		blendfunc blend
	}
}

// ---- star: four-pointed star with a glowing core

particles/star_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/star.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/star_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/star.png
		blendfunc blend
	}
}

// ---- circle: hard-edged disc

particles/circle_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/circle.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/circle_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/circle.png
		blendfunc blend
	}
}

// ---- square_soft: square with soft edges

particles/square_soft_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/square_soft.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/square_soft_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/square_soft.png
		blendfunc blend
	}
}

// ---- flame: tongue of fire, coloured

particles/flame_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/flame.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/flame_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/flame.png
		blendfunc blend
	}
}

// ---- dust: a few scattered specks

particles/dust_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/dust.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/dust_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/dust.png
		blendfunc blend
	}
}

// ---- dot: small white dot (16 x 16)

particles/dot_add
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/dot.png
		blendfunc gl_src_alpha gl_one
	}
}

particles/dot_blend
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/dot.png
		blendfunc blend
	}
}

// ---- animated variants (the whole texture moves, so every particle of a
// system moves alike)

// glow that swells and shrinks one and a half times a second
particles/glow_pulse
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/glow.png
		blendfunc gl_src_alpha gl_one
		tcmod stretch sin 0.9 0.1 0 1.5
	}
}

// star turning a quarter turn a second
particles/star_spin
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/star.png
		blendfunc gl_src_alpha gl_one
		tcmod rotate 90
	}
}

// ring that grows from 40 % to full size once a second
particles/ring_pulse
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/ring.png
		blendfunc gl_src_alpha gl_one
		tcmod stretch sawtooth 0.7 0.3 0 1
	}
}

// slowly turning, breathing smoke
particles/smoke_swirl
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/smoke.png
		blendfunc blend
		tcmod rotate 25
		tcmod stretch sin 0.95 0.05 0 0.4
	}
}

// flame that flickers six times a second
particles/flame_flicker
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/flame.png
		blendfunc gl_src_alpha gl_one
		tcmod stretch triangle 0.92 0.08 0 6
	}
}

// specks drifting round the middle
particles/dust_drift
{
	cull none
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap textures/particles/dust.png
		blendfunc gl_src_alpha gl_one
		tcmod rotate -15
	}
}
