"""The desktop program on today's platform methods, with the user's own credentials, against the
platform stand-in.

    python3 current_mode_test.py [CurrentModeTest.test_name ...]

Runs like gui_test.py, under `xvfb-run -a dbus-run-session`: ctest names each case.
"""

import json
import os
import shutil
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faults_and_load_test import box_texts, is_enabled, message_boxes  # noqa: E402
from gui_test import client_panel, control, has_state, web_headings  # noqa: E402
from pinlan_gui import (  # noqa: E402
    ACCOUNT_TITLE, KEY_ENTER, KEY_F12, Program, Standin, click, descendants, find, find_all,
    fresh_folder, press, screenshot, text_of, type_text, wait_until)

import pyatspi  # noqa: E402

# The one app and ad zone the stand-in knows (tools/standin/current_gateway.py).
APP_KEY = "34120587"
APP_SECRET = "9d2e64b1c07a4f5e8b3c1a6d0f7e2b94"
PID = "mm_123456_789012_345678901"
CREDENTIALS = {"PINLAN_APP_KEY": APP_KEY, "PINLAN_APP_SECRET": APP_SECRET, "PINLAN_PID": PID}

SEARCH = "taobao.tbk.dg.material.optional.upgrade"
ITEMCATS_GET = "taobao.itemcats.get"
TPWD_CREATE = "taobao.tbk.tpwd.create"
DESIGNED_SEARCH = "taobao.taobaoke.items.get"
PLATFORM_BUTTON = "开放平台设置…"
PLATFORM_TITLE = "开放平台设置"
COPY_LINK = "复制淘口令"
COPIED = "淘口令已复制："
CREDIT_TIP = "开放平台的新接口不按信用筛选"


def clipboard_text():
    """The text on the desktop's clipboard, as a paste into another program would get it."""
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, Gtk
    return Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()


def credit_boxes(program):
    return [c for c in find_all(client_panel(program.main), "combo box") if c.name == "信用排序"]


def status_text(program):
    panel = client_panel(program.main)
    for i in range(panel.childCount):
        child = panel.getChildAtIndex(i)
        if child is not None and child.getRoleName() == "label" and child.name.startswith(COPIED):
            return child.name
    return None


def page_links(program, name):
    document = find(program.main, "document web")
    return [n for n in descendants(document) if n.getRoleName() == "link" and n.name == name]


