#!/usr/bin/env python3
"""Draws the oscillator window's panel, art/oscillator_panel.svg.

The controls' places are read from the window's own control table, as the
build exports it (build/oscillator_controls.json), so the printed captions,
frames and shape icons sit beside the controls the window puts there. Before
anything is written the script checks that nothing printed lies under a
control.

Run it after changing the table or the art, once the build has exported the
table:                      python3 art/draw_osc_art.py [build/oscillator_controls.json]
Check that the committed picture is current:
                            python3 art/draw_osc_art.py --check [build/oscillator_controls.json]
"""

import json
import os
import sys

import draw_art
from draw_art import FRAME, PANEL, PRINT, SCALE, Panel

TABLE = os.path.join(draw_art.HERE, "..", "build", "oscillator_controls.json")
NAME = "oscillator_panel"

# The printed name of each shape lamp, by shape number.
SHAPE_NAMES = ["DBL SAW", "RAMP", "SQUARE", "TRIANGLE", "SINE", "RECT SINE", "PULSE",
               "ALTERNATE", "DRAWN", "RANDOM"]
# A small picture of each shape: points in a 14 x 8 box, y down.
SHAPE_ICONS = [
    [(0, 1), (6, 7), (6, 1), (13, 7)],                        # double sawtooth
    [(0, 1), (13, 7)],                                        # ramp
    [(0, 1), (6, 1), (6, 7), (13, 7)],                        # square
    [(0, 1), (6.5, 7), (13, 1)],                              # triangle
    None,                                                     # sine, drawn below
    None,                                                     # rectified sine
    [(0, 7), (2, 7), (2, 1), (13, 1)],                        # pulse
    [(0, 7), (3, 7), (3, 1), (6, 1), (6, 7), (9, 7), (9, 1), (13, 1)],  # alternating
    [(0, 5), (3, 2), (5, 6), (9, 1), (13, 4)],                # drawn
    [(0, 4), (2, 2), (4, 6), (6, 1), (8, 5), (10, 3), (13, 7)],  # random
]


def read_table(path):
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    rows = []
    for c in table["controls"]:
        l, t = c["left"], c["top"]
        rows.append({"name": c["name"], "box": (l, t, l + c["width"], t + c["height"]),
                     "kind": c["kind"], "binding": c["binding"], "index": c["index"]})
    if not rows:
        sys.exit("no controls in " + path)
    return table["width"], table["height"], rows


def sine_points(rectified):
    import math
    pts = []
    for i in range(27):
        a = i / 26 * 2 * math.pi
        s = math.sin(a)
        pts.append((i / 2, 4 - 3 * (abs(s) if rectified else s)))
    return pts


def icon(panel, what, points, x, y):
    d = "M" + "L".join("%.2f %.2f" % (x + px, y + py) for px, py in points)
    panel.path(d, stroke=SCALE, width=1.0, extra=' stroke-linejoin="round"')
    panel.mark(what, (x - 0.5, y - 0.5, x + 14.5, y + 8.5))


def draw(table):
    width, height, rows = read_table(table)
    by_name = {r["name"]: r for r in rows}
    p = Panel(width, height)
    p.rect(0, 0, width, height, PANEL)
    sheen = p.linear("sheen", [(0, "#ffffff"), (1, "#000000")], 0, 0, 0, 1)
    p.rect(0, 0, width, height, sheen, extra=' opacity="0.035"')

    # the drawing area's bezel, one pixel outside it
    x0, y0, x1, y1 = by_name["Picture1"]["box"]
    p.path("M%g %gH%gV%gH%gZ" % (x0 - 1.5, y0 - 1.5, x1 + 1.5, y1 + 1.5, x0 - 1.5),
           stroke="#55555c", width=1.0)
    p.mark("drawing area bezel", (x0 - 2, y0 - 2, x1 + 2, y0 - 1))

    # the scroll controls' captions above them, the top and bottom ends beside
    captions = {"Offset": "OFFSET", "Amplitude": "AMPL", "Interval": "TIME"}
    for r in rows:
        if r["kind"] != "Scroll":
            continue
        bx0, by0, bx1, by1 = r["box"]
        cx = (bx0 + bx1) / 2
        p.label("caption of " + r["name"], captions[r["binding"]], cx, by0 - 6, 5,
                anchor="middle", spacing=0.3)
    for r in rows:
        if r["kind"] == "Number" and r["binding"] == "Interval":
            bx0, by0, bx1, by1 = r["box"]
            p.label("unit of " + r["name"], "MS", (bx0 + bx1) / 2, by1 + 8, 4, fill=SCALE,
                    anchor="middle", spacing=0.4)

    # the level and the target list
    lx0, ly0, lx1, ly1 = by_name["Label2"]["box"]
    p.label("level caption", "LEVEL", lx0 - 5, ly0 + 10, 5, anchor="end", spacing=0.3)
    tx0, ty0, tx1, ty1 = by_name["Combo1"]["box"]
    p.label("target caption", "TARGET", tx0 + 1, ty0 - 10, 5, spacing=0.3)

    # the lamps: invert and the ten shapes, each with its name (and picture)
    for r in rows:
        if r["kind"] != "Led":
            continue
        bx0, by0, bx1, by1 = r["box"]
        baseline = by0 + 10
        x = bx1 + 4
        if r["binding"] == "Invert":
            p.label("name of " + r["name"], "INVERT", x, baseline, 5, spacing=0.3)
            continue
        i = r["index"]
        points = SHAPE_ICONS[i] or sine_points(i == 5)
        icon(p, "picture of " + r["name"], points, x, by0 + 3)
        p.label("name of " + r["name"], SHAPE_NAMES[i], x + 18, baseline, 5, spacing=0.2)

    # start and stop: names below the buttons
    for r in rows:
        if r["kind"] == "Button":
            bx0, by0, bx1, by1 = r["box"]
            p.label("name of " + r["name"], r["binding"].upper(), (bx0 + bx1) / 2, by1 + 9, 5,
                    anchor="middle", spacing=0.3)

    # the window's name, bottom left, under the numbers
    p.label("title", "OSCILLATOR", 8, height - 14, 7, spacing=0.6)
    p.block("title rule", 8, height - 10, 80, 1, FRAME)

    faults = []
    for what, (a0, b0, a1, b1) in p.printed:
        for r in rows:
            c0, d0, c1, d1 = r["box"]
            if a0 < c1 and c0 < a1 and b0 < d1 and d0 < b1:
                faults.append("%s lies under %s" % (what, r["name"]))
        if a0 < 0 or b0 < 0 or a1 > width or b1 > height:
            faults.append("%s lies outside the panel" % what)
    if faults:
        sys.exit("printed under a control:\n  " + "\n  ".join(faults))
    return p


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    if check:
        args = args[1:]
    panel = draw(args[0] if args else TABLE)
    path = os.path.join(draw_art.HERE, NAME + ".svg")
    if check:
        with open(path, encoding="utf-8") as f:
            if f.read() != panel.render():
                sys.exit(path + " is not what the control table gives: run art/draw_osc_art.py")
        return
    draw_art.write(NAME, panel)


if __name__ == "__main__":
    main()
