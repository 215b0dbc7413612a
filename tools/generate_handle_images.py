#!/usr/bin/env python3
"""Draws the two pictures the selection handles show.

Writes 10 x 10 RGBA PNG files into annotation/resources/ (or the folder given as the first
argument) with the standard library only, so the committed images can be made again bit for bit:

    rotate_10x10.png   a round arrow: the centre-top handle turns the selection
    delete_10x10.png   a cross on a red disc: the top-right handle deletes the selection
"""
import os
import sys

from png_raster import arc, band, disc, png_bytes, render

SIZE = 10
SAMPLES = 4  # supersampling per axis


def triangle(p, q, r):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])
    def inside(x, y):
        s1, s2, s3 = side(p, q, x, y), side(q, r, x, y), side(r, p, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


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
            out.write(png_bytes(SIZE, SIZE, render(SIZE, SIZE, layers(), SAMPLES)))


if __name__ == "__main__":
    main()
