#!/usr/bin/env python3
"""desk.py BUILD_DIR DATA_DIR: the program and the minimal editor as whole
processes on an X server of their own (Xvfb, openbox when installed), driven
by xdotool as a user drives them, each run with a fresh home, configuration,
data and runtime folder (no state file, journal or single-instance socket of
an earlier run). The runs of both alternate in random order, DESK_REPETITIONS
(default 3) of each kind:

  empty  started without a file: start-up to the first window shown, its
         CPU until the process rests, memory at rest
  keys   started with the 10 MB module: until it rests with the module's
         window painted, memory; its CPU at rest; the first Enter after
         opening, near the module's start; Enter five times a second apart
         there, then near its end; twenty letters typed near its end, then
         near its start; memory after the keys
  close  (ours only) started with the module, its editor window closed by
         its close button: memory once the program rests again

CPU is the process's own (all its threads, from /proc/PID/task/*/schedstat)
up to its last activity; a key's CPU includes what it sets off afterwards:
the measure runs on until the program has rested after the last key for
longer than its own pauses (the outline's, the journal's), and what the
blinking caret costs at rest over that time is taken off. The first keys at
a place are not measured (but the first Enter after opening is, alone): the
editor component moves its buffers to the place of its first changes, about
0.1 s at 10 MB in either program. Opening is a keys run's start until rest
less the empty run's. Memory is VmRSS and the Pss of smaps_rollup (Pss
shares the libraries' pages among the processes of the machine that map
them: RSS is the steadier figure). Prints, last, one line per measure:
  desk-NAME: ours/minimal = RATIO ...
"""
import ctypes
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REPETITIONS = int(os.environ.get("DESK_REPETITIONS", "3"))
ENTERS = 5          # per place, a second apart
WARM_KEYS = 3       # first keys at a place, not measured
KEY_GAP = 1.0
TYPED = "abcdefghijklmnopqrst"
TYPE_DELAY_MS = 100
# After the last key: longer than the program's own pauses before the work a
# key sets off (the journal's copy waits for two seconds of rest).
AFTER_KEYS = 2.5
POLL = 0.01
QUIET = 0.3         # no activity for this long: the process rests
BUSY_CPU = 0.001    # more CPU than this between two polls is activity
LINE_NEAR = 5       # "near the start": this many lines below the first
TITLE = "KESTRUNIDE"
MODULE = "module10mb.pua"

SCHEDSTAT = os.path.exists("/proc/self/schedstat")
LIBC = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def die_with_us():
    """In a child before it runs: it is killed when this script ends, also
    by a kill -9, so that no X server or program is left behind."""
    LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
CLK_TCK = os.sysconf("SC_CLK_TCK")


def log(text):
    print(f"desk: {text}", file=sys.stderr, flush=True)


def cpu(pid):
    """The process's CPU seconds so far, all its threads."""
    if not SCHEDSTAT:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def runnable(pid):
    """Whether a thread of the process is running or waiting for a core."""
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "R":
                    return True
        except (FileNotFoundError, ProcessLookupError):
            pass
    return False


def memory(pid):
    """(RSS, PSS) in bytes."""
    rss = pss = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1]) * 1024
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                pss = int(line.split()[1]) * 1024
    return rss, pss


def rest(pid, timeout=180):
    """Waits until the process has been at rest for QUIET seconds; returns
    the time and the CPU of its last activity. A thread that stays runnable
    counts as activity, so that a process kept off the cores by the
    machine's load is not taken for one at rest."""
    start = time.monotonic()
    last_t, last_cpu = start, cpu(pid)
    seen_cpu, was_runnable = last_cpu, False
    while True:
        time.sleep(POLL)
        t, c, r = time.monotonic(), cpu(pid), runnable(pid)
        if c - seen_cpu >= BUSY_CPU or (r and was_runnable):
            last_t, last_cpu = t, c
        seen_cpu, was_runnable = c, r
        if t - last_t >= QUIET:
            return last_t, last_cpu
        if t - start > timeout:
            raise RuntimeError(f"process {pid} never came to rest")


def xdotool(*args, timeout=10):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout).stdout.strip()


def keys(*names):
    xdotool("key", "--delay", "20", *names)


