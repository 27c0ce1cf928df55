#!/usr/bin/python3
"""Knobwerk as a screen reader meets it: the program runs under Xvfb with a
private D-Bus session, the AT-SPI registry and Qt's bridge, and this script
walks each window's accessible tree from outside over the bus.

For every window it counts the controls exposed, named, with a value, settable
through the Value interface and reached by Tab, and checks names, roles and
values against the parameter table (core/params.def). It sets a slider through
the Value interface and checks the MIDI message arriving at a JACK client of
its own (jack_midi_dump on a JACK server started for the test).

  accessibility_bus.py --exe BIN/knobwerk --source SOURCE_DIR [--measure-only]

--measure-only prints the counts and skips the checks (for measuring a
program that is known not to pass them). Exit code 77: the bus could not be
started here (the test is skipped).

For the windows built from control tables (history, library, explore,
breed) the expected names, roles and Tab order are read from the tables
themselves (history/history_controls.h, library/library_controls.h,
explore/explore_controls.h).

KW_A11Y_DEBUG=1 prints each Tab's focus, each window's Tab order and the
program's output; KW_A11Y_ONLY=patch,library walks only the windows named.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77

# Roles a control can have; other nodes (fillers, labels, frames) are layout.
CONTROL_ROLES = {
    "slider", "dial", "push button", "toggle button", "check box", "radio button",
    "combo box", "list", "list box", "list item", "table", "table cell", "tree table",
    "tree", "text", "spin button", "scroll bar", "entry", "password text",
    "page tab", "menu button", "editbar", "tree item",
}
# Roles a control can take that are not lists' and tables' items (they are
# counted with their list).
ITEM_ROLES = {"list item", "table cell", "tree item"}


def tool_missing():
    for tool in ("xvfb-run", "dbus-run-session", "xdotool", "jackd", "jack_midi_dump",
                 "jack_lsp"):
        if not shutil.which(tool):
            return tool
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        return "/usr/libexec/at-spi-bus-launcher"
    try:
        import gi  # noqa: F401
        gi.require_version("Atspi", "2.0")
    except Exception:
        return "python3-pyatspi"
    return None


def outer(argv):
    missing = tool_missing()
    if missing:
        print("SKIP: %s is not installed" % missing)
        return SKIP
    env = dict(os.environ, KW_A11Y_INNER="1")
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                 "QT_QPA_PLATFORM"):
        env.pop(name, None)
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1600x1200x24", "dbus-run-session", "--",
           sys.executable, os.path.abspath(__file__)] + argv
    return subprocess.call(cmd, env=env, start_new_session=False)


# ---------------------------------------------------------------- the tables

def read_params(source):
    """The tone and patch rows of core/params.def: number, control, description,
    kind and the position names."""
    text = open(os.path.join(source, "core", "params.def"), encoding="utf-8").read()
    text = re.sub(r"//[^\n]*", "", text)
    sets = {}
    rows = []
    for m in re.finditer(r"^(POSITIONS|TONE|PATCH)\(", text, re.M):
        args = split_args(text, m.end())
        if m.group(1) == "POSITIONS":
            sets[args[0]] = positions_of(",".join(args[1:]))
            continue
        positions = args[6] if m.group(1) == "PATCH" else args[5]
        if positions.startswith("positions("):
            names = positions_of(positions)
        else:
            names = sets.get(positions, [])
        rows.append(dict(table=m.group(1), number=int(args[0]), control=args[1],
                         description=args[3].strip('"'), kind=args[4], positions=names))
    return rows


def split_args(text, start):
    """The arguments of a macro call whose "(" ends at `start`."""
    args, depth, quoted, current = [], 0, False, ""
    for i in range(start, len(text)):
        c = text[i]
        if quoted:
            current += c
            if c == '"' and text[i - 1] != "\\":
                quoted = False
            continue
        if c == '"':
            quoted = True
        elif c == "(":
            depth += 1
        elif c == ")":
            if depth == 0:
                args.append(current.strip())
                return args
            depth -= 1
        elif c == "," and depth == 0:
            args.append(current.strip())
            current = ""
            continue
        current += c
    return args


def positions_of(text):
    names = []
    for m in re.finditer(r"icon\(\"([^\"]*)\",\s*\"[^\"]*\"\)|\"([^\"]*)\"", text):
        names.append(m.group(1) if m.group(1) is not None else m.group(2))
    return names


def table_rows(path, array):
    """The rows of the control table `array` in a header, each a list of its
    fields (strings without their quotes)."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"//[^\n]*", "", text)
    m = re.search(r"\b%s\{\{" % re.escape(array), text)
    body = text[m.end():text.index("}};", m.end())]
    return [[literal(f) for f in split_fields(row)]
            for row in re.findall(r'\{((?:"(?:[^"\\]|\\.)*"|[^{}"])*)\}', body)]


