#!/usr/bin/env python3
"""Writes the bone-model files of the test fixtures and of the shipped data.

Every model here is made from numbers in this script: nothing comes from any
other program. Run from the tree's root:

    python3 tools/gen/gen_models.py

KBM layout (little-endian): a 28-byte header, attachment records (88 bytes),
box records (100 bytes), node records (108 bytes plus their keys) and mesh
records (304 bytes plus vertices of 60 bytes and triangles: indices, then
neighbours, 4 bytes each).
"""
import math
import os
import struct
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def name(text, size=32):
    data = text.encode("ascii")
    assert len(data) <= size
    return data + b"\0" * (size - len(data))


def node_record(node_name, parent, position, rotation, position_keys, rotation_keys):
    """position_keys: [(x, y, z, time)], rotation_keys: [(rx, ry, rz, time)] in radians."""
    keys = b"".join(struct.pack("<4f", *k) for k in position_keys)
    rkeys = b"".join(struct.pack("<4f", *k) for k in rotation_keys)
    size = 108 + len(keys) + len(rkeys)
    head = name(node_name) + name(parent) + struct.pack("<3f3f", *position, *rotation)
    head += struct.pack("<hh4xii", len(position_keys), len(rotation_keys), 108, 108 + len(keys))
    head += struct.pack("<i", size)
    assert len(head) == 108
    return head + keys + rkeys


def mesh_record(mesh_name, shader, vertices, triangles, neighbours):
    """vertices: [(position, normal, uv, node)]."""
    vdata = b""
    for position, normal, uv, node in vertices:
        # Three vectors: normal, binormal, tangent (the reader's order).
        vdata += struct.pack("<3f3f3f3f2fh2x", *position, *normal, 0, 1, 0, 1, 0, 0, *uv, node)
    tdata = b"".join(struct.pack("<3i", *t) for t in triangles)
    tdata += b"".join(struct.pack("<3i", *n) for n in neighbours)
    size = 304 + len(vdata) + len(tdata)
    head = name(mesh_name) + name(shader, 256)
    head += struct.pack("<hhiii", len(triangles), len(vertices), 304, 304 + len(vdata), size)
    assert len(head) == 304
    return head + vdata + tdata


def kbm(attachments, boxes, nodes, meshes):
    """attachments: [(name, node, position, rotation)], boxes: [(name, node, v0, v1, v2)]."""
    adata = b"".join(name(a) + name(n) + struct.pack("<3f3f", *p, *r) for a, n, p, r in attachments)
    bdata = b"".join(name(b) + name(n) + struct.pack("<3f3f3f", *v0, *v1, *v2) for b, n, v0, v1, v2 in boxes)
    ndata = b"".join(nodes)
    mdata = b"".join(meshes)
    attachment_at = 28
    box_at = attachment_at + len(adata)
    node_at = box_at + len(bdata)
    mesh_at = node_at + len(ndata)
    header = b"KBM1" + struct.pack("<hhhhiiii", len(attachments), len(boxes), len(meshes), len(nodes),
                                   attachment_at, box_at, mesh_at, node_at)
    return header + adata + bdata + ndata + mdata


def minimal_model():
    """Two nodes, one mesh of six vertices bound out of order, one attachment, one box.

    The root's keys at times {0, 10} (positions) and {10, 20} (rotations) give
    three frames with flags 1, 3 and 2; frame 1 moves the root by +3 in x.
    """
    nodes = [
        node_record("Root", "", (0, 0, 0), (0, 0, 0),
                    [(0, 0, 0, 0.0), (3, 0, 0, 10.0)], [(0, 0, 0, 10.0), (0, 0.5, 0, 20.0)]),
        node_record("Arm", "root", (2, 1, 0), (0, 0, 0.5), [], []),
    ]
    file_nodes = [1, -1, 0, 1, 0, -1]
    vertices = []
    for i, node in enumerate(file_nodes):
        vertices.append(((float(i), 0.5 * i + 1.0, -float(i)), (0, 0, 1), (0.1 * i, 0.5 * (i % 2) + 0.05 * i), node))
    triangles = [(0, 1, 2), (2, 3, 4), (4, 5, 0), (1, 3, 5)]
    neighbours = [(7, 8, 9), (10, 11, 12), (13, 14, 15), (-1, -1, -1)]
    mesh = mesh_record("Body", "", vertices, triangles, neighbours)
    attachments = [("hand", "arm", (2.5, 1.0, 0.0), (0, 0, 0))]
    boxes = [("hit", "root", (-1, -1, -1), (1, 2, 1), (0, 0, 0))]
    return kbm(attachments, boxes, nodes, [mesh])


MINIMAL_KBA = """# animations of the minimal model
num_animations 2
num_combos 1
animation "Walk Cycle" root 0 2 1 2 0.5   # the name is quoted: one token
animation idle ARM 0 0 0 0 1
animation extra root 0 1 0 0 1
combo both 2 "walk cycle" idle
"""


