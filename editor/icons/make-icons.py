#!/usr/bin/env python3
"""Draws the sign-in buttons' provider logos into this folder as 8-bit RGBA PNGs.

Plain shapes in each provider's colours, at the sizes the editor expects; run
it again only to change a logo. Uses nothing beyond the standard library:
every shape is sampled 4 x 4 times per pixel for smooth edges.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUB = 4


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(width, height, shade):
    """shade(x, y) -> (r, g, b, a) or None at a sample point; averaged per pixel."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    c = shade(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    if c is not None:
                        a = c[3] / 255.0
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(alpha * 255)))
        rows.append(row)
    return rows


def hexcolour(value, alpha=255):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, alpha)


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


# Discord: a rounded controller-like face with two eyes cut out.
def discord(body):
    def shade(x, y):
        inside = (in_rounded_rect(x, y, 40, 60, 488, 330, 120)
                  or in_ellipse(x, y, 110, 300, 70, 70)
                  or in_ellipse(x, y, 418, 300, 70, 70))
        if not inside:
            return None
        if in_ellipse(x, y, 180, 210, 45, 52) or in_ellipse(x, y, 348, 210, 45, 52):
            return None
        return body
    return render(528, 400, shade)


# GitHub: a disc with a cat's head and ears cut out.
def github(body):
    cx, cy = 147.0, 144.0

    def in_ear(x, y, tip_x, base_left, base_right):
        if y < 40 or y > 120:
            return False
        t = (y - 40) / 80.0
        left = tip_x + (base_left - tip_x) * t
        right = tip_x + (base_right - tip_x) * t
        return left <= x <= right

    def shade(x, y):
        if not in_ellipse(x, y, cx, cy, 144, 144):
            return None
        head = in_ellipse(x, y, cx, 140, 78, 66)
        ears = in_ear(x, y, 88, 80, 130) or in_ear(x, y, 206, 164, 214)
        neck = 180 <= y <= 288 and abs(x - cx) <= 30
        if head or ears or neck:
            return None
        return body
    return render(294, 288, shade)


# Google: a four-coloured G.
def google():
    red, yellow, green, blue = hexcolour(0xEA4335), hexcolour(0xFBBC05), hexcolour(0x34A853), hexcolour(0x4285F4)
    cx, cy, outer, inner = 64.0, 64.0, 58.0, 36.0

    def shade(x, y):
        dx, dy = x - cx, y - cy
        dist = math.hypot(dx, dy)
        bar = cx <= x <= cx + outer and cy - 11 <= y <= cy + 11
        if bar:
            return blue
        if not (inner <= dist <= outer):
            return None
        angle = math.degrees(math.atan2(-dy, dx)) % 360.0
        if angle < 40 or angle >= 360:
            return None                     # the G's open mouth, above the bar
        if angle < 145:
            return red
        if angle < 215:
            return yellow
        if angle < 320:
            return green
        return blue
    return render(128, 128, shade)


# Microsoft: four squares, then the word in a 5 x 7 pixel font.
GLYPHS = {
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
    "c": ["00000", "00000", "01110", "10000", "10000", "10001", "01110"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "s": ["00000", "00000", "01111", "10000", "01110", "00001", "11110"],
    "f": ["00110", "01001", "01000", "11100", "01000", "01000", "01000"],
    "t": ["01000", "01000", "11100", "01000", "01000", "01001", "00110"],
}


def microsoft(word_colour):
    squares = [((0, 0), hexcolour(0xF25022)), ((21, 0), hexcolour(0x7FBA00)),
               ((0, 21), hexcolour(0x00A4EF)), ((21, 21), hexcolour(0xFFB900))]
    text = "Microsoft"
    cell, left, top = 3, 52, 10

    def shade(x, y):
        for (sx, sy), colour in squares:
            if sx <= x < sx + 20 and sy <= y < sy + 20:
                return colour
        gx = int((x - left) // cell)
        gy = int((y - top) // cell)
        if x >= left and 0 <= gy < 7:
            index, column = divmod(gx, 6)
            if index < len(text) and column < 5 and GLYPHS[text[index]][gy][column] == "1":
                return word_colour
        return None
    return render(215, 41, shade)


def main():
    white = hexcolour(0xFFFFFF)
    outputs = {
        "discord-light.png": (528, 400, discord(hexcolour(0x5865F2))),
        "discord-dark.png": (528, 400, discord(white)),
        "github-light.png": (294, 288, github(hexcolour(0x24292F))),
        "github-dark.png": (294, 288, github(white)),
        "google.png": (128, 128, google()),
        "microsoft-light.png": (215, 41, microsoft(hexcolour(0x737373))),
        "microsoft-dark.png": (215, 41, microsoft(white)),
    }
    for name, (width, height, pixels) in outputs.items():
        write_png(os.path.join(HERE, name), width, height, pixels)
        print("wrote", name)


if __name__ == "__main__":
    main()
