#!/usr/bin/env python3
"""satlook-bench, its analyze and report against hostile input and a hostile system: header values
out of range, device nodes and FIFOs where files go, a file size limit standing in for a full
disk, a folder held by another campaign or not writable, a hang-up, and results files that are
empty.

Usage: bench_robustness_test.py BENCH SIM RESULTS_FIXTURE [-- unittest arguments]
"""
import fcntl
import json
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

BENCH = SIM = FIXTURE = None
HEADER = {"satlook_bench_times": 1, "source": "/dev/ttyUSB0", "family": "sirf", "reset": "named", "run": 1,
          "start": "cold", "at_ms": 0, "reset_sent": True, "hold_ms": 1000, "timeout_ms": 60000,
          "reference": None}


def file_size_limit(limit):
    """For a child: writes past `limit` bytes fail with EFBIG, as on a full disk."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class Robustness(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="satlook-bench-robust-")
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.dir, "config"), LANG="C.UTF-8")
        self.sims = []

    def tearDown(self):
        for sim in self.sims:
            if sim.poll() is None:
                sim.terminate()
            sim.wait(timeout=10)
            sim.stdout.close()
        for root, dirs, _ in os.walk(self.dir):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.dir)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def run_bench(self, *args, limit=None, timeout=60):
        return subprocess.run([BENCH, *args], capture_output=True, text=True, env=self.env, timeout=timeout,
                              preexec_fn=file_size_limit(limit) if limit is not None else None)

    def sim(self, name):
        link = self.path(name)
        sim = subprocess.Popen([SIM, "--baud", "115200", "--rate", "5", "--static", "--link", link, "--family",
                                "sirf", "--ttff", "0.6", "--hot-ttff", "0.4"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self.env)
        self.sims.append(sim)
        self.assertEqual(sim.stdout.readline().strip(), link)
        return link

    def recordings(self, *headers):
        folder = self.path("m")
        os.makedirs(folder, exist_ok=True)
        for name, header in zip("abcdef", headers):
            open(os.path.join(folder, name + ".nmea"), "w").close()
            with open(os.path.join(folder, name + ".nmea.times"), "w") as f:
                f.write((header if isinstance(header, str) else json.dumps(header)) + "\n")
        return folder

    def test_header_values_out_of_range_are_refused(self):
        cases = [
            ("run", 2147483647), ("run", 20000000), ("run", -1), ("run", 1.5), ("at_ms", -5), ("hold_ms", 1e300),
            ("reference", {"lat": 91, "lon": 0, "alt": None}), ("reference", {"lat": 0, "lon": 540, "alt": None}),
            ("reference", {"lat": 0, "lon": 0, "alt": 1e308}), ("reference", {"lat": "text", "lon": 0}),
            ("reference", "here"),
        ]
        for key, value in cases:
            with self.subTest(key=key, value=value):
                shutil.rmtree(self.path("m"), ignore_errors=True)
                folder = self.recordings(HEADER, dict(HEADER, **{key: value}))
                run = self.run_bench("analyze", folder, timeout=30)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn("b.nmea.times", run.stderr)
                self.assertIn('"%s"' % key, run.stderr)
                self.assertEqual(run.stdout, "")
        with self.subTest("in range"):
            shutil.rmtree(self.path("m"))
            folder = self.recordings(HEADER, dict(HEADER, run=2, reference={"lat": 48.1, "lon": 11.5, "alt": 500}))
            run = self.run_bench("analyze", folder, timeout=30)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(json.loads(run.stdout)["campaign"]["runs"], 2)

    def test_only_regular_files_are_read_or_replaced(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        os.symlink("/dev/zero", self.path("zero.nmea"))
        for source in (fifo, self.path("zero.nmea")):
            with self.subTest(analyze=source):
                run = self.run_bench("analyze", source, timeout=30)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn("not a regular file", run.stderr)
            with self.subTest(report=source):
                run = self.run_bench("report", source, "-o", self.path("r.html"), timeout=30)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn("not a regular file", run.stderr)
        for target in (fifo, self.path("zero.nmea"), "/dev/full"):
            with self.subTest(report_to=target):
                before = os.lstat(target)
                run = self.run_bench("report", FIXTURE, "-o", target, timeout=30)
                self.assertEqual(run.returncode, 3, run.stderr)
                self.assertIn("not a regular file", run.stderr)
                after = os.lstat(target)
                self.assertEqual((after.st_mode, after.st_ino), (before.st_mode, before.st_ino))

    def test_the_report_is_bounded_and_clean(self):
        with open(FIXTURE) as f:
            fixture = json.load(f)
        receiver = fixture["receivers"][0]
        kinds = ["kind%d" % k for k in range(12)]
        # 300 receivers with 12 start kinds each; the first few with long texts, many problems and
        # a plot of more points than any campaign keeps.
        def hostile(i):
            r = dict({k: v for k, v in receiver.items() if k != "plots"}, source="/dev/tty\u0000\u001b[2J\u202e%d" % i,
                     ttff_ms={k: {"runs": [1000 + i], "min": 1000, "median": 1000, "p90": 1000, "max": 1000,
                                  "failures": 0} for k in kinds})
            if i < 3:
                r.update(identity="x" * 100000, problems=[{"at_s": 1, "text": "\u001b]0;title\u0007"}] * 500,
                         plots=dict(receiver["plots"], deviations_m=[[j % 7, j % 5] for j in range(20000)]))
            return r
        many = dict(fixture, receivers=[hostile(i) for i in range(300)])
        results = self.path("many.json")
        with open(results, "w") as f:
            json.dump(many, f)
        run = self.run_bench("report", results, "-o", self.path("r.html"), timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(self.path("r.html"), "rb") as f:
            html = f.read()
        self.assertLess(len(html), 2 * 1024 * 1024, "results of %d bytes" % os.path.getsize(results))
        for byte in (b"\x00", b"\x1b", b"\x07", "\u202e".encode()):
            self.assertNotIn(byte, html)
        self.assertIn(b"the report shows the first 64", html)
        self.assertIn(b"the report shows the first 8", html)

    def test_empty_results_are_named_as_such(self):
        open(self.path("results.json"), "w").close()
        run = self.run_bench("report", self.path("results.json"), "-o", self.path("r.html"))
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("it is empty", run.stderr)
        self.assertNotIn("No such file", run.stderr)

    def test_a_full_disk_leaves_what_was_there(self):
        report = self.path("report.html")
        with open(report, "w") as f:
            f.write("the old report")
        small = self.path("small.json")
        with open(small, "w") as f:
            f.write('{"campaign":{},"receivers":[]}')
        # A small report (a few KB) and a large one, each past the limit.
        for results, limit in ((small, 1000), (FIXTURE, 0), (FIXTURE, 4096)):
            with self.subTest(results=results, limit=limit):
                run = self.run_bench("report", results, "-o", report, limit=limit)
                self.assertEqual(run.returncode, 3, run.stderr)
                self.assertIn("report.html: cannot write it", run.stderr)
                with open(report) as f:
                    self.assertEqual(f.read(), "the old report")
                self.assertEqual(sorted(os.listdir(self.dir)), ["report.html", "small.json"])

        # Results of analyze that do not fit: nothing half written.
        recordings = self.recordings(HEADER)
        analyzed = self.path("analyzed")
        run = self.run_bench("analyze", "--out", analyzed, recordings, limit=300)
        self.assertEqual(run.returncode, 3, run.stderr)
        self.assertIn("results.json: cannot write it", run.stderr)
        self.assertEqual(os.listdir(analyzed), [".satlook-bench.lock"])

        # A campaign whose results do not fit: it says what was lost and leaves no empty file.
        out = self.path("full")
        os.makedirs(out)
        with open(os.path.join(out, "notes.txt"), "w") as f:
            f.write("mine")
        run = self.run_bench("--runs", "1", "--starts", "cold", "--timeout", "0.5", "--hold", "0", "--out", out,
                             "/dev/null", limit=200)
        self.assertEqual(run.returncode, 3, run.stderr)
        self.assertIn("results.json: cannot write it", run.stderr)
        self.assertIn("results not kept whole", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "results.json")))
        with open(os.path.join(out, "notes.txt")) as f:
            self.assertEqual(f.read(), "mine")

    def test_a_recording_that_lost_bytes_fails_the_campaign(self):
        link = self.sim("one")
        out = self.path("out")
        run = self.run_bench("--baud", "115200", "--runs", "1", "--starts", "cold", "--hold", "1", "--timeout", "5",
                             "--out", out, link, limit=3000, timeout=120)
        self.assertEqual(run.returncode, 3, run.stderr)
        self.assertIn("recording lost", run.stderr)

    def test_a_folder_with_results_or_in_use_is_refused(self):
        campaign = self.path("c")
        os.makedirs(os.path.join(campaign, "recordings"))
        with open(os.path.join(campaign, "results.json"), "w") as f:
            f.write('{"campaign":{"started":"2026-01-01T00:00:00Z","interrupted":true}}')
        open(os.path.join(campaign, "recordings", "a.nmea"), "w").close()
        run = self.run_bench("analyze", "--out", campaign, os.path.join(campaign, "recordings"))
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("holds a campaign's results already", run.stderr)
        with open(os.path.join(campaign, "results.json")) as f:
            self.assertIn('"interrupted":true', f.read())

        busy = self.path("busy")
        os.makedirs(busy)
        with open(os.path.join(busy, ".satlook-bench.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            for args in (["--out", busy, "/dev/null"], ["analyze", "--out", busy, os.path.join(campaign, "recordings")]):
                with self.subTest(args=args):
                    run = self.run_bench(*args)
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertIn("in use by another campaign", run.stderr)
        self.assertEqual(os.listdir(busy), [".satlook-bench.lock"])

    def test_a_read_only_folder_is_refused_at_once(self):
        if os.geteuid() == 0:
            self.skipTest("root writes into read-only folders")
        out = self.path("ro")
        os.makedirs(out)
        os.chmod(out, 0o555)
        started = time.monotonic()
        run = self.run_bench("--runs", "50", "--out", out, "/dev/null")
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("cannot write in " + out, run.stderr)
        self.assertLess(time.monotonic() - started, 10, "refused only after the campaign")

    def test_a_hang_up_ends_the_campaign_in_order(self):
        link = self.sim("one")
        out = self.path("out")
        bench = subprocess.Popen([BENCH, "--baud", "115200", "--runs", "50", "--hold", "1", "--timeout", "5",
                                  "--out", out, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 env=self.env)
        wait_until(lambda: any(f.endswith("run1-cold.nmea") for _, _, files in os.walk(out) for f in files), 60,
                   "the first start")
        bench.send_signal(signal.SIGHUP)
        _, stderr = bench.communicate(timeout=30)
        self.assertEqual(bench.returncode, 1, stderr)
        with open(os.path.join(out, "results.json")) as f:
            self.assertTrue(json.load(f)["campaign"]["interrupted"])
        self.assertTrue(os.path.exists(os.path.join(out, "report.html")))


if __name__ == "__main__":
    args = sys.argv[1:]
    split = args.index("--") if "--" in args else len(args)
    BENCH, SIM, FIXTURE = args[:split][:3]
    unittest.main(argv=[sys.argv[0]] + args[split + 1:])
