-- A program whose fragment colour comes from its uniforms.
vertexShaders = { "programs/plain.vert" }
fragmentShaders = { "programs/color.frag" }
attributes = { { "tangent", ATTRIBUTE_TANGENT }, { "unusedBinormal", ATTRIBUTE_BINORMAL } }
