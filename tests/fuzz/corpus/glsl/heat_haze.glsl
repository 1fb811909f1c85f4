-- Heat haze: the sprite's coverage bends the copy of the frame.
vertexShaders = { "shaders/glsl/sprite.vert" }
fragmentShaders = { "shaders/glsl/heat_haze.frag" }
