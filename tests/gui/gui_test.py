"""The desktop program run as a person runs it, against the platform stand-in.

    python3 gui_test.py [GuiTest.test_name ...]

Needs an X server and a session bus with the accessibility services: ctest runs each case under
`xvfb-run -a dbus-run-session`.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pinlan_gui import (  # noqa: E402
    ACCOUNT_TITLE, KEY_BACKSPACE, KEY_END, KEY_ENTER, KEY_F12, Program, Standin, click,
    descendants, find, find_all, fresh_folder, is_showing, press, screenshot, text_of, type_text,
    wait_until)

import pyatspi  # noqa: E402

ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz"
STATUS_PREFIX = "淘客佣金返还帐号["
UPDATE_TITLE = "更新提示："
UPDATE_QUESTION = "发现新版本是否更新"
NEW_VERSION_FILE = "Pinlanv.1.7.exe"


def client_panel(window):
    """The panel holding a window's controls (the web page's nodes are not among them)."""
    return find(window, "panel")


def control(window, role, name=None, index=0):
    panel = client_panel(window)
    matches = []
    for i in range(panel.childCount):
        child = panel.getChildAtIndex(i)
        if child is not None and child.getRoleName() == role and (name is None or child.name == name):
            matches.append(child)
    if len(matches) <= index:
        raise AssertionError(f"no {role} {name!r} #{index} among the window's controls")
    return matches[index]


def web_headings(window):
    document = find(window, "document web")
    return [node.name for node in descendants(document) if node.getRoleName() == "heading"]


def has_state(acc, state):
    return acc.getState().contains(state)


def update_question(program):
    """The showing message box that asks whether to update, or None."""
    for j in range(program.app.childCount):
        window = program.app.getChildAtIndex(j)
        if (window is not None and window.getRoleName() == "alert" and is_showing(window)
                and find_all(window, "label", UPDATE_QUESTION)):
            return window
    return None


def window_titles():
    """The titles of the X server's windows: the accessibility tree names a message box after
    its kind ("Question"), not its title."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                          check=True).stdout
    return re.findall(r'^\s*0x[0-9a-f]+ "(.*)":', tree, re.M)


