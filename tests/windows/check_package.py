#!/usr/bin/env python3
"""Checks an unpacked Windows package folder against its bill of materials.

usage: check_package.py FOLDER WINDOWS_DLLS OURS

- Every DLL that the exe, its DLLs and its plugins import is in FOLDER (beside the exe, where
  Windows looks first) or is one of Windows' own: in WINDOWS_DLLS (Wine's, here) and not one of
  the DLLs the build makes itself (OURS: the toolchain's prefix), or an API set (api-ms-win-*,
  ext-ms-win-*), which Windows' loader resolves to its own DLLs. Wine carries a few libraries
  of its own under the same names as ours (zlib1.dll): a package that left ours out would run
  under Wine and fail on Windows.
- The version strings that zlib, libpng and libjpeg-turbo leave in the files they are built into
  are the versions that FOLDER/sbom.spdx.json names, and each of them is found.
- The bill of materials passes the advisory table (scripts/bom.py check).
Prints what it checked; exits 1 on the first kind of fault it finds, with each fault named.
"""

import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# What each library writes into the binary it is built into, with its version in group 1.
VERSION_STRINGS = {
    "zlib": re.compile(rb" (?:deflate|inflate) (\d+(?:\.\d+)+) Copyright"),
    "libpng1.6": re.compile(rb"libpng version (\d+(?:\.\d+)+)"),
    "libjpeg-turbo": re.compile(rb"libjpeg-turbo version (\d+(?:\.\d+)+)"),
}


def binaries(folder):
    for base, _, names in os.walk(folder):
        for name in sorted(names):
            if name.lower().endswith((".exe", ".dll")):
                yield os.path.join(base, name)


def imports(path):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], check=True,
                         capture_output=True, text=True).stdout
    return re.findall(r"^\s*DLL Name: (\S+)", out, re.M)


def api_set(dll):
    """An API set (api-ms-win-*, ext-ms-win-*): a name Windows' loader maps to its own DLLs."""
    return dll.lower().startswith(("api-ms-win-", "ext-ms-win-"))


def missing_imports(folder, system32, ours):
    beside = {n.lower() for n in os.listdir(folder)}
    windows = {n.lower() for n in os.listdir(system32)}
    windows -= {os.path.basename(p).lower() for p in binaries(ours)}
    faults = []
    for path in binaries(folder):
        for dll in imports(path):
            if dll.lower() not in beside and dll.lower() not in windows and not api_set(dll):
                faults.append(f"{os.path.relpath(path, folder)} imports {dll}, which is neither"
                              " in the package folder nor part of Windows")
    return faults


def sbom_versions(folder):
    doc = json.load(open(os.path.join(folder, "sbom.spdx.json")))
    return {p["name"]: p["versionInfo"] for p in doc["packages"]}


def wrong_version_strings(folder, versions):
    faults, seen = [], {}
    for path in binaries(folder):
        data = open(path, "rb").read()
        for component, pattern in VERSION_STRINGS.items():
            for found in {m.group(1).decode() for m in pattern.finditer(data)}:
                seen.setdefault(component, []).append(os.path.relpath(path, folder))
                if found != versions.get(component):
                    faults.append(f"{os.path.relpath(path, folder)} holds {component} {found}; "
                                  f"the bill of materials says {versions.get(component)}")
    for component in VERSION_STRINGS:
        if component in versions and component not in seen:
            faults.append(f"{component} {versions[component]} is in the bill of materials, "
                          "but no file holds its version string")
        elif component in seen:
            print(f"{component} {versions.get(component)}: in {', '.join(sorted(set(seen[component])))}")
    return faults


def main():
    if sys.argv[1:2] in (["-h"], ["--help"]):
        sys.exit(print(__doc__.strip()))
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder, system32, ours = sys.argv[1:]
    faults = missing_imports(folder, system32, ours)
    print(f"imports: {len(list(binaries(folder)))} binaries, "
          f"{'all found' if not faults else f'{len(faults)} missing'}")
    faults += wrong_version_strings(folder, sbom_versions(folder))
    advisories = subprocess.run(
        [sys.executable, os.path.join(ROOT, "scripts/bom.py"), "check",
         "--sbom", os.path.join(folder, "sbom.spdx.json"),
         "--advisories", os.path.join(ROOT, "packaging/windows/advisories.tsv")])
    if advisories.returncode != 0:
        faults.append("the bill of materials fails the advisory table")
    for fault in faults:
        print("FAULT:", fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
