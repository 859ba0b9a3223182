#!/usr/bin/env python3
"""CPU time of satlook-monitor --serve reading the simulator at 10 Hz, with 0, 1 and 10 page clients
(each loads / and then follows /events, as the page does) and a /metrics scrape every 5 s.
Prints one line per case: CPU seconds per wall second (100 % = one core) over the window.

Usage: bench/serve_cpu.py [--build build] [--seconds 30]
"""
import argparse
import os
import socket
import sys
import threading
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "tools"))
from serve_support import Station  # noqa: E402


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def page_client(station, stop):
    station.get("/")
    with socket.create_connection(("127.0.0.1", station.port)) as s:
        s.sendall(b"GET /events HTTP/1.1\r\nHost: bench\r\n\r\n")
        s.settimeout(1)
        while not stop.is_set():
            try:
                if not s.recv(65536):
                    return
            except socket.timeout:
                pass


def scraper(station, stop):
    while not stop.wait(5):
        station.get("/metrics")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    tools = os.path.join(args.build, "tools")
    station = Station(os.path.join(tools, "satlook-monitor"), os.path.join(tools, "satlook-sim"),
                      ["--seed", "2", "--systems", "gps,galileo", "--signals", "l1,l5"], ["--all-systems"])
    try:
        time.sleep(3)  # past the first fix
        for clients in (0, 1, 10):
            stop = threading.Event()
            threads = [threading.Thread(target=page_client, args=(station, stop)) for _ in range(clients)]
            threads.append(threading.Thread(target=scraper, args=(station, stop)))
            for t in threads:
                t.start()
            time.sleep(1)
            start_cpu, start = cpu_seconds(station.monitor.pid), time.monotonic()
            time.sleep(args.seconds)
            used = cpu_seconds(station.monitor.pid) - start_cpu
            wall = time.monotonic() - start
            stop.set()
            for t in threads:
                t.join()
            print(f"{clients:2d} page clients, scrape every 5 s: {100 * used / wall:5.2f} % of a core "
                  f"({used:.2f} s CPU in {wall:.1f} s)", flush=True)
    finally:
        station.close()


if __name__ == "__main__":
    main()
