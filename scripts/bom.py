#!/usr/bin/env python3
"""The Windows package's bill of materials and licences, made from what the build really used.

  bom.py collect --sources MANIFEST --dest DIR
      After the toolchain build: for each Debian source package of MANIFEST (sources.py's), copies
      its licence files into DIR/PACKAGE/ and writes DIR/components.json.
  bom.py spdx --components DIR --file PATH... --name NAME --version VERSION --out DIR
      At packaging: writes OUT/sbom.spdx.json (SPDX 2.3) and OUT/licenses/, naming every
      component the package holds: the source packages of DIR/components.json, and the Debian
      packages that own each --file built into the program (the compiler's runtime libraries,
      the icon font, Qt's translations).
  bom.py deb --depends LIST --name NAME --version VERSION --out FILE
      The .deb's bill of materials: the program and the Debian packages it depends on (LIST is
      its Depends field), with the version of each that it was built against.
  bom.py check --sbom FILE --advisories TABLE
      Says, for each advisory of TABLE against a component the bill of materials names, whether
      that component's version carries the fix; fails if one does not.

Licence names are SPDX identifiers, from LICENCES below: Debian's copyright files name licences
in their own words. A component missing from it stops the build.
"""

import argparse
import datetime
import glob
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
            files = copy_licences(None, os.path.join(source, "usr/share/doc", package, "copyright"),
                                  os.path.join(args.dest, package))
        else:
            files = copy_licences(source, os.path.join(source, "debian", "copyright"),
                                  os.path.join(args.dest, package))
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
    }


def os_release():
    with open("/etc/os-release") as f:
        return re.search(r"^VERSION_CODENAME=(\S+)", f.read(), re.M).group(1)


def spdx_id(text):
    return "SPDXRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", text)


def spdx_package(component):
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
        package["comment"] = (f"Debian lists {component['newest_listed']}; the archive mirror "
                              "used held no complete set of that revision's files.")
    return package


def document(name, version, flavour, components, describes):
    created = datetime.datetime.fromtimestamp(
        int(os.environ.get("SOURCE_DATE_EPOCH", "0")) or datetime.datetime.now().timestamp(),
        datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    packages = [spdx_package(c) for c in components]
    digest = hashlib.sha256(json.dumps(packages, sort_keys=True).encode()).hexdigest()[:16]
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


def debian_versions(sbom):
    """Debian package -> Debian version, for each component of a bill of materials."""
    versions = {}
    for package in json.load(open(sbom))["packages"]:
        for ref in package.get("externalRefs", []):
            match = re.match(r"pkg:deb/debian/([^@?]+)@([^?]+)", ref["referenceLocator"])
            if ref["referenceType"] == "purl" and match:
                versions[match.group(1)] = urllib.parse.unquote(match.group(2))
    return versions


def compare(a, b):
    """-1, 0 or 1 as Debian orders the two versions."""
    if subprocess.run(["dpkg", "--compare-versions", a, "lt", b]).returncode == 0:
        return -1
    return 0 if subprocess.run(["dpkg", "--compare-versions", a, "eq", b]).returncode == 0 else 1


def carries_fix(version, fixed, backports):
    if fixed != "-" and compare(upstream_version(version), fixed) >= 0:
        return True
    return any(upstream_version(r) == upstream_version(version) and compare(version, r) >= 0
               for r in backports)


def check(args):
    versions = debian_versions(args.sbom)
    failures = 0
    for line in open(args.advisories):
        if line.startswith("#") or line.startswith("component\t") or not line.strip():
            continue
        component, advisory, fixed, debian, reached = line.rstrip("\n").split("\t")
        if component not in versions:
            print(f"{advisory} {component}: not in the package")
            continue
        backports = [] if debian == "-" else debian.split(",")
        version = versions[component]
        if carries_fix(version, fixed, backports):
            print(f"{advisory} {component} {version}: fixed")
        else:
            failures += 1
            print(f"{advisory} {component} {version}: NOT FIXED (fixed in {fixed}"
                  + (f", Debian {debian}" if backports else "") + f"); reached by {reached}")
    if failures:
        sys.exit(f"{failures} advisories are not fixed in what the package holds")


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
    args = parser.parse_args()
    {"collect": collect, "spdx": spdx, "deb": deb, "check": check}[args.command](args)


if __name__ == "__main__":
    main()
