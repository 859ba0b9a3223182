#!/usr/bin/env python3
"""satlook-monitor --serve against hostile clients on loopback: 100 at once, 10 that never read,
10 that send their headers a byte a second and one with a 32 MB header line. Throughout, the monitor's
records keep coming and its memory stays flat; bad requests get a 4xx.

Usage: monitor_serve_hostile_test.py MONITOR SIM [-- unittest arguments]
"""
import json
import select
import os
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import Station, wait_for  # noqa: E402

MONITOR = SIM = None

# The reader hands on the record once a second (a few lines at once); a monitor held up by the
# server would leave a longer gap.
LONGEST_RECORD_GAP_S = 2.5
# Threads and buffers may come and go; a leak per client, or a header line kept whole, would not.
RSS_GROWTH_KIB = 24 * 1024
# A header line longer than the growth allowed, so that one kept whole would show.
BIG_HEADER_BYTES = 32 << 20


def status_of(port, request, timeout=10):
    """The status code the server answers the raw request with (0 when it closed without one)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        try:
            s.sendall(request)
        except OSError:
            pass  # it may answer and close before reading everything
        answer = b""
        try:
            while b"\r\n" not in answer:
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        except OSError:
            pass
    return int(answer.split(b" ")[1]) if answer.startswith(b"HTTP/1.1 ") else 0


class HostileClients(unittest.TestCase):
    def setUp(self):
        self.station = Station(MONITOR, SIM, ["--seed", "5"])
        self.port = self.station.port
        self.stop = threading.Event()
        self.held = []  # sockets of the clients that never read or never finish
        self.dropped = []  # the slow clients the server has answered or closed

    def tearDown(self):
        self.stop.set()
        for s in self.held:
            s.close()
        self.station.close()

    def record_times(self):
        return [t for t, line in self.station.lines if '"record":' in line]

    def never_reads(self):
        s = socket.create_connection(("127.0.0.1", self.port))
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.sendall(b"GET /events HTTP/1.1\r\nHost: x\r\n\r\n")
        self.held.append(s)

    def byte_a_second(self):
        """Sends a header a byte a second until the server answers or closes; counts that in dropped."""
        s = socket.create_connection(("127.0.0.1", self.port))
        self.held.append(s)
        s.sendall(b"GET / HTTP/1.1\r\n")
        for byte in b"X-Slow: " + b"a" * 100:
            try:
                s.sendall(bytes([byte]))
                if select.select([s], [], [], 0)[0]:
                    s.recv(4096)
                    break
            except OSError:
                break
            if self.stop.wait(1):
                return
        self.dropped.append(s)

    def test_hostile_clients_leave_the_monitor_alone(self):
        wait_for(lambda: len(self.record_times()) > 4, 10, "records")
        rss_before = self.station.rss_kib()
        attack_start = time.monotonic()
        rss_peak = [rss_before]

        def sample_memory():
            while not self.stop.wait(0.02):
                rss_peak.append(self.station.rss_kib())

        sampler = threading.Thread(target=sample_memory)
        sampler.start()

        for _ in range(10):
            self.never_reads()
        slow = [threading.Thread(target=self.byte_a_second, daemon=True) for _ in range(10)]
        for t in slow:
            t.start()
        big = []
        big_thread = threading.Thread(target=lambda: big.append(
            status_of(self.port, b"GET / HTTP/1.1\r\nX-Big: " + b"a" * BIG_HEADER_BYTES + b"\r\n\r\n")))
        big_thread.start()
        answers = []

        def one_of_many():
            answers.append(self.station.get("/api/snapshot", timeout=20)[0])

        crowd = [threading.Thread(target=one_of_many) for _ in range(100)]
        for t in crowd:
            t.start()
        for t in crowd + [big_thread]:
            t.join(30)
        self.assertEqual(answers, [200] * 100)
        self.assertEqual(len(big), 1)
        self.assertIn(big[0], (400, 413, 431))

        # Bad requests, while the slow clients still hold their connections.
        for request, statuses in [
            (b"POST /api/snapshot HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}", (405,)),
            (b"PUT / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", (405,)),
            (b"DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n", (405,)),
            (b"BREW / HTTP/1.1\r\nHost: x\r\n\r\n", (400, 405)),
            (b"GET /nothing-here HTTP/1.1\r\nHost: x\r\n\r\n", (404,)),
            (b"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", (400, 404)),
            (b"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", (400, 404)),
            (b"GET /" + b"a" * 10000 + b" HTTP/1.1\r\nHost: x\r\n\r\n", (400, 414, 431)),
            (b"not http at all\r\n\r\n", (400,)),
        ]:
            self.assertIn(status_of(self.port, request), statuses, request[:40])

        # The slow clients are dropped once their time to send a request has passed; the records go on
        # meanwhile.
        wait_for(lambda: len(self.dropped) == 10, 20, "the slow clients to be dropped")
        self.stop.set()
        sampler.join()
        status, _, body = self.station.get("/api/snapshot")
        self.assertEqual(status, 200)
        self.assertIsNotNone(json.loads(body)["record"])

        times = [t for t in self.record_times() if t >= attack_start - 1]
        self.assertGreater(len(times), 10)
        gaps = [b - a for a, b in zip(times, times[1:])]
        self.assertLess(max(gaps), LONGEST_RECORD_GAP_S)
        self.assertLess(time.monotonic() - times[-1], LONGEST_RECORD_GAP_S)
        self.assertLess(max(rss_peak) - rss_before, RSS_GROWTH_KIB, (rss_before, max(rss_peak)))
        print(f"VmRSS {rss_before} KiB before, at most {max(rss_peak)} KiB during; longest record gap "
              f"{max(gaps):.2f} s", file=sys.stderr)


class Listening(unittest.TestCase):
    def test_an_address_it_cannot_listen_on_ends_the_run(self):
        # 192.0.2.1 is kept for documentation: no interface of this machine holds it.
        run = subprocess.run([MONITOR, "--serve", "192.0.2.1:8080", "--demo", "/dev/null"], capture_output=True,
                             text=True, timeout=20)
        self.assertEqual(run.returncode, 1)
        self.assertIn("satlook-monitor: cannot listen on 192.0.2.1 port 8080", run.stderr)


if __name__ == "__main__":
    MONITOR, SIM = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
