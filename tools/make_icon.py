#!/usr/bin/env python3
"""Draw Brenk's window icon procedurally and write assets/icon.png.

The icon shows the avatar: a round dark body with a short thick arm whose
round hand presses down on a light ledge, on a red background.

Output: 124 x 121 pixels, 8-bit RGBA, non-interlaced, exactly 876 bytes.
Only the python3 standard library is used (zlib, struct). The output is
deterministic: the same script always writes the same bytes.
"""

import math
import os
import struct
import zlib

WIDTH = 124
HEIGHT = 121
TARGET_SIZE = 876

BACKGROUND = (255, 24, 31)
AVATAR = (18, 10, 25)
LEDGE = (244, 236, 222)

# Geometry (pixel units, pixel centres at +0.5).
BODY_C, BODY_R = (46.0, 80.0), 34.0
HAND_C, HAND_R = (92.0, 36.0), 13.5
ARM_A, ARM_B, ARM_R = BODY_C, HAND_C, 8.5
LEDGE_BOX = (90.0, 49.5, 124.0, 63.0)  # x0, y0, x1, y1

# Anti-aliasing coverage is quantised to this many steps: fewer distinct
# edge colours keep the image small enough for the byte budget.
AA_STEPS = 5


def sd_circle(p, c, r):
    return math.hypot(p[0] - c[0], p[1] - c[1]) - r


def sd_capsule(p, a, b, r):
    pax, pay = p[0] - a[0], p[1] - a[1]
    bax, bay = b[0] - a[0], b[1] - a[1]
    h = (pax * bax + pay * bay) / (bax * bax + bay * bay)
    h = min(1.0, max(0.0, h))
    return math.hypot(pax - bax * h, pay - bay * h) - r


def sd_box(p, box):
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2, (y1 - y0) / 2
    dx, dy = abs(p[0] - cx) - hx, abs(p[1] - cy) - hy
    outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
    return outside + min(max(dx, dy), 0.0)


def coverage(d):
    c = min(1.0, max(0.0, 0.5 - d))
    return round(c * AA_STEPS) / AA_STEPS


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def draw():
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            p = (x + 0.5, y + 0.5)
            col = BACKGROUND
            col = mix(col, LEDGE, coverage(sd_box(p, LEDGE_BOX)))
            d = min(sd_circle(p, BODY_C, BODY_R),
                    sd_circle(p, HAND_C, HAND_R),
                    sd_capsule(p, ARM_A, ARM_B, ARM_R))
            col = mix(col, AVATAR, coverage(d))
            row += bytes(col) + b"\xff"
        rows.append(bytes(row))
    return rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(ftype, row, prev, bpp=4):
    out = bytearray([ftype])
    for i, v in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if ftype == 0:
            pred = 0
        elif ftype == 1:
            pred = a
        elif ftype == 2:
            pred = b
        elif ftype == 3:
            pred = (a + b) // 2
        else:
            pred = paeth(a, b, c)
        out.append((v - pred) & 0xFF)
    return bytes(out)


def compress(data):
    co = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY)
    return co.compress(data) + co.flush()


def encode(rows):
    """Try several per-row filter choices; return the smallest zlib stream."""
    zero = bytes(WIDTH * 4)
    options = []
    for y, row in enumerate(rows):
        prev = rows[y - 1] if y else zero
        options.append([filter_row(f, row, prev) for f in range(5)])

    candidates = []
    for f in range(5):  # one filter for every row
        candidates.append(b"".join(opt[f] for opt in options))
    # Minimum sum of absolute differences heuristic.
    candidates.append(b"".join(
        min(opt, key=lambda r: sum(v if v < 128 else 256 - v for v in r[1:]))
        for opt in options))
    # Greedy: choose each row's filter by the compressed size so far.
    data = b""
    for opt in options:
        data = min((data + r for r in opt), key=lambda d: len(compress(d)))
    candidates.append(data)

    return min((compress(c) for c in candidates), key=len)


def chunk(kind, payload):
    body = kind + payload
    return (struct.pack(">I", len(payload)) + body
            + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))


def build():
    rows = draw()
    idat = encode(rows)
    ihdr = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    tail = chunk(b"IDAT", idat) + chunk(b"IEND", b"")
    size = len(head) + len(tail)
    if size > TARGET_SIZE:
        raise SystemExit("icon is %d bytes, over %d: simplify the drawing"
                         % (size, TARGET_SIZE))
    if size < TARGET_SIZE:
        # Pad with an ancillary tEXt chunk (12 bytes of chunk overhead).
        text = b"Software\0brenk make_icon"
        need = TARGET_SIZE - size - 12
        if need < len(text):
            # Too little room for the text chunk: drop characters of the text
            # (an empty-valued tEXt needs at least keyword + NUL = 9 bytes).
            if need < 9:
                raise SystemExit("cannot pad %d bytes with a tEXt chunk"
                                 % (TARGET_SIZE - size))
            text = text[:need]
        text += b" " * (need - len(text))
        head += chunk(b"tEXt", text)
    return head + tail


def main():
    png = build()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "assets", "icon.png")
    with open(out, "wb") as f:
        f.write(png)
    assert os.path.getsize(out) == TARGET_SIZE, os.path.getsize(out)
    print("wrote %s (%d bytes)" % (out, len(png)))


if __name__ == "__main__":
    main()
