#Auto-generated particle effect file.

#Particle System 1
{
	class "emitter"

	#Emitter
	numparticles 100 
	shader "$default" 
	emitter_2d 0 
	emitter_xfixed 0 
	emitter_once 0 
	emitter_manual 0 
	emitter_delay 10 
	emitter_type 0 
	emitter_radius 10.000000 
	emitter_emitfixed 0 
	emitter_emitcount -1 
	emitter_perm 0 
	emitter_automatic 0 
	emitter_emitdelay 20 
	emitter_posfixed 0 

	#Particle Life
	life_alpha 1 
	life_base 1.000000 
	life_range 1.000000 
	life_step 0.010000 
	life_random 0 
	colordeath 0 

	#Particle Velocity
	velocity_base 0.000000 0.000000 0.000000 
	velocity_range 0.000000 0.000000 0.000000 
	velocity_random 0 
	velocity_max 1.000000 
	acceleration 0.000000 0.000000 0.000000 

	#Particle Color
	color_base 1.000000 1.000000 1.000000 
	color_range 0.000000 0.000000 0.000000 
	color_step 0.000000 0.000000 0.000000 
	color_random 0 
	color_change 0 
	color_proportional 0 

	#Particle Size
	size_base 1.000000 1.000000 
	size_range 0.000000 0.000000 
	size_step 0.000000 0.000000 
	size_random 0 
	size_change 0 
	size_proportional 0 

	#Particle Rotation
	rotation_base 0.000000 0.000000 0.000000 
	rotation_range 0.000000 0.000000 0.000000 
	rotation_step 0.000000 0.000000 0.000000 
	rotation_random 0 
	rotation_change 0 
	rotation_enable 0 
}

#Particle System 2
{
	class "beam"

	#Emitter
	numparticles 100 
	shader "$default" 
	emitter_2d 0 
	emitter_xfixed 0 
	emitter_once 0 
	emitter_manual 0 
	emitter_delay 10 
	emitter_type 0 
	emitter_radius 10.000000 
	emitter_emitfixed 0 
	emitter_emitcount -1 
	emitter_perm 0 
	emitter_automatic 1 
	emitter_emitdelay 20 
	emitter_posfixed 1 

	#Particle Life
	life_alpha 1 
	life_base 1.000000 
	life_range 1.000000 
	life_step 0.010000 
	life_random 0 
	colordeath 0 

	#Particle Velocity
	velocity_base 0.000000 0.000000 0.000000 
	velocity_range 0.000000 0.000000 0.000000 
	velocity_random 0 
	velocity_max 1.000000 
	acceleration 0.000000 0.000000 0.000000 

	#Particle Color
	color_base 1.000000 1.000000 1.000000 
	color_range 0.000000 0.000000 0.000000 
	color_step 0.000000 0.000000 0.000000 
	color_random 0 
	color_change 0 
	color_proportional 0 

	#Particle Size
	size_base 1.000000 
	size_range 0.000000 
	size_step 0.000000 
	size_random 0 
	size_change 0 

	#Particle Rotation
	rotation_base 0.000000 0.000000 0.000000 
	rotation_range 0.000000 0.000000 0.000000 
	rotation_step 0.000000 0.000000 0.000000 
	rotation_random 0 
	rotation_change 0 
	rotation_enable 0 
}

#Particle System 3
{
	class "flare"

	#Flare
	shader "$default" 
	screencentric 0 
	screenedgefade 0 
	fadeout 1 
	fadeoutrate -0.050000 
	sizeout 1 
	sizeoutrate -0.030000 
	distancescale 1 
	distancedivisor 100.000000 
}

#Particle System 4
{
	class "spline_emitter"

	#Emitter Properties
	shader "$default" 
	numparticles 20 
	emitter_once 0 
	emitter_mode 0 
	emitter_radius 10.000000 
	emitter_automatic 1 
	emitter_delay 0.100000 
	emitter_count 1 

	#Emitter Movement
	emitter_moves 0 
	emitter_movement_period 5.000000 
	emitter_movement_radius 10.000000 
	emitter_position linear 1 0.500000 0.500000 0.500000 0.500000 linear 1 0.500000 0.500000 0.500000 0.500000 linear 1 0.500000 0.500000 0.500000 0.500000 

	#Life
	life_periodic 0 
	life_time 1.000000 
	life_range 0.000000 
	life_random 0 

	#Movement
	align_to_velocity 0 
	x_axis_fixed 0 
	position_fixed 0 
	acceleration 0.000000 0.000000 0.000000 
	velocity_base 0.000000 0.000000 0.000000 
	velocity_range 0.000000 0.000000 0.000000 
	velocity_random 0 

	#Color
	color linear 1 0.500000 0.500000 0.500000 0.500000 linear 1 0.500000 0.500000 0.500000 0.500000 linear 1 0.500000 0.500000 0.500000 0.500000 linear 1 0.500000 0.500000 0.500000 0.500000 

	#Size
	size linear 1 0.500000 0.500000 0.500000 0.500000 linear 1 0.500000 0.500000 0.500000 0.500000 
	size_scale 5.000000 5.000000 
}

