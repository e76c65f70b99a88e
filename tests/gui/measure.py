"""Measures the desktop program as a person meets it; prints numbers, asserts nothing.

    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- \
        /usr/bin/python3 tests/gui/measure.py [runs]

- cold start: from starting the process until its main window is on screen (seen through the
  accessibility tree, polled every 10 ms), each run in a new program folder and temporary folder;
- resident memory of the program's own process (VmRSS; the web view's WebKit processes are
  separate and not counted) once the first page of results is shown.
"""

import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pinlan_gui  # noqa: E402
from pinlan_gui import Program, Standin, fresh_folder, wait_until  # noqa: E402


def resident_kib(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    standin = Standin()
    starts, rss, anon, items = [], [], [], []
    original_wait = pinlan_gui.wait_until
    try:
        for _ in range(runs):
            program_dir, temp_dir = fresh_folder("pinlan-measure-"), fresh_folder("pinlan-tmp-")
            # Poll finely while the window comes up.
            pinlan_gui.wait_until = lambda what, cond, timeout=30.0, step=0.01: original_wait(
                what, cond, timeout, step)
            program = Program(standin, program_dir, temp_dir)
            starts.append(time.monotonic() - program.started)
            pinlan_gui.wait_until = original_wait
            page = wait_until("the first page", lambda: (program.result_page() or "").count(
                'class="picBox"'))
            time.sleep(3)  # pictures and badges loaded, the page settled
            items.append(page)
            rss.append(resident_kib(program.process.pid))
            anon.append(resident_kib(program.process.pid, "RssAnon"))
            program.close()
            shutil.rmtree(program_dir, True)
            shutil.rmtree(temp_dir, True)
    finally:
        standin.stop()
    print(f"cold start to main window shown: median {statistics.median(starts) * 1000:.0f} ms "
          f"(runs: {', '.join(f'{s * 1000:.0f}' for s in starts)})")
    print(f"resident memory with the first page ({items[0]} items): median "
          f"{statistics.median(rss) / 1024:.1f} MiB (runs: {', '.join(f'{r / 1024:.1f}' for r in rss)}), "
          f"of which not file-backed (RssAnon) {statistics.median(anon) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
