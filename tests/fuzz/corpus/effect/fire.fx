# fire.fx: a camp fire.
# Flames (emitter), embers (spline emitter), a glow on the ground (emitter)
# and smoke (emitter), with the particle shaders of shaders/particles.shader;
# the flames use glsl/flame_soft (shaders/glsl.lshader), which draws them as
# particles/flame_flicker does when GLSL is off.
# Move the emitter to see the flames and the smoke trail behind it.

# Flames: a steady stream of flickering flame sprites that rise, shrink and
# turn from yellow to red as they burn out.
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

# Embers: sparks thrown up from the fire, stretched along their flight,
# cooling from yellow to dark red.
{
	class "spline_emitter"

	#Emitter Properties
	shader "particles/spark_add"
	numparticles 48
	emitter_once 0
	emitter_mode 2
	emitter_radius 0.6
	emitter_automatic 1
	emitter_delay 0.06
	emitter_count 1

	#Emitter Movement
	emitter_moves 0
	emitter_movement_period 5
	emitter_movement_radius 10
	emitter_position linear 1 0.5 0.5 0 0  linear 1 0.5 0.5 0 0  linear 1 0.5 0.5 0 0

	#Life
	life_periodic 0
	life_time 1.2
	life_range 0.4
	life_random 1

	#Movement
	align_to_velocity 1    # the streak points where the ember flies
	x_axis_fixed 0
	position_fixed 0
	acceleration 0.4 1.2 0    # units per second squared: hot air lifts them, a breeze pushes them
	velocity_base -1.5 2 -1.5
	velocity_range 3 2.5 3
	velocity_random 1

	#Color
	color linear 2 0 1 0 0 1 1 0 0  linear 3 0 0.9 0 0 0.5 0.5 0 0 1 0.15 0 0  linear 3 0 0.5 0 0 0.4 0.05 0 0 1 0 0 0  quadratic 3 0 1 0 0 0.7 0.8 0 0 1 0 0 0

	#Size
	size linear 2 0 0.35 0 0 1 0.12 0 0  linear 2 0 0.06 0 0 1 0.04 0 0
	size_scale 1 1
}

# Glow: one endless particle lighting the ground under the fire.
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
	life_base 0.6    # also its alpha
	life_range 0
	life_step 0    # never ages: the particle lives as long as the effect
	life_random 0
	colordeath 0

	#Particle Velocity
	velocity_base 0 0 0
	velocity_range 0 0 0
	velocity_random 0
	velocity_max 0
	acceleration 0 0 0

	#Particle Color
	color_base 1 0.45 0.12
	color_range 0 0 0
	color_step 0 0 0
	color_random 0
	color_change 0
	color_proportional 0

	#Particle Size
	size_base 3.5 3.5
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

# Smoke: dark puffs that rise, drift with the wind, grow, lighten and fade.
# Last in the file, so it is drawn first, behind the additive flames.
{
	class "emitter"

	#Emitter
	numparticles 40
	shader "particles/smoke_swirl"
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
	emitter_emitdelay 90
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4    # the alpha at birth: smoke starts thin
	life_range 0.1
	life_step 0.0022
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base -0.006 0.025 -0.006
	velocity_range 0.012 0.01 0.012
	velocity_random 1
	velocity_max 0.1
	acceleration 0.0001 0 0

	#Particle Color
	color_base 0.2 0.19 0.18
	color_range 0.06 0 0
	color_step 0.0015 0.0015 0.0015
	color_random 1
	color_change 1
	color_proportional 1    # grey: green and blue follow red

	#Particle Size
	size_base 0.8 0.8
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
