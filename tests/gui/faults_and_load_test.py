"""The whole program against a failing platform and a hurried user.

    python3 faults_and_load_test.py [FaultsAndLoadTest.test_name ...]

Runs like gui_test.py, under `xvfb-run -a dbus-run-session`: ctest names each case.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_test import control, has_state, web_headings, window_titles  # noqa: E402
from pinlan_gui import (  # noqa: E402
    ACCOUNT_TITLE, KEY_BACKSPACE, KEY_END, KEY_ENTER, KEY_F12, MAIN_TITLE, Program, Standin,
    center, click, find, find_all, fresh_folder, is_showing, press, text_of, type_text, wait_until)

import pyatspi  # noqa: E402

ITEMS_GET = "taobao.taobaoke.items.get"
USERS_GET = "taobao.users.get"
ITEMCATS_GET = "taobao.itemcats.get"
NOTHING_FOUND = "没有找到您需要的宝贝"
MESSAGE_TITLE = "信息"
HIGHLIGHT = "<span class=H>{}</span>"
# Generous bound on the wait for a stalled answer to be cut (the program cuts it after 10 s
# without data), and on the time a closed program takes to end.
STALL_CUT_WAIT = 30
# Generous bound on the time a closed window takes to leave the screen; it goes at once.
CLOSE_WAIT = 10
# Seconds the answers of overtaken searches are held back.
LATE_ANSWER = 1


def message_boxes(program):
    """The program's message boxes on screen."""
    boxes = []
    for j in range(program.app.childCount):
        window = program.app.getChildAtIndex(j)
        if window is not None and window.getRoleName() == "alert" and is_showing(window):
            boxes.append(window)
    return boxes


def box_texts(box):
    return [label.name for label in find_all(box, "label") if label.name]


