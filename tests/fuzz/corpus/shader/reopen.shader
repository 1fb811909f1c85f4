forms/closed
{
	{
		map textures/a.tga
	}
}
{
	{
		map textures/b.tga
	}
}
