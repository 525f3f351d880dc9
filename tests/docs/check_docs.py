#!/usr/bin/env python3
"""Checks that the documentation still tells the truth about the tree it ships in.

check_docs.py pages
    Every scripts/ or tests/ path that README.md or a page under docs/ names exists, every
    relative link between them reaches a file that is there, and a heading of it, and every text
    that the troubleshooting tables quote (a box, a button, the picker) is one the code shows.
check_docs.py quick-start
    Runs the README's quick-start commands as a reader on Debian would, from the top of the work
    tree: `scripts/run` on the sample link, with a stand-in projector remembered, and the Linux
    section's commands in order (make the package, install it, check that links reach it,
    uninstall it). The package is installed for real, but in a mount namespace of its own whose
    /usr, /var and /etc are overlays on the machine's, so the machine itself never changes. A
    command of those sections that this script does not know how to run fails the check: it is to
    be taught here, so that no quick-start command goes unchecked.

The macOS and Windows sections are not run: their commands need a Mac and Windows.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SANDBOX = ROOT / "tests/support/desktop-sandbox"
RECORD_VARIABLE = "VELQUARIN_DOCS_RECORD"
# Prints its arguments, one a line, into the file the variable names.
STAND_IN_PROJECTOR = f'#!/bin/sh\nprintf "%s\\n" "$@" >"${RECORD_VARIABLE}"\n'

failures = []


def fail(message):
    failures.append(message)
    print(f"check_docs: FAIL: {message}", file=sys.stderr)


def pages():
    return [ROOT / "README.md"] + sorted((ROOT / "docs").glob("*.md"))


def relative(path):
    return path.relative_to(ROOT)


# --- paths ---------------------------------------------------------------------------------------

PATH_PATTERN = re.compile(r"(?<![\w./~$-])((?:scripts|tests)/(?:[\w.+@%=/-]|\{[^}\s]*\})*)")


def expand_braces(path):
    match = re.search(r"\{([^}]*)\}", path)
    if not match:
        return [path]
    expanded = []
    for choice in match.group(1).split(","):
        expanded += expand_braces(path[: match.start()] + choice + path[match.end() :])
    return expanded


def named_paths(text):
    for match in PATH_PATTERN.finditer(text):
        path = match.group(1).rstrip(".")
        following = text[match.end() : match.end() + 1]
        # A pattern such as tests/e2e/<case>: only the folders in front of it are checked.
        if following and following in "<…*":
            path = path[: path.rfind("/") + 1]
        if path.rstrip("/") in ("scripts", "tests"):
            continue
        yield from expand_braces(path)


def github_anchor(heading):
    anchor = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return anchor.replace(" ", "-")


def headings(path):
    text = re.sub(r"^```.*?^```", "", path.read_text(), flags=re.S | re.M)
    return {github_anchor(h) for h in re.findall(r"^#+ (.+)$", text, re.M)}


def check_paths():
    for page in pages():
        text = page.read_text()
        for path in sorted(set(named_paths(text))):
            if not (ROOT / path).exists():
                fail(f"{relative(page)} names {path}, which is not in the tree")
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            linked = (page.parent / file_part).resolve() if file_part else page
            if not linked.exists():
                fail(f"{relative(page)} links to {target}, which is not in the tree")
            elif anchor and linked.suffix == ".md" and anchor not in headings(linked):
                fail(f"{relative(page)} links to {target}: {relative(linked)} has no such heading")


# Programs and numbers that a quoted text stands for: "flashplayer terminou com o código N."
TEXT_PLACEHOLDERS = re.compile(r"\b[NS]\b|^(?:flashplayer(?:\.exe)?|/usr/bin/open)\b")


def source_literals():
    literals = []
    # The launcher's texts, those the site's button and panel show, and the example page's.
    for source in [*(ROOT / "src").rglob("*"), *(ROOT / "web").rglob("*")]:
        if source.suffix in (".cpp", ".hpp", ".mm", ".js"):
            literals += re.findall(r'"((?:[^"\\\n]|\\.)*)"', source.read_text())
        elif source.suffix == ".html":
            literals += re.findall(r">([^<>]+)<", source.read_text())
    return literals


def check_quoted_texts():
    page = ROOT / "docs/troubleshooting.md"
    literals = source_literals()
    rows = [line for line in page.read_text().splitlines() if line.startswith("|")]
    quoted = set()
    for row in rows:
        quoted.update(re.findall(r'"([^"]+)"', re.sub(r"`[^`]*`", "", row)))
    for text in sorted(quoted):
        for piece in TEXT_PLACEHOLDERS.split(text):
            if piece.strip(" .") and not any(piece in literal for literal in literals):
                fail(f"{relative(page)} quotes \"{text}\", which the code does not show")
                break


# --- quick start ---------------------------------------------------------------------------------


def readme_sections():
    """The README's text before its first section, and each `## ` section by its title."""
    parts = re.split(r"^## (.+)$", (ROOT / "README.md").read_text(), flags=re.M)
    return parts[0], dict(zip(parts[1::2], parts[2::2]))


