#!/usr/bin/python3
"""Draws the pictures of the main window: its icon and the four tool-bar
tools ("New", "Open", "Record", "Stop"). The PNG files are kept in the
repository and built into the program; run this (Debian's python3 with
python3-pil) only to change them."""
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
RED = (200, 20, 20, 255)
PAPER = (250, 250, 245, 255)
FOLD = (190, 190, 180, 255)
FOLDER = (230, 180, 60, 255)
FOLDER_EDGE = (140, 100, 20, 255)


def picture(size, draw_fn):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(image))
    image.save(os.path.join(HERE, draw_fn.__name__ + ".png"), optimize=True)


def frame_icon(d):
    # The deprivation wheel (black rim, white drum) with a red turning arrow.
    d.ellipse((2, 2, 29, 29), fill=BLACK)
    d.ellipse((6, 6, 25, 25), fill=WHITE)
    d.arc((9, 9, 22, 22), start=200, end=500, fill=RED, width=3)
    d.polygon([(21, 5), (27, 13), (17, 13)], fill=RED)
    d.ellipse((14, 14, 17, 17), fill=BLACK)


def tool_new(d):
    d.polygon([(3, 1), (10, 1), (13, 4), (13, 14), (3, 14)], fill=PAPER, outline=BLACK)
    d.polygon([(10, 1), (10, 4), (13, 4)], fill=FOLD, outline=BLACK)


def tool_open(d):
    d.rectangle((1, 4, 6, 6), fill=FOLDER, outline=FOLDER_EDGE)
    d.rectangle((1, 6, 13, 13), fill=FOLDER, outline=FOLDER_EDGE)
    d.polygon([(3, 8), (15, 8), (13, 13), (1, 13)], fill=(245, 205, 90, 255), outline=FOLDER_EDGE)


def tool_record(d):
    d.ellipse((2, 2, 13, 13), fill=RED, outline=(120, 0, 0, 255))


def tool_stop(d):
    d.rectangle((3, 3, 12, 12), fill=(40, 40, 40, 255), outline=BLACK)


for size, fn in ((32, frame_icon), (16, tool_new), (16, tool_open), (16, tool_record), (16, tool_stop)):
    picture(size, fn)
