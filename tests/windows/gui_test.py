"""Pinlan.exe under Wine on a private X server, driven through its window handles, against the
platform stand-in.

    python3 tests/windows/gui_test.py --build BUILD_WINDOWS [--linux-program PATH] [unittest args]

BUILD_WINDOWS holds Pinlan.exe and tests/windows/ (window_probe.exe, its hook library and the
probe's own fixture window). PATH is the Linux program (default build/pinlan), whose result page
for the same search the Windows one must equal byte for byte.

The runs use a Wine prefix of their own ($PINLAN_WINDOWS_CACHE/wine-gui, made on first use): its
registry gets the font links that make Chinese captions legible, the program's start-up depends
on what its temporary folder holds, and neither may change what the core suite's prefix does.
Standard library only.
"""

import argparse
import fcntl
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "gui"))
from program_env import program_environment  # noqa: E402
from standin_client import Standin  # noqa: E402

MAIN_TITLE = "Pinlan软件 v1.6--By:Lumora"
LAYOUT = os.path.join(SOURCE_DIR, "resources", "windows.xrc")
XRC = "{http://www.wxwidgets.org/wxxrc}"
DEFAULT_KEYWORD = "话费充值"

# The faces dialogs are drawn with; each gets the CJK font as its FontLink, which is how Windows
# itself fills Chinese into Latin UI faces. The toolkit asks for Arial for the layout's "swiss"
# font, and for no face at all where Arial is missing, as under Wine, which then picks a sans face
# of the Unix side: DejaVu Sans on Debian (the probe's "chosen_face" says which one was taken).
LINKED_FACES = ("Tahoma", "Arial", "MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg",
                "MS Shell Dlg 2", "Segoe UI", "DejaVu Sans", "Liberation Sans")
CJK_FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
CJK_FONT_LINK = "wqy-microhei.ttc,WenQuanYi Micro Hei"
FONT_LINK_KEY = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink"
# Text that Uniscribe shapes (edit controls) falls back per script, not through FontLink: Wine
# reads the font for a script from here, named by the script's tag in hex ("hani": Han).
SCRIPT_FALLBACK_KEY = r"HKCU\Software\Wine\Uniscribe\Fallback"
HAN_SCRIPT_TAG = "696e6168"
CJK_FONT_FACE = "WenQuanYi Micro Hei"

VK_RETURN, VK_F12 = 0x0D, 0x7B

options = None   # the command line, set in main()
session = None   # the Session of this run, set in setUpModule()


def wait_until(what, condition, timeout=60.0, step=0.2):
    """condition()'s first true value, polled until `timeout` s; AssertionError naming `what`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except (OSError, ValueError, KeyError, ProbeError) as error:
            last_error = error
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}"
                                 + (f" (last error: {last_error})" if last_error else ""))
        time.sleep(step)


class ProbeError(Exception):
    pass


def hex_text(text):
    """A caption for the probe's command line, safe from the Unix locale on its way into Wine."""
    return "hex:" + text.encode("utf-8").hex()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def han(text):
    return any("\u3400" <= c <= "\u9fff" for c in text)


