#!/usr/bin/env python3
"""A local stand-in of the shopping platform and of the maker's site, for tests and manual runs.

    python3 tools/standin/standin.py [--host 127.0.0.1] [--port 0] [--port-file PATH] [--verbose]

Prints one line "standin listening http://127.0.0.1:PORT" once it accepts connections, then
stays quiet until SIGTERM or SIGINT. Routes:

  /router/rest                  the REST gateway, GET or POST (form body), in two modes told apart
                                by the request: designed (api_key, format=xml; gateway.py):
                                taobao.taobaoke.items.get, taobao.users.get, taobao.itemcats.get,
                                UTF-8 XML answers; current (app_key or format=json;
                                current_gateway.py): taobao.tbk.dg.material.optional.upgrade,
                                taobao.itemcats.get, taobao.tbk.tpwd.create, UTF-8 JSON answers
  /bao/uploaded/...<name>.jpg   item pictures (PNG data); "_160x160.jpg" and "_220x220.jpg" after
                                the name ask for that size
  /newrank/s_<kind>_<n>.gif     the twenty credit badges
  /online.ww, /msg.ww           chat status picture and chat page (query v, uid, s)
  /click?iid=...                the affiliate click target
  /notice.html                  the update notice page (GBK)
  /pinlan.exe                   the new version (a shell script), honours "Range: bytes=N-"
  /forum/                       the maker's forum
  /_standin/log                 JSON: gateway requests, other requests, counts per route, faults
  /_standin/reset               empties the log and clears every fault
  /_standin/fault?name=N[&value=V][&method=M]   sets fault N ("none" clears all)

Faults of gateway answers (method=M limits one to that method): refuse, stall, delay (value =
seconds), error_signature, error_timestamp, malformed, truncate_body, gbk_lacking, http500,
empty, huge. Of the notice page: notice_version (value = the version announced, default 1.6),
notice_missing_markers. Of the download: download_404, download_cut, marker (value = absolute
path the downloaded script writes when run).

The gateway faults apply in both modes; error_permission (code 11, the app lacks the method's
API package) is one more of them.
"""

import argparse
import html
import json
import os
import re
import select
import signal
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

# Run from the source tree: keep it free of compiled files, and find the sibling modules.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import current_gateway  # noqa: E402
import gateway  # noqa: E402
import images  # noqa: E402
from catalogue import Catalogue  # noqa: E402

FORM_LIMIT = 1024 * 1024
# Clients never send an app secret, but one that does by mistake must not have it kept in the log.
SECRETS = re.compile("|".join(re.escape(s) for s in (gateway.APP_SECRET, current_gateway.APP_SECRET)), re.I)


