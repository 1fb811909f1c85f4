vertexShaders = { "programs/plain.vert" }
fragmentShaders = { "programs/broken.frag" }
