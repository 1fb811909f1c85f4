# Accepted forms of every command; the test checks the values they give.
Forms/Capitals
{
	cull front
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	surfaceparm noocclude
	surfaceparm nonsolid
	{
		clampmap Textures/Glow.TGA
		blendfunc add
		tcmod scroll 0.5 -1.25
		tcmod rotate 90
		tcmod scale 2 4
		tcmod turb 0.5 1 250 2
		tcmod stretch triangle 1 0.5 500 0.25   // a fifth modifier: dropped
		rgbgen wave square 0.5 0.5 0 1
		alphafunc gt0
		depthfunc equal
		nomipmap
		specular 0.25
		flare 0.5 24 32
		gui_imagesize 64 32
		gui_bordersize 8 4
		gui_imagebordersize 6 3
		tcgen env
	}
	{
		map textures/other.tga
		depthfunc less
		blendfunc gl_dst_color gl_src_color extra
		rgbgen translate 0.25 0.5 0.75 1
		tcmod transform 256 256 0 0 128 128
	}
	{
		normalmap textures/bumps.tga
		blendfunc filter
		rgbgen lightingdiffuse
	}
}

// the brace on the name line is not a brace line: the block opens below
forms/onebrace {
{
	surfaceparm nodraw
	{
		luminancemap textures/x.tga
		blendfunc blend
		tcgen sphere
	}
}
