#!/usr/bin/env python3
"""The live page of satlook-monitor --serve in headless Chromium, from a monitor reading the simulator
replaying a capture whose receiver names itself with a script tag.

Usage: monitor_serve_browser_test.py MONITOR SIM CAPTURE [-- unittest arguments]
"""
import functools
import json
import os
import shutil
import sys
import tempfile
import unittest
from urllib.parse import urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import Browser, Station, wait_for  # noqa: E402

MONITOR = SIM = CAPTURE = None
IDENTITY = "<script>document.title='owned'</script>"


def sentence(body):
    checksum = functools.reduce(lambda x, c: x ^ ord(c), body, 0)
    return f"${body}*{checksum:02X}\r\n".encode()


class LivePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.chromium = shutil.which("chromium")
        if not cls.chromium:
            raise unittest.SkipTest("chromium is not installed (Debian package chromium)")
        cls.folder = tempfile.mkdtemp(prefix="satlook-serve-")
        replay = os.path.join(cls.folder, "named.nmea")
        with open(CAPTURE, "rb") as capture, open(replay, "wb") as out:
            out.write(sentence("PSRFTXT," + IDENTITY) + capture.read())
        cls.station = Station(MONITOR, SIM, sim_args=["--replay", replay])
        try:
            cls.browser = Browser(cls.chromium)
        except Exception:
            cls.station.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.station.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def page_satellites(self):
        return self.browser.evaluate(
            "[...document.querySelectorAll('#sky [data-satellite]')].map(e => e.dataset.satellite)")

    def test_page_shows_the_receiver_and_changes(self):
        browser = self.browser
        url = f"http://127.0.0.1:{self.station.port}/"
        browser.size(360, 800, mobile=True)
        browser.call("Page.navigate", session=True, url=url)
        shown = wait_for(self.page_satellites, 10, "satellites on the page")
        identity = wait_for(lambda: browser.evaluate("document.getElementById('identity').textContent") != "-" and
                            browser.evaluate("document.getElementById('identity').textContent"), 10, "the identity")

        # The satellites shown are those the monitor's records list.
        printed = set()
        for _, line in self.station.lines:
            record = json.loads(line).get("record")
            if record:
                printed |= {"G%d" % s["nPrn"] for s in record["satellites"] if s["nPrn"] > 0}
        self.assertGreaterEqual(len(shown), 3)
        self.assertLessEqual(set(shown), printed)
        # The receiver's text stays text: no script of its own ran, no element came of it.
        self.assertEqual(identity, IDENTITY)
        self.assertEqual(browser.evaluate("document.title"), "Satlook live")
        self.assertEqual(browser.evaluate("document.scripts.length"), 1)

        first = browser.screenshot()
        first_time = browser.evaluate("document.getElementById('time').textContent")
        wait_for(lambda: browser.evaluate("document.getElementById('time').textContent") != first_time, 10,
                 "the page to follow the receiver")
        self.assertNotEqual(browser.screenshot(), first)

        # Every request went to the monitor, and the page's policy refused nothing of its own.
        for requested in browser.requested_urls():
            if requested.startswith("data:"):
                continue
            self.assertEqual(urlsplit(requested).netloc, f"127.0.0.1:{self.station.port}", requested)
        self.assertFalse([t for t in browser.log_entries() if "Content Security Policy" in t])
        status, headers, body = self.station.get("/")
        self.assertIn("default-src 'none'", headers["Content-Security-Policy"])
        self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
        self.assertNotRegex(body.decode(), r"(src|href)=\"?(https?:)?//")


if __name__ == "__main__":
    MONITOR, SIM, CAPTURE = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
