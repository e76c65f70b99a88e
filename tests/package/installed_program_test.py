"""The program as the Debian package installs it (/usr/bin/pinlan), run as a person runs it
against the platform stand-in: its settings go to the user's configuration folder, never beside
the program, and a newer version is only told of.

    xvfb-run -a dbus-run-session -- /usr/bin/python3 installed_program_test.py

tests/package/package_test.sh runs it with the package installed.
"""

import glob
import os
import shutil
import stat
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
import gui_test  # noqa: E402
from gui_test import STATUS_PREFIX, UPDATE_TITLE, control, update_question, window_titles  # noqa: E402
from pinlan_gui import (  # noqa: E402
    ACCOUNT_TITLE, KEY_F12, Program, click, fresh_folder, is_showing, press, type_text, wait_until)

INSTALLED_DIR = "/usr/bin"
# What a copy that is not installed would leave beside itself.
NOT_BESIDE_THE_PROGRAM = ("configtao.ini", "config.ini", "platform.ini", "taobao.html", "Pinlanv.*")
UPDATE_TOLD = "发现新版本 v1.7，请用软件包管理器更新"


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


class InstalledProgramTest(gui_test.GuiTest):
    """The GUI suite's set-up and helpers, with the installed program and a user of its own."""

    def setUp(self):
        super().setUp()
        self.home = fresh_folder("pinlan-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        # Not there yet, as for a user who never ran a program that keeps settings.
        self.config_home = os.path.join(self.home, ".config")

    def start(self, temp_dir=None):
        if temp_dir is None:
            temp_dir = fresh_folder("pinlan-tmp-")
            self.addCleanup(shutil.rmtree, temp_dir, True)
        program = Program(self.standin, INSTALLED_DIR, temp_dir,
                          {"HOME": self.home, "XDG_CONFIG_HOME": self.config_home})
        self.programs.append(program)
        return program

    def beside_the_program(self):
        return [p for name in NOT_BESIDE_THE_PROGRAM for p in glob.glob(os.path.join(INSTALLED_DIR, name))]

    def test_the_nick_is_kept_in_the_users_config_folder_and_an_update_is_only_told(self):
        self.assertEqual(self.beside_the_program(), [])
        temp_dir = fresh_folder("pinlan-tmp-")
        self.addCleanup(shutil.rmtree, temp_dir, True)
        program = self.start(temp_dir)
        self.wait_for_results(program, "话费充值")
        click(control(program.main, "text"))
        press(KEY_F12)
        dialog = wait_until("the account dialog", lambda: program.window(ACCOUNT_TITLE))
        click(control(dialog, "text"))
        type_text("mynick")
        click(control(dialog, "push button", "更改"))
        wait_until("the dialog to close", lambda: program.window(ACCOUNT_TITLE) is None)
        status = control(program.main, "label", STATUS_PREFIX + "mynick]")
        wait_until("the status label", lambda: is_showing(status))

        folder = os.path.join(self.config_home, "pinlan")
        self.assertEqual(oct(mode(folder)), oct(0o700))
        self.assertEqual(oct(mode(os.path.join(folder, "configtao.ini"))), oct(0o600))
        self.assertEqual(program.close(), 0)
        self.assertEqual(self.beside_the_program(), [])

        # The earlier page makes the next start check for updates, and 1.7 is announced.
        self.standin.set_fault("notice_version", "1.7")
        again = self.start(temp_dir)
        wait_until("the update told in the status label",
                   lambda: is_showing(control(again.main, "label", UPDATE_TOLD)))
        self.search_and_wait(again, "mp4", "MP4")
        self.assertEqual(self.items_requests()[-1].get("nick"), "mynick")
        self.assertIsNone(update_question(again))
        self.assertNotIn(UPDATE_TITLE, window_titles())
        self.assertEqual(self.standin.count("/pinlan.exe"), 0)
        self.assertEqual(again.close(), 0)
        self.assertEqual(self.beside_the_program(), [])


def load_tests(loader, tests, pattern):
    # The GUI suite's own cases, inherited with its set-up, belong to the GUI suite.
    own = [name for name in vars(InstalledProgramTest) if name.startswith("test_")]
    return unittest.TestSuite(InstalledProgramTest(name) for name in own)


if __name__ == "__main__":
    unittest.main(verbosity=2, warnings=False)
