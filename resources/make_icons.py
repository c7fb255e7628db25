#!/usr/bin/env python3
"""Draws Quillor's icon (a quill over a grid of pixels) into .ico files.

    make_icons.py OUT.ico SIZE

One 32-bit image per file, with its AND mask; drawn by supersampling so that
the small sizes stay smooth.
"""
import math
import struct
import sys

BACKGROUND = (0x1F, 0x4E, 0x79)   # deep blue tile
PIXELS = (0x9C, 0xC3, 0xE6)       # the bitmap grid
VANE = (0xFA, 0xF7, 0xEE)         # feather
SHAFT = (0xC8, 0x8A, 0x2E)        # quill shaft and nib


def sample(x, y):
    """Colour (r, g, b, a) at a point of the unit square, y pointing down."""
    # Rounded tile.
    r = 0.18
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    colour = BACKGROUND
    # A 3x3 grid of square "pixels" in the lower right: the bitmap that the quill writes.
    for i in range(3):
        for j in range(3):
            if (i + j) % 2 == 0:
                x0 = 0.56 + i * 0.12
                y0 = 0.56 + j * 0.12
                if x0 <= x < x0 + 0.09 and y0 <= y < y0 + 0.09:
                    colour = PIXELS
    # The quill: an axis from the nib (lower left) to the tip (upper right).
    ax, ay = 0.16, 0.86
    bx, by = 0.86, 0.12
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    t = ((x - ax) * ux + (y - ay) * uy) / length
    d = (x - ax) * -uy + (y - ay) * ux
    if 0.28 < t < 1.0:
        s = (t - 0.28) / 0.72
        width = 0.17 * math.sin(math.pi * s) ** 0.7
        # The vane is fuller on one side, as a feather is.
        if -width * 0.75 < d < width:
            colour = VANE
    if 0.0 <= t < 1.0 and abs(d) < 0.022 * (1.2 - 0.6 * t):
        colour = SHAFT
    return colour + (255,)


def render(size, ss=4):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    c = sample((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size)
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            n = ss * ss
            alpha = acc[3] / n
            if acc[3]:
                rgb = [round(acc[k] / acc[3]) for k in range(3)]
            else:
                rgb = [0, 0, 0]
            row.append((rgb[0], rgb[1], rgb[2], round(alpha)))
        rows.append(row)
    return rows


def ico(size):
    pixels = render(size)
    xor = bytearray()
    for row in reversed(pixels):  # DIB rows go bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for i, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    out, size = sys.argv[1], int(sys.argv[2])
    with open(out, 'wb') as f:
        f.write(ico(size))


if __name__ == '__main__':
    main()
