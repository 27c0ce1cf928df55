#!/usr/bin/env python3
"""Start-up, closing and idle cost of the knobwerk executable, on the offscreen platform.

  bench/startup_bench.py [build/bin/knobwerk] [runs] [--jack] [--pairs N] [--floor-only]
                         [--trace | --marks]

Without --jack no JACK server answers: the program finds no MIDI devices and
its two start-up boxes are answered at once (--answer-boxes). With --jack the
benchmark starts a JACK server of its own (dummy driver, 64 frames at 48 kHz)
with a client that has a MIDI input and a MIDI output port, and every run's
settings file names those two ports: the program starts with its devices
configured and shows no box.

Each run gets a settings file of its own in a fresh folder. A run goes up to
the editor painted, then closes as File > Exit does (--exit-when-shown); the
benchmark reports the median time from the start to the painted editor, from
there to the process's end, and the peak memory. Then one instance sits idle
for 30 s with the editor shown and no box open, and the benchmark reports the
CPU it used and its context switches.

With --jack two more figures follow, with a tone file named on the command
line: the program sends it at start-up (Autosend), so its output port is open.
The same runs again, closing as File > Exit does with the port open; and one
instance sits idle after that send: the CPU it uses while its output port is
still awake (the first RestAfter seconds) and then over 30 s once it rests.
Run it under the JACK test lock:

  flock /tmp/knobwerk-jack.lock bench/startup_bench.py build/bin/knobwerk 20 --jack

First of all, the editor's start-up is measured against its floor: a bare Qt
Widgets window (startup_floor_bench, built beside the program), the two
started in turn, N pairs (--pairs, 12 unless told). Each run goes from the
start to the first painted window, stays one second more, and its peak
memory is read then; the benchmark reports both medians and the median of
the pairs' ratios (editor / floor). On an X server (DISPLAY set: run the
benchmark under xvfb-run -a) the pairs use it; without one they run on the
offscreen platform too. --floor-only stops after the pairs.

--marks, instead of all that, runs the editor `runs` times with
KNOBWERK_STARTUP_TRACE set to the benchmark's clock at the start, and reports
the median ms from the start to each of the program's own start-up marks (and
the gap since the mark before), in the order they came.

--trace, instead of all that, runs the editor `runs` times under strace and
reports when (median ms from the start) each step of the start-up is reached,
read from the system calls that mark it: the libraries loaded, the window
system reached, the display font read, the ALSA sequencer tried, the JACK
server asked, each start-up box shown, the settings file read, the editor
painted.
"""
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

argv = sys.argv[1:]
pairs = 12
if "--pairs" in argv:
    at = argv.index("--pairs")
    pairs = int(argv[at + 1])
    del argv[at:at + 2]
args = [a for a in argv if not a.startswith("--")]
with_jack = "--jack" in argv
floor_only = "--floor-only" in argv
exe = os.path.abspath(args[0] if args else "build/bin/knobwerk")
floor_exe = os.path.join(os.path.dirname(exe), "startup_floor_bench")
runs = int(args[1]) if len(args) > 1 else 10
IDLE_SECONDS = 30
REST_AFTER_SECONDS = 10  # JackMidiServices::RestAfter
PAINTED = b"knobwerk: editor painted"
FLOOR_PAINTED = b"floor: window painted"

folder = tempfile.mkdtemp(prefix="kw-bench-")
server_name = f"kwbench-{os.getpid()}"
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", JACK_DEFAULT_SERVER=server_name,
           JACK_NO_START_SERVER="1", JACK_NO_AUDIO_RESERVATION="1")
os.environ.update(JACK_DEFAULT_SERVER=server_name, JACK_NO_START_SERVER="1")


