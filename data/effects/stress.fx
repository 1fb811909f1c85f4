# stress.fx: a million live particles, for measuring.
# Ten full emitters (the pool limit each) of small additive sprites thrown up
# in ten coloured plumes that fall back under gravity. Every pool is filled at
# start and dying particles are reborn at once, so the count stays at a
# million from the first frame. Lower numparticles for smaller runs.

# Plume 1
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/dot_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.6
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.008
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base -0.02 0.05 -0.02
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 1 0.45 0.1
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.1 0.1
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Plume 2
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/dot_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.5
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.009
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base 0 0.06 -0.03
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 1 0.8 0.2
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.08 0.08
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Plume 3
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/glow_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.8
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.007
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base 0.02 0.05 0
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 0.3 0.6 1
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.12 0.12
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Plume 4
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/dot_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.7
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.01
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base -0.03 0.04 0.01
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 0.4 1 0.5
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.09 0.09
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Plume 5
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/dust_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.4
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.006
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base 0.01 0.07 0.02
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 0.9 0.3 0.9
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.1 0.1
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Plume 6
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/dot_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 1.5
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.012
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base 0 0.03 0
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 1 1 1
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.05 0.05
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Plume 7
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/glow_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.6
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.008
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base -0.01 0.05 0.03
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 1 0.2 0.2
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.11 0.11
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Plume 8
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/dot_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.5
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.009
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base 0.03 0.06 -0.01
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 0.2 0.9 1
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.07 0.07
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Plume 9
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/dust_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.3
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.007
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base -0.02 0.08 0
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 1 0.9 0.5
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.09 0.09
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}

# Plume 10
{
	class "emitter"

	#Emitter
	numparticles 100000
	shader "particles/dot_add"
	emitter_2d 0
	emitter_xfixed 0
	emitter_once 0
	emitter_manual 0
	emitter_delay 10
	emitter_type 1
	emitter_radius 0.9
	emitter_emitfixed 0
	emitter_emitcount -1    # fill the pool at start, rebirth every death
	emitter_perm 1
	emitter_automatic 0
	emitter_emitdelay 0
	emitter_posfixed 0

	#Particle Life
	life_alpha 1
	life_base 0.4
	life_range 0.6
	life_step 0.01
	life_random 1
	colordeath 0

	#Particle Velocity
	velocity_base 0 0.04 0.04
	velocity_range 0.04 0.04 0.04
	velocity_random 1
	velocity_max 0.12
	acceleration 0 -0.0012 0

	#Particle Color
	color_base 0.6 0.5 1
	color_range 0 0.2 0.2
	color_step 0 -0.001 -0.001
	color_random 1
	color_change 1
	color_proportional 0

	#Particle Size
	size_base 0.08 0.08
	size_range 0.05 0.05
	size_step 0 0
	size_random 1
	size_change 0
	size_proportional 1

	#Particle Rotation
	rotation_base 0 0 0
	rotation_range 0 0 0
	rotation_step 0 0 0
	rotation_random 0
	rotation_change 0
	rotation_enable 0
}
