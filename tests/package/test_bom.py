"""The bill of materials' checks: versions read as Debian orders them, advisories judged right."""

import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
spec = importlib.util.spec_from_file_location("bom", os.path.join(ROOT, "scripts/bom.py"))
bom = importlib.util.module_from_spec(spec)
spec.loader.exec_module(bom)

ADVISORIES = os.path.join(ROOT, "packaging/windows/advisories.tsv")


def component(package, version, cves=None, newest=None):
    """A source component as `bom.py collect` records it; cves as changelog_cves() gives them."""
    return {
        "name": package, "package": package, "kind": "source",
        "version": bom.upstream_version(version), "debian_version": version,
        "newest_listed": newest or version, "suite": "trixie", "file": f"{package}.dsc",
        "sha256": None, "licence": "NOASSERTION", "changelog_cves": cves,
    }


# The top of a source package's debian/changelog, in Debian's format, with the two ways its
# entries write a CVE.
LIBPNG_CHANGELOG = """\
libpng1.6 (1.6.48-1+deb13u5) trixie-security; urgency=high

  * CVE-2026-34757 - Use after free. (Closes: #1133051)
  * Cherry-pick upstream regression fix for previously fixed CVE 2026-33416.

 -- A Maintainer <someone@debian.org>  Fri, 08 May 2026 14:19:08 +0200

libpng1.6 (1.6.48-1+deb13u4) trixie-security; urgency=medium

  * Security upload targeting trixie.
    - CVE-2026-33416 - Use-after-free (Closes: #1132012)

 -- A Maintainer <someone@debian.org>  Mon, 30 Mar 2026 20:56:49 +0200

libpng1.6 (1.6.48-1) unstable; urgency=medium

  * New upstream version 1.6.48 (no CVE-2026-1 here: not a CVE number)

 -- A Maintainer <someone@debian.org>  Mon, 05 May 2025 21:11:18 +0200
"""


class UpstreamVersion(unittest.TestCase):
    def test_debian_versions(self):
        for debian, upstream in [
            ("6.4.2+dfsg-10", "6.4.2"),
            ("1:1.3.dfsg+really1.3.1-1+deb13u1", "1.3.1"),
            ("1:1.2.13.dfsg-1", "1.2.13"),
            ("1.6.39-2+deb12u5", "1.6.39"),
            ("10.46-1~deb13u3", "10.46"),
            ("1:2.1.5-2", "2.1.5"),
            ("2.12.1+dfsg-5+deb12u4", "2.12.1"),
            ("12.2.0-14+25.2", "12.2.0"),
            ("4.7.0", "4.7.0"),  # a Debian-native version has no revision
        ]:
            with self.subTest(debian=debian):
                self.assertEqual(bom.upstream_version(debian), upstream)


