// Heat haze: reads the copy of the frame drawn so far a little off the
// fragment's own place, so what is behind the sprite wavers.
uniform sampler2D mask;   // the sprite: how much haze, in alpha
uniform sampler2D frame;  // $framebuffer: the frame so far, screen-sized
uniform vec2 screen;      // $screenSize, pixels
uniform float time;       // $frameTime, seconds
uniform float strength;   // largest offset, in screen widths
varying vec2 uv;
varying vec4 tint;

void main()
{
    float cover = texture2D(mask, uv).a * tint.a;
    vec2 ripple = vec2(sin(uv.y * 19.0 + time * 6.0), cos(uv.x * 13.0 + time * 4.5));
    vec2 at = gl_FragCoord.xy / screen + ripple * strength * cover;
    gl_FragColor = vec4(texture2D(frame, at).rgb, smoothstep(0.0, 0.25, cover));
}
