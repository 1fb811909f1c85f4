# Comment lines and blank lines are not counted.

   # an indented comment
		
{   # opening a block
	class "emitter"   # the type
	# numparticles 99
	numparticles 12 # twelve
	shader "a b"#glued comment
}
}