def split_fields(row):
    fields, current, quoted = [], "", False
    for i, c in enumerate(row):
        if quoted:
            quoted = not (c == '"' and row[i - 1] != "\\")
        elif c == '"':
            quoted = True
        elif c == ",":
            fields.append(current.strip())
            current = ""
            continue
        current += c
    if current.strip():
        fields.append(current.strip())
    return fields


def literal(field):
    """A C++ string literal's text (pieces side by side joined), else the field."""
    if not field.startswith('"'):
        return field
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', field))


def spoken_caption(caption):
    """A caption as the library window names a control by it: no access key
    mark, no closing colon or dots."""
    text = caption.replace("&", "")
    if text.endswith(":"):
        text = text[:-1]
    if text.endswith("..."):
        text = text[:-3]
    return text


def window_tables(source):
    """The controls of the windows built from control tables, in table order
    (which is their Tab order): each its row's name, the name assistive tools
    should hear and its role on the bus."""
    def row(table_name, spoken, bus_role):
        return dict(row=table_name, name=spoken, role=bus_role)
    history = [row(f[0], f[2], "tree" if f[7] == "HistoryAction::List" else "push button")
               for f in table_rows(os.path.join(source, "history", "history_controls.h"),
                                   "historyControls")]
    explore_roles = {"Amount": "spin button", "Button": "push button", "ToneList": "combo box",
                     "Slider": "slider", "Pad": "check box"}

    def explore(array):
        out = []
        for f in table_rows(os.path.join(source, "explore", "explore_controls.h"), array):
            kind = f[6].split("::")[-1]
            if kind in explore_roles:  # labels and status lines are no controls
                named = f[7] if len(f) > 7 and f[7] else f[1].replace("&", "")
                out.append(row(f[0], named, explore_roles[kind]))
        return out

    library_roles = {"Edit": "text", "Combo": "combo box", "EditableCombo": "combo box",
                     "Check": "check box", "Spin": "spin button", "List": "table", "Notes": "text",
                     "Button": "push button", "Differences": "tree"}
    rows = table_rows(os.path.join(source, "library", "library_controls.h"), "libraryControls")
    # The names as the window gives them: a control's own caption, then its
    # label's, then the few the window sets itself (the two category boxes).
    names = {}
    for f in rows:
        if f[1] != "K::Label" and f[2]:
            names[f[7]] = spoken_caption(f[2])
    for f in rows:
        if f[1] == "K::Label":
            names[f[7]] = spoken_caption(f[2])
    code = open(os.path.join(source, "library", "library_window.cpp"), encoding="utf-8").read()
    for action, spoken in re.findall(
            r'control\(LibraryAction::(\w+)\)->setAccessibleName\(QStringLiteral\("([^"]*)"\)\)',
            code):
        names["A::" + action] = spoken
    library = [row(f[0], names.get(f[7], ""), library_roles[f[1][3:]]) for f in rows
               if f[1][3:] in library_roles]
    return {"history": history, "library": library, "explore": explore("exploreControls"),
            "breed": explore("breedControls")}


# ---------------------------------------------------------------- the bus

class Bus:
    def __init__(self):
        import pyatspi
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.glib = GLib
        self.focused = []
        self.values = []
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self.on_value, "object:property-change:accessible-value")

    def on_focus(self, event):
        if event.detail1:
            try:
                self.focused.append(event.source)
            except Exception:
                pass

    def on_value(self, event):
        self.values.append(event.source)

    def wait_focus(self, timeout, wanted=lambda node: True):
        """The node last focused of those `wanted`, once a focus event for
        one arrived; None if none came within `timeout` seconds."""
        end = time.time() + timeout
        while True:
            self.pump()
            if any(wanted(n) for n in self.focused):
                # A list focused at one of its entries tells both, a window
                # inside the main window tells its own focus too: a moment
                # for the rest, then the last one wanted.
                self.pump(0.1)
                return [n for n in self.focused if wanted(n)][-1]
            if time.time() >= end:
                return None
            time.sleep(0.02)

    def pump(self, seconds=0.0):
        end = time.time() + seconds
        ctx = self.glib.MainContext.default()
        while True:
            while ctx.iteration(False):
                pass
            if time.time() >= end:
                return
            time.sleep(0.02)

    def app(self, name, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.name and a.name.lower() == name.lower():
                    return a
            time.sleep(0.2)
        return None


def children(node):
    out = []
    try:
        for i in range(node.childCount):
            c = node.getChildAtIndex(i)
            if c is not None:
                out.append(c)
    except Exception:
        pass
    return out


def walk(node, out=None, parent=None):
    if out is None:
        out = []
    out.append((node, parent))
    for c in children(node):
        walk(c, out, node)
    return out


def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def value_of(node):
    try:
        return node.queryValue()
    except Exception:
        return None


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, -1)
    except Exception:
        return None


def actions(node):
    try:
        a = node.queryAction()
        return [a.getName(i) for i in range(a.nActions)]
    except Exception:
        return []


def do_action(node, wanted):
    a = node.queryAction()
    for i in range(a.nActions):
        if a.getName(i) == wanted:
            return a.doAction(i)
    raise RuntimeError("%s has no action %s" % (name(node), wanted))


