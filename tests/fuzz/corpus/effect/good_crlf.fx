# Hand-written effect: one system of every type, in mixed letter case.

{
	class "emitter"
	NumParticles 50
	Shader "Particles/Smoke"
	emitter_2d TRUE
	velocity_base 0 1.5 -2
	color_base 1 0.5 0.25
	size_base 2 3
}

{
	class "beam"
	numparticles 12
	shader "effects/beam"
	size_base 4
	emitter_posfixed 0
}

{
	CLASS "flare"
	shader "Flares/Sun"
	fadeoutrate -0.1
	distancescale yes
}

{
	class "spline_emitter"
	shader "particles/spark"
	numparticles 30
	emitter_mode 1
	color Linear 2 0 1 1 1 1 0 0 0 Quadratic 1 0.5 0.25 0 0 linear 0 linear 1 0 1 0 0
	size linear 1 0 1 0 0 linear 1 0 2 0 0
}
