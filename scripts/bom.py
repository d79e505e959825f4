#!/usr/bin/env python3
"""The Windows package's bill of materials and licences, made from what the build really used.

  bom.py collect --sources MANIFEST --dest DIR
      After the toolchain build: for each Debian source package of MANIFEST (sources.py's), copies
      its licence files into DIR/PACKAGE/ and writes DIR/components.json, which records too the
      CVEs its debian/changelog names and the revisions that name each.
  bom.py spdx --components DIR --file PATH... --name NAME --version VERSION --out DIR
      At packaging: writes OUT/sbom.spdx.json (SPDX 2.3) and OUT/licenses/, naming every
      component the package holds: the source packages of DIR/components.json, and the Debian
      packages that own each --file built into the program (the compiler's runtime libraries,
      the icon font, Qt's translations). Each component's CVEs are annotations of its package.
  bom.py deb --depends LIST --name NAME --version VERSION --out FILE
      The .deb's bill of materials: the program and the Debian packages it depends on (LIST is
      its Depends field), with the version of each that it was built against.
  bom.py check --sbom FILE --advisories TABLE [--newer-listed warn|fail]
      Says, for each advisory of TABLE against a component the bill of materials names, whether
      the revision built carries the fix, and on what evidence: its upstream version is at or
      past the first release with the fix, or its debian/changelog names the advisory. Fails
      on one that neither places. A component built from an older revision than the newest
      Debian lists is named too; it fails the check only with --newer-listed fail.

Licence names are SPDX identifiers, from LICENCES below: Debian's copyright files name licences
in their own words. A component missing from it stops the build.
"""

import argparse
import datetime
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

# What each source package is, upstream, and its licence as an SPDX expression. The licence
# files themselves are copied from the packages.
LICENCES = {
    "qt6-base": ("Qt Base", "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only"),
    "qt6-imageformats": ("Qt Image Formats", "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only"),
    "qt6-translations": ("Qt Translations", "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only"),
    "zlib": ("zlib", "Zlib"),
    "libpng1.6": ("libpng", "libpng-2.0"),
    "libjpeg-turbo": ("libjpeg-turbo", "IJG AND BSD-3-Clause AND Zlib"),
    "freetype": ("FreeType", "FTL OR GPL-2.0-or-later"),
    "harfbuzz": ("HarfBuzz", "MIT"),
    "pcre2": ("PCRE2", "BSD-3-Clause WITH PCRE2-exception"),
    "double-conversion": ("double-conversion", "BSD-3-Clause"),
    "libwebp": ("libwebp", "BSD-3-Clause"),
    "tiff": ("LibTIFF", "libtiff"),
    "gcc-mingw-w64": ("GCC runtime libraries (libgcc, libstdc++)",
                      "GPL-3.0-or-later WITH GCC-exception-3.1"),
    "mingw-w64": ("MinGW-w64 runtime (CRT, winpthreads)", "ZPL-2.1 AND MIT AND BSD-3-Clause"),
    "mingw-w64-common": ("MinGW-w64 UI Automation headers", "ZPL-2.1 AND MIT AND BSD-3-Clause"),
    "fonts-material-design-icons-iconfont": ("Material Icons", "Apache-2.0"),
}

# Upstream licence files, by name, at the top of a source tree (and LICENSES/ as Qt has it).
LICENCE_FILE = re.compile(r"^(LICEN[CS]E|COPYING|COPYRIGHT|NOTICE|PATENTS|README\.ijg)", re.I)


def upstream_version(debian_version):
    """1:1.3.dfsg+really1.3.1-1+deb13u1 -> 1.3.1; 6.4.2+dfsg-10 -> 6.4.2."""
    version = debian_version.split(":", 1)[-1].rsplit("-", 1)[0]
    if "+really" in version:
        version = version.split("+really", 1)[1]
    return re.sub(r"[.+~](dfsg|ds)\d*$", "", version)


# "CVE-2026-33416", and the "CVE 2026-33416" some changelog entries write.
CVE = re.compile(r"\bCVE[- ](\d{4}-\d{4,})\b")
# The first line of a changelog entry: "libpng1.6 (1.6.48-1+deb13u6) trixie-security; urgency=..."
ENTRY = re.compile(r"^[a-z0-9][a-z0-9.+-]* \(([^)]+)\) ", re.M)


