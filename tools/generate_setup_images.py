#!/usr/bin/env python3
"""Draws the setup program's pictures.

    tools/generate_setup_images.py [resource folder]

The default folder is setup/resources/ of this tree. It writes, with the standard library only,
so the committed pictures can be made again bit for bit:

    icon/Tessivane/<a|b|c>/<name>.png   the skin pictures, one look per folder (the edition
                                        chooses the letter): the settings panel's step pictures
                                        and their icons, its buttons, the About logo and the
                                        status pictures "disconn", "pen" and "VQPen"
    icon/Tessivane/<a|b|c>/Touch.ico    the touch-mode status picture, an icon file holding one
                                        32 x 32 image in 32-bit BMP form
    <name>.png                          the named pictures: popup buttons and icons, the display
                                        items, the exit item, the calibration step pictures

Re-run this script after changing it and commit its output together with it; a test compares
the two.
"""
import math
import os
import struct
import sys

sys.dont_write_bytecode = True  # nothing is left in tools/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_raster import arc, band, box, disc, png_bytes, polygon, render, ring  # noqa: E402
from png_raster import rounded_rect as rounded  # noqa: E402

SAMPLES = 3

# Accent colours of the three skins: blue, green, orange.
SKINS = {
    "a": {"accent": (40, 110, 210, 255), "light": (150, 190, 240, 255), "dark": (20, 50, 110, 255)},
    "b": {"accent": (30, 150, 110, 255), "light": (150, 220, 190, 255), "dark": (15, 75, 55, 255)},
    "c": {"accent": (225, 120, 30, 255), "light": (245, 200, 150, 255), "dark": (120, 60, 10, 255)},
}
WHITE = (255, 255, 255, 255)
GREY = (120, 120, 120, 255)
DARK = (50, 50, 50, 255)
GREEN = (40, 170, 70, 255)
RED = (200, 50, 40, 255)
AMBER = (235, 170, 20, 255)


# ---- Shapes ----------------------------------------------------------------------------------

def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def mirrored(shape, width):
    """The shape flipped left to right in a picture of that width."""
    return lambda x, y: shape(width - x, y)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def lines(points, half_width):
    return union(*[band(*points[i], *points[i + 1], half_width) for i in range(len(points) - 1)])


def crosshair(cx, cy, r, width):
    return union(ring(cx, cy, r, width), band(cx - r * 1.5, cy, cx + r * 1.5, cy, width / 2),
                 band(cx, cy - r * 1.5, cx, cy + r * 1.5, width / 2))


def check_mark(x0, y0, s, half_width):
    return lines([(x0, y0 + s * 0.5), (x0 + s * 0.35, y0 + s * 0.85), (x0 + s, y0)], half_width)


def cross(cx, cy, s, half_width):
    return union(band(cx - s, cy - s, cx + s, cy + s, half_width), band(cx - s, cy + s, cx + s, cy - s, half_width))


def pen_shape(s):
    """A pen from the top right to a tip at the bottom left, in an s x s square."""
    k = s / 22.0
    body = polygon([(15 * k, 2 * k), (20 * k, 7 * k), (8 * k, 19 * k), (3 * k, 14 * k)])
    tip = polygon([(3 * k, 14 * k), (8 * k, 19 * k), (1.5 * k, 20.5 * k)])
    return body, tip


def monitor(w, h):
    screen = minus(rounded(1, 2, w - 1, h - 5, 1.5), box(2.5, 3.5, w - 2.5, h - 6.5))
    stand = union(box(w / 2 - 1, h - 5, w / 2 + 1, h - 2.5), box(w / 2 - 3.5, h - 2.5, w / 2 + 3.5, h - 1.5))
    return union(screen, stand)


def plain_button(fill, edge):
    """A rounded button face with a thin darker edge and nothing on it."""
    return [(edge, rounded(0.5, 0.5, 71.5, 29.5, 6)), (fill, rounded(1.5, 1.5, 70.5, 28.5, 5))]


