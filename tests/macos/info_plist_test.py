#!/usr/bin/env python3
"""Reads the macOS bundle's Info.plist as Launch Services would need it: a well-formed property
list whose values are those of the build, not what a template happened to hold.

info_plist_test.py PLIST KEY=VALUE... (executable, identifier, version, minimum_os)
"""
import plistlib
import sys


def main() -> int:
    path = sys.argv[1]
    expected = dict(arg.split("=", 1) for arg in sys.argv[2:])
    with open(path, "rb") as file:
        info = plistlib.load(file)  # raises on anything that is not a property list

    failures = []

    def expect(what, want, got):
        if want != got:
            failures.append(f"{what}: expected {want!r}, got {got!r}")

    expect("CFBundleExecutable", expected["executable"], info.get("CFBundleExecutable"))
    expect("CFBundleIdentifier", expected["identifier"], info.get("CFBundleIdentifier"))
    expect("CFBundleShortVersionString", expected["version"], info.get("CFBundleShortVersionString"))
    expect("CFBundleVersion", expected["version"], info.get("CFBundleVersion"))
    expect("LSMinimumSystemVersion", expected["minimum_os"], info.get("LSMinimumSystemVersion"))
    expect("CFBundlePackageType", "APPL", info.get("CFBundlePackageType"))
    expect("LSUIElement", True, info.get("LSUIElement"))
    expect("NSHighResolutionCapable", True, info.get("NSHighResolutionCapable"))
    expect("CFBundleIconFile", "velquarin", info.get("CFBundleIconFile"))

    url_types = info.get("CFBundleURLTypes", [])
    claims = [t for t in url_types if "velquarin-local" in t.get("CFBundleURLSchemes", [])]
    expect("URL types claiming velquarin-local", 1, len(claims))
    if claims:
        expect("CFBundleTypeRole of the scheme", "Viewer", claims[0].get("CFBundleTypeRole"))
        expect("CFBundleURLName", expected["identifier"] + ".launch", claims[0].get("CFBundleURLName"))

    for failure in failures:
        print("FAIL:", failure)
    print(f"{path}: {len(failures)} failed check(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
