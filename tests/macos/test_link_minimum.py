#!/usr/bin/env python3
"""Shows, without a Mac, which minimum macOS the test binaries of a macOS build are compiled and
linked for: the tests use std::filesystem (10.15) while the product keeps the deployment target.

test_link_minimum.py CMAKE NINJA CLANGXX SOURCE_DIR WORK_DIR LIBRARY_ARCHITECTURE

Configures the project for x86_64 macOS at 10.13 (a cross build with clang, the unit tests only),
takes the compile and link commands CMake generated, and asks clang's driver (-###) what it would
hand the compiler and the linker: the triple's version and ld's minimum version. Nothing is built;
glibc's installed libraries stand in for the SDK's where CMake looks for packages.
"""
import re
import shlex
import subprocess
import sys
from pathlib import Path

FLOOR = "10.13"
TESTS = "10.15"
# The version in what the driver hands on: cc1's triple, and ld64's old or new option.
TRIPLE = r'"-triple" "x86_64-apple-macosx([\d.]+?)(?:\.0)?"'
LINKER = r'"-(?:macosx_version_min|platform_version" "macos)" "([\d.]+?)(?:\.0)?"'


def run(*args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)} exited {done.returncode}:\n{done.stdout}{done.stderr}")
    return done.stdout


def driver_view(command, build, extra):
    """What clang's driver would run for one generated command: its stderr under -###."""
    words = shlex.split(command)
    if "&&" in words:  # Ninja wraps links as ": && CXX ... && :"
        start = words.index("&&") + 1
        words = words[start : words.index("&&", start)]
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT"):
            skip = True
        elif not word.startswith("-") and word.endswith((".o", ".a")):
            continue  # not built: the driver is asked about the flags only
        else:
            kept.append(word)
    return subprocess.run(kept + extra + ["-###"], cwd=build, capture_output=True,
                          text=True).stderr


def main() -> int:
    cmake, ninja, clangxx, source, work, architecture = sys.argv[1:7]
    source = str(Path(source).resolve())
    work = Path(work)
    build = work / "build"
    work.mkdir(parents=True, exist_ok=True)
    toolchain = work / "darwin.cmake"
    toolchain.write_text(
        "set(CMAKE_SYSTEM_NAME Darwin)\n"
        "set(CMAKE_SYSTEM_PROCESSOR x86_64)\n"
        f"set(CMAKE_CXX_COMPILER \"{clangxx}\")\n"
        "set(CMAKE_CXX_COMPILER_TARGET x86_64-apple-macos)\n"
        # Nothing is linked here: there is no Mach-O linker or SDK.
        "set(CMAKE_CXX_COMPILER_WORKS TRUE)\n"
        "set(CMAKE_INSTALL_NAME_TOOL /bin/true)\n"
        "set(CMAKE_HAVE_LIBC_PTHREAD TRUE)\n"
        f"set(CMAKE_LIBRARY_ARCHITECTURE {architecture})\n")
    run(cmake, "-S", source, "-B", str(build), "-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={ninja}",
        f"--toolchain={toolchain}", f"-DCMAKE_OSX_DEPLOYMENT_TARGET={FLOOR}",
        "-DVELQUARIN_BUILD_APP=OFF", "-DVELQUARIN_BUILD_TESTS=ON", "--fresh")
    commands = run(ninja, "-C", str(build), "-t", "commands").splitlines()

    empty = work / "empty.o"
    run(clangxx, "--target=x86_64-apple-macos" + TESTS, "-c", "-x", "c++", "/dev/null", "-o",
        str(empty))

    failures = []
    checked = {"link": 0, "test compile": 0, "product compile": 0}

    def expect(kind, what, want, view, pattern):
        found = re.findall(pattern, view)
        got = found[-1] if found else None
        checked[kind] += 1
        if got != want:
            failures.append(f"{kind} of {what}: minimum macOS {got}, expected {want}")

    for command in commands:
        output = re.search(r" -o (\S+)", command)
        if output is None:
            continue
        target = output.group(1)
        if " -c " in command:
            source_file = re.search(r" -c (\S+)", command).group(1)
            in_tests = source_file.startswith(f"{source}/tests/")
            in_product = source_file.startswith(f"{source}/src/")
            # One of each is enough to show which version a compile gets.
            kind = "test compile" if in_tests else "product compile" if in_product else None
            if kind and checked[kind] == 0:
                expect(kind, source_file, TESTS if in_tests else FLOOR,
                       driver_view(command, build, []), TRIPLE)
        elif target.startswith("tests/") and not target.endswith(".a"):
            expect("link", target, TESTS, driver_view(command, build, [str(empty)]), LINKER)

    for kind, count in checked.items():
        if count == 0:
            failures.append(f"no {kind} command found in {build}/build.ninja")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{checked['link']} test link(s) checked; {len(failures)} failed check(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
