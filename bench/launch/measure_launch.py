#!/usr/bin/env python3
"""How long the Linux launcher takes from a link on its command line to the projector's start,
and how much memory it takes, against a program that only starts the projector with posix_spawn.

Runs on a build of the bench preset (scripts/bench-launch builds it first):

    python3 bench/launch/measure_launch.py [--runs N] [--warmup N] [--markdown]

The launcher and its user-interface module are copied to R/launcher/ in a temporary folder, with
the stamping projector at R/player/flashplayer, where the launcher looks; it runs with a private
home and no display, so that nothing of the real user's is read or written. Measured round by
round, each round once of every kind in a rotating order, so that drift in the machine's speed hits
all kinds alike:

    launcher, accepted link   start -> the projector's own start, and start -> exit
    launcher, rejected link   start -> exit
    spawn-projector           start -> the projector's own start (the floor)

The projector is the bench build's stamp-projector, which notes CLOCK_MONOTONIC as it starts: the
clock that time.monotonic_ns() reads here. Peak memory is /usr/bin/time -v's maximum resident set
size. Every run is checked (exit status, exactly the target as the projector's one argument,
nothing started for a rejected link); a failed check ends the script with status 1. The figures
are only printed: they never decide the status.
"""

import argparse
import ctypes
import datetime
import os
import platform
import re
import select
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
TIME_GOAL = 1.5  # at most this many times the floor's median; informational
MEMORY_GOAL = 2.0  # at most this many times the floor's peak memory; informational
RUN_LIMIT_S = 30
DESCENDANT_LIMIT_S = 10
MEMORY_RUNS = 5
PR_SET_CHILD_SUBREAPER = 36
TIME_TOOL = "/usr/bin/time"


class CheckFailed(Exception):
    pass


class SetupFailed(Exception):
    pass


# --- The stamping projector's records -------------------------------------------------------------------


def parse_stamps(data):
    """The records in a stamp file: [(nanoseconds, [argument, ...]), ...].

    Each record is the decimal nanoseconds, the decimal argument count, then the arguments, every
    field ended by NUL. Raises ValueError for anything else, a cut-off record included.
    """
    if not data:
        return []
    if not data.endswith(b"\0"):
        raise ValueError("the last field is not ended by NUL")
    fields = data[:-1].split(b"\0")
    records = []
    at = 0
    while at < len(fields):
        if at + 2 > len(fields):
            raise ValueError("a record ends before its argument count")
        stamp, count = fields[at], fields[at + 1]
        if not re.fullmatch(rb"[0-9]+", stamp) or not re.fullmatch(rb"[0-9]+", count):
            raise ValueError(f"not a record head: {stamp!r} {count!r}")
        arguments = fields[at + 2 : at + 2 + int(count)]
        if len(arguments) != int(count):
            raise ValueError(f"a record announces {int(count)} arguments, holds {len(arguments)}")
        records.append((int(stamp), [os.fsdecode(a) for a in arguments]))
        at += 2 + int(count)
    return records


def read_stamps(path):
    try:
        data = path.read_bytes()
    except FileNotFoundError:
        return []
    try:
        return parse_stamps(data)
    except ValueError as error:
        raise CheckFailed(f"{path} is not in the stamping projector's format: {error}") from None


# --- Running one program ------------------------------------------------------------------------


class Run:
    def __init__(self, label, started_ns, ended_ns, status, descendants, log):
        self.label = label
        self.started_ns = started_ns
        self.ended_ns = ended_ns
        self.status = status  # as os.waitstatus_to_exitcode gives it: negative for a signal
        self.descendants = descendants  # exit codes of what it left running, reaped after it
        self.log = log

    def log_tail(self, lines=20):
        try:
            text = self.log.read_text(errors="replace")
        except OSError:
            return ""
        tail = text.splitlines()[-lines:]
        return "\n".join("    " + line for line in tail)


def become_subreaper():
    # The launcher leaves a projector that still runs after its watch, and a run may leave other
    # processes behind. As the subreaper this process inherits them when the launcher ends, so "it
    # has ended, and started nothing else" is a wait, not a guess.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise SetupFailed(f"prctl(PR_SET_CHILD_SUBREAPER): {os.strerror(ctypes.get_errno())}")