class Session:
    """An X server, the Wine prefix with its server, and the stand-in, for the whole run."""

    def __init__(self, build_dir):
        self.build_dir = os.path.abspath(build_dir)
        self.probe_exe = os.path.join(self.build_dir, "tests", "windows", "window_probe.exe")
        self.fixture_exe = os.path.join(self.build_dir, "tests", "windows", "probe_fixture.exe")
        self.program_exe = os.path.join(self.build_dir, "Pinlan.exe")
        cache = os.environ.get("PINLAN_WINDOWS_CACHE", os.path.expanduser("~/.cache/pinlan-windows"))
        self.prefix = os.environ.get("PINLAN_GUI_WINEPREFIX", os.path.join(cache, "wine-gui"))
        self.scratch = tempfile.mkdtemp(prefix="pinlan-wine-gui-")
        self.display, self.xvfb = start_xvfb()
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                        DISPLAY=self.display)
        for name in ("WAYLAND_DISPLAY", "PINLAN_APP_KEY", "PINLAN_APP_SECRET", "PINLAN_PID"):
            self.env.pop(name, None)
        os.makedirs(self.prefix, exist_ok=True)
        # One run at a time in the prefix: the registry and the temporary folder are the run's.
        self.lock = open(os.path.join(self.prefix, ".gui-test.lock"), "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        self.start_wine()
        self.standin = Standin()

    def start_wine(self):
        # The server and Wine's helper processes outlive the calls that start them: they get no
        # pipe of ours, or reading it would never end.
        quiet = dict(env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        # A server left by an earlier run would hand our processes its dead X display.
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["wineserver", "-w"], timeout=60, **quiet)
        if not os.path.exists(os.path.join(self.prefix, "system.reg")):
            # Debian has no wine-mono or wine-gecko: keep wineboot from offering to download them.
            subprocess.run(["wineboot", "-i"], timeout=300, check=True,
                           **dict(quiet, env=dict(self.env, WINEDLLOVERRIDES="mscoree,mshtml=")))
        subprocess.run(["wineserver", "-p"], **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], timeout=120, check=True, **quiet)

    def wine(self, args, timeout=60, check=True):
        done = subprocess.run(["wine"] + args, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError(f"wine {args[0]} failed ({done.returncode}): {done.stderr[-500:]!r}")
        return done

    def link_fonts(self, linked):
        """Gives every dialog face the CJK font as its link, or (linked False) takes the links
        away. Only processes started afterwards see the change."""
        values = [(FONT_LINK_KEY, face, "REG_MULTI_SZ", CJK_FONT_LINK) for face in LINKED_FACES]
        values.append((SCRIPT_FALLBACK_KEY, HAN_SCRIPT_TAG, "REG_SZ", CJK_FONT_FACE))
        for key, name, kind, data in values:
            if linked:
                self.wine(["reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f"])
            else:
                self.wine(["reg", "delete", key, "/v", name, "/f"], check=False)

    def probe(self, *args):
        done = self.wine([self.probe_exe] + [str(a) for a in args], check=False, timeout=60)
        try:
            answer = json.loads(done.stdout.decode("utf-8"))
        except ValueError:
            raise ProbeError(f"window_probe {args}: {done.stdout[:300]!r} {done.stderr[-300:]!r}")
        if done.returncode != 0 or "error" in answer:
            raise ProbeError(f"window_probe {args}: {answer.get('error')}")
        return answer

    def screenshot(self, window, name):
        """The window as the X server shows it, as <build>/gui-artifacts/<name>.png."""
        folder = os.path.join(self.build_dir, "gui-artifacts")
        os.makedirs(folder, exist_ok=True)
        bmp = os.path.join(self.scratch, name + ".bmp")
        self.probe("capture", window["hwnd"], bmp)
        png = os.path.join(folder, name + ".png")
        with open(png, "wb") as f:
            f.write(png_from_bmp(read_bytes(bmp)))
        return png

    def windows_temp(self):
        return os.path.realpath(self.probe("temp-path")["unix"])

    def close(self):
        self.standin.stop()
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
        self.xvfb.terminate()
        self.xvfb.wait(10)
        self.lock.close()
        shutil.rmtree(self.scratch, True)


def png_from_bmp(bmp):
    """The probe's 32-bit top-down BMP as a PNG, so a screenshot opens anywhere."""
    offset = int.from_bytes(bmp[10:14], "little")
    width = int.from_bytes(bmp[18:22], "little", signed=True)
    height = -int.from_bytes(bmp[22:26], "little", signed=True)
    rows = []
    for y in range(height):
        row = bmp[offset + y * width * 4: offset + (y + 1) * width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, data):
        return (len(data).to_bytes(4, "big") + kind + data
                + zlib.crc32(kind + data).to_bytes(4, "big"))
    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 2, 0, 0, 0])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        raise AssertionError("Xvfb did not start")
    return ":" + number, xvfb


