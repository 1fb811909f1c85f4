vertexShaders = { "a.vert", "b.vert" }
fragmentShaders = { "a.frag", "b.frag" }
attributes = { { "a", 0 }, { "b", 1 }, { "c", 2 }, { "d", 0 } }