def own_children():
    children = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name may hold spaces and parentheses; the fields after it do not.
        fields = stat[stat.rindex(")") + 2 :].split()
        if int(fields[1]) == os.getpid():
            children.append(int(entry.name))
    return children


def kill_children():
    for pid in own_children():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    reap_descendants(deadline=time.monotonic() + DESCENDANT_LIMIT_S)


def reap_descendants(deadline):
    statuses = []
    while True:
        try:
            pid, status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return statuses
        if pid == 0:
            if time.monotonic() > deadline:
                return None
            time.sleep(0.002)
            continue
        statuses.append(os.waitstatus_to_exitcode(status))


class Runner:
    def __init__(self, work_dir):
        self.work_dir = work_dir
        self.count = 0

    def run(self, label, argv, stamp, environment):
        """Starts argv, waits for it and for everything it left running; the times bracket it."""
        self.count += 1
        log = self.work_dir / f"{self.count:05d}-{re.sub('[^A-Za-z0-9]+', '-', label)}.log"
        env = dict(environment)
        if stamp is not None:
            env["VELQUARIN_BENCH_STAMP"] = str(stamp)
        else:
            env.pop("VELQUARIN_BENCH_STAMP", None)
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
            (os.POSIX_SPAWN_OPEN, 1, str(log), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
            (os.POSIX_SPAWN_DUP2, 1, 2),
        ]
        # os.posix_spawn rather than subprocess: glibc starts the child with clone(CLONE_VFORK)
        # and runs no Python between the stamp and the exec, so the overhead is small and the same
        # for every kind. A process group of its own, so a stuck run can be ended whole.
        started = time.monotonic_ns()
        try:
            pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setpgroup=0)
        except OSError as error:
            raise CheckFailed(f"{label}: cannot start {shlex.join(argv)}: {error}") from None
        pidfd = os.pidfd_open(pid)
        try:
            poller = select.poll()
            poller.register(pidfd, select.POLLIN)
            ready = poller.poll(RUN_LIMIT_S * 1000)
            ended = time.monotonic_ns()
        finally:
            os.close(pidfd)
        if not ready:
            os.killpg(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            kill_children()
            raise CheckFailed(f"{label}: still running after {RUN_LIMIT_S} s: {shlex.join(argv)}")
        _, status = os.waitpid(pid, 0)
        descendants = reap_descendants(deadline=time.monotonic() + DESCENDANT_LIMIT_S)
        if descendants is None:
            kill_children()
            raise CheckFailed(
                f"{label}: left a process running for more than {DESCENDANT_LIMIT_S} s after "
                f"it ended: {shlex.join(argv)}"
            )
        return Run(label, started, ended, os.waitstatus_to_exitcode(status), descendants, log)


# --- The measurement ----------------------------------------------------------------------------


class Setup:
    def __init__(self, build_dir, launcher_dir, work_dir):
        # The launcher's own build says how it was built and which domain it accepts.
        cache = read_cache((launcher_dir.parent if launcher_dir else build_dir) / "CMakeCache.txt")
        self.domain = cache_value(cache, "VELQUARIN_SERVICE_DOMAIN")
        self.build_type = cache.get("CMAKE_BUILD_TYPE", "")
        self.compiler = cache.get("CMAKE_CXX_COMPILER", "")
        self.sysroot = cache.get("VELQUARIN_SYSROOT", "")
        bench_dir = build_dir / "bench" / "launch"
        built = launcher_dir or build_dir / "launcher"
        stamp_projector = bench_dir / "stamp-projector"
        self.floor = bench_dir / "spawn-projector"
        for program in (built / "velquarin-launcher", stamp_projector, self.floor):
            if not os.access(program, os.X_OK):
                raise SetupFailed(f"{program} is not built: cmake --build --preset bench")

        # R/launcher/velquarin-launcher finds R/player/flashplayer, as an installed one does.
        root = work_dir / "R"
        shutil.copytree(built, root / "launcher")
        self.launcher = root / "launcher" / "velquarin-launcher"
        self.projector = root / "player" / "flashplayer"
        self.projector.parent.mkdir(parents=True)
        shutil.copy2(stamp_projector, self.projector)

        self.home = work_dir / "home"
        self.home.mkdir()
        self.environment = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith("XDG_") and key not in ("DISPLAY", "WAYLAND_DISPLAY")
        }
        self.environment["HOME"] = str(self.home)

        self.target = f"https://{self.domain}/spacemap/preloader.swf?lang=pt-BR&sid=a%2Bb"
        self.accepted_link = link_for(self.target)
        self.rejected_link = link_for("https://evil.example/spacemap/preloader.swf")


