#!/usr/bin/env python3
"""Draws the pictures of the annotation program's shell.

Writes RGBA PNG files into annotation/resources/ (or the folder given as the first argument)
with the standard library only, so the committed images can be made again bit for bit:

    cursor_pen.png            24 x 24 pen cursor, the tip at the hot spot (0, 0)
    status_<tool>.png         24 x 24 status pictures of the eight tools; "status_select" is
                              also the select cursor, its arrow tip at the hot spot (8, 6)
    eraser_cursor_<w>.png     eraser cursors for the pen widths 2, 4, 6, 8, 10 and 20: a ring as
                              wide as the eraser cuts (twice its width: 16, 32, 48, 64, 80, 110)
                              centred on the hot spot in the middle of the picture
    toolbar_<name>.png        24 x 24 tool-bar buttons (light drawings for the dark bars)
    shape_<name>.png          24 x 24 buttons of the shape panel
    BG IMG/*.png              plain background pictures for the white board
"""
import math
import os
import sys

from png_raster import arc, band, box, disc, png_bytes, polygon, render, ring

SAMPLES = 4  # supersampling per axis of the small pictures


# ---- Shapes: each is a test inside(x, y) in the picture's own units -------------------------


def frame(x0, y0, x1, y1, width):
    outer, inner = box(x0, y0, x1, y1), box(x0 + width, y0 + width, x1 - width, y1 - width)
    return lambda x, y: outer(x, y) and not inner(x, y)


def outline(points, half_width):
    bands = [band(*points[i], *points[(i + 1) % len(points)], half_width) for i in range(len(points))]
    return lambda x, y: any(b(x, y) for b in bands)


def sector(cx, cy, r, start_deg, end_deg):
    def inside(x, y):
        if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return start_deg <= a < end_deg
    return inside


# ---- Colours ------------------------------------------------------------------------------------

WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
LIGHT = (235, 235, 240, 255)
DARK = (40, 40, 44, 255)
RED = (225, 35, 35, 255)
GREEN = (30, 180, 60, 255)
BLUE = (30, 90, 235, 255)
YELLOW = (255, 230, 0, 255)
MARKER = (255, 230, 0, 170)
PINK = (245, 150, 170, 255)
GREY = (150, 150, 155, 255)


# ---- Drawings in a 24 x 24 space -------------------------------------------------------------

def pen(colour):
    # A pen lying from the top right to the bottom left, its tip at the bottom left.
    return [(colour, band(19, 5, 8, 16, 3.0)),
            (LIGHT, band(20.5, 3.5, 18.5, 5.5, 2.2)),
            (colour, polygon([(5.2, 15.6), (8.4, 18.8), (3.0, 21.0)]))]


def arrow(tip_x, tip_y, scale=1.0):
    s = scale
    points = [(0, 0), (0, 14), (3.5, 10.8), (6, 16), (8, 15), (5.6, 10), (10, 10)]
    return [(tip_x + px * s, tip_y + py * s) for px, py in points]


def mouse():
    return [(BLACK, outline(arrow(8, 4), 1.2)), (WHITE, polygon(arrow(8, 4)))]


def marker():
    return [(MARKER, band(18, 6, 6, 18, 4.5)), (YELLOW, band(19.5, 4.5, 17.5, 6.5, 2.5))]


def shapes():
    return [(LIGHT, ring(9, 9, 5.5, 1.6)), (LIGHT, frame(11, 11, 21, 21, 1.6))]


def eraser():
    body = [(4, 15), (13, 6), (20, 13), (11, 22)]
    return [(PINK, polygon(body)), (LIGHT, polygon([(4, 15), (8.5, 10.5), (15.5, 17.5), (11, 22)])),
            (DARK, outline(body, 0.5))]


def select():
    dashes = []
    for i in range(4):
        dashes.append((LIGHT, box(3 + i * 4.5, 3, 5.5 + i * 4.5, 4.2)))
        dashes.append((LIGHT, box(3, 3 + i * 4.5, 4.2, 5.5 + i * 4.5)))
    return dashes + [(BLACK, outline(arrow(10, 8, 0.85), 1.1)), (WHITE, polygon(arrow(10, 8, 0.85)))]


def undo():
    return [(LIGHT, arc(13, 13, 6.5, 2.2, 180, 450 - 90)),
            (LIGHT, arc(13, 13, 6.5, 2.2, 0, 90)),
            (LIGHT, polygon([(2.5, 13), (10.5, 13), (6.5, 8)]))]


