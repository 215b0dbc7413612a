"""Small raster drawing for the picture generators in this folder, standard library only.

A shape is a test inside(x, y) in the picture's own units (pixels, y downward). A picture is a
list of layers (rgba, shape) drawn back to front with source-over compositing, supersampled
per pixel, and written as an 8-bit RGBA PNG.
"""
import math
import struct
import zlib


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


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    """Even-odd fill of the closed polygon through the points."""
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                result = not result
        return result
    return inside


def render(width, height, layers, samples):
    """Rows of straight (not premultiplied) RGBA bytes."""
    rows = []
    for py in range(height):
        row = bytearray()
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    r = g = b = a = 0.0
                    for (cr, cg, cb, ca), inside in layers:
                        if inside(x, y):
                            k = ca / 255.0
                            r = cr / 255.0 * k + r * (1 - k)
                            g = cg / 255.0 * k + g * (1 - k)
                            b = cb / 255.0 * k + b * (1 - k)
                            a = k + a * (1 - k)
                    acc = [acc[0] + r, acc[1] + g, acc[2] + b, acc[3] + a]
            n = samples * samples
            alpha = acc[3] / n
            pixel = [min(255, round(acc[i] / n / alpha * 255)) for i in range(3)] if alpha > 0 else [0, 0, 0]
            row += bytes(pixel + [round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def png_bytes(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
