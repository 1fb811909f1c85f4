# A block naming a type that does not exist is dropped whole.
{
	class "smoke"
	numparticles 5
}
{
	class "flare"
	shader "kept"
}
