vertexShaders = { "a.vert", "b.vert", "c.vert", "d.vert", "e.vert", "A.VERT" }
fragmentShaders = { "a.frag", "b.frag", "c.frag", "d.frag", "e.frag", "missing.frag" }