def read_cache(path):
    try:
        lines = path.read_text().splitlines()
    except OSError as error:
        raise SetupFailed(f"no CMake cache: {error}; run cmake --preset bench first") from None
    cache = {}
    for line in lines:
        match = re.fullmatch(r"([^#/][^:=]*)(?::[A-Z]+)?=(.*)", line)
        if match:
            cache[match.group(1)] = match.group(2)
    return cache


def cache_value(cache, name):
    if not cache.get(name):
        raise SetupFailed(f"{name} is not in the CMake cache; configure with the bench preset")
    return cache[name]


def link_for(target):
    return "velquarin-local://launch?target=" + urllib.parse.quote(target, safe="")


def expect_status(run, expected=0):
    if run.status != expected:
        how = f"signal {-run.status}" if run.status < 0 else f"status {run.status}"
        raise CheckFailed(f"{run.label}: ended with {how}, expected {expected}\n{run.log_tail()}")


def expect_one_start(run, stamp, setup):
    records = read_stamps(stamp)
    if len(records) != 1:
        raise CheckFailed(
            f"{run.label}: the projector started {len(records)} times, expected once\n"
            f"{run.log_tail()}"
        )
    stamped_ns, arguments = records[0]
    if arguments != [setup.target]:
        raise CheckFailed(f"{run.label}: the projector got {arguments!r}, expected {[setup.target]!r}")
    if any(code != 0 for code in run.descendants):
        raise CheckFailed(f"{run.label}: the projector ended with {run.descendants}")
    if stamped_ns < run.started_ns:
        raise CheckFailed(f"{run.label}: the projector's stamp lies before the start: two clocks")
    return stamped_ns


def expect_no_start(run, stamp):
    records = read_stamps(stamp)
    if records or run.descendants:
        raise CheckFailed(
            f"{run.label}: expected to start nothing, got {len(records)} start(s) of the projector "
            f"and {len(run.descendants)} process(es) that outlived it\n{run.log_tail()}"
        )


SAMPLE_NAMES = ["accepted_start", "accepted_exit", "rejected_exit", "floor_start"]
SAMPLE_TITLES = {
    "accepted_start": "launcher, accepted link: start to projector started",
    "accepted_exit": "launcher, accepted link: start to exit",
    "rejected_exit": "launcher, rejected link: start to exit",
    "floor_start": "spawn-projector: start to projector started (floor)",
}


