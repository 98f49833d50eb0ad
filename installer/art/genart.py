#!/usr/bin/env python3
"""Draws the wizard's pictures as 8-bit BMP files: the two edition pictures (141 x 193) and
the button glyphs (15 x 13, a normal and a greyed image side by side, or the normal one
alone).

    genart.py OUTDIR
"""
import math
import os
import struct
import sys

# --- 8-bit BMP ---------------------------------------------------------------------------


def write_bmp8(path, width, height, palette, pixels):
    """pixels: rows top to bottom of palette indexes; palette: up to 256 (r, g, b)."""
    palette = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    stride = (width + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):
        body += bytes(row) + b"\0" * (stride - width)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(body), 3780, 3780, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + pal + body)


# --- the edition pictures ----------------------------------------------------------------

# 5 x 7 letters of the titles.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10111", "10001", "10001", "01111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    " ": ["00000"] * 7,
}


def text_mask(text, scale):
    """Set of (x, y) pixels of text in the block font, origin at its top left."""
    pts = set()
    x0 = 0
    for ch in text:
        rows = FONT[ch]
        for y, row in enumerate(rows):
            for x, bit in enumerate(row):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            pts.add((x0 + x * scale + dx, y * scale + dy))
        x0 += (len(rows[0]) + 1) * scale
    return pts, x0 - scale


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


THEMES = {
    # sky top, sky bottom, metal light, metal dark, glow, title
    "original": dict(top=(8, 20, 46), bottom=(36, 92, 128), light=(196, 210, 224), dark=(52, 66, 88),
                     glow=(120, 190, 230), title=(232, 240, 250), sub="1"),
    "gold": dict(top=(34, 14, 2), bottom=(150, 96, 20), light=(255, 228, 140), dark=(110, 64, 8),
                 glow=(255, 200, 90), title=(255, 236, 170), sub="GOLD"),
}


