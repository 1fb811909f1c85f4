vertexShaders = { "programs/plain.vert"