class Bench:
    def __init__(self, setup, runner, work_dir):
        self.setup = setup
        self.runner = runner
        self.work_dir = work_dir
        self.samples = {name: [] for name in SAMPLE_NAMES}
        self.stamps = 0

    def stamp_file(self):
        self.stamps += 1
        return self.work_dir / f"stamp-{self.stamps:05d}"

    def run(self, label, argv, stamp):
        return self.runner.run(label, argv, stamp, self.setup.environment)

    def accepted(self, keep):
        stamp = self.stamp_file()
        run = self.run("launcher, accepted link", [str(self.setup.launcher), self.setup.accepted_link], stamp)
        expect_status(run)
        stamped = expect_one_start(run, stamp, self.setup)
        if keep:
            self.samples["accepted_start"].append(stamped - run.started_ns)
            self.samples["accepted_exit"].append(run.ended_ns - run.started_ns)

    def rejected(self, keep):
        stamp = self.stamp_file()
        run = self.run("launcher, rejected link", [str(self.setup.launcher), self.setup.rejected_link], stamp)
        expect_status(run)
        expect_no_start(run, stamp)
        if keep:
            self.samples["rejected_exit"].append(run.ended_ns - run.started_ns)

    def floor(self, keep):
        stamp = self.stamp_file()
        run = self.run(
            "spawn-projector", [str(self.setup.floor), str(self.setup.projector), self.setup.target], stamp
        )
        expect_status(run)
        stamped = expect_one_start(run, stamp, self.setup)
        if keep:
            self.samples["floor_start"].append(stamped - run.started_ns)

    def round(self, index, keep):
        kinds = [self.accepted, self.rejected, self.floor]
        shift = index % len(kinds)
        for kind in kinds[shift:] + kinds[:shift]:
            kind(keep)

    def memory(self, runs):
        """Peak resident set sizes in KiB (/usr/bin/time -v) of the launcher and of the floor."""
        programs = {
            "launcher": [self.setup.launcher, self.setup.accepted_link],
            "floor": [self.setup.floor, self.setup.projector, self.setup.target],
        }
        peaks = {name: [] for name in programs}
        for _ in range(runs):
            for name, program in programs.items():
                stamp = self.stamp_file()
                time_report = self.work_dir / f"time-{self.stamps:05d}"
                run = self.run(
                    f"{name} under /usr/bin/time",
                    [TIME_TOOL, "-v", "-o", str(time_report), *map(str, program)],
                    stamp,
                )
                expect_status(run)
                expect_one_start(run, stamp, self.setup)
                match = re.search(r"Maximum resident set size \(kbytes\): ([0-9]+)", time_report.read_text())
                if not match:
                    raise CheckFailed(f"{time_report}: no maximum resident set size in it")
                peaks[name].append(int(match.group(1)))
        return peaks


# --- Figures ------------------------------------------------------------------------------------


def percentile(values, fraction):
    # Linear between the closest ranks; the same for any run count, two included.
    ordered = sorted(values)
    position = (len(ordered) - 1) * fraction
    low = int(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def summary_ms(values_ns):
    return tuple(percentile(values_ns, f) / 1e6 for f in (0.5, 0.1, 0.9))


def summary_ms(values_ns):
    return tuple(percentile(values_ns, f) / 1e6 for f in (0.5, 0.1, 0.9))


def verdict(ratio, goal):
    outcome = "met" if ratio <= goal else "missed"
    return f"{outcome} (goal: at most {goal:.1f}x)"


def machine_lines(setup):
    model = platform.processor() or platform.machine()
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    uname = os.uname()
    usable = len(os.sched_getaffinity(0))
    load = " ".join(f"{x:.2f}" for x in os.getloadavg())
    return [
        f"CPU:     {model}, {os.cpu_count()} cores ({usable} usable by this process)",
        f"Kernel:  {uname.sysname} {uname.release} {uname.machine}",
        f"Date:    {datetime.datetime.now().astimezone().isoformat(timespec='seconds')}",
        f"Load:    {load} (1, 5, 15 min, at the start)",
        f"Build:   {setup.build_type}, {first_line([setup.compiler, '--version'])}"
        + (f", against {setup.sysroot}" if setup.sysroot else ""),
    ]


def first_line(command):
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, check=False)
    except OSError:
        return ""
    return (result.stdout.splitlines() or [""])[0].strip()


