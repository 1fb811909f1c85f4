vertexShaders = { "programs/missing.vert" }
fragmentShaders = { "programs/color.frag" }
