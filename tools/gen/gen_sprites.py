#!/usr/bin/env python3
"""Generates the particle, beam and lens-flare sprites in data/textures/.

Every image is computed from a formula (and, for the noisy ones, an integer
hash with a fixed seed), so the output is the same bytes on every run.

Colour convention: RGB holds the sprite's colour (white for the sprites that
the particle systems tint with their vertex colours) and alpha its coverage.
Transparent pixels keep the sprite's colour instead of black so that linear
filtering and mipmaps never darken the edges. The shaders therefore blend
additive sprites with "gl_src_alpha gl_one" and the others with "blend".
Every radial sprite fades to zero alpha before its border, so that clamped
and rotated texture coordinates show nothing but transparency.

    python3 tools/gen/gen_sprites.py [--out DATA_DIR]
"""

import argparse
import math
import os
import sys

sys.dont_write_bytecode = True  # keep the tree free of __pycache__
from pngwrite import write_png  # noqa: E402

# ---------------------------------------------------------------------------
# helpers


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hash01(x, y, seed):
    """Integer hash of a lattice point to [0, 1); identical on every platform."""
    h = (x * 374761393 + y * 668265263 + seed * 974634221) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 4294967296.0


def value_noise(x, y, seed):
    """Smoothly interpolated lattice noise in [0, 1)."""
    xi, yi = math.floor(x), math.floor(y)
    fx, fy = x - xi, y - yi
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = hash01(xi, yi, seed)
    b = hash01(xi + 1, yi, seed)
    c = hash01(xi, yi + 1, seed)
    d = hash01(xi + 1, yi + 1, seed)
    top = a + (b - a) * sx
    bottom = c + (d - c) * sx
    return top + (bottom - top) * sy


def fbm(x, y, seed, octaves=4):
    total, amplitude, norm = 0.0, 1.0, 0.0
    for i in range(octaves):
        total += amplitude * value_noise(x, y, seed + i * 17)
        norm += amplitude
        x, y = x * 2.0, y * 2.0
        amplitude *= 0.5
    return total / norm


def edge_fade(r):
    """Forces radial sprites to zero alpha at the border (r = 1)."""
    return 1.0 - smoothstep(0.88, 1.0, r)


WHITE = (1.0, 1.0, 1.0)


def render(width, height, shade):
    """Samples shade(u, v) at every pixel centre, top row first.

    u runs from -1 (left) to 1 (right), v from 1 (top) to -1 (bottom), scaled
    so that |u| or |v| exceeds 1 only on the outermost ring of pixels: a
    sprite that vanishes at radius 1 leaves that ring transparent. shade
    returns (r, g, b, a) in 0..1.
    """
    half_w = width / 2.0
    half_h = height / 2.0
    out = bytearray()
    for py in range(height):
        v = (half_h - (py + 0.5)) / (half_h - 1.0)
        for px in range(width):
            u = ((px + 0.5) - half_w) / (half_w - 1.0)
            r, g, b, a = shade(u, v)
            out += bytes(int(round(clamp(c) * 255.0)) for c in (r, g, b, a))
    return out


# ---------------------------------------------------------------------------
# particle sprites (white unless noted; tinted by vertex colour)


def glow(u, v):
    r = math.hypot(u, v)
    k = 5.0
    a = (math.exp(-k * r * r) - math.exp(-k)) / (1.0 - math.exp(-k))
    return WHITE + (clamp(a) * edge_fade(r),)


def spark(u, v):
    # a streak along u with a hot middle; 64 x 16 texels
    core = math.exp(-(u * u * 2.5 + v * v * 30.0))
    halo = 0.35 * math.exp(-(u * u * 4.0 + v * v * 6.0))
    mask = (1.0 - smoothstep(0.75, 1.0, abs(u))) * (1.0 - smoothstep(0.6, 1.0, abs(v)))
    return WHITE + (clamp(core + halo) * mask,)


SMOKE_SEED = 1307


