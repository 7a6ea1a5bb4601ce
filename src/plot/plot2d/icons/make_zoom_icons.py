#!/usr/bin/env python3
"""Draws the zoom tool icons (16 x 16) and writes them as XPM arrays into
ZoomToolIcons.inc. Run it again after changing a drawing:
    python3 make_zoom_icons.py > ../ZoomToolIcons.inc
"""

W = H = 16
PALETTE = {
    " ": "None",      # transparent
    "k": "#303030",   # outline
    "b": "#1f5fbf",   # arrows
    "g": "#cfe0f7",   # light fill
    "r": "#c42a2a",   # data line
}


def blank():
    return [[" "] * W for _ in range(H)]


def put(img, x, y, c):
    if 0 <= y < len(img) and 0 <= x < len(img[0]):
        img[y][x] = c


def line(img, x0, y0, x1, y1, c):
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        put(img, x0, y0, c)
        if x0 == x1 and y0 == y1:
            return
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def rect(img, x0, y0, x1, y1, c, fill=None, dashed=False):
    if fill:
        for y in range(y0 + 1, y1):
            for x in range(x0 + 1, x1):
                put(img, x, y, fill)
    for x in range(x0, x1 + 1):
        if not dashed or (x - x0) % 3 != 2:
            put(img, x, y0, c)
            put(img, x, y1, c)
    for y in range(y0, y1 + 1):
        if not dashed or (y - y0) % 3 != 2:
            put(img, x0, y, c)
            put(img, x1, y, c)


def arrow_head(img, x, y, direction, c, size=3):
    """A filled triangle whose tip is at (x, y), pointing left/right/up/down."""
    for i in range(size + 1):
        for j in range(-i, i + 1):
            if direction == "right":
                put(img, x - i, y + j, c)
            elif direction == "left":
                put(img, x + i, y + j, c)
            elif direction == "down":
                put(img, x + j, y - i, c)
            else:
                put(img, x + j, y + i, c)


def h_arrows(img, inward, y=8, c="b"):
    if inward:  # -> | <-
        line(img, 0, y, 5, y, c)
        arrow_head(img, 6, y, "right", c)
        line(img, 10, y, 15, y, c)
        arrow_head(img, 9, y, "left", c)
        line(img, 7, 3, 7, 13, "k")
        line(img, 8, 3, 8, 13, "k")
    else:  # <- | ->
        line(img, 1, y, 14, y, c)
        arrow_head(img, 0, y, "left", c)
        arrow_head(img, 15, y, "right", c)
        line(img, 7, 4, 7, 12, "k")
        line(img, 8, 4, 8, 12, "k")


def transpose(img):
    return [[img[x][y] for x in range(W)] for y in range(H)]


def zigzag(img, c="r"):
    pts = [(3, 10), (5, 6), (7, 9), (9, 4), (11, 11), (12, 7)]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        line(img, x0, y0, x1, y1, c)


def zoom_in_x():
    img = blank()
    h_arrows(img, inward=True)
    return img


def zoom_out_x():
    img = blank()
    h_arrows(img, inward=False)
    return img


def zoom_box():
    img = blank()
    rect(img, 1, 1, 14, 11, "k", fill="g", dashed=True)
    line(img, 8, 12, 14, 12, "b")
    arrow_head(img, 14, 14, "down", "b", 2)
    line(img, 4, 6, 11, 6, "b")
    line(img, 7, 3, 7, 9, "b")
    line(img, 8, 3, 8, 9, "b")
    return img


def pan():
    img = blank()
    line(img, 2, 7, 13, 7, "b")
    line(img, 2, 8, 13, 8, "b")
    line(img, 7, 2, 7, 13, "b")
    line(img, 8, 2, 8, 13, "b")
    for x, y, d in ((0, 7, "left"), (0, 8, "left"), (15, 7, "right"), (15, 8, "right"),
                    (7, 0, "up"), (8, 0, "up"), (7, 15, "down"), (8, 15, "down")):
        arrow_head(img, x, y, d, "b", 2)
    rect(img, 6, 6, 9, 9, "k", fill="g")
    return img


def autoscale():
    img = blank()
    for (x, y, dx, dy) in ((0, 0, 1, 1), (15, 0, -1, 1), (0, 15, 1, -1), (15, 15, -1, -1)):
        line(img, x, y, x + 4 * dx, y, "k")
        line(img, x, y, x, y + 4 * dy, "k")
    zigzag(img)
    return img


def autoscale_width():
    img = blank()
    line(img, 0, 2, 0, 13, "k")
    line(img, 15, 2, 15, 13, "k")
    line(img, 2, 14, 13, 14, "b")
    arrow_head(img, 1, 14, "left", "b", 1)
    arrow_head(img, 14, 14, "right", "b", 1)
    zigzag(img)
    return img


def autoscale_height():
    img = blank()
    line(img, 2, 0, 13, 0, "k")
    line(img, 2, 15, 13, 15, "k")
    line(img, 14, 2, 14, 13, "b")
    arrow_head(img, 14, 1, "up", "b", 1)
    arrow_head(img, 14, 14, "down", "b", 1)
    zigzag(img)
    return img


ICONS = [
    ("zoom_in_x", zoom_in_x()),
    ("zoom_in_y", transpose(zoom_in_x())),
    ("zoom_box", zoom_box()),
    ("zoom_out_x", zoom_out_x()),
    ("zoom_out_y", transpose(zoom_out_x())),
    ("pan", pan()),
    ("autoscale", autoscale()),
    ("autoscale_width", autoscale_width()),
    ("autoscale_height", autoscale_height()),
]


def print_xpm(name, img, palette):
    """Prints one drawing as a C array of XPM lines named <name>_xpm."""
    used = sorted({c for row in img for c in row})
    print(f"static const char* const {name}_xpm[] = {{")
    print(f'    "{len(img[0])} {len(img)} {len(used)} 1",')
    for c in used:
        print(f'    "{c} c {palette[c]}",')
    for row in img:
        print(f'    "{"".join(row)}",')
    print("};")


def main():
    print("// Written by icons/make_zoom_icons.py: the zoom tools' own 16 x 16 drawings.")
    for name, img in ICONS:
        print_xpm(name, img, PALETTE)


if __name__ == "__main__":
    main()
