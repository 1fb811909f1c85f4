# Seventeen systems: one more than an effect holds.

{
	class "flare"
	shader "flare01"
}

{
	class "flare"
	shader "flare02"
}

{
	class "flare"
	shader "flare03"
}

{
	class "flare"
	shader "flare04"
}

{
	class "flare"
	shader "flare05"
}

{
	class "flare"
	shader "flare06"
}

{
	class "flare"
	shader "flare07"
}

{
	class "flare"
	shader "flare08"
}

{
	class "flare"
	shader "flare09"
}

{
	class "flare"
	shader "flare10"
}

{
	class "flare"
	shader "flare11"
}

{
	class "flare"
	shader "flare12"
}

{
	class "flare"
	shader "flare13"
}

{
	class "flare"
	shader "flare14"
}

{
	class "flare"
	shader "flare15"
}

{
	class "flare"
	shader "flare16"
}

{
	class "flare"
	shader "flare17"
}

