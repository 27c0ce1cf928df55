#!/usr/bin/env python3
"""Draws the sequencer window's artwork from the window's own layout table.

    python3 art/draw_sequencer.py sequencer/sequencer_layout.def OUT_DIR

The build runs this and compiles the pictures in; nothing here is kept in the
source tree. The table (sequencer/sequencer_layout.def) is the one the window
places its widgets by, so the printed labels, the grid and the frames always
sit where the window's controls are. Before anything is written the script
checks that no printed label lies under a control.

Pictures: sequencer_panel (the background), seq_pics_0..3 (empty cell, lit
indicator, loud cell, soft cell), seq_keys_0..3 (white key, black key, each
also pressed) seq_new_pic (the New button's label) and seq_arrow_left, _right, _down (the
arrows of the lists and the tempo control).
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_art  # noqa: E402  (shared SVG, text and colours of the editor's art)
from draw_art import FRAME, HIGHLIGHT, HIGHLIGHT_DARK, PANEL, PRINT, SCALE, Svg  # noqa: E402

ROW = re.compile(r'^SEQ_ELEMENT\((\w+),\s*(-?\d+),\s*(\w+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),'
                 r'\s*"([^"]*)"\)\s*$')

# Black keys of the one-octave keyboard, by key index (0 = the bottom C).
BLACK_KEYS = {1, 3, 6, 8, 10}
# Elements placed inside another one, not on the window.
INNER = {"NewLabel", "ButtonIcon"}


def read_table(path):
    return draw_art.read_def_rows(
        path, ROW, ["name", "index", "kind", "left", "top", "width", "height", "label"],
        ["index", "left", "top", "width", "height"])


def one(rows, kind):
    found = [r for r in rows if r["kind"] == kind]
    if len(found) != 1:
        sys.exit("the table needs exactly one %s row" % kind)
    return found[0]


def write(out_dir, name, svg):
    with open(os.path.join(out_dir, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg.render())


def draw_panel(rows, out_dir):
    window = one(rows, "Window")
    matrix = one(rows, "Matrix")
    p = draw_art.Panel(window["width"], window["height"])
    p.rect(0, 0, p.width, p.height, PANEL)
    sheen = p.linear("sheen", [(0, "#ffffff"), (1, "#000000")], 0, 0, 0, 1)
    p.rect(0, 0, p.width, p.height, sheen, extra=' opacity="0.035"')

    # The grid's ground: one band per note row, the rows of black keys darker,
    # and a wider gap after the fourth step.
    mx, my = matrix["left"], matrix["top"]
    p.rect(mx - 2, my - 2, matrix["width"] + 4, matrix["height"] + 4, "#050506", rx=1.5)
    for row in range(13):
        key = 12 - row
        fill = "#101013" if key in BLACK_KEYS else "#1a1a1e"
        p.rect(mx, my + 12 * row, matrix["width"], 11, fill)
    p.rect(mx + 47, my, 1, matrix["height"], "#3a3a40")

    # A slot under the step indicators and a bezel around the tempo number.
    clocks = [r for r in rows if r["kind"] == "Clock"]
    x0 = min(r["left"] for r in clocks)
    x1 = max(r["left"] + r["width"] for r in clocks)
    p.rect(x0 - 2, clocks[0]["top"] - 2, x1 - x0 + 4, clocks[0]["height"] + 4, "#050506", rx=1.5)
    number = one(rows, "TempoLabel")
    p.rect(number["left"] - 1, number["top"] - 1, number["width"] + 2, number["height"] + 2,
           "#55555c", rx=1.5)
    p.rect(number["left"], number["top"], number["width"], number["height"], "#0b0b0d", rx=1)

    # Printed labels, each placed from its element's row.
    for r in rows:
        label, kind = r["label"], r["kind"]
        if not label or kind in INNER:
            continue
        what = "label of %s(%d)" % (r["name"], r["index"])
        if kind in ("Led", "CheckBox"):
            p.label(what, label, r["left"] + r["width"] + 3, r["top"] + 10, 5)
        elif kind == "Legend":
            p.label(what, label, r["left"] + r["width"] + 2, r["top"] + 8, 5, fill=SCALE)
        elif kind in ("RangeList", "TransList", "Title"):
            p.label(what, label, r["left"], r["top"] - 3, 5, spacing=0.3)
        elif kind == "SyncList":
            p.label(what, label, r["left"] - 4, r["top"] + 13, 5, anchor="end", spacing=0.3)
        elif kind == "TempoLabel":
            p.label(what, label, r["left"] - 4, r["top"] + 10, 5, anchor="end", spacing=0.3)
        else:
            sys.exit("no place for the label of %s" % r["name"])

    # A frame around the controls on the right, and one around the buttons.
    p.path("M143.5 0.5V197.5", stroke=FRAME, width=1.0, extra=' opacity="0.35"')
    # Below them, across the window, the strip of what the steps follow.
    p.path("M0.5 198.5H%d.5" % (p.width - 1), stroke=FRAME, width=1.0, extra=' opacity="0.35"')
    p.mark("divider", (143, 0, 144, 198))

    check_nothing_covered(p, rows)
    write(out_dir, "sequencer_panel", p)


def check_nothing_covered(panel, rows):
    faults = []
    for what, (x0, y0, x1, y1) in panel.printed:
        for r in rows:
            if r["kind"] in INNER or r["kind"] in ("Window", "Title"):
                continue
            cx0, cy0 = r["left"], r["top"]
            cx1, cy1 = cx0 + r["width"], cy0 + r["height"]
            if x0 < cx1 and cx0 < x1 and y0 < cy1 and cy0 < y1:
                faults.append("%s (%.1f,%.1f-%.1f,%.1f) lies under %s(%d)" %
                              (what, x0, y0, x1, y1, r["name"], r["index"]))
        if x0 < 0 or y0 < 0 or x1 > panel.width or y1 > panel.height:
            faults.append("%s lies outside the window" % what)
    if faults:
        sys.exit("printed under a control:\n  " + "\n  ".join(faults))


def draw_cells(out_dir):
    """Cell pictures, 11 x 11 (a cell is 12 x 12 with a one-pixel gap); the
    indicators and the legend show the same pictures at 10 x 10."""
    def cell(name, draw):
        s = Svg(11, 11)
        draw(s)
        write(out_dir, name, s)

    def empty(s):
        s.rect(0, 0, 11, 11, "#2c2c31", rx=1.5)
        s.rect(1, 1, 9, 9, "#141417", rx=1)

    def lit(s):
        glow = s.radial("g", [(0, "#ffffff"), (0.3, "#ffd29a"), (1, HIGHLIGHT_DARK)], 0.45, 0.4, 0.7)
        s.rect(0, 0, 11, 11, "#3a1a00", rx=1.5)
        s.rect(1, 1, 9, 9, glow, rx=1)

    def note(colour, edge, fill_px):
        def draw(s):
            face = s.linear("f", [(0, colour), (1, edge)])
            s.rect(0, 0, 11, 11, "#0a0a0c", rx=1.5)
            inset = (11 - fill_px) / 2
            s.rect(inset, inset, fill_px, fill_px, face, rx=1)
            s.rect(inset, inset, fill_px, 1, "#ffffff", extra=' opacity="0.45"')
        return draw

    cell("seq_pics_0", empty)
    cell("seq_pics_1", lit)
    cell("seq_pics_2", note("#ff5a3c", "#a01806", 9))     # loud: a full red square
    cell("seq_pics_3", note("#ffb060", "#b05a10", 7))     # soft: a smaller amber one


def draw_keys(out_dir):
    """The keyboard's keys, 38 x 12, lying on their side: the bottom key is
    the lowest note. A pressed key lights up."""
    def key(name, black, pressed):
        s = Svg(38, 12)
        s.rect(0, 0, 38, 12, "#050506")
        if black:
            body = s.linear("b", [(0, "#4a4a52"), (1, "#141417")], 0, 0, 1, 0) if not pressed \
                else s.linear("b", [(0, HIGHLIGHT), (1, HIGHLIGHT_DARK)], 0, 0, 1, 0)
            s.rect(0, 1, 38, 10, "#f2f2f0")
            s.rect(0, 1, 26, 10, body, rx=1)
        else:
            body = "#f2f2f0" if not pressed else s.linear(
                "b", [(0, "#ffd29a"), (1, HIGHLIGHT)], 0, 0, 1, 0)
            s.rect(0, 0.5, 38, 11, body, rx=1)
            s.rect(34, 0.5, 4, 11, "#000000", extra=' opacity="0.12"')
        write(out_dir, name, s)

    key("seq_keys_0", False, False)
    key("seq_keys_1", True, False)
    key("seq_keys_2", False, True)
    key("seq_keys_3", True, True)


def draw_new_label(rows, out_dir):
    r = one(rows, "NewLabel")
    s = Svg(r["width"], r["height"])
    s.text(r["label"], r["width"] / 2, r["height"], r["height"], fill="#18181a", anchor="middle",
           spacing=0.6)
    write(out_dir, "seq_new_pic", s)


def draw_arrows(out_dir):
    """The small arrows of the lists and the tempo control, 7 x 7."""
    shapes = {"left": "M5 0.5L1.5 3.5L5 6.5Z", "right": "M2 0.5L5.5 3.5L2 6.5Z",
              "down": "M0.5 2L3.5 5.5L6.5 2Z"}
    for name, d in shapes.items():
        s = Svg(7, 7)
        s.path(d, fill=PRINT)
        write(out_dir, "seq_arrow_" + name, s)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: draw_sequencer.py LAYOUT.def OUT_DIR")
    rows = read_table(sys.argv[1])
    out_dir = sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    draw_panel(rows, out_dir)
    draw_cells(out_dir)
    draw_keys(out_dir)
    draw_new_label(rows, out_dir)
    draw_arrows(out_dir)


if __name__ == "__main__":
    main()
