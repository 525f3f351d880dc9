#!/usr/bin/env python3
"""Times the Windows launcher under Wine: a link on the command line to the projector running,
against a program that only calls CreateProcessW on the same projector, in the same run.

Runs inside tests/windows/wine-sandbox (WINEPREFIX, DISPLAY, WINE, WINESERVER set). The launcher
is copied to C:\\Velquarin\\Launcher\\ and the stamping projector to C:\\Velquarin\\player\\
flashplayer.exe, where the launcher finds it beside itself. Each start is timed from the Linux
side: from just before the wine process is spawned to the moment the projector's record file
appears (it writes it first thing). Rounds alternate their order. Every run is checked: the
projector got exactly the target, once; a failed check fails the script, a figure never does.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

def link_for(domain):
    return ("velquarin-local://launch?target=https%3A%2F%2F" + domain +
            "%2Fspacemap%2Fpreloader.swf")


def read_record(path):
    with open(path, "rb") as f:
        return [field.decode("utf-8") for field in f.read().split(b"\0")[:-1]]


# Past the launcher's 2-second watch, as a game would be.
PROJECTOR_LINGER_MS = 2500


class Bench:
    def __init__(self, args):
        self.wine = os.environ["WINE"]
        prefix = os.environ["WINEPREFIX"]
        self.root = os.path.join(prefix, "drive_c", "Velquarin")
        os.makedirs(os.path.join(self.root, "Launcher"), exist_ok=True)
        os.makedirs(os.path.join(self.root, "player"), exist_ok=True)
        self.launcher = os.path.join(self.root, "Launcher", "VelquarinLauncher.exe")
        self.floor = os.path.join(self.root, "create_process_floor.exe")
        self.projector = os.path.join(self.root, "player", "flashplayer.exe")
        shutil.copy(args.launcher, self.launcher)
        shutil.copy(args.floor, self.floor)
        shutil.copy(args.projector, self.projector)
        self.projector_w = "C:\\Velquarin\\player\\flashplayer.exe"
        self.record = os.path.join(self.root, "record")
        self.record_w = "C:\\Velquarin\\record"
        self.link = link_for(args.domain)
        self.target = "https://" + args.domain + "/spacemap/preloader.swf"

    def run(self, command):
        """(seconds to the projector's record, seconds to the command's own exit)."""
        if os.path.exists(self.record):
            os.remove(self.record)
        env = dict(os.environ, VELQUARIN_PROJECTOR_RECORD=self.record_w,
                   VELQUARIN_PROJECTOR_LINGER_MS=str(PROJECTOR_LINGER_MS))
        start = time.perf_counter()
        process = subprocess.Popen([self.wine, *command], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = None
        while started is None:
            if os.path.exists(self.record):
                started = time.perf_counter() - start
            elif time.perf_counter() - start > 30:
                process.kill()
                sys.exit(f"no projector start within 30 s for {command}")
            else:
                time.sleep(0.0002)
        status = process.wait(timeout=30)
        ended = time.perf_counter() - start
        if status != 0:
            sys.exit(f"{command} ended with status {status}")
        # The record is written in one piece; wait until it is whole, then check it.
        deadline = time.time() + 5
        while True:
            fields = read_record(self.record)
            if fields and fields[-1] == "end":
                break
            if time.time() > deadline:
                sys.exit(f"an incomplete record for {command}: {fields}")
            time.sleep(0.01)
        if fields[:2] != ["args 1", self.target] or fields.count("end") != 1:
            sys.exit(f"{command} started the projector with {fields}")
        # Until the projector has gone, so that runs do not overlap.
        time.sleep(max(0.0, start + PROJECTOR_LINGER_MS / 1000 + 0.3 - time.perf_counter()))
        return started, ended


def summary(values):
    ordered = sorted(values)
    q = statistics.quantiles(ordered, n=10)
    return statistics.median(ordered), q[0], q[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--projector", required=True)
    parser.add_argument("--domain", default="sorvanta.com.br")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()

    bench = Bench(args)
    # One Wine server for the whole run, as on a desktop where Wine is already up.
    subprocess.run([os.environ["WINESERVER"], "-p"], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cases = {
        "launcher": [bench.launcher, bench.link],
        "floor": [bench.floor, bench.projector_w, bench.target],
    }
    results = {name: [] for name in cases}
    for round_number in range(args.warmup + args.runs):
        order = list(cases) if round_number % 2 == 0 else list(reversed(list(cases)))
        for name in order:
            started, ended = bench.run(cases[name])
            if round_number >= args.warmup:
                results[name].append((started, ended))

    rows = []
    for name, label in (("launcher", "Launcher, link on the command line: start to projector running"),
                        ("floor", "CreateProcessW-only program: start to projector running (floor)")):
        median, p10, p90 = summary([s for s, _ in results[name]])
        rows.append((label, median, p10, p90))
    ended_median, ended_p10, ended_p90 = summary([e for _, e in results["launcher"]])
    rows.append(("Launcher: start to its own exit (after its 2-second watch of the projector)", ended_median,
                 ended_p10, ended_p90))
    ratio = rows[0][1] / rows[1][1]

    command = os.environ.get("VELQUARIN_BENCH_COMMAND", "measure_windows_launch.py")
    print(f"# {command}: {args.runs} rounds after {args.warmup} unmeasured, under "
          f"{subprocess.run([os.environ['WINE'], '--version'], capture_output=True, text=True).stdout.strip()}")
    if args.markdown:
        print("| Measure | Median | p10 – p90 |")
        print("|---|---|---|")
        for label, median, p10, p90 in rows:
            print(f"| {label} | {median * 1000:.1f} ms | {p10 * 1000:.1f} – {p90 * 1000:.1f} ms |")
        print(f"| Launcher over the floor | {ratio:.2f}× | |")
    else:
        for label, median, p10, p90 in rows:
            print(f"{label}: median {median * 1000:.1f} ms (p10 {p10 * 1000:.1f}, p90 {p90 * 1000:.1f})")
        print(f"launcher / floor: {ratio:.2f} (goal: at most 1.1)")


if __name__ == "__main__":
    main()
