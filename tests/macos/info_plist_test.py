#!/usr/bin/env python3
"""Reads the macOS bundles' Info.plist files as Launch Services would need them: well-formed
property lists whose values are those of the build, not what a template happened to hold. The
launcher claims the velquarin-local scheme; the chooser beside it claims nothing, so that it is
never the link handler.

info_plist_test.py PLIST CHOOSER-PLIST KEY=VALUE...
  (executable, chooser_executable, identifier, version, minimum_os)
"""
import plistlib
import sys


def load(path):
    with open(path, "rb") as file:
        return plistlib.load(file)  # raises on anything that is not a property list


def main() -> int:
    path, chooser_path = sys.argv[1], sys.argv[2]
    expected = dict(arg.split("=", 1) for arg in sys.argv[3:])
    failures = []

    def expect(what, want, got):
        if want != got:
            failures.append(f"{what}: expected {want!r}, got {got!r}")

    def expect_bundle(name, info, executable, identifier):
        def check(key, want):
            expect(f"{name} {key}", want, info.get(key))

        check("CFBundleExecutable", executable)
        check("CFBundleIdentifier", identifier)
        check("CFBundleShortVersionString", expected["version"])
        check("CFBundleVersion", expected["version"])
        check("LSMinimumSystemVersion", expected["minimum_os"])
        check("CFBundlePackageType", "APPL")
        check("LSUIElement", True)
        check("NSHighResolutionCapable", True)
        check("CFBundleIconFile", "velquarin")

    info = load(path)
    expect_bundle("launcher", info, expected["executable"], expected["identifier"])
    url_types = info.get("CFBundleURLTypes", [])
    claims = [t for t in url_types if "velquarin-local" in t.get("CFBundleURLSchemes", [])]
    expect("URL types claiming velquarin-local", 1, len(claims))
    if claims:
        expect("CFBundleTypeRole of the scheme", "Viewer", claims[0].get("CFBundleTypeRole"))
        expect("CFBundleURLName", expected["identifier"] + ".launch", claims[0].get("CFBundleURLName"))

    chooser = load(chooser_path)
    # Under the launcher's identifier, which the launcher refuses as a projector pick.
    expect_bundle("chooser", chooser, expected["chooser_executable"],
                  expected["identifier"] + ".chooser")
    for key in ("CFBundleURLTypes", "CFBundleDocumentTypes"):
        expect(f"chooser {key}", None, chooser.get(key))

    for failure in failures:
        print("FAIL:", failure)
    print(f"{path}, {chooser_path}: {len(failures)} failed check(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