class Program:
    """One run of a program with folders of its own."""

    def __init__(self, argv, display):
        self.work = tempfile.mkdtemp(prefix="desk-run-")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "XDG_", "SESSION_MANAGER", "WAYLAND_"))}
        for name in ("home", "config", "data", "cache", "runtime"):
            os.makedirs(os.path.join(self.work, name), mode=0o700)
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="1",
                   HOME=os.path.join(self.work, "home"),
                   XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   XDG_DATA_HOME=os.path.join(self.work, "data"),
                   XDG_CACHE_HOME=os.path.join(self.work, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(self.work, "runtime"))
        self.log = open(os.path.join(self.work, "output.txt"), "w")
        self.start = time.monotonic()
        self.process = subprocess.Popen(argv, env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        preexec_fn=die_with_us)
        self.pid = self.process.pid
        self.window = None
        self.idle_rate = 0.0  # CPU seconds per second at rest

    def wait_window(self, timeout=60):
        """The time its first window was shown, from the start."""
        while time.monotonic() - self.start < timeout:
            if self.process.poll() is not None:
                raise RuntimeError(f"{self.process.args[0]} ended: {self.output()}")
            found = xdotool("search", "--onlyvisible", "--pid", str(self.pid)).split()
            if found:
                self.window = found[0]
                return time.monotonic() - self.start
            time.sleep(POLL)
        raise RuntimeError(f"{self.process.args[0]} showed no window")

    def title(self):
        return xdotool("getwindowname", self.window)

    def wait_title(self, part, timeout=60):
        start = time.monotonic()
        while part not in self.title():
            if time.monotonic() - start > timeout:
                raise RuntimeError(f"the window never showed {part!r}: {self.title()!r}")
            time.sleep(POLL)

    def activate(self):
        try:
            xdotool("windowactivate", "--sync", self.window, timeout=5)
        except subprocess.TimeoutExpired:
            pass
        rest(self.pid)

    def idle(self, seconds=2.0):
        """CPU seconds per second at rest with the caret blinking."""
        rest(self.pid)
        t0, c0 = time.monotonic(), cpu(self.pid)
        time.sleep(seconds)
        return (cpu(self.pid) - c0) / (time.monotonic() - t0)

    def key_cost(self, action, count):
        """CPU per key of `action` (which sends `count` keys), including the
        work the keys set off afterwards, less the caret's blinking."""
        rest(self.pid)
        t0, c0 = time.monotonic(), cpu(self.pid)
        action()
        time.sleep(AFTER_KEYS)
        t1, c1 = rest(self.pid)
        return (c1 - c0 - self.idle_rate * (t1 - t0)) / count

    def warm_up(self, action):
        """Keys at a new place, not measured: the editor's first changes at a
        place move its buffers there, a one-off of either program."""
        action()
        time.sleep(AFTER_KEYS)
        rest(self.pid)

    def enters(self, count=ENTERS, gap=KEY_GAP):
        for i in range(count):
            start = time.monotonic()
            keys("Return")
            if i + 1 < count:
                time.sleep(max(0.0, gap - (time.monotonic() - start)))

    def typing(self, text=TYPED):
        xdotool("type", "--delay", str(TYPE_DELAY_MS), text, timeout=60)

    def output(self):
        self.log.flush()
        with open(os.path.join(self.work, "output.txt"), errors="replace") as f:
            return f.read()[-2000:]

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)


def run_empty(argv, display, out):
    p = Program(argv, display)
    try:
        out["startup_wall"].append(p.wait_window())
        t, c = rest(p.pid)
        out["empty_wall"].append(t - p.start)
        out["empty_cpu"].append(c)
        out["memory_empty"].append(memory(p.pid))
    finally:
        p.end()


def opened(p, out):
    p.wait_window()
    p.wait_title(MODULE)
    t, c = rest(p.pid)
    out["open_wall"].append(t - p.start)
    out["open_cpu"].append(c)
    out["memory_open"].append(memory(p.pid))
    p.activate()


