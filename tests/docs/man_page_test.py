#!/usr/bin/env python3
"""Renders a manual page with man -l, in lines long enough that nothing is hyphenated, and checks
that it renders without warnings, has the sections a reader looks for, and names every option
the program's --help lists.

Usage: man_page_test.py PAGE PROGRAM [unittest arguments]
"""
import os
import re
import subprocess
import sys
import unittest

PAGE = PROGRAM = None
SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES")


def options_of(help_text):
    """The options --help names: -x and --long-name, wherever they stand."""
    return sorted(set(re.findall(r"(?<![\w-])(--?[A-Za-z?][\w-]*)", help_text)))


class ManPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(LANG="C.UTF-8", MANWIDTH="1000", MANPAGER="cat", PAGER="cat")
        cls.rendered = subprocess.run(["man", "--warnings", "-l", PAGE], env=env, capture_output=True,
                                      text=True, timeout=60)
        cls.help = subprocess.run([PROGRAM, "--help"], env=env, capture_output=True, text=True,
                                  stdin=subprocess.DEVNULL, timeout=60)

    def test_renders_without_warnings(self):
        self.assertEqual(self.rendered.returncode, 0, self.rendered.stderr)
        self.assertEqual(self.rendered.stderr, "")

    def test_has_the_usual_sections(self):
        headings = re.findall(r"^(\S[^\n]*)$", self.rendered.stdout, re.M)
        for section in SECTIONS:
            self.assertIn(section, headings)

    def test_every_option_of_help_is_documented(self):
        self.assertEqual(self.help.returncode, 0, self.help.stderr)
        options = options_of(self.help.stdout)
        self.assertIn("--help", options)
        page = self.rendered.stdout
        missing = [o for o in options if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", page)]
        self.assertEqual(missing, [], f"options of {os.path.basename(PROGRAM)} --help missing from {PAGE}")


if __name__ == "__main__":
    PAGE, PROGRAM = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
