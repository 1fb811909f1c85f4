"""Minimal PNG writer for the data generators (standard library only).

Writes 8-bit RGBA images (colour type 6), non-interlaced. Every row gets the
filter that gives the smallest sum of absolute residuals, a cheap heuristic
that keeps soft gradients small. The output depends only on the pixels, so
running a generator twice gives the same bytes.
"""

import struct
import zlib


def _chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    if pb <= pc:
        return b
    return c


def _filter_row(row, prev, bpp):
    """Returns the filtered row (filter byte first) with the smallest residual sum."""
    n = len(row)
    candidates = []
    # 0 none
    candidates.append(bytes([0]) + bytes(row))
    # 1 sub
    out = bytearray(n)
    for i in range(n):
        left = row[i - bpp] if i >= bpp else 0
        out[i] = (row[i] - left) & 0xFF
    candidates.append(bytes([1]) + bytes(out))
    # 2 up
    out = bytearray(n)
    for i in range(n):
        out[i] = (row[i] - prev[i]) & 0xFF
    candidates.append(bytes([2]) + bytes(out))
    # 3 average
    out = bytearray(n)
    for i in range(n):
        left = row[i - bpp] if i >= bpp else 0
        out[i] = (row[i] - ((left + prev[i]) >> 1)) & 0xFF
    candidates.append(bytes([3]) + bytes(out))
    # 4 paeth
    out = bytearray(n)
    for i in range(n):
        left = row[i - bpp] if i >= bpp else 0
        upleft = prev[i - bpp] if i >= bpp else 0
        out[i] = (row[i] - _paeth(left, prev[i], upleft)) & 0xFF
    candidates.append(bytes([4]) + bytes(out))

    def cost(data):
        # residuals read as signed bytes
        return sum(v if v < 128 else 256 - v for v in data[1:])

    return min(candidates, key=cost)


def write_png(path, width, height, rgba):
    """Writes an RGBA image; rgba is width*height*4 bytes, top row first."""
    if len(rgba) != width * height * 4:
        raise ValueError("%s: expected %d bytes, got %d" % (path, width * height * 4, len(rgba)))
    stride = width * 4
    prev = bytes(stride)
    raw = bytearray()
    for y in range(height):
        row = rgba[y * stride:(y + 1) * stride]
        raw += _filter_row(row, prev, 4)
        prev = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n"
    data += _chunk(b"IHDR", header)
    data += _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += _chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)
    return len(data)
