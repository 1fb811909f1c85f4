#!/usr/bin/env python3
"""Rasterises the bitmap fonts in data/fonts/ from the DejaVu fonts.

For each font, ImageMagick's convert draws every character once into a
scratch grid (one call per font, white on black, anti-aliased); this script
reads the grey levels back, measures each character's ink and builds the
character map itself: a 256 x 256 RGBA image of 16 x 16 cells of 16 pixels,
character code c in row c / 16 and column c % 16 from the top left, white
with the coverage in alpha.

Widths: a character's width is its ink extent plus one pixel, so that
neighbouring characters stand one pixel apart; the blank characters (space and no-break space) have no ink and
take the advance measured as the ink width of "n n" minus that of "nn".
Each glyph is drawn horizontally centred in its cell, because the font
reader takes a glyph's texture coordinates from the middle of its cell
outwards by half its width. Every baseline sits on the same row of the
cells, chosen so that the tallest accent and the deepest descender fit.
Codes without a glyph (controls, DEL, 128-159) get width 0, so text drawing
skips them instead of advancing over an empty cell.

    python3 tools/gen/gen_fonts.py [--out DATA_DIR] [--font-dir DIR]

Needs convert (ImageMagick) and the fonts-dejavu-core package.
"""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the tree free of __pycache__
from pngwrite import write_png  # noqa: E402

FONTS = (
    # file stem in data/fonts, shader name, source file, pixel size
    ("default", "fonts/default", "DejaVuSans.ttf", 12),
    ("normal_bold", "fonts/normal_bold", "DejaVuSans-Bold.ttf", 12),
)

MAP_SIZE = 256
CELL = 16
GRID = 16
SCRATCH = 48          # scratch cell size; large enough for any glyph at this size
SCRATCH_BASE_X = 16   # pen position inside a scratch cell
SCRATCH_BASE_Y = 32   # baseline inside a scratch cell
SPACING = 1           # blank columns added to the ink extent: the gap between characters
BLANKS = (32, 160)    # space and no-break space: no ink, width from the advance
# codes that carry a glyph: printable ASCII and printable Latin-1
CODES = [c for c in range(32, 127)] + [c for c in range(160, 256)]
# extra scratch cells after the 256 character cells, for measuring the advance of a space
SPACE_PROBES = ("nn", "n n")


