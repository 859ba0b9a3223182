#!/usr/bin/env python3
"""Whole-program tests: Satlook on an Xvfb screen, driven with the keyboard as a person would.

Usage: satlook_program_test.py SATLOOK SATLOOK_SIM LOGO_BMP [unittest arguments]
Each case runs the program with its own settings folder (XDG_CONFIG_HOME) and, where a receiver
is needed, satlook-sim pinned as COM1.
"""
import configparser
import ctypes
import struct
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SATLOOK = SIM = LOGO = None
DISPLAY = None
TITLE = "Satlook 3.0"
WAIT_S = 15
TIOCGEXCL = 0x80045440  # _IOR('T', 0x40, int): whether a terminal is in exclusive mode


def wait_for(what, predicate, timeout=WAIT_S, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"gave up waiting for {what}")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=DISPLAY),
                          capture_output=True, text=True, timeout=WAIT_S).stdout.split()


def close_window(window):
    """Asks the window to close as a window manager does: a WM_DELETE_WINDOW client message."""
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(DISPLAY.encode())
    assert display, "cannot open the X display"
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def holders(path):
    """Process ids that hold the file open."""
    target = os.path.realpath(path)
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                if os.path.realpath(f"/proc/{pid}/fd/{fd}") == target:
                    found.add(int(pid))
        except OSError:
            pass
    return found


def read_bmp(path):
    """Rows of (r, g, b) of an uncompressed 24-bit BMP file."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24, f"{path}: {bits} bits per pixel"
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row = data[offset + y * stride:offset + y * stride + width * 3]
        rows.append([(row[x + 2], row[x + 1], row[x]) for x in range(0, width * 3, 3)])
    return rows[::-1] if height > 0 else rows


def capture(window):
    """Rows of (r, g, b) of the window as the X server shows it."""
    ppm = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=dict(os.environ, DISPLAY=DISPLAY),
                         capture_output=True, check=True, timeout=WAIT_S).stdout
    fields = ppm.split(maxsplit=4)
    assert fields[0] == b"P6" and fields[3] == b"255", fields[:4]
    width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
    return [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


def find_scaled(picture, screen, factor):
    """Where the picture appears in the screen with every pixel a factor x factor block, or None."""
    anchor_y, anchor_x = next((y, x) for y, row in enumerate(picture) for x, pixel in enumerate(row)
                              if pixel != (255, 255, 255))
    colour = picture[anchor_y][anchor_x]
    for y, row in enumerate(screen):
        for x, pixel in enumerate(row):
            if pixel != colour:
                continue
            left, top = x - anchor_x * factor, y - anchor_y * factor
            if left < 0 or top < 0 or top + len(picture) * factor > len(screen) \
                    or left + len(picture[0]) * factor > len(row):
                continue
            if all(screen[top + dy][left + dx] == picture[dy // factor][dx // factor]
                   for dy in range(len(picture) * factor) for dx in range(len(picture[0]) * factor)):
                return left, top
    return None


def start_xvfb(size):
    """An Xvfb screen of this size ("640x480"): the server process and its display name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
                             "-nolisten", "tcp", "-noreset"],
                            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    assert number, "Xvfb did not start"
    return xvfb, ":" + number


def stop_xvfb(xvfb):
    xvfb.terminate()
    xvfb.wait(timeout=WAIT_S)


def setUpModule():
    global DISPLAY, XVFB
    XVFB, DISPLAY = start_xvfb("640x480")


def tearDownModule():
    stop_xvfb(XVFB)


