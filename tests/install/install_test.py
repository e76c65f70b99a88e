"""Installs the build into a scratch DESTDIR as a package would (prefix /usr) and checks what
landed there: the file list, the modes, the menu entry and metainfo as the desktop's own
validators see them, the icons' sizes and the version the documents carry.

    python3 install_test.py <cmake> <build dir> <expected file list> <project version>
"""

import gzip
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest

CMAKE, BUILD_DIR, EXPECTED_LIST, VERSION = sys.argv[1:5]


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="pinlan-install-")
        subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", "/usr"],
                       env=dict(os.environ, DESTDIR=cls.root), check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, True)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def installed(self):
        found = []
        for folder, _, files in os.walk(self.root):
            found += [os.path.relpath(os.path.join(folder, f), self.root) for f in files]
        return sorted(found)

    def test_exactly_the_expected_files_with_their_modes(self):
        with open(EXPECTED_LIST) as f:
            expected = sorted(line.strip() for line in f if line.strip())
        self.assertEqual(self.installed(), expected)
        for relative in expected:
            mode = stat.S_IMODE(os.lstat(self.path(relative)).st_mode)
            self.assertEqual(mode, 0o755 if relative.startswith("usr/bin/") else 0o644, relative)

    def test_the_desktop_validators_accept_the_menu_entry_and_metainfo(self):
        desktop = subprocess.run(
            ["desktop-file-validate", self.path("usr/share/applications/pinlan.desktop")],
            capture_output=True, text=True)
        self.assertEqual((desktop.returncode, desktop.stdout + desktop.stderr), (0, ""))
        # validate-tree also checks that the metainfo's launchable is a desktop file of the tree.
        appstream = subprocess.run(["appstreamcli", "validate-tree", "--no-net", "--strict", self.root],
                                   capture_output=True, text=True)
        self.assertEqual(appstream.returncode, 0, appstream.stdout + appstream.stderr)

    def test_each_icon_is_the_size_its_folder_names(self):
        icons = self.path("usr/share/icons/hicolor")
        sizes = [d for d in os.listdir(icons) if d != "scalable"]
        self.assertTrue(sizes)
        for folder in sizes:
            with open(os.path.join(icons, folder, "apps", "pinlan.png"), "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", folder)
            width, height = struct.unpack(">II", head[16:24])
            self.assertEqual(f"{width}x{height}", folder)

    def test_the_documents_carry_the_builds_version(self):
        with gzip.open(self.path("usr/share/man/man1/pinlan.1.gz"), "rt") as f:
            self.assertIn(f'"pinlan {VERSION}"', f.readline())
        with gzip.open(self.path("usr/share/doc/pinlan/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith(f"pinlan ({VERSION}) "))
        with open(self.path("usr/share/metainfo/com.example.pinlan.metainfo.xml")) as f:
            newest = re.search(r'<release version="([^"]*)"', f.read())
        self.assertEqual(newest and newest.group(1), VERSION)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