class CurrentModeTest(unittest.TestCase):
    def setUp(self):
        self.standin = Standin()
        self.addCleanup(self.standin.stop)
        self.program_dir = fresh_folder("pinlan-program-")
        self.addCleanup(shutil.rmtree, self.program_dir, True)

    def start(self, env=None):
        temp_dir = fresh_folder("pinlan-tmp-")
        self.addCleanup(shutil.rmtree, temp_dir, True)
        program = Program(self.standin, self.program_dir, temp_dir, env)
        self.addCleanup(program.kill)
        return program

    def wait_for_page(self, program, word, size="_220x220.jpg"):
        """Until a page of current-mode cells with `word` in its titles is written and shown, and
        the category list is given back."""
        wait_until(f"a current-mode page of {word!r} items",
                   lambda: word in (program.result_page() or "") and
                   COPY_LINK in program.result_page() and size in program.result_page())
        wait_until(f"the view to show titles with {word!r}",
                   lambda: any(word in h for h in web_headings(program.main)))
        wait_until("the category list enabled again",
                   lambda: is_enabled(find(control(program.main, "scroll pane"), "table")))

    def gateway_entries(self):
        return self.standin.log()["gateway"]

    def assert_all_signed_and_secret_kept(self, program):
        """Every request went to the current methods, signed as the stand-in checks it, and the
        secret is nowhere: not in a request, the stand-in's log or the page."""
        entries = self.gateway_entries()
        self.assertTrue(entries)
        for entry in entries:
            self.assertEqual(entry["mode"], "current", entry["params"])
            self.assertTrue(entry["signature_ok"], entry["params"])
            self.assertTrue(entry["timestamp_ok"], entry["params"])
            self.assertIsNone(entry["error_code"], entry["params"])
            self.assertEqual(entry["params"]["sign_method"], "hmac-sha256")
        log = json.dumps(self.standin.log(), ensure_ascii=False)
        self.assertNotIn(APP_SECRET, log)
        self.assertNotIn(APP_SECRET.upper(), log)
        self.assertNotIn(APP_SECRET, program.result_page() or "")
        for address in program.opened_addresses():
            self.assertNotIn(APP_SECRET, address)

    def test_search_category_paging_display_modes_and_tao_password(self):
        program = self.start(CREDENTIALS)
        self.wait_for_page(program, "话费充值")
        first = self.standin.requests(SEARCH)
        self.assertEqual([(r["q"], r["page_no"], r["adzone_id"]) for r in first],
                         [("话费充值", "1", "345678901")])
        self.assertEqual(self.standin.requests(DESIGNED_SEARCH), [])
        page = program.result_page()
        self.assertEqual(page.count(COPY_LINK), 40)
        self.assertNotIn("/msg.ww", page)  # no chat links: the answer names no seller
        self.assertNotIn("/newrank/", page)
        # The credit boxes are off, and say why.
        boxes = credit_boxes(program)
        self.assertEqual(len(boxes), 2)
        for box in boxes:
            self.assertFalse(is_enabled(box))
            self.assertEqual(box.description, CREDIT_TIP)
        self.assertGreater(os.path.getsize(screenshot(program.main, "current_mode_results")), 10000)

        # Both display modes rebuild the page without asking the platform.
        searches = len(self.standin.requests(SEARCH))
        click(control(program.main, "radio button", "小图显示"))
        self.wait_for_page(program, "话费充值", "_160x160.jpg")
        self.assertNotIn("_220x220.jpg", program.result_page())
        click(control(program.main, "radio button", "大图显示"))
        self.wait_for_page(program, "话费充值", "_220x220.jpg")
        self.assertEqual(len(self.standin.requests(SEARCH)), searches)

        # The tao password of the second cell: on the clipboard, and said on the status label.
        link = wait_until("the password links", lambda: page_links(program, COPY_LINK))[1]
        click(link)
        said = wait_until("the status label", lambda: status_text(program))
        password = said[len(COPIED):]
        self.assertRegex(password, r"^￥[A-Za-z0-9]{11}￥$")
        self.assertEqual(wait_until("the clipboard", clipboard_text, timeout=10), password)
        asked = self.standin.requests(TPWD_CREATE)
        self.assertEqual(len(asked), 1)
        self.assertTrue(asked[0]["url"].startswith("https://"), asked[0])
        self.assertIn("iid=", asked[0]["url"])
        self.assertTrue(has_state(client_panel(program.main), pyatspi.STATE_SHOWING))

        # Next page, then back: page 2 is asked for once, page 1 comes from the store.
        click(control(program.main, "push button", "下一页"))
        wait_until("page 2", lambda: [r["page_no"] for r in self.standin.requests(SEARCH)][-1] == "2")
        wait_until("the page of 7 items",
                   lambda: (program.result_page() or "").count(COPY_LINK) == 7)
        click(control(program.main, "push button", "上一页"))
        wait_until("page 1 again", lambda: (program.result_page() or "").count(COPY_LINK) == 40)
        self.assertEqual([r["page_no"] for r in self.standin.requests(SEARCH)], ["1", "2"])

        # A search from the keyword box.
        box = control(program.main, "text")
        box.queryEditableText().setTextContents("MP4")
        wait_until("the keyword", lambda: text_of(box) == "MP4", timeout=5)
        click(box)
        press(KEY_ENTER)
        wait_until("a search for MP4", lambda: self.standin.requests(SEARCH)[-1]["q"] == "MP4")
        self.wait_for_page(program, "MP4")

        # A category click: the sub-categories and a search of the category, both current.
        cell = wait_until("the category 女装", lambda: find_all(program.main, "table cell", "女装"))[0]
        click(cell)
        wait_until("the sub-category heading",
                   lambda: [c for c in find_all(client_panel(program.main), "combo box")
                            if c.name == "女装-子分类"])
        parents = [r["parent_cid"] for r in self.standin.requests(ITEMCATS_GET)]
        self.assertEqual(parents[0], "0")
        self.assertEqual(len(parents), 2)
        wait_until("a search of the category",
                   lambda: self.standin.requests(SEARCH)[-1].get("cat") == parents[1])
        self.assertNotIn("q", self.standin.requests(SEARCH)[-1])  # the keyword box was emptied

        self.assert_all_signed_and_secret_kept(program)
        self.assertEqual(program.close(), 0)

    def open_platform_dialog(self, program):
        keyword = control(program.main, "text")
        click(keyword)
        press(KEY_F12)
        account = wait_until("the account dialog", lambda: program.window(ACCOUNT_TITLE))
        click(control(account, "push button", PLATFORM_BUTTON))
        return wait_until("the platform dialog", lambda: program.window(PLATFORM_TITLE))

    def fill(self, dialog, key, secret, pid):
        plain = [c for c in (client_panel(dialog).getChildAtIndex(i)
                             for i in range(client_panel(dialog).childCount))
                 if c is not None and c.getRoleName() in ("text", "password text")]
        self.assertEqual([c.getRoleName() for c in plain], ["text", "password text", "text"])
        for box, value in zip(plain, (key, secret, pid)):
            if value is None:  # left as it is (a masked box cannot be read back)
                continue
            click(box)
            if box.getRoleName() == "text":
                box.queryEditableText().setTextContents("")
            type_text(value)
        wait_until("the typed key and PID",
                   lambda: key is None or text_of(plain[0]) == key, timeout=5)
        wait_until("the typed PID", lambda: pid is None or text_of(plain[2]) == pid, timeout=5)

    def test_the_platform_dialog_refuses_bad_input_saves_switches_and_clears(self):
        program = self.start()
        wait_until("the designed first search",
                   lambda: self.standin.requests(DESIGNED_SEARCH))
        wait_until("the top-level categories", lambda: find_all(program.main, "table cell", "手机"))
        platform_file = os.path.join(self.program_dir, "platform.ini")

        # A PID of the wrong shape: a message names the field, nothing is saved.
        dialog = self.open_platform_dialog(program)
        self.fill(dialog, APP_KEY, APP_SECRET, "mm_123456_789012")
        click(control(dialog, "push button", "保存"))
        box = wait_until("the message", lambda: message_boxes(program))[0]
        self.assertTrue(box_texts(box)[0].startswith("推广位PID"), box_texts(box))
        find(box, "push button", "OK").queryAction().doAction(0)
        wait_until("the message to close", lambda: not message_boxes(program))
        self.assertFalse(os.path.exists(platform_file))
        self.assertIsNotNone(program.window(PLATFORM_TITLE))  # still open to mend the field

        # Mended: saved 0600, the platform switches at once.
        self.fill(dialog, None, None, PID)
        click(control(dialog, "push button", "保存"))
        wait_until("the dialog to close", lambda: program.window(PLATFORM_TITLE) is None)
        self.assertEqual(stat.S_IMODE(os.stat(platform_file).st_mode), 0o600)
        wait_until("the categories from the current platform",
                   lambda: [r for r in self.standin.requests(ITEMCATS_GET) if "app_key" in r])
        wait_until("the categories listed again",
                   lambda: find_all(program.main, "table cell", "手机"))
        wait_until("the credit boxes off", lambda: not any(is_enabled(b) for b in credit_boxes(program)))
        box = control(program.main, "text")
        box.queryEditableText().setTextContents("MP4")
        wait_until("the keyword", lambda: text_of(box) == "MP4", timeout=5)
        click(box)
        press(KEY_ENTER)
        self.wait_for_page(program, "MP4")
        current = [e for e in self.gateway_entries() if e["mode"] == "current"]
        self.assertTrue(all(e["signature_ok"] for e in current))
        log = json.dumps(self.standin.log(), ensure_ascii=False)
        self.assertNotIn(APP_SECRET, log)
        self.assertNotIn(APP_SECRET, program.result_page())

        # Cleared: the file goes, and the designed platform is back.
        designed = len(self.standin.requests(DESIGNED_SEARCH))
        dialog = self.open_platform_dialog(program)
        self.assertEqual(text_of(control(dialog, "text")), APP_KEY)  # shown again, the secret not
        click(control(dialog, "push button", "清除"))
        wait_until("the dialog to close", lambda: program.window(PLATFORM_TITLE) is None)
        self.assertFalse(os.path.exists(platform_file))
        wait_until("the credit boxes on", lambda: all(is_enabled(b) for b in credit_boxes(program)))
        box = control(program.main, "text")
        click(box)
        press(KEY_ENTER)
        wait_until("a designed search", lambda: len(self.standin.requests(DESIGNED_SEARCH)) > designed)
        self.assertEqual(program.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2, warnings=False)
