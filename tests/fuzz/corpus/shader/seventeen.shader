many/stages
{
	{
		map textures/s1.tga
	}
	{
		map textures/s2.tga
	}
	{
		map textures/s3.tga
	}
	{
		map textures/s4.tga
	}
	{
		map textures/s5.tga
	}
	{
		map textures/s6.tga
	}
	{
		map textures/s7.tga
	}
	{
		map textures/s8.tga
	}
	{
		map textures/s9.tga
	}
	{
		map textures/s10.tga
	}
	{
		map textures/s11.tga
	}
	{
		map textures/s12.tga
	}
	{
		map textures/s13.tga
	}
	{
		map textures/s14.tga
	}
	{
		map textures/s15.tga
	}
	{
		map textures/s16.tga
	}
	{
		map textures/s17.tga
	}
}
