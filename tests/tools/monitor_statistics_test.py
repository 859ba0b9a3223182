#!/usr/bin/env python3
"""satlook-monitor's accuracy, fix and signal figures against a standing simulated receiver with
noisy fixes, checked against the same figures worked out here, with a geodesy of this file's own,
from the bytes the monitor recorded.

Usage: monitor_statistics_test.py MONITOR SIM [-- unittest arguments]
"""
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import unittest

MONITOR = SIM = None

A = 6378137.0
F = 1 / 298.257223563
E2 = F * (2 - F)


def ecef(lat, lon, h):
    la, lo = math.radians(lat), math.radians(lon)
    n = A / math.sqrt(1 - E2 * math.sin(la) ** 2)
    return ((n + h) * math.cos(la) * math.cos(lo), (n + h) * math.cos(la) * math.sin(lo),
            (n * (1 - E2) + h) * math.sin(la))


def enu(ref, point):
    """East, north and up of point (lat, lon, h) in the plane tangent at ref (lat, lon, h)."""
    x0, y0, z0 = ecef(*ref)
    x, y, z = ecef(*point)
    dx, dy, dz = x - x0, y - y0, z - z0
    la, lo = math.radians(ref[0]), math.radians(ref[1])
    e = -math.sin(lo) * dx + math.cos(lo) * dy
    n = -math.sin(la) * math.cos(lo) * dx - math.sin(la) * math.sin(lo) * dy + math.cos(la) * dz
    u = math.cos(la) * math.cos(lo) * dx + math.cos(la) * math.sin(lo) * dy + math.sin(la) * dz
    return e, n, u


def quantile(values, p):
    s = sorted(values)
    rank = p * (len(s) - 1)
    below = int(rank)
    if below + 1 >= len(s):
        return s[-1]
    return s[below] + (rank - below) * (s[below + 1] - s[below])


def sentences(recording):
    """The checked sentences of the recorded bytes, as field lists (checksum cut off)."""
    out = []
    for raw in recording.split(b"\r\n")[:-1]:
        line = raw.decode("ascii", "replace")
        if not line.startswith("$") or len(line) < 9 or line[-3] != "*":
            continue
        x = 0
        for c in line[1:-3]:
            x ^= ord(c)
        if line[-2:] != f"{x:02X}":
            continue
        out.append(line[1:-3].split(","))
    return out


def degrees(value, hemisphere):
    v = float(value)
    d = int(v / 100)
    return (d + (v - 100 * d) / 60) * (-1 if hemisphere in ("S", "W") else 1)


def epochs(fields_list):
    """Epochs of a GPS receiver: a GGA or RMC whose time differs from the open epoch's, or whose type
    the open epoch holds already, opens the next; GSA and GSV join the open epoch. Each epoch keeps
    the satellites in view as its last sentence left them: the latest GSV series received whole and
    in order, each satellite marked used when the latest run of GSA sentences listed it then."""
    found, current = [], None
    view, used = {}, set()  # the satellites in view (number -> SNR, None when empty) and the used ones
    pending, next_number = {}, 0
    gsa_run, after_gsa = set(), False
    for f in fields_list:
        kind = f[0][2:]
        if kind in ("GGA", "RMC") and (current is None or kind in current["types"] or f[1] != current["time"]):
            current = {"time": f[1], "types": set(), "gsa": []}
            found.append(current)
        if kind == "GSA":
            if not after_gsa:
                gsa_run = set()
            gsa_run.update(int(p) for p in f[3:-3] if p)
        elif kind == "GSV":
            count, number = int(f[1]), int(f[2])
            if number == 1:
                pending, next_number = {}, 1
            if number == next_number:
                for i in range(4, len(f) - 3, 4):
                    if f[i]:
                        pending[int(f[i])] = float(f[i + 3]) if f[i + 3] else None
                next_number = 0 if number == count else number + 1
                if number == count:
                    view = dict(pending)
                    used = {p for p in view if p in gsa_run}
            else:
                next_number = 0  # a message lost: the view stays
        if kind in ("GGA", "GSA", "GSV", "RMC"):
            after_gsa = kind == "GSA"
        if current is None:
            continue
        current["types"].add(kind)
        if kind in ("GGA", "RMC"):
            current[kind.lower()] = f
        elif kind == "GSA":
            current["gsa"].append(f)
        current["view"], current["used"] = dict(view), set(used)
    return found


