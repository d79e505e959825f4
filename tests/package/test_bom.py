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


def sbom_naming(versions):
    """A bill of materials whose components are the given Debian source packages."""
    components = [{
        "name": package, "package": package, "kind": "source",
        "version": bom.upstream_version(version), "debian_version": version,
        "newest_listed": version, "suite": "trixie", "file": f"{package}.dsc", "sha256": None,
        "licence": "NOASSERTION",
    } for package, version in versions.items()]
    return bom.document("tarvelo", "1.0.0", "test", components, "CONTAINS")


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


class Advisories(unittest.TestCase):
    def check(self, versions):
        """(exit status, printed lines) of the check on a bill of materials naming versions."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "sbom.spdx.json")
            with open(path, "w") as f:
                json.dump(sbom_naming(versions), f)
            run = subprocess.run([sys.executable, bom.__file__, "check", "--sbom", path,
                                  "--advisories", ADVISORIES], capture_output=True, text=True)
            return run.returncode, run.stdout.splitlines()

    def test_each_component_against_its_fixes(self):
        for name, package, version, fixed in [
            ("webp before the backport", "libwebp", "1.2.4-0.2", False),
            ("webp with the backport", "libwebp", "1.2.4-0.2+deb12u1", True),
            ("webp fixed upstream", "libwebp", "1.5.0-0.1", True),
            ("webp 1.3.1, older upstream", "libwebp", "1.3.1-1", False),
            ("tiff 4.5 patched, not for 6277", "tiff", "4.5.0-6+deb12u4", False),
            ("tiff 4.7.0 one revision behind", "tiff", "4.7.0-3+deb13u2", False),
            ("tiff 4.7.0 at the revision", "tiff", "4.7.0-3+deb13u3", True),
            ("freetype before the stop-gap", "freetype", "2.12.1+dfsg-5+deb12u3", False),
            ("freetype 2.13.3 unpatched", "freetype", "2.13.3+dfsg-1", False),
            ("freetype 2.13.3 patched", "freetype", "2.13.3+dfsg-1+deb13u1", True),
            ("libpng one revision behind", "libpng1.6", "1.6.39-2+deb12u4", False),
            ("libpng at the revision", "libpng1.6", "1.6.39-2+deb12u5", True),
            # The table does not know where upstream fixed these: a release it cannot place
            # fails until someone looks.
            ("libpng, another upstream release", "libpng1.6", "1.6.48-1", False),
        ]:
            with self.subTest(name):
                status, lines = self.check({package: version})
                self.assertEqual(status == 0, fixed, "\n".join(lines))
                self.assertTrue(lines, "the check says nothing about the component")
                if not fixed:
                    self.assertTrue(any("NOT FIXED" in line and version in line
                                        for line in lines), "\n".join(lines))

    def test_what_the_package_does_not_hold_is_not_judged(self):
        status, lines = self.check({"zlib": "1:1.2.13.dfsg-1"})
        self.assertEqual(status, 0)
        self.assertIn("CVE-2023-4863 libwebp: not in the package", lines)


if __name__ == "__main__":
    unittest.main()