def changelog_cves(text):
    """CVE -> the revisions whose debian/changelog entries name it, newest first."""
    named = {}
    starts = list(ENTRY.finditer(text))
    for entry, following in zip(starts, starts[1:] + [None]):
        body = text[entry.end():following.start() if following else len(text)]
        for number in CVE.findall(body):
            revisions = named.setdefault(f"CVE-{number}", [])
            if entry.group(1) not in revisions:
                revisions.append(entry.group(1))
    return named


def read_changelog(path):
    """The CVEs a debian/changelog (or changelog.Debian.gz) names; None where it is missing."""
    if os.path.isfile(path):
        return changelog_cves(open(path, errors="replace").read())
    if os.path.isfile(path + ".gz"):
        with gzip.open(path + ".gz", "rt", errors="replace") as f:
            return changelog_cves(f.read())
    return None


def release_number(suite):
    return {"bookworm": "12", "trixie": "13", "forky": "14"}.get(suite.split("-")[0], suite)


def purl(package, version, suite):
    release = release_number(suite)
    return (f"pkg:deb/debian/{package}@{urllib.parse.quote(version, safe='')}"
            f"?arch=source&distro=debian-{release}")


def copy_licences(source_dir, debian_copyright, dest):
    os.makedirs(dest, exist_ok=True)
    copied = []
    shutil.copyfile(debian_copyright, os.path.join(dest, "copyright"))
    copied.append("copyright")
    for name in sorted(os.listdir(source_dir)) if source_dir else []:
        path = os.path.join(source_dir, name)
        if LICENCE_FILE.match(name) and os.path.isfile(path):
            shutil.copyfile(path, os.path.join(dest, name))
            copied.append(name)
        elif name == "LICENSES" and os.path.isdir(path):
            shutil.copytree(path, os.path.join(dest, name), dirs_exist_ok=True)
            copied.append(name)
    # Debian's copyright files point at the common licence texts a Debian system has.
    text = open(debian_copyright, errors="replace").read()
    for name in sorted(set(re.findall(r"/usr/share/common-licenses/([A-Za-z0-9.+-]+[A-Za-z0-9+])",
                                      text))):
        common = os.path.join("/usr/share/common-licenses", name)
        if os.path.isfile(common):
            shutil.copyfile(common, os.path.join(dest, name))
            copied.append(name)
    return copied


def collect(args):
    manifest = json.load(open(args.sources))
    components = []
    for entry in manifest:
        package = entry["package"]
        if package not in LICENCES:
            sys.exit(f"{package}: no licence recorded for it in {__file__}")
        name, licence = LICENCES[package]
        source = entry["source_dir"]
        built = entry.get("kind") == "binary"  # an unpacked .deb: its copyright is where dpkg puts it
        if built:
            doc = os.path.join(source, "usr/share/doc", package)
            files = copy_licences(None, os.path.join(doc, "copyright"),
                                  os.path.join(args.dest, package))
            cves = read_changelog(os.path.join(doc, "changelog.Debian"))
        else:
            files = copy_licences(source, os.path.join(source, "debian", "copyright"),
                                  os.path.join(args.dest, package))
            cves = read_changelog(os.path.join(source, "debian", "changelog"))
        components.append({
            "name": name,
            "package": package,
            "kind": "binary" if built else "source",
            "version": upstream_version(entry["version"]),
            "debian_version": entry["version"],
            "newest_listed": entry["newest_listed"],
            "suite": entry["suite"],
            "file": entry["deb"] if built else entry["dsc"],
            "sha256": entry["deb_sha256"] if built else entry["dsc_sha256"],
            "licence": licence,
            "licence_files": files,
            "changelog_cves": cves,
        })
    with open(os.path.join(args.dest, "components.json"), "w") as f:
        json.dump(components, f, indent=2)
        f.write("\n")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def owning_packages(paths):
    """The installed Debian binary packages that own the given files."""
    owners = set()
    for path in paths:
        real = os.path.realpath(path)
        try:
            out = run("dpkg-query", "-S", real)
        except subprocess.CalledProcessError:
            out = run("dpkg-query", "-S", path)
        owners.update(line.split(":", 1)[0].strip() for line in out.splitlines())
    return sorted(owners)