def layout(dialog):
    """The title and the labelled controls of a window of the layout: [(name, class, label,
    hidden)]."""
    root = ET.parse(LAYOUT).getroot()
    window = next(o for o in root.findall(XRC + "object") if o.get("name") == dialog)
    controls = [(o.get("name"), o.get("class"), o.findtext(XRC + "label"), o.findtext(XRC + "hidden") == "1")
                for o in window.findall(XRC + "object") if o.find(XRC + "label") is not None]
    return window.findtext(XRC + "title"), controls


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(pinlan VERSION ([0-9.]+)", f.read()).group(1)


def processes_mentioning(folder):
    """The processes whose command line names `folder`, in its Unix or its Windows spelling."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ").decode("utf-8", "replace").replace("\\", "/")
        except OSError:
            continue
        if folder in line:
            found.append((int(entry), line))
    return found


class WindowsProgram:
    """An exe copied into a scratch folder of its own (settings go beside the exe on Windows)
    and started under plain wine on the prefix's default desktop."""

    def __init__(self, exe, title, extra_env=None):
        self.folder = tempfile.mkdtemp(prefix="program-", dir=session.scratch)
        self.exe = os.path.join(self.folder, os.path.basename(exe))
        shutil.copy2(exe, self.exe)
        env = dict(session.env, **(extra_env or {}))
        self.process = subprocess.Popen(["wine", self.exe], env=env, cwd=self.folder,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.main = wait_until(f"the window {title!r}", lambda: self.window(title))

    def window(self, title):
        """The visible top-level window of this exe titled `title`, with its descendants."""
        listed = session.probe("list", "--exe", os.path.basename(self.exe), "--title", hex_text(title))
        shown = [w for w in listed["windows"] if w["visible"]]
        return shown[0] if shown else None

    def refresh(self, window):
        listed = session.probe("list", "--exe", os.path.basename(self.exe))
        return next((w for w in listed["windows"] if w["hwnd"] == window["hwnd"]), None)

    def close(self, timeout=60):
        """WM_CLOSE to the main window; the exit code once the process has ended."""
        session.probe("close", self.main["hwnd"])
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError(f"{self.exe} did not end within {timeout} s of WM_CLOSE")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for pid, _ in processes_mentioning(self.folder):
            try:
                os.kill(pid, 9)
            except OSError:
                pass


def controls(window, cls=None, text=None):
    return [c for c in window["children"]
            if (cls is None or c["class"] == cls) and (text is None or c["text"] == text)]


def only(items, what):
    if len(items) != 1:
        raise AssertionError(f"expected one {what}, found {len(items)}: {items}")
    return items[0]


class ProbeOnItsFixture(unittest.TestCase):
    """The probe and the legibility check, proven on a window of our own before they are
    trusted with the program: the check must fail where Chinese is drawn as boxes."""

    def start_fixture(self):
        fixture = WindowsProgram(session.fixture_exe, "探针试窗")
        self.addCleanup(fixture.kill)
        return fixture

    def test_lists_drives_and_tells_boxes_from_glyphs(self):
        session.link_fonts(False)
        boxes = self.start_fixture()
        # An edit's text too: edits draw it another way (probe_hook.cpp).
        session.probe("set-text", only(controls(boxes.main, "Edit"), "edit")["hwnd"], hex_text(DEFAULT_KEYWORD))
        boxes.main = boxes.refresh(boxes.main)
        for control in controls(boxes.main):
            if han(control["text"]):
                answer = session.probe("legible", control["hwnd"])
                self.assertFalse(answer["legible"], answer)
                self.assertEqual(answer["like_missing"], answer["han"], answer)
        session.screenshot(boxes.main, "fixture_without_font_links")
        self.assertEqual(boxes.close(), 0)

        session.link_fonts(True)
        fixture = self.start_fixture()
        session.probe("set-text", only(controls(fixture.main, "Edit"), "edit")["hwnd"], hex_text(DEFAULT_KEYWORD))
        main = fixture.main = fixture.refresh(fixture.main)
        self.assertEqual([(c["class"], c["text"]) for c in controls(main)],
                         [("Edit", DEFAULT_KEYWORD), ("Button", "搜索"), ("Static", "淘宝旺名:"),
                          ("ComboBox", "所在地")])
        for control in controls(main):
            if han(control["text"]):
                answer = session.probe("legible", control["hwnd"])
                self.assertTrue(answer["legible"], answer)
        session.screenshot(main, "fixture")

        edit = only(controls(main, "Edit"), "edit")
        saved = os.path.join(fixture.folder, "fixture.txt")
        for keyword, act in ((DEFAULT_KEYWORD, lambda: session.probe("key", edit["hwnd"], VK_RETURN)),
                             ("mp4", lambda: session.probe("click", only(controls(main, "Button"), "button")["hwnd"]))):
            self.assertEqual(session.probe("set-text", edit["hwnd"], hex_text(keyword))["text"], keyword)
            act()
            wait_until(f"{keyword!r} saved", lambda: read_bytes(saved) == keyword.encode("gbk"))

        session.probe("key", edit["hwnd"], VK_F12)
        second = wait_until("the second window", lambda: fixture.window("第二窗口"))
        session.probe("click", only(controls(second, "Button", "更改"), "更改")["hwnd"])
        wait_until("the second window's answer",
                   lambda: read_bytes(os.path.join(fixture.folder, "second.txt")) == b"ok")
        self.assertEqual(fixture.close(), 0)
        self.assertEqual(processes_mentioning(fixture.folder), [])


class PinlanUnderWine(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(session.program_exe):
            self.fail(f"no {session.program_exe}: build it first (./build-windows build)")
        session.link_fonts(True)
        session.standin.reset()
        # No page of an earlier run: the start-up searches only when there is none.
        self.temp = session.windows_temp()
        for page in self.pages():
            os.remove(page)
        self.program = WindowsProgram(session.program_exe, MAIN_TITLE, windows_environment())
        self.addCleanup(self.program.kill)

    def pages(self):
        """Every taobao.html in the Windows user's temporary folder and the folders in it."""
        found = []
        for folder, subfolders, files in os.walk(self.temp):
            if "taobao.html" in files:
                found.append(os.path.join(folder, "taobao.html"))
            if folder != self.temp:
                subfolders[:] = []
        return found

    def page(self):
        """The result page's bytes once there is one with items."""
        def written():
            pages = self.pages()
            if len(pages) != 1:
                return None
            data = read_bytes(pages[0])
            return data if b'class="picBox"' in data else None
        return wait_until("a result page with items in the Windows temporary folder", written)

    def assert_labelled_like_the_layout(self, window, dialog):
        title, labelled = layout(dialog)
        self.assertEqual(window["text"], title.replace("@PROJECT_VERSION@", project_version()))
        for name, cls, label, hidden in labelled:
            with self.subTest(control=name, label=label):
                control = only(controls(window, text=label), f"control captioned {label!r}")
                self.assertEqual(control["visible"], not hidden, control)
                if cls in ("wxButton", "wxRadioButton"):
                    self.assertEqual(control["class"], "Button", control)
                elif cls == "wxStaticText":
                    self.assertEqual(control["class"], "Static", control)
                if han(label):
                    answer = session.probe("legible", control["hwnd"])
                    self.assertTrue(answer["legible"], answer)

    def keyword_box(self):
        return only(controls(self.program.refresh(self.program.main), "Edit"), "keyword box")

    def gateway_requests(self, method):
        return [e for e in session.standin.gateway() if e["method"] == method]

    def test_window_captions_account_dialog_and_a_clean_close(self):
        main = self.program.main
        self.assertEqual(main["text"], MAIN_TITLE)
        self.assert_labelled_like_the_layout(main, "1000")
        session.screenshot(main, "pinlan_main_window")
        # The filter boxes show their first entries, and the keyword box the first-run keyword:
        # text of the program's own, drawn legibly too.
        boxes = controls(main, "ComboBox")
        self.assertGreaterEqual(len(boxes), 6, boxes)
        keyword = wait_until("the first-run keyword", lambda: self.keyword_box()["text"] == DEFAULT_KEYWORD
                             and self.keyword_box())
        for box in [keyword] + boxes:
            if han(box["text"]):
                answer = session.probe("legible", box["hwnd"])
                self.assertTrue(answer["legible"], answer)

        session.probe("key", self.keyword_box()["hwnd"], VK_F12)
        account_title = layout("1100")[0]
        dialog = wait_until("the account dialog", lambda: self.program.window(account_title))
        self.assert_labelled_like_the_layout(dialog, "1100")
        session.screenshot(dialog, "pinlan_account_dialog")
        nick = "winenick"
        session.probe("set-text", only(controls(dialog, "Edit"), "nick box")["hwnd"], nick)
        change = next(label for name, _, label, _ in layout("1100")[1] if name == "1101")
        session.probe("click", only(controls(dialog, "Button", change), "change button")["hwnd"])
        wait_until("the account dialog to close", lambda: self.program.window(account_title) is None)
        settings = os.path.join(self.program.folder, "configtao.ini")
        stored = wait_until("configtao.ini beside the exe",
                            lambda: os.path.getsize(settings) and read_bytes(settings))
        self.assertNotIn(nick.encode(), stored)  # kept scrambled
        status = wait_until("the status label with the nick", lambda: [
            c for c in controls(self.program.refresh(main), "Static") if nick in c["text"] and c["visible"]])
        self.assertTrue(session.probe("legible", status[0]["hwnd"])["legible"], status)

        self.assertEqual(self.program.close(), 0)
        self.assertEqual(processes_mentioning(self.program.folder), [])

    def test_searches_are_accepted_and_the_page_is_the_linux_programs(self):
        windows_page = self.page()
        linux_page = run_linux_search(session.standin.base)
        if windows_page != linux_page:
            at = next((i for i, (a, b) in enumerate(zip(windows_page, linux_page)) if a != b),
                      min(len(windows_page), len(linux_page)))
            self.fail(f"pages differ at byte {at} (Windows {len(windows_page)} bytes, Linux "
                      f"{len(linux_page)}): {windows_page[at - 40:at + 40]!r} vs {linux_page[at - 40:at + 40]!r}")
        self.assertIn(DEFAULT_KEYWORD, windows_page.decode("gbk"))

        box = self.keyword_box()
        self.assertEqual(session.probe("set-text", box["hwnd"], "mp4")["text"], "mp4")
        session.probe("key", box["hwnd"], VK_RETURN)
        wait_until("a search for mp4", lambda: any(
            e["params"].get("keyword") == "mp4" for e in self.gateway_requests("taobao.taobaoke.items.get")))
        wait_until("the page of mp4 items", lambda: "MP4" in read_bytes(self.pages()[0]).decode("gbk"))
        # The search button, with the keyword of the first search: its page comes back.
        session.probe("set-text", box["hwnd"], hex_text(DEFAULT_KEYWORD))
        search = next(label for name, _, label, _ in layout("1000")[1] if name == "1003")
        session.probe("click", only(controls(self.program.main, "Button", search), "search button")["hwnd"])
        wait_until("the first page again", lambda: read_bytes(self.pages()[0]) == windows_page)

        searches = [e["params"].get("keyword") for e in self.gateway_requests("taobao.taobaoke.items.get")]
        # The first-run search twice: from this program, and from the Linux one.
        self.assertEqual(searches, [DEFAULT_KEYWORD, DEFAULT_KEYWORD, "mp4", DEFAULT_KEYWORD])
        self.assertTrue(self.gateway_requests("taobao.users.get"))
        for entry in session.standin.gateway():
            self.assertEqual((entry["signature_ok"], entry["timestamp_ok"], entry["error_code"]),
                             (True, True, None), entry)
        self.assertEqual(self.program.close(), 0)


def load_tests(loader, tests, pattern):
    """The probe is proven on its fixture before it is trusted with the program."""
    suite = unittest.TestSuite()
    for case in (ProbeOnItsFixture, PinlanUnderWine):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


def windows_environment():
    """The stand-in's addresses as the Linux GUI tests give them to the program. Only those: the
    Unix folders there mean nothing to a Windows program, and TMPDIR would even part Wine from
    the running server (its socket lives under it)."""
    unix_temp = tempfile.mkdtemp(prefix="unix-temp-", dir=session.scratch)
    return {name: value for name, value in program_environment(session.standin.base, unix_temp).items()
            if name.startswith("PINLAN_")}


def run_linux_search(standin_base):
    """The result page the Linux program writes for its first-run search against the stand-in."""
    program = options.linux_program
    if not os.path.exists(program):
        raise AssertionError(f"no Linux program {program}: build it first (cmake --build build)")
    folder = tempfile.mkdtemp(prefix="linux-", dir=session.scratch)
    temp = tempfile.mkdtemp(prefix="linux-temp-", dir=session.scratch)
    exe = os.path.join(folder, "pinlan")
    shutil.copy2(program, exe)
    env = program_environment(standin_base, temp)
    env["DISPLAY"] = session.display
    process = subprocess.Popen([exe], env=env, cwd=temp, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        path = os.path.join(temp, "taobao.html")
        return wait_until("the Linux program's result page", lambda: read_bytes(path))
    finally:
        process.terminate()
        process.wait(30)


def setUpModule():
    global session
    if not os.path.exists(CJK_FONT_FILE):
        raise AssertionError(f"no {CJK_FONT_FILE} (Debian package fonts-wqy-microhei)")
    session = Session(options.build)


def tearDownModule():
    if session is not None:
        session.close()


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the Windows build folder")
    parser.add_argument("--linux-program", default=os.path.join(SOURCE_DIR, "build", "pinlan"))
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
