#!/usr/bin/env python3
"""satlook-monitor --serve under Debian's Prometheus: /metrics passes `promtool check metrics`, the
shipped rule file passes `promtool check rules`, and a Prometheus on loopback scraping two stations,
one of them jammed, finds both stations' series, the jammed one's interference state raised and the
shipped jamming alert firing (held for 2 s here instead of 30 s).

Usage: monitor_serve_prometheus_test.py MONITOR SIM RULES [-- unittest arguments]
"""
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
from urllib.parse import quote

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import Station, wait_for  # noqa: E402

MONITOR = SIM = RULES = None

# Two systems on two bands at 20 Hz, standing still; the watch's times shortened.
SKY = ["--seed", "2", "--static", "--systems", "gps,galileo", "--signals", "l1,l5", "--rate", "20", "--ttff", "0.4"]
JAM = ["--jam", "3,100000,12,l1"]
WATCH = ["--all-systems", "--interference", "open_seconds=0.1", "--interference", "clear_seconds=0.4"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Prometheus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.promtool, cls.prometheus = shutil.which("promtool"), shutil.which("prometheus")
        if not cls.promtool or not cls.prometheus:
            raise unittest.SkipTest("prometheus is not installed (Debian package prometheus)")

    def test_shipped_rules_pass_promtool(self):
        check = subprocess.run([self.promtool, "check", "rules", RULES], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_two_stations_scraped_and_the_jamming_alert_fires(self):
        folder = tempfile.mkdtemp(prefix="satlook-prometheus-")
        stations, prometheus = [], None
        try:
            clear = Station(MONITOR, SIM, SKY, WATCH + ["--survey", os.path.join(folder, "clear.survey")])
            stations.append(clear)
            jammed = Station(MONITOR, SIM, SKY + JAM, WATCH)
            stations.append(jammed)
            for station in stations:
                check = subprocess.run([self.promtool, "check", "metrics"], input=station.get("/metrics")[2],
                                       capture_output=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
            # The survey's score is a family of the surveying station only.
            self.assertIn(b"# TYPE satlook_survey_open_sky_ratio gauge", clear.get("/metrics")[2])
            self.assertNotIn(b"satlook_survey_open_sky_ratio", jammed.get("/metrics")[2])

            rules = os.path.join(folder, "rules.yml")
            with open(RULES) as shipped, open(rules, "w") as quick:
                text = shipped.read()
                self.assertIn("for: 30s", text)
                quick.write(text.replace("for: 30s", "for: 2s"))
            config = os.path.join(folder, "prometheus.yml")
            with open(config, "w") as out:
                out.write("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                          f"rule_files: [{json.dumps(rules)}]\n"
                          "scrape_configs:\n  - job_name: satlook\n    static_configs:\n"
                          f"      - targets: ['127.0.0.1:{clear.port}', '127.0.0.1:{jammed.port}']\n")
            port = free_port()
            prometheus = subprocess.Popen(
                [self.prometheus, "--config.file=" + config, "--storage.tsdb.path=" + os.path.join(folder, "data"),
                 f"--web.listen-address=127.0.0.1:{port}"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

            def api(path):
                try:
                    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
                    connection.request("GET", "/api/v1/" + path)
                    return json.loads(connection.getresponse().read())["data"]
                except (OSError, ValueError, KeyError):
                    return None

            def query(expression):
                return (api("query?query=" + quote(expression)) or {}).get("result", [])

            def instances(expression):
                return {r["metric"]["instance"] for r in query(expression)}

            both = {f"127.0.0.1:{clear.port}", f"127.0.0.1:{jammed.port}"}
            wait_for(lambda: instances("satlook_source_up == 1") == both, 20, "both stations' series")
            wait_for(lambda: instances('satlook_cn0_median_dbhz{system="G",band="L5"}') == both, 20,
                     "both stations' C/N0")
            # The README's comparison of the stations' C/N0 with the fleet's median.
            self.assertEqual(instances('satlook_cn0_top4_mean_dbhz{system="G",band="L5"} - on() group_left() '
                                       'quantile(0.5, satlook_cn0_top4_mean_dbhz{system="G",band="L5"})'), both)
            wait_for(lambda: instances('max by (instance) (satlook_interference_state{kind="jamming"}) >= 1'), 20,
                     "the jammed station's interference state")
            self.assertEqual(instances('max by (instance) (satlook_interference_state{kind="jamming"}) >= 1'),
                             {f"127.0.0.1:{jammed.port}"})
            self.assertEqual(wait_for(lambda: instances(
                'satlook_interference_events_total{kind="jamming",level="warning"} > 0'), 20, "the jamming event"),
                {f"127.0.0.1:{jammed.port}"})
            firing = wait_for(lambda: [a for a in (api("alerts") or {}).get("alerts", [])
                                       if a["state"] == "firing" and a["labels"]["alertname"] == "SatlookJamming"],
                              20, "the jamming alert")
            self.assertEqual([a["labels"]["instance"] for a in firing], [f"127.0.0.1:{jammed.port}"])
        finally:
            if prometheus:
                prometheus.terminate()
                prometheus.wait(10)
            for station in stations:
                station.close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    MONITOR, SIM, RULES = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