def smoke(u, v):
    n = fbm(u * 1.7 + 5.0, v * 1.7 + 5.0, SMOKE_SEED, 4)
    r = math.hypot(u, v)
    # the noise pushes the outline in and out, so the puff is not a disc
    d = r + (n - 0.5) * 0.6
    body = 1.0 - smoothstep(0.2, 0.95, d)
    a = body * (0.2 + 0.8 * smoothstep(0.2, 0.75, n))
    grey = 0.7 + 0.3 * n
    return (grey, grey, grey, clamp(a) * edge_fade(r))


def ring(u, v):
    r = math.hypot(u, v)
    a = math.exp(-((r - 0.7) / 0.1) ** 2) + 0.12 * math.exp(-((r - 0.7) / 0.3) ** 2)
    return WHITE + (clamp(a) * edge_fade(r),)


def _spike(along, across, length, thickness):
    t = 1.0 - abs(along) / length
    if t <= 0.0:
        return 0.0
    return t * t * math.exp(-(across / thickness) ** 2)


def star(u, v):
    r = math.hypot(u, v)
    d1 = (u + v) * 0.70710678
    d2 = (u - v) * 0.70710678
    a = 1.1 * math.exp(-r * r * 40.0) + 0.3 * math.exp(-r * r * 8.0)
    a += _spike(u, v, 1.0, 0.045) + _spike(v, u, 1.0, 0.045)
    a += 0.6 * (_spike(d1, d2, 0.6, 0.035) + _spike(d2, d1, 0.6, 0.035))
    return WHITE + (clamp(a) * edge_fade(r),)


def circle(u, v):
    r = math.hypot(u, v)
    # about one texel of anti-aliasing at 64 texels (a texel is 1/31 in u)
    a = 1.0 - smoothstep(0.82, 0.88, r)
    return WHITE + (a,)


def square_soft(u, v):
    a = (1.0 - smoothstep(0.45, 0.95, abs(u))) * (1.0 - smoothstep(0.45, 0.95, abs(v)))
    return WHITE + (a,)


FLAME_SEED = 4211
FLAME_COLD = (1.0, 0.32, 0.05)
FLAME_WARM = (1.0, 0.72, 0.22)
FLAME_HOT = (1.0, 0.97, 0.82)


def flame(u, v):
    # a tongue of fire: wide and round at the bottom, narrowing upwards
    n = fbm(u * 2.5 + 11.0, v * 1.6 + 3.0, FLAME_SEED, 4)
    y = v + 0.3
    sy = 0.6 if y < 0.0 else 1.1
    width = 0.75 - 0.35 * clamp(y / 1.1)
    e = math.hypot(u / width, y / sy) + (n - 0.5) * 0.5
    heat = 1.0 - smoothstep(0.1, 1.0, e)
    colour = mix(FLAME_COLD, FLAME_WARM, smoothstep(0.05, 0.45, heat))
    colour = mix(colour, FLAME_HOT, smoothstep(0.45, 0.9, heat))
    a = clamp(heat * 1.2) * edge_fade(math.hypot(u, v))
    return colour + (a,)


DUST_SEED = 77


def _dust_specks():
    specks = []
    for i in range(9):
        ang = hash01(i, 1, DUST_SEED) * 2.0 * math.pi
        dist = 0.15 + 0.55 * hash01(i, 2, DUST_SEED)
        size = 0.05 + 0.07 * hash01(i, 3, DUST_SEED)
        bright = 0.45 + 0.55 * hash01(i, 4, DUST_SEED)
        specks.append((math.cos(ang) * dist, math.sin(ang) * dist, size, bright))
    return specks


DUST_SPECKS = _dust_specks()


def dust(u, v):
    a = 0.0
    for x, y, size, bright in DUST_SPECKS:
        d2 = (u - x) ** 2 + (v - y) ** 2
        a = max(a, bright * math.exp(-d2 / (size * size)))
    return WHITE + (clamp(a) * edge_fade(math.hypot(u, v)),)


