"""Cold start of the program against a bare web-view program of the same wxWidgets packages.

    python3 bench/start/cold_start.py [--rounds N] [--program build/pinlan]

Builds its two helpers into a temporary folder first: bare_webview.cpp (a frame with one
wxWebView, compiled with wx-config) and map_wait.c (the waiter both sides are timed by). Then,
under one private X server and session bus (it starts itself under xvfb-run and
dbus-run-session), it alternates bare and program rounds, N of each (11 by default). Each
round starts the process through map_wait, which times from just before the fork to the X
server's MapNotify of the process's first top-level window, then asks the process to end with
SIGTERM and times its exit too. Each program round gets a fresh copy of the program in a folder
of its own, a fresh temporary folder and the platform stand-in's addresses (as
tests/gui/measure.py gives them); the bare program gets a fresh folder and the same
environment. Prints both medians and their ratios.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
INSIDE = "PINLAN_COLD_START_INSIDE"

sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "gui"))
from program_env import program_environment  # noqa: E402
from standin_client import Standin  # noqa: E402


def build_helpers(folder):
    bare = os.path.join(folder, "bare_webview")
    flags = subprocess.run(["wx-config", "--cxxflags"], check=True, capture_output=True,
                           text=True).stdout.split()
    libs = subprocess.run(["wx-config", "--libs", "webview,core,base"], check=True,
                          capture_output=True, text=True).stdout.split()
    glib = subprocess.run(["pkg-config", "--cflags", "--libs", "glib-2.0"], check=True,
                          capture_output=True, text=True).stdout.split()
    # The program's own optimisation (RelWithDebInfo).
    subprocess.run(["c++", "-std=c++20", "-O2", "-g", *flags, os.path.join(HERE, "bare_webview.cpp"),
                    "-o", bare, *libs, *glib], check=True)
    waiter = os.path.join(folder, "map_wait")
    subprocess.run(["cc", "-O2", os.path.join(HERE, "map_wait.c"), "-o", waiter, "-lX11"],
                   check=True)
    return bare, waiter


def timed_round(waiter, executable, arguments, env, cwd):
    answer = subprocess.run([waiter, executable, *arguments], env=env, cwd=cwd,
                            capture_output=True, text=True, timeout=120)
    if answer.returncode != 0:
        raise RuntimeError(f"{executable}: {answer.stderr.strip()}")
    mapped, wall, size = answer.stdout.split()
    return float(mapped), float(wall), size


def round_environment(standin, temp_dir):
    return program_environment(standin.base, temp_dir)


def one_round(waiter, source, arguments, standin):
    program_dir = tempfile.mkdtemp(prefix="pinlan-start-")
    temp_dir = tempfile.mkdtemp(prefix="pinlan-start-tmp-")
    try:
        executable = os.path.join(program_dir, os.path.basename(source))
        shutil.copy2(source, executable)
        return timed_round(waiter, executable, arguments, round_environment(standin, temp_dir),
                           temp_dir)
    finally:
        shutil.rmtree(program_dir, True)
        shutil.rmtree(temp_dir, True)


def summary(name, values):
    return (f"{name}: median {statistics.median(values):.0f} ms "
            f"(runs: {', '.join(f'{v:.0f}' for v in values)})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--program", default=os.path.join(SOURCE_DIR, "build", "pinlan"))
    args = parser.parse_args()
    if not os.path.exists(args.program):
        sys.exit(f"no program at {args.program}: build it first")

    if not os.environ.get(INSIDE):
        env = dict(os.environ, **{INSIDE: "1"})
        os.execvpe("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x900x24",
                                "dbus-run-session", "--", sys.executable, *sys.argv], env)

    helpers = tempfile.mkdtemp(prefix="pinlan-start-helpers-")
    standin = Standin()
    try:
        bare, waiter = build_helpers(helpers)
        # One unmeasured round each: the first start of a binary reads it from disk.
        _, _, size = one_round(waiter, args.program, [], standin)
        one_round(waiter, bare, [size], standin)
        bare_map, bare_wall, program_map, program_wall = [], [], [], []
        for _ in range(args.rounds):
            mapped, wall, _ = one_round(waiter, bare, [size], standin)
            bare_map.append(mapped)
            bare_wall.append(wall)
            mapped, wall, _ = one_round(waiter, args.program, [], standin)
            program_map.append(mapped)
            program_wall.append(wall)
    finally:
        standin.stop()
        shutil.rmtree(helpers, True)
    print(f"window {size}, {args.rounds} alternating rounds each")
    print(summary("bare web view, start to window mapped", bare_map))
    print(summary("pinlan,        start to window mapped", program_map))
    print(summary("bare web view, start to exit after mapping", bare_wall))
    print(summary("pinlan,        start to exit after mapping", program_wall))
    print(f"ratio to window mapped: {statistics.median(program_map) / statistics.median(bare_map):.2f}x")
    print(f"ratio whole process:    {statistics.median(program_wall) / statistics.median(bare_wall):.2f}x")


if __name__ == "__main__":
    main()
