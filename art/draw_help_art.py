#!/usr/bin/env python3
"""Draws the help window's artwork as SVG files into the folder of this script:
the demonstration panel (pic_howto_bk, 145 x 108) and the about page's logo
(help_logo, 246 x 71).

The demonstration panel is drawn from its control table, help/demo_controls.def,
the same table the help window places its controls by: every switch slot with
its position labels, the slider's track and scale, the knob's scale ring and
the LED labels sit where the controls sit. As for the editor's panel, nothing
printed may lie under a control.

Run it after changing the art or the table:  python3 art/draw_help_art.py
Check that the pictures are up to date:       python3 art/draw_help_art.py --check
"""

import ast
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import draw_art as art  # noqa: E402  (the shared drawing helpers)

TABLE = os.path.join(HERE, os.pardir, "help", "demo_controls.def")
LED_SPACING = 15
SWITCH_STEP = 10


def read_controls(path=TABLE):
    """The rows of the control table as dictionaries; a control's kind is the
    name of its ControlKind (LeverLeft, LeverRight, Slider, KnobH, Led)."""
    fields = ["name", "tab", "kind", "entry", "left", "y", "width", "height", "positions"]
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*DEMO_CONTROL\((.*)\)\s*$", line)
            if m:
                values = [v.strip() for v in m.group(1).split(",")]
                row = dict(zip(fields, values))
                row["name"] = ast.literal_eval(row["name"])
                for k in fields[3:] + ["tab"]:
                    row[k] = int(row[k])
                rows.append(row)
    if not rows:
        sys.exit("no DEMO_CONTROL rows in %s" % path)
    return {r["name"]: r for r in rows}


def covered_boxes(controls):
    """Every area a control can cover, over its whole range."""
    boxes = []
    for c in controls.values():
        x0, x1 = c["left"], c["left"] + c["width"]
        if c["kind"] == "Slider":
            y0, y1 = c["y"] - 80, c["y"] + c["height"]
        elif c["kind"] in ("LeverLeft", "LeverRight"):
            y0, y1 = c["y"], c["y"] + SWITCH_STEP * (c["positions"] - 1) + c["height"]
        elif c["kind"] == "Led":
            y0, y1 = c["y"], c["y"] + LED_SPACING * (c["positions"] - 1) + c["height"]
        else:
            y0, y1 = c["y"], c["y"] + c["height"]
        boxes.append((c["name"], x0, y0, x1, y1))
    return boxes


def draw_switch(p, c, labels, side):
    """Slot and position labels of a lever switch; labels from the top down."""
    # The 16 x 16 cap sits in the middle of the control's area.
    inset_x = (c["width"] - 16) / 2
    inset_y = (c["height"] - 16) / 2
    cx = c["left"] + c["width"] / 2
    top = c["y"] + inset_y
    height = SWITCH_STEP * (c["positions"] - 1)
    p.rect(cx - 4, top + 2, 8, height + 12, art.SLOT_EDGE, rx=2.5)
    p.rect(cx - 3, top + 3, 6, height + 10, art.SLOT, rx=2)
    for k, text in enumerate(labels):
        cy = top + SWITCH_STEP * k + 8
        edge = c["left"] + inset_x if side == "left" else c["left"] + inset_x + 16
        art.position_label(p, "position %s of %s" % (text, c["name"]), text, side, edge, cy)


def draw_slider(p, c):
    """Track and the 0..100 scale of a slider, to its left."""
    inset = (c["height"] - 16) / 2
    cx = c["left"] + c["width"] / 2
    top = c["y"] - 80 + inset
    p.rect(cx - 3, top + 3, 6, 90, art.SLOT_EDGE, rx=2)
    p.rect(cx - 2, top + 4, 4, 88, art.SLOT, rx=1.5)
    for k in range(11):
        row = c["y"] + inset + 7 - 8 * k          # the thumb's centre row
        long = k in (0, 5, 10)
        length = 4 if long else 2
        p.block("scale of %s" % c["name"], c["left"] - 1 - length, row, length, 1, art.SCALE)
        if long:
            p.label("scale number of %s" % c["name"], str(10 * k), c["left"] - 7, row + 3, 5,
                    fill=art.SCALE, anchor="end")


