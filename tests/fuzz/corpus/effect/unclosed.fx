{
	class "emitter"
	numparticles 7
}
{
	class "beam"
	numparticles 3