# ---- Pictures: name -> (width, height, layers) -------------------------------------------------

def skin_pictures(c):
    accent, light, dark = c["accent"], c["light"], c["dark"]
    pics = {}

    def step_bar(w, h):
        return [(light, rounded(0.5, 0.5, w - 0.5, h - 0.5, 8)), (accent, minus(rounded(0.5, 0.5, w - 0.5, h - 0.5, 8),
                                                                                rounded(2, 2, w - 2, h - 2, 7)))]

    def step_icon(symbol):
        return [(accent, disc(20, 20, 19)), (WHITE, symbol)]

    pics["S1_3"] = (240, 90) + (step_bar(240, 90),)
    pics["S2_2"] = (240, 60) + (step_bar(240, 60),)
    pics["S3_2"] = (240, 60) + (step_bar(240, 60),)
    pics["S4_2"] = (240, 60) + (step_bar(240, 60),)
    pics["S5_3"] = (240, 90) + (step_bar(240, 90),)
    pics["S1_3_1"] = (40, 40, step_icon(crosshair(20, 20, 7, 2.2)))
    body, tip = pen_shape(40)
    pics["S2_2_1"] = (40, 40, step_icon(polygon([(21, 9), (31, 19), (19, 31), (9, 21)])))
    pics["S3_2_1"] = (40, 40, step_icon(union(ring(20, 20, 11, 2), band(9, 20, 31, 20, 1),
                                              lambda x, y: abs(((x - 20) / 5.0) ** 2 + ((y - 20) / 11.0) ** 2 - 1)
                                              <= 0.2)))
    pics["S4_2_1"] = (40, 40, step_icon(union(*[arc(12, 28, r, 2.2, 270, 360) for r in (6, 12, 18)],
                                              disc(12, 28, 2.5))))
    pics["S5_3_1"] = (40, 40, step_icon(lines([(10, 16), (10, 10), (16, 10)], 1.2)) +
                      [(WHITE, lines([(24, 10), (30, 10), (30, 16)], 1.2)),
                       (WHITE, lines([(30, 24), (30, 30), (24, 30)], 1.2)),
                       (WHITE, lines([(16, 30), (10, 30), (10, 24)], 1.2))])
    # A plain button: the program draws its title over it.
    pics["btn-ok-n"] = (72, 30, plain_button(accent, dark))
    pics["win-close-s-r"] = (20, 20, [(dark, disc(10, 10, 9.5)), (WHITE, cross(10, 10, 4, 1.1))])
    pics["win-close-s-l"] = (20, 20, [(dark, disc(10, 10, 9.5)), (WHITE, band(5, 10, 15, 10, 1.1))])
    # The input-source button's face: its title ("HDMI 1") is drawn over it.
    pics["Source"] = (72, 30, plain_button(accent, dark))
    pics["About"] = (96, 96, [(accent, disc(48, 48, 46)), (light, ring(48, 48, 40, 3)),
                              (WHITE, disc(48, 28, 6)), (WHITE, rounded(42, 40, 54, 74, 4))])
    pics["disconn"] = (22, 22, [(GREY, union(box(4, 9, 9, 13), band(1, 11, 4, 11, 1))),
                                (GREY, union(box(13, 9, 18, 13), band(18, 11, 21, 11, 1),
                                             band(10, 9.5, 13, 9.5, 0.6), band(10, 12.5, 13, 12.5, 0.6))),
                                (RED, band(5, 18, 17, 4, 1.2))])
    pics["desktop-bubble-small"] = (16, 16, [(accent, union(rounded(1, 1, 15, 11, 3),
                                                            polygon([(4, 10), (8, 10), (4, 15)]))),
                                             (WHITE, union(disc(5, 6, 1.1), disc(8, 6, 1.1), disc(11, 6, 1.1)))])
    body, tip = pen_shape(22)
    pics["pen"] = (22, 22, [(accent, body), (dark, tip)])
    pics["VQPen"] = (22, 22, [(dark, body), (accent, tip), (light, band(14, 4, 18, 8, 1))])
    return pics