def draw_knob(p, c):
    """The scale ring of a coarse knob: -12 at the lower left, 0 at the top,
    +12 at the lower right. The body's centre is its point (14, 12)."""
    cx, cy = c["left"] + 14, c["y"] + 12
    swing, steps = 144, 8                       # a mark every 3 semitones
    for k in range(steps + 1):
        if k == steps // 2:
            continue                              # the 0 is printed there instead
        a = math.radians(-swing + 2 * swing * k / steps)
        major = k in (0, steps)
        r0, r1 = (19, 21.5) if major else (19, 21)
        x0, y0 = cx + r0 * math.sin(a), cy - r0 * math.cos(a)
        x1, y1 = cx + r1 * math.sin(a), cy - r1 * math.cos(a)
        p.path("M%.2f %.2fL%.2f %.2f" % (x0, y0, x1, y1), stroke=art.SCALE,
               width=1.2 if major else 0.9, extra=' stroke-linecap="round"')
        p.mark("scale of %s" % c["name"], (min(x0, x1) - 0.6, min(y0, y1) - 0.6,
                                           max(x0, x1) + 0.6, max(y0, y1) + 0.6))
    p.label("scale of %s" % c["name"], "0", cx, cy - 19, 5, fill=art.PRINT, anchor="middle")
    # the end values just below the end marks
    a = math.radians(swing)
    ex, ey = 21.5 * math.sin(a), -21.5 * math.cos(a)
    baseline = math.floor(cy + ey + 8)
    p.label("scale of %s" % c["name"], "-12", cx - ex, baseline, 5, fill=art.SCALE,
            anchor="middle")
    p.label("scale of %s" % c["name"], "+12", cx + ex, baseline, 5, fill=art.SCALE,
            anchor="middle")


def draw_led_labels(p, c, labels):
    for i, text in enumerate(labels):
        cy = c["y"] + LED_SPACING * i + c["height"] / 2
        p.label("label %s of %s" % (text, c["name"]), text, c["left"] + c["width"] + 3,
                math.floor(cy + 3), 5)


def draw_howto_panel(controls):
    p = art.Panel(145, 108)
    p.rect(0, 0, 145, 108, art.PANEL)
    sheen = p.linear("sheen", [(0, "#ffffff"), (1, "#000000")], 0, 0, 0, 1)
    p.rect(0, 0, 145, 108, sheen, extra=' opacity="0.035"')
    for c in controls.values():
        if c["kind"] == "LeverLeft":
            draw_switch(p, c, ["1", "2", "3", "4"], "left")
        elif c["kind"] == "LeverRight":
            draw_switch(p, c, ["ON", "OFF"], "right")
        elif c["kind"] == "Slider":
            draw_slider(p, c)
        elif c["kind"] == "KnobH":
            draw_knob(p, c)
        elif c["kind"] == "Led":
            draw_led_labels(p, c, ["A", "B", "C", "D"][:c["positions"]])
    art.check_nothing_covered(p, covered_boxes(controls))
    return p


def draw_help_logo():
    """The wordmark on a panel-coloured plate, for the about page's light background."""
    s = art.Svg(246, 71)
    s.rect(0, 0, 246, 71, "#0b0b0d", rx=5)
    s.rect(1, 1, 244, 69, art.PANEL, rx=4)
    mark = art.Svg(110, 50)
    art.draw_wordmark(mark)
    scale = 1.38
    s.add('<g transform="translate(%g %g) scale(%g)">' % ((246 - 110 * scale) / 2,
                                                          (71 - 50 * scale) / 2 + 1, scale))
    for item in mark.items:
        s.add(item)
    s.add("</g>")
    return s


def main():
    pictures = {"pic_howto_bk": draw_howto_panel(read_controls()), "help_logo": draw_help_logo()}
    if sys.argv[1:] == ["--check"]:
        stale = []
        for name, svg in pictures.items():
            with open(os.path.join(HERE, name + ".svg"), encoding="utf-8") as f:
                if f.read() != svg.render():
                    stale.append(name)
        if stale:
            sys.exit("out of date, run art/draw_help_art.py: " + ", ".join(stale))
        return
    for name, svg in pictures.items():
        art.write(name, svg)


if __name__ == "__main__":
    main()
