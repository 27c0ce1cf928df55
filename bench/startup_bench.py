#!/usr/bin/env python3
"""Start-up and idle cost of the knobwerk executable, on the offscreen platform.

  bench/startup_bench.py [build/bin/knobwerk] [runs]

Runs the whole start-up to the editor shown and back out (--exit-when-shown)
several times and reports the median wall time and the peak memory; then lets
one instance sit idle for 10 s with the focus blink running and reports the
CPU it used.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

exe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/knobwerk"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
folder = tempfile.mkdtemp(prefix="kw-bench-")
ini = os.path.join(folder, "Knobwerk.INI")

walls, peaks = [], []
for _ in range(runs):
    start = time.monotonic()
    proc = subprocess.Popen([exe, "--ini", ini, "--exit-when-shown"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    walls.append(time.monotonic() - start)
    peaks.append(usage.ru_maxrss)  # KiB
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"knobwerk exited with {os.waitstatus_to_exitcode(status)}")

print(f"start-up to editor shown and out: median {statistics.median(walls) * 1000:.0f} ms "
      f"(min {min(walls) * 1000:.0f}, max {max(walls) * 1000:.0f}) over {runs} runs")
print(f"peak memory: median {statistics.median(peaks) / 1024:.1f} MiB, "
      f"max {max(peaks) / 1024:.1f} MiB")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


proc = subprocess.Popen([exe, "--ini", ini], env=env, stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
time.sleep(2)  # past start-up
before = cpu_ticks(proc.pid)
time.sleep(10)
after = cpu_ticks(proc.pid)
proc.terminate()
proc.wait()
ticks = os.sysconf("SC_CLK_TCK")
used = (after - before) / ticks
print(f"idle with the blink running: {used * 1000:.0f} ms CPU in 10 s ({used * 10:.2f} % of one core)")