def descendant_processes(pid):
    """The processes started, directly or through others (WebKit may go through bubblewrap), by
    `pid`."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                # The name in parentheses may hold spaces; the parent follows the state after it.
                parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
    found, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        children = [child for child, of in parents.items() if of == parent]
        found += children
        frontier += children
    return found


def thread_masks(pid):
    """The processor mask of every thread of `pid`."""
    return [os.sched_getaffinity(int(tid)) for tid in os.listdir(f"/proc/{pid}/task")]


def process_name(pid):
    with open(f"/proc/{pid}/comm") as f:
        return f.read().strip()


class GuiTest(unittest.TestCase):
    def setUp(self):
        self.standin = Standin()
        self.addCleanup(self.standin.stop)
        self.program_dir = fresh_folder("pinlan-program-")
        self.addCleanup(shutil.rmtree, self.program_dir, True)
        self.programs = []
        self.addCleanup(self._end_programs)

    def _end_programs(self):
        for program in self.programs:
            program.kill()

    def start(self, temp_dir=None):
        if temp_dir is None:
            temp_dir = fresh_folder("pinlan-tmp-")
            self.addCleanup(shutil.rmtree, temp_dir, True)
        program = Program(self.standin, self.program_dir, temp_dir)
        self.programs.append(program)
        return program

    def wait_for_results(self, program, keyword_in_titles):
        """Until the page for a search is written, shown with readable titles, and the category
        list is given back to the user."""
        wait_until("a result page with items",
                   lambda: (program.result_page() or "").count('class="picBox"') > 0)
        wait_until(f"the view to show titles with {keyword_in_titles!r}",
                   lambda: any(keyword_in_titles in h for h in web_headings(program.main)),
                   timeout=30)
        categories = control(program.main, "scroll pane")
        wait_until("the category list enabled again",
                   lambda: has_state(find(categories, "table"), pyatspi.STATE_ENABLED))

    def items_requests(self):
        return self.standin.requests("taobao.taobaoke.items.get")

    def search_and_wait(self, program, keyword, keyword_in_titles):
        """A search typed into the keyword box, until its page is shown. Anything the program set
        off before has gone out by then, so this is how a test waits for what must not happen."""
        box = control(program.main, "text")
        box.queryEditableText().setTextContents(keyword)
        wait_until("the keyword", lambda: text_of(box) == keyword, timeout=5)
        click(box)
        press(KEY_ENTER)
        wait_until(f"a page of {keyword_in_titles!r} items",
                   lambda: keyword_in_titles in (program.result_page() or ""))
        self.wait_for_results(program, keyword_in_titles)

    def test_first_run_searches_the_default_keyword(self):
        program = self.start()
        main = program.main
        keyword = control(main, "text")
        self.assertEqual(text_of(keyword), "话费充值")
        self.assertTrue(has_state(keyword, pyatspi.STATE_FOCUSED))

        # Every filter box shows its item 0, large pictures are chosen.
        boxes = [c.name for c in find_all(client_panel(main), "combo box")]
        for label in ("所在地", "默认排序", "信用排序", "0", "价格不限"):
            self.assertIn(label, boxes)
        self.assertEqual(boxes.count("信用排序"), 2)
        self.assertTrue(has_state(control(main, "radio button", "大图显示"), pyatspi.STATE_CHECKED))
        self.assertFalse(has_state(control(main, "radio button", "小图显示"), pyatspi.STATE_CHECKED))
        self.assertFalse(is_showing(control(main, "label", "发现新版正在更新")))

        self.wait_for_results(program, "话费充值")
        page = program.result_page()
        self.assertIn("话费充值", page)
        self.assertEqual([r.get("keyword") for r in self.items_requests()], ["话费充值"])
        wait_until("the top-level categories", lambda: find_all(main, "table cell", "手机"))
        path = screenshot(main, "main_window_results")
        self.assertGreater(os.path.getsize(path), 10000)

    def test_enter_in_the_keyword_box_searches(self):
        program = self.start()
        self.wait_for_results(program, "话费充值")
        keyword = control(program.main, "text")
        click(keyword)
        press(KEY_END)
        for _ in range(len("话费充值")):
            press(KEY_BACKSPACE)
        type_text("mp4")
        wait_until("the typed keyword", lambda: text_of(keyword) == "mp4", timeout=5)
        press(KEY_ENTER)

        wait_until("a search for mp4",
                   lambda: any(r.get("keyword") == "mp4" for r in self.items_requests()))
        wait_until("the page of mp4 results",
                   lambda: "MP4" in (program.result_page() or "") and
                   "话费充值" not in program.result_page())
        self.wait_for_results(program, "MP4")
        self.assertLessEqual(program.result_page().count('class="picBox"'), 5)

    def test_category_click_fills_the_sub_category_box(self):
        program = self.start()
        self.wait_for_results(program, "话费充值")
        cell = wait_until("the category 女装", lambda: find_all(program.main, "table cell", "女装"))[0]
        click(cell)

        sub_box = wait_until("the sub-category heading",
                             lambda: [c for c in find_all(client_panel(program.main), "combo box")
                                      if c.name == "女装-子分类"])[0]
        entries = wait_until("the sub-categories",
                             lambda: [m.name for m in find_all(sub_box, "menu item", showing=False)
                                      if m.name != "女装-子分类"])
        self.assertGreater(len(entries), 0, entries)
        self.assertEqual(text_of(control(program.main, "text")), "")
        top_cid = [r for r in self.standin.requests("taobao.itemcats.get")
                   if r.get("parent_cid") != "0"]
        self.assertEqual(len(top_cid), 1)
        wait_until("a search of the category",
                   lambda: any(r.get("cid") == top_cid[0]["parent_cid"]
                               for r in self.items_requests()))

    def test_f12_opens_the_account_dialog_and_the_nick_survives_a_restart(self):
        program = self.start()
        self.wait_for_results(program, "话费充值")
        keyword = control(program.main, "text")
        click(keyword)
        press(KEY_F12)
        dialog = wait_until("the account dialog", lambda: program.window(ACCOUNT_TITLE))
        self.assertEqual(text_of(keyword), "话费充值")  # F12 typed nothing

        click(control(dialog, "text"))
        type_text("mynick")
        click(control(dialog, "push button", "更改"))
        wait_until("the dialog to close", lambda: program.window(ACCOUNT_TITLE) is None)
        status = control(program.main, "label", STATUS_PREFIX + "mynick]")
        wait_until("the status label", lambda: is_showing(status))

        with open(os.path.join(self.program_dir, "configtao.ini")) as f:
            stored = f.read()
        self.assertEqual(len(stored), 12)
        self.assertTrue(set(stored) <= set(ALPHABET), stored)
        self.assertEqual(program.close(), 0)

        again = self.start()
        label = control(again.main, "label", STATUS_PREFIX + "mynick]")
        self.assertTrue(is_showing(label))
        wait_until("a search with the stored nick",
                   lambda: any(r.get("nick") == "mynick" for r in self.items_requests()))
        self.assertEqual(again.close(), 0)

    def test_forum_link_and_item_links_open_in_the_users_browser(self):
        program = self.start()
        self.wait_for_results(program, "话费充值")
        click(control(program.main, "label", "Lumora"))
        forum = self.standin.base + "/forum/"
        wait_until("the forum in the browser", lambda: forum in program.opened_addresses())

        # The first item's picture, as a person clicks it.
        document = find(program.main, "document web")
        picture = next(node for node in descendants(document) if node.getRoleName() == "link")
        click(picture)
        opened = wait_until("an item in the browser",
                            lambda: [a for a in program.opened_addresses() if "/click?" in a])
        self.assertIn(opened[0].replace("&", "&amp;"), program.result_page())
        # The page itself stays in the view.
        self.assertTrue(any("话费充值" in h for h in web_headings(program.main)))

    def test_a_start_with_an_earlier_page_shows_it_and_does_not_search(self):
        temp_dir = fresh_folder("pinlan-tmp-")
        self.addCleanup(shutil.rmtree, temp_dir, True)
        with open(os.path.join(temp_dir, "taobao.html"), "wb") as f:
            f.write("<html><body><h1>上次的结果页</h1></body></html>".encode("gbk"))
        program = self.start(temp_dir)

        wait_until("the earlier page", lambda: "上次的结果页" in web_headings(program.main))
        self.assertEqual(text_of(control(program.main, "text")), "")
        wait_until("the top-level categories",
                   lambda: find_all(program.main, "table cell", "手机"))
        self.search_and_wait(program, "mp4", "MP4")
        self.assertEqual([r.get("keyword") for r in self.items_requests()], ["mp4"])
        self.assertEqual(program.close(), 0)

    def start_with_an_announced_update(self):
        """A start that finds an earlier result page while the notice announces 1.7; returns the
        program, the update question once it is up, and the file the new version leaves when it
        runs."""
        temp_dir = fresh_folder("pinlan-tmp-")
        self.addCleanup(shutil.rmtree, temp_dir, True)
        with open(os.path.join(temp_dir, "taobao.html"), "wb") as f:
            f.write("<html><body><h1>上次的结果页</h1></body></html>".encode("gbk"))
        marker = os.path.join(temp_dir, "new-version-ran")
        self.standin.set_fault("notice_version", "1.7")
        self.standin.set_fault("marker", marker)
        program = self.start(temp_dir)
        question = wait_until("the update question", lambda: update_question(program))
        self.assertIn(UPDATE_TITLE, window_titles())
        return program, question, marker

    def test_yes_to_an_update_downloads_and_starts_the_new_version_and_closes(self):
        program, question, marker = self.start_with_an_announced_update()
        click(find(question, "push button", "Yes"))

        wait_until("the new version to run", lambda: os.path.exists(marker))
        wait_until("the program to end by itself", lambda: program.process.poll() is not None)
        self.assertEqual(program.process.returncode, 0)
        with open(os.path.join(self.program_dir, NEW_VERSION_FILE), "rb") as f:
            self.assertTrue(f.read().startswith(b"#!/bin/sh\n"))
        # The download's temporary file is gone; nothing else was written next to the program.
        self.assertEqual(sorted(os.listdir(self.program_dir)),
                         sorted(["pinlan", NEW_VERSION_FILE, "config.ini"]))
        with open(os.path.join(self.program_dir, "config.ini"), "rb") as f:
            lines = f.read().decode("gbk").splitlines()
        self.assertEqual(lines, ["[Lumora]", "gxq=pinlan"])

    def test_no_to_an_update_leaves_the_program_running_as_it_was(self):
        program, question, marker = self.start_with_an_announced_update()
        click(find(question, "push button", "No"))

        wait_until("the question to close", lambda: update_question(program) is None)
        self.search_and_wait(program, "mp4", "MP4")
        self.assertIsNone(program.process.poll(), "the program ended after No")
        self.assertTrue(is_showing(program.main))
        self.assertFalse(is_showing(control(program.main, "label", "发现新版正在更新")))
        self.assertEqual(self.standin.count("/pinlan.exe"), 0)
        self.assertEqual(os.listdir(self.program_dir), ["pinlan"])
        self.assertFalse(os.path.exists(marker))
        self.assertEqual(program.close(), 0)

    def test_the_program_keeps_to_one_processor_and_its_web_processes_do_not(self):
        allowed = os.sched_getaffinity(0)
        if len(allowed) < 2:
            self.skipTest("one processor: a restriction to it cannot be told apart")
        program = self.start()
        self.wait_for_results(program, "话费充值")
        pid = program.process.pid

        def held_apart():
            webkit = [p for p in descendant_processes(pid) if process_name(p).startswith("WebKit")]
            names = [process_name(p) for p in webkit]
            return (any(n.startswith("WebKitWebProc") for n in names)
                    and any(n.startswith("WebKitNetwork") for n in names)
                    and all(len(mask) == 1 for mask in thread_masks(pid))
                    and all(mask == allowed for p in webkit for mask in thread_masks(p)))

        wait_until("pinlan's threads on one processor, WebKit's processes on all the test may use",
                   held_apart)
        self.assertEqual(program.close(), 0)


if __name__ == "__main__":
    # warnings=False keeps unittest from re-enabling the warnings pinlan_gui silences.
    unittest.main(verbosity=2, warnings=False)