def redact(value):
    if isinstance(value, str):
        return SECRETS.sub("[secret]", value)
    if isinstance(value, dict):
        return {redact(k): redact(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [redact(v) for v in value]
    return value


# Faults of gateway answers; each may be limited to one method.
GATEWAY_FAULTS = ("refuse", "stall", "delay", "error_signature", "error_timestamp", "error_permission",
                  "malformed", "truncate_body", "gbk_lacking", "http500", "empty", "huge")
OTHER_FAULTS = ("notice_version", "notice_missing_markers", "download_404", "download_cut", "marker")
HUGE_SIZE = 10 * 1024 * 1024
# Appended to every title, nick or category name by gbk_lacking: GBK has no emoji, so the
# client's UTF-8 to GBK conversion of the whole answer fails.
GBK_LACKING = " \U0001F600"
OWN_VERSION = "1.6"

ROUTE_COUNTS = ("/router/rest", "/bao/uploaded/", "/newrank/", "/online.ww", "/msg.ww", "/click",
                "/notice.html", "/pinlan.exe", "/forum/")


class State:
    """What the control routes read and change; shared by all handler threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.gateway = []
            self.others = []
            self.counts = {}
            self.faults = {}  # name -> {"value": str, "method": str or None}

    def snapshot(self):
        with self.lock:
            return {"gateway": list(self.gateway), "others": list(self.others),
                    "counts": dict(self.counts), "faults": dict(self.faults)}

    def count(self, route):
        with self.lock:
            self.counts[route] = self.counts.get(route, 0) + 1

    def record(self, kind, entry):
        """Keeps entry for the log; returns the kept copy, which later changes must go to."""
        entry = redact(entry)
        with self.lock:
            getattr(self, kind).append(entry)
        return entry

    def set_fault(self, name, value, method):
        with self.lock:
            if name == "none":
                self.faults = {}
            else:
                self.faults[name] = {"value": value, "method": method}

    def fault(self, name, method=None):
        """The fault's value ("" when set without one) if it applies to method, else None."""
        with self.lock:
            fault = self.faults.get(name)
        if fault is None or (fault["method"] and fault["method"] != method):
            return None
        return fault["value"]


class StandinServer(ThreadingHTTPServer):
    daemon_threads = True
    # A stalled answer keeps its thread until the client goes away; shutdown must not wait for it.
    block_on_close = False
    # The program opens several connections at once (search, badges, categories, pictures).
    request_queue_size = 64

    def __init__(self, address, catalogue, verbose):
        super().__init__(address, Handler)
        self.catalogue = catalogue
        self.verbose = verbose
        self.state = State()
        self.stopping = threading.Event()
        self.base_url = "http://127.0.0.1:%d" % self.server_address[1]

    def handle_error(self, request, client_address):
        # Clients that hang up early (time-out tests, the refuse fault) are routine, not errors.
        if isinstance(sys.exc_info()[1], ConnectionError) and not self.verbose:
            return
        super().handle_error(request, client_address)


def download_body(marker):
    """The "new version": a shell script that leaves a marker file when it runs.

    Comment lines make it a few chunks long, so a download shows progress more than once.
    """
    lines = ["#!/bin/sh", "# Pinlan stand-in update: stands for the new version's executable."]
    if marker:
        quoted = "'" + marker.replace("'", "'\\''") + "'"
        lines.append("printf 'pinlan update ran\\n' > %s" % quoted)
    lines.append("exit 0")
    lines.extend("# padding %04d: the stand-in download is long enough to arrive in several pieces" % n
                 for n in range(320))
    return ("\n".join(lines) + "\n").encode("utf-8")


def notice_page(base_url, version, markers):
    if markers:
        news = "<p>版本号更新%s下载链接：<a href=\"%s/pinlan.exe\">pinlan.exe</a></p>" % (version, base_url)
    else:
        news = "<p>本站暂无更新公告。</p>"
    page = ("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />"
            "<title>Pinlan软件 更新公告 - Lumora的博客</title></head>\r\n<body>\r\n"
            "<div class=\"articalTitle\"><h2>Pinlan软件更新公告</h2></div>\r\n"
            "<div class=\"articalContent\">\r\n%s\r\n<p>感谢大家的支持！</p>\r\n</div>\r\n"
            "</body></html>\r\n") % news
    # A Chinese blog of the day served GBK; a version text GBK lacks becomes a character reference.
    return page.encode("gbk", "xmlcharrefreplace")


def small_page(title, text):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body><p>%s</p></body></html>\n" % (html.escape(title), html.escape(text))).encode("utf-8")


_RANGE = re.compile(r"\s*bytes\s*=\s*([0-9]+)-([0-9]*)\s*\Z")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def version_string(self):
        return "standin/1.0"

    def log_message(self, format, *args):
        if self.server.verbose:
            sys.stderr.write("standin: %s\n" % redact(format % args))

    def parse_request(self):
        # The client leaves the space of the timestamp unencoded in its URLs; the platform takes
        # such request lines, so the target is everything between the method and the version.
        line = str(self.raw_requestline, "iso-8859-1").rstrip("\r\n")
        words = line.split(" ")
        self.raw_target = " ".join(words[1:-1]) if len(words) >= 3 else (words[1] if len(words) == 2 else "")
        if len(words) > 3 and words[-1].startswith("HTTP/"):
            fixed = "%s %s %s\r\n" % (words[0], "%20".join(words[1:-1]), words[-1])
            self.raw_requestline = fixed.encode("iso-8859-1")
        return super().parse_request()

    # Answers -----------------------------------------------------------------------------

    def send(self, status, content_type, body, headers=(), announced=None, sent=None):
        """Write one answer and close; announced/sent let faults lie about or cut the body."""
        self.close_connection = True
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if announced is None else announced))
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            self.wfile.write(body if sent is None else body[:sent])
            self.wfile.flush()
        except OSError:
            pass

    def send_json(self, value, status=200):
        self.send(status, "application/json; charset=utf-8",
                  json.dumps(value, ensure_ascii=False, indent=1).encode("utf-8"))

    def not_found(self):
        self.send(404, "text/html; charset=utf-8", small_page("404 Not Found", "404 Not Found: " + self.path))

    def stall(self, content_type, body):
        """Headers and half the body, then silence until the client leaves or the server stops."""
        self.send(200, content_type, body, sent=len(body) // 2)
        while not self.server.stopping.is_set():
            try:
                readable, _, _ = select.select([self.connection], [], [], 0.2)
                if readable and not self.connection.recv(4096):
                    break
            except (OSError, ValueError):
                break

    # Routing -----------------------------------------------------------------------------

    def do_GET(self):
        url = urlsplit(self.path)
        path = url.path
        query = {k: v[0] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        if path.startswith("/_standin/"):
            return self.control(path, query)

        route = next((r for r in ROUTE_COUNTS if path == r or (r.endswith("/") and path.startswith(r))), "other")
        state = self.server.state
        state.count(route)
        if route == "/router/rest":
            return self.gateway()
        state.record("others", {"path": self.raw_target, "headers": dict(self.headers.items())})
        if route == "/bao/uploaded/" and path.endswith(".jpg"):
            size = 160 if path.endswith("_160x160.jpg") else 220 if path.endswith(("_b.jpg", "_220x220.jpg")) else 310
            key = path.rsplit("/", 1)[1].split("_")[0].split(".")[0]
            return self.send(200, "image/png", images.item_picture(key, size))
        if route == "/newrank/" and path[len(route):] in images.BADGE_NAMES:
            return self.send(200, "image/gif", images.badge(path[len(route):]))
        if route == "/online.ww":
            return self.send(200, "image/gif", images.status_picture())
        if route == "/msg.ww":
            nick = query.get("uid", "")
            return self.send(200, "text/html; charset=utf-8", small_page("chat with " + nick, "chat with " + nick))
        if route == "/click":
            iid = query.get("iid", "")
            return self.send(200, "text/html; charset=utf-8", small_page("item " + iid, "item " + iid))
        if route == "/forum/":
            return self.send(200, "text/html; charset=utf-8", small_page("Lumora论坛", "Lumora论坛：Pinlan软件交流"))
        if route == "/notice.html":
            version = state.fault("notice_version")
            page = notice_page(self.server.base_url, OWN_VERSION if version is None else version,
                               state.fault("notice_missing_markers") is None)
            return self.send(200, "text/html; charset=gbk", page)
        if route == "/pinlan.exe":
            return self.download()
        return self.not_found()

    def do_POST(self):
        if urlsplit(self.path).path != "/router/rest":
            return self.send(405, "text/html; charset=utf-8", small_page("405", "405 Method Not Allowed"),
                             headers=[("Allow", "GET")])
        self.server.state.count("/router/rest")
        if "Transfer-Encoding" in self.headers:
            return self.send(411, "text/html; charset=utf-8", small_page("411", "411 Length Required"))
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = -1
        if not 0 <= length <= FORM_LIMIT:
            return self.send(413, "text/html; charset=utf-8", small_page("413", "413 Payload Too Large"))
        # A client that announces more than it sends must not hold a thread for ever; the answer
        # itself is written without a time limit, as for GET.
        self.connection.settimeout(10)
        try:
            body = self.rfile.read(length)
        except OSError:
            return
        finally:
            self.connection.settimeout(None)
        self.gateway(body)

    def gateway(self, body=b""):
        server, state = self.server, self.server.state
        pairs = gateway.parse_params(urlsplit(self.path).query)
        # The SDKs post the method's parameters as a form and may keep the system ones in the URL.
        form = self.headers.get("Content-Type", "").split(";")[0].strip().lower()
        if form == "application/x-www-form-urlencoded":
            pairs += gateway.parse_params(body.decode("latin-1"))
        params = gateway.first_values(pairs)
        mode = current_gateway if current_gateway.is_current(params) else gateway
        method = params.get("method", "")
        entry = {"mode": mode.MODE, "method": method, "params": params, "query": urlsplit(self.raw_target).query,
                 "body": body.decode("utf-8", "replace"), "headers": dict(self.headers.items()),
                 "signature_ok": mode.signature_ok(params), "timestamp_ok": mode.timestamp_ok(params),
                 "error_code": None}
        entry = state.record("gateway", entry)

        def fault(name):
            return state.fault(name, method)

        delay = fault("delay")
        if delay is not None and server.stopping.wait(float(delay or 0)):
            return
        if fault("refuse") is not None:
            self.close_connection = True
            return
        if fault("http500") is not None:
            return self.send(500, "text/html; charset=utf-8", small_page("500", "500 Internal Server Error"))
        content_type = mode.CONTENT_TYPE
        if fault("empty") is not None:
            return self.send(200, content_type, b"")

        try:
            if fault("error_signature") is not None:
                raise gateway.signature_error()
            if fault("error_timestamp") is not None:
                raise gateway.timestamp_error()
            if fault("error_permission") is not None:
                raise current_gateway.permission_error()
            mode.check(params)
            if fault("huge") is not None:
                text = mode.huge_answer(method, server.catalogue, server.base_url, HUGE_SIZE)
            else:
                suffix = GBK_LACKING if fault("gbk_lacking") is not None else ""
                text = mode.answer(params, server.catalogue, server.base_url, suffix)
        except gateway.GatewayError as error:
            entry["error_code"] = error.code
            text = mode.error_answer(error)
        body = text.encode("utf-8")

        if fault("stall") is not None:
            return self.stall(content_type, body)
        if fault("malformed") is not None:
            return self.send(200, content_type, body[:mode.malformed_length(body)])
        if fault("truncate_body") is not None:
            return self.send(200, content_type, body, sent=len(body) // 2)
        return self.send(200, content_type, body)

    def download(self):
        state = self.server.state
        if state.fault("download_404") is not None:
            return self.not_found()
        body = download_body(state.fault("marker"))
        status, headers = 200, [("Accept-Ranges", "bytes")]
        # The client writes the header without a space ("Range:bytes=N-"); both forms parse alike.
        wanted = _RANGE.match(self.headers.get("Range", "") or "")
        if wanted:
            first = int(wanted.group(1))
            last = min(int(wanted.group(2)), len(body) - 1) if wanted.group(2) else len(body) - 1
            if first >= len(body) or last < first:
                return self.send(416, "text/plain", b"", headers=[("Content-Range", "bytes */%d" % len(body))])
            headers.append(("Content-Range", "bytes %d-%d/%d" % (first, last, len(body))))
            status, body = 206, body[first:last + 1]
        sent = len(body) // 2 if state.fault("download_cut") is not None else None
        self.send(status, "application/octet-stream", body, headers=headers, sent=sent)

    def control(self, path, query):
        state = self.server.state
        if path == "/_standin/log":
            return self.send_json(state.snapshot())
        if path == "/_standin/reset":
            state.reset()
            return self.send_json({"ok": True})
        if path != "/_standin/fault":
            return self.send_json({"ok": False, "error": "no such control route"}, 404)
        name, value, method = query.get("name", ""), query.get("value", ""), query.get("method") or None
        problem = None
        if name not in GATEWAY_FAULTS + OTHER_FAULTS + ("none",):
            problem = "unknown fault " + repr(name)
        elif method and (name not in GATEWAY_FAULTS or method not in gateway.METHODS + current_gateway.METHODS):
            problem = "method applies only to gateway faults and must be a known method"
        elif name == "delay":
            try:
                if float(value) < 0:
                    problem = "delay must not be negative"
            except ValueError:
                problem = "delay needs a number of seconds"
        elif name == "marker" and not os.path.isabs(value):
            problem = "marker needs an absolute path"
        if problem:
            return self.send_json({"ok": False, "error": problem}, 400)
        state.set_fault(name, value, method)
        return self.send_json({"ok": True, "faults": state.snapshot()["faults"]})


def main(argv=None):
    parser = argparse.ArgumentParser(description="Local stand-in of the shopping platform.")
    parser.add_argument("--host", default="127.0.0.1", help="address to bind (loopback only)")
    parser.add_argument("--port", type=int, default=0, help="port, 0 to let the system choose")
    parser.add_argument("--port-file", help="write the port number here once listening")
    parser.add_argument("--verbose", action="store_true", help="log every request to stderr")
    args = parser.parse_args(argv)
    if args.host != "127.0.0.1":
        parser.error("the stand-in binds 127.0.0.1 only")

    server = StandinServer((args.host, args.port), Catalogue.load(), args.verbose)
    port = server.server_address[1]
    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w") as f:
            f.write("%d\n" % port)
        os.replace(temporary, args.port_file)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
    thread.start()
    sys.stdout.write("standin listening %s\n" % server.base_url)
    sys.stdout.flush()

    while not stop.wait(0.2):
        pass
    server.stopping.set()
    server.shutdown()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
