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
                                   "--midi-api", "jack"], "knobwerk.log", env=env)

    def key(self, *keys):
        # A pause between keys: a menu opened by one shows before the next.
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "300"] + list(keys),
                       check=False)

    def focus_program_window(self, title="Knobwerk"):
        """Gives the X focus to the program's window of `title` (the main
        window, or a dialog that is a window of its own)."""
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid),
                            "--name", "^" + re.escape(title)],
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
    if tab:
        counts["tabstops"] = tab_stops(h, bus, frame, controls)
    return counts, controls


def part_of(node, parent, bus):
    """A node that is a piece of another control: a list's drop-down list, a
    view's scroll bar (no Tab stop; the view scrolls with the keys)."""
    if role(node) == "list" and parent is not None and role(parent) == "combo box":
        return True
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
    """The controls the focus reaches by Tab, starting at the first focusable
    one, until the focus comes round again (or leaves the window)."""
    first = None
    for n, _ in controls:
        if state(n, bus.pyatspi.STATE_FOCUSABLE) and state(n, bus.pyatspi.STATE_SHOWING):
            first = n
            break
    if first is None:
        return 0
    # A closed dialog may have taken the X focus along; a dialog of its own
    # is a window of its own. Where the keys reached nothing, once more with
    # the focus given to the other window.
    titles = [name(frame), "Knobwerk"] if role(frame) == "dialog" else ["Knobwerk", name(frame)]
    # Without a window manager the X focus of a window of its own settles a
    # moment after a dialog closed: a few rounds, each after a pause.
    for _ in range(3):
        for title in titles:
            h.focus_program_window(title)
            bus.pump(0.5)
            stops = walk_tabs(h, bus, frame, controls, first)
            if stops:
                return stops
        bus.pump(1.0)
    return 0


def walk_tabs(h, bus, frame, controls, first):
    try:
        do_action(first, "SetFocus")
    except Exception:
        try:
            first.queryComponent().grabFocus()
        except Exception:
            pass
    bus.pump(0.3)
    seen = []
    start = None
    limit = len(controls) + 30
    silent = 0
    for _ in range(limit):
        bus.focused.clear()
        h.key("Tab")
        bus.pump(0.15)
        if not bus.focused:
            bus.pump(0.3)
        if not bus.focused:
            silent += 1
            if silent >= 6 and not seen:
                break  # the keys go elsewhere
            continue
        node = bus.focused[-1]
        if role(node) in ("list item", "tree item") or (
                role(node) == "table cell" and role(node.parent) in ("tree table", "tree")):
            node = node.parent  # the list has the focus, at one of its entries
        key = (role(node), name(node))
        if not inside(node, frame) or role(node) not in CONTROL_ROLES:
            continue
        if start is None:
            start = node
        elif node == start:
            break
        if key not in seen:
            seen.append(key)
    return len(seen)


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
        rows = read_params(args.source)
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
            bus.pump(0.5)
            counts, controls = measure(h, bus, frame, title)
            table.append(counts)
            if not args.measure_only:
                check_named(h, title, controls)
                h.check(counts["duplicates"] == 0, "%s: %d nodes repeat their parent" % (
                    title, counts["duplicates"]))
                if role(frame) == "dialog" and counts["tabstops"] == 0:
                    # A window of its own whose X focus this server without a
                    # window manager did not hand over: the keys never reached
                    # it, which says nothing of its Tab order (the in-process
                    # tests walk that).
                    print("WARN: %s: the keys did not reach it (X focus)" % title)
                else:
                    h.check(counts["tabstops"] > 0, "%s: Tab reaches nothing" % title)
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
        shutil.rmtree(h.tmp, ignore_errors=True)


def close(h, bus, app, frame):
    """Closes a window that holds the others back: Escape, else Ctrl+F4."""
    key = frame_key(frame)
    for keys in ("Cancel", "Escape", "ctrl+F4"):
        if keys == "Cancel":  # its Cancel button, as a screen reader presses it
            buttons = [n for n, _ in walk(frame)
                       if role(n) == "push button" and name(n) == "Cancel"]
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
