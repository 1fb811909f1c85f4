// Every message of the shader reader, each on the line that causes it.
// Blank lines and comment-only lines are not counted: the test's line
// numbers count the non-empty lines only.

Test/Messages
{
	cull
	cull sideways
	surfaceparm
	surfaceparm glass
	editor_image ignored words
	qer_trans 0.5
	frobnicate

	{
		map textures/one.tga extra words ignored
		// a comment line inside a stage

		tcmod
		tcmod wobble 1 2
		tcmod scroll 1
		tcmod scroll 1 2e3
		tcmod rotate x
		tcmod scale 0 2
		tcmod transform 0 256 0 0 128 128
		tcmod stretch wiggle 0 1 0 1
		tcmod stretch sin 0 1 0 +1
		tcgen cylinder
		rgbgen
		rgbgen glow
		rgbgen translate 1 0 0
		rgbgen translate 1 0 x 1
		rgbgen wave blip 0 1 0 1
		blendfunc gl_one
		blendfunc gl_one gl_sometimes
		depthfunc never
		alphafunc ge64
		specular 1.5
		flare 0 1
		gui_imagesize 64
		frobnicate
		{
	}
}
}
