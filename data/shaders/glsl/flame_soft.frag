// Soft flame: the sprite read through a sideways wave that grows away from
// the middle and runs along the flame, and a white-hot core where it is dense.
uniform sampler2D flame;  // the flame sprite, coloured, coverage in alpha
uniform float time;       // $frameTime, seconds
varying vec2 uv;
varying vec4 tint;

void main()
{
    float reach = abs(uv.y - 0.5) * 2.0;
    vec2 at = uv + vec2(sin(uv.y * 11.0 - time * 9.0) * 0.05 * reach, 0.0);
    vec4 texel = texture2D(flame, at);
    vec3 hot = mix(texel.rgb * tint.rgb, vec3(1.0, 0.95, 0.8), smoothstep(0.6, 1.0, texel.a) * 0.6);
    gl_FragColor = vec4(hot, texel.a * tint.a);
}