def state(node, which):
    try:
        return node.getState().contains(which)
    except Exception:
        return False


def frames(app):
    """The program's windows: its top-level windows and the child windows of
    the main window's work area, by their title."""
    out = []
    for top in children(app):
        out.append(top)
        for node, _ in walk(top):
            if role(node) in ("internal frame", "frame", "dialog") and node is not top:
                out.append(node)
    return out


def frame_key(node):
    return (role(node), name(node))


def menu_item(app, path):
    """The menu item reached by the captions `path` ("Tone", "Patch...")."""
    for top in children(app):
        for node, _ in walk(top):
            if role(node) == "menu bar":
                level = node
                for caption in path:
                    found = None
                    for item in menu_items(level):
                        if name(item) == caption:
                            found = item
                            break
                    if found is None:
                        return None
                    level = found
                return level
    return None


def menu_items(node):
    out = []
    for c in children(node):
        if role(c) == "menu item" or role(c) == "menu":
            out.append(c)
        elif role(c) == "popup menu":
            out.extend(menu_items(c))
    return out


# ---------------------------------------------------------------- the program

class Harness:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="kw-a11y-")
        self.procs = []
        self.failures = []
        self.server = "kw-a11y-%d" % os.getpid()
        self.dump_name = "kw-a11y-dump-%d" % os.getpid()
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.server)

    def fail(self, text):
        self.failures.append(text)
        print("FAIL: " + text)

    def check(self, ok, text):
        if not ok:
            self.fail(text)
        return ok

    def start(self, cmd, log, **kw):
        out = open(os.path.join(self.tmp, log), "wb")
        p = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, env=kw.get("env", self.env),
                             cwd=self.tmp, start_new_session=True)
        self.procs.append(p)
        return p

    def stop_all(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except OSError:
                    pass
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()

    def start_bus(self):
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "bus.log")
        end = time.time() + 10
        while time.time() < end:
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                               capture_output=True, text=True)
            if r.returncode == 0 and "unix:" in r.stdout:
                return True
            time.sleep(0.2)
        return False

    def start_jack(self):
        self.start(["jackd", "--no-realtime", "-S", "-t", "100", "-n", self.server, "-d", "dummy",
                    "-r", "48000", "-p", "64"], "jackd.log")
        if not self.wait_port(None):
            return False
        self.dump = self.start(["jack_midi_dump", self.dump_name], "dump.log")
        # A source that sends nothing for ten minutes, so the program finds the input it is told of.
        self.start(["jack_midiseq", self.dump_name + "-src", "28800000", "28700000", "60", "1"],
                   "source.log")
        return self.wait_port(self.dump_name + ":") and self.wait_port(self.dump_name + "-src:")

    def wait_port(self, prefix, timeout=15):
        end = time.time() + timeout
        while time.time() < end:
            r = subprocess.run(["jack_lsp"], capture_output=True, text=True, env=self.env)
            if r.returncode == 0 and (prefix is None or prefix in r.stdout):
                self.ports = r.stdout.split("\n")
                return True
            time.sleep(0.2)
        return False

    def dump_port(self, client=None):
        client = client or self.dump_name
        for p in self.ports:
            if p.startswith(client + ":"):
                return p
        return client + ":input"

    def dumped(self):
        """The messages jack_midi_dump printed, as lists of bytes."""
        out = []
        for line in open(os.path.join(self.tmp, "dump.log"), errors="replace"):
            m = re.search(r":\s*((?:[0-9a-fA-F]{2}\s*)+)$", line.strip())
            if m:
                out.append([int(b, 16) for b in m.group(1).split()])
        return out

    def start_program(self):
        ini = os.path.join(self.tmp, "Knobwerk.INI")
        with open(ini, "w") as f:
            f.write("[MIDI]\nOUTPUT=%s\nINPUT=%s\nAutosend=1\n" % (
                self.dump_port(), self.dump_port(self.dump_name + "-src")))
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   HOME=self.tmp, XDG_CONFIG_HOME=self.tmp, XDG_DATA_HOME=self.tmp)
        env.pop("QT_QPA_PLATFORM", None)
        # In a sanitizer build, libxkbcommon-x11 (loaded by Qt's X platform)
        # copies a name with strndup from a buffer without an end mark past
        # the length it gives; the strict check of strndup's interceptor takes
        # that for an overflow. That check is left out here.
        if env.get("ASAN_OPTIONS"):
            env["ASAN_OPTIONS"] += ":intercept_strndup=0"
        self.program = self.start([os.path.abspath(self.args.exe), "--ini", ini, "--answer-boxes",
                                   "--midi-api", "jack", "--library",
                                   os.path.join(self.tmp, "library.sqlite")],
                                  "knobwerk.log", env=env)

    def key(self, *keys, delay=300):
        # A pause between keys: a menu opened by one shows before the next.
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", str(delay)] + list(keys),
                       check=False)

    def focus_program_window(self, title="Knobwerk"):
        """Gives the X focus to the program's window of `title` (the main
        window, or a dialog that is a window of its own)."""
        # --all: the window of this program AND of this title (xdotool's
        # search otherwise takes any of the conditions, and the main window
        # would take the focus from a dialog).
        pattern = "^" + re.sub(r"([][.^$*+?(){}|\\])", r"\\\1", title)
        r = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                            str(self.program.pid), "--name", pattern],
                           capture_output=True, text=True, timeout=20)
        wins = r.stdout.split()
        if not wins and title != "Knobwerk":
            return self.focus_program_window()
        if wins:
            subprocess.run(["xdotool", "windowfocus", "--sync", wins[0]], check=False, timeout=10)


