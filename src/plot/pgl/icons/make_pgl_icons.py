#!/usr/bin/env python3
"""Draws the OpenGL plot's own tool icons (the picker, zoom in and out, the
three rotations, save and print) and writes them as XPM arrays into
PglToolIcons.inc. The zoom, pan and autoscale tools share the 2-D plot's
icons. It draws with the 2-D plot's icon helpers. Run it again after
changing a drawing:
    python3 make_pgl_icons.py > ../PglToolIcons.inc
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "plot2d", "icons"))
import make_zoom_icons as z  # noqa: E402

PALETTE = dict(z.PALETTE)
PALETTE.update({"w": "#ffffff", "d": "#8a8a8a"})


def blank(size=16):
    return [[" "] * size for _ in range(size)]


put = z.put
line = z.line


def fill(img, x0, y0, x1, y1, c):
    """Fills the rectangle from (x0, y0) to (x1, y1), both included."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(img, x, y, c)


def circle(img, cx, cy, r, c, start=0, end=360):
    for deg in range(start, end):
        a = math.radians(deg)
        put(img, int(round(cx + r * math.cos(a))), int(round(cy - r * math.sin(a))), c)


ARROW = [
    "k         ",
    "kk        ",
    "kgk       ",
    "kggk      ",
    "kgggk     ",
    "kggggk    ",
    "kgggggk   ",
    "kggggggk  ",
    "kgggggggk ",
    "kggggkkkkk",
    "kggkgk    ",
    "kgk kgk   ",
    "kk  kgk   ",
    "k    kgk  ",
    "     kgk  ",
    "      k   ",
]


def picker():
    img = blank()
    for y, row in enumerate(ARROW):
        for x, ch in enumerate(row):
            if ch != " ":
                put(img, 3 + x, y, ch)
    return img


def magnifier(sign):
    img = blank()
    circle(img, 6, 6, 5, "k")
    for y in range(2, 11):
        for x in range(2, 11):
            if (x - 6) ** 2 + (y - 6) ** 2 < 16:
                put(img, x, y, "g")
    line(img, 10, 10, 14, 14, "k")
    line(img, 11, 10, 15, 14, "k")
    line(img, 3, 6, 9, 6, "b")
    if sign == "+":
        line(img, 6, 3, 6, 9, "b")
    return img


LETTERS = {
    "X": ["k...k", ".k.k.", "..k..", ".k.k.", "k...k"],
    "Y": ["k...k", ".k.k.", "..k..", "..k..", "..k.."],
    "Z": ["kkkkk", "...k.", "..k..", ".k...", "kkkkk"],
}


def rotate(letter):
    img = blank(24)
    circle(img, 12, 12, 9, "b", 30, 330)
    # the arrow head at the open end
    for i in range(4):
        line(img, 19 - i, 7 - i, 19 + i, 7 - i, "b")
    for row, text in enumerate(LETTERS[letter]):
        for col, ch in enumerate(text):
            if ch == "k":
                put(img, 10 + col, 10 + row, "k")
    return img


def save():
    img = blank()
    fill(img, 1, 1, 14, 14, "b")
    fill(img, 4, 2, 11, 6, "w")
    fill(img, 3, 9, 12, 14, "g")
    line(img, 9, 3, 9, 5, "k")
    line(img, 10, 3, 10, 5, "k")
    return img


def printer():
    img = blank()
    fill(img, 4, 1, 11, 5, "w")
    z.rect(img, 4, 1, 11, 6, "k")
    fill(img, 1, 6, 14, 11, "d")
    z.rect(img, 1, 6, 14, 11, "k")
    fill(img, 4, 10, 11, 14, "w")
    z.rect(img, 4, 10, 11, 14, "k")
    line(img, 5, 12, 10, 12, "d")
    put(img, 12, 8, "r")
    return img


ICONS = [
    ("pgl_picker", picker()),
    ("pgl_zoom_in", magnifier("+")),
    ("pgl_zoom_out", magnifier("-")),
    ("pgl_rotate_x", rotate("X")),
    ("pgl_rotate_y", rotate("Y")),
    ("pgl_rotate_z", rotate("Z")),
    ("pgl_save", save()),
    ("pgl_print", printer()),
]


def main():
    print("// Written by icons/make_pgl_icons.py: the OpenGL plot's own tool drawings.")
    for name, img in ICONS:
        z.print_xpm(name, img, PALETTE)


if __name__ == "__main__":
    main()
