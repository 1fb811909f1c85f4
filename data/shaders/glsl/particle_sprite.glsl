-- Compact particle sprites: each particle's record, read from a buffer
-- texture, becomes a camera-facing quad. Vertex stage only: the material's
-- fixed-function stage colours the fragments.
vertexShaders = { "shaders/glsl/particle_sprite.vert" }