def clear():
    return [(RED, band(6, 6, 18, 18, 1.8)), (RED, band(18, 6, 6, 18, 1.8)), (LIGHT, frame(3, 3, 21, 21, 1.2))]


def page(up):
    tip, base = (5.0, 13.0) if up else (19.0, 11.0)
    bar_y = (17.5, 19.5) if up else (4.5, 6.5)
    return [(LIGHT, polygon([(12, tip), (19, base), (5, base)] if up else [(12, tip), (5, base), (19, base)])),
            (LIGHT, box(6, bar_y[0], 18, bar_y[1]))]


def whiteboard():
    return [(WHITE, box(3, 4, 21, 17)), (GREY, frame(3, 4, 21, 17, 1.0)), (LIGHT, band(12, 17, 8, 22, 0.9)),
            (LIGHT, band(12, 17, 16, 22, 0.9))]


def picture():
    return [(WHITE, box(3, 5, 21, 19)), (GREY, frame(3, 5, 21, 19, 1.0)),
            (GREEN, polygon([(4, 18), (10, 10), (15, 16), (17, 13), (20, 18)])), (YELLOW, disc(16, 9, 2))]


def no_picture():
    return picture() + [(RED, band(4, 21, 20, 3, 1.4))]


def save():
    return [(LIGHT, band(12, 3, 12, 13, 1.4)), (LIGHT, polygon([(7, 11), (17, 11), (12, 17)])),
            (LIGHT, box(4, 18, 20, 20.5)), (LIGHT, box(4, 14, 6, 20.5)), (LIGHT, box(18, 14, 20, 20.5))]


def printer():
    return [(WHITE, box(7, 3, 17, 9)), (LIGHT, box(3, 9, 21, 17)), (DARK, box(7, 13, 17, 14)),
            (WHITE, box(7, 14, 17, 21)), (GREY, frame(7, 14, 17, 21, 0.8))]


def keyboard():
    keys = [(DARK, box(5 + i * 3, 9, 6.8 + i * 3, 10.8)) for i in range(5)]
    keys += [(DARK, box(6.5 + i * 3, 12, 8.3 + i * 3, 13.8)) for i in range(4)]
    return [(LIGHT, box(2, 7, 22, 18))] + keys + [(DARK, box(7, 15, 17, 16.3))]


def settings():
    teeth = [(LIGHT, disc(12 + 7.5 * math.cos(math.radians(a)), 12 + 7.5 * math.sin(math.radians(a)), 2.0))
             for a in range(0, 360, 45)]
    return teeth + [(LIGHT, ring(12, 12, 5, 3.4))]


def exit_():
    return [(RED, arc(12, 13, 7, 2.4, 0, 240)), (RED, arc(12, 13, 7, 2.4, 300, 360)),
            (RED, band(12, 3, 12, 12, 1.3))]


def colour_wheel():
    colours = [RED, (255, 150, 0, 255), YELLOW, GREEN, BLUE, (160, 60, 220, 255)]
    return [(c, sector(12, 12, 9, i * 60, (i + 1) * 60)) for i, c in enumerate(colours)] + [(DARK, ring(12, 12, 9, 0.8))]


SHAPE_LINE = 1.0

SHAPE_PICTURES = {
    "shape_circle": lambda: [(WHITE, ring(12, 12, 8, 2 * SHAPE_LINE))],
    "shape_rectangle": lambda: [(WHITE, frame(4, 6, 20, 18, 2 * SHAPE_LINE))],
    "shape_righttriangle": lambda: [(WHITE, outline([(5, 4), (5, 20), (20, 20)], SHAPE_LINE))],
    "shape_isosceles": lambda: [(WHITE, outline([(12, 4), (21, 20), (3, 20)], SHAPE_LINE))],
    "shape_line": lambda: [(WHITE, band(4, 20, 20, 4, SHAPE_LINE))],
}

TOOLBAR_PICTURES = {
    "toolbar_mouse": mouse,
    "toolbar_red": lambda: pen(RED),
    "toolbar_green": lambda: pen(GREEN),
    "toolbar_blue": lambda: pen(BLUE),
    "toolbar_marker": marker,
    "toolbar_shape": shapes,
    "toolbar_eraser": eraser,
    "toolbar_select": select,
    "toolbar_undo": undo,
    "toolbar_clear": clear,
    "toolbar_pageup": lambda: page(True),
    "toolbar_pagedown": lambda: page(False),
    "toolbar_whiteboard": whiteboard,
    "toolbar_background": picture,
    "toolbar_nobackground": no_picture,
    "toolbar_save": save,
    "toolbar_print": printer,
    "toolbar_keyboard": keyboard,
    "toolbar_settings": settings,
    "toolbar_exit": exit_,
    "toolbar_color": colour_wheel,
}