def report(bench, peaks, args, setup):
    samples = bench.samples
    times = {name: summary_ms(samples[name]) for name in SAMPLE_NAMES}
    time_ratio = statistics.median(samples["accepted_start"]) / statistics.median(samples["floor_start"])
    memory = {name: (statistics.median(values) / 1024, max(values) / 1024) for name, values in peaks.items()}
    memory_ratio = memory["launcher"][0] / memory["floor"][0]

    out = [
        f"Launch latency: {args.runs} runs of each kind after {args.warmup} warm-up round(s), "
        "interleaved round by round",
        "",
    ]
    width = max(len(t) for t in SAMPLE_TITLES.values())
    out.append(f"  {'':{width}}  {'median':>8}  {'p10':>8}  {'p90':>8}   (ms)")
    for name in SAMPLE_NAMES:
        median, p10, p90 = times[name]
        out.append(f"  {SAMPLE_TITLES[name]:{width}}  {median:8.2f}  {p10:8.2f}  {p90:8.2f}")
    out.append("")
    out.append(f"Link to projector started, launcher over the floor: {time_ratio:.2f}x, {verdict(time_ratio, TIME_GOAL)}")
    out.append(f"Peak resident memory, /usr/bin/time -v, {MEMORY_RUNS} runs each:")
    for name, title in (("launcher", "launcher, accepted link"), ("floor", "spawn-projector")):
        median, largest = memory[name]
        out.append(f"  {title:24}  median {median:.2f} MiB, max {largest:.2f} MiB")
    out.append(f"  launcher over the floor: {memory_ratio:.2f}x, {verdict(memory_ratio, MEMORY_GOAL)}")
    out.append("  (informational: the figures never fail this script)")
    out.append("")
    out.extend(machine_lines(setup))
    outer = os.environ.get("VELQUARIN_BENCH_COMMAND")
    inner = shlex.join([sys.executable, *sys.argv])
    out.append(f"Command: {outer}" if outer else f"Command: {inner}")
    if outer:
        out.append(f"Run as:  {inner}")

    if args.markdown:
        out.append("")
        out.append("| Measure | Median | p10 – p90 |")
        out.append("|---|---|---|")
        for name in SAMPLE_NAMES:
            median, p10, p90 = times[name]
            title = SAMPLE_TITLES[name]
            out.append(f"| {title[0].upper()}{title[1:]} | {median:.2f} ms | {p10:.2f} – {p90:.2f} ms |")
        out.append(f"| Launcher over the floor, link to projector started | {time_ratio:.2f}× ({verdict(time_ratio, TIME_GOAL)}) | |")
        for name, title in (("launcher", "launcher, accepted link"), ("floor", "spawn-projector")):
            median, largest = memory[name]
            out.append(f"| Peak resident memory, {title} | {median:.2f} MiB | max {largest:.2f} MiB |")
        out.append(f"| Launcher over the floor, peak memory | {memory_ratio:.2f}× ({verdict(memory_ratio, MEMORY_GOAL)}) | |")
    print("\n".join(out))


# --- Entry --------------------------------------------------------------------------------------


def positive(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError("must be 1 or more")
    return value


def not_negative(text):
    value = int(text)
    if value < 0:
        raise argparse.ArgumentTypeError("must be 0 or more")
    return value


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument(
        "--build-dir",
        type=Path,
        default=SOURCE_DIR / "build" / "bench",
        help="a build of the bench preset (default: build/bench in the source tree)",
    )
    parser.add_argument(
        "--launcher-dir",
        type=Path,
        help="the launcher and its module to measure (default: the build's launcher/ folder)",
    )
    parser.add_argument("--runs", type=positive, default=50, help="measured runs of each kind")
    parser.add_argument("--warmup", type=not_negative, default=3, help="rounds run and not counted")
    parser.add_argument("--markdown", action="store_true", help="also print the figures as README table rows")
    args = parser.parse_args()
    if not os.access(TIME_TOOL, os.X_OK):
        print(f"measure_launch.py: no {TIME_TOOL}: scripts/install-deps --bench", file=sys.stderr)
        return 2

    work_dir = Path(tempfile.mkdtemp(prefix="launch-bench.")).resolve()
    try:
        become_subreaper()
        setup = Setup(args.build_dir.resolve(), args.launcher_dir and args.launcher_dir.resolve(), work_dir)
        bench = Bench(setup, Runner(work_dir), work_dir)
        for index in range(args.warmup):
            bench.round(index, keep=False)
        for index in range(args.runs):
            bench.round(index, keep=True)
        peaks = bench.memory(MEMORY_RUNS)
    except SetupFailed as error:
        print(f"measure_launch.py: cannot measure: {error}", file=sys.stderr)
        return 2
    except CheckFailed as error:
        print(f"measure_launch.py: FAILED: {error}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work_dir, ignore_errors=True)
    report(bench, peaks, args, setup)
    return 0


if __name__ == "__main__":
    sys.exit(main())