def mvg_string(text):
    """Quotes text for ImageMagick's draw language."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def scratch_origin(index):
    return (index % GRID) * SCRATCH, (index // GRID) * SCRATCH


def render_scratch(font_path, size, texts):
    """Draws texts[i] into scratch cell i; returns (width, height, grey bytes)."""
    rows = (len(texts) + GRID - 1) // GRID
    width, height = GRID * SCRATCH, rows * SCRATCH
    commands = []
    for index, text in enumerate(texts):
        if not text:
            continue
        x, y = scratch_origin(index)
        commands.append("text %d,%d %s" % (x + SCRATCH_BASE_X, y + SCRATCH_BASE_Y, mvg_string(text)))
    result = subprocess.run(
        ["convert", "-size", "%dx%d" % (width, height), "xc:black",
         "-font", font_path, "-pointsize", str(size), "-fill", "white",
         "-draw", " ".join(commands), "-depth", "8", "gray:-"],
        check=True, stdout=subprocess.PIPE)
    if len(result.stdout) != width * height:
        raise RuntimeError("convert returned %d bytes, expected %d" % (len(result.stdout), width * height))
    return width, height, result.stdout


def ink_box(grey, width, index):
    """Ink bounding box (x0, y0, x1, y1), exclusive ends, inside scratch cell index, or None."""
    ox, oy = scratch_origin(index)
    x0 = y0 = SCRATCH
    x1 = y1 = -1
    for y in range(SCRATCH):
        row = (oy + y) * width + ox
        for x in range(SCRATCH):
            if grey[row + x]:
                x0, x1 = min(x0, x), max(x1, x)
                y0, y1 = min(y0, y), max(y1, y)
    if x1 < 0:
        return None
    if x0 == 0 or y0 == 0 or x1 == SCRATCH - 1 or y1 == SCRATCH - 1:
        raise RuntimeError("glyph %d touches its scratch cell border; make SCRATCH larger" % index)
    return x0, y0, x1 + 1, y1 + 1


def build_font(stem, shader, font_path, size, out_dir):
    texts = [""] * 256
    for code in CODES:
        if code not in BLANKS:
            texts[code] = chr(code)
    texts += list(SPACE_PROBES)
    width, _, grey = render_scratch(font_path, size, texts)

    boxes = {code: ink_box(grey, width, code) for code in CODES if code not in BLANKS}
    probe = [ink_box(grey, width, 256 + i) for i in range(len(SPACE_PROBES))]
    space = (probe[1][2] - probe[1][0]) - (probe[0][2] - probe[0][0])
    if space <= 0:
        raise RuntimeError("%s: could not measure the space" % stem)

    # one baseline for the whole map: centre the tallest extent in the cell height
    inked = [b for b in boxes.values() if b]
    top = min(b[1] for b in inked)
    bottom = max(b[3] for b in inked)
    if bottom - top > CELL:
        raise RuntimeError("%s: glyphs span %d rows, more than a cell" % (stem, bottom - top))
    cell_top = top - (CELL - (bottom - top)) // 2   # scratch row that becomes row 0 of a cell

    widths = [0] * 256
    pixels = bytearray(MAP_SIZE * MAP_SIZE * 4)
    for i in range(0, len(pixels), 4):
        pixels[i:i + 3] = b"\xff\xff\xff"   # white everywhere, coverage in alpha
    for code in BLANKS:
        widths[code] = space
    for code, box in boxes.items():
        if box is None:
            continue    # a code without a glyph in this font keeps width 0
        x0, y0, x1, y1 = box
        ink = x1 - x0
        if ink > CELL:
            raise RuntimeError("%s: character %d is %d pixels wide" % (stem, code, ink))
        widths[code] = min(CELL, ink + SPACING)
        ox, oy = scratch_origin(code)
        dest_x = (code % GRID) * CELL + (CELL - ink) // 2
        dest_y = (code // GRID) * CELL
        for row in range(CELL):
            src = (oy + cell_top + row) * width + ox + x0
            dst = ((dest_y + row) * MAP_SIZE + dest_x) * 4
            for col in range(ink):
                pixels[dst + col * 4 + 3] = grey[src + col]

    png_path = os.path.join(out_dir, stem + ".png")
    write_png(png_path, MAP_SIZE, MAP_SIZE, bytes(pixels))

    lines = [
        "# %s, %d pixels, rasterised from %s by tools/gen/gen_fonts.py." % (stem, size, os.path.basename(font_path)),
        "# The glyphs come from the DejaVu fonts; see license.txt beside this file.",
        "# Lines after the map settings: character code, width in pixels.",
        "fontmap_shader %s" % shader,
        "fontmap_size %d %d" % (MAP_SIZE, MAP_SIZE),
        "fontmap_scale 1 1",
    ]
    lines += ["%d %d" % (code, widths[code]) for code in range(256)]
    font_path_out = os.path.join(out_dir, stem + ".font")
    with open(font_path_out, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return png_path, font_path_out, widths


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "data"),
                        help="data folder to write into (default: the tree's data/)")
    parser.add_argument("--font-dir", default="/usr/share/fonts/truetype/dejavu",
                        help="folder holding the DejaVu TrueType files")
    args = parser.parse_args()

    out_dir = os.path.join(args.out, "fonts")
    os.makedirs(out_dir, exist_ok=True)
    for stem, shader, source, size in FONTS:
        font_path = os.path.join(args.font_dir, source)
        if not os.path.isfile(font_path):
            print("missing %s (Debian package fonts-dejavu-core)" % font_path, file=sys.stderr)
            return 1
        widths = build_font(stem, shader, font_path, size, out_dir)[2]
        drawn = sum(1 for w in widths if w)
        print("fonts/%s.font, fonts/%s.png: %d characters" % (stem, stem, drawn))
    return 0


if __name__ == "__main__":
    sys.exit(main())