def run_keys(argv, display, out):
    p = Program(argv, display)
    try:
        opened(p, out)
        p.idle_rate = p.idle()
        out["idle"].append(p.idle_rate)
        keys("ctrl+Home", *["Down"] * LINE_NEAR)
        out["enter_first"].append(p.key_cost(lambda: p.enters(1), 1))
        p.warm_up(lambda: p.enters(WARM_KEYS, 0.2))
        out["enter_start"].append(p.key_cost(p.enters, ENTERS))
        keys("ctrl+End", *["Up"] * LINE_NEAR)
        p.warm_up(lambda: p.enters(WARM_KEYS, 0.2))
        out["enter_end"].append(p.key_cost(p.enters, ENTERS))
        keys("End")
        out["typing_end"].append(p.key_cost(p.typing, len(TYPED)))
        keys("ctrl+Home", *["Down"] * LINE_NEAR, "End")
        p.warm_up(lambda: p.typing(TYPED[:WARM_KEYS]))
        out["typing_start"].append(p.key_cost(p.typing, len(TYPED)))
        rest(p.pid)
        out["memory_typed"].append(memory(p.pid))
    finally:
        p.end()


def run_close(argv, display, out):
    p = Program(argv, display)
    try:
        opened(p, out)
        # A maximised editor window's close button stands at the right end
        # of the menu bar; the program has no key for it.
        geometry = dict(line.split("=", 1) for line in
                        xdotool("getwindowgeometry", "--shell", p.window).splitlines() if "=" in line)
        xdotool("mousemove", "--window", p.window, str(int(geometry["WIDTH"]) - 9), "12", "click", "1")
        time.sleep(AFTER_KEYS)
        rest(p.pid)
        if p.title() != TITLE:
            log(f"the editor window did not close (caption {p.title()!r}): no memory after closing")
            return
        out["memory_closed"].append(memory(p.pid))
    finally:
        p.end()


def start_x():
    """Xvfb on a display it picks itself, openbox on it when installed."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=die_with_us)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    display = ":" + number.decode().strip()
    os.environ["DISPLAY"] = display
    started = [xvfb]
    if shutil.which("openbox"):
        started.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=die_with_us))
        # Up once it tells its desktops.
        for _ in range(100):
            if xdotool("get_num_desktops"):
                break
            time.sleep(0.05)
    else:
        log("openbox is not installed: no window manager")
    xdotool("mousemove", "0", "0")
    return display, started


def prepare(data):
    """The module and a project file that lists it, in a folder of their own."""
    folder = os.path.join(data, "desk")
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(data, "enter", MODULE)
    module = os.path.join(folder, MODULE)
    if not os.path.exists(module) or os.path.getsize(module) != os.path.getsize(source):
        shutil.copyfile(source, module)
    project = os.path.join(folder, "desk.xml")
    if not os.path.exists(project):
        lines = ['<project title="Стол" author="Автор" created="01.02.2009">',
                 f'<file flag="main">{MODULE}</file>', "</project>"]
        with open(project, "wb") as f:
            f.write("".join(l + "\r\n" for l in lines).encode("cp1251"))
    return module


def describe(got):
    """One run's figures: times in ms, memory as RSS/PSS in MB."""
    parts = []
    for k, v in got.items():
        if v and isinstance(v[0], tuple):
            parts.append(f"{k} {v[0][0] / 1e6:.0f}/{v[0][1] / 1e6:.0f} MB")
        elif v:
            parts.append(f"{k} {v[0] * 1000:.1f} ms")
    return ", ".join(parts)


def median(values):
    return statistics.median(values)