def touch_icon(c):
    accent, dark = c["accent"], c["dark"]
    finger = union(rounded(12, 4, 20, 22, 4), rounded(8, 16, 24, 29, 6))
    return (32, 32, [(accent, ring(16, 10, 8, 1.5)), (dark, finger), (WHITE, disc(16, 8, 1.8))])


def calibration_hint(pen):
    """The hint beside the first calibration target (which sits to its left, level with y 47):
    a pointer to the target, the target tapped with a finger (touch operation) or the pen (pen
    operation), and the grid of nine targets with the first one lit. The view shows the left
    157 of its 168 columns."""
    panel = [(WHITE, union(rounded(14, 8, 154, 98, 10), polygon([(2, 47), (16, 36), (16, 58)]))),
             (GREY, minus(rounded(14, 8, 154, 98, 10), rounded(15.5, 9.5, 152.5, 96.5, 9)))]
    target = [(RED, crosshair(48, 56, 11, 2.5)), (RED, disc(48, 56, 2.5))]
    if pen:
        body, tip = pen_shape(44)
        moved = [(GREEN, lambda x, y: body(x - 46, y - 13)), (DARK, lambda x, y: tip(x - 46, y - 13))]
    else:
        finger = union(rounded(50, 18, 62, 52, 6), rounded(56, 40, 86, 70, 10))
        moved = [(DARK, finger), (WHITE, disc(56, 24, 2))]
    grid = [((RED if (r, c) == (0, 0) else GREY), disc(106 + 18 * c, 35 + 18 * r, 5))
            for r in range(3) for c in range(3)]
    return (168, 105, panel + target + moved + grid)