def box_vertices(centre, half, node, v_offset=0.0):
    """A closed box of 24 vertices and 12 triangles, counter-clockwise from outside."""
    cx, cy, cz = centre
    hx, hy, hz = half
    faces = [  # (normal, right, up)
        ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
        ((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
        ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
    ]
    vertices, triangles = [], []
    for n, r, u in faces:
        base = len(vertices)
        for su, sv, uv in ((-1, 1, (0, 1)), (-1, -1, (0, 0)), (1, -1, (1, 0)), (1, 1, (1, 1))):
            p = tuple(c + h * (nn + su * rr + sv * uu) for c, h, nn, rr, uu in zip(centre, half, n, r, u))
            vertices.append((p, n, (uv[0], uv[1] + v_offset), node))
        triangles += [(base, base + 1, base + 3), (base + 1, base + 2, base + 3)]
    return vertices, triangles


def walker_model():
    """The shipped sample: a torso on the root and an arm that swings."""
    nodes = [
        node_record("torso", "", (0, 0, 0), (0, 0, 0), [(0, 0, 0, 0.0), (0, 1, 0, 10.0)], []),
        node_record("arm", "torso", (3, 4, 0), (0, 0, 0),
                    [], [(0, 0, 0, 0.0), (0, 0, -0.8, 10.0), (0, 0, 0, 20.0)]),
    ]
    torso_v, torso_t = box_vertices((0, 0, 0), (2, 5, 1.5), 0)
    arm_v, arm_t = box_vertices((4.5, 2, 0), (1, 3, 1), 1)
    vertices = torso_v + arm_v
    triangles = torso_t + [(a + 24, b + 24, c + 24) for a, b, c in arm_t]
    neighbours = [(-1, -1, -1)] * len(triangles)
    mesh = mesh_record("walker", "", vertices, triangles, neighbours)
    attachments = [("hand", "arm", (4.5, -1, 0), (0, 0, 0))]
    return kbm(attachments, [], nodes, [mesh])


WALKER_KBA = """# the sample walker's animations
num_animations 2
num_combos 1
animation raise arm 0 1 0 0 10
animation bob torso 0 1 0 0 10
combo wave 2 raise bob
"""


# --- 3DS: chunks of (id, length including the 6-byte head, body) -------------

def chunk(cid, body):
    return struct.pack("<HI", cid, 6 + len(body)) + body


def mesh_3ds(mesh_name, points, texels, faces, material):
    """points: z-up (x, y, z); faces: (a, b, c) point indices."""
    parts = chunk(0x4110, struct.pack("<H", len(points)) + b"".join(struct.pack("<3f", *p) for p in points))
    if texels is not None:
        parts += chunk(0x4140, struct.pack("<H", len(texels)) + b"".join(struct.pack("<2f", *t) for t in texels))
    if faces:
        body = struct.pack("<H", len(faces)) + b"".join(struct.pack("<4H", a, b, c, 7) for a, b, c in faces)
        group = material.encode("ascii") + b"\0" + struct.pack("<H", len(faces))
        group += b"".join(struct.pack("<H", f) for f in range(len(faces)))
        body += chunk(0x4130, group)
        parts += chunk(0x4120, body)
    return chunk(0x4000, mesh_name.encode("ascii") + b"\0" + chunk(0x4100, parts))


def file_3ds(meshes, materials):
    editor = chunk(0x3D3E, struct.pack("<I", 3))
    for material in materials:
        editor += chunk(0xAFFF, chunk(0xA000, material.encode("ascii") + b"\0"))
    editor += b"".join(meshes)
    return chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)) + chunk(0x3D3D, editor))


QUAD_POINTS = [(-1, 0, -1), (1, 0, -1), (1, 0, 1), (-1, 0, 1)]  # upright in z-up: faces -y
QUAD_TEXELS = [(0, 0), (1, 0), (1, 1), (0, 1)]


def prop_3ds():
    """A panel with a material and a point (1, 2, 3) to show the axis change, plus a mesh with no faces."""
    panel = mesh_3ds("Panel", QUAD_POINTS + [(1, 2, 3)], QUAD_TEXELS + [(0.5, 0.5)], [(0, 1, 2), (0, 2, 3)],
                     "props/panel")
    empty = mesh_3ds("Empty", [(5, 5, 5), (6, 5, 5), (5, 6, 5)], [(0, 0), (1, 0), (0, 1)], [], "")
    return file_3ds([panel, empty], ["props/panel"])


def crate_3ds():
    """The shipped prop: a 4-unit crate standing on the ground, z-up as 3DS files are."""
    vertices, triangles = box_vertices((0, 0, 2), (2, 2, 2), 0)
    points = [p for p, _, _, _ in vertices]
    texels = [uv for _, _, uv, _ in vertices]
    return file_3ds([mesh_3ds("Crate", points, texels, triangles, "props/crate")], ["props/crate"])


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("ascii"))


def main():
    write("tests/fixtures/models/minimal.kbm", minimal_model())
    write("tests/fixtures/models/minimal.kba", MINIMAL_KBA)
    write("tests/fixtures/models/noanims.kbm", minimal_model())
    write("data/models/walker.kbm", walker_model())
    write("data/models/walker.kba", WALKER_KBA)
    write("tests/fixtures/models/prop.3ds", prop_3ds())
    write("tests/fixtures/models/mismatch.3ds",
          file_3ds([mesh_3ds("Short", QUAD_POINTS, QUAD_TEXELS[:3], [(0, 1, 2)], "")], []))
    write("tests/fixtures/models/badindex.3ds",
          file_3ds([mesh_3ds("Good", QUAD_POINTS, QUAD_TEXELS, [(0, 1, 2)], ""),
                    mesh_3ds("Bad", QUAD_POINTS, QUAD_TEXELS, [(0, 1, 9)], "")], []))
    write("tests/fixtures/models/notexels.3ds", file_3ds([mesh_3ds("Bare", QUAD_POINTS, None, [(0, 1, 2)], "")], []))
    # Python's zipfile writes the archive: the reader must take what the world makes.
    with zipfile.ZipFile(os.path.join(ROOT, "tests/fixtures/models/archived.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        entry = zipfile.ZipInfo("zipped/prop.3ds", date_time=(2020, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(entry, prop_3ds())
    write("data/models/crate.3ds", crate_3ds())


if __name__ == "__main__":
    main()
