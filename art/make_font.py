#!/usr/bin/env python3
"""Builds the display font JX8P.FNT: a monospaced TrueType font, family "JX8P",
whose characters are the 14-segment patterns of the tone editor's display.

Every glyph is drawn on a cell of 9 x 18 pixels. The segment map below names
the segment (A..N) that each pixel of the cell belongs to ("Z" is background);
a character lights a set of segments, and its glyph is the outline of the
union of their pixels. At a pixel size of 18 one cell row is one device pixel,
so the display is sharp at 1x; the advance is 11 pixels (a 1 pixel bearing on
each side), so ten characters take 110 of the 121 pixels of the display box.

Usage: make_font.py OUTPUT
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

SEGMENT_MAP = [
    "ZAAAAAAAZ",
    "BCZZDZZEF",
    "BCCZDZEEF",
    "BZCZDZEZF",
    "BZCZDZEZF",
    "BZCCDEEZF",
    "BZZCDEZZF",
    "BZZCDEZZF",
    "ZGGGZHHHZ",
    "IZZJKLZZM",
    "IZZJKLZZM",
    "IZJJKLLZM",
    "IZJZKZLZM",
    "IJJZKZLLM",
    "IJZZKZZLM",
    "IJZZKZZLM",
    "IJZZKZZLM",
    "ZNNNNNNNZ",
]

# Segments lit by each character; code 0 lights all of them. Every other code
# of the 8-bit character set is a blank cell.
CHARACTERS = {
    "\0": "ABCDEFGHIJKLMN",
    "*": "CEGHJL", "+": "DGHK", ",": "J", "-": "GH", "/": "EJ",
    "0": "ABFEJIMN", "1": "EFM", "2": "AFHJN", "3": "AFHMN", "4": "BDGKH",
    "5": "ABGHMN", "6": "ABGHIMN", "7": "AEJ", "8": "ABFGHIMN", "9": "ABFGHMN",
    "A": "ABFGHIM", "B": "ADFHKMN", "C": "ABIN", "D": "ADFKMN", "E": "ABGHIN",
    "F": "ABGHI", "G": "ABHIMN", "H": "BIFGHM", "I": "ADKN", "J": "FIMN",
    "K": "BEGIL", "L": "BIN", "M": "BCEFIM", "N": "BCFILM", "O": "ABFIMN",
    "P": "ABFGHI", "Q": "ABFILMN", "R": "ABFGHIL", "S": "ABGHMN", "T": "ADK",
    "U": "BFIMN", "V": "BEIJ", "W": "BFIJLM", "X": "CEJL", "Y": "CEK",
    "Z": "AEJN", "[": "ABIN", "\\": "CL", "]": "AFMN", "^": "JL", "_": "N",
}

COLUMNS = len(SEGMENT_MAP[0])
ROWS = len(SEGMENT_MAP)
UNIT = 64                       # font units per cell pixel (exact scaling at 18 px)
UNITS_PER_EM = ROWS * UNIT      # one em is the cell's height
BEARING = 1                     # blank pixels left and right of the cell
ADVANCE = (COLUMNS + 2 * BEARING) * UNIT
FIXED_TIME = 0x7C259DC0         # creation and modification time: 2000-01-01, reproducible builds


def lit_pixels(segments):
    """Pixels (column, row) of the cell that the given segments light."""
    wanted = set(segments)
    return {
        (c, r)
        for r, row in enumerate(SEGMENT_MAP)
        for c, letter in enumerate(row)
        if letter in wanted
    }


def outline(pixels):
    """Closed contours (lists of corner points in font units, y up) around the
    union of the pixels, clockwise for filled areas as TrueType expects."""
    # Each pixel contributes its four edges clockwise (in y-up coordinates);
    # an edge shared by two lit pixels appears in both directions and cancels.
    edges = {}
    for c, r in pixels:
        x0, x1 = c, c + 1
        y0, y1 = ROWS - 1 - r, ROWS - r      # row 0 is the top of the cell
        corners = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
        for i in range(4):
            a, b = corners[i], corners[(i + 1) % 4]
            if (b, a) in edges:
                del edges[(b, a)]
            else:
                edges[(a, b)] = True
    starts = {}
    for a, b in edges:
        starts.setdefault(a, []).append(b)

    contours = []
    while starts:
        first = next(iter(starts))
        contour = [first]
        point = first
        previous = None
        while True:
            choices = starts[point]
            # Where two contours touch at a corner, turn so that each contour
            # keeps to its own pixels (right turn first, clockwise outlines).
            if len(choices) > 1 and previous is not None:
                dx, dy = point[0] - previous[0], point[1] - previous[1]
                right = (point[0] + dy, point[1] - dx)
                nxt = right if right in choices else choices[0]
            else:
                nxt = choices[0]
            choices.remove(nxt)
            if not choices:
                del starts[point]
            if nxt == first:
                break
            contour.append(nxt)
            previous, point = point, nxt
        contours.append(simplify(contour))
    return [[(x * UNIT + BEARING * UNIT, y * UNIT) for x, y in c] for c in contours]


def simplify(contour):
    """Drops the points that lie on a straight line between their neighbours."""
    kept = []
    n = len(contour)
    for i in range(n):
        p, q, s = contour[i - 1], contour[i], contour[(i + 1) % n]
        if (q[0] - p[0]) * (s[1] - q[1]) != (q[1] - p[1]) * (s[0] - q[0]):
            kept.append(q)
    return kept


def glyph_for(segments):
    pen = TTGlyphPen(None)
    for contour in outline(lit_pixels(segments)):
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def build(path):
    glyph_names = [".notdef", "blank"]
    glyphs = {".notdef": glyph_for(""), "blank": glyph_for("")}
    cmap = {}
    for code in range(256):
        ch = chr(code)
        if ch in CHARACTERS:
            name = "seg%02X" % code
            glyph_names.append(name)
            glyphs[name] = glyph_for(CHARACTERS[ch])
            cmap[code] = name
        else:
            cmap[code] = "blank"

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(glyph_names)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in glyph_names:
        glyph = glyphs[name]
        glyph.recalcBounds(fb.font["glyf"])
        metrics[name] = (ADVANCE, getattr(glyph, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=UNITS_PER_EM, descent=0)
    fb.setupNameTable({
        "familyName": "JX8P",
        "styleName": "Regular",
        "uniqueFontIdentifier": "Knobwerk: JX8P display",
        "fullName": "JX8P",
        "psName": "JX8P",
        "version": "Version 1.000",
    })
    fb.setupOS2(
        sTypoAscender=UNITS_PER_EM, sTypoDescender=0, sTypoLineGap=0,
        usWinAscent=UNITS_PER_EM, usWinDescent=0,
        sxHeight=(ROWS // 2) * UNIT, sCapHeight=UNITS_PER_EM,
        xAvgCharWidth=ADVANCE, achVendID="KNWK",
        fsType=0,
    )
    # Latin text, monospaced.
    fb.font["OS/2"].panose = dict(fb.font["OS/2"].panose, bFamilyType=2, bProportion=9)
    fb.setupPost(isFixedPitch=1)
    fb.setupHead(unitsPerEm=UNITS_PER_EM, created=FIXED_TIME, modified=FIXED_TIME)
    fb.font["head"].flags |= 1 << 3  # integer pixel sizes: one cell row per pixel at 18
    fb.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_font.py OUTPUT")
    build(sys.argv[1])