# ---------------------------------------------------------------- measuring

def measure(h, bus, frame, title, tab=True):
    """Counts for one window, and the nodes for the checks."""
    nodes = walk(frame)
    controls = [(n, p) for n, p in nodes[1:] if role(n) in CONTROL_ROLES and not part_of(n, p, bus)]
    counts = dict(window=title, exposed=0, named=0, value=0, settable=0, tabstops=0,
                  duplicates=0, items=0)
    for n, p in controls:
        # The entries of a list or tree are counted apart: they are the
        # list's content (files, tones), not controls; the sequencer's grid
        # cells are controls.
        if role(n) in ITEM_ROLES and role(p) in ("list", "list box", "tree", "tree table",
                                                 "table") and title != "sequencer":
            counts["items"] += 1
            continue
        counts["exposed"] += 1
        nm = name(n)
        if nm:
            counts["named"] += 1
        v = value_of(n)
        if v is not None or text_of(n) or state(n, bus.pyatspi.STATE_CHECKABLE) or \
                role(n) in ("combo box", "check box", "radio button", "toggle button"):
            counts["value"] += 1
        if v is not None and settable(bus, n, v):
            counts["settable"] += 1
        if p is not None and role(p) == role(n) and name(p) == nm and nm:
            counts["duplicates"] += 1
    counts["order"] = tab_stops(h, bus, frame, controls) if tab else []
    counts["tabstops"] = len(counts["order"])
    return counts, controls


def part_of(node, parent, bus):
    """A node that is a piece of another control: a list's drop-down list, a
    view's scroll bar (no Tab stop; the view scrolls with the keys)."""
    if role(node) in ("list", "text") and parent is not None and role(parent) == "combo box":
        return True  # an editable list's line is the list
    return role(node) == "scroll bar" and not state(node, bus.pyatspi.STATE_FOCUSABLE)


def settable(bus, node, v):
    try:
        before = v.currentValue
        low, high = v.minimumValue, v.maximumValue
        step = v.minimumIncrement or 1
        if high <= low:
            return False
        target = before + step if before + step <= high else before - step
        v.currentValue = target
        bus.pump(0.05)
        after = v.currentValue
        changed = abs(after - before) > 1e-9
        if changed:
            v.currentValue = before
            bus.pump(0.05)
        return changed
    except Exception:
        return False


def inside(node, frame):
    try:
        n = node
        for _ in range(40):
            if n is None:
                return False
            if n == frame:
                return True
            n = n.parent
    except Exception:
        return False
    return False


def tab_stops(h, bus, frame, controls):
    """The controls the focus reaches by Tab, in order, starting at the first
    focusable one, until the focus comes round again (or leaves the window
    for good): each as (role, name)."""
    # The walk starts at a control that takes the focus when told (a round
    # may start anywhere); else at the first.
    stops = [n for n, _ in controls if tab_stop(bus, n)]
    if not stops:
        return []
    first = next((n for n in stops if "SetFocus" in actions(n)), stops[0])
    if not take_keys(h, bus, frame, first):
        h.fail("%s: the keyboard focus does not reach it" % name(frame))
        return []
    order = walk_tabs(h, bus, frame, controls, first)
    if os.environ.get("KW_A11Y_DEBUG"):
        print("%s: Tab order %s" % (name(frame), order))
    return order


def tab_stop(bus, node):
    return (state(node, bus.pyatspi.STATE_FOCUSABLE) and state(node, bus.pyatspi.STATE_SHOWING)
            and state(node, bus.pyatspi.STATE_ENABLED))


def take_keys(h, bus, frame, first, timeout=90):
    """Gives the keys to `frame`, at its control `first`: its X window the
    input focus, then `first` the focus, until the bus says `first` has it.
    Without a window manager the X focus of a window of its own (a dialog)
    settles in its own time, more so on a loaded machine: each try waits for
    the focus event on the bus, and the tries go on until `timeout`."""
    titles = [name(frame), "Knobwerk"] if role(frame) == "dialog" else ["Knobwerk"]
    end = time.time() + timeout
    while time.time() < end:
        for title in titles:
            h.focus_program_window(title)
            bus.pump(0.2)
            # Focused means its window is the active one (Qt keeps no focus
            # in a window that is not): the keys reach it.
            if state(first, bus.pyatspi.STATE_FOCUSED):
                return True
            bus.focused.clear()
            set_focus(first)
            if bus.wait_focus(5.0, lambda n: n == first) is not None or \
                    state(first, bus.pyatspi.STATE_FOCUSED):
                return True
    return False