def commands_in(text):
    """The command lines of the code blocks (fenced, or indented by four spaces) of a text, each
    with the comment after it, if any."""
    lines = []
    for block in re.findall(r"^```\w*\n(.*?)^```", text, re.S | re.M):
        lines += block.splitlines()
    lines += [line[4:] for line in text.splitlines() if line.startswith("    ")]
    commands = []
    for line in lines:
        command, comment = (re.split(r"\s+(?=#\s)", line, maxsplit=1) + [""])[:2]
        commands.append((command.strip(), comment.lstrip("# ").strip()))
    return [(command, comment) for command, comment in commands if command]


def link_target(link):
    query = urllib.parse.urlsplit(link).query
    return urllib.parse.parse_qs(query)["target"][0]


def write_stand_in(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(STAND_IN_PROJECTOR)
    path.chmod(0o755)


def recorded(record, wait=5.0):
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
        if record.exists():
            return record.read_text().splitlines()
        time.sleep(0.1)
    return None


def run(command, **options):
    print(f"check_docs: $ {command}", file=sys.stderr, flush=True)
    return subprocess.run(command, shell=True, cwd=ROOT, **options)


def as_root(command):
    """A README command as root runs it: sudo is for readers who are not."""
    return re.sub(r"^sudo\s+", "", command)


def check_top_commands(text):
    """The README's first two commands. `scripts/test` is what runs this check."""
    commands = [command for command, _ in commands_in(text)]
    if commands[:2] != ["scripts/run", "scripts/test"]:
        fail(f"the README does not begin with scripts/run and scripts/test: {commands[:2]}")
        return
    # In a home of its own, with a stand-in remembered as the projector: a run on the sample link
    # then starts it with the sample's target, and nothing is shown.
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        write_stand_in(work / "flashplayer")
        record = work / "record"
        script = (
            'mkdir -p "$HOME/.config/velquarin" && '
            f'printf "FlashProjectorPath=%s\\n" "{work}/flashplayer" '
            '>"$HOME/.config/velquarin/launcher.conf" && exec scripts/run'
        )
        env = dict(os.environ, **{RECORD_VARIABLE: str(record)})
        status = subprocess.run(
            [str(SANDBOX), "--timeout", "600", "--", "bash", "-c", script], cwd=ROOT, env=env
        ).returncode
        if status != 0:
            fail(f"scripts/run ended with status {status}")
        started = recorded(record)
        sample = re.search(r"^    (velquarin-local://\S+)$", (ROOT / "README.md").read_text(), re.M)
        if not sample:
            fail("the README shows no sample link")
        elif started != [link_target(sample.group(1))]:
            fail(f"scripts/run started the projector with {started}, not the sample's target")


def check_linux_section(section):
    """Inside the overlays: each command of the Linux section, in the order the README gives them."""
    projector = re.search(r"Put the projector[^`]*`[^`]*`[^`]*at `([^`]+)`", section)
    if not projector:
        fail("the README's Linux section says nowhere where the projector goes")
        return
    projector = Path(projector.group(1))
    record = Path(tempfile.mkdtemp()) / "record"
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive", **{RECORD_VARIABLE: str(record)})
    launcher = None
    for command, comment in commands_in(section):
        if command == "scripts/package-linux":
            result = run(command, env=env, stdout=subprocess.PIPE, text=True)
            built = result.stdout.strip().splitlines()
            print(result.stdout, end="")
            if result.returncode != 0 or not built:
                fail(f"{command} failed")
                return
        elif match := re.fullmatch(r"(?:sudo )?apt install (\S+\.deb)", command):
            if not (ROOT / match.group(1)).is_file():
                fail(f"{command}: there is no {match.group(1)} after scripts/package-linux")
                return
            if run(as_root(command), env=env, input="y\n", text=True).returncode != 0:
                fail(f"{command} failed")
                return
            launcher = Path("/usr/lib/velquarin/launcher/velquarin-launcher")
            if not launcher.exists():
                fail(f"{command} installed no {launcher}")
            # The README's next step: the player where it says.
            write_stand_in(projector)
        elif command.startswith("gio mime "):
            # The comment names the entry that must be the default, and registered: what GLib and
            # the desktop portal find in the desktop database.
            result = run(command, env=env, stdout=subprocess.PIPE, text=True)
            default = re.search(r"^Default application .*: (\S+)$", result.stdout, re.M)
            registered = re.search(r"^Registered applications:\n((?:[ \t]+\S+\n?)*)", result.stdout, re.M)
            if (
                result.returncode != 0
                or not default
                or default.group(1) != comment
                or not registered
                or comment not in registered.group(1).split()
            ):
                fail(f"{command} does not name {comment} as the default and registered: {result.stdout}")
        elif command.startswith("xdg-mime query default "):
            result = run(command, env=env, stdout=subprocess.PIPE, text=True)
            if result.returncode != 0 or result.stdout.strip() != comment:
                fail(f"{command} printed [{result.stdout.strip()}], not [{comment}]")
        elif match := re.fullmatch(r"xdg-open '(velquarin-local://[^']+)'", command):
            record.unlink(missing_ok=True)
            if run(command, env=env).returncode != 0:
                fail(f"{command} failed")
            started = recorded(record)
            if started != [link_target(match.group(1))]:
                fail(f"{command} started the projector with {started}, not the link's target")
        elif command in ("sudo apt remove velquarin-launcher", "apt remove velquarin-launcher"):
            if run(as_root(command), env=env, input="y\n", text=True).returncode != 0:
                fail(f"{command} failed")
            elif launcher is None or launcher.exists():
                fail(f"{command} left {launcher} behind")
        else:
            fail(f"the README's Linux section shows [{command}], which this check cannot run yet")


def overlay_machine(work):
    """Lays an overlay over /usr, /var and /etc in this process's own mount namespace."""
    for folder in ("usr", "var", "etc"):
        upper, scratch = work / folder / "upper", work / folder / "work"
        upper.mkdir(parents=True)
        scratch.mkdir(parents=True)
        options = f"lowerdir=/{folder},upperdir={upper},workdir={scratch}"
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o", options, f"/{folder}"], check=True)


def check_quick_start():
    top, sections = readme_sections()
    check_top_commands(top)
    if "Linux" not in sections:
        fail("the README has no Linux section")
        return
    # A display for xdg-open, and a mount namespace for the overlays.
    root = [] if os.geteuid() == 0 else ["sudo", "--preserve-env"]
    status = subprocess.run(
        [str(SANDBOX), "--display", "--timeout", "900", "--"]
        + root
        + ["unshare", "--mount", "--propagation", "private", sys.executable, __file__, "linux-inside"]
        + [os.readlink("/proc/self/ns/mnt")],
        cwd=ROOT,
    ).returncode
    if status != 0:
        fail(f"the Linux section's commands failed (status {status})")


def linux_inside(outer_namespace):
    # The overlays would cover the machine's own folders anywhere else.
    if os.readlink("/proc/self/ns/mnt") == outer_namespace:
        fail("linux-inside runs only in a mount namespace of its own (check_docs.py quick-start)")
        return
    work = Path(tempfile.mkdtemp(prefix="check-docs."))
    try:
        overlay_machine(work)
        check_linux_section(readme_sections()[1]["Linux"])
    finally:
        for folder in ("usr", "var", "etc"):
            subprocess.run(["umount", "--lazy", f"/{folder}"], stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)


def main():
    mode = sys.argv[1] if len(sys.argv) >= 2 else ""
    if mode == "pages":
        check_paths()
        check_quoted_texts()
    elif mode == "quick-start":
        check_quick_start()
    elif mode == "linux-inside" and len(sys.argv) == 3:
        linux_inside(sys.argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    if failures:
        print(f"check_docs {mode}: {len(failures)} check(s) failed", file=sys.stderr)
        return 1
    print(f"check_docs {mode}: passed", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
