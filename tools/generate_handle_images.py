#!/usr/bin/env python3
"""Draws the two pictures the selection handles show.

Writes 10 x 10 RGBA PNG files into annotation/resources/ (or the folder given as the first
argument) with the standard library only, so the committed images can be made again bit for bit:

    rotate_10x10.png   a round arrow: the centre-top handle turns the selection
    delete_10x10.png   a cross on a red disc: the top-right handle deletes the selection
"""
import math
import os
import struct
import sys
import zlib

SIZE = 10
SAMPLES = 4  # supersampling per axis


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def band(ax, ay, bx, by, half_width):
    def inside(x, y):
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
        return math.hypot(x - ax - t * vx, y - ay - t * vy) <= half_width
    return inside


def arc(cx, cy, radius, width, start_deg, end_deg):
    def inside(x, y):
        if abs(math.hypot(x - cx, y - cy) - radius) > width / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return start_deg <= a <= end_deg
    return inside


def triangle(p, q, r):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])
    def inside(x, y):
        s1, s2, s3 = side(p, q, x, y), side(q, r, x, y), side(r, p, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def render(layers):
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    r = g = b = a = 0.0
                    for (cr, cg, cb, ca), inside in layers:
                        if inside(x, y):
                            k = ca / 255.0
                            r = cr / 255.0 * k + r * (1 - k)
                            g = cg / 255.0 * k + g * (1 - k)
                            b = cb / 255.0 * k + b * (1 - k)
                            a = k + a * (1 - k)
                    acc = [acc[0] + r, acc[1] + g, acc[2] + b, acc[3] + a]
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            pixel = [round(acc[i] / n / alpha * 255) for i in range(3)] if alpha > 0 else [0, 0, 0]
            row += bytes(pixel + [round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def png_bytes(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


BLUE = (20, 70, 230, 255)
RED = (215, 40, 40, 255)
WHITE = (255, 255, 255, 255)


def rotate_image():
    # Three quarters of a circle, clockwise on screen, ending in an arrow head at the top.
    return [(BLUE, arc(5.0, 5.5, 3.3, 1.4, 0, 270)),
            (BLUE, triangle((4.2, 0.4), (4.2, 4.0), (7.2, 2.2)))]


def delete_image():
    return [(RED, disc(5.0, 5.0, 4.9)),
            (WHITE, band(3.0, 3.0, 7.0, 7.0, 0.75)),
            (WHITE, band(7.0, 3.0, 3.0, 7.0, 0.75))]


IMAGES = {"rotate_10x10.png": rotate_image, "delete_10x10.png": delete_image}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "annotation", "resources")
    os.makedirs(folder, exist_ok=True)
    for name, layers in IMAGES.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(png_bytes(render(layers())))


if __name__ == "__main__":
    main()