class Changelog(unittest.TestCase):
    def test_the_revisions_that_name_each_cve(self):
        self.assertEqual(bom.changelog_cves(LIBPNG_CHANGELOG), {
            "CVE-2026-34757": ["1.6.48-1+deb13u5"],
            "CVE-2026-33416": ["1.6.48-1+deb13u5", "1.6.48-1+deb13u4"],
        })

    def test_collect_records_what_the_unpacked_source_names(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "libpng1.6-1.6.48-1+deb13u5")
            os.makedirs(os.path.join(source, "debian"))
            with open(os.path.join(source, "debian", "changelog"), "w") as f:
                f.write(LIBPNG_CHANGELOG)
            with open(os.path.join(source, "debian", "copyright"), "w") as f:
                f.write("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
            manifest = os.path.join(folder, "sources.json")
            with open(manifest, "w") as f:
                json.dump([{"package": "libpng1.6", "version": "1.6.48-1+deb13u5",
                            "newest_listed": "1.6.48-1+deb13u5", "suite": "trixie-security",
                            "dsc": "libpng1.6_1.6.48-1+deb13u5.dsc", "dsc_sha256": "0" * 64,
                            "source_dir": source}], f)
            subprocess.run([sys.executable, bom.__file__, "collect", "--sources", manifest,
                            "--dest", os.path.join(folder, "components")], check=True)
            with open(os.path.join(folder, "components", "components.json")) as f:
                collected = json.load(f)
        self.assertEqual(collected[0]["changelog_cves"]["CVE-2026-33416"],
                         ["1.6.48-1+deb13u5", "1.6.48-1+deb13u4"])


class Advisories(unittest.TestCase):
    def check(self, components, table=ADVISORIES, *options):
        """(exit status, printed lines) of the check on a bill of materials of components."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "sbom.spdx.json")
            with open(path, "w") as f:
                json.dump(bom.document("tarvelo", "1.0.0", "test", components, "CONTAINS"), f)
            if not os.path.isabs(table):
                with open(os.path.join(folder, "advisories.tsv"), "w") as f:
                    f.write("component\tadvisory\tfixed\treached\n" + table)
                table = os.path.join(folder, "advisories.tsv")
            run = subprocess.run([sys.executable, bom.__file__, "check", "--sbom", path,
                                  "--advisories", table, *options], capture_output=True,
                                 text=True)
            return run.returncode, run.stdout.splitlines() + run.stderr.splitlines()

    def assertJudged(self, status, lines, fixed, evidence):
        text = "\n".join(lines)
        self.assertEqual(status == 0, fixed, text)
        self.assertTrue(any(("NOT FIXED" not in line) == fixed and evidence in line
                            for line in lines), f"no line says {evidence!r}:\n{text}")

    def test_each_rule(self):
        cves = bom.changelog_cves(LIBPNG_CHANGELOG)
        row = "libpng1.6\tCVE-2026-33416\t1.6.56\tevery PNG\n"
        unplaced = "libpng1.6\tCVE-2026-33416\t-\tevery PNG\n"
        for name, version, names, table, fixed, evidence in [
            ("the changelog names it", "1.6.48-1+deb13u5", cves, row, True,
             "debian/changelog names it at 1.6.48-1+deb13u4"),
            ("the changelog does not name it", "1.6.48-1+deb13u5",
             {"CVE-2026-34757": ["1.6.48-1+deb13u5"]}, row, False,
             "upstream 1.6.48 is before 1.6.56, and debian/changelog of 1.6.48-1+deb13u5 "
             "does not name it"),
            ("upstream at the fix", "1.6.56-1", {}, row, True,
             "upstream 1.6.56 is at or past 1.6.56"),
            ("upstream past the fix", "1.6.58-2", {}, row, True,
             "upstream 1.6.58 is at or past 1.6.56"),
            ("upstream past the fix as Debian orders versions", "1.6.100-1", {}, row, True,
             "upstream 1.6.100 is at or past 1.6.56"),
            ("no release and no changelog to place it", "1.6.48-1+deb13u5", None, unplaced,
             False, "the table gives no upstream release with the fix, and the bill of "
             "materials records no debian/changelog for it"),
            ("no release, and a changelog that does not name it", "1.6.48-1", {}, unplaced,
             False, "the table gives no upstream release with the fix, and debian/changelog "
             "of 1.6.48-1 does not name it"),
        ]:
            with self.subTest(name):
                status, lines = self.check([component("libpng1.6", version, names)], table)
                self.assertJudged(status, lines, fixed, evidence)

    def test_the_table_against_debian_12s_libpng(self):
        """Debian 12's libpng, its changelog naming the 2025 fixes only: the table's later
        libpng advisories are caught."""
        cves = {cve: ["1.6.39-2+deb12u1"] for cve in [
            "CVE-2025-64505", "CVE-2025-64506", "CVE-2025-64720", "CVE-2025-65018",
            "CVE-2025-66293"]}
        status, lines = self.check([component("libpng1.6", "1.6.39-2+deb12u1", cves)])
        self.assertNotEqual(status, 0)
        self.assertIn("CVE-2025-64505 libpng1.6 1.6.39-2+deb12u1: fixed (debian/changelog "
                      "names it at 1.6.39-2+deb12u1)", lines)
        self.assertTrue(any(line.startswith("CVE-2026-46675 libpng1.6 1.6.39-2+deb12u1: "
                                            "NOT FIXED") for line in lines), "\n".join(lines))

    def test_what_the_package_does_not_hold_is_not_judged(self):
        status, lines = self.check([component("zlib", "1:1.3.dfsg+really1.3.1-1", {})])
        self.assertEqual(status, 0, "\n".join(lines))
        self.assertIn("CVE-2023-4863 libwebp: not in the package", lines)

    def test_a_newer_revision_listed_warns_or_fails(self):
        libpng = component("libpng1.6", "1.6.48-1+deb13u5", {}, newest="1.6.48-1+deb13u6")
        said = ("libpng1.6: NEWER REVISION LISTED: built 1.6.48-1+deb13u5, Debian lists "
                "1.6.48-1+deb13u6")
        for name, options, fails in [("by default it warns", (), False),
                                     ("asked to, it fails", ("--newer-listed", "fail"), True),
                                     ("asked to warn, it warns", ("--newer-listed", "warn"),
                                      False)]:
            with self.subTest(name):
                status, lines = self.check([libpng], "", *options)
                self.assertEqual(status != 0, fails, "\n".join(lines))
                self.assertTrue(any(line.startswith(said) for line in lines), "\n".join(lines))
        status, lines = self.check([component("libpng1.6", "1.6.48-1+deb13u6", {})], "",
                                   "--newer-listed", "fail")
        self.assertEqual(status, 0, "\n".join(lines))
        self.assertFalse(any("NEWER" in line for line in lines), "\n".join(lines))

    def test_a_table_row_it_cannot_read_stops_the_check(self):
        for name, row, says in [
            ("a misspelt component", "libpng\tCVE-2026-33416\t-\tevery PNG\n",
             "libpng is no component this build knows"),
            ("the old five columns", "libpng1.6\tCVE-2026-33416\t-\t1.6.48-1\tevery PNG\n",
             "not a row of component, CVE, fixed, reached"),
            ("no CVE", "libpng1.6\tGHSA-m4pc-p4q3-4c7j\t-\tevery PNG\n",
             "not a row of component, CVE, fixed, reached"),
        ]:
            with self.subTest(name):
                status, lines = self.check([component("libpng1.6", "1.6.48-1", {})], row)
                self.assertNotEqual(status, 0)
                self.assertTrue(any(says in line for line in lines), "\n".join(lines))


if __name__ == "__main__":
    unittest.main()