def set_focus(node):
    try:
        do_action(node, "SetFocus")
    except Exception:
        try:
            node.queryComponent().grabFocus()
        except Exception:
            pass


def focused_control(node):
    """The control a focused node belongs to: a list focused at one of its
    entries, an editable list at its line."""
    parent = node.parent
    if role(node) in ("list item", "tree item") or (
            role(node) == "table cell" and role(parent) in ("tree table", "tree", "table")):
        return parent
    if role(node) in ("text", "list") and role(parent) == "combo box":
        return parent
    return node


def walk_tabs(h, bus, frame, controls, first):
    """Presses Tab from `first` on, each time waiting for the focus event on
    the bus, until the focus is back at the first control reached."""
    # The first control has the focus: the walk starts there.
    seen = [(role(first), name(first))]
    start = first
    silent = 0
    # Round the whole main window at most (a window inside it hands the
    # focus on to the next one), twice over for headroom.
    limit = 2 * (len(controls) + 60)
    for _ in range(limit):
        bus.focused.clear()
        h.key("Tab", delay=50)
        node = bus.wait_focus(10.0, lambda n: role(focused_control(n)) in CONTROL_ROLES)
        if node is None:
            silent += 1
            if silent >= 3:
                break  # the keys go elsewhere
            if os.environ.get("KW_A11Y_DEBUG"):
                print("Tab: no focus event")
            continue
        silent = 0
        raw = node
        node = focused_control(node)
        key = (role(node), name(node))
        if os.environ.get("KW_A11Y_DEBUG"):
            print("Tab: %s %r%s (%s %r in %s %r; %d events)" % (
                key[0], key[1], "" if inside(node, frame) else " (outside)", role(raw), name(raw),
                role(raw.parent), name(raw.parent), len(bus.focused)))
        if not inside(node, frame) or role(node) not in CONTROL_ROLES:
            continue
        if node == start:
            break
        if key not in seen:
            seen.append(key)
    return seen


# ---------------------------------------------------------------- the checks

def expected_value(row, v, text):
    """What the control should say for its current value."""
    if row["positions"] and row["kind"].startswith("Switch"):
        position = int(round(v.currentValue))
        return row["positions"][position] if 0 <= position < len(row["positions"]) else None
    return str(int(round(v.currentValue)))


def check_panel(h, bus, title, controls, rows, table):
    """Every parameter of `table` appears once, named by its description, with
    the role of its kind and the value the panel shows."""
    by_name = {}
    for n, _ in controls:
        by_name.setdefault(name(n), []).append(n)
    for row in rows:
        if row["table"] != table or row["control"] == "Tone_Name" or row["kind"] == "Choice":
            continue
        nodes = by_name.get(row["description"], [])
        if not h.check(len(nodes) == 1, "%s: %r appears %d times" % (title, row["description"],
                                                                   len(nodes))):
            continue
        n = nodes[0]
        want = "dial" if row["kind"] in ("Tune", "Fine") else "slider"
        h.check(role(n) == want, "%s: %r is a %s, not a %s" % (title, row["description"],
                                                              role(n), want))
        v = value_of(n)
        if not h.check(v is not None, "%s: %r has no value" % (title, row["description"])):
            continue
        text = text_of(n)
        h.check(text == expected_value(row, v, text),
                "%s: %r says %r for %r, the panel shows %r" % (
                    title, row["description"], text, v.currentValue,
                    expected_value(row, v, text)))
    for row in rows:
        if row["table"] == table and row["kind"] == "Choice":
            lamps = [n for n, _ in controls if name(n).startswith(row["description"])]
            h.check(lamps and all(role(n) == "radio button" for n in lamps),
                    "%s: the lamps of %r are no radio buttons" % (title, row["description"]))


def check_write(h, bus, controls):
    """Setting VCF cutoff through the Value interface sends its message."""
    cutoff = [n for n, _ in controls if name(n) == "VCF cutoff frequency"]
    if not h.check(len(cutoff) == 1, "editor: no VCF cutoff frequency slider"):
        return None
    v = value_of(cutoff[0])
    before = len(h.dumped())
    v.currentValue = 75
    end = time.time() + 5
    sent = []
    while time.time() < end:
        bus.pump(0.1)
        sent = h.dumped()[before:]
        if sent:
            break
    bus.pump(0.3)
    sent = h.dumped()[before:]
    shown = text_of(cutoff[0])
    print("Value interface: VCF cutoff frequency set to 75, it shows %r; at the JACK client %s:"
          % (shown, h.dump_port()))
    for m in sent:
        print("  " + " ".join("%02X" % b for b in m))
    h.check(shown == "75", "editor: VCF cutoff shows %r after the write of 75" % shown)
    ok = any(len(m) >= 10 and m[0] == 0xF0 and m[1] == 0x41 and m[2] == 0x36 and
             m[-3] == 34 and m[-1] == 0xF7 for m in sent)
    h.check(ok, "editor: no parameter message for VCF cutoff arrived at the JACK client")
    # Increase does what the Up key does: one step up.
    value = v.currentValue
    do_action(cutoff[0], "Increase")
    bus.pump(0.3)
    h.check(v.currentValue == value + 1, "editor: Increase moved VCF cutoff from %r to %r" % (
        value, v.currentValue))
    return sent