def edition_rgb(theme, w=141, h=193):
    t = THEMES[theme]
    cx, cy, r = 70.5, 78.5, 50.0
    img = [[(0, 0, 0)] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            # Sky: vertical gradient with a soft glow behind the door.
            c = mix(t["top"], t["bottom"], y / (h - 1))
            d = math.hypot(x - cx, y - cy)
            c = mix(c, t["glow"], 0.55 * math.exp(-((d - r) / 16.0) ** 2) if d > r else 0)
            # Rays from the door.
            ang = math.atan2(y - cy, x - cx)
            if d > r:
                ray = 0.5 + 0.5 * math.cos(ang * 12)
                c = mix(c, t["glow"], 0.12 * ray * math.exp(-(d - r) / 40.0))
            # Floor: darker band with a reflection.
            if y > 150:
                c = mix(c, t["top"], (y - 150) / 60.0)
            # The vault door: rim, face, bolts, hub and handle spokes, lit from the top left.
            if d <= r:
                lit = 0.5 - 0.5 * ((x - cx) + (y - cy)) / (r * 1.5)
                if d > r - 6:
                    c = mix(t["dark"], t["light"], 0.25 + 0.6 * (1 - lit))   # rim, lit the other way
                else:
                    c = mix(t["dark"], t["light"], 0.2 + 0.7 * lit)
                    # Face rings.
                    if abs(d - (r - 16)) < 1.0:
                        c = mix(c, t["dark"], 0.6)
                    # Eight bolts.
                    for k in range(8):
                        a = k * math.pi / 4 + math.pi / 8
                        bx, by = cx + (r - 11) * math.cos(a), cy + (r - 11) * math.sin(a)
                        bd = math.hypot(x - bx, y - by)
                        if bd < 3.2:
                            c = mix(t["light"], t["dark"], 0.3 + 0.5 * ((x - bx) + (y - by) + 3) / 6)
                    # Spokes of the handle.
                    for k in range(3):
                        a = k * math.pi / 3 + math.pi / 6
                        px, py = math.cos(a), math.sin(a)
                        along = (x - cx) * px + (y - cy) * py
                        across = abs(-(x - cx) * py + (y - cy) * px)
                        if across < 2.2 and abs(along) < r - 20:
                            c = mix(t["light"], t["dark"], 0.25 + 0.02 * abs(along))
                    # Hub.
                    if d < 9:
                        c = mix(t["light"], t["dark"], 0.2 + 0.6 * (1 - lit))
                    if d < 4:
                        c = t["dark"]
            img[y][x] = c
    # Drop shadow under the door on the floor.
    for y in range(133, 140):
        for x in range(w):
            e = ((x - cx) / 46.0) ** 2 + ((y - 136) / 3.5) ** 2
            if e < 1:
                img[y][x] = mix(img[y][x], (0, 0, 0), 0.5 * (1 - e))
    # Titles with a dark shadow.
    for text, top, scale in (("VAULT", 146, 2), ("SEEKER", 163, 2), (t["sub"], 180, 1)):
        pts, tw = text_mask(text, scale)
        x0 = (w - tw) // 2
        for dx, dy, col in ((1, 1, (0, 0, 0)), (0, 0, t["title"])):
            for px, py in pts:
                X, Y = x0 + px + dx, top + py + dy
                if 0 <= X < w and 0 <= Y < h:
                    img[Y][X] = col if col != (0, 0, 0) else mix(img[Y][X], col, 0.7)
    # A thin bevel around the picture.
    for x in range(w):
        img[0][x] = mix(img[0][x], (255, 255, 255), 0.35)
        img[h - 1][x] = mix(img[h - 1][x], (0, 0, 0), 0.5)
    for y in range(h):
        img[y][0] = mix(img[y][0], (255, 255, 255), 0.35)
        img[y][w - 1] = mix(img[y][w - 1], (0, 0, 0), 0.5)
    return img


def quantize(img):
    """A 6 x 7 x 6 colour cube and four greys, with ordered dithering."""
    levels_rb = [0, 51, 102, 153, 204, 255]
    levels_g = [0, 42, 85, 128, 170, 212, 255]
    palette = [(r, g, b) for r in levels_rb for g in levels_g for b in levels_rb]
    palette += [(32, 32, 32), (96, 96, 96), (160, 160, 160), (224, 224, 224)]
    bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
    out = []
    for y, row in enumerate(img):
        line = []
        for x, (r, g, b) in enumerate(row):
            d = (bayer[y % 4][x % 4] + 0.5) / 16.0 - 0.5
            ri = int(max(0, min(5, round(r / 51.0 + d))))
            gi = int(max(0, min(6, round(g / 42.5 + d))))
            bi = int(max(0, min(5, round(b / 51.0 + d))))
            line.append((ri * 7 + gi) * 6 + bi)
        out.append(line)
    return palette, out


# --- the glyphs --------------------------------------------------------------------------

GW, GH = 15, 13
KEY = (255, 0, 255)                   # transparent: the colour of the bottom-left pixel
YELLOW, SHINE, OUTLINE = (248, 208, 40), (255, 248, 176), (96, 56, 0)


def disc():
    return {(x, y) for y in range(GH) for x in range(GW) if (x - 7) ** 2 + (y - 6) ** 2 <= 35}


def glyph_shape(kind):
    """(fill, marks): the yellow area, and the dark marks drawn inside it."""
    if kind == "info":
        marks = {(7, 2), (7, 3)} | {(7, y) for y in range(5, 10)} | {(6, 5), (6, 10), (7, 10), (8, 10)}
        return disc(), marks
    if kind == "readme":
        marks = {(6, 2), (7, 2), (8, 2), (5, 3), (9, 3), (9, 4), (8, 5), (7, 6), (7, 7), (7, 9), (7, 10)}
        return disc(), marks
    if kind == "cancel":
        fill = set()
        for y in range(1, 12):
            for w in range(-2, 3):
                fill |= {(y + 1 + w, y), (13 - y + w, y)}
        return {(x, y) for (x, y) in fill if 0 <= x < GW}, set()
    if kind in ("back", "next"):
        # Pointing left: a head of 6 columns, widening to 11 rows, and a shaft of 5 rows.
        head = {(x, y) for x in range(1, 8) for y in range(GH) if abs(y - 6) <= x - 1}
        shaft = {(x, y) for x in range(7, 14) for y in range(4, 9)}
        fill = head | shaft
        if kind == "next":
            fill = {(GW - 1 - x, y) for (x, y) in fill}
        return fill, set()
    if kind == "okay":
        # A check mark: a short stroke down to the right, a long one up to the right.
        def near(x, y, a, b):
            (ax, ay), (bx, by) = a, b
            t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
            return (x - ax - t * (bx - ax)) ** 2 + (y - ay - t * (by - ay)) ** 2 <= 2.6
        fill = {(x, y) for x in range(GW) for y in range(GH)
                if near(x, y, (2, 6), (5, 9)) or near(x, y, (5, 9), (12, 2))}
        return fill, set()
    if kind == "mail":
        # An envelope with its flap.
        fill = {(x, y) for x in range(1, 14) for y in range(2, 11)}
        marks = {(x, y) for x in range(1, 14) for y in range(2, 11) if y - 2 == min(x - 1, 13 - x) and y < 8}
        return fill, marks
    raise ValueError(kind)


def glyph_rgb(kind, greyed):
    fill, marks = glyph_shape(kind)
    img = [[KEY] * GW for _ in range(GH)]
    for y in range(GH):
        for x in range(GW):
            if (x, y) in fill:
                near = any((x + dx, y + dy) not in fill for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                if near:
                    c = OUTLINE
                elif (x - 1, y - 1) not in fill or (x - 2, y - 2) not in fill:
                    c = SHINE   # lit from the top left
                else:
                    c = YELLOW
                if (x, y) in marks:
                    c = OUTLINE
                img[y][x] = c
    img[GH - 1][0] = KEY
    if greyed:
        grey = {OUTLINE: (128, 128, 128), YELLOW: (192, 192, 192), SHINE: (224, 224, 224)}
        img = [[grey.get(c, c) for c in row] for row in img]
    return img


def glyph_pair(kind):
    normal, greyed = glyph_rgb(kind, False), glyph_rgb(kind, True)
    rows = [normal[y] + greyed[y] for y in range(GH)]
    colours = []
    for row in rows:
        for c in row:
            if c not in colours:
                colours.append(c)
    index = {c: i for i, c in enumerate(colours)}
    return colours, [[index[c] for c in row] for row in rows]


PICTURES = {"imgwelcome.bmp": "original", "imggold.bmp": "gold"}
GLYPHS = {"glyphinfo.bmp": "info", "glyphreadme.bmp": "readme", "glyphcancel.bmp": "cancel",
          "glyphback.bmp": "back", "glyphnext.bmp": "next",
          "glyphsend.bmp": "mail", "glyphclose.bmp": "cancel", "glyphokay.bmp": "okay"}
# Glyphs of one image only, without a greyed one.
SINGLE_GLYPHS = {"glyphfeedback.bmp": "mail"}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, theme in PICTURES.items():
        palette, pixels = quantize(edition_rgb(theme))
        write_bmp8(os.path.join(out, name), 141, 193, palette, pixels)
    for name, kind in GLYPHS.items():
        palette, pixels = glyph_pair(kind)
        write_bmp8(os.path.join(out, name), GW * 2, GH, palette, pixels)
    for name, kind in SINGLE_GLYPHS.items():
        palette, pixels = glyph_pair(kind)
        write_bmp8(os.path.join(out, name), GW, GH, palette, [row[:GW] for row in pixels])


if __name__ == "__main__":
    main()