def binary_component(package, dest):
    fields = run("dpkg-query", "-W", "-f",
                 "${Version}\t${source:Package}\t${source:Version}\t${Architecture}", package)
    version, source, source_version, arch = fields.split("\t")
    if source not in LICENCES:
        sys.exit(f"{source} (source of {package}): no licence recorded for it in {__file__}")
    name, licence = LICENCES[source]
    # The .deb's checksum, from the signed index this machine installed it from.
    show = run("apt-cache", "show", "--no-all-versions", f"{package}={version}")
    sha256 = re.search(r"^SHA256: (\S+)", show, re.M)
    deb = re.search(r"^Filename: (\S+)", show, re.M)
    files = copy_licences(None, f"/usr/share/doc/{package}/copyright", os.path.join(dest, source))
    return {
        "name": name,
        "package": source,
        "kind": "binary",
        "binary": package,
        # A Debian-native source (gcc-mingw-w64) numbers itself; the binary carries upstream's.
        "version": upstream_version(version),
        "debian_version": version,
        "newest_listed": version,
        "suite": os_release(),
        "file": os.path.basename(deb.group(1)) if deb else f"{package}_{version}_{arch}.deb",
        "sha256": sha256.group(1) if sha256 else None,
        "licence": licence,
        "licence_files": files,
        "changelog_cves": read_changelog(f"/usr/share/doc/{package}/changelog.Debian"),
    }


def os_release():
    with open("/etc/os-release") as f:
        return re.search(r"^VERSION_CODENAME=(\S+)", f.read(), re.M).group(1)


def spdx_id(text):
    return "SPDXRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", text)


# What the bill of materials says of a component's debian/changelog, one annotation each, in
# words that the check reads back.
CHANGELOG_READ = "debian/changelog of {revision} read: it names {count} CVEs"
CVE_NAMED = "{cve} is named in debian/changelog at {revisions}"
NEWER_LISTED = ("Debian lists {newest}; the archive mirror used held no complete set of that "
                "revision's files.")


def annotations(component, created):
    cves = component.get("changelog_cves")
    if cves is None:
        return []
    notes = [CHANGELOG_READ.format(revision=component["debian_version"], count=len(cves))]
    notes += [CVE_NAMED.format(cve=cve, revisions=", ".join(revisions))
              for cve, revisions in sorted(cves.items())]
    return [{"annotationDate": created, "annotationType": "OTHER",
             "annotator": "Tool: scripts/bom.py", "comment": note} for note in notes]


def spdx_package(component, created):
    package = {
        "SPDXID": spdx_id(f"{component['kind']}-{component['package']}"),
        "name": component["package"],
        "versionInfo": component["version"],
        "supplier": "Organization: Debian",
        "downloadLocation": "NOASSERTION",
        "packageFileName": component["file"],
        "filesAnalyzed": False,
        "licenseConcluded": "NOASSERTION",
        "licenseDeclared": component["licence"],
        "copyrightText": "NOASSERTION",
        "summary": component["name"],
        "externalRefs": [{
            "referenceCategory": "PACKAGE-MANAGER",
            "referenceType": "purl",
            "referenceLocator": purl(component.get("binary", component["package"]),
                                     component["debian_version"], component["suite"]).replace(
                "arch=source", "arch=source" if component["kind"] == "source" else "arch=all"),
        }],
    }
    if component["sha256"]:
        package["checksums"] = [{"algorithm": "SHA256", "checksumValue": component["sha256"]}]
    what = "source package" if component["kind"] == "source" else "package"
    package["sourceInfo"] = (f"Debian {what} {component.get('binary', component['package'])} "
                             f"{component['debian_version']} ({component['suite']})")
    if component["newest_listed"] != component["debian_version"]:
        package["comment"] = NEWER_LISTED.format(newest=component["newest_listed"])
    if notes := annotations(component, created):
        package["annotations"] = notes
    return package