def check_table(h, bus, title, controls, order, expected):
    """Every control of the window's table appears once, named and with the
    role its row gives; what it shows is its value, never its name; Tab
    walks the controls that take the focus in table order."""
    nodes = {}
    for want in expected:
        found = [n for n, _ in controls if name(n) == want["name"]]
        if not h.check(len(found) == 1, "%s: %s (%r) appears %d times" % (
                title, want["row"], want["name"], len(found))):
            continue
        n = nodes[want["row"]] = found[0]
        h.check(role(n) == want["role"], "%s: %r is a %s, not a %s" % (
            title, want["name"], role(n), want["role"]))
        problem = value_problem(bus, n)
        h.check(problem is None, "%s: %r %s" % (title, want["name"], problem))
    stops = [(want["role"], want["name"]) for want in expected
             if want["row"] in nodes and tab_stop(bus, nodes[want["row"]])]
    walked = list(order)
    if stops and stops[0] in walked:  # the walk may start anywhere in the round
        i = walked.index(stops[0])
        walked = walked[i:] + walked[:i]
    h.check(walked == stops, "%s: Tab reaches %s, the table's order is %s" % (
        title, [k[1] for k in walked], [k[1] for k in stops]))


def check_status(h, title, frame):
    """The status line reads as its message (with Tone B chosen the explore
    window says how far the morph is; breed says what to pick)."""
    lines = [n for n, _ in walk(frame) if role(n) == "label" and description(n) == "Status"]
    if h.check(len(lines) == 1, "%s: %d status lines" % (title, len(lines))):
        h.check(len(name(lines[0])) > len("Status"), "%s: the status line reads %r" % (
            title, name(lines[0])))


def description(node):
    try:
        return node.description or ""
    except Exception:
        return ""


def check_reached(h, bus, title, controls, order):
    """Tab reaches every control that can take the focus; of a group of
    radio buttons (lamps "key mode POLY", "key mode SOLO"...) one, the
    arrow keys move within the group."""
    def group(key):
        return key[1].rsplit(" ", 1)[0] if key[0] == "radio button" else None
    reached_groups = {group(k) for k in order if group(k)}
    focusable = [(role(n), name(n)) for n, _ in controls
                 if tab_stop(bus, n) and role(n) not in ITEM_ROLES]
    missed = [k for k in focusable if k not in order and group(k) not in reached_groups]
    h.check(not missed, "%s: Tab does not reach %s" % (title, missed))


def value_problem(bus, n):
    """What is wrong with the value a control tells, None if nothing."""
    r = role(n)
    shown = text_of(n)
    v = value_of(n)
    if shown and shown == name(n):
        return "is named by what it shows"
    if r == "spin button":
        if v is None:
            return "has no value"
        number = re.match(r"-?\d+", shown or "")
        if number is None or int(number.group(0)) != int(round(v.currentValue)):
            return "shows %r for the value %r" % (shown, v.currentValue)
    elif r == "slider":
        if v is None:
            return "has no value"
        if not v.minimumValue <= v.currentValue <= v.maximumValue:
            return "has the value %r outside %r..%r" % (v.currentValue, v.minimumValue,
                                                         v.maximumValue)
    elif r == "combo box":
        lists = [c for c in children(n) if role(c) == "list"]
        entries = [name(i) for i in children(lists[0])] if lists else []
        if name(n) in entries:
            return "is named by one of its entries"
        if shown is None:
            return "does not tell the entry it shows"
        if entries and not state(n, bus.pyatspi.STATE_EDITABLE) and shown not in entries:
            return "shows %r, none of its entries %s" % (shown, entries)
    elif r == "check box":
        if not state(n, bus.pyatspi.STATE_CHECKABLE) and not actions(n):
            return "cannot be checked"
    return None


def check_named(h, title, controls, allow_unnamed_items=True):
    for n, _ in controls:
        if allow_unnamed_items and role(n) in ITEM_ROLES:
            continue
        h.check(bool(name(n)), "%s: a %s has no name" % (title, role(n)))


def check_grid(h, bus, title, controls):
    cells = [n for n, _ in controls if role(n) == "table cell"]
    h.check(len(cells) == 8 * 13, "%s: %d grid cells, not 104" % (title, len(cells)))
    if cells:
        h.check(re.match(r"step \d, ", name(cells[0])) is not None,
                "%s: a cell is named %r" % (title, name(cells[0])))


