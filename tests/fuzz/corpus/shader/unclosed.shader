open/stage
{
	surfaceparm nodepthwrite
	{
		map textures/a.tga