class Satlook(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="satlook-test-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.config = os.path.join(self.home, "config")
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(os.path.join(self.config, "Zelmor"))
        os.mkdir(self.runtime, 0o700)
        self.settings_file = os.path.join(self.config, "Zelmor", "Satlook.conf")
        self.program = None

    # --- the pieces a case is made of ---

    def pin(self, ports):
        with open(self.settings_file, "w") as f:
            f.write("[Ports]\n" + "".join(f"{name}={path}\n" for name, path in ports.items()))

    def settings(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(self.settings_file)
        return dict(parser["General"]) if parser.has_section("General") else {}

    def settings_bytes(self):
        try:
            with open(self.settings_file, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def start_simulator(self, baud=4800):
        sim = subprocess.Popen([SIM, "--baud", str(baud), "--seed", "7"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_simulator, sim)
        device = sim.stdout.readline().strip()
        self.assertTrue(device.startswith("/dev/"), device)
        self.sim_log = []
        os.set_blocking(sim.stderr.fileno(), False)
        self.sim = sim
        return device

    @staticmethod
    def stop_simulator(sim):
        if sim.poll() is None:
            sim.terminate()
        sim.wait(timeout=WAIT_S)
        sim.stdout.close()
        sim.stderr.close()

    def simulator_received(self, text):
        chunk = self.sim.stderr.read()
        if chunk:
            self.sim_log.append(chunk)
        return text in "".join(self.sim_log)

    def start_satlook(self, *arguments, **environment):
        env = dict(os.environ, DISPLAY=DISPLAY, XDG_CONFIG_HOME=self.config,
                   XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="xcb", **environment)
        self.program = subprocess.Popen([SATLOOK, *arguments], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_satlook)
        self.window = int(wait_for("the sheet's window",
                                   lambda: xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$"))[0])
        xdotool("windowfocus", "--sync", str(self.window))
        return self.window

    def stop_satlook(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.communicate(timeout=WAIT_S)

    def keys(self, *keys):
        xdotool("key", "--delay", "80", *keys)
        time.sleep(0.3)

    def expect_ended_quietly(self):
        """The program ends by itself, with status 0 and nothing on the terminal."""
        out, err = self.program.communicate(timeout=WAIT_S)
        self.assertEqual(self.program.returncode, 0)
        self.assertEqual(out, "")
        self.assertEqual(err, "")

    def on_screen(self, size):
        """The rest of the case runs on an Xvfb screen of its own of this size."""
        global DISPLAY
        xvfb, display = start_xvfb(size)
        previous, DISPLAY = DISPLAY, display

        def restore():
            global DISPLAY
            DISPLAY = previous
            stop_xvfb(xvfb)
        self.addCleanup(restore)

    def window_geometry(self, window):
        shell = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", str(window)))
        return int(shell["X"]), int(shell["Y"]), int(shell["WIDTH"]), int(shell["HEIGHT"])

    # --- the cases ---

    def test_start_up_shows_the_titled_sheet_and_hides_its_owner(self):
        window = self.start_satlook()
        self.assertEqual(xdotool("getwindowname", str(window)), TITLE.split())
        # The owner window carries the same title and is never shown.
        every = xdotool("search", "--name", f"^{TITLE}$")
        visible = xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$")
        self.assertEqual(visible, [str(window)])
        self.assertGreaterEqual(len(every), 2)
        self.assertEqual(xdotool("getwindowpid", str(window)), [str(self.program.pid)])
        # The application icon reaches the window manager in its small, medium and large sizes.
        icons = subprocess.run(["xprop", "-id", str(window), "_NET_WM_ICON"], capture_output=True, text=True,
                               env=dict(os.environ, DISPLAY=DISPLAY), timeout=WAIT_S).stdout
        for size in (16, 32, 64):
            self.assertIn(f"Icon ({size} x {size})", icons)
        self.keys("Escape")
        self.expect_ended_quietly()

    def test_first_run_ok_writes_the_defaults(self):
        self.start_satlook()
        self.keys("Return")
        self.expect_ended_quietly()
        self.assertEqual(self.settings(), {"PortName": "COM1:", "BaudRate": "4800", "DemoMode": "0"})

    def test_keyboard_starts_on_the_port_list_and_tab_walks_to_the_baud_list(self):
        device = self.start_simulator()
        self.pin({"COM1": device, "COM2": os.path.join(self.home, "second")})
        self.start_satlook()
        # Down moves the port list from COM1 to COM2; Tab goes on to the baud list: 4800 -> 9600.
        self.keys("Down", "Tab", "Down", "Return")
        self.expect_ended_quietly()
        self.assertEqual(self.settings(), {"PortName": "COM2:", "BaudRate": "9600", "DemoMode": "0"})

    def test_cancel_and_closing_the_window_write_nothing_and_end_the_program(self):
        for way in ("Escape", "close"):
            with self.subTest(way=way):
                self.pin({"COM1": os.path.join(self.home, "gps")})
                before = self.settings_bytes()
                window = self.start_satlook()
                self.keys("Tab", "Down")  # a change that OK would have written
                if way == "close":
                    close_window(window)
                else:
                    self.keys(way)
                self.expect_ended_quietly()
                self.assertEqual(self.settings_bytes(), before)

    def test_field_page_comes_with_the_option_or_the_setting_and_keeps_its_reference(self):
        cases = (((), "", False), (("--field",), "", True), ((), "[General]\nFieldPage=1\n", True))
        for arguments, settings, shown in cases:
            with self.subTest(arguments=arguments, settings=settings):
                with open(self.settings_file, "w") as f:
                    f.write(settings)
                self.start_satlook(*arguments)
                # From the Scan button three tabs on: the Field page, or round to the Setup page.
                self.keys("Tab", "Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab")
                if shown:
                    self.keys("Tab")  # to the reference entry
                    xdotool("type", "--delay", "40", "48.1,11.5")
                    self.keys("Tab", "space")  # Set
                self.keys("Escape")
                self.expect_ended_quietly()
                parser = configparser.ConfigParser(interpolation=None)
                parser.optionxform = str
                parser.read(self.settings_file)
                self.assertEqual(parser.has_section("Field"), shown)
                if shown:
                    self.assertEqual(parser["Field"]["Reference"], '"48.100000000,11.500000000"')
                # Cancel writes nothing else, and nothing ever writes FieldPage.
                self.assertEqual(dict(parser["General"]) if parser.has_section("General") else {},
                                 {"FieldPage": "1"} if settings else {})

    def start_receiver_from_the_keyboard(self, device):
        """Starts the pinned receiver with Start GPS and sends it the cold start."""
        window = self.start_satlook()
        # Port list -> baud list -> Scan -> Start GPS.
        self.keys("Tab", "Tab", "Tab", "space")
        wait_for("the port opened by Satlook", lambda: self.program.pid in holders(device))
        time.sleep(1.0)  # the start runs 100 ms after the click; Cold Start is then enabled
        self.keys("Tab", "space")
        wait_for("the cold start at the receiver", lambda: self.simulator_received("received: $PSRF104,"))
        return window

    def expect_device_let_go(self, device):
        self.assertEqual(holders(device) - {self.sim.pid}, set())
        self.assertIsNone(self.sim.poll(), "the simulator outlives the program")
        # Nothing holds the device any more, and it was not left in exclusive mode (which would
        # keep every user but root out, as the simulator keeps its end open): an exclusive open
        # succeeds.
        fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            exclusive, = struct.unpack("i", fcntl.ioctl(fd, TIOCGEXCL, bytes(4)))
            self.assertEqual(exclusive, 0, "the device was left in exclusive mode")
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        finally:
            os.close(fd)

    def test_running_receiver_gets_the_cold_start_and_is_let_go_after_stop_and_close(self):
        device = self.start_simulator()
        self.pin({"COM1": device})
        window = self.start_receiver_from_the_keyboard(device)
        # Back to Stop GPS, stop, then close the window.
        self.keys("shift+Tab", "space")
        wait_for("the port closed by Stop", lambda: self.program.pid not in holders(device))
        close_window(window)
        self.expect_ended_quietly()
        self.expect_device_let_go(device)

    def test_closing_while_the_receiver_runs_stops_it_and_lets_the_device_go(self):
        device = self.start_simulator()
        self.pin({"COM1": device})
        window = self.start_receiver_from_the_keyboard(device)
        close_window(window)
        self.expect_ended_quietly()
        self.expect_device_let_go(device)

    def test_handheld_screen_filled_and_every_control_reached_with_tab(self):
        # On the 240 x 320 screen the sheet fills the screen. From the port list Tab walks the
        # Setup page's controls in template order, then the tabs, OK and Cancel; Return is OK.
        # The receiver answers at 9600 on the second name, so the port and baud lists are proven
        # reached when Start GPS opens it, Cold Start when the receiver gets the command.
        endings = {
            "Return": (["Return"], True),
            "Tab to OK": (["Tab", "Tab", "space"], True),
            "Tab to Cancel": (["Tab", "Tab", "Tab", "space"], False),
        }
        for name, (ending, writes) in endings.items():
            with self.subTest(ending=name):
                self.on_screen("240x320")
                device = self.start_simulator(baud=9600)
                self.pin({"COM1": os.path.join(self.home, "none"), "COM2": device})
                before = self.settings_bytes()
                window = self.start_satlook()
                self.assertEqual(self.window_geometry(window), (0, 0, 240, 320))
                # Port list: COM2; Tab, baud list: 9600; Tab Scan, Tab Start GPS.
                self.keys("Down", "Tab", "Down", "Tab", "Tab", "space")
                wait_for("the port opened by Satlook", lambda: self.program.pid in holders(device))
                time.sleep(1.0)  # the start runs 100 ms after the click; Cold Start is then enabled
                self.keys("Tab", "space")
                wait_for("the cold start at the receiver", lambda: self.simulator_received("received: $PSRF104,"))
                # Tab on to the raw log, then the ending.
                self.keys("Tab", *ending)
                self.expect_ended_quietly()
                if writes:
                    self.assertEqual(self.settings(), {"PortName": "COM2:", "BaudRate": "9600", "DemoMode": "0"})
                else:
                    self.assertEqual(self.settings_bytes(), before)
            # The next ending starts afresh: its own screen, receiver and settings folder.
            self.doCleanups()
            self.setUp()

    def test_high_density_screen_draws_the_logo_in_sharp_blocks(self):
        # At a device pixel ratio of 2 the 640 x 480 screen is 320 x 240 to the program: the logo
        # is drawn at scale 1, and each of its pixels must cover 2 x 2 device pixels unblurred.
        logo = read_bmp(LOGO)
        window = self.start_satlook(QT_SCALE_FACTOR="2")
        self.keys("Tab", "Tab", "ctrl+Tab", "ctrl+Tab")  # from the Scan button to the About tab
        self.assertIsNotNone(find_scaled(logo, capture(window), 2))
        self.keys("Escape")
        self.expect_ended_quietly()


if __name__ == "__main__":
    SATLOOK, SIM, LOGO = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]], verbosity=2)
