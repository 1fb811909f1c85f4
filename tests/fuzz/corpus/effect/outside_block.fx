numparticles 10
}
{
	class "emitter"
	numparticles 10
}
