vertexShaders = { "a.vert" }
fragmentShaders = { "a.frag" }
attributes = { { "pos", 0 } }
