// Bitmap fonts (fonts/*.font name these in "fontmap_shader"). The character
// maps are white with the glyph coverage in alpha; text takes its colour from
// the vertex colours. No mipmaps, so that a small text never samples the
// neighbouring cells; no depth test, since text is drawn over everything.

fonts/default
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap fonts/default.png
		blendfunc blend
		nomipmap
	}
}

fonts/normal_bold
{
	cull none
	surfaceparm nodepthtest
	surfaceparm nodepthwrite
	surfaceparm nolight
	surfaceparm trans
	{
		clampmap fonts/normal_bold.png
		blendfunc blend
		nomipmap
	}
}