# ---------------------------------------------------------------- the walk

WINDOWS = [
    # title, menu path (or the keys that open it: the file dialog's menu
    # items answer only once it closes), caption that identifies the window,
    # closes with Escape
    ("editor", None, "Tone Editor", False),
    ("MIDI Setup", ("MIDI", "Setup..."), "MIDI Setup", True),
    ("patch", ("Tone", "Patch..."), "Patch", False),
    ("sequencer", ("MIDI", "Sequencer..."), "Sequencer", False),
    ("oscillator", ("MIDI", "Oscillator..."), "Oscillator", False),
    ("help", ("Help", "How to use Knobwerk..."), "Help", True),
    ("file dialog", "ctrl+o", "Open", True),
    ("bank window", "alt+f t b", "Bank - ", True),
    ("history", ("Edit", "History..."), "History", False),
    ("library", ("Library", "Library..."), "Library - ", True),
    ("explore", ("Edit", "Merge and Morph..."), "Mutate, Merge and Morph", True),
    ("breed", ("Edit", "Breed..."), "Breed", True),
]


def write_bank(path):
    """A tone file of three tones (a bank)."""
    data = bytearray()
    for t in range(3):
        name = ("BANK %d" % (t + 1)).ljust(10).encode()
        tone = bytes([0xF0, 0x41, 0x35, 0x00, 0x21, 0x20, 0x01]) + name + bytes([40] * 49) + \
            bytes([0xF7])
        data += tone
    open(path, "wb").write(bytes(data))


def answer_no(app):
    """A question on the way (whether to save the edited tone first): No."""
    for top in children(app):
        if role(top) not in ("alert", "dialog"):
            continue
        for node, _ in walk(top):
            if role(node) == "push button" and name(node).replace("&", "") == "No":
                do_action(node, "Press")
                return True
    return False


