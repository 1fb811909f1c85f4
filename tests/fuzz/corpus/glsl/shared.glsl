-- Lists its vertex source twice (in two letter cases): attached once.
vertexShaders = { "programs/plain.vert", "programs/PLAIN.vert" }
fragmentShaders = { "programs/color.frag" }
