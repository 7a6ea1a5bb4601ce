#!/usr/bin/python3
"""Draws the pictures the shared widgets hold: the About box logo, the four
pop-out notebook tools and the two window-shade signs. The PNG files are kept
in the repository and built into the program; run this (Debian's python3 with
python3-pil) only to change them."""
import math
import os

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))


def save(image, name):
    image.save(os.path.join(HERE, name), optimize=True)


def icon(draw_fn, size=16):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(image))
    return image


FRAME = (40, 60, 110, 255)
TITLE = (80, 130, 210, 255)
PANE = (245, 248, 255, 255)
ACCENT = (210, 90, 20, 255)


def window(d, box):
    """A small window: outline, title bar, light client area."""
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=PANE, outline=FRAME)
    d.rectangle((x0, y0, x1, y0 + 2), fill=TITLE, outline=FRAME)


def tool_popout(d):
    window(d, (0, 5, 10, 15))
    # Arrow leaving the window towards the upper right.
    d.line((6, 9, 14, 1), fill=ACCENT, width=2)
    d.polygon([(15, 0), (9, 0), (15, 6)], fill=ACCENT)


def tool_popin(d):
    # A tab on top of a window.
    d.rectangle((1, 2, 7, 5), fill=TITLE, outline=FRAME)
    d.rectangle((1, 5, 14, 14), fill=PANE, outline=FRAME)
    d.line((2, 5, 6, 5), fill=PANE)
    d.rectangle((3, 8, 12, 12), outline=(150, 165, 200, 255))


def screen(d):
    d.rectangle((1, 2, 14, 12), fill=PANE, outline=FRAME)
    d.rectangle((6, 13, 9, 13), fill=FRAME)
    d.rectangle((4, 14, 11, 14), fill=FRAME)


def tool_fullscreen(d):
    screen(d)
    # Brackets at the four corners, pointing outwards.
    for (x, y, dx, dy) in ((3, 4, 1, 1), (12, 4, -1, 1), (3, 10, 1, -1), (12, 10, -1, -1)):
        d.line((x, y, x + 2 * dx, y), fill=ACCENT)
        d.line((x, y, x, y + 2 * dy), fill=ACCENT)


def tool_restore(d):
    screen(d)
    # Notches at the middle of the four sides, pointing inwards.
    d.line((7, 3, 8, 3), fill=ACCENT)
    d.line((7, 4, 8, 4), fill=ACCENT)
    d.line((7, 10, 8, 10), fill=ACCENT)
    d.line((7, 11, 8, 11), fill=ACCENT)
    d.line((2, 7, 3, 7), fill=ACCENT)
    d.line((12, 7, 13, 7), fill=ACCENT)
    d.line((2, 6, 2, 8), fill=ACCENT)
    d.line((13, 6, 13, 8), fill=ACCENT)


def shade(d, plus):
    d.rectangle((0, 0, 8, 8), fill=(255, 255, 255, 255), outline=(110, 110, 110, 255))
    d.line((2, 4, 6, 4), fill=(0, 0, 0, 255))
    if plus:
        d.line((4, 2, 4, 6), fill=(0, 0, 0, 255))


def logo():
    """640 x 480: a pale field (the About box writes black text on it from
    x = 225), a crescent moon over a sleeping curve at the left, and an EEG
    trace turning from wake to slow waves along the bottom."""
    scale = 2
    w, h = 640 * scale, 480 * scale
    image = Image.new("RGB", (w, h))
    top, bottom = (236, 242, 252), (198, 214, 238)
    d = ImageDraw.Draw(image)
    for y in range(h):
        t = y / (h - 1)
        d.line((0, y, w, y), fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))

    # Night disc with a crescent moon and three stars.
    cx, cy, r = 110 * scale, 120 * scale, 80 * scale
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(28, 44, 92))
    m = 52 * scale
    d.ellipse((cx - m - 6 * scale, cy - m, cx + m - 6 * scale, cy + m), fill=(250, 226, 140))
    d.ellipse((cx - m + 22 * scale, cy - m - 12 * scale, cx + m + 22 * scale, cy + m - 12 * scale), fill=(28, 44, 92))
    for sx, sy, sr in ((150, 80, 5), (165, 130, 3), (135, 165, 4)):
        sx, sy, sr = sx * scale, sy * scale, sr * scale
        d.polygon([(sx, sy - 2 * sr), (sx + sr // 2, sy - sr // 2), (sx + 2 * sr, sy), (sx + sr // 2, sy + sr // 2),
                   (sx, sy + 2 * sr), (sx - sr // 2, sy + sr // 2), (sx - 2 * sr, sy), (sx - sr // 2, sy - sr // 2)],
                  fill=(255, 244, 200))

    # "z z z" rising from the disc.
    for i, (zx, zy, zs) in enumerate(((175, 60, 16), (196, 36, 12), (212, 18, 9))):
        zx, zy, zs = zx * scale, zy * scale, zs * scale
        d.line([(zx, zy), (zx + zs, zy), (zx, zy + zs), (zx + zs, zy + zs)], fill=(60, 80, 140), width=3 * scale,
               joint="curve")

    # Trace band: fast low waves (wake) turning into slow high waves (sleep).
    band_top, band_bottom = 250 * scale, 390 * scale
    d.rounded_rectangle((20 * scale, band_top, 620 * scale, band_bottom), radius=12 * scale, fill=(250, 252, 255),
                        outline=(120, 140, 180), width=2 * scale)
    for gx in range(80, 620, 60):
        d.line((gx * scale, band_top + 4 * scale, gx * scale, band_bottom - 4 * scale), fill=(222, 230, 242),
               width=scale)
    points = []
    mid = (band_top + band_bottom) / 2
    for px in range(30 * scale, 610 * scale):
        x = (px - 30 * scale) / (580 * scale)
        sleep = 1 / (1 + math.exp(-(x - 0.5) * 14))
        fast = math.sin(px / scale * 0.55) * 0.35 + math.sin(px / scale * 1.3) * 0.2
        slow = math.sin(px / scale * 0.07) * 1.0 + math.sin(px / scale * 0.023) * 0.35
        y = (fast * (1 - sleep) * 0.8 + slow * sleep) * 45 * scale
        points.append((px, mid - y))
    d.line(points, fill=(20, 90, 170), width=3 * scale, joint="curve")

    # Epoch marks under the trace, coloured by score.
    colours = [(235, 120, 60), (235, 120, 60), (235, 120, 60), (120, 120, 200), (60, 160, 90), (60, 160, 90),
               (60, 160, 90), (60, 160, 90), (60, 160, 90), (60, 160, 90)]
    for i, colour in enumerate(colours):
        x0 = (30 + i * 58) * scale
        d.rectangle((x0 + 2 * scale, 400 * scale, x0 + 54 * scale, 408 * scale), fill=colour)

    image = image.filter(ImageFilter.SMOOTH).resize((640, 480), Image.LANCZOS)
    return image


def main():
    save(icon(tool_popout), "tool_popout.png")
    save(icon(tool_popin), "tool_popin.png")
    save(icon(tool_fullscreen), "tool_fullscreen.png")
    save(icon(tool_restore), "tool_restore.png")
    save(icon(lambda d: shade(d, False), 9), "shade_open.png")
    save(icon(lambda d: shade(d, True), 9), "shade_closed.png")
    save(logo(), "logo.png")


if __name__ == "__main__":
    main()
