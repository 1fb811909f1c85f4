# sunflare.fx: a sun with its lens flare.
# A flare (flare) and the sun's disc, corona and drifting motes (emitters).

# Flare: the lens flare of flares/sun. The chain of ghosts lies on the line
# from the sun through the screen centre, so it shows once the sun is away
# from the centre: pan or turn the camera, or move the emitter.
{
	class "flare"

	#Flare
	shader "flares/sun"
	screencentric 0
	screenedgefade 1
	fadeout 1
	fadeoutrate -0.05    # gone 20 frames after leaving the screen
	sizeout 1
	sizeoutrate -0.03
	distancescale 1
	distancedivisor 20    # full size at the preview camera's distance of 20
}

# Disc: the sun itself.
{
	class "emitter"

	#Emitter
	numparticles 1
	shader "particles/circle_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 0
	emitter_radius 0
	emitter_emitfixed 0
	emitter_emitcount -1
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 20
	emitter_posfixed 1

	#Particle Life
	life_alpha 1
	life_base 1
	life_range 0
	life_step 0
	life_random 0
	colordeath 0

	#Particle Velocity
	velocity_base 0 0 0
	velocity_range 0 0 0
	velocity_random 0
	velocity_max 0
	acceleration 0 0 0

	#Particle Color
	color_base 1 0.95 0.8
	color_range 0 0 0
	color_step 0 0 0
	color_random 0
	color_change 0
	color_proportional 0

	#Particle Size
	size_base 1.2 1.2
	size_range 0 0
	size_step 0 0
	size_random 0
	size_change 0
	size_proportional 0

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Corona: a wide, slowly breathing glow around the disc.
{
	class "emitter"

	#Emitter
	numparticles 1
	shader "particles/glow_pulse"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 0
	emitter_radius 0
	emitter_emitfixed 0
	emitter_emitcount -1
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 20
	emitter_posfixed 1

	#Particle Life
	life_alpha 1
	life_base 0.7
	life_range 0
	life_step 0
	life_random 0
	colordeath 0

	#Particle Velocity
	velocity_base 0 0 0
	velocity_range 0 0 0
	velocity_random 0
	velocity_max 0
	acceleration 0 0 0

	#Particle Color
	color_base 1 0.7 0.35
	color_range 0 0 0
	color_step 0 0 0
	color_random 0
	color_change 0
	color_proportional 0

	#Particle Size
	size_base 6 6
	size_range 0 0
	size_step 0 0
	size_random 0
	size_change 0
	size_proportional 0

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Motes: specks of heat drifting out of the corona.
{
	class "emitter"

	#Emitter
	numparticles 30
	shader "particles/dust_drift"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 2
	emitter_emitfixed 0
	emitter_emitcount 1
	emitter_perm 0
	emitter_automatic 1
	emitter_emitdelay 60
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.8
	life_range 0.2
	life_step 0.008
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base -0.01 -0.01 -0.01
	velocity_range 0.02 0.02 0.02
	velocity_random 1
	velocity_max 0.05
	acceleration 0 0 0

	#Particle Color
	color_base 1 0.8 0.5
	color_range 0 0 0
	color_step 0 0 0
	color_random 0
	color_change 0
	color_proportional 0

	#Particle Size
	size_base 0.6 0.6
	size_range 0 0
	size_step 0.004 0.004
	size_random 0
	size_change 1
	size_proportional 0

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}