def dot(u, v):
    r = math.hypot(u, v)
    a = 1.0 - smoothstep(0.45, 0.8, r)
    return WHITE + (a,)


# Beam strips: u runs along the beam and must tile, so every term is periodic
# over the strip's width (whole numbers of sine periods); v crosses the beam.

BEAM_BLUE = (0.5, 0.72, 1.0)
ELECTRIC_PATHS = (
    # (amplitude, harmonic, phase) terms of two jagged arcs
    ((0.32, 1, 0.4), (0.18, 3, 2.1), (0.12, 5, 0.9), (0.07, 9, 4.0), (0.05, 14, 1.3)),
    ((0.28, 2, 3.3), (0.16, 4, 0.2), (0.10, 7, 5.1), (0.06, 11, 2.6)),
)


def _arc(u, terms):
    x = (u + 1.0) * 0.5  # 0..1 across the strip (one period)
    return sum(a * math.sin(2.0 * math.pi * k * x + p) for a, k, p in terms)


def beam_electric(u, v):
    main = abs(v - _arc(u, ELECTRIC_PATHS[0]))
    side = abs(v - _arc(u, ELECTRIC_PATHS[1]))
    core = math.exp(-(main / 0.07) ** 2) + 0.55 * math.exp(-(side / 0.05) ** 2)
    glow_ = 0.45 * math.exp(-(main / 0.3) ** 2) + 0.2 * math.exp(-(v / 0.55) ** 2)
    total = core + glow_
    colour = mix(BEAM_BLUE, WHITE, clamp(core / total if total > 0 else 0.0))
    a = clamp(total) * (1.0 - smoothstep(0.75, 1.0, abs(v)))
    return colour + (a,)


def beam_soft(u, v):
    a = 0.85 * math.exp(-(v / 0.28) ** 2) + 0.3 * math.exp(-(v / 0.6) ** 2)
    return WHITE + (clamp(a) * (1.0 - smoothstep(0.8, 1.0, abs(v))),)


# ---------------------------------------------------------------------------
# lens-flare elements (coloured; the flare system only scales their alpha)


def flare_glow(u, v):
    r = math.hypot(u, v)
    core = math.exp(-r * r * 40.0)
    body = 0.55 * math.exp(-r * r * 9.0) + 0.25 * math.exp(-r * r * 2.5)
    colour = mix((1.0, 0.8, 0.55), WHITE, clamp(core * 1.5))
    return colour + (clamp(core + body) * edge_fade(r),)


def _disc(tint):
    def shade(u, v):
        r = math.hypot(u, v)
        body = 0.32 * (1.0 - smoothstep(0.72, 0.9, r))
        rim = 0.22 * math.exp(-((r - 0.84) / 0.05) ** 2)
        return tint + (clamp(body + rim) * edge_fade(r),)
    return shade


def _spectrum(t):
    """Rainbow from red (t = 0) through yellow, green and blue to violet (t = 1)."""
    stops = ((1.0, 0.2, 0.2), (1.0, 0.85, 0.2), (0.3, 1.0, 0.35), (0.25, 0.55, 1.0), (0.7, 0.3, 1.0))
    t = clamp(t) * (len(stops) - 1)
    i = min(int(t), len(stops) - 2)
    return mix(stops[i], stops[i + 1], t - i)


def flare_halo(u, v):
    r = math.hypot(u, v)
    a = 0.55 * math.exp(-((r - 0.74) / 0.1) ** 2)
    # red on the outside, violet on the inside
    colour = _spectrum((0.88 - r) / 0.28)
    return colour + (clamp(a) * edge_fade(r),)


def flare_ring(u, v):
    r = math.hypot(u, v)
    a = 0.7 * math.exp(-((r - 0.84) / 0.035) ** 2) + 0.1 * math.exp(-((r - 0.8) / 0.15) ** 2)
    return WHITE + (clamp(a) * edge_fade(r),)