def badge(layers):
    # Status pictures: the tool's drawing on a dark disc, readable on light and dark panels.
    return [(DARK, disc(12, 12, 11.5))] + layers


STATUS_PICTURES = {
    "status_mouse": lambda: badge(mouse()),
    "status_red": lambda: badge(pen(RED)),
    "status_green": lambda: badge(pen(GREEN)),
    "status_blue": lambda: badge(pen(BLUE)),
    "status_marker": lambda: badge(marker()),
    "status_shape": lambda: badge(shapes()),
    "status_eraser": lambda: badge(eraser()),
    # Also the select cursor: the arrow's tip is the hot spot (8, 6).
    "status_select": lambda: [(BLACK, outline(arrow(8, 6, 1.0), 1.2)), (WHITE, polygon(arrow(8, 6, 1.0)))],
}


def cursor_pen():
    # The tip at (0, 0), the pen rising to the bottom right.
    return [(BLACK, band(0.5, 0.5, 4, 4, 1.6)), (BLACK, band(4, 4, 20, 20, 3.6)), (WHITE, band(5, 5, 19.5, 19.5, 2.2)),
            (BLACK, polygon([(0, 0), (6.5, 3.2), (3.2, 6.5)]))]


# Eraser cursors: the eraser's width for each pen width. The eraser cuts every stroke whose
# line passes within its width of the pointer, so the ring's outer edge has a radius of that
# width; the picture has one pixel of room around the ring and its hot spot in the middle.
ERASER_WIDTHS = {2: 8, 4: 16, 6: 24, 8: 32, 10: 40, 20: 55}
ERASER_CURSORS = {pen: ((width + 1, width + 1), 2 * width) for pen, width in ERASER_WIDTHS.items()}


def eraser_cursor(hot, diameter):
    (hx, hy), r = hot, diameter / 2
    return [(BLACK, ring(hx, hy, r - 0.75, 1.5)), (WHITE, ring(hx, hy, r - 2.0, 1.0))]


# ---- Background pictures --------------------------------------------------------------------

BG_WIDTH, BG_HEIGHT = 1280, 800


def background(kind):
    rows = []
    for y in range(BG_HEIGHT):
        row = bytearray()
        for x in range(BG_WIDTH):
            if kind == "grid":
                on = x % 40 == 0 or y % 40 == 0
                pixel = (190, 215, 240) if on else (255, 255, 255)
            elif kind == "ruled":
                if x == 120 or x == 121:
                    pixel = (235, 120, 120)
                elif y % 36 == 0 and y > 60:
                    pixel = (170, 200, 235)
                else:
                    pixel = (255, 253, 240)
            else:  # a soft top-to-bottom gradient
                t = y / (BG_HEIGHT - 1)
                pixel = (round(232 - 40 * t), round(240 - 25 * t), 250)
            row += bytes(pixel + (255,))
        rows.append(bytes(row))
    return rows


BACKGROUNDS = {"Grid.png": "grid", "Ruled Paper.png": "ruled", "Soft Blue.png": "gradient"}


def write(folder, name, width, height, rows):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(png_bytes(width, height, rows))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "annotation", "resources")
    os.makedirs(folder, exist_ok=True)
    small = {"cursor_pen": cursor_pen}
    small.update(STATUS_PICTURES)
    small.update(TOOLBAR_PICTURES)
    small.update(SHAPE_PICTURES)
    for name, layers in small.items():
        write(folder, name + ".png", 24, 24, render(24, 24, layers(), SAMPLES))
    for width, (hot, diameter) in ERASER_CURSORS.items():
        side_x, side_y = round(hot[0] * 2), round(hot[1] * 2)
        write(folder, "eraser_cursor_%d.png" % width, side_x, side_y,
              render(side_x, side_y, eraser_cursor(hot, diameter), samples=3))
    backgrounds = os.path.join(folder, "BG IMG")
    os.makedirs(backgrounds, exist_ok=True)
    for name, kind in BACKGROUNDS.items():
        write(backgrounds, name, BG_WIDTH, BG_HEIGHT, background(kind))


if __name__ == "__main__":
    main()
