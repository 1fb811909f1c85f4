# heathaze.fx: a torch whose hot air bends the picture behind it.
# Shows the GLSL materials of shaders/glsl.lshader: the flames use
# glsl/flame_soft (a licking wave and a white-hot core), the air above them
# glsl/heat_haze (the frame so far, refracted by rising ripples). Without
# GLSL both fall back to fixed-function stages: the flickering flame sprite
# and a faint warm shimmer. Best seen over the checker background.

# Hot air: wide, nearly still puffs that rise above the flames. First in the
# file, so it is drawn last and bends the flames too.
{
	class "emitter"

	#Emitter
	numparticles 30
	shader "glsl/heat_haze"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.4
	emitter_emitfixed 0
	emitter_emitcount 1
	emitter_perm 0
	emitter_automatic 1
	emitter_emitdelay 60
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.9    # the alpha at birth: how strongly the air bends
	life_range 0.1
	life_step 0.0022
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base -0.004 0.03 -0.004
	velocity_range 0.008 0.01 0.008
	velocity_random 1
	velocity_max 0.1
	acceleration 0 0 0

	#Particle Color
	color_base 1 1 1
	color_range 0 0 0
	color_step 0 0 0
	color_random 1
	color_change 1
	color_proportional 1    # grey: green and blue follow red

	#Particle Size
	size_base 1.6 1.6
	size_range 0.4 0.4
	size_step 0.012 0.012
	size_random 1
	size_change 1
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Flames: the camp fire's flames with the soft GLSL flame material.
{
	class "emitter"

	#Emitter
	numparticles 80
	shader "glsl/flame_soft"
	emitter_2d 0
	emitter_xfixed 1    # flames stay upright when the camera looks down
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.5
	emitter_emitfixed 0
	emitter_emitcount 2
	emitter_perm 0
	emitter_automatic 1
	emitter_emitdelay 15    # two new flames every 15 ms
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.9
	life_range 0.2
	life_step 0.02    # about half a second of life
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base -0.008 0.03 -0.008    # per 10 ms step; the range only adds, so the base is off-centre
	velocity_range 0.016 0.03 0.016
	velocity_random 1
	velocity_max 0.1
	acceleration 0 0.0008 0

	#Particle Color
	color_base 1 0.9 0.7
	color_range 0 0.1 0.1
	color_step 0 -0.012 -0.015
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 1.1 1.1
	size_range 0.4 0.4
	size_step -0.012 -0.012
	size_random 1
	size_change 1
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}
