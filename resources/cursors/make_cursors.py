#!/usr/bin/env python3
"""Draws the five screen cursors of the viewer as 32 x 32 PNGs (black outline, white
fill, transparent elsewhere) and writes their hot spots to hotspots.txt. Run it in this
folder after changing a picture: python3 make_cursors.py"""
import math
import os
import struct
import zlib

SIZE = 32
CLEAR, BLACK, WHITE = (0, 0, 0, 0), (0, 0, 0, 255), (255, 255, 255, 255)


class Picture:
    def __init__(self):
        self.px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def set(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c=BLACK, width=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = round(x0 + (x1 - x0) * i / n)
            y = round(y0 + (y1 - y0) * i / n)
            for dx in range(width):
                for dy in range(width):
                    self.set(x + dx - width // 2, y + dy - width // 2, c)

    def rect(self, x0, y0, x1, y1, fill=WHITE, edge=BLACK):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, edge if x in (x0, x1) or y in (y0, y1) else fill)

    def polygon(self, pts, fill=WHITE, edge=BLACK):
        for y in range(SIZE):
            xs = []
            for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                if (ay <= y < by) or (by <= y < ay):
                    xs.append(ax + (y - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(math.ceil(a), math.floor(b) + 1):
                    self.set(x, y, fill)
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            self.line(ax, ay, bx, by, edge)

    def circle(self, cx, cy, r, c=BLACK):
        for i in range(360):
            a = math.radians(i)
            self.set(round(cx + r * math.cos(a)), round(cy + r * math.sin(a)), c)

    def png(self):
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.px)
        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def hand():
    p = Picture()
    # Four fingers, the thumb and the palm.
    for i, top in enumerate((6, 3, 4, 7)):
        x = 10 + i * 4
        p.rect(x, top, x + 4, 17)
    p.polygon([(4, 14), (7, 12), (11, 17), (10, 20)])
    p.rect(10, 15, 26, 27)
    for i in range(1, 4):
        p.line(10 + i * 4, 15, 10 + i * 4, 18, WHITE)
    return p, (16, 4)


def help_arrow():
    p = Picture()
    p.polygon([(1, 1), (1, 20), (6, 15), (10, 23), (13, 22), (9, 14), (16, 14)])
    # A question mark beside the arrow.
    for (x0, y0, x1, y1) in ((19, 5, 21, 3), (21, 3, 25, 3), (25, 3, 27, 5), (27, 5, 27, 8),
                             (27, 8, 23, 11), (23, 11, 23, 14)):
        p.line(x0, y0, x1, y1, BLACK, 2)
    p.rect(22, 17, 24, 19, BLACK)
    return p, (1, 1)


def cross():
    p = Picture()
    p.line(15, 2, 15, 29, WHITE, 3)
    p.line(2, 15, 29, 15, WHITE, 3)
    p.line(15, 2, 15, 29)
    p.line(2, 15, 29, 15)
    return p, (15, 15)


def cross_circle():
    p, hot = cross()
    p.circle(15, 15, 8, WHITE)
    p.circle(15, 15, 7)
    p.circle(15, 15, 9)
    return p, hot


def pliers():
    p = Picture()
    # Two handles that cross at a pivot; the jaws meet at the top left.
    arms = ((3, 5, 15, 13), (15, 13, 29, 19), (5, 3, 13, 15), (13, 15, 19, 29))
    for x0, y0, x1, y1 in arms:
        p.line(x0, y0, x1, y1, BLACK, 4)
    for x0, y0, x1, y1 in arms:
        p.line(x0, y0, x1, y1, WHITE, 2)
    p.circle(14, 14, 2)
    return p, (3, 3)


CURSORS = {"HAND": hand, "HILFEPFEIL": help_arrow, "KREUZ": cross, "KREUZKREIS": cross_circle, "ZANGE": pliers}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    lines = []
    for name, draw in CURSORS.items():
        picture, (hx, hy) = draw()
        with open(os.path.join(here, name + ".png"), "wb") as f:
            f.write(picture.png())
        lines.append(f"{name} {hx} {hy}")
    with open(os.path.join(here, "hotspots.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
