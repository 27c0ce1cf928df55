#!/usr/bin/env python3
"""Draws Knobwerk's panel artwork as SVG files into the folder of this script.

The pictures are vector shapes laid on the pixel grid of their logical size,
so they are sharp at 1x and scale cleanly at any device pixel ratio. Printed
text is turned into outlines from DejaVu Sans Condensed Bold (fonts-dejavu-core),
so the pictures look the same on every machine and need no font at run time.

The tone editor's panel and the patch window's panel are drawn from their
control tables: every slider track and scale, every switch slot with its
position labels, every LED's label and every knob scale sits exactly where the
control sits. Before anything is written the script checks that no printed
label, tick or frame lies under a control, where the control would cover it.

Run it after changing the art or a control table, once the build has exported
the tables: python3 art/draw_art.py [build/panel_controls.json]
With --check it writes nothing: it runs the checks and fails when a picture in
art/ differs from what it draws (a test runs it so).
"""

import json
import math
import os
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"

# ---------------------------------------------------------------- colours

PANEL = "#1d1d20"
PRINT = "#f2f2f2"        # labels
SCALE = "#c4c4c8"        # ticks and scale numbers
FRAME = "#d6d6da"        # section frames
TAB_TEXT = "#18181a"
SLOT = "#050506"
SLOT_EDGE = "#3a3a40"
HIGHLIGHT = "#ff8c1a"    # the focus blink's colour
HIGHLIGHT_DARK = "#b85400"

# ---------------------------------------------------------------- text

_font = TTFont(FONT_FILE)
_glyphs = _font.getGlyphSet()
_cmap = _font.getBestCmap()
_upm = _font["head"].unitsPerEm
CAP = 1493 / _upm        # cap height of the face, as a fraction of its size


def size_for_cap(cap_px):
    """Font size whose capitals are exactly cap_px high (crisp tops at 1x)."""
    return cap_px / CAP


def text_width(text, size, spacing=0.0):
    units = sum(_glyphs[_cmap[ord(c)]].width for c in text)
    return units * size / _upm + spacing * (len(text) - 1)


def text_path(text, x, baseline, cap_px, anchor="start", spacing=0.0):
    """Outline of text (SVG path data) and its box (x0, y0, x1, y1)."""
    size = size_for_cap(cap_px)
    width = text_width(text, size, spacing)
    if anchor == "middle":
        x -= width / 2
    elif anchor == "end":
        x -= width
    pen = SVGPathPen(_glyphs, ntos=lambda v: ("%.2f" % v).rstrip("0").rstrip("."))
    scale = size / _upm
    cx = x
    for ch in text:
        name = _cmap[ord(ch)]
        _glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, cx, baseline)))
        cx += _glyphs[name].width * scale + spacing
    return pen.getCommands(), (x, baseline - cap_px - 0.5, x + width, baseline + 0.5)


# ---------------------------------------------------------------- SVG document


class Svg:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.defs = []
        self.items = []

    def add(self, item):
        self.items.append(item)

    def rect(self, x, y, w, h, fill, rx=0, extra=""):
        r = ' rx="%g"' % rx if rx else ""
        self.add('<rect x="%g" y="%g" width="%g" height="%g"%s fill="%s"%s/>'
                 % (x, y, w, h, r, fill, extra))

    def path(self, d, fill="none", stroke=None, width=1.0, extra=""):
        s = ' stroke="%s" stroke-width="%g"' % (stroke, width) if stroke else ""
        self.add('<path d="%s" fill="%s"%s%s/>' % (d, fill, s, extra))

    def circle(self, cx, cy, r, fill, extra=""):
        self.add('<circle cx="%g" cy="%g" r="%g" fill="%s"%s/>' % (cx, cy, r, fill, extra))

    def linear(self, ident, stops, x1=0, y1=0, x2=0, y2=1):
        s = "".join('<stop offset="%g" stop-color="%s"/>' % (o, c) for o, c in stops)
        self.defs.append('<linearGradient id="%s" x1="%g" y1="%g" x2="%g" y2="%g">%s'
                         '</linearGradient>' % (ident, x1, y1, x2, y2, s))
        return "url(#%s)" % ident

    def radial(self, ident, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
        s = "".join('<stop offset="%g" stop-color="%s"/>' % (o, c) for o, c in stops)
        f = ' fx="%g" fy="%g"' % (fx, fy) if fx is not None else ""
        self.defs.append('<radialGradient id="%s" cx="%g" cy="%g" r="%g"%s>%s'
                         '</radialGradient>' % (ident, cx, cy, r, f, s))
        return "url(#%s)" % ident

    def text(self, text, x, baseline, cap_px, fill=PRINT, anchor="start", spacing=0.0):
        d, box = text_path(text, x, baseline, cap_px, anchor, spacing)
        self.path(d, fill=fill)
        return box

    def render(self):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                'viewBox="0 0 %d %d" shape-rendering="geometricPrecision">'
                % (self.width, self.height, self.width, self.height))
        defs = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return "\n".join([head, defs] + self.items + ["</svg>"]) + "\n"


