// Particle sprites: texture coordinates and the vertex colour (tint and
// fade) passed on; the position as the fixed-function pipeline makes it.
varying vec2 uv;
varying vec4 tint;

void main()
{
    uv = gl_MultiTexCoord0.xy;
    tint = gl_Color;
    gl_Position = ftransform();
}
