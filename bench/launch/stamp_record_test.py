#!/usr/bin/env python3
"""stamp_record_test.py STAMP_PROJECTOR: what the stamping projector writes reads back exactly
through measure_launch.py's reader, and it writes nowhere without a stamp file."""

import os
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from measure_launch import parse_stamps  # noqa: E402

STAMP_PROJECTOR = ""


def run_tool(arguments, stamp):
    env = {k: v for k, v in os.environ.items() if k != "VELQUARIN_BENCH_STAMP"}
    if stamp is not None:
        env["VELQUARIN_BENCH_STAMP"] = stamp
    return subprocess.run([STAMP_PROJECTOR, *arguments], env=env, capture_output=True, check=False)


class StampRecord(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.stamp = os.path.join(self.dir.name, "stamp")

    def test_arguments_read_back_exactly(self):
        cases = {
            "none": [],
            "as the launcher passes it": ["https://a.example/spacemap/preloader.swf?a=1&b=%41"],
            "empty ones, first and last": ["", "middle", ""],
            "newlines, tabs and spaces": ["line\nbreak", "\ttab", " "],
            "non-ASCII": ["ação", "日本"],
            "bytes that are not UTF-8": [os.fsdecode(b"\xff\xfe"), os.fsdecode(b"a\x80")],
            "a long one": ["x" * 100_000],
        }
        for name, arguments in cases.items():
            with self.subTest(name):
                if os.path.exists(self.stamp):
                    os.remove(self.stamp)
                before = time.monotonic_ns()
                result = run_tool(arguments, self.stamp)
                after = time.monotonic_ns()
                self.assertEqual(result.returncode, 0, result.stderr)
                records = parse_stamps(Path(self.stamp).read_bytes())
                self.assertEqual(len(records), 1)
                stamped, read_back = records[0]
                self.assertEqual(read_back, arguments)
                # The same clock as Python's: the stamp falls between the two readings.
                self.assertLessEqual(before, stamped)
                self.assertLessEqual(stamped, after)

    def test_starts_append_in_order(self):
        for arguments in (["first"], [], ["third", "x"]):
            self.assertEqual(run_tool(arguments, self.stamp).returncode, 0)
        records = parse_stamps(Path(self.stamp).read_bytes())
        self.assertEqual([r[1] for r in records], [["first"], [], ["third", "x"]])
        self.assertEqual([r[0] for r in records], sorted(r[0] for r in records))

    def test_refuses_without_a_stamp_file(self):
        for stamp in (None, ""):
            with self.subTest(stamp=stamp):
                result = run_tool(["t"], stamp)
                self.assertEqual(result.returncode, 64)
                self.assertIn(b"VELQUARIN_BENCH_STAMP", result.stderr)
                self.assertEqual(os.listdir(self.dir.name), [])

    def test_a_record_cut_short_is_never_complete(self):
        # The launcher may end before the projector has written: a partial record must not pass.
        self.assertEqual(run_tool(["", "t"], self.stamp).returncode, 0)
        data = Path(self.stamp).read_bytes()
        self.assertEqual(len(parse_stamps(data)), 1)
        for length in range(1, len(data)):
            with self.subTest(length=length):
                with self.assertRaises(ValueError):
                    parse_stamps(data[:length])


if __name__ == "__main__":
    STAMP_PROJECTOR = sys.argv.pop(1)
    unittest.main()