def read_def_rows(path, row, fields, numbers):
    """The rows of a window's control table (a .def file of one macro call per
    line, // comments between): `row` matches a line and gives `fields` in
    order; the fields named in `numbers` are integers."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("//"):
                continue
            m = row.match(line)
            if not m:
                sys.exit("%s:%d: not a table row: %s" % (path, number, line))
            values = dict(zip(fields, m.groups()))
            for k in numbers:
                values[k] = int(values[k])
            rows.append(values)
    return rows


CHECK_ONLY = "--check" in sys.argv[1:]
STALE = []


def write(name, svg):
    path = os.path.join(HERE, name + ".svg")
    if CHECK_ONLY:
        # Only compare: the pictures in the tree must be what this script draws.
        with open(path, encoding="utf-8") as f:
            if f.read() != svg.render():
                STALE.append(name)
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(svg.render())


# ---------------------------------------------------------------- the panels' controls

# Everything about the controls comes from the panels' control tables, which
# the build exports as panel_controls.json (build/ by default; give another
# path as the first argument): their names, kinds and places, what is printed
# for each (name lines, switch position labels as a text or an icon name
# "@...", scale numbers, LED labels and groups), the controls' sizes, and
# which kinds are sliders, switches, knobs and LEDs.


class Geometry:
    """The controls' sizes, in pixels: a slider thumb or switch cap is thumb x
    thumb, and the thumb's Top runs from bottom (value 0) to bottom - travel
    (value 127); a switch moves lever_step per position; a knob body is knob
    wide and high and its handle (handle x handle) circles the body point
    knob_centre; an LED is led x led; the keyboard picture and the 3D button."""

    def __init__(self, g):
        self.thumb, self.travel, self.step = g["thumb"], g["travel"], g["lever_step"]
        self.knob_w, self.knob_h = g["knob"]
        self.knob_cx, self.knob_cy = g["knob_centre"]
        self.handle, self.led = g["handle"], g["led"]
        self.keys_w, self.keys_h = g["keys"]
        self.button = g["button"]


G = None  # the Geometry of the table being drawn (set by use_tables)


def use_tables(tables):
    global G
    G = Geometry(tables["geometry"])
    return tables["kinds"]


class Controls:
    """One panel's control table as the lists the drawing uses, in table order.

    Sliders: (control, Left, bottom, name lines, scale numbers). Switches:
    (control, Left, top, positions, labels, side, name lines). Knobs: (control,
    Left, Top, coarse?, name lines). LEDs: (control, Left, Top of LED 0, count,
    step from one LED's Top to the next's, labels, name, groups). Others: (name,
    Left, Top, width, height). Sizes: see Geometry.
    """

    def __init__(self, table, kinds):
        self.width, self.height = table["width"], table["height"]
        self.sliders, self.switches, self.knobs, self.leds = [], [], [], []
        for c in table["controls"]:
            name, tag, left, y = c["name"], c["tag"], c["left"], c["y"]
            if tag in kinds["slider"]:
                self.sliders.append((name, left, y, c["label"], c["scale"]))
            elif tag in kinds["switch_left"] or tag in kinds["switch_right"]:
                side = "left" if tag in kinds["switch_left"] else "right"
                self.switches.append((name, left, y, c["positions"], c["position_labels"], side,
                                      c["label"]))
            elif tag in kinds["led"]:
                self.leds.append((name, left, y, c["leds"], c["step"], c["position_labels"],
                                  " ".join(c["label"]), [tuple(g) for g in c["groups"]]))
            elif tag in kinds["coarse_knob"] or tag in kinds["fine_knob"]:
                self.knobs.append((name, left, y, tag in kinds["coarse_knob"], c["label"]))
            else:
                sys.exit("%s: a control of no kind the drawing knows (%s)" % (name, tag))
        self.others = [(o["name"], o["left"], o["top"], o["width"], o["height"])
                       for o in table["others"]]

    def covered_boxes(self):
        """Every area that a control can cover, over its whole range."""
        boxes = []
        for name, left, bottom, *_ in self.sliders:
            boxes.append((name, left, bottom - G.travel, left + G.thumb, bottom + G.thumb))
        for name, left, top, n, *_ in self.switches:
            boxes.append((name, left, top, left + G.thumb, top + G.step * (n - 1) + G.thumb))
        for name, left, top, *_ in self.knobs:
            boxes.append((name, left, top, left + G.knob_w, top + G.knob_h))
        for name, left, top, count, step, *_ in self.leds:
            for i in range(count):
                boxes.append(("%s(%d)" % (name, i), left, top + step * i, left + G.led,
                              top + step * i + G.led))
        for name, left, top, w, h in self.others:
            boxes.append((name, left, top, left + w, top + h))
        return boxes

# Section frames: (title, outline as a list of corners). Frames are 1 px lines
# through the pixel centres of these corner coordinates.
SECTIONS = [
    ("DCO-1", [(2, 9), (96, 9), (96, 252), (2, 252)]),
    ("DCO-2", [(98, 9), (248, 9), (248, 141), (178, 141), (178, 252), (98, 252)]),
    ("MIXER", [(250, 9), (334, 9), (334, 252), (292, 252), (292, 138), (250, 138)]),
    ("VCF", [(336, 9), (468, 9), (468, 252), (336, 252)]),
    ("VCA", [(470, 9), (525, 9), (525, 252), (470, 252)]),
    ("DCO", [(2, 261), (96, 261), (96, 331), (2, 331)]),
    ("TONE", [(98, 261), (236, 261), (236, 331), (98, 331)]),
    ("MIXER", [(238, 261), (334, 261), (334, 331), (238, 331)]),
    ("VCF", [(336, 261), (468, 261), (468, 331), (336, 331)]),
    ("VCA", [(470, 261), (525, 261), (525, 331), (470, 331)]),
    ("LFO", [(2, 340), (108, 340), (108, 454), (2, 454)]),
    ("ENV-1", [(110, 340), (304, 340), (304, 454), (110, 454)]),
    ("ENV-2", [(306, 340), (482, 340), (482, 454), (306, 454)]),
    ("CHORUS", [(484, 340), (525, 340), (525, 454), (484, 454)]),
]

# Where the title of a section sits when not centred on its top line.
TITLE_X = {"DCO-2": 173, "MIXER": 292}


class Panel(Svg):
    """A panel picture under its controls, which records the box of everything
    printed on it."""

    def __init__(self, width, height, controls=None):
        super().__init__(width, height)
        self.controls = controls  # the controls whose areas nothing is printed under
        self.printed = []

    def mark(self, what, box):
        self.printed.append((what, box))

    def label(self, what, text, x, baseline, cap_px, fill=PRINT, anchor="start", spacing=0.0):
        box = self.text(text, x, baseline, cap_px, fill, anchor, spacing)
        self.mark(what, box)
        return box

    def block(self, what, x, y, w, h, fill):
        self.rect(x, y, w, h, fill)
        self.mark(what, (x, y, x + w, y + h))


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def check_nothing_covered(panel, boxes=None):
    """Stops the script when anything printed lies under one of the boxes
    (the panel's controls unless told), on a section frame, or outside the
    panel."""
    faults = []
    covered = boxes if boxes is not None else panel.controls.covered_boxes()
    frames = [(what, box) for what, box in panel.printed if what.startswith("frame of ")]
    for what, box in panel.printed:
        x0, y0, x1, y1 = box
        for name, cx0, cy0, cx1, cy1 in covered:
            if overlaps(box, (cx0, cy0, cx1, cy1)):
                faults.append("%s (%.1f,%.1f-%.1f,%.1f) lies under %s" %
                              (what, x0, y0, x1, y1, name))
        # Nothing else is printed on a frame line (a section's title tab
        # sits on its own frame by design).
        if not what.startswith(("frame of ", "title ")):
            for frame, line in frames:
                if overlaps(box, line):
                    faults.append("%s (%.1f,%.1f-%.1f,%.1f) lies on the %s" %
                                  (what, x0, y0, x1, y1, frame))
        if x0 < 0 or y0 < 0 or x1 > panel.width or y1 > panel.height:
            faults.append("%s lies outside the panel" % what)
    if faults:
        sys.exit("printed under a control or on a frame:\n  " + "\n  ".join(faults))


# ---------------------------------------------------------------- small printed icons

def icon_path(kind, x, cy):
    """Stroke path of a position icon 9 px wide, its left edge at x, centred on cy."""
    t, b = cy - 2.5, cy + 2.5     # top and bottom of the wave, on pixel centres
    if kind == "saw":
        return "M%g %gL%g %gL%g %gL%g %gL%g %g" % (x, b, x + 4, t, x + 4, b, x + 8.5, t, x + 8.5, b)
    if kind == "pulse":
        return "M%g %gL%g %gL%g %gL%g %gL%g %gL%g %g" % (
            x, b, x + 1.5, b, x + 1.5, t, x + 3.5, t, x + 3.5, b, x + 9, b)
    if kind == "square":
        return "M%g %gL%g %gL%g %gL%g %gL%g %gL%g %g" % (
            x, b, x + 0.5, b, x + 0.5, t, x + 4.5, t, x + 4.5, b, x + 8.5, b) + \
            "L%g %g" % (x + 8.5, t)
    if kind == "noise":
        ys = [0.5, -2.5, 1.5, -1.5, 2.5, -0.5, 2.0, -2.0, 1.0, -1.0]
        pts = ["%g %g" % (x + i * 0.95, cy + dy) for i, dy in enumerate(ys)]
        return "M" + "L".join(pts)
    if kind == "triangle":
        return "M%g %gL%g %gL%g %gL%g %g" % (x, cy, x + 2.25, t, x + 6.75, b, x + 9, cy)
    if kind == "random":
        return "M%g %gH%gV%gH%gV%gH%gV%gH%g" % (
            x, cy - 0.5, x + 2.5, t, x + 4.5, b, x + 6.5, cy + 0.5, x + 9)
    if kind == "gate":
        return "M%g %gH%gV%gH%gV%gH%g" % (x, b, x + 2.5, t, x + 6.5, b, x + 9)
    # envelopes: attack, decay to sustain, release; inverted envelopes upside down
    env = [(0, 1), (2, -1), (4, 0), (6.5, 0), (9, 1)]
    flip = -1 if kind.endswith("inv") else 1
    return "M" + "L".join("%g %g" % (x + px, cy + flip * py * 2.5) for px, py in env)


def position_label(panel, what, label, side, x_edge, cy):
    """A switch position's label beside the switch: x_edge is the side of the
    switch it faces (labels end 2 px before a left-hand switch, start 2 px
    after a right-hand one). Returns the box."""
    cap = 5
    baseline = math.floor(cy + cap / 2 + 0.5)
    if not label.startswith("@"):
        anchor = "end" if side == "left" else "start"
        x = x_edge - 2 if side == "left" else x_edge + 2
        return panel.label(what, label, x, baseline, cap, anchor=anchor)
    kind = label[1:]
    digit = kind[3] if kind.startswith("env") else ""
    width = 9 + (4 if digit else 0)
    x0 = x_edge - 2 - width if side == "left" else x_edge + 2
    panel.path(icon_path(kind, x0 + 0.5, cy - 0.5), stroke=PRINT, width=1.0,
               extra=' stroke-linejoin="round"')
    if digit:
        panel.text(digit, x0 + 10.5, baseline, cap)
    box = (x0, cy - 4, x0 + width, cy + 3.5)
    panel.mark(what, box)
    return box


# ---------------------------------------------------------------- what both panels print

def draw_background(p):
    p.rect(0, 0, p.width, p.height, PANEL)
    # a faint brushed sheen across the panel
    sheen = p.linear("sheen", [(0, "#ffffff"), (1, "#000000")], 0, 0, 0, 1)
    p.rect(0, 0, p.width, p.height, sheen, extra=' opacity="0.035"')


def draw_sliders(p):
    """Each slider's track, scale marks at 0, 10, ... 100 %, numbers and name."""
    for name, left, bottom, lines, numbers in p.controls.sliders:
        cx = left + G.thumb // 2
        top = bottom - G.travel
        track = G.travel + G.thumb                        # the thumb's whole range
        p.rect(cx - 3, top + 3, 6, track - 6, SLOT_EDGE, rx=2)     # track, under the thumb
        p.rect(cx - 2, top + 4, 4, track - 8, SLOT, rx=1.5)
        for k in range(11):
            row = bottom + G.thumb // 2 - 1 - G.travel // 10 * k   # the thumb's centre row
            long = k in (0, 5, 10)
            length = 4 if long else 2
            p.block("scale of %s" % name, left - 1 - length, row, length, 1, SCALE)
            if long and numbers:
                p.label("scale number of %s" % name, numbers[k // 5], left - 7, row + 3,
                        5, fill=SCALE, anchor="end")
        baseline = top - 3
        for i, line in enumerate(reversed(lines)):
            p.label("name of %s" % name, line, cx, baseline - 8 * i, 5, anchor="middle",
                    spacing=0.3)


def draw_switches(p):
    """Each lever switch's slot, position labels and name."""
    for name, left, top, n, labels, side, lines in p.controls.switches:
        cx = left + G.thumb // 2
        height = G.step * (n - 1)
        p.rect(cx - 4, top + 2, 8, height + G.thumb - 4, SLOT_EDGE, rx=2.5)
        p.rect(cx - 3, top + 3, 6, height + G.thumb - 6, SLOT, rx=2)
        for i, label in enumerate(labels):
            row_top = top + G.step * (n - 1 - i)        # Top of position i (0 = lowest)
            cy = row_top + G.thumb // 2
            edge = left if side == "left" else left + G.thumb
            position_label(p, "position %d of %s" % (i, name), label, side, edge, cy)
        baseline = top - 3
        for i, line in enumerate(reversed(lines)):
            p.label("name of %s" % name, line, cx, baseline - 8 * i, 5, anchor="middle",
                    spacing=0.3)


def draw_knob_ring(p, name, left, top, coarse):
    """The ring of scale marks around a knob body; returns the swing in degrees."""
    cx, cy = left + G.knob_cx, top + G.knob_cy
    swing = 144 if coarse else 150
    steps = 12                                    # marks every 2 semitones / 12.5 cents
    for k in range(steps + 1):
        a = math.radians(-swing + 2 * swing * k / steps)
        major = k in (0, steps // 2, steps)
        r0, r1 = (20, 23.5) if major else (20.5, 22.5)
        x0, y0 = cx + r0 * math.sin(a), cy - r0 * math.cos(a)
        x1, y1 = cx + r1 * math.sin(a), cy - r1 * math.cos(a)
        p.path("M%.2f %.2fL%.2f %.2f" % (x0, y0, x1, y1), stroke=SCALE,
               width=1.2 if major else 0.9, extra=' stroke-linecap="round"')
        p.mark("scale of %s" % name, (min(x0, x1) - 0.6, min(y0, y1) - 0.6,
                                      max(x0, x1) + 0.6, max(y0, y1) + 0.6))
    return swing


# ---------------------------------------------------------------- the editor panel

def draw_editor_panel(controls):
    p = Panel(controls.width, controls.height, controls)
    draw_background(p)

    # section frames and their titles
    for title, corners in SECTIONS:
        d = "M" + "L".join("%g %g" % (x + 0.5, y + 0.5) for x, y in corners) + "Z"
        p.path(d, stroke=FRAME, width=1.0)
        xs = [x for x, _ in corners]
        top = corners[0][1]
        for i in range(len(corners)):      # frames are printed: check them too
            (ax, ay), (bx, by) = corners[i], corners[(i + 1) % len(corners)]
            p.mark("frame of %s" % title, (min(ax, bx), min(ay, by), max(ax, bx) + 1,
                                           max(ay, by) + 1))
        cap = 6
        size = size_for_cap(cap)
        spacing, pad = 0.6, 8
        if text_width(title, size, spacing) + pad > max(xs) - min(xs) - 2:
            spacing, pad = 0.0, 4                 # a narrow section: a tighter title
        w = math.ceil(text_width(title, size, spacing)) + pad
        cx = TITLE_X.get(title, (min(xs) + max(xs) + 1) / 2) if top == 9 else \
            (min(xs) + max(xs) + 1) / 2
        x0 = math.floor(cx - w / 2)
        p.rect(x0, top - 5, w, 11, FRAME, rx=1.5)
        p.mark("title " + title, (x0, top - 5, x0 + w, top + 6))
        p.text(title, x0 + w / 2, top + 3, cap, fill=TAB_TEXT, anchor="middle", spacing=spacing)

    draw_sliders(p)
    draw_switches(p)

    # knobs: a ring of scale marks around the body, end values, name
    for name, left, top, coarse, lines in controls.knobs:
        cx, cy = left + G.knob_cx, top + G.knob_cy
        swing = draw_knob_ring(p, name, left, top, coarse)
        end = "12" if coarse else "50"
        a = math.radians(swing)
        ex, ey = 29 * math.sin(a), -29 * math.cos(a)
        # The fine knob's wider swing puts its end values lower: two pixels
        # up, they stay clear of the frame below the knob.
        baseline = math.floor(cy + ey + 2) - (0 if coarse else 2)
        p.label("scale of %s" % name, "-" + end, cx - ex, baseline, 5, fill=SCALE,
                anchor="middle")
        p.label("scale of %s" % name, "+" + end, cx + ex, baseline, 5, fill=SCALE,
                anchor="middle")
        p.label("name of %s" % name, " ".join(lines), cx, top - 15, 5, anchor="middle",
                spacing=0.3)

    # the display: a bezel around the box, its lamp-black window under the box
    _, x, y, w, h = next(o for o in controls.others if o[0] == "Tone_Name")
    bezel = "M%g %gh%gv%gh%gZ" % (x - 5, y - 5, w + 10, h + 10, -(w + 10))
    hole = "M%g %gv%gh%gv%gZ" % (x, y, h, w, -h)
    p.path(bezel + hole, fill="#0b0b0d", extra=' fill-rule="evenodd"')
    p.mark("display bezel", (x - 5, y - 5, x + w + 5, y))
    p.mark("display bezel", (x - 5, y + h, x + w + 5, y + h + 5))
    p.path("M%g %gh%gv%gh%gZ" % (x - 4.5, y - 4.5, w + 9, h + 9, -(w + 9)),
           stroke="#55555c", width=1.0)
    p.label("display label", "NAME", 165.5, 281, 5, anchor="middle", spacing=0.5)

    # the frame of the small keyboard and the two sequencer buttons
    p.path("M185.5 219.5h101v30h-101Z", stroke="#6e6e76", width=1.0)
    p.mark("keyboard frame", (185, 219, 287, 220))
    p.mark("keyboard frame", (185, 249, 287, 250))

    check_nothing_covered(p)
    write("editor_panel", p)


# ---------------------------------------------------------------- the patch window's panel

def draw_patch_panel(controls):
    p = Panel(controls.width, controls.height, controls)
    draw_background(p)
    draw_sliders(p)
    draw_switches(p)

    # LED selectors: each LED's label on its right, the name above the top LED,
    # the groups of LEDs bracketed on the right of their labels with their number
    for name, left, top, count, step, labels, title, groups in controls.leds:
        tops = [top + step * i for i in range(count)]
        for i, label in enumerate(labels):
            p.label("label %d of %s" % (i, name), label, left + G.led + 2, tops[i] + 10, 5)
        right = max(p.printed[-1 - i][1][2] for i in range(count))
        p.label("name of %s" % name, title, left + 7 + (right - left - 7) / 2, min(tops) - 4, 5,
                anchor="middle", spacing=0.3)
        for first, last, number in groups:
            y0, y1 = min(tops[first], tops[last]) + 2, max(tops[first], tops[last]) + 12
            x = math.ceil(right) + 3
            p.path("M%g %gH%gV%gH%g" % (x - 2, y0 + 0.5, x + 0.5, y1 - 0.5, x - 2),
                   stroke=SCALE, width=1.0)
            p.mark("bracket of %s" % name, (x - 2, y0, x + 1, y1))
            p.label("group of %s" % name, number, x + 3, (y0 + y1) / 2 + 3, 5, fill=SCALE)

    # the detune knob: its ring, -50 at the lower left, 0 at the top, +50 at the
    # lower right, its name on its right
    for name, left, top, coarse, lines in controls.knobs:
        cx, cy = left + G.knob_cx, top + G.knob_cy
        draw_knob_ring(p, name, left, top, coarse)
        p.label("scale of %s" % name, "-50", cx - 14, p.height - 1, 5, fill=SCALE, anchor="end")
        p.label("scale of %s" % name, "0", cx, cy - 26, 5, fill=SCALE, anchor="middle")
        p.label("scale of %s" % name, "+50", cx + 14, p.height - 1, 5, fill=SCALE)
        for i, line in enumerate(lines):
            p.label("name of %s" % name, line, left + 44, cy + 8 * i, 5, spacing=0.3)

    check_nothing_covered(p)
    write("patch_panel", p)


# ---------------------------------------------------------------- control pictures

def draw_switch(name, side, lit):
    """A lever switch cap, thumb x thumb, with a pointer towards its labels."""
    s = Svg(G.thumb, G.thumb)
    if lit:
        body = s.linear("b", [(0, "#ffd29a"), (0.45, HIGHLIGHT), (1, HIGHLIGHT_DARK)])
    else:
        body = s.linear("b", [(0, "#f0f0f2"), (0.45, "#b8b8be"), (1, "#6e6e76")])
    s.rect(2, 2, 12, 13, "#000000", rx=2, extra=' opacity="0.55"')     # shadow
    s.rect(2, 1, 12, 13, "#111114", rx=2)
    s.rect(3, 2, 10, 11, body, rx=1.5)
    for y in (5, 8, 11):                                              # grip ridges
        s.rect(4, y - 1, 8, 1, "#000000", extra=' opacity="0.28"')
        s.rect(4, y, 8, 1, "#ffffff", extra=' opacity="0.35"')
    s.rect(3, 7, 10, 2, "#ffffff" if not lit else "#fff4e0")          # position line
    if side == "left":
        s.path("M0 8L2.5 5.5V10.5Z", fill=HIGHLIGHT if lit else PRINT)
    else:
        s.path("M16 8L13.5 5.5V10.5Z", fill=HIGHLIGHT if lit else PRINT)
    write(name, s)


def draw_thumb(name, lit):
    """A slider thumb, thumb x thumb, its index line across the centre."""
    s = Svg(G.thumb, G.thumb)
    if lit:
        body = s.linear("b", [(0, "#ffc47a"), (0.5, HIGHLIGHT), (1, HIGHLIGHT_DARK)])
    else:
        body = s.linear("b", [(0, "#77777e"), (0.5, "#46464c"), (1, "#28282c")])
    s.rect(1, 1, 14, 15, "#000000", rx=2, extra=' opacity="0.5"')
    s.rect(1, 0, 14, 15, "#0c0c0e", rx=2)
    s.rect(2, 1, 12, 13, body, rx=1.5)
    s.rect(2, 1, 12, 1, "#ffffff", extra=' opacity="0.25"')
    s.rect(2, 7, 12, 2, "#ffffff")
    write(name, s)


def draw_handle(name, lit):
    s = Svg(G.handle, G.handle)
    s.rect(0, 0, G.handle, G.handle, "#0c0c0e", rx=1.6)
    s.rect(0.5, 0.5, 3, 3, HIGHLIGHT if lit else "#f4f4f4", rx=1.2)
    write(name, s)


def draw_knob_body():
    """The knob body: skirt and cap round the centre its handle circles."""
    s = Svg(G.knob_w, G.knob_h)
    cx, cy = G.knob_cx, G.knob_cy
    s.circle(cx, cy + 1.5, 12.5, "#000000", extra=' opacity="0.55"')
    skirt = s.linear("skirt", [(0, "#5a5a62"), (1, "#1a1a1e")])
    s.circle(cx, cy, 12, "#08080a")
    s.circle(cx, cy, 11.3, skirt)
    for k in range(24):                                   # knurled skirt
        a = math.radians(k * 15)
        s.path("M%.2f %.2fL%.2f %.2f" % (cx + 9 * math.sin(a), cy - 9 * math.cos(a),
                                         cx + 11 * math.sin(a), cy - 11 * math.cos(a)),
               stroke="#000000", width=0.8, extra=' opacity="0.45"')
    cap = s.radial("cap", [(0, "#6c6c74"), (1, "#2c2c31")], 0.4, 0.35, 0.7)
    s.circle(cx, cy, 8.6, "#0e0e10")
    s.circle(cx, cy, 8, cap)
    write("buttons_8", s)


def draw_keyboard(name, playing):
    """The small keyboard: six white keys, five black keys."""
    s = Svg(G.keys_w, G.keys_h)
    s.rect(0, 0, G.keys_w, G.keys_h, "#0c0c0e")
    lit_white = {0, 2, 4} if playing else set()        # C, E and G sound
    for i in range(6):
        x = 1 + i * 7
        fill = HIGHLIGHT if i in lit_white else "#f2f2f0"
        s.rect(x, 1, 6, 20, fill, rx=0.8)
        s.rect(x, 18, 6, 3, "#000000", extra=' opacity="0.12"')
    for i in (0, 1, 3, 4, 5):
        x = 1 + i * 7 + 4
        if x + 5 > 42:
            continue
        s.rect(x, 1, 5, 12, "#111114", rx=0.6)
        s.rect(x + 1, 1, 3, 10, "#3a3a40", rx=0.5)
    write(name, s)


def draw_led(name, lit_colour, dark_colour, lit):
    s = Svg(G.led, G.led)
    s.circle(7, 7, 6.5, "#0a0a0c")
    s.circle(7, 7, 5.6, "#3a3a40")
    if lit:
        lens = s.radial("lens", [(0, "#ffffff"), (0.25, lit_colour), (1, dark_colour)],
                        0.45, 0.4, 0.6)
        s.circle(7, 7, 6.9, lit_colour, extra=' opacity="0.25"')
        s.circle(7, 7, 4.6, lens)
    else:
        lens = s.radial("lens", [(0, "#5a5a5e"), (0.5, dark_colour), (1, "#0a0a0a")],
                        0.4, 0.35, 0.7)
        s.circle(7, 7, 4.6, lens)
    s.circle(5.5, 5.3, 1.3, "#ffffff", extra=' opacity="%g"' % (0.75 if lit else 0.25))
    write(name, s)


def draw_frame_button(name, w, h, pressed):
    """A 3D push button frame: light above and left when raised, dark when pressed."""
    s = Svg(w, h)
    light, dark = ("#7a7a82", "#0c0c0e") if not pressed else ("#0c0c0e", "#5e5e66")
    face = s.linear("face", [(0, "#505058"), (1, "#35353b")] if not pressed
                    else [(0, "#2a2a2f"), (1, "#3a3a40")])
    s.rect(0, 0, w, h, "#000000")
    s.rect(1, 1, w - 2, h - 2, dark)
    s.rect(1, 1, w - 3, h - 3, light)
    s.rect(2, 2, w - 4, h - 4, face)
    write(name, s)


def draw_icons():
    def icon(name, draw):
        s = Svg(16, 16)
        draw(s)
        write(name, s)

    def record(s):
        g = s.radial("r", [(0, "#ff9a8a"), (0.5, "#ee2a1a"), (1, "#8a0a04")], 0.4, 0.35, 0.7)
        s.circle(8, 8, 5.5, "#1a0000")
        s.circle(8, 8, 4.8, g)

    def start(colour, edge):
        def draw(s):
            s.path("M4.5 2.5L13 8L4.5 13.5Z", fill=colour, stroke=edge, width=1.0,
                   extra=' stroke-linejoin="round"')
        return draw

    def stop(colour, edge):
        def draw(s):
            s.rect(3.5, 3.5, 9, 9, edge, rx=1)
            s.rect(4.5, 4.5, 7, 7, colour, rx=0.5)
        return draw

    icon("record", record)
    icon("start_enabled", start("#3ee05a", "#0b3a14"))
    icon("start_disabled", start("#5e5e64", "#2a2a2e"))
    icon("stop_enabled", stop("#f0f0f2", "#101012"))
    icon("stop_disabled", stop("#5e5e64", "#2a2a2e"))


def draw_wordmark(s):
    """The wordmark on a 110 x 50 area, with a knob for the o."""
    word_cap = 13
    total = text_width("KN", size_for_cap(word_cap)) + 14 + text_width(
        "BWERK", size_for_cap(word_cap))
    left = 55 - total / 2
    s.text("KN", left, 27, word_cap, fill=PRINT)
    kx = left + text_width("KN", size_for_cap(word_cap)) + 7
    s.circle(kx, 20.5, 6.4, PRINT)
    s.circle(kx, 20.5, 4.4, PANEL)
    s.rect(kx - 1, 14.2, 2, 4.3, PANEL)
    s.rect(kx - 0.75, 13.6, 1.5, 4.2, HIGHLIGHT)
    s.text("BWERK", kx + 7, 27, word_cap, fill=PRINT)
    s.rect(4, 33, 102, 1, FRAME)
    s.text("JX-8P TONE EDITOR", 55, 44, 5, fill=SCALE, anchor="middle", spacing=1.0)


def draw_logos():
    s = Svg(110, 50)
    draw_wordmark(s)
    write("pic_knobwerk", s)

    m = Svg(79, 14)
    m.rect(0.5, 0.5, 78, 13, "none", rx=2, extra=' stroke="%s" stroke-width="1"' % SCALE)
    m.rect(2, 2, 17, 10, SCALE, rx=1)
    m.text("KW", 10.5, 9.5, 5, fill=PANEL, anchor="middle", spacing=0.4)
    m.text("PROGRAMMER", 48.5, 9.5, 5, fill=SCALE, anchor="middle", spacing=0.6)
    write("pic_ms", m)


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    path = args[0] if args else os.path.join(HERE, "..", "build", "panel_controls.json")
    with open(path, encoding="utf-8") as f:
        tables = json.load(f)
    kinds = use_tables(tables)
    draw_editor_panel(Controls(tables["editor"], kinds))
    draw_patch_panel(Controls(tables["patch"], kinds))
    draw_switch("buttons_0", "left", False)
    draw_switch("buttons_1", "left", True)
    draw_switch("buttons_2", "right", False)
    draw_switch("buttons_3", "right", True)
    draw_handle("buttons_4", False)
    draw_handle("buttons_5", True)
    draw_thumb("buttons_6", False)
    draw_thumb("buttons_7", True)
    draw_knob_body()
    draw_keyboard("buttons_9", False)
    draw_keyboard("buttons_10", True)
    draw_led("led_0", "#ff3a24", "#4a0d08", False)
    draw_led("led_1", "#ff3a24", "#7a1206", True)
    draw_led("led_2", "#42f05a", "#0c5a18", True)      # green
    draw_led("led_3", "#ffd23a", "#7a5a06", True)      # yellow
    draw_led("led_4", "#4aa8ff", "#0a3a7a", True)      # blue
    draw_led("led_5", "#42f05a", "#0c3a14", False)     # green, dark
    draw_led("led_6", "#ffd23a", "#4a3a08", False)     # yellow, dark
    draw_frame_button("button_up3d", G.button, G.button, False)
    draw_frame_button("button_dn3d", G.button, G.button, True)
    draw_frame_button("dlg2_up", 65, 34, False)
    draw_frame_button("dlg2_dn", 65, 34, True)
    draw_icons()
    draw_logos()


if __name__ == "__main__":
    main()
    if STALE:
        sys.exit("drawn differently from the files in art/ (run this script): " +
                 ", ".join(STALE))
