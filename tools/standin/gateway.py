"""The REST gateway's designed mode: parameter checks, the signature rule, the timestamp window
and the XML answers.

Written from the platform's published rules, independently of the client, so that it can catch
the client's mistakes in signing, percent-encoding and XML reading.
"""

import datetime
import hashlib
import re
from urllib.parse import parse_qsl

from catalogue import BadArgument, credit_level

MODE = "designed"
CONTENT_TYPE = "text/xml;charset=UTF-8"

APP_KEY = "21457963"
APP_SECRET = "5f3a9c0e7b214d8a96c1e0f4a2b7d3c8"

ITEMS_GET = "taobao.taobaoke.items.get"
USERS_GET = "taobao.users.get"
ITEMCATS_GET = "taobao.itemcats.get"
METHODS = (ITEMS_GET, USERS_GET, ITEMCATS_GET)

COMMON_REQUIRED = ("api_key", "method", "timestamp", "sign", "sign_method")
METHOD_REQUIRED = {ITEMS_GET: ("fields", "nick"), USERS_GET: ("nicks", "fields"), ITEMCATS_GET: ("fields",)}

# The platform reads timestamps as Beijing time and accepts ten minutes either way.
PLATFORM_ZONE = datetime.timezone(datetime.timedelta(hours=8))
TIMESTAMP_WINDOW = datetime.timedelta(minutes=10)
_TIMESTAMP = re.compile(r"([1-9][0-9]*)-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})\Z")

XML_HEAD = '<?xml version="1.0" encoding="utf-8" ?>'
# The real gateway names its serving host in a comment after the root element.
XML_TAIL = "<!--top-standin-->"

ITEM_FIELDS = ("click_url", "commission", "commission_num", "commission_rate", "commission_volume",
               "iid", "item_location", "nick", "pic_url", "price", "title")
ITEMCAT_FIELDS = ("cid", "is_parent", "name", "parent_cid", "sort_order", "status")


class GatewayError(Exception):
    def __init__(self, code, msg, sub_code="", sub_msg=""):
        super().__init__(code, msg)
        self.code, self.msg, self.sub_code, self.sub_msg = code, msg, sub_code, sub_msg


def missing(name):
    return GatewayError(40, "Missing required arguments", "isv.missing-parameter:" + name,
                        "Missing required argument: " + name)


def invalid(name):
    return GatewayError(41, "Invalid arguments", "isv.invalid-parameter:" + name,
                        "Invalid argument: " + name)


def signature_error():
    return GatewayError(25, "Invalid signature", "isv.invalid-signature", "The sign does not match the parameters")


def timestamp_error():
    return GatewayError(31, "Invalid timestamp", "isv.invalid-timestamp",
                        "Timestamp must be Beijing time within 10 minutes of the server's")


def parse_params(query):
    """Decoded (name, value) pairs of a raw query string, in the order received.

    Bytes that are not UTF-8 become U+FFFD, as on the platform: such a value can then no
    longer match its signature, which is how the platform refuses it.
    """
    pairs = parse_qsl(query, keep_blank_values=True, encoding="latin-1")
    return [(n.encode("latin-1").decode("utf-8", "replace"), v.encode("latin-1").decode("utf-8", "replace"))
            for n, v in pairs]


def first_values(pairs):
    """name -> value, the first occurrence winning."""
    params = {}
    for name, value in pairs:
        params.setdefault(name, value)
    return params


def signature(params):
    """The platform's MD5 signature over every parameter but sign, names in byte order."""
    source = APP_SECRET.encode()
    for name in sorted((n for n in params if n != "sign"), key=lambda n: n.encode("utf-8")):
        source += name.encode("utf-8") + params[name].encode("utf-8")
    source += APP_SECRET.encode()
    return hashlib.md5(source).hexdigest().upper()


def signature_ok(params):
    return "sign" in params and params["sign"] == signature(params)


def timestamp_ok(params, now=None):
    match = _TIMESTAMP.match(params.get("timestamp", ""))
    if not match:
        return False
    try:
        stamp = datetime.datetime(*(int(g) for g in match.groups()), tzinfo=PLATFORM_ZONE)
    except ValueError:
        return False
    now = now or datetime.datetime.now(datetime.timezone.utc)
    return abs(stamp - now) <= TIMESTAMP_WINDOW


def check(params, now=None):
    """Raise the GatewayError the platform would answer, in the platform's order of checks."""
    # An empty value counts as absent: the platform drops empty parameters before it looks for
    # the required ones, so an empty nicks list is a missing argument, not an empty answer.
    for name in COMMON_REQUIRED:
        if not params.get(name):
            raise missing(name)
    method = params["method"]
    if method not in METHODS:
        raise GatewayError(22, "Invalid method", "isv.invalid-method", "No such method: " + method)
    for name in METHOD_REQUIRED[method]:
        if not params.get(name):
            raise missing(name)
    if method == ITEMCATS_GET and not params.get("parent_cid") and not params.get("cids"):
        raise missing("parent_cid")
    if params["api_key"] != APP_KEY:
        raise GatewayError(29, "Invalid app Key", "isv.invalid-app-key", "No such app key: " + params["api_key"])
    if params["sign_method"] != "md5":
        raise invalid("sign_method")
    if not signature_ok(params):
        raise signature_error()
    if not timestamp_ok(params, now):
        raise timestamp_error()


