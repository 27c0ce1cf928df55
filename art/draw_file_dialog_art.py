#!/usr/bin/env python3
"""Draws the file dialog's artwork from the dialog's own control table.

    python3 art/draw_file_dialog_art.py filedialog/file_dialog_controls.def OUT_DIR

The build runs this and compiles the pictures in; nothing here is kept in the
source tree. The table is the one the dialog places its widgets by, so the
printed labels and frames of the preview panels always sit beside the
controls; before anything is written the script checks that no printed label
lies under a control or outside its panel.

Pictures: fd_syx_panel, fd_seq_panel, fd_osc_panel (the three preview panels,
150 x 165), fd_osc_preview (the oscillator's drawing area in small),
fd_updir, fd_newdir, fd_delete (the small buttons' icons, 16 x 16) and
fd_seq_pics_0..3 (the miniature's cells: empty, unused, loud, soft; 7 x 7).
"""

import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_art  # noqa: E402  (shared SVG, text and colours of the editor's art)
from draw_art import FRAME, PANEL, PRINT, Svg  # noqa: E402

ROW = re.compile(r'^FD_CONTROL\((\w+),\s*(\w+),\s*(\w+),\s*(-?\d+),\s*(-?\d+),\s*(\d+),'
                 r'\s*(\d+),\s*"([^"]*)"\)\s*$')
CAP = 6.5  # cap height of the printed labels


def read_table(path):
    return draw_art.read_def_rows(
        path, ROW, ["name", "kind", "panel", "left", "top", "width", "height", "text"],
        ["left", "top", "width", "height"])


def write(out_dir, name, svg):
    with open(os.path.join(out_dir, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg.render())


def box(r):
    return (r["left"], r["top"], r["left"] + r["width"], r["top"] + max(r["height"], 1))


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def draw_panel(rows, name, out_dir, faults):
    panel = next(r for r in rows if r["name"] == name)
    p = Svg(panel["width"], panel["height"])
    p.rect(0, 0, p.width, p.height, "#101013")
    p.rect(0.5, 0.5, p.width - 1, p.height - 1, PANEL, rx=2,
           extra=' stroke="%s" stroke-width="1"' % FRAME)
    inside = [r for r in rows if r["panel"] == name]
    controls = [r for r in inside if r["kind"] != "Print"]
    for r in controls:
        if r["kind"] == "Miniature":
            # The miniature's well: the cells sit on black, one step a column.
            x0, y0, x1, y1 = box(r)
            p.rect(x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2, "#3a3a40", rx=1)
            p.rect(x0, y0, x1 - x0, y1 - y0, "#050506")
        elif r["kind"] == "Picture":
            x0, y0, x1, y1 = box(r)
            p.rect(x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2, "#3a3a40", rx=1)
    for r in inside:
        if r["kind"] != "Print":
            continue
        baseline = r["top"] + (r["height"] + CAP) / 2
        printed = p.text(r["text"], r["left"], baseline, CAP, fill=PRINT)
        for c in controls:
            if overlaps(printed, box(c)):
                faults.append("%s lies under %s" % (r["name"], c["name"]))
        if printed[2] > p.width or printed[3] > p.height or printed[0] < 0 or printed[1] < 0:
            faults.append("%s lies outside %s" % (r["name"], name))
        if printed[2] > r["left"] + r["width"]:
            faults.append("%s is wider than its row" % r["name"])
    write(out_dir, name.lower() + "_panel", p)


def draw_osc_preview(rows, out_dir):
    r = next(r for r in rows if r["name"] == "FD_OSC_Preview")
    w, h = r["width"], r["height"]
    s = Svg(w, h)
    s.rect(0, 0, w, h, "#050506")
    for i in range(1, 8):
        s.rect(i * w / 8, 0, 0.5, h, "#1e2a1e")
        s.rect(0, i * h / 8, w, 0.5, "#1e2a1e")
    s.rect(0, h / 2, w, 1, "#2e4a2e")
    points = []
    for x in range(w + 1):
        y = h / 2 - (h * 0.38) * math.sin(2 * math.pi * x / w)
        points.append("%s%.2f %.2f" % ("M" if not points else "L", x, y))
    s.path("".join(points), stroke="#3ee05a", width=1.5)
    write(out_dir, "fd_osc_preview", s)


def draw_icons(out_dir):
    def icon(name, draw):
        s = Svg(16, 16)
        draw(s)
        write(out_dir, name, s)

    def folder(s):
        s.path("M1.5 4.5h5l1.5 1.5h6.5v8h-13z", fill="#d9b64a", stroke="#5a4410", width=1)

    def updir(s):
        folder(s)
        s.path("M8 12.5V7.5M5.5 9.5L8 7L10.5 9.5", stroke="#1d1d20", width=1.6,
               extra=' stroke-linecap="round" stroke-linejoin="round"')

    def newdir(s):
        folder(s)
        s.path("M8 7.5v5M5.5 10h5", stroke="#1d1d20", width=1.6, extra=' stroke-linecap="round"')

    def delete(s):
        s.path("M4 4L12 12M12 4L4 12", stroke="#ee2a1a", width=2.4,
               extra=' stroke-linecap="round"')

    icon("fd_updir", updir)
    icon("fd_newdir", newdir)
    icon("fd_delete", delete)


def draw_cells(out_dir):
    # Index 1 is never shown in the miniature (the sequencer's step indicator).
    fills = {0: "#1a1a1e", 1: "#1a1a1e", 2: "#ff8c1a", 3: "#b85400"}
    for index, fill in fills.items():
        s = Svg(7, 7)
        s.rect(0, 0, 7, 7, fill, rx=1)
        write(out_dir, "fd_seq_pics_%d" % index, s)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = read_table(sys.argv[1])
    out_dir = sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    faults = []
    for name in ("FD_SYX", "FD_SEQ", "FD_OSC"):
        draw_panel(rows, name, out_dir, faults)
    if faults:
        sys.exit("printed under a control or outside its panel:\n  " + "\n  ".join(faults))
    draw_osc_preview(rows, out_dir)
    draw_icons(out_dir)
    draw_cells(out_dir)


if __name__ == "__main__":
    main()
