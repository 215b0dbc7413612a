#!/usr/bin/env python3
"""Draws the corner icons that graphics show for an audio note and a link.

Writes 16 x 16 RGBA PNG files into annotation/resources/ (or the folder given as the first
argument) using only the standard library, so the committed images can be made again
bit for bit:

    Object-Audio-Play.png     a speaker: the graphic has an audio note
    Object-Audio-Playing.png  a speaker with sound waves: the note is playing
    Object-URL-Link.png       two chain links: the graphic has a link
"""
import math
import os
import sys

from png_raster import png_bytes, polygon, render, rounded_rect

SIZE = 16
SAMPLES = 4  # supersampling per axis


def arc_band(cx, cy, radius, width, start_deg, end_deg):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - radius) > width / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx))
        return start_deg <= a <= end_deg
    return inside


def ring_rect(x0, y0, x1, y1, r, width):
    outer = rounded_rect(x0, y0, x1, y1, r)
    inner = rounded_rect(x0 + width, y0 + width, x1 - width, y1 - width, max(r - width, 0.01))
    return lambda x, y: outer(x, y) and not inner(x, y)


def rotated(shape, cx, cy, degrees):
    c, s = math.cos(math.radians(-degrees)), math.sin(math.radians(-degrees))
    def inside(x, y):
        dx, dy = x - cx, y - cy
        return shape(cx + dx * c - dy * s, cy + dx * s + dy * c)
    return inside


BADGE = (250, 250, 250, 235)
BADGE_EDGE = (90, 90, 90, 255)
SPEAKER = (40, 40, 40, 255)
PLAYING = (30, 140, 60, 255)
LINK = (30, 90, 200, 255)


def badge():
    return [(BADGE_EDGE, rounded_rect(0.5, 0.5, 15.5, 15.5, 3.0)),
            (BADGE, rounded_rect(1.5, 1.5, 14.5, 14.5, 2.2))]


def speaker(color):
    return [(color, rounded_rect(3.0, 6.0, 5.5, 10.0, 0.5)),
            (color, polygon([(5.0, 6.0), (8.5, 3.5), (8.5, 12.5), (5.0, 10.0)]))]


def audio_play():
    return badge() + speaker(SPEAKER)


def audio_playing():
    waves = [(PLAYING, arc_band(8.5, 8.0, 2.6, 1.2, -50, 50)),
             (PLAYING, arc_band(8.5, 8.0, 4.8, 1.2, -50, 50))]
    return badge() + speaker(PLAYING) + waves


def url_link():
    left = rotated(ring_rect(2.0, 5.5, 9.5, 10.5, 2.5, 1.5), 8.0, 8.0, -45)
    right = rotated(ring_rect(6.5, 5.5, 14.0, 10.5, 2.5, 1.5), 8.0, 8.0, -45)
    return badge() + [(LINK, left), (LINK, right)]


ICONS = {
    "Object-Audio-Play.png": audio_play,
    "Object-Audio-Playing.png": audio_playing,
    "Object-URL-Link.png": url_link,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "annotation", "resources")
    os.makedirs(folder, exist_ok=True)
    for name, layers in ICONS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(png_bytes(SIZE, SIZE, render(SIZE, SIZE, layers(), SAMPLES)))


if __name__ == "__main__":
    main()
