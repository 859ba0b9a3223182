#!/usr/bin/env python3
"""The command-line conventions every program of the project keeps: --help and --version answer
on standard output with status 0 (without a display), and a bad command line ends with status 2
and one line on standard error.

Usage: command_line_test.py VERSION PROGRAM... [-- unittest arguments]
"""
import os
import subprocess
import sys
import tempfile
import unittest

VERSION = None
PROGRAMS = []


def run(program, *args, display=False):
    """Runs without a display, or with Qt's offscreen one (and a runtime folder, so that Qt has
    nothing to warn about)."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["LANG"] = "C.UTF-8"
    with tempfile.TemporaryDirectory(prefix="satlook-runtime-") as runtime:
        if display:
            env.update(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)
        return subprocess.run([program, *args], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=60)


class CommandLine(unittest.TestCase):
    def test_help_lists_help_and_version(self):
        for program in PROGRAMS:
            with self.subTest(program=os.path.basename(program)):
                r = run(program, "--help")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("--help", r.stdout)
                self.assertIn("--version", r.stdout)
                self.assertEqual(r.stderr, "")

    def test_version_is_the_project_version(self):
        for program in PROGRAMS:
            name = os.path.basename(program)
            with self.subTest(program=name):
                r = run(program, "--version")
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, f"{name} {VERSION}\n", ""))

    def test_bad_command_line_is_one_line_and_status_2(self):
        cases = [("--no-such-option",), ("--version=3",), ("-Z",)]
        for program in PROGRAMS:
            name = os.path.basename(program)
            for args in cases:
                with self.subTest(program=name, args=args):
                    r = run(program, *args, display=True)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertEqual(r.stdout, "")
                    self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                    self.assertTrue(r.stderr.startswith(f"{name}: "), r.stderr)
                    self.assertIn(args[0].lstrip("-").split("=")[0], r.stderr)

    def test_satlook_needs_no_display_for_its_own_usage_errors(self):
        satlook = next(p for p in PROGRAMS if os.path.basename(p) == "Satlook")
        for args in (("--version=3",), ("stray",)):
            with self.subTest(args=args):
                r = run(satlook, *args)
                self.assertEqual((r.returncode, r.stderr.count("\n")), (2, 1), r.stderr)


if __name__ == "__main__":
    args = sys.argv[1:]
    split = args.index("--") if "--" in args else len(args)
    VERSION, PROGRAMS = args[0], args[1:split]
    unittest.main(argv=[sys.argv[0], *args[split + 1:]], verbosity=2)
