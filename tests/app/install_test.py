#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks what a Linux desktop needs of Satlook:
the program, its desktop entry and its icon in every size of the hicolor theme.

Usage: install_test.py CMAKE BUILD_DIR
"""
import configparser
import os
import struct
import subprocess
import sys
import tempfile
import unittest

CMAKE = BUILD = None
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file"
    return struct.unpack(">II", header[16:24])


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix_dir = tempfile.TemporaryDirectory(prefix="satlook-install-")
        cls.prefix = cls.prefix_dir.name
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.prefix_dir.cleanup()

    def test_program_is_an_executable_named_satlook(self):
        program = os.path.join(self.prefix, "bin", "Satlook")
        self.assertTrue(os.path.isfile(program))
        self.assertTrue(os.access(program, os.X_OK))

    def test_desktop_entry_starts_the_program_with_its_icon(self):
        folder = os.path.join(self.prefix, "share", "applications")
        entries = [name for name in os.listdir(folder) if name.endswith(".desktop")]
        self.assertEqual(entries, ["example.zelmor.Satlook.desktop"])
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(os.path.join(folder, entries[0]))
        entry = parser["Desktop Entry"]
        for key, value in {"Type": "Application", "Name": "Satlook", "Exec": "Satlook",
                           "Icon": "satlook", "Terminal": "false"}.items():
            self.assertEqual(entry.get(key), value, key)
        self.assertTrue(entry.get("Comment"))
        self.assertIn("Utility", entry["Categories"].split(";"))
        self.assertTrue(entry["Categories"].endswith(";"))

    def test_icon_in_every_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = os.path.join(self.prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                                    "satlook.png")
                self.assertEqual(png_size(icon), (size, size))


if __name__ == "__main__":
    CMAKE, BUILD = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
