"""Ending the program while one of its message boxes waits for an answer.

    python3 close_test.py [CloseTest.test_name ...]

Runs like gui_test.py, under `xvfb-run -a dbus-run-session`: ctest names each case.
"""

import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faults_and_load_test import ITEMS_GET, NOTHING_FOUND, box_texts, message_boxes  # noqa: E402
from pinlan_gui import MAIN_TITLE, Program, Standin, fresh_folder, wait_until  # noqa: E402

# Far beyond what ending takes; only a program that waits for the box to be answered gets there.
END_WAIT = 30


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def ask_window_to_close(title):
    """Sends the window titled `title` the close request a window manager sends for its close
    button (WM_DELETE_WINDOW); the X server of the tests runs no window manager to do it."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                          check=True).stdout
    ids = re.findall(r'^\s*(0x[0-9a-f]+) "' + re.escape(title) + '":', tree, re.M)
    if not ids:
        raise AssertionError(f"no window {title!r} on the X server")
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    try:
        for window in ids:
            event = _Event()
            event.client.type = 33  # ClientMessage
            event.client.window = int(window, 16)
            event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.client.format = 32
            event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.client.data[1] = 0  # CurrentTime
            x11.XSendEvent(display, int(window, 16), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


class CloseTest(unittest.TestCase):
    def setUp(self):
        self.standin = Standin()
        self.addCleanup(self.standin.stop)
        self.program_dir = fresh_folder("pinlan-program-")
        self.addCleanup(shutil.rmtree, self.program_dir, True)

    def start_with_a_box_up(self):
        """The program after its first search failed: "nothing found" waits for its OK."""
        self.standin.set_fault("refuse", method=ITEMS_GET)
        temp_dir = fresh_folder("pinlan-tmp-")
        self.addCleanup(shutil.rmtree, temp_dir, True)
        program = Program(self.standin, self.program_dir, temp_dir)
        self.addCleanup(program.kill)
        boxes = wait_until("the failed search's message box", lambda: message_boxes(program))
        self.assertEqual(box_texts(boxes[0]), [NOTHING_FOUND])
        return program

    def wait_for_the_end(self, program):
        try:
            return program.process.wait(END_WAIT)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program still ran {END_WAIT} s later, its box "
                                 f"{'still' if message_boxes(program) else 'no longer'} up")

    def test_sigterm_ends_the_program_with_a_message_box_up(self):
        program = self.start_with_a_box_up()
        program.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.wait_for_the_end(program), 0)

    def test_closing_the_main_window_ends_the_program_with_a_message_box_up(self):
        program = self.start_with_a_box_up()
        ask_window_to_close(MAIN_TITLE)
        self.assertEqual(self.wait_for_the_end(program), 0)


if __name__ == "__main__":
    unittest.main()
