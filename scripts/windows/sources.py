#!/usr/bin/env python3
"""Fetches Debian source packages for the Windows build, checked against Debian's signed indexes.

usage: sources.py --state DIR --suite SUITE [--suite SUITE...] --mirror URL --dest DIR
                  --manifest FILE [--binary PACKAGE...] PACKAGE...

apt keeps a private state in --state: the Sources indexes of each SUITE and of its security
suite, whose signatures apt checks against Debian's archive keys when it updates them. For each
package this takes the newest version those indexes list whose files the mirror serves, downloads
the files, checks each against the SHA-256 the signed index gives, and unpacks the package with
Debian's patches applied (dpkg-source -x) into --dest/PACKAGE-VERSION.

The manifest (JSON) records per package: the version unpacked, the newest version the indexes
list (they differ when the mirror does not hold the newest revision's files yet), the suite it
came from, the SHA-256 of its .dsc and of every file, and the folder it was unpacked to. Nothing
is taken on trust from the mirror but what the signed indexes vouch for.

A --binary package is a built Debian package (architecture all) whose files the build uses
as they are: apt downloads the newest version the mirror serves and checks it against the
signed Packages index; it is unpacked (dpkg-deb -x) into --dest/PACKAGE-VERSION.
"""

import argparse
import functools
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.error
import urllib.request


def apt_options(state):
    return [
        "-o", f"Dir::Etc::SourceList={state}/sources.list",
        "-o", "Dir::Etc::SourceParts=/nonexistent",
        "-o", f"Dir::State::Lists={state}/lists",
        "-o", f"Dir::Cache={state}/cache",
    ]


def update_indexes(state, suites, mirror, binary):
    security = re.sub(r"/debian/?$", "/debian-security", mirror)
    keyring = "/usr/share/keyrings/debian-archive-keyring.gpg"
    os.makedirs(f"{state}/lists/partial", exist_ok=True)
    os.makedirs(f"{state}/cache/archives/partial", exist_ok=True)
    bases = {}
    with open(f"{state}/sources.list", "w") as f:
        for suite in suites:
            for kind in ("deb-src", "deb") if binary else ("deb-src",):
                f.write(f"{kind} [signed-by={keyring}] {mirror} {suite} main\n")
                f.write(f"{kind} [signed-by={keyring}] {security} {suite}-security main\n")
            bases.update({suite: mirror, f"{suite}-security": security})
    # apt-get update fails on a bad signature.
    subprocess.run(["apt-get", *apt_options(state), "-q", "update"], check=True,
                   stdout=subprocess.DEVNULL)
    return bases


def read_indexes(state, bases):
    """Every source package stanza of the updated indexes, with the archive it comes from."""
    stanzas = []
    lists = f"{state}/lists"
    for name in sorted(os.listdir(lists)):
        if not name.endswith(("_source_Sources", "_source_Sources.lz4", "_source_Sources.xz",
                              "_source_Sources.gz")):
            continue
        suite = name.split("_dists_")[1].split("_")[0]
        text = subprocess.run(["/usr/lib/apt/apt-helper", "cat-file", f"{lists}/{name}"],
                              check=True, capture_output=True, text=True).stdout
        for block in text.split("\n\n"):
            fields = parse_stanza(block)
            if "Package" in fields:
                fields["Suite"] = suite
                fields["Base"] = bases[suite]
                stanzas.append(fields)
    return stanzas


def parse_stanza(block):
    fields, key = {}, None
    for line in block.splitlines():
        if line.startswith((" ", "\t")) and key:
            fields[key] += "\n" + line.strip()
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    return fields


def files_of(stanza):
    """(name, size, sha256) of each file of a source package, as its signed index gives them."""
    out = []
    for line in stanza.get("Checksums-Sha256", "").splitlines():
        parts = line.split()
        if len(parts) == 3:
            out.append((parts[2], int(parts[1]), parts[0]))
    return out


def compare_versions(a, b):
    if a == b:
        return 0
    newer = subprocess.run(["dpkg", "--compare-versions", a, "gt", b]).returncode == 0
    return 1 if newer else -1


def url_of(stanza, name):
    return f"{stanza['Base']}/{stanza['Directory']}/{urllib.request.quote(name)}"


def served(url):
    try:
        with urllib.request.urlopen(urllib.request.Request(url, method="HEAD"), timeout=60) as r:
            return r.status == 200
    except urllib.error.HTTPError:
        return False


def download(url, path, size, sha256):
    if os.path.exists(path) and digest(path) == sha256:
        return
    with urllib.request.urlopen(url, timeout=600) as r, open(path + ".part", "wb") as f:
        shutil.copyfileobj(r, f)
    got = digest(path + ".part")
    if got != sha256 or os.path.getsize(path + ".part") != size:
        os.remove(path + ".part")
        sys.exit(f"{os.path.basename(path)}: SHA-256 {got} is not the signed index's {sha256}")
    os.replace(path + ".part", path)


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def pick(stanzas, package):
    """The newest version whose every file the mirror serves, and the newest version listed."""
    candidates = [s for s in stanzas if s["Package"] == package]
    if not candidates:
        sys.exit(f"{package}: no such source package in the indexes")
    order = functools.cmp_to_key(lambda a, b: compare_versions(a["Version"], b["Version"]))
    candidates.sort(key=order, reverse=True)
    for stanza in candidates:
        if all(served(url_of(stanza, name)) for name, _, _ in files_of(stanza)):
            return stanza, candidates[0]["Version"]
        print(f"{package} {stanza['Version']} ({stanza['Suite']}): the mirror does not hold all"
              " its files", file=sys.stderr)
    sys.exit(f"{package}: the mirror holds no version whose files are all there")