def malformed_length(body):
    """Where the malformed fault cuts: just inside the first tag past the middle, so the answer
    ends in an unfinished tag."""
    half = len(body) // 2
    return body.index(b"<", half) + 3 if b"<" in body[half:] else half


def escape(text):
    # The platform escapes only what XML demands in element text; quotes stay as they are.
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def element(name, value):
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def document(body):
    return XML_HEAD + body + XML_TAIL


def error_answer(error):
    body = element("code", error.code) + element("msg", error.msg)
    if error.sub_code:
        body += element("sub_code", error.sub_code)
    if error.sub_msg:
        body += element("sub_msg", error.sub_msg)
    return document("<error_response>%s</error_response>" % body)


def requested(params, known):
    wanted = {f.strip() for f in params.get("fields", "").split(",")}
    return [f for f in known if f in wanted]


def item_element(item, fields, base_url, title_suffix=""):
    values = dict(item)
    values["title"] = item["title"] + title_suffix
    values["pic_url"] = "%s/bao/uploaded/i1/%s.jpg" % (base_url, item["iid"])
    values["click_url"] = "%s/click?iid=%s&pid=standin" % (base_url, item["iid"])
    return "<taobaoke_item>%s</taobaoke_item>" % "".join(element(f, values[f]) for f in fields)


def items_answer(items, total, fields, base_url, title_suffix=""):
    body = ""
    if items:
        body += '<taobaoke_items list="true">%s</taobaoke_items>' % "".join(
            item_element(i, fields, base_url, title_suffix) for i in items)
    body += element("total_results", total)
    return document("<taobaoke_items_get_response>%s</taobaoke_items_get_response>" % body)


def user_element(seller, with_credit, with_type, nick_suffix=""):
    body = element("nick", seller["nick"] + nick_suffix)
    if with_credit:
        body += "<seller_credit>%s</seller_credit>" % (
            element("good_num", seller["good_num"]) + element("level", credit_level(seller["score"]))
            + element("score", seller["score"]) + element("total_num", seller["total_num"]))
    if with_type:
        body += element("type", "C")
    return "<user>%s</user>" % body


def users_answer(sellers, fields, nick_suffix=""):
    wanted = {f.strip() for f in fields.split(",")}
    body = ""
    if sellers:
        body = '<users list="true">%s</users>' % "".join(
            user_element(s, "seller_credit" in wanted, "type" in wanted, nick_suffix) for s in sellers)
    return document("<users_get_response>%s</users_get_response>" % body)


def itemcat_element(category, fields, is_parent, name_suffix=""):
    values = dict(category, is_parent="true" if is_parent else "false", status="normal")
    values["name"] = category["name"] + name_suffix
    return "<item_cat>%s</item_cat>" % "".join(element(f, values[f]) for f in fields)


def itemcats_answer(categories, fields, is_parent, name_suffix=""):
    body = ""
    if categories:
        body = '<item_cats list="true">%s</item_cats>' % "".join(
            itemcat_element(c, fields, is_parent(c["cid"]), name_suffix) for c in categories)
    return document("<itemcats_get_response>%s</itemcats_get_response>" % body)


def _cid(text, name):
    try:
        return int(text)
    except ValueError:
        raise invalid(name) from None


def answer(params, catalogue, base_url, text_suffix=""):
    """The success answer of a request that passed check(); GatewayError for bad arguments.

    text_suffix is appended to every title, nick or category name (the gbk_lacking fault).
    """
    method = params["method"]
    try:
        if method == ITEMS_GET:
            items, total = catalogue.search(params)
            return items_answer(items, total, requested(params, ITEM_FIELDS), base_url, text_suffix)
        if method == USERS_GET:
            return users_answer(catalogue.users(params["nicks"]), params["fields"], text_suffix)
        fields = requested(params, ITEMCAT_FIELDS)
        if params.get("parent_cid"):
            categories = catalogue.children(_cid(params["parent_cid"], "parent_cid"))
        else:
            categories = catalogue.by_cids([_cid(c, "cids") for c in params["cids"].split(",") if c])
        return itemcats_answer(categories, fields, catalogue.is_parent, text_suffix)
    except BadArgument as bad:
        raise invalid(bad.args[0]) from None


def huge_answer(method, catalogue, base_url, size):
    """A valid answer of at least size bytes for method: the whole catalogue's list, repeated."""
    if method == ITEMS_GET:
        one = "".join(item_element(i, ITEM_FIELDS, base_url) for i in catalogue.items)
        copies = _copies(one, size)
        return document('<taobaoke_items_get_response><taobaoke_items list="true">%s</taobaoke_items>%s'
                        '</taobaoke_items_get_response>'
                        % (one * copies, element("total_results", len(catalogue.items) * copies)))
    if method == USERS_GET:
        one = "".join(user_element(s, True, True) for s in catalogue.sellers.values())
        return document('<users_get_response><users list="true">%s</users></users_get_response>'
                        % (one * _copies(one, size)))
    one = "".join(itemcat_element(c, ITEMCAT_FIELDS, catalogue.is_parent(c["cid"])) for c in catalogue.categories)
    return document('<itemcats_get_response><item_cats list="true">%s</item_cats></itemcats_get_response>'
                    % (one * _copies(one, size)))


def _copies(one, size):
    return size // len(one.encode("utf-8")) + 1
