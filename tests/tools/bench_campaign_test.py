#!/usr/bin/env python3
"""satlook-bench against simulated receivers: a campaign over three receivers of different
families, start times, noise and signal strength, beside one that vanishes and one that never
answers; its recordings analysed again; a campaign ended by SIGINT; and bad command lines.

Usage: bench_campaign_test.py BENCH SIM [-- unittest arguments]
"""
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

BENCH = SIM = None
RATE = 5  # epochs per second: one epoch is 0.2 s

# family, family named on the command line, cold/warm/hot seconds to a fix, noise (m), C/N0 offset
RECEIVERS = [
    ("sirf", True, (2.0, 1.4, 0.6), 1.0, 4),
    ("mtk", False, (3.0, 2.0, 1.0), 3.0, 0),
    ("ubx", False, (2.4, 1.0, 0.8), 6.0, -4),
]


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def receivers_without_problems(results):
    return [{k: v for k, v in r.items() if k != "problems"} for r in results["receivers"]]


class ResettingServer:
    """A loopback TCP source that passes on what a simulated receiver sends: its first connection
    is reset after a second, later ones are served until the server stops."""

    def __init__(self, device):
        self.fd = os.open(device, os.O_RDONLY | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.listener.settimeout(0.1)
        self.port = self.listener.getsockname()[1]
        self.stop = False
        self.connections = 0
        self.thread = threading.Thread(target=self.serve)
        self.thread.start()

    def serve(self):
        while not self.stop:
            try:
                client, _ = self.listener.accept()
            except socket.timeout:
                continue
            self.connections += 1
            end = time.monotonic() + 1 if self.connections == 1 else None
            try:
                while not self.stop and (end is None or time.monotonic() < end):
                    client.sendall(os.read(self.fd, 4096))
            except OSError:
                pass
            if self.connections == 1:
                client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            client.close()

    def close(self):
        self.stop = True
        self.thread.join()
        self.listener.close()
        os.close(self.fd)


class Campaign(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="satlook-bench-test-")
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.dir, "config"), LANG="C.UTF-8")
        self.sims = []

    def tearDown(self):
        for sim in self.sims:
            if sim.poll() is None:
                sim.terminate()
            sim.wait(timeout=10)
            sim.stdout.close()
        shutil.rmtree(self.dir)

    def sim(self, name, *options):
        link = os.path.join(self.dir, name)
        sim = subprocess.Popen([SIM, "--baud", "115200", "--rate", str(RATE), "--static", "--link", link,
                                *options], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               env=self.env)
        self.sims.append(sim)
        self.assertEqual(sim.stdout.readline().strip(), link)
        return link

    def bench(self, *args, **popen):
        return subprocess.Popen([BENCH, "--baud", "115200", *args], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=self.env, **popen)

    def test_three_receivers_a_vanishing_and_a_silent_one(self):
        sources = []
        for seed, (family, named, ttff, noise, cn0) in enumerate(RECEIVERS, 1):
            link = self.sim(family, "--family", family, "--ttff", str(ttff[0]), "--warm-ttff", str(ttff[1]),
                            "--hot-ttff", str(ttff[2]), "--noise-m", str(noise), "--cn0-offset", str(cn0),
                            "--seed", str(seed))
            sources.append(family + "@" + link if named else link)
        gone = self.sim("gone", "--family", "ubx", "--ttff", "1", "--unplug-after", "12")
        silent = self.sim("silent", "--family", "mtk", "--silent-after", "0")
        out = os.path.join(self.dir, "out")
        bench = self.bench("--starts", "cold,warm,hot", "--runs", "3", "--hold", "1.5", "--timeout", "5",
                           "--out", out, *sources, gone, silent)
        stdout, stderr = bench.communicate(timeout=600)
        # Two receivers did not fix in every run.
        self.assertEqual(bench.returncode, 1, stderr)
        self.assertIn("run 3/3 hot", stderr)
        with open(os.path.join(out, "results.json")) as f:
            results = json.load(f)
        self.assertEqual(results["campaign"]["starts"], ["cold", "warm", "hot"])
        self.assertFalse(results["campaign"]["interrupted"])
        by_source = {r["source"]: r for r in results["receivers"]}
        self.assertEqual(len(by_source), 5)

        epoch_ms = 1000 / RATE
        cep50 = []
        for (family, named, ttff, noise, cn0), source in zip(RECEIVERS, sources):
            r = by_source[source.split("@")[-1]]
            self.assertEqual(r["family"], family)
            self.assertEqual(r["reset"], "named" if named else "recognised")
            for kind, seconds in zip(("cold", "warm", "hot"), ttff):
                figures = r["ttff_ms"][kind]
                self.assertEqual(figures["failures"], 0, (family, kind, figures))
                self.assertEqual(len(figures["runs"]), 3)
                self.assertLessEqual(abs(figures["median"] - seconds * 1000), epoch_ms + 500,
                                     (family, kind, figures))
                self.assertEqual(r["by_start"][kind]["fix"]["fix_epochs"] > 0, True)
            self.assertFalse(r["problems"], r["problems"])
            self.assertGreater(r["accuracy"]["samples"], 0)
            self.assertTrue(r["plots"]["deviations_m"] and r["plots"]["cn0"] and r["plots"]["sky"]["cells"])
            self.assertEqual(len(r["plots"]["resets_s"]), 9)
            cep50.append(r["accuracy"]["cep50_m"])
        # Accuracy ranks as the noise does.
        self.assertEqual(cep50, sorted(cep50), cep50)
        # The vanished receiver fixed at first, then failed; the silent one never did.
        runs_gone = by_source[gone]["ttff_ms"]["cold"]["runs"]
        self.assertIsNotNone(runs_gone[0])
        self.assertIn(None, by_source[gone]["ttff_ms"]["hot"]["runs"])
        self.assertTrue(any("cannot open" in p["text"] or "no data" in p["text"]
                            for p in by_source[gone]["problems"]), by_source[gone]["problems"])
        silent_figures = by_source[silent]["ttff_ms"]
        self.assertTrue(all(run is None for kind in silent_figures.values() for run in kind["runs"]),
                        silent_figures)
        self.assertTrue(any("no data" in p["text"] for p in by_source[silent]["problems"]))

        with open(os.path.join(out, "report.html"), encoding="utf-8") as f:
            report = f.read()
        for source in [gone, silent] + [s.split("@")[-1] for s in sources]:
            self.assertIn(source, report)
        self.assertIn("no data", report)

        # The recordings give the same figures again.
        analyze = subprocess.run([BENCH, "analyze", os.path.join(out, "recordings")], capture_output=True,
                                 text=True, env=self.env, timeout=120)
        self.assertEqual(analyze.returncode, 0, analyze.stderr)
        replayed = json.loads(analyze.stdout)
        live = receivers_without_problems(results)
        again = receivers_without_problems(replayed)
        self.assertEqual(sorted(live, key=lambda r: r["source"]), sorted(again, key=lambda r: r["source"]))

        self.render_in_chromium(os.path.join(out, "report.html"))

    def test_limits_names_problems_and_every_satellite(self):
        # Three receivers on one roof (one seed, one place), one of them 3 dB weaker and one walking.
        place = ["--seed", "11", "--position", "48.5,11.25,500", "--family", "ubx", "--ttff", "0.6"]
        left = self.sim("left", *place)
        right = self.sim("right", *place, "--cn0-offset", "-3")
        walker = self.sim("walker", *place, "--walk", "10")
        out = os.path.join(self.dir, "out")
        bench = self.bench("--starts", "cold", "--runs", "1", "--hold", "2", "--timeout", "5",
                           "--reference", "48.5,11.25", "--limit", "ttff_cold_median_s<=4",
                           "--limit", "cep50_m<=0.5", "--note", "left=on the =roof", "--out", out,
                           "left=" + left, "right=ubx@" + right, "walker=" + walker)
        stdout, stderr = bench.communicate(timeout=120)
        # The walker misses a limit and moved: complete with problems.
        self.assertEqual(bench.returncode, 1, stderr)
        self.assertIn("walker: fail: cep50_m", stderr)
        self.assertIn("walker: the hold of run 1 cold: the receiver moved", stderr)
        self.assertIn("walker: moving: accuracy figures describe the track, not the receiver", stderr)
        with open(os.path.join(out, "results.json")) as f:
            results = json.load(f)
        self.assertEqual(results["campaign"]["limits"], ["ttff_cold_median_s<=4", "cep50_m<=0.5"])
        by_name = {r["name"]: r for r in results["receivers"]}
        self.assertEqual(by_name["left"]["note"], "on the =roof")
        self.assertEqual(by_name["left"]["verdict"], {"pass": True, "missed": []})
        self.assertEqual(by_name["right"]["verdict"], {"pass": True, "missed": []})
        self.assertFalse(by_name["walker"]["verdict"]["pass"])
        self.assertEqual([m["limit"] for m in by_name["walker"]["verdict"]["missed"]], ["cep50_m<=0.5"])
        self.assertFalse(by_name["left"]["problems"], by_name["left"]["problems"])
        self.assertTrue(any("moved" in p["text"] for p in by_name["walker"]["problems"]))

        # One sky: every satellite is seen by all three, the weaker receiver about 3 dB behind.
        per_satellite = results["per_satellite"]
        self.assertGreaterEqual(len(per_satellite["satellites"]), 4)
        self.assertEqual(per_satellite["seen_by_one"], [])
        names = [r["name"] for r in results["receivers"]]
        for row in per_satellite["satellites"]:
            cn0 = dict(zip(names, row["cn0"]))
            self.assertAlmostEqual(cn0["left"] - cn0["right"], 3, delta=0.5, msg=row)
            self.assertAlmostEqual(row["behind_best_db"][names.index("right")], 3, delta=0.5, msg=row)

        # The same recordings against a reference 11 km off: a problem of its own for each.
        far = subprocess.run([BENCH, "analyze", "--reference", "48.6,11.25", os.path.join(out, "recordings")],
                             capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(far.returncode, 1, far.stderr)
        for receiver in json.loads(far.stdout)["receivers"]:
            self.assertTrue(any("the reference is" in p["text"] and "from the mean of the fixes" in p["text"]
                                for p in receiver["problems"]), receiver["problems"])

        # The CSV: a row per receiver, run and start kind, with the verdicts; the note made harmless.
        csv_path = os.path.join(self.dir, "figures.csv")
        report = subprocess.run([BENCH, "report", os.path.join(out, "results.json"), "-o",
                                 os.path.join(self.dir, "again.html"), "--csv", csv_path],
                                capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(report.returncode, 0, report.stderr)
        import csv
        with open(csv_path, newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([(r["name"], r["run"], r["start"]) for r in rows],
                         [("left", "1", "cold"), ("right", "1", "cold"), ("walker", "1", "cold")])
        self.assertEqual([r["verdict"] for r in rows], ["pass", "pass", "fail: cep50_m<=0.5"])
        self.assertEqual(rows[0]["note"], "on the =roof")
        self.assertEqual(rows[0]["cep50_m"], "0")

        # The page, as a browser lays it out: names in the headings, verdicts, the satellites.
        dom = self.dom_in_chromium(os.path.join(out, "report.html"))
        if dom is not None:
            for text in ("#1 left", "#3 walker", ">pass<", "fail: cep50_m&lt;=0.5 (is ", "Every satellite compared",
                         "vertical 95 %", "CEP50 after cold starts", "on the =roof", left):
                self.assertIn(text, dom)

    def dom_in_chromium(self, report):
        chromium = shutil.which("chromium")
        if not chromium:
            print("chromium is not installed: the report is not rendered", file=sys.stderr)
            return None
        home = os.path.join(self.dir, "chromium-dom-home")
        os.makedirs(home)
        run = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + home,
                              "--dump-dom", "file://" + report], env=dict(self.env, HOME=home),
                             capture_output=True, text=True, timeout=180)
        self.assertIn("</html>", run.stdout)
        return run.stdout

    def render_in_chromium(self, report):
        chromium = shutil.which("chromium")
        if not chromium:
            print("chromium is not installed: the report is not rendered", file=sys.stderr)
            return
        png = os.path.join(self.dir, "report.png")
        home = os.path.join(self.dir, "chromium-home")
        os.makedirs(home)
        subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + home,
                        "--window-size=1600,2000", "--screenshot=" + png, "file://" + report],
                       env=dict(self.env, HOME=home), capture_output=True, timeout=180)
        self.assertTrue(os.path.exists(png))
        deviation = subprocess.run(["convert", png, "-format", "%[fx:standard_deviation]", "info:"],
                                   capture_output=True, text=True, timeout=60)
        self.assertGreater(float(deviation.stdout), 0.01, "the rendered report is blank")

    def test_failed_sources_are_named_and_taken_back(self):
        # A pseudo-terminal whose far end closes, and comes back at the same link; a TCP source
        # whose first connection is reset by its peer.
        link = self.sim("pty", "--family", "mtk", "--ttff", "0", "--hot-ttff", "0.4", "--unplug-after", "4")
        server = ResettingServer(self.sim("behind-tcp", "--family", "mtk", "--ttff", "0"))
        self.addCleanup(server.close)
        tcp = "tcp://127.0.0.1:%d" % server.port
        out = os.path.join(self.dir, "out")
        bench = self.bench("--starts", "hot", "--runs", "12", "--hold", "1", "--timeout", "3", "--out", out,
                           "mtk@" + link, "mtk@" + tcp)
        self.sims[0].wait(timeout=30)
        self.sim("pty", "--family", "mtk", "--ttff", "0", "--hot-ttff", "0.4")
        stdout, stderr = bench.communicate(timeout=300)
        with open(os.path.join(out, "results.json")) as f:
            results = json.load(f)
        by_source = {r["source"]: r for r in results["receivers"]}
        texts = {source: [p["text"] for p in by_source[source]["problems"]] for source in (link, tcp)}
        self.assertIn("cannot read: %s: Input/output error: opening it again" % link, texts[link])
        self.assertIn("cannot read: Connection reset by peer: opening it again", texts[tcp])
        self.assertEqual(server.connections, 2)
        # Both were taken back: the receiver behind the link fixed in its last run, and the last
        # step's recordings of both hold sentences.
        self.assertIsNotNone(by_source[link]["ttff_ms"]["hot"]["runs"][-1], texts[link])
        recordings = os.path.join(out, "recordings")
        for folder in os.listdir(recordings):
            with open(os.path.join(recordings, folder, "run12-hot.nmea"), "rb") as f:
                self.assertIn(b"$G", f.read(), folder)

    def test_sigint_writes_partial_results(self):
        link = self.sim("one", "--family", "mtk", "--ttff", "1", "--hot-ttff", "0.5")
        out = os.path.join(self.dir, "out")
        bench = self.bench("--runs", "50", "--hold", "1", "--timeout", "5", "--out", out, link)
        # Interrupted once the first warm start began: the cold start is done.
        wait_until(lambda: os.path.isdir(os.path.join(out, "recordings")) and
                   any(os.path.exists(os.path.join(root, "run1-warm.nmea"))
                       for root, _, _ in os.walk(os.path.join(out, "recordings"))), 60, "the first warm start")
        bench.send_signal(signal.SIGINT)
        stdout, stderr = bench.communicate(timeout=30)
        self.assertEqual(bench.returncode, 1, stderr)
        self.assertIn("interrupted", stderr)
        with open(os.path.join(out, "results.json")) as f:
            results = json.load(f)
        self.assertTrue(results["campaign"]["interrupted"])
        cold = results["receivers"][0]["ttff_ms"]["cold"]
        self.assertEqual(len(cold["runs"]), 1)
        self.assertIsNotNone(cold["runs"][0])
        self.assertTrue(os.path.exists(os.path.join(out, "report.html")))

    def test_bad_command_lines(self):
        cases = [
            ([], "no source given"),
            (["--runs", "0", "x"], "--runs"),
            (["--starts", "cold,cold", "x"], "--starts"),
            (["--reset", "garmin", "x"], "--reset"),
            (["--hold", "-1", "x"], "--hold"),
            (["--reference", "91,0", "x"], "--reference"),
            (["a", "a"], "named twice"),
            (["x=a", "x=b"], "two receivers are named x"),
            (["--note", "y=hi", "x=a"], "no receiver is named y"),
            (["--limit", "cep50_m<2", "x"], "--limit"),
            (["--limit", "speed<=2", "x"], "unknown figure"),
            (["--limit", "cep50_m<=fast", "x"], "no number"),
            (["--interference", "loudness=3", "x"], '--interference: unknown interference setting "loudness"'),
            (["analyze", "--interference", "min_signals=2.5", "x"], "is not a whole number"),
            (["--bogus", "x"], "--bogus"),
            (["analyze"], "no recording given"),
            (["report"], ""),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = subprocess.run([BENCH, *args], capture_output=True, text=True, env=self.env, timeout=30)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(message, run.stderr)

    def test_an_existing_campaign_is_not_overwritten(self):
        out = os.path.join(self.dir, "out")
        os.makedirs(out)
        with open(os.path.join(out, "results.json"), "w") as f:
            f.write("{}")
        run = subprocess.run([BENCH, "--out", out, "/dev/null"], capture_output=True, text=True, env=self.env,
                             timeout=30)
        self.assertEqual(run.returncode, 1)
        self.assertIn("holds a campaign's results already", run.stderr)
        with open(os.path.join(out, "results.json")) as f:
            self.assertEqual(f.read(), "{}")


if __name__ == "__main__":
    args = sys.argv[1:]
    split = args.index("--") if "--" in args else len(args)
    BENCH, SIM = args[:split][:2]
    unittest.main(argv=[sys.argv[0]] + args[split + 1:])
