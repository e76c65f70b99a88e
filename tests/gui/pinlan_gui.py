"""Drives the real program the way a person does: finds its windows and controls by role and
caption through the desktop's accessibility tree, clicks and types through the X server, and
looks at what the program left on disk and what the platform stand-in was asked.

Runs under Debian's python3 (pyatspi, gi) inside `dbus-run-session` and an X server (xvfb-run).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_env import program_environment  # noqa: E402
from standin_client import Standin  # noqa: E402,F401  (the suites take it from here)

import gi

gi.require_version("Gdk", "3.0")
import pyatspi  # noqa: E402
from gi.repository import Gdk  # noqa: E402

# pyatspi still calls the old interface getters; the warnings say nothing about the program.
warnings.filterwarnings("ignore", category=DeprecationWarning)

SOURCE_DIR = os.environ.get("PINLAN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PROGRAM = os.environ.get("PINLAN_PROGRAM", os.path.join(SOURCE_DIR, "build", "pinlan"))
ARTIFACTS = os.environ.get("PINLAN_GUI_ARTIFACTS", os.path.join(SOURCE_DIR, "build", "gui-artifacts"))
MAIN_TITLE = "Pinlan软件 v1.6--By:Lumora"
ACCOUNT_TITLE = "更换淘宝客帐户"

KEY_ENTER = 0xFF0D
KEY_F12 = 0xFFC9
KEY_BACKSPACE = 0xFF08
KEY_END = 0xFF57


def wait_until(what, condition, timeout=30.0, step=0.2):
    """condition()'s first true value, polled until `timeout` s; AssertionError naming `what`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # the tree changes under our feet while the program works
            last_error = error
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}"
                                 + (f" (last error: {last_error})" if last_error else ""))
        time.sleep(step)


class Program:
    """build/pinlan copied into a program folder of its own, so its settings files stay there,
    started with a temporary folder of its own, so the start-up branch is the test's choice."""

    def __init__(self, standin, program_dir, temp_dir, extra_env=None):
        self.program_dir = program_dir
        self.temp_dir = temp_dir
        exe = os.path.join(program_dir, "pinlan")
        if not os.path.exists(exe):
            shutil.copy2(PROGRAM, exe)
        env = program_environment(standin.base, temp_dir)
        self.browser_log = install_recording_browser(temp_dir)
        env.update(extra_env or {})
        self.started = time.monotonic()
        self.process = subprocess.Popen([exe], env=env, cwd=temp_dir, stdout=subprocess.DEVNULL)
        self.app = None
        self.main = wait_until("the main window", self._find_main_window, timeout=60)

    def _find_main_window(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None:
                continue
            try:
                if app.get_process_id() != self.process.pid:
                    continue
            except Exception:
                continue
            for j in range(app.childCount):
                window = app.getChildAtIndex(j)
                if window is not None and window.name == MAIN_TITLE and is_showing(window):
                    self.app = app
                    return window
        return None

    def window(self, title):
        for j in range(self.app.childCount):
            window = self.app.getChildAtIndex(j)
            if window is not None and window.name == title and is_showing(window):
                return window
        return None

    def close(self, timeout=30):
        """Asks the program to end, as the desktop does at logout, and returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        return self.exit_code(timeout)

    def exit_code(self, timeout):
        """The program's exit code once it has ended, waiting up to `timeout` s for that; killed
        and an AssertionError if it is still running then."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError(f"the program did not end within {timeout} s")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def opened_addresses(self):
        """The addresses the program handed to the user's browser, oldest first."""
        try:
            with open(self.browser_log) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def result_page(self):
        """The result page's text (GBK decoded), or None while there is none."""
        path = os.path.join(self.temp_dir, "taobao.html")
        try:
            with open(path, "rb") as f:
                return f.read().decode("gbk")
        except (FileNotFoundError, UnicodeDecodeError):
            return None


def install_recording_browser(home):
    """Makes a program that writes down each address it is given the desktop's default web
    browser and mail program for a process whose XDG folders are under `home`. Returns the file
    it writes to."""
    log = os.path.join(home, "opened-addresses.txt")
    script = os.path.join(home, "record-address")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\necho "$1" >> "{log}"\n')
    os.chmod(script, 0o755)
    applications = os.path.join(home, ".local", "applications")
    os.makedirs(applications, exist_ok=True)
    schemes = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto"]
    with open(os.path.join(applications, "recording-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recording browser\nNoDisplay=true\n"
                f"Exec={script} %u\nMimeType={';'.join(schemes)};\n")
    config = os.path.join(home, ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n" +
                "".join(f"{s}=recording-browser.desktop\n" for s in schemes))
    return log


def is_showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def descendants(acc, depth=0, limit=14):
    """Every node under `acc`, parents first."""
    if acc is None or depth > limit:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child, depth + 1, limit)


def find_all(root, role, name=None, showing=True):
    found = []
    for acc in descendants(root):
        if acc.getRoleName() != role:
            continue
        if name is not None and acc.name != name:
            continue
        if showing and not is_showing(acc):
            continue
        found.append(acc)
    return found


def find(root, role, name=None):
    nodes = find_all(root, role, name)
    if not nodes:
        raise AssertionError(f"no {role} {name!r} on screen")
    return nodes[0]


def text_of(acc):
    text = acc.queryText()
    return text.getText(0, text.characterCount)


def center(acc):
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def click(acc):
    x, y = center(acc)
    pyatspi.Registry.generateMouseEvent(x, y, "b1c")
    time.sleep(0.3)


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    time.sleep(0.15)


def type_text(text):
    for ch in text:
        press(ord(ch))


def screenshot(acc, name):
    """Saves the screen area of `acc` as ARTIFACTS/name.png; returns the path."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    root = Gdk.get_default_root_window()
    x, y = max(box.x, 0), max(box.y, 0)
    width = min(box.width, root.get_width() - x)
    height = min(box.height, root.get_height() - y)
    picture = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    path = os.path.join(ARTIFACTS, name + ".png")
    picture.savev(path, "png", [], [])
    return path


def fresh_folder(prefix):
    return tempfile.mkdtemp(prefix=prefix)
