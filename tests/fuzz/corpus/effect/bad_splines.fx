# Curves that cannot be read as written.
{
	class "spline_emitter"
	color cubic 1 0 1 1 1 linear 1 0 1 1 1
	size linear -1 quadratic 1 0 1 1 1
	emitter_position linear 99999999999 0 1 1 1
}
