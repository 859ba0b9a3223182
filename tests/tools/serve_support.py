"""What the tests of satlook-monitor --serve share: a simulator and a monitor serving it, plain HTTP
requests on loopback (never through a proxy), and headless Chromium driven over its DevTools pipe."""
import base64
import http.client
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time


def wait_for(condition, seconds, what):
    """Polls condition until it gives a true value, which it returns; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class Station:
    """A simulator on a pseudo-terminal at 10 Hz and a monitor reading it with --serve on a free
    loopback port. Its stdout lines are collected with their arrival time."""

    def __init__(self, monitor, sim, sim_args=(), monitor_args=()):
        self.sim = subprocess.Popen([sim, "--baud", "115200", "--rate", "10", "--ttff", "1", *sim_args],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        device = self.sim.stdout.readline().strip()
        self.monitor = subprocess.Popen([monitor, "--baud", "115200", "--serve", "0", *monitor_args, device],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = []  # (monotonic time, line)
        self.stderr = []
        self._readers = [threading.Thread(target=self._collect, daemon=True),
                         threading.Thread(target=self._collect_stderr, daemon=True)]
        for reader in self._readers:
            reader.start()
        try:
            where = wait_for(lambda: next((m for line in self.stderr for m in [re.search(
                r"serving the live page at http://127\.0\.0\.1:(\d+)/", line)] if m), None), 10,
                "the monitor to say where it serves")
            self.port = int(where.group(1))
            wait_for(lambda: self.get("/api/snapshot")[0] == 200, 10, "the first snapshot")
        except Exception:
            self.close()
            raise

    def _collect(self):
        for line in self.monitor.stdout:
            self.lines.append((time.monotonic(), line))

    def _collect_stderr(self):
        for line in self.monitor.stderr:
            self.stderr.append(line)

    def get(self, path, method="GET", timeout=5):
        """(status, headers, body) of one request."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request(method, path)
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def snapshot(self):
        return json.loads(self.get("/api/snapshot")[2])

    def rss_kib(self):
        with open(f"/proc/{self.monitor.pid}/status") as status:
            return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))

    def close(self):
        for process in (self.monitor, self.sim):
            process.terminate()
        for process in (self.monitor, self.sim):
            process.wait(10)
        for reader in self._readers:
            reader.join(10)
        for stream in (self.sim.stdout, self.monitor.stdout, self.monitor.stderr):
            stream.close()


class Browser:
    """Headless Chromium over --remote-debugging-pipe: commands on its fd 3, answers on its fd 4."""

    def __init__(self, chromium):
        self.profile = tempfile.mkdtemp(prefix="satlook-chromium-")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        command = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
                   "--no-proxy-server", "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--disable-default-apps", "--disable-extensions",
                   # any name but loopback resolves to nothing
                   "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "--remote-debugging-pipe",
                   "--user-data-dir=" + self.profile, "about:blank"]
        self.process = subprocess.Popen(
            ["bash", "-c", 'exec "$@" 3<&%d 4>&%d' % (to_browser_read, from_browser_write), "bash", *command],
            pass_fds=(to_browser_read, from_browser_write), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Network", "Log", "Runtime"):
            self.call(domain + ".enable", session=True)

    def _read_message(self):
        while b"\0" not in self._buffer:
            chunk = os.read(self._from_browser, 65536)
            if not chunk:
                raise AssertionError("chromium went away")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=False, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._read_message()
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise AssertionError(f"{method}: {answer['error']}")
                return answer["result"]
            self.events.append(answer)

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True)["result"].get(
            "value")

    def size(self, width, height, mobile=False):
        self.call("Emulation.setDeviceMetricsOverride", session=True, width=width, height=height,
                  deviceScaleFactor=1, mobile=mobile)

    def screenshot(self):
        """PNG bytes of the whole page."""
        height = self.evaluate("document.documentElement.scrollHeight")
        return base64.b64decode(self.call("Page.captureScreenshot", session=True, format="png", captureBeyondViewport=True,
                                          clip={"x": 0, "y": 0, "width": self.evaluate("innerWidth"),
                                                "height": height, "scale": 1})["data"])

    def requested_urls(self):
        return [e["params"]["request"]["url"] for e in self.events if e.get("method") == "Network.requestWillBeSent"]

    def log_entries(self):
        return [e["params"]["entry"]["text"] for e in self.events if e.get("method") == "Log.entryAdded"]

    def close(self):
        os.close(self._to_browser)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)
