-- Soft flame: a licking wave and a hot core on the flame sprite.
vertexShaders = { "shaders/glsl/sprite.vert" }
fragmentShaders = { "shaders/glsl/flame_soft.frag" }