def _hexagon(tint):
    def shade(u, v):
        # distance to a regular hexagon with flat top and bottom, 1 on its sides
        d = max(abs(v), abs(u) * 0.8660254 + abs(v) * 0.5) / 0.78
        body = 0.28 * (1.0 - smoothstep(0.9, 1.0, d))
        rim = 0.2 * math.exp(-((d - 0.95) / 0.05) ** 2)
        return tint + (clamp(body + rim) * edge_fade(math.hypot(u, v)),)
    return shade


def flare_streak(u, v):
    a = math.exp(-(v / 0.3) ** 2) * (1.0 - abs(u)) ** 3 + 0.5 * math.exp(-(v / 0.12) ** 2 - u * u * 30.0)
    mask = (1.0 - smoothstep(0.9, 1.0, abs(u))) * (1.0 - smoothstep(0.7, 1.0, abs(v)))
    colour = mix((0.55, 0.75, 1.0), WHITE, math.exp(-u * u * 20.0))
    return colour + (clamp(a) * mask,)


RAYS_SEED = 902


def flare_rays(u, v):
    r = math.hypot(u, v)
    angle = math.atan2(v, u)
    total = 0.0
    count = 16
    for i in range(count):
        ray = (i + 0.3 * (hash01(i, 0, RAYS_SEED) - 0.5)) * 2.0 * math.pi / count
        length = 0.45 + 0.5 * hash01(i, 1, RAYS_SEED)
        delta = math.atan2(math.sin(angle - ray), math.cos(angle - ray))
        across = abs(delta) * r
        along = 1.0 - r / length
        if along > 0.0:
            total += along * along * math.exp(-(across / 0.025) ** 2)
    total += 0.6 * math.exp(-r * r * 30.0)
    return (1.0, 0.95, 0.85, clamp(total) * edge_fade(r))


# ---------------------------------------------------------------------------

SPRITES = (
    # folder, file, width, height, shade
    ("particles", "glow.png", 64, 64, glow),
    ("particles", "spark.png", 64, 16, spark),
    ("particles", "smoke.png", 128, 128, smoke),
    ("particles", "ring.png", 64, 64, ring),
    ("particles", "star.png", 64, 64, star),
    ("particles", "circle.png", 64, 64, circle),
    ("particles", "square_soft.png", 64, 64, square_soft),
    ("particles", "flame.png", 64, 64, flame),
    ("particles", "dust.png", 64, 64, dust),
    ("particles", "dot.png", 16, 16, dot),
    ("particles", "beam_electric.png", 128, 32, beam_electric),
    ("particles", "beam_soft.png", 32, 32, beam_soft),
    ("flares", "glow.png", 128, 128, flare_glow),
    ("flares", "disc.png", 64, 64, _disc((1.0, 0.93, 0.8))),
    ("flares", "disc_blue.png", 64, 64, _disc((0.55, 0.75, 1.0))),
    ("flares", "halo.png", 128, 128, flare_halo),
    ("flares", "ring.png", 128, 128, flare_ring),
    ("flares", "hex.png", 64, 64, _hexagon((0.7, 0.9, 1.0))),
    ("flares", "hex_green.png", 64, 64, _hexagon((0.6, 1.0, 0.7))),
    ("flares", "streak.png", 128, 16, flare_streak),
    ("flares", "rays.png", 128, 128, flare_rays),
)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "data"),
                        help="data folder to write into (default: the tree's data/)")
    args = parser.parse_args()

    total = 0
    for folder, name, width, height, shade in SPRITES:
        directory = os.path.join(args.out, "textures", folder)
        os.makedirs(directory, exist_ok=True)
        path = os.path.join(directory, name)
        size = write_png(path, width, height, render(width, height, shade))
        total += size
        print("textures/%s/%s  %dx%d  %d bytes" % (folder, name, width, height, size))
    print("%d sprites, %d bytes" % (len(SPRITES), total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
