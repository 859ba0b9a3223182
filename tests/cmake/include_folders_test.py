#!/usr/bin/env python3
"""Compiles one-line probes with the exact flags a library is built with (from the build's
compile_commands.json) and checks that each library reaches the headers of its own layer and those
below it, that an include against the layer order fails for want of the header, and that every
header of the Qt-free core compiles on its own with its library's flags.

Usage: include_folders_test.py COMPILE_COMMANDS_JSON [unittest arguments]
"""
import json
import shlex
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

COMMANDS = None

# (library, header, reachable)
CASES = [
    ("platform_core", "platform/core/Tick.h", True),
    ("platform_core", "gps/GpsData.h", False),
    ("platform_core", "<QString>", False),
    ("satlook_gps", "gps/NmeaDecoder.h", True),
    ("satlook_gps", "platform/core/Tick.h", True),
    ("satlook_gps", "<QString>", False),
    ("satlook_gps", "platform/ports/PortMap.h", False),
    ("satlook_gps", "platform/ui/Gdi.h", False),
    ("satlook_gps", "ui/info/StatusPpg.h", False),
    ("satlook_gps", "app/Sheet.h", False),
    ("satlook_gps", "ui/ResourceIds.h", False),
    ("platform_ui", "platform/ui/Gdi.h", True),
    ("platform_ui", "gps/GpsData.h", False),
    ("platform_ui", "platform/ports/PortMap.h", False),
    ("platform_ui", "ui/setup/GeneralPpg.h", False),
    ("satlook_ui_info", "ui/info/StatusPpg.h", True),
    ("satlook_ui_info", "ui/setup/GeneralPpg.h", False),
    ("satlook_ui_info", "app/Sheet.h", False),
    ("satlook_ui_info", "ui/ResourceIds.h", True),
    ("satlook_ui_setup", "ui/setup/GeneralPpg.h", True),
    ("satlook_ui_setup", "ui/info/StatusPpg.h", True),
    ("satlook_ui_setup", "app/Sheet.h", False),
    ("satlook_ui_setup", "ui/field/FieldPpg.h", True),
    ("satlook_ui_field", "ui/field/FieldPpg.h", True),
    ("satlook_ui_field", "ui/info/StatusPpg.h", False),
    ("satlook_ui_field", "app/Sheet.h", False),
    ("satlook_tool_support", "gps/NmeaDecoder.h", True),
    ("satlook_tool_support", "platform/ui/Gdi.h", False),
    ("satlook_tool_support", "app/Sheet.h", False),
    ("satlook_app", "app/Sheet.h", True),
]

# Qt-free folders whose every header must stand alone: (library, folder)
STANDALONE = [("platform_core", "platform/core"), ("satlook_gps", "gps")]

SOURCE_ROOT = Path(__file__).resolve().parents[2]

# Flags that name the object or the dependency file of the original compile.
DROPPED_WITH_VALUE = {"-o", "-c", "-MT", "-MF", "-MQ"}
DROPPED = {"-MD", "-MMD"}


def probe_command(entry, probe):
    """The library's compile command, turned into a syntax check of the probe file."""
    words = shlex.split(entry["command"])
    if Path(words[0]).name == "ccache":
        words = words[1:]
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in DROPPED_WITH_VALUE:
            skip = True
        elif word not in DROPPED:
            kept.append(word)
    return kept + ["-fsyntax-only", str(probe)]


def compile_include(library, header):
    """Compiles a file holding only an include of the header with the library's flags."""
    entry = next((e for e in COMMANDS if f"/{library}.dir/" in e["command"]), None)
    if entry is None:
        raise AssertionError(f"no compile command for {library}")
    spelled = header if header.startswith("<") else f'"{header}"'
    with tempfile.TemporaryDirectory() as folder:
        probe = Path(folder) / "probe.cpp"
        probe.write_text(f"#include {spelled}\n")
        return subprocess.run(probe_command(entry, probe), cwd=entry["directory"], capture_output=True,
                              text=True, timeout=300)


class IncludeFolders(unittest.TestCase):
    def test_each_library_reaches_only_its_layers(self):
        for library, header, reachable in CASES:
            with self.subTest(library=library, header=header):
                result = compile_include(library, header)
                if reachable:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn(f"{header.strip('<>')}: No such file or directory", result.stderr)

    def test_core_headers_stand_alone(self):
        for library, folder in STANDALONE:
            headers = sorted((SOURCE_ROOT / folder).glob("*.h"))
            self.assertTrue(headers, folder)
            for header in headers:
                name = header.relative_to(SOURCE_ROOT).as_posix()
                with self.subTest(header=name):
                    result = compile_include(library, name)
                    self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    COMMANDS = json.loads(Path(sys.argv[1]).read_text())
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
