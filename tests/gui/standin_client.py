"""The platform stand-in (tools/standin/standin.py) started on a free local port, and its control
routes, for the GUI tests on Linux and under Wine and the cold-start benchmark. Kept free of the
accessibility modules, like program_env."""

import json
import os
import subprocess
import sys
import urllib.parse
import urllib.request

SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class Standin:
    """The platform stand-in on a free local port."""

    def __init__(self):
        script = os.path.join(SOURCE_DIR, "tools", "standin", "standin.py")
        self.process = subprocess.Popen([sys.executable, script, "--port", "0"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline().strip()
        if not line.startswith("standin listening "):
            self.stop()
            raise AssertionError(f"the stand-in did not start: {line!r}")
        self.base = line.split()[-1]

    def log(self):
        with urllib.request.urlopen(self.base + "/_standin/log", timeout=10) as reply:
            return json.load(reply)

    def gateway(self):
        """Every gateway request, oldest first, as the stand-in logged it."""
        return self.log()["gateway"]

    def reset(self):
        """An empty log and no faults."""
        urllib.request.urlopen(self.base + "/_standin/reset", timeout=10).close()

    def set_fault(self, name, value=None, method=None):
        """Sets the stand-in's fault `name` (see tools/standin/standin.py) for what follows, for
        gateway requests of `method` alone when one is given."""
        query = {"name": name}
        if value is not None:
            query["value"] = value
        if method is not None:
            query["method"] = method
        address = self.base + "/_standin/fault?" + urllib.parse.urlencode(query)
        with urllib.request.urlopen(address, timeout=10) as reply:
            if not json.load(reply).get("ok"):
                raise AssertionError(f"the stand-in refused the fault {query}")

    def count(self, route):
        """How often `route` was asked for."""
        return self.log()["counts"].get(route, 0)

    def requests(self, method):
        """The parameters of every gateway request for `method`, oldest first."""
        return [entry["params"] for entry in self.gateway() if entry["method"] == method]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