def report(ours, peer, module_bytes):
    ms = lambda s: f"{s * 1000:.1f} ms"
    mb = lambda b: f"{b / 1e6:.0f} MB"
    lines = []

    o_wall, p_wall = median(ours["startup_wall"]), median(peer["startup_wall"])
    o_cpu, p_cpu = median(ours["empty_cpu"]), median(peer["empty_cpu"])
    lines.append(f"desk-startup: ours/minimal = {o_wall / p_wall:.2f} (cpu {o_cpu / p_cpu:.2f}): "
                 f"first window {ms(o_wall)} against {ms(p_wall)}, CPU until at rest {ms(o_cpu)} against {ms(p_cpu)}")

    o_wall = median(ours["open_wall"]) - median(ours["empty_wall"])
    p_wall = median(peer["open_wall"]) - median(peer["empty_wall"])
    o_cpu = median(ours["open_cpu"]) - median(ours["empty_cpu"])
    p_cpu = median(peer["open_cpu"]) - median(peer["empty_cpu"])
    lines.append(f"desk-open: ours/minimal = {o_wall / p_wall:.2f} (cpu {o_cpu / p_cpu:.2f}): "
                 f"to painted and at rest {ms(o_wall)} against {ms(p_wall)}, CPU {ms(o_cpu)} against {ms(p_cpu)}")

    o, p = median(ours["idle"]), median(peer["idle"])
    lines.append(f"desk-idle: ours/minimal = cpu {o / p:.2f}: at rest, the caret blinking, "
                 f"{ms(o)} against {ms(p)} CPU per second (taken off the keys' figures)")
    for key, name, what in (("enter_first", "desk-enter-first", "the first Enter after opening, near the start"),
                            ("enter_start", "desk-enter-start", "Enter near the start"),
                            ("enter_end", "desk-enter-end", "Enter near the end"),
                            ("typing_end", "desk-typing-end", "a letter typed near the end"),
                            ("typing_start", "desk-typing-start", "a letter typed near the start")):
        o, p = median(ours[key]), median(peer[key])
        lines.append(f"{name}: ours/minimal = cpu {o / p:.2f}: {what}, CPU per key with what it sets off "
                     f"{ms(o)} against {ms(p)}")

    for key, name, what in (("memory_empty", "desk-memory-empty", "at rest after an empty start"),
                            ("memory_open", "desk-memory-open", "the module's window open"),
                            ("memory_typed", "desk-memory-typed", "after the keys")):
        o_rss, p_rss = median(m[0] for m in ours[key]), median(m[0] for m in peer[key])
        o_pss, p_pss = median(m[1] for m in ours[key]), median(m[1] for m in peer[key])
        lines.append(f"{name}: ours/minimal = {o_rss / p_rss:.2f} (pss {o_pss / p_pss:.2f}): {what}, "
                     f"RSS {mb(o_rss)} against {mb(p_rss)}")

    if ours["memory_closed"]:
        c_rss, e_rss = median(m[0] for m in ours["memory_closed"]), median(m[0] for m in ours["memory_empty"])
        c_pss, e_pss = median(m[1] for m in ours["memory_closed"]), median(m[1] for m in ours["memory_empty"])
        lines.append(f"desk-memory-closed: ours/empty-start = {c_rss / e_rss:.2f} (pss {c_pss / e_pss:.2f}): "
                     f"its window closed, RSS {mb(c_rss)} against {mb(e_rss)} at an empty start; "
                     f"{(c_rss - e_rss) / module_bytes:.2f} bytes kept per byte of its text "
                     f"(pss {(c_pss - e_pss) / module_bytes:.2f})")
    return lines


def main():
    build, data = sys.argv[1:3]
    ours_program = os.path.join(build, "app", "kestrunide")
    minimal_program = os.path.join(build, "bench", "desk", "desk_minimal")
    module = prepare(data)
    module_bytes = os.path.getsize(module)
    display, started = start_x()
    try:
        kinds = {"ours": ours_program, "minimal": minimal_program}
        results = {side: {k: [] for k in (
            "startup_wall", "empty_wall", "empty_cpu", "open_wall", "open_cpu", "idle", "enter_first",
            "enter_start", "enter_end",
            "typing_end", "typing_start", "memory_empty", "memory_open", "memory_typed", "memory_closed")}
            for side in kinds}
        runs = []
        for _ in range(REPETITIONS):
            runs += [("ours", "empty"), ("minimal", "empty"), ("ours", "keys"), ("minimal", "keys"),
                     ("ours", "close")]
        random.shuffle(runs)
        for n, (side, kind) in enumerate(runs, 1):
            log(f"run {n}/{len(runs)}: {side} {kind}")
            program = kinds[side]
            run = {"empty": lambda got: run_empty([program], display, got),
                   "keys": lambda got: run_keys([program, module], display, got),
                   "close": lambda got: run_close([program, module], display, got)}[kind]
            # A run whose program ended under it (the machine is shared) is
            # run again, once.
            for attempt in (1, 2):
                got = {k: [] for k in results[side]}
                try:
                    run(got)
                    break
                except (RuntimeError, OSError, subprocess.SubprocessError) as e:
                    if attempt == 2:
                        raise
                    log(f"  failed ({e}), again")
            for k, v in got.items():
                results[side][k] += v
            log("  " + describe(got))
        for line in report(results["ours"], results["minimal"], module_bytes):
            print(line, flush=True)
    finally:
        for p in reversed(started):
            p.terminate()
            p.wait()


if __name__ == "__main__":
    main()
