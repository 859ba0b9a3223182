#!/usr/bin/env python3
"""Makes the Debian package with CPack from the build, checks what it holds and what it depends
on, unpacks it into a temporary root with dpkg -x and runs the programs from there, and has
lintian check it for errors.

Usage: package_test.py CPACK BUILD_DIR VERSION [unittest arguments]
"""
import os
import subprocess
import sys
import tempfile
import unittest

CPACK = BUILD = VERSION = None
ICON_SIZES = (16, 32, 48, 64, 128, 256)
PROGRAMS = ("Satlook", "satlook-decode", "satlook-monitor", "satlook-sim")


def expected_files():
    yield from (f"usr/bin/{p}" for p in PROGRAMS)
    yield from (f"usr/share/man/man1/{p}.1.gz" for p in PROGRAMS)
    yield "usr/share/applications/example.zelmor.Satlook.desktop"
    yield "usr/share/metainfo/example.zelmor.Satlook.metainfo.xml"
    yield from (f"usr/share/icons/hicolor/{s}x{s}/apps/satlook.png" for s in ICON_SIZES)
    yield "usr/share/doc/satlook/copyright"


def headless_env():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["LANG"] = "C.UTF-8"
    return env


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work_dir = tempfile.TemporaryDirectory(prefix="satlook-deb-")
        cls.work = cls.work_dir.name
        subprocess.run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.work],
                       cwd=BUILD, check=True, stdout=subprocess.DEVNULL)
        arch = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                              text=True).stdout.strip()
        cls.deb = os.path.join(cls.work, f"satlook_{VERSION}_{arch}.deb")
        cls.root = os.path.join(cls.work, "root")
        if os.path.isfile(cls.deb):
            subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.work_dir.cleanup()

    def test_named_after_version_and_architecture(self):
        self.assertTrue(os.path.isfile(self.deb), f"{self.deb} not made; {os.listdir(self.work)}")

    def test_holds_programs_pages_desktop_entry_icons_and_metainfo(self):
        listing = subprocess.run(["dpkg-deb", "--contents", self.deb], check=True, capture_output=True,
                                 text=True).stdout
        paths = {line.split()[-1].removeprefix("./") for line in listing.splitlines()}
        for path in expected_files():
            self.assertIn(path, paths)

    def test_dependencies_come_from_the_libraries_linked(self):
        depends = subprocess.run(["dpkg-deb", "--field", self.deb, "Depends"], check=True, capture_output=True,
                                 text=True).stdout
        for library in ("libc6", "libstdc++6", "libqt6core6", "libqt6widgets6"):
            self.assertIn(library, depends)

    def test_programs_run_from_the_unpacked_package(self):
        bin_dir = os.path.join(self.root, "usr", "bin")
        version = subprocess.run([os.path.join(bin_dir, "Satlook"), "--version"], env=headless_env(),
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual((version.returncode, version.stdout), (0, f"Satlook {VERSION}\n"), version.stderr)
        decode = subprocess.run([os.path.join(bin_dir, "satlook-decode"), "--help"], env=headless_env(),
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(decode.returncode, 0, decode.stderr)
        self.assertIn("usage: satlook-decode", decode.stdout)

    def test_installed_tree_passes_appstream_validation(self):
        r = subprocess.run(["appstreamcli", "validate-tree", "--no-net", self.root], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_lintian_finds_no_errors(self):
        r = subprocess.run(["lintian", "--fail-on", "error", self.deb], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("E: ", r.stdout)


if __name__ == "__main__":
    CPACK, BUILD, VERSION = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]], verbosity=2)
