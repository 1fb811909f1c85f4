# Values that do not fit their properties.
{
	class "emitter"
	velocity_base 1 2
	numparticles
	numparticles 1 2
	shader "a" "b"
	emitter_2d 1
	nosuchproperty 4
	class emitter extra
	{
	size_base 3 4
}
