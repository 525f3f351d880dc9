#!/usr/bin/env python3
"""The launcher's download and check of the projector against what a user would do by hand, on the
same file from the same loopback server (tests/support/download-server), in the same run:

    launcher   download-file: libcurl, the SHA-256 taken as the bytes arrive, renamed into place
    by hand    curl -s -o FILE URL, then sha256sum FILE

Run on a build of the bench preset:

    python3 bench/download/measure_download.py --download-file build/bench/bench/download/download-file \\
        --server tests/support/download-server [--mib 64] [--runs 7]

Measured round by round, the two kinds in a rotating order. Peak memory is each process's maximum
resident set size (wait4); the launcher's is also taken for a download that fails at once (a port
nothing listens on), which loads the same libraries and streams nothing: the difference is what the
download itself costs. Every run is checked (status, the file's bytes); a failed check ends the
script with status 1. The figures are only printed: they never decide the status.
"""

import argparse
import hashlib
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def run(command):
    """Wall time in ms, exit status and peak RSS in KiB of one process."""
    started = time.monotonic_ns()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = (time.monotonic_ns() - started) / 1e6
    process.returncode = os.waitstatus_to_exitcode(status)
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    return elapsed, process.returncode, usage.ru_maxrss, error


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--download-file", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--mib", type=int, default=64)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    curl = shutil.which("curl")
    sha256sum = shutil.which("sha256sum")
    failures = []
    with tempfile.TemporaryDirectory(prefix="velquarin-bench-download-") as folder:
        served = os.path.join(folder, "served")
        # In pieces: a child forked from a large Python starts out as large, and its peak
        # resident set would be this script's.
        digest = hashlib.sha256()
        with open(served, "wb") as out:
            for _ in range(args.mib):
                piece = os.urandom(1 << 20)
                digest.update(piece)
                out.write(piece)
        expected = digest.hexdigest()
        ready = os.path.join(folder, "ready")
        server = subprocess.Popen([sys.executable, args.server, "--file", served, "--ready", ready],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(ready) and time.monotonic() < deadline and server.poll() is None:
                time.sleep(0.05)
            port = int(open(ready).read().split()[0])
            url = f"http://127.0.0.1:{port}/file/flashplayer"
            destination = os.path.join(folder, "player", "flashplayer")
            by_hand = os.path.join(folder, "by-hand")
            times = {"launcher": [], "by hand": []}
            peaks = {"launcher": [], "launcher, nothing downloaded": []}
            kinds = ["launcher", "by hand"] if curl and sha256sum else ["launcher"]
            for round_number in range(args.runs):
                order = kinds[round_number % len(kinds):] + kinds[: round_number % len(kinds)]
                for kind in order:
                    if kind == "launcher":
                        if os.path.exists(destination):
                            os.remove(destination)
                        elapsed, status, peak, error = run(
                            [args.download_file, url, expected, destination])
                        if status != 0 or not os.path.exists(destination) or \
                                os.path.getsize(destination) != args.mib << 20:
                            failures.append(f"launcher: status {status} {error.strip()}")
                        times[kind].append(elapsed)
                        peaks[kind].append(peak)
                    else:
                        started = time.monotonic_ns()
                        first = subprocess.run([curl, "-s", "-o", by_hand, url])
                        second = subprocess.run([sha256sum, by_hand], capture_output=True, text=True)
                        times[kind].append((time.monotonic_ns() - started) / 1e6)
                        if first.returncode != 0 or not second.stdout.startswith(expected):
                            failures.append("by hand: curl or sha256sum failed")
                nothing = f"http://127.0.0.1:{free_port()}/flashplayer"
                _, status, peak, _ = run([args.download_file, nothing, expected,
                                          os.path.join(folder, "none", "flashplayer")])
                if status == 0:
                    failures.append("a download from a closed port succeeded")
                peaks["launcher, nothing downloaded"].append(peak)
        finally:
            server.kill()
            server.wait()
    print(f"{args.mib} MiB from a loopback server, {args.runs} round(s), median:")
    for kind, values in times.items():
        if values:
            print(f"  {kind:<30} {statistics.median(values):8.1f} ms")
    if times["by hand"]:
        ratio = statistics.median(times["launcher"]) / statistics.median(times["by hand"])
        print(f"  launcher / by hand              {ratio:8.2f}x (goal: at most 1.0x)")
    for kind, values in peaks.items():
        print(f"  peak RSS, {kind:<28} {max(values) / 1024:6.1f} MiB")
    extra = (max(peaks["launcher"]) - max(peaks["launcher, nothing downloaded"])) / 1024
    print(f"  the download's own memory        {extra:6.1f} MiB (goal: at most 8 MiB)")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
