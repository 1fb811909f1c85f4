vertexShaders = "programs/plain.vert"
fragmentShaders = { "programs/color.frag", 5 }
attributes = { { "a", 7 }, "x", { "b" }, { "tangent", ATTRIBUTE_TANGENT } }
somethingElse = 1