def new_frame(bus, app, known, caption, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        bus.pump(0.2)
        answer_no(app)
        for f in frames(app):
            if frame_key(f) not in known and caption.lower() in name(f).lower():
                return f
    return None


def run(args):
    h = Harness(args)
    try:
        if not h.start_bus():
            print("SKIP: the accessibility bus does not start")
            return SKIP
        bus = Bus()
        if args.no_jack:
            h.ports = []
        elif not h.start_jack():
            print("FAIL: the JACK server or its client did not start")
            return 1
        started = time.time()
        rows = read_params(args.source)
        tables = window_tables(args.source)
        write_bank(os.path.join(h.tmp, "BANK.SYX"))
        h.start_program()
        app = bus.app("knobwerk")
        if app is None:
            print("FAIL: the program did not appear on the accessibility bus")
            print(open(os.path.join(h.tmp, "knobwerk.log"), errors="replace").read()[-2000:])
            return 1
        h.focus_program_window()
        bus.pump(1.0)
        table = []
        sent = None
        for title, path, caption, modal in WINDOWS:
            if os.environ.get("KW_A11Y_DEBUG"):
                print("%s at %.1f s" % (title, time.time() - started))
            if os.environ.get("KW_A11Y_ONLY") and title not in os.environ["KW_A11Y_ONLY"].split(","):
                continue
            known = set()
            if isinstance(path, str):
                known = {frame_key(f) for f in frames(app)}
                h.focus_program_window()
                h.key(*path.split())
            elif path is not None:
                known = {frame_key(f) for f in frames(app)}
                item = menu_item(app, path)
                if not h.check(item is not None, "no menu item %s" % " > ".join(path)):
                    continue
                do_action(item, "Press" if "Press" in actions(item) else actions(item)[0])
            frame = new_frame(bus, app, known, caption)
            if frame is None and title == "bank window":
                frame = open_bank(h, bus, app, known)
            if not h.check(frame is not None, "%s did not open" % title):
                continue
            if title == "explore":
                h.check(choose_tone_b(h, bus, app, frame), "explore: tone B was not chosen")
            bus.pump(0.5)
            counts, controls = measure(h, bus, frame, title)
            table.append(counts)
            if not args.measure_only:
                check_named(h, title, controls)
                h.check(counts["duplicates"] == 0, "%s: %d nodes repeat their parent" % (
                    title, counts["duplicates"]))
                h.check(counts["tabstops"] > 0, "%s: Tab reaches nothing" % title)
                check_reached(h, bus, title, controls, counts["order"])
                for n, _ in controls:
                    if role(n) == "combo box":
                        problem = value_problem(bus, n)
                        h.check(problem is None, "%s: %r %s" % (title, name(n), problem))
                if title in tables:
                    check_table(h, bus, title, controls, counts["order"], tables[title])
                if title in ("explore", "breed"):
                    check_status(h, title, frame)
                if title == "editor":
                    check_panel(h, bus, title, controls, rows, "TONE")
                elif title == "patch":
                    check_panel(h, bus, title, controls, rows, "PATCH")
                elif title == "sequencer":
                    check_grid(h, bus, title, controls)
            if title == "editor" and not args.no_jack:
                sent = check_write(h, bus, controls) if not args.measure_only else \
                    measure_write(h, bus, controls)
            if modal:
                close(h, bus, app, frame)
        print()
        print("%-12s %8s %6s %6s %9s %9s %6s %6s" % ("window", "exposed", "named", "value",
                                                      "settable", "tab stops", "dups",
                                                      "items"))
        for c in table:
            print("%-12s %8d %6d %6d %9d %9d %6d %6d" % (
                c["window"], c["exposed"], c["named"], c["value"], c["settable"],
                c["tabstops"], c["duplicates"], c["items"]))
        if args.measure_only:
            return 0
        return 1 if h.failures else 0
    finally:
        h.stop_all()
        if os.environ.get("KW_A11Y_DEBUG"):
            print(open(os.path.join(h.tmp, "knobwerk.log"), errors="replace").read()[-3000:])
        shutil.rmtree(h.tmp, ignore_errors=True)


def close(h, bus, app, frame):
    """Closes a window that holds the others back: Escape, else Ctrl+F4."""
    key = frame_key(frame)
    for keys in ("Cancel", "Close", "Escape", "ctrl+F4"):
        if keys in ("Cancel", "Close"):  # its button, as a screen reader presses it
            buttons = [n for n, _ in walk(frame)
                       if role(n) == "push button" and name(n) == keys]
            if not buttons:
                continue
            do_action(buttons[0], "Press")
        else:
            h.focus_program_window()
            h.key(keys)
        end = time.time() + 5
        while time.time() < end:
            bus.pump(0.2)
            if key not in {frame_key(f) for f in frames(app)}:
                return True
    h.fail("%s does not close" % name(frame))
    return False


def measure_write(h, bus, controls):
    cutoff = [n for n, _ in controls if name(n) == "VCF cutoff frequency"]
    if not cutoff:
        return None
    v = value_of(cutoff[0])
    before = len(h.dumped())
    old = v.currentValue
    v.currentValue = 75
    bus.pump(1.0)
    sent = h.dumped()[before:]
    print("Value interface: VCF cutoff frequency %r set to 75, now %r; %d messages at the "
          "JACK client" % (old, v.currentValue, len(sent)))
    return sent


def open_bank(h, bus, app, known):
    """Open Bank... shows the file dialog: choose the bank in its list of files
    and press OK, as a screen reader does."""
    dialog = new_frame(bus, app, known, "Open", timeout=5)
    if dialog is None:
        return None
    known = {frame_key(f) for f in frames(app)}
    files = [n for n, _ in walk(dialog) if role(n) == "list" and name(n) == "Files"]
    ok = [n for n, _ in walk(dialog) if role(n) == "push button" and name(n) == "OK"]
    if not files or not ok:
        return None
    if not any(name(item) == "BANK.SYX" for item in children(files[0])):
        return None
    # The file's name into the name box, through its editable text.
    box = [n for n, _ in walk(dialog) if role(n) == "text" and name(n) == "File Name"]
    if not box:
        return None
    box[0].queryEditableText().setTextContents("BANK.SYX")
    bus.pump(0.5)
    do_action(ok[0], "Press")
    return new_frame(bus, app, known, "Bank - ", timeout=10)


def choose_tone_b(h, bus, app, frame):
    """Tone B from the bank file, through the window's chooser (Qt's file
    dialog), as a screen reader does: the file's path into its name line,
    then Open."""
    known = {frame_key(f) for f in frames(app)}
    button = [n for n, _ in walk(frame) if role(n) == "push button" and
              name(n).startswith("Open file for B")]
    if not button:
        return False
    do_action(button[0], "Press")
    chooser = new_frame(bus, app, known, "Tone B", timeout=15)
    if chooser is None:
        return False
    line = [n for n, _ in walk(chooser) if role(n) == "text" and name(n).startswith("File name")]
    ok = [n for n, _ in walk(chooser) if role(n) == "push button" and name(n) == "Open"]
    if not line or not ok:
        return False
    line[0].queryEditableText().setTextContents(os.path.join(h.tmp, "BANK.SYX"))
    end = time.time() + 10
    while time.time() < end and not state(ok[0], bus.pyatspi.STATE_ENABLED):
        bus.pump(0.1)
    do_action(ok[0], "Press")
    end = time.time() + 15
    while time.time() < end:
        bus.pump(0.2)
        merge = [n for n, _ in walk(frame) if role(n) == "push button" and name(n) == "Merge"]
        if merge and state(merge[0], bus.pyatspi.STATE_ENABLED):
            return True
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--measure-only", action="store_true")
    # Walks the windows without a JACK server (and without the write), where
    # another program holds the JACK lock: for looking, not for testing.
    parser.add_argument("--no-jack", action="store_true")
    args, rest = parser.parse_known_args()
    if os.environ.get("KW_A11Y_INNER") != "1":
        return outer(sys.argv[1:])
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