def window_on_screen(title):
    """Whether a window titled `title` is mapped, as the X server sees it: it answers while the
    program itself does not."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                          check=True).stdout
    for window in re.findall(r'^\s*(0x[0-9a-f]+) "' + re.escape(title) + '":', tree, re.M):
        state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "IsViewable" in state:
            return True
    return False


def is_enabled(acc):
    return has_state(acc, pyatspi.STATE_ENABLED) and has_state(acc, pyatspi.STATE_SENSITIVE)


def category_table(program):
    return find(control(program.main, "scroll pane"), "table")


class FaultsAndLoadTest(unittest.TestCase):
    def setUp(self):
        self.standin = Standin()
        self.addCleanup(self.standin.stop)
        self.program_dir = fresh_folder("pinlan-program-")
        self.addCleanup(shutil.rmtree, self.program_dir, True)

    def start(self):
        temp_dir = fresh_folder("pinlan-tmp-")
        self.addCleanup(shutil.rmtree, temp_dir, True)
        program = Program(self.standin, self.program_dir, temp_dir)
        self.addCleanup(program.kill)
        return program

    def wait_for_page(self, program, title_word):
        """Until a page of items with `title_word` in every title is written and shown."""
        wait_until(f"a result page of {title_word!r} items",
                   lambda: (program.result_page() or "").count('class="picBox"') > 0 and
                   program.result_page().count(title_word) >=
                   program.result_page().count('class="picBox"'))
        wait_until(f"the view to show titles with {title_word!r}",
                   lambda: any(title_word in h for h in web_headings(program.main)))

    def wait_until_settled(self, program, searches):
        """Until the platform has been asked for `searches` item searches in all and the category
        list is enabled. A search disables the list before it asks the platform, so once every
        search has asked, none is left to take the list away again."""
        wait_until(f"{searches} item searches asked",
                   lambda: len(self.standin.requests(ITEMS_GET)) >= searches)
        wait_until("the category list enabled", lambda: is_enabled(category_table(program)))

    def search_from_the_keyword_box(self, program, keyword):
        box = control(program.main, "text")
        box.queryEditableText().setTextContents(keyword)
        wait_until("the keyword", lambda: text_of(box) == keyword, timeout=5)
        click(box)
        press(KEY_ENTER)

    def expect_nothing_found(self, program, timeout=30):
        """The one message a failed search owes the user, closed again as the user closes it."""
        boxes = wait_until("a message box", lambda: message_boxes(program), timeout=timeout)
        self.assertEqual(len(boxes), 1)
        self.assertEqual(box_texts(boxes[0]), [NOTHING_FOUND])
        self.assertIn(MESSAGE_TITLE, window_titles())
        find(boxes[0], "push button", "OK").queryAction().doAction(0)
        wait_until("the message box to close", lambda: not message_boxes(program))
        # The search's job gives the list back once the box is closed; nothing may follow.
        wait_until("the category list enabled", lambda: is_enabled(category_table(program)))
        self.assertEqual(message_boxes(program), [])

    def expect_responsive(self, program):
        """Keys reach the keyword box and F12 opens the account dialog."""
        box = control(program.main, "text")
        before = text_of(box)
        click(box)
        press(KEY_END)
        type_text("z")
        wait_until("a key typed into the keyword box", lambda: text_of(box) == before + "z",
                   timeout=5)
        press(KEY_BACKSPACE)
        wait_until("the key taken back", lambda: text_of(box) == before, timeout=5)
        press(KEY_F12)
        dialog = wait_until("the account dialog", lambda: program.window(ACCOUNT_TITLE), timeout=10)
        # With the nick box left empty the dialog closes and keeps the built-in account.
        click(control(dialog, "push button", "更改"))
        wait_until("the account dialog to close", lambda: program.window(ACCOUNT_TITLE) is None,
                   timeout=10)

    def test_failing_searches_show_nothing_found_and_keep_the_shown_page(self):
        program = self.start()
        self.wait_for_page(program, "话费充值")
        self.wait_until_settled(program, 1)
        shown = program.result_page()

        for fault in ("refuse", "error_signature", "malformed", "truncate_body"):
            with self.subTest(fault=fault):
                self.standin.set_fault("none")
                self.standin.set_fault(fault, method=ITEMS_GET)
                asked = len(self.standin.requests(ITEMS_GET))
                self.search_from_the_keyword_box(program, "mp4")
                self.expect_nothing_found(program)
                self.assertEqual(len(self.standin.requests(ITEMS_GET)), asked + 1)
                self.assertEqual(program.result_page(), shown)
                self.assertTrue(any("话费充值" in h for h in web_headings(program.main)))
                self.expect_responsive(program)
        self.assertEqual(program.close(), 0)

    def test_a_stalled_search_leaves_the_window_responsive_and_closable(self):
        self.standin.set_fault("stall", method=ITEMS_GET)
        program = self.start()
        wait_until("the first search to be asked", lambda: self.standin.requests(ITEMS_GET))

        self.expect_responsive(program)
        # Still within the stalled search: nothing shown yet, the category list still held.
        self.assertEqual(message_boxes(program), [])
        self.assertFalse(is_enabled(category_table(program)))
        self.assertIsNone(program.result_page())

        self.expect_nothing_found(program, timeout=STALL_CUT_WAIT)
        self.assertIsNone(program.result_page())
        self.assertEqual(len(self.standin.requests(ITEMS_GET)), 1)
        self.expect_responsive(program)

        # Closed, as the desktop closes it, while a second search stalls: the window goes at
        # once, and the program ends cleanly. Closing gives up the requests under way, so the
        # program may be gone as soon as its window: which goes first is no concern of the user's.
        self.search_from_the_keyword_box(program, "mp4")
        wait_until("the second search to be asked",
                   lambda: len(self.standin.requests(ITEMS_GET)) == 2)
        program.process.send_signal(signal.SIGTERM)
        wait_until("the closed window to leave the screen",
                   lambda: not window_on_screen(MAIN_TITLE), timeout=CLOSE_WAIT)
        self.assertEqual(program.exit_code(STALL_CUT_WAIT), 0)

    def test_failing_credit_and_category_requests_leave_searches_working(self):
        self.standin.set_fault("http500", method=USERS_GET)
        self.standin.set_fault("refuse", method=ITEMCATS_GET)
        program = self.start()
        self.wait_for_page(program, "话费充值")
        self.wait_until_settled(program, 1)
        self.assertEqual(message_boxes(program), [])
        self.assertGreater(len(self.standin.requests(USERS_GET)), 0)
        self.assertNotIn("/newrank/", program.result_page())  # no badges
        self.assertGreater(len(self.standin.requests(ITEMCATS_GET)), 0)
        self.assertEqual(find_all(category_table(program), "table cell", showing=False), [])

        self.search_from_the_keyword_box(program, "mp4")
        self.wait_for_page(program, "MP4")
        self.wait_until_settled(program, 2)
        self.assertEqual(message_boxes(program), [])
        self.assertEqual(self.standin.requests(ITEMS_GET)[-1].get("keyword"), "mp4")
        self.assertEqual(program.close(), 0)

    def test_fifty_hurried_searches_with_paging_and_category_clicks_end_on_the_last(self):
        program = self.start()
        self.wait_for_page(program, "话费充值")
        self.wait_until_settled(program, 1)
        box = control(program.main, "text")
        keyword = box.queryEditableText()
        search = control(program.main, "push button", "搜索")
        next_page = control(program.main, "push button", "下一页")
        prev_page = control(program.main, "push button", "上一页")
        table = category_table(program)
        # The one category in which every keyword of this run has more than a page of items, so
        # no page asked for is empty and no message box holds the run up.
        category = find(table, "table cell", "话费充值")
        category_at = center(category)
        self.assertTrue(is_showing(category))

        # Every search but the last is answered late, so the answers of the searches the last one
        # overtakes come in after its own: they must be neither stored nor shown.
        self.standin.set_fault("delay", str(LATE_ANSWER), method=ITEMS_GET)
        searches = 1  # the first run's own
        pagings = 0
        for i in range(50):
            if i % 10 == 4 and i < 40:
                # A person clicks the list once it is enabled again; the click is made to count,
                # as a click the list ignores would leave nothing to check.
                self.wait_until_settled(program, searches)
                keyword.setTextContents("充值")
                pyatspi.Registry.generateMouseEvent(*category_at, "b1c")
                wait_until("the category click to clear the keyword", lambda: text_of(box) == "",
                           timeout=10)
                searches += 1
            # The last search's keyword is its own, so its page tells from every other. Where no
            # keyword is set, the box keeps what it has, empty after a category click.
            if i == 49:
                keyword.setTextContents("话费")
                self.standin.set_fault("none")
                late_answers_sent = time.monotonic() + LATE_ANSWER
            elif i % 3 != 2:
                keyword.setTextContents("充值")
            search.queryAction().doAction(0)
            searches += 1
            # Only its own handler disables the next-page button, so when it reads enabled the
            # press counts, and the previous-page press after it goes back to page 1 rather than
            # to the first-page message.
            if i % 5 == 2 and is_enabled(next_page):
                next_page.queryAction().doAction(0)
                prev_page.queryAction().doAction(0)
                searches += 1
                pagings += 1

        self.wait_until_settled(program, searches)
        self.assertEqual(text_of(box), "话费")
        # Past the time the late answers are sent, with room for the program to take them in.
        wait_until("the late answers and the last search's page",
                   lambda: time.monotonic() > late_answers_sent + 1 and
                   (program.result_page() or "").count(HIGHLIGHT.format("话费")) == 40)
        self.assertIsNone(program.process.poll(), "the program ended during the run")
        page = program.result_page()
        self.assertEqual(page.count('class="picBox"'), 40)
        self.assertNotIn(HIGHLIGHT.format("充值"), page)
        self.assertGreater(pagings, 0)
        for widget in (table, next_page, prev_page, search):
            self.assertTrue(is_enabled(widget), widget.name)
        self.assertEqual(message_boxes(program), [])
        self.assertEqual(program.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2, warnings=False)
