#!/usr/bin/env python3
"""Compiles one-line probes with the exact flags a library is built with (from the build's
compile_commands.json) and checks that each library reaches the headers of its own layer and those
below it, that an include against the layer order fails for want of the header, and that every
header of the Qt-free core compiles on its own with its library's flags.

Usage: include_folders_test.py COMPILE_COMMANDS_JSON [unittest arguments]
"""
import json
import re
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
    ("platform_core", "gps/sky/GpsData.h", False),
    ("platform_core", "<QString>", False),
    ("satlook_gps_nmea", "gps/nmea/ParsedLine.h", True),
    ("satlook_gps_nmea", "gps/sky/GpsData.h", False),
    ("satlook_gps_nmea", "gps/source/SerialCom.h", False),
    ("satlook_gps_sky", "gps/sky/NmeaDecoder.h", True),
    ("satlook_gps_sky", "gps/nmea/ParsedLine.h", True),
    ("satlook_gps_sky", "gps/stats/FieldEpochs.h", False),
    ("satlook_gps_sky", "gps/source/SerialCom.h", False),
    ("satlook_gps_sky", "gps/receiver/GPSReadThread.h", False),
    ("satlook_gps_source", "gps/source/SerialCom.h", True),
    ("satlook_gps_source", "gps/nmea/ParsedLine.h", False),
    ("satlook_gps_source", "gps/receiver/ReceiverSession.h", False),
    ("satlook_gps_stats", "gps/stats/FieldEpochs.h", True),
    ("satlook_gps_stats", "gps/sky/GpsData.h", True),
    ("satlook_gps_stats", "gps/source/SerialCom.h", False),
    ("satlook_gps_stats", "gps/receiver/GPSReadThread.h", False),
    ("satlook_gps_receiver", "gps/receiver/ReceiverSession.h", True),
    ("satlook_gps_receiver", "gps/stats/FieldEpochs.h", True),
    ("satlook_gps_receiver", "gps/source/SerialCom.h", True),
    ("satlook_gps_receiver", "platform/core/Tick.h", True),
    ("satlook_gps_receiver", "<QString>", False),
    ("satlook_gps_receiver", "platform/ports/PortMap.h", False),
    ("satlook_gps_receiver", "platform/ui/Gdi.h", False),
    ("satlook_gps_receiver", "ui/info/StatusPpg.h", False),
    ("satlook_gps_receiver", "app/Sheet.h", False),
    ("satlook_gps_receiver", "ui/ResourceIds.h", False),
    ("platform_ui", "platform/ui/Gdi.h", True),
    ("platform_ui", "gps/sky/GpsData.h", False),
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
    ("satlook_tool_support", "gps/sky/NmeaDecoder.h", True),
    ("satlook_tool_support", "tools/RecordJson.h", True),
    ("satlook_tool_support", "tools/monitor/FieldReport.h", False),
    ("satlook_tool_support", "ui/info/StatusPpg.h", False),
    ("satlook_bench_parts", "tools/Recording.h", True),
    ("satlook_bench_parts", "tools/bench/Campaign.h", True),
    ("satlook_bench_parts", "tools/monitor/FieldReport.h", False),
    ("satlook_monitor_parts", "tools/monitor/FieldReport.h", True),
    ("satlook_monitor_parts", "tools/bench/Campaign.h", False),
    ("satlook_tool_support", "platform/ui/Gdi.h", False),
    ("satlook_tool_support", "app/Sheet.h", False),
    ("satlook_app", "app/Sheet.h", True),
]

# Qt-free folders whose every header must stand alone: (library, folder)
STANDALONE = [("platform_core", "platform/core")] + [
    (f"satlook_gps_{layer}", f"gps/{layer}") for layer in ("nmea", "sky", "source", "stats", "receiver")]

SOURCE_ROOT = Path(__file__).resolve().parents[2]

# The product's folders, whose files must not use each other in a circle.
PRODUCT_FOLDERS = ["app", "desktop", "gps", "platform", "tools", "ui"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def module_graph():
    """Which modules (a header and its source file, named by their path without suffix) each
    module includes."""
    graph = {}
    for folder in PRODUCT_FOLDERS:
        for path in (SOURCE_ROOT / folder).rglob("*"):
            if path.suffix not in (".h", ".cpp"):
                continue
            module = path.relative_to(SOURCE_ROOT).with_suffix("").as_posix()
            used = graph.setdefault(module, set())
            for name in INCLUDE.findall(path.read_text(errors="replace")):
                target = (SOURCE_ROOT / name) if "/" in name else (path.parent / name)
                if target.exists():
                    other = target.relative_to(SOURCE_ROOT).with_suffix("").as_posix()
                    if other != module:
                        used.add(other)
    return graph


def find_circle(graph):
    """One circle of modules, or None."""
    state = {}
    stack = []

    def visit(module):
        state[module] = "open"
        stack.append(module)
        for other in sorted(graph.get(module, ())):
            if state.get(other) == "open":
                return stack[stack.index(other):] + [other]
            if other not in state:
                circle = visit(other)
                if circle:
                    return circle
        stack.pop()
        state[module] = "done"
        return None

    for module in sorted(graph):
        if module not in state:
            circle = visit(module)
            if circle:
                return circle
    return None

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

    def test_no_files_use_each_other_in_a_circle(self):
        circle = find_circle(module_graph())
        self.assertIsNone(circle, " -> ".join(circle or []))


if __name__ == "__main__":
    COMMANDS = json.loads(Path(sys.argv[1]).read_text())
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