def figures(all_epochs, reference=None):
    samples, hdop, pdop, used, in_view, top4 = [], [], [], [], [], []
    fix_epochs = 0
    for ep in all_epochs:
        gga, rmc = ep.get("gga"), ep.get("rmc")
        # The position: the GGA's with a quality above 0, else the RMC's with status "A".
        position = None
        if gga and int(gga[6] or 0) > 0 and gga[2] and gga[4]:
            position = (degrees(gga[2], gga[3]), degrees(gga[4], gga[5]), float(gga[9]) if gga[9] else None)
        elif rmc and rmc[2] == "A" and rmc[3] and rmc[5]:
            position = (degrees(rmc[3], rmc[4]), degrees(rmc[5], rmc[6]), None)
        # A fix: fix mode 2 or 3 in a GSA; without a GSA, such a position.
        modes = [int(g[2]) for g in ep["gsa"] if g[2]]
        if not (max(modes) >= 2 if modes else position):
            continue
        fix_epochs += 1
        if position:
            samples.append(position)
        if gga and gga[8]:
            hdop.append(float(gga[8]))
        if ep["gsa"] and ep["gsa"][-1][-3]:
            pdop.append(float(ep["gsa"][-1][-3]))
        used.append(int(gga[7]) if gga and gga[7] else len(ep.get("used", set())))
        view, used_now = ep.get("view", {}), ep.get("used", set())
        in_view.append(len(view))
        cn0 = sorted((s for p, s in view.items() if p in used_now and s), reverse=True)
        if len(cn0) >= 4:
            top4.append(sum(cn0[:4]) / 4)

    # The mean place from earth-centred points on the ellipsoid, its altitude apart.
    pts = [ecef(la, lo, 0) for la, lo, _ in samples]
    mx, my, mz = (sum(c) / len(pts) for c in zip(*pts))
    mean_lon = math.degrees(math.atan2(my, mx))
    p = math.hypot(mx, my)
    lat = math.atan2(mz, p * (1 - E2))
    for _ in range(10):
        n = A / math.sqrt(1 - E2 * math.sin(lat) ** 2)
        h = p * math.cos(lat) + mz * math.sin(lat) - A * A / n
        lat = math.atan2(mz, p * (1 - E2 * n / (n + h)))
    alts = [a for _, _, a in samples if a is not None]
    mean_alt = sum(alts) / len(alts) if alts else None
    ref = reference or (math.degrees(lat), mean_lon, mean_alt)
    ref_alt = ref[2] if ref[2] is not None else mean_alt
    d = [enu((ref[0], ref[1], ref_alt or 0), (la, lo, a if a is not None else (ref_alt or 0))) for la, lo, a in samples]
    horizontal = [math.hypot(e, n) for e, n, _ in d]
    vertical = [u for (_, _, u), (_, _, a) in zip(d, samples) if a is not None]
    sigma = lambda v: math.sqrt(max(0.0, sum(x * x for x in v) / len(v) - (sum(v) / len(v)) ** 2))
    return {
        "accuracy": {
            "samples": len(samples),
            "cep50_m": quantile(horizontal, 0.5),
            "cep95_m": quantile(horizontal, 0.95),
            "drms2_m": 2 * math.sqrt(sum(h * h for h in horizontal) / len(horizontal)),
            "sigma_e_m": sigma([e for e, _, _ in d]),
            "sigma_n_m": sigma([n for _, n, _ in d]),
            "sigma_u_m": sigma(vertical),
            "mean_lat": math.degrees(lat),
            "mean_lon": mean_lon,
            "vertical_mean_m": sum(vertical) / len(vertical),
            "vertical_95_m": quantile([abs(u) for u in vertical], 0.95),
        },
        "fix": {"epochs": len(all_epochs), "fix_epochs": fix_epochs},
        "signals": {
            "top4_cn0": sum(top4) / len(top4) if top4 else None,
            "median_used": statistics.median(used),
            "median_in_view": statistics.median(in_view),
            "median_hdop": statistics.median(hdop),
            "median_pdop": statistics.median(pdop),
        },
    }


class MonitorStatistics(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="satlook-monitor-statistics-")
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.dir, "config"), LANG="C.UTF-8")
        self.sim = subprocess.Popen([SIM, "--baud", "115200", "--rate", "10", "--ttff", "1", "--static",
                                     "--noise-m", "3", "--seed", "7"], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True, env=self.env)
        self.device = self.sim.stdout.readline().strip()

    def tearDown(self):
        self.sim.terminate()
        self.sim.wait(timeout=10)
        self.sim.stdout.close()
        shutil.rmtree(self.dir)

    def monitor(self, name, *extra):
        record = os.path.join(self.dir, name + ".nmea")
        r = subprocess.run([MONITOR, "--baud", "115200", "--report", "--record", record, "--seconds", "6", *extra,
                            self.device], capture_output=True, text=True, timeout=60, env=self.env)
        self.assertEqual(r.returncode, 0, r.stderr)
        summary = [json.loads(l) for l in r.stdout.splitlines() if '"msg":"summary"' in l]
        self.assertEqual(len(summary), 1, r.stdout[-2000:])
        with open(record, "rb") as f:
            return summary[0], epochs(sentences(f.read()))

    def assertFigures(self, summary, expected):
        for group, values in expected.items():
            for key, value in values.items():
                with self.subTest(figure=f"{group}.{key}"):
                    got = summary[group][key]
                    tolerance = 1e-8 if key.startswith("mean_l") else 0.0011 if key.endswith("_m") else 0.0051
                    self.assertAlmostEqual(got, value, delta=tolerance)

    def test_figures_against_the_mean_equal_those_of_the_recording(self):
        summary, recorded = self.monitor("mean")
        expected = figures(recorded)
        self.assertGreater(expected["accuracy"]["samples"], 30)
        self.assertEqual(summary["accuracy"]["reference"], "mean")
        self.assertFigures(summary, expected)

    def test_figures_against_a_given_reference_equal_those_of_the_recording(self):
        _, first = self.monitor("first")
        mean = figures(first)["accuracy"]
        # Thirty metres or so north of where the receiver stands, 5 m above it.
        reference = (mean["mean_lat"] + 0.0003, mean["mean_lon"], 50.0)
        summary, recorded = self.monitor("given", "--all-systems", "--reference", "%.9f,%.9f,%.1f" % reference)
        expected = figures(recorded, reference)
        self.assertEqual(summary["accuracy"]["reference"], "given")
        self.assertGreater(expected["accuracy"]["cep50_m"], 25)
        self.assertFigures(summary, expected)


if __name__ == "__main__":
    args = sys.argv[1:]
    split = args.index("--") if "--" in args else len(args)
    MONITOR, SIM = args[:split][:2]
    unittest.main(argv=[sys.argv[0]] + args[split + 1:])