def document(name, version, flavour, components, describes):
    created = datetime.datetime.fromtimestamp(
        int(os.environ.get("SOURCE_DATE_EPOCH", "0")) or datetime.datetime.now().timestamp(),
        datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    packages = [spdx_package(c, created) for c in components]
    # The namespace names what the document describes, whenever it was written.
    digest = hashlib.sha256(json.dumps([spdx_package(c, "") for c in components],
                                       sort_keys=True).encode()).hexdigest()[:16]
    return {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"{name} {version} ({flavour})",
        "documentNamespace": f"https://tarvelo.example/spdx/{name}-{version}-{flavour}-{digest}",
        "creationInfo": {"created": created, "creators": ["Organization: Tarvelo",
                                                          "Tool: scripts/bom.py"]},
        "documentDescribes": ["SPDXRef-tarvelo"],
        "hasExtractedLicensingInfos": [{
            "licenseId": "LicenseRef-proprietary",
            "name": "Tarvelo",
            "extractedText": "Copyright 2026 Tarvelo. All rights reserved.",
        }],
        "packages": [{
            "SPDXID": "SPDXRef-tarvelo",
            "name": name,
            "versionInfo": version,
            "supplier": "Organization: Tarvelo",
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "licenseConcluded": "NOASSERTION",
            "licenseDeclared": "LicenseRef-proprietary",
            "copyrightText": "Copyright 2026 Tarvelo",
            "primaryPackagePurpose": "APPLICATION",
        }] + packages,
        "relationships": [{
            "spdxElementId": "SPDXRef-DOCUMENT",
            "relationshipType": "DESCRIBES",
            "relatedSpdxElement": "SPDXRef-tarvelo",
        }] + [{
            "spdxElementId": "SPDXRef-tarvelo",
            "relationshipType": describes,
            "relatedSpdxElement": p["SPDXID"],
        } for p in packages],
    }


def spdx(args):
    components = json.load(open(os.path.join(args.components, "components.json")))
    licences = os.path.join(args.out, "licenses")
    shutil.rmtree(licences, ignore_errors=True)
    for component in components:
        shutil.copytree(os.path.join(args.components, component["package"]),
                        os.path.join(licences, component["package"]))
    for package in owning_packages(args.file):
        components.append(binary_component(package, licences))
    components.sort(key=lambda c: c["package"])
    with open(os.path.join(args.out, "sbom.spdx.json"), "w") as f:
        json.dump(document(args.name, args.version, "windows-x86_64", components, "CONTAINS"), f,
                  indent=2)
        f.write("\n")
    with open(os.path.join(licences, "README.txt"), "w", newline="\r\n") as f:
        f.write(readme(args.name, components))


def readme(name, components):
    lines = [
        f"{name} is proprietary software. It is built with the components below; each folder",
        "here holds that component's licence and notices, as its Debian source package gives",
        "them (\"copyright\") and as its authors ship them.",
        "",
        "Qt is linked as shared libraries (the Qt6*.dll files and the plugins' folders beside",
        f"{name.lower()}.exe). Under the LGPL you may replace them with a Qt of your own build",
        "of the same version; the bill of materials (sbom.spdx.json) names the exact Debian",
        "source packages they were built from.",
        "",
    ]
    width = max(len(c["name"]) for c in components)
    for c in components:
        lines.append(f"{c['name']:<{width}}  {c['version']:<10} {c['licence']}  ({c['package']}/)")
    return "\n".join(lines) + "\n"


def deb(args):
    """The .deb's components are the Debian packages it depends on, as built against here."""
    codename = os_release()
    components = []
    for dependency in filter(None, (d.strip() for d in args.depends.split(","))):
        package = dependency.split("|")[0].split()[0].split(":")[0]
        version = (run("dpkg-query", "-W", "-f", "${Version}", package)
                   if installed(package) else "NOASSERTION")
        components.append({
            "name": package, "package": package, "kind": "dependency",
            "version": upstream_version(version) if installed(package) else "NOASSERTION",
            "debian_version": version, "newest_listed": version, "suite": codename,
            "file": None, "sha256": None, "licence": "NOASSERTION", "dependency": dependency,
        })
    doc = document(args.name, args.version, f"debian-{codename}", components, "DEPENDS_ON")
    for package, component in zip(doc["packages"][1:], components):
        package.pop("packageFileName")
        package["externalRefs"][0]["referenceLocator"] = (
            f"pkg:deb/debian/{component['package']}?distro=debian-{release_number(codename)}")
        package["sourceInfo"] = (f"Depends: {component['dependency']}; built against "
                                 f"{component['debian_version']}")
    with open(args.out, "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")


def components_of(sbom):
    """Debian package -> what the bill of materials records of it: the Debian version built,
    the CVEs its debian/changelog names (None where it records no changelog) and the newest
    version Debian lists (None where that is the one built)."""
    components = {}
    read = re.compile(re.escape(CHANGELOG_READ).replace(r"\{revision\}", r"(\S+)")
                      .replace(r"\{count\}", r"\d+"))
    named = re.compile(re.escape(CVE_NAMED).replace(r"\{cve\}", r"(CVE-\d{4}-\d+)")
                       .replace(r"\{revisions\}", r"(.+)"))
    newer = re.compile(re.escape(NEWER_LISTED).replace(r"\{newest\}", r"(\S+)"))
    for package in json.load(open(sbom))["packages"]:
        for ref in package.get("externalRefs", []):
            match = re.match(r"pkg:deb/debian/([^@?]+)@([^?]+)", ref["referenceLocator"])
            if ref["referenceType"] != "purl" or not match:
                continue
            component = {"version": urllib.parse.unquote(match.group(2)), "cves": None,
                         "newest": None}
            for note in package.get("annotations", []):
                if read.fullmatch(note["comment"]) and component["cves"] is None:
                    component["cves"] = {}
                elif m := named.fullmatch(note["comment"]):
                    component["cves"] = component["cves"] or {}
                    component["cves"][m.group(1)] = m.group(2).split(", ")
            if m := newer.fullmatch(package.get("comment", "")):
                component["newest"] = m.group(1)
            components[match.group(1)] = component
    return components


def compare(a, b):
    """-1, 0 or 1 as Debian orders the two versions."""
    if subprocess.run(["dpkg", "--compare-versions", a, "lt", b]).returncode == 0:
        return -1
    return 0 if subprocess.run(["dpkg", "--compare-versions", a, "eq", b]).returncode == 0 else 1


def verdict(advisory, fixed, component):
    """(fixed?, the evidence): the upstream release built, or the changelog revision naming the
    advisory; where neither places it, what is missing."""
    upstream = upstream_version(component["version"])
    if fixed != "-" and compare(upstream, fixed) >= 0:
        return True, f"upstream {upstream} is at or past {fixed}"
    cves = component["cves"]
    if cves and advisory in cves:
        return True, f"debian/changelog names it at {cves[advisory][-1]}"
    release = (f"upstream {upstream} is before {fixed}" if fixed != "-"
               else "the table gives no upstream release with the fix")
    changelog = ("the bill of materials records no debian/changelog for it" if cves is None
                 else f"debian/changelog of {component['version']} does not name it")
    return False, f"{release}, and {changelog}"


def advisories(table):
    """(component, advisory, first fixed upstream release or "-", what reaches it), per row."""
    rows = []
    for number, line in enumerate(open(table), 1):
        if line.startswith("#") or line.startswith("component\t") or not line.strip():
            continue
        fields = line.rstrip("\n").split("\t")
        if len(fields) != 4 or not re.fullmatch(r"CVE-\d{4}-\d{4,}", fields[1]):
            sys.exit(f"{table}:{number}: not a row of component, CVE, fixed, reached")
        if fields[0] not in LICENCES:
            sys.exit(f"{table}:{number}: {fields[0]} is no component this build knows")
        rows.append(tuple(fields))
    return rows


def check(args):
    components = components_of(args.sbom)
    failures = 0
    for name, advisory, fixed, reached in advisories(args.advisories):
        if name not in components:
            print(f"{advisory} {name}: not in the package")
            continue
        version = components[name]["version"]
        fixed_here, evidence = verdict(advisory, fixed, components[name])
        if fixed_here:
            print(f"{advisory} {name} {version}: fixed ({evidence})")
        else:
            failures += 1
            print(f"{advisory} {name} {version}: NOT FIXED: {evidence}; reached by {reached}")
    behind = 0
    for name, component in sorted(components.items()):
        if component["newest"] and compare(component["newest"], component["version"]) > 0:
            behind += 1
            print(f"{name}: NEWER REVISION LISTED: built {component['version']}, Debian lists "
                  f"{component['newest']}, whose files the mirror did not serve; what that "
                  "revision fixes is not in this package")
    faults = []
    if failures:
        faults.append(f"{failures} advisories are not fixed in what the package holds")
    if behind and args.newer_listed == "fail":
        faults.append(f"{behind} components are older than the newest revision Debian lists")
    if faults:
        sys.exit("; ".join(faults))


def installed(package):
    return subprocess.run(["dpkg-query", "-W", package], capture_output=True).returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("collect")
    p.add_argument("--sources", required=True)
    p.add_argument("--dest", required=True)
    p = sub.add_parser("spdx")
    p.add_argument("--components", required=True)
    p.add_argument("--file", action="append", default=[])
    p.add_argument("--name", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--out", required=True)
    p = sub.add_parser("deb")
    p.add_argument("--depends", required=True)
    p.add_argument("--name", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--out", required=True)
    p = sub.add_parser("check")
    p.add_argument("--sbom", required=True)
    p.add_argument("--advisories", required=True)
    p.add_argument("--newer-listed", choices=("warn", "fail"), default="warn")
    args = parser.parse_args()
    {"collect": collect, "spdx": spdx, "deb": deb, "check": check}[args.command](args)


if __name__ == "__main__":
    main()
