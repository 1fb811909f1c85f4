#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz corpora whose formats have no
fixture small enough or varied enough: WAV chunk layouts, BSP lump
directories and dock layout documents. The other seeds are copies of
tests/fixtures and data files. Run from anywhere; rewrites its files in
corpus/<target>/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def chunk(tag, body):
    pad = b"\0" if len(body) % 2 else b""
    return tag + struct.pack("<I", len(body)) + body + pad


def wav(chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fmt(channels, rate, bits, tag=1):
    align = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits))


def square(frames, channels, bits):
    out = bytearray()
    for i in range(frames):
        for _ in range(channels):
            high = (i // 8) % 2
            if bits == 8:
                out.append(0xc0 if high else 0x40)
            else:
                out += struct.pack("<h", 8000 if high else -8000)
    return bytes(out)


def smpl(loops):
    # manufacturer .. sampler data (28 bytes), loop count at 28, then loop records.
    head = struct.pack("<7I", 0, 0, 45351, 60, 0, 0, 0) + struct.pack("<2I", loops, 0)
    return chunk(b"smpl", head + b"".join(struct.pack("<6I", 0, 0, 0, 63, 0, 0) for _ in range(loops)))


write("wav", "mono8.wav", wav([fmt(1, 11025, 8), chunk(b"data", square(64, 1, 8))]))
write("wav", "stereo16-loop.wav", wav([fmt(2, 22050, 16), chunk(b"LIST", b"INFOISFT\x04\0\0\0ours"),
                                        chunk(b"data", square(32, 2, 16)), smpl(1)]))
write("wav", "odd-chunk-then-data.wav", wav([chunk(b"junk", b"\x01\x02\x03"), fmt(1, 8000, 16),
                                              chunk(b"data", square(16, 1, 16))]))
write("wav", "not-pcm-then-pcm.wav", wav([fmt(1, 8000, 4, tag=2), chunk(b"data", b"\x11" * 8), fmt(1, 8000, 8),
                                           chunk(b"data", square(16, 1, 8))]))

BSP_RECORDS = {1: 72, 7: 40, 10: 44, 11: 4, 13: 104}


def bsp(counts):
    directory = [(0, 0)] * 17
    body = b""
    at = 8 + 17 * 8
    for lump, count in sorted(counts.items()):
        length = BSP_RECORDS.get(lump, 8) * count
        directory[lump] = (at + len(body), length)
        body += bytes((lump * 7 + i) & 0xff for i in range(length))
    return b"IBSP" + struct.pack("<i", 46) + b"".join(struct.pack("<ii", *entry) for entry in directory) + body


write("bsp", "empty-lumps.bsp", bsp({}))
write("bsp", "every-lump.bsp", bsp({1: 1, 7: 1, 10: 3, 11: 3, 13: 1, 4: 2}))

WINDOWS = ["Console Frame", "Properties", "Systems", "Particle Graph"]
HOSTS = [("TopHost", 64), ("BottomHost", 128), ("LeftHost", 300), ("RightHost", 64)]


def layout(docked, shown=(1, 1, 1, 1)):
    """docked: window index -> host name; windows in a host in index order."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<wxDockit>",
             "  <stream_version>wxDocking-Stream-v1.0</stream_version>",
             "  <window_count>4</window_count>", "  <host_count>4</host_count>", "  <windows>"]
    for i, name in enumerate(WINDOWS):
        host = docked.get(i)
        lines += [f"    <window_{i}>", f"      <name>{name}</name>",
                  f"      <corner_x>{32 * (i + 1)}</corner_x>", f"      <corner_y>{32 * (i + 1)}</corner_y>",
                  "      <width>320</width>", "      <height>240</height>",
                  f"      <shown>{shown[i]}</shown>", f"      <docked>{1 if host else 0}</docked>",
                  f"      <dockarea>{150 if host else 0}</dockarea>", f"      <dockhost>{host or 'none'}</dockhost>",
                  f"    </window_{i}>"]
    lines.append("  </windows>")
    lines.append("  <hosts>")
    for h, (name, area) in enumerate(HOSTS):
        members = [WINDOWS[i] for i in sorted(docked) if docked[i] == name]
        lines += [f"    <host_{h}>", f"      <name>{name}</name>", f"      <host_area>{area}</host_area>",
                  "      <panel_area>600</panel_area>", f"      <window_count>{len(members)}</window_count>"]
        lines += [f"      <dockwin_{j}>{member}</dockwin_{j}>" for j, member in enumerate(members)]
        lines.append(f"    </host_{h}>")
    lines += ["  </hosts>", "</wxDockit>", ""]
    return "\n".join(lines)


write("layout", "floating.xml", layout({}))
write("layout", "docked-left-bottom.xml", layout({0: "BottomHost", 1: "LeftHost", 2: "LeftHost", 3: "BottomHost"}))
write("layout", "docked-every-side.xml", layout({0: "TopHost", 1: "RightHost", 2: "LeftHost", 3: "BottomHost"},
                                                 shown=(1, 0, 1, 0)))