class JackPeer:
    """A JACK server of the benchmark's own and a client with one MIDI port each way."""

    def __init__(self):
        self.log = open(os.path.join(folder, "jackd.log"), "wb")
        self.server = subprocess.Popen(
            ["jackd", "--no-realtime", "-S", "-t", "100", "-n", server_name, "-d", "dummy",
             "-r", "48000", "-p", "64"], stdout=self.log, stderr=subprocess.STDOUT,
            env=env, start_new_session=True)
        self.jack = ctypes.CDLL("libjack.so.0")
        self.jack.jack_client_open.restype = ctypes.c_void_p
        self.jack.jack_client_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p]
        self.jack.jack_port_register.restype = ctypes.c_void_p
        self.jack.jack_port_register.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                                 ctypes.c_char_p, ctypes.c_ulong, ctypes.c_ulong]
        self.jack.jack_activate.argtypes = [ctypes.c_void_p]
        self.jack.jack_client_close.argtypes = [ctypes.c_void_p]
        self.jack.jack_port_by_name.restype = ctypes.c_void_p
        self.jack.jack_port_by_name.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        self.name = f"kwbench-peer-{os.getpid()}"
        deadline = time.monotonic() + 15
        self.client = None
        while self.client is None and time.monotonic() < deadline:
            if self.server.poll() is not None:
                sys.exit("jackd exited at start")
            self.client = self.jack.jack_client_open(self.name.encode(), 1, None)  # no start
            if not self.client:
                self.client = None
                time.sleep(0.05)
        if self.client is None:
            sys.exit("jackd did not accept clients")
        midi = b"8 bit raw midi"
        self.jack.jack_port_register(self.client, b"in", midi, 1, 0)  # JackPortIsInput
        self.jack.jack_port_register(self.client, b"out", midi, 2, 0)  # JackPortIsOutput
        self.jack.jack_activate(self.client)

    def has_port(self, name):
        return bool(self.jack.jack_port_by_name(self.client, name.encode()))

    def close(self):
        self.jack.jack_client_close(self.client)
        os.killpg(self.server.pid, signal.SIGTERM)
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.server.pid, signal.SIGKILL)
            self.server.wait()
        self.log.close()


def fresh_settings(run):
    """A settings file of its own for each run, naming the peer's ports with --jack."""
    run_folder = os.path.join(folder, f"run-{run}")
    os.mkdir(run_folder)
    ini = os.path.join(run_folder, "Knobwerk.INI")
    if with_jack:
        with open(ini, "w") as f:
            f.write(f"[MIDI]\nOUTPUT={peer.name}:in\nINPUT={peer.name}:out\nChannel=1\n")
    return ini


def tone_file():
    """A tone file the program sends at start-up: a tone message and a patch message."""
    path = os.path.join(folder, "BENCH.SYX")
    tone = bytes([0xF0, 0x41, 0x35, 0x00, 0x21, 0x20, 0x01]) + b"BENCH     " + bytes(49) + b"\xF7"
    patch = bytes([0xF0, 0x41, 0x36, 0x00, 0x21, 0x30, 0x01]) + bytes(14) + b"\xF7"
    with open(path, "wb") as f:
        f.write(tone + patch)
    return path


def start(ini, *extra):
    return subprocess.Popen([exe, "--ini", ini, "--answer-boxes", *extra], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def wait_painted(proc, marker=PAINTED):
    """Reads the program's stderr until the editor is painted; what it said before."""
    said = []
    for line in proc.stderr:
        if line.startswith(marker):
            return said
        said.append(line.decode(errors="replace").rstrip())
    sys.exit("knobwerk ended before painting the editor:\n" + "\n".join(said))


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def idle_figures(pid, seconds):
    """CPU (ms) and context switches per second of `pid` over the next `seconds`."""
    cpu_before, switches_before = cpu_ticks(pid), context_switches(pid)
    time.sleep(seconds)
    cpu_after, switches_after = cpu_ticks(pid), context_switches(pid)
    used = (cpu_after - cpu_before) / os.sysconf("SC_CLK_TCK")
    return (f"{used * 1000:.0f} ms CPU in {seconds} s ({used / seconds * 100:.2f} % of one core), "
            f"{(switches_after - switches_before) / seconds:.1f} context switches/s")


def timed_runs(count, *extra):
    """Start to painted, painted to end, peak memory of `count` runs closing at once."""
    starts, closes, peaks, boxes = [], [], [], []
    for run in range(count):
        ini = fresh_settings(f"{len(extra)}-{run}")
        begin = time.monotonic()
        proc = start(ini, "--exit-when-shown", *extra)
        boxes = [line for line in wait_painted(proc) if line.startswith("knobwerk:")]
        painted = time.monotonic()
        proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
        ended = time.monotonic()
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"knobwerk exited with {os.waitstatus_to_exitcode(status)}")
        starts.append(painted - begin)
        closes.append(ended - painted)
        peaks.append(usage.ru_maxrss)  # KiB
    return starts, closes, peaks, boxes


