# magic.fx: a magic tether.
# An electric beam (beam), a wisp on a circular path with colour and size
# curves (spline emitter), sparkles and a rune on the ground (emitters).

# Tether: an electric ribbon rising from the emitter and wavering as it climbs.
{
	class "beam"

	#Emitter
	numparticles 40
	shader "beams/electric_flicker"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 0
	emitter_radius 0
	emitter_emitfixed 0
	emitter_emitcount 1
	emitter_perm 0
	emitter_automatic 1
	emitter_emitdelay 25    # a new joint every 25 ms
	emitter_posfixed 1    # the newest joint stays on the emitter

	#Particle Life
	life_alpha 1
	life_base 1
	life_range 0
	life_step 0.0125
	life_random 0
	colordeath 0

	#Particle Velocity
	velocity_base -0.015 0.06 -0.015    # per 10 ms: upwards, with a random sideways part
	velocity_range 0.03 0 0.03
	velocity_random 1
	velocity_max 0.1
	acceleration 0 0 0

	#Particle Color
	color_base 0.55 0.7 1
	color_range 0 0 0
	color_step -0.005 -0.008 0
	color_random 0
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.35    # half-width of the ribbon
	size_range 0
	size_step 0.004
	size_random 0
	size_change 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Wisp: a glowing spirit circling the tether, leaving a trail of light that
# turns from violet to blue and fades in and out along the colour curves.
{
	class "spline_emitter"

	#Emitter Properties
	shader "particles/glow_add"
	numparticles 120
	emitter_once 0
	emitter_mode 0
	emitter_radius 0.2
	emitter_automatic 1
	emitter_delay 0.015
	emitter_count 1

	#Emitter Movement
	emitter_moves 1
	emitter_movement_period 2.5
	emitter_movement_radius 3    # the circle's radius in world units
	emitter_position linear 13 0 0.5 0 0 0.0833 0.75 0 0 0.1667 0.933 0 0 0.25 1 0 0 0.3333 0.933 0 0 0.4167 0.75 0 0 0.5 0.5 0 0 0.5833 0.25 0 0 0.6667 0.067 0 0 0.75 0 0 0 0.8333 0.067 0 0 0.9167 0.25 0 0 1 0.5 0 0  linear 13 0 0.5 0 0 0.0833 0.5693 0 0 0.1667 0.5693 0 0 0.25 0.5 0 0 0.3333 0.4307 0 0 0.4167 0.4307 0 0 0.5 0.5 0 0 0.5833 0.5693 0 0 0.6667 0.5693 0 0 0.75 0.5 0 0 0.8333 0.4307 0 0 0.9167 0.4307 0 0 1 0.5 0 0  linear 13 0 1 0 0 0.0833 0.933 0 0 0.1667 0.75 0 0 0.25 0.5 0 0 0.3333 0.25 0 0 0.4167 0.067 0 0 0.5 0 0 0 0.5833 0.067 0 0 0.6667 0.25 0 0 0.75 0.5 0 0 0.8333 0.75 0 0 0.9167 0.933 0 0 1 1 0 0    # a circle in x and z (twelve linear pieces), bobbing in y

	#Life
	life_periodic 0
	life_time 1.2
	life_range 0.2
	life_random 1

	#Movement
	align_to_velocity 0
	x_axis_fixed 0
	position_fixed 0
	acceleration 0 0.6 0
	velocity_base -0.3 0 -0.3
	velocity_range 0.6 0.4 0.6
	velocity_random 1

	#Color
	color linear 2 0 0.9 0 0 1 0.25 0 0  linear 2 0 0.45 0 0 1 0.35 0 0  linear 2 0 1 0 0 1 1 0 0  quadratic 3 0 0 0 0 0.1 1 0 0 1 0 0 0

	#Size
	size quadratic 3 0 0.2 0 0 0.15 0.5 0 0 1 0.08 0 0  quadratic 3 0 0.2 0 0 0.15 0.5 0 0 1 0.08 0 0
	size_scale 1.2 1.2
}

# Sparkles: small turning stars in pastel colours around the tether.
{
	class "emitter"

	#Emitter
	numparticles 40
	shader "particles/star_spin"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 3.5
	emitter_emitfixed 0
	emitter_emitcount 1
	emitter_perm 0
	emitter_automatic 1
	emitter_emitdelay 40
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 1
	life_range 0
	life_step 0.015
	life_random 0
	colordeath 0

	#Particle Velocity
	velocity_base 0 0.004 0
	velocity_range 0 0 0
	velocity_random 0
	velocity_max 1
	acceleration 0 0 0

	#Particle Color
	color_base 0.5 0.5 0.8
	color_range 0.5 0.5 0.2    # each star gets its own colour
	color_step 0 0 0
	color_random 1
	color_change 0
	color_proportional 0

	#Particle Size
	size_base 0.2 0.2
	size_range 0.3 0.3
	size_step -0.002 -0.002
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

# Rune: a pulsing ring lying at the foot of the tether, turned flat by the
# emitter's rotation.
{
	class "emitter"

	#Emitter
	numparticles 1
	shader "particles/ring_pulse"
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
	life_base 0.8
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
	color_base 0.5 0.6 1
	color_range 0 0 0
	color_step 0 0 0
	color_random 0
	color_change 0
	color_proportional 0

	#Particle Size
	size_base 2 2
	size_range 0 0
	size_step 0 0
	size_random 0
	size_change 0
	size_proportional 0

	#Particle Rotation
	rotation_base 90 0 0    # degrees about x: the quad lies in the ground plane
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 1    # quads follow the emitter's rotation instead of the camera
}