def named_pictures():
    accent, light = (40, 110, 210, 255), (150, 190, 240, 255)
    pics = {
        # Plain buttons: the popup draws "OK", "Cancel" or another title over them.
        "btn-cancel-n": (72, 30, plain_button(GREY, DARK)),
        "btn-ok-n": (72, 30, plain_button(accent, (20, 50, 110, 255))),
        "icon-popup-warning": (40, 40, [(AMBER, polygon([(20, 2), (38, 36), (2, 36)])),
                                        (DARK, rounded(18.5, 12, 21.5, 27, 1.5)), (DARK, disc(20, 31.5, 1.8))]),
        "ins-popup-ico-start-h": (120, 40, [(GREEN, rounded(0.5, 0.5, 119.5, 39.5, 10)),
                                            (WHITE, polygon([(52, 10), (72, 20), (52, 30)]))]),
        "ins-ico-done": (40, 40, [(GREEN, disc(20, 20, 19)), (WHITE, check_mark(11, 13, 18, 2))]),
        "extendedScreen": (16, 16, [(DARK, monitor(16, 16)), (accent, box(9, 4.5, 12.5, 8))]),
        "mainScreen": (16, 16, [(DARK, monitor(16, 16)), (accent, box(3.5, 4.5, 7, 8))]),
        "ico-desktop-exit": (16, 16, [(DARK, arc(8, 9, 5.5, 1.6, 0, 240)), (DARK, arc(8, 9, 5.5, 1.6, 300, 360)),
                                      (DARK, band(8, 1.5, 8, 8, 0.9))]),
        "select-bar-popup": (200, 30, [(light, rounded(0.5, 0.5, 199.5, 29.5, 6)),
                                       (accent, polygon([(182, 12), (192, 12), (187, 18)]))]),
        "onpop": (40, 20, [(GREEN, rounded(0.5, 0.5, 39.5, 19.5, 9.5)), (WHITE, disc(30, 10, 7.5))]),
        "offpop": (40, 20, [(GREY, rounded(0.5, 0.5, 39.5, 19.5, 9.5)), (WHITE, disc(10, 10, 7.5))]),
        "on1pop": (40, 20, [(accent, rounded(0.5, 0.5, 39.5, 19.5, 9.5)), (WHITE, disc(30, 10, 7.5))]),
        "ins-ico-calibrate-p": (48, 48, [(RED, crosshair(24, 24, 10, 2.5)), (RED, disc(24, 24, 2.5))]),
        # The settings panel's picture buttons: the camera-assisted calibration (a camera
        # looking at a target), restoring the defaults (an arrow turning back) and the
        # installer's notice (a spanner).
        "ins-ico-camera-calibrate": (32, 32, [(accent, rounded(0.5, 0.5, 31.5, 31.5, 6)),
                                              (WHITE, union(rounded(4, 9, 18, 21, 2), polygon([(17, 12), (22, 9),
                                                                                              (22, 21), (17, 18)]))),
                                              (WHITE, crosshair(25, 22, 4, 1.4))]),
        "ico-restore-defaults": (32, 32, [(accent, rounded(0.5, 0.5, 31.5, 31.5, 6)),
                                          (WHITE, mirrored(union(arc(16, 16, 8.5, 2.2, 60, 360),
                                                                 polygon([(20.5, 4.5), (27.5, 9.5), (19.5, 13.5)])),
                                                           32))]),
        "ico-installer": (32, 32, [(accent, rounded(0.5, 0.5, 31.5, 31.5, 6)),
                                   (WHITE, band(10, 22, 19, 13, 2.2)),
                                   (WHITE, minus(disc(21, 11, 5.5), union(box(20, 4, 28, 10), disc(21, 11, 1.8))))]),
    }
    pics["ins-stp-6"] = calibration_hint(pen=False)
    pics["ins-stp-6-1"] = calibration_hint(pen=True)
    # The calibration target's pictures. The button sits with its centre on the target's point
    # and the user taps the cross drawn there, so every one of them draws the red cross at its
    # centre. Around it a ring of four quarters tells the camera-assisted calibration's stage:
    # "-i" has the quarters before i done (green) and quarter i next (grey); "-i-1" has quarter
    # i being measured (amber); "-i-2" has it done. "ins-ico-calibrate-4" also marks the pen
    # held on the target.
    def stage(quarters):
        ring_parts = [(colour, arc(24, 24, 20, 3, 90 * k + 6, 90 * (k + 1) - 6)) for k, colour in enumerate(quarters)]
        return (48, 48, ring_parts + [(RED, crosshair(24, 24, 10, 2.5)), (RED, disc(24, 24, 2.5))])

    for i in range(1, 5):
        before = [GREEN] * (i - 1)
        after = [GREY] * (4 - i)
        pics["ins-ico-calibrate-%d" % i] = stage(before + [GREY] + after)
        pics["ins-ico-calibrate-%d-1" % i] = stage(before + [AMBER] + after)
        pics["ins-ico-calibrate-%d-2" % i] = stage(before + [GREEN] + after)
    return pics


# ---- Files -----------------------------------------------------------------------------------

def png_file(width, height, layers):
    return png_bytes(width, height, render(width, height, layers, SAMPLES))


def ico_file(width, height, layers):
    """An icon file with one image in 32-bit BMP form (BGRA rows bottom up, then an empty AND mask)."""
    rows = render(width, height, layers, SAMPLES)
    pixels = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            pixels += bytes((b, g, r, a))
    mask_row = ((width + 31) // 32) * 4
    mask = bytes(mask_row * height)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + bytes(pixels) + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def outputs():
    """Relative path -> file contents."""
    files = {}
    for letter, colours in SKINS.items():
        folder = "icon/Tessivane/%s/" % letter
        for name, picture in skin_pictures(colours).items():
            files[folder + name + ".png"] = png_file(*picture)
        files[folder + "Touch.ico"] = ico_file(*touch_icon(colours))
    for name, picture in named_pictures().items():
        files[name + ".png"] = png_file(*picture)
    return files


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, "..", "setup", "resources")
    for relative, data in outputs().items():
        path = os.path.join(out, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