def peak_memory(pid):
    """The process's peak resident memory so far (KiB)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def against_floor(count):
    """Start to first paint and peak memory one second later, the floor and the
    editor in turn: (floor times, editor times, floor peaks, editor peaks)."""
    platform = "xcb" if os.environ.get("DISPLAY") else "offscreen"
    pair_env = dict(env, QT_QPA_PLATFORM=platform)
    figures = {"floor": ([], []), "editor": ([], [])}
    for run in range(count):
        for who in ("floor", "editor"):
            if who == "floor":
                command, marker = [floor_exe], FLOOR_PAINTED
            else:
                command = [exe, "--ini", fresh_settings(f"pair-{run}"), "--answer-boxes"]
                marker = PAINTED
            begin = time.monotonic()
            proc = subprocess.Popen(command, env=pair_env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            wait_painted(proc, marker)
            painted = time.monotonic()
            time.sleep(1)
            peak = peak_memory(proc.pid)
            proc.send_signal(signal.SIGTERM)
            proc.stderr.read()
            proc.wait()
            figures[who][0].append(painted - begin)
            figures[who][1].append(peak)
    return platform, figures


# Steps of the start-up and the first system call (strace -ttt line) that
# marks each; the first match counts.
TRACE_STEPS = [
    ("libraries loaded (Qt, RtMidi, JACK)", lambda c: "libjack.so" in c and "openat" in c),
    ("window system reached", lambda c: "connect(" in c and ("X11-unix" in c or "xcb" in c)),
    ("display font read", lambda c: "JX8P.FNT" in c and "openat" in c),
    ("ALSA sequencer tried", lambda c: "/dev/snd/seq" in c),
    ("JACK server asked", lambda c: "connect(" in c and "jack" in c),
    ("first start-up box shown", lambda c: c.startswith("write(2") and "MIDI output" in c),
    ("second start-up box shown", lambda c: c.startswith("write(2") and "MIDI input" in c),
    ("settings file read", lambda c: "Knobwerk.INI" in c and "openat" in c and "O_RDONLY" in c),
    ("editor painted", lambda c: c.startswith("write(2") and "editor painted" in c),
]


def traced_runs(count):
    """Median ms from the start to each step, and in how many runs it was seen."""
    seen = {name: [] for name, _ in TRACE_STEPS}
    platform = "xcb" if os.environ.get("DISPLAY") else "offscreen"
    for run in range(count):
        log = os.path.join(folder, f"trace-{run}.txt")
        command = ["strace", "-f", "-ttt", "-qq", "-s", "80", "-o", log,
                   "-e", "trace=execve,openat,connect,write", exe, "--ini",
                   fresh_settings(f"trace-{run}"), "--answer-boxes", "--exit-when-shown"]
        subprocess.run(command, env=dict(env, QT_QPA_PLATFORM=platform),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        begin, found = None, set()
        with open(log) as f:
            for line in f:
                parts = line.split(None, 2)
                if len(parts) < 3:
                    continue
                stamp, call = float(parts[1]), parts[2]
                if begin is None:
                    begin = stamp
                for name, marks in TRACE_STEPS:
                    if name not in found and marks(call):
                        found.add(name)
                        seen[name].append((stamp - begin) * 1000)
    return platform, seen


def marked_runs(count):
    """Median ms from the start to each of the program's marks, in their order."""
    platform = "xcb" if os.environ.get("DISPLAY") else "offscreen"
    seen, order = {}, []
    for run in range(count):
        command = [exe, "--ini", fresh_settings(f"marks-{run}"), "--answer-boxes",
                   "--exit-when-shown"]
        begin = time.monotonic_ns()
        done = subprocess.run(command, env=dict(env, QT_QPA_PLATFORM=platform,
                                                KNOBWERK_STARTUP_TRACE=str(begin)),
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
        counted = {}
        for line in done.stderr.decode(errors="replace").splitlines():
            if not line.startswith("knobwerk-trace: "):
                continue
            stamp, step = line[len("knobwerk-trace: "):].split(" ", 1)
            # A step seen again (a second box) is a step of its own.
            counted[step] = counted.get(step, 0) + 1
            if counted[step] > 1:
                step = f"{step} ({counted[step]})"
            if step not in seen:
                seen[step] = []
                order.append(step)
            seen[step].append(float(stamp))
    return platform, seen, order


def context_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


peer = None
try:
    if with_jack:
        peer = JackPeer()
    mode = "JACK server running, devices configured" if with_jack else "no JACK server"

    def ms(values):
        return (f"median {statistics.median(values) * 1000:.1f} ms "
                f"(min {min(values) * 1000:.1f}, max {max(values) * 1000:.1f})")

    if "--marks" in argv:
        platform, seen, order = marked_runs(runs)
        print(f"mode: {mode}; {runs} runs on {platform}, median ms from the start (gap)")
        last = 0.0
        for step in sorted(order, key=lambda k: statistics.median(seen[k])):
            at = statistics.median(seen[step])
            print(f"  {step:40s} {at:7.1f}  (+{at - last:5.1f})  ({len(seen[step])} of {runs} runs)")
            last = at
        sys.exit(0)

    if "--trace" in argv:
        platform, seen = traced_runs(runs)
        print(f"mode: {mode}; {runs} runs under strace on {platform}, ms from the start")
        for name, _ in TRACE_STEPS:
            if seen[name]:
                print(f"  {name:40s} {statistics.median(seen[name]):7.1f}  "
                      f"({len(seen[name])} of {runs} runs)")
        sys.exit(0)

    platform, figures = against_floor(pairs)
    (floor_times, floor_peaks), (editor_times, editor_peaks) = figures["floor"], figures["editor"]
    ratios = [e / f for e, f in zip(editor_times, floor_times)]
    print(f"mode: {mode}; against a bare Qt window, {pairs} pairs in turn on {platform}")
    print(f"  floor, start to window painted: {ms(floor_times)}; peak memory 1 s later: "
          f"median {statistics.median(floor_peaks) / 1024:.1f} MiB")
    print(f"  editor, start to editor painted: {ms(editor_times)}; peak memory 1 s later: "
          f"median {statistics.median(editor_peaks) / 1024:.1f} MiB")
    print(f"  editor / floor, pair by pair: median {statistics.median(ratios):.2f} "
          f"(min {min(ratios):.2f}, max {max(ratios):.2f})")
    if floor_only:
        sys.exit(0)

    starts, closes, peaks, boxes = timed_runs(runs)

    print(f"mode: {mode}; {runs} runs, a fresh settings file each")
    print(f"boxes answered at start-up: {len(boxes)}" + "".join(f"\n  {b}" for b in boxes))
    print(f"start to editor painted: {ms(starts)}")
    print(f"editor painted to process end (File > Exit): {ms(closes)}")
    print(f"peak memory: median {statistics.median(peaks) / 1024:.1f} MiB")

    proc = start(fresh_settings("idle"))
    wait_painted(proc)
    time.sleep(2)  # past start-up
    figures = idle_figures(proc.pid, IDLE_SECONDS)
    proc.send_signal(signal.SIGTERM)
    proc.stderr.read()
    proc.wait()
    print(f"idle, editor shown, no box open: {figures}")

    if with_jack:
        tone = tone_file()
        _, closes, _, boxes = timed_runs(runs, tone)
        if boxes:
            sys.exit("boxes at start-up with the tone file:\n" + "\n".join(boxes))
        print(f"editor painted to process end (File > Exit), output port open after the "
              f"start-up's send: {ms(closes)}")

        proc = start(fresh_settings("idle-after-send"), tone)
        wait_painted(proc)
        if not peer.has_port("Knobwerk:MIDI Out"):
            sys.exit("the output port is not open after the start-up's send")
        time.sleep(1)
        awake = idle_figures(proc.pid, REST_AFTER_SECONDS - 2)
        time.sleep(3)  # past the rest
        figures = idle_figures(proc.pid, IDLE_SECONDS)
        still_open = peer.has_port("Knobwerk:MIDI Out")
        proc.send_signal(signal.SIGTERM)
        proc.stderr.read()
        proc.wait()
        print(f"idle after the start-up's send, port still awake (1 to {REST_AFTER_SECONDS - 1} s"
              f" after it): {awake}")
        print(f"idle after the start-up's send, once the port rests (from {REST_AFTER_SECONDS + 2}"
              f" s on): {figures}; output port still open: {still_open}")
finally:
    if peer:
        peer.close()
    shutil.rmtree(folder, ignore_errors=True)
