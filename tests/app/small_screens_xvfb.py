#!/usr/bin/env python3
"""The sheet's screen tests on real X screens: one Xvfb screen per size, the test program run on
each with the xcb platform, so the window is placed by the X server instead of the screen metrics.

Usage: small_screens_xvfb.py SMALL_SCREENS_TEST
The phone is a 720 x 1440 panel at device pixel ratio 2, as a Linux phone in portrait shows it.
"""
import os
import subprocess
import sys
import tempfile

from satlook_program_test import start_xvfb

# Xvfb screen, Qt scale factor: the program sees the screen divided by the factor.
SCREENS = [
    ("240x320", 1), ("320x240", 1), ("240x240", 1), ("480x640", 1), ("640x480", 1), ("480x480", 1),
    ("720x1440", 2), ("1920x1080", 1),
]


def main():
    test = sys.argv[1]
    failed = []
    for size, factor in SCREENS:
        xvfb, display = start_xvfb(size)
        try:
            with tempfile.TemporaryDirectory(prefix="satlook-screens-") as home:
                runtime = os.path.join(home, "runtime")
                os.mkdir(runtime, 0o700)
                env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=str(factor),
                           XDG_RUNTIME_DIR=runtime, HOME=home)
                print(f"--- {size} at scale factor {factor}", flush=True)
                result = subprocess.run([test, "--gtest_filter=SmallScreens.*"], env=env, timeout=120)
                if result.returncode != 0:
                    failed.append(size)
        finally:
            xvfb.terminate()
            xvfb.wait(timeout=15)
    if failed:
        print("failed on " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