def fetch(stanza, dest):
    package, version = stanza["Package"], stanza["Version"]
    upstream = version.split(":", 1)[-1]
    folder = os.path.join(dest, f"{package}-{upstream}")
    downloads = os.path.join(dest, "downloads")
    os.makedirs(downloads, exist_ok=True)
    dsc = None
    for name, size, sha256 in files_of(stanza):
        download(url_of(stanza, name), os.path.join(downloads, name), size, sha256)
        if name.endswith(".dsc"):
            dsc = (name, sha256)
    if not os.path.isfile(os.path.join(folder, ".unpacked")):
        shutil.rmtree(folder, ignore_errors=True)
        # The files were checked against the signed index above; dpkg-source checks them
        # against the .dsc again and applies Debian's patches.
        unpack = subprocess.run(["dpkg-source", "--no-copy", "-x",
                                 os.path.join(downloads, dsc[0]), folder],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if unpack.returncode != 0:
            sys.exit(f"{package}: dpkg-source failed:\n{unpack.stderr}")
        open(os.path.join(folder, ".unpacked"), "w").close()
    return folder, dsc


def fetch_binary(state, package, dest):
    """The newest version of a binary package that the mirror serves, checked and unpacked."""
    listed = subprocess.run(["apt-cache", *apt_options(state), "madison", package], check=True,
                            capture_output=True, text=True).stdout
    versions = [line.split("|")[1].strip() for line in listed.splitlines()]
    versions = sorted(set(versions), key=functools.cmp_to_key(compare_versions), reverse=True)
    downloads = os.path.join(dest, "downloads")
    os.makedirs(downloads, exist_ok=True)
    for version in versions:
        # apt checks the file against the signed index before it keeps it.
        got = subprocess.run(["apt-get", *apt_options(state), "-q", "download",
                              f"{package}={version}"], cwd=downloads,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if got.returncode != 0:
            print(f"{package} {version}: the mirror does not serve it", file=sys.stderr)
            continue
        name = next(n for n in os.listdir(downloads)
                    if n.startswith(f"{package}_{version.split(':')[-1]}_") and n.endswith(".deb"))
        folder = os.path.join(dest, f"{package}-{version.split(':')[-1]}")
        if not os.path.isfile(os.path.join(folder, ".unpacked")):
            shutil.rmtree(folder, ignore_errors=True)
            subprocess.run(["dpkg-deb", "-x", os.path.join(downloads, name), folder], check=True)
            open(os.path.join(folder, ".unpacked"), "w").close()
        suite = subprocess.run(["apt-cache", *apt_options(state), "madison", package],
                               check=True, capture_output=True, text=True).stdout
        suite = next(l.split("|")[2].split()[1].split("/")[0] for l in suite.splitlines()
                     if l.split("|")[1].strip() == version)
        return {"package": package, "kind": "binary", "version": version,
                "newest_listed": versions[0], "suite": suite, "deb": name,
                "deb_sha256": digest(os.path.join(downloads, name)), "source_dir": folder}
    sys.exit(f"{package}: the mirror serves no version of it")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--state", required=True)
    parser.add_argument("--suite", required=True, action="append")
    parser.add_argument("--mirror", required=True)
    parser.add_argument("--dest", required=True)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--binary", action="append", default=[])
    parser.add_argument("packages", nargs="+")
    args = parser.parse_args()

    bases = update_indexes(args.state, args.suite, args.mirror, bool(args.binary))
    stanzas = read_indexes(args.state, bases)
    manifest = []
    for package in args.packages:
        stanza, newest = pick(stanzas, package)
        folder, (dsc_name, dsc_sha256) = fetch(stanza, args.dest)
        manifest.append({
            "package": package,
            "version": stanza["Version"],
            "newest_listed": newest,
            "suite": stanza["Suite"],
            "dsc": dsc_name,
            "dsc_sha256": dsc_sha256,
            "files": {name: sha256 for name, _, sha256 in files_of(stanza)},
            "source_dir": folder,
        })
        print(f"{package} {stanza['Version']} ({stanza['Suite']})"
              + (f"; the indexes list {newest}, whose files the mirror lacks"
                 if newest != stanza["Version"] else ""), file=sys.stderr)
    for package in args.binary:
        entry = fetch_binary(args.state, package, args.dest)
        manifest.append(entry)
        print(f"{package} {entry['version']} ({entry['suite']}, built)"
              + (f"; the indexes list {entry['newest_listed']}, which the mirror lacks"
                 if entry["newest_listed"] != entry["version"] else ""), file=sys.stderr)
    with open(args.manifest, "w") as f:
        json.dump(manifest, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
