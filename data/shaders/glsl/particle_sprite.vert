#version 330 compatibility
// Compact particle sprites: vertex 4n + c is corner c of particle n. The
// particle's record is two texels of the buffer texture: (x, y, z,
// half-width) and (half-height, red | green << 16, blue | alpha << 16, -),
// colours in sixteen bits. The corners and their texture coordinates are
// those of the emitter's vertex quads: (-1, -1) (0, 1), (-1, 1) (0, 0),
// (1, -1) (1, 1), (1, 1) (1, 0). What the fixed-function pipeline would do
// with such a vertex is done here too (texture matrix, eye distance for
// fog), so that the material's fixed-function fragment stage draws the same
// picture.
uniform usamplerBuffer records;
uniform vec3 axisX;      // world direction of the quad's x (camera right)
uniform vec3 axisY;      // world direction of the quad's y (camera down)
uniform int vertexColor; // 1: the record's colour; 0: the stage's colour (gl_Color)

void main()
{
    int particle = gl_VertexID >> 2;
    int corner = gl_VertexID & 3;
    uvec4 first = texelFetch(records, 2 * particle);
    uvec4 second = texelFetch(records, 2 * particle + 1);
    vec3 x = axisX * uintBitsToFloat(first.w);
    vec3 y = axisY * uintBitsToFloat(second.x);
    vec3 position = uintBitsToFloat(first.xyz);
    position += (corner & 2) != 0 ? x : -x;
    position += (corner & 1) != 0 ? y : -y;

    vec4 vertex = vec4(position, 1.0);
    gl_Position = gl_ModelViewProjectionMatrix * vertex;
    gl_FogFragCoord = abs((gl_ModelViewMatrix * vertex).z);
    vec2 uv = vec2(float(corner >> 1), float(1 - (corner & 1)));
    gl_TexCoord[0] = gl_TextureMatrix[0] * vec4(uv, 0.0, 1.0);
    if (vertexColor != 0) {
        gl_FrontColor = vec4(float(second.y & 65535u), float(second.y >> 16), float(second.z & 65535u),
                             float(second.z >> 16)) / 65535.0;
    } else {
        gl_FrontColor = gl_Color;
    }
    gl_BackColor = gl_FrontColor;
}
