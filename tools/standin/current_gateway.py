"""The gateway's current mode: today's affiliate methods, signed with the user's own app, JSON answers.

A request is in the current mode when it carries app_key (the designed mode sends api_key) or
format=json. Like gateway.py it is written from the platform's published rules, independently of
the client, and checks them strictly so that the client's mistakes show: a parameter with an
empty value counts as absent (clients must not send it, nor sign it), values are checked after
percent-decoding, links handed back must be byte for byte the ones this gateway issued.

The module offers the same calls as gateway.py (check, answer, huge_answer, error_answer,
signature_ok, timestamp_ok, malformed_length), so the HTTP side picks one of the two modules
and treats both alike.
"""

import base64
import hashlib
import hmac
import json
import re
import secrets
import zlib
from decimal import ROUND_HALF_UP, Decimal
from urllib.parse import parse_qs, quote, urlsplit

from gateway import GatewayError, invalid, missing, signature_error, timestamp_error
from gateway import timestamp_ok as _timestamp_ok

MODE = "current"
CONTENT_TYPE = "application/json;charset=UTF-8"

# The one app the stand-in knows, and the one ad zone of its one affiliate account.
APP_KEY = "34120587"
APP_SECRET = "9d2e64b1c07a4f5e8b3c1a6d0f7e2b94"
PID = "mm_123456_789012_345678901"
ADZONE_ID = PID.rsplit("_", 1)[1]

MATERIAL_SEARCH = "taobao.tbk.dg.material.optional.upgrade"
ITEMCATS_GET = "taobao.itemcats.get"
TPWD_CREATE = "taobao.tbk.tpwd.create"
METHODS = (MATERIAL_SEARCH, ITEMCATS_GET, TPWD_CREATE)

SIGN_METHODS = ("hmac-sha256", "md5")
SORTS = {
    "price_des": ("price", True), "price_asc": ("price", False),
    "total_sales_des": ("volume", True), "total_sales_asc": ("volume", False),
}
PAGE_SIZE_DEFAULT = 20
PAGE_SIZE_MAX = 100
ITEMCAT_FIELDS = ("cid", "parent_cid", "name", "is_parent", "status", "sort_order")
ITEMCAT_DEFAULT_FIELDS = ("cid", "parent_cid", "name", "is_parent")

# Coupon values in yuan; an item takes the largest one below its price.
COUPONS = (50, 20, 10, 5, 3)
_CENT = Decimal("0.01")
_DIGITS = re.compile(r"[0-9]+\Z")
_TOKEN_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"


# Mode and parameters ------------------------------------------------------------------------

def is_current(params):
    return "app_key" in params or params.get("format") == "json"


def present(params):
    """params without the empty ones: the platform drops those before anything else."""
    return {name: value for name, value in params.items() if value != ""}


# Errors ----------------------------------------------------------------------------------------

def system_error(code, msg, name):
    return GatewayError(code, msg, "isv.%s" % msg.lower().replace(" ", "-"), "%s: %s" % (msg, name))


def permission_error():
    return GatewayError(11, "Insufficient isv permissions", "isv.permission-api-package-limit",
                        "This app has not been granted the API package that holds this method")


def pid_error():
    return GatewayError(15, "Remote service error", "2",
                        "pid不正确，请检查是否输入了正确的adzoneId和siteId")


def tpwd_url_error(why):
    return GatewayError(15, "Remote service error", "20000", why)


def request_id():
    return "".join(secrets.choice("0123456789abcdefghijklmnopqrstuvwxyz") for _ in range(12))


def dumps(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def error_answer(error):
    body = {"code": error.code, "msg": error.msg}
    if error.sub_code:
        body["sub_code"] = error.sub_code
    if error.sub_msg:
        body["sub_msg"] = error.sub_msg
    body["request_id"] = request_id()
    return dumps({"error_response": body})


def malformed_length(body):
    # Any cut short of the end leaves an object unclosed, which no JSON reader takes.
    return len(body) // 2


# Signature and checks --------------------------------------------------------------------------

def signature_source(params):
    """Every present parameter but sign, names in byte order, each name then value, as UTF-8."""
    params = present(params)
    names = sorted((n for n in params if n != "sign"), key=lambda n: n.encode("utf-8"))
    return b"".join(n.encode("utf-8") + params[n].encode("utf-8") for n in names)


def signature(params, secret=APP_SECRET):
    source = signature_source(params)
    if params.get("sign_method") == "hmac-sha256":
        return hmac.new(secret.encode(), source, hashlib.sha256).hexdigest().upper()
    return hashlib.md5(secret.encode() + source + secret.encode()).hexdigest().upper()


def signature_ok(params):
    params = present(params)
    return (params.get("sign_method") in SIGN_METHODS and "sign" in params
            and hmac.compare_digest(params["sign"].encode("utf-8"), signature(params).encode()))


def timestamp_ok(params, now=None):
    return _timestamp_ok(present(params), now)


def check(params, now=None):
    """Raise the GatewayError the platform would answer; system parameters first, as it does."""
    params = present(params)
    if "app_key" not in params:
        raise system_error(28, "Missing app key", "app_key")
    if params["app_key"] != APP_KEY:
        raise GatewayError(29, "Invalid app Key", "isv.invalid-app-key", "No such app key: " + params["app_key"])
    if "method" not in params:
        raise system_error(21, "Missing method", "method")
    method = params["method"]
    if method not in METHODS:
        raise GatewayError(22, "Invalid method", "isv.invalid-method", "No such method: " + method)
    if "sign" not in params:
        raise system_error(24, "Missing signature", "sign")
    if "sign_method" not in params:
        raise missing("sign_method")
    if params["sign_method"] not in SIGN_METHODS:
        raise invalid("sign_method")
    if "timestamp" not in params:
        raise system_error(30, "Missing timestamp", "timestamp")
    if "v" not in params:
        raise system_error(32, "Missing version", "v")
    if params["v"] != "2.0":
        raise system_error(34, "Unsupported version", "v")
    if params.get("format") != "json":
        # Without format=json the real gateway answers XML, which a current-mode client cannot read.
        raise system_error(23, "Invalid format", "format")
    if not signature_ok(params):
        raise signature_error()
    if not timestamp_ok(params, now):
        raise timestamp_error()

    if method == MATERIAL_SEARCH:
        if "adzone_id" not in params:
            raise missing("adzone_id")
        if not _DIGITS.match(params["adzone_id"]):
            raise invalid("adzone_id")
        if params["adzone_id"] != ADZONE_ID:
            raise pid_error()
        if "q" not in params and "cat" not in params:
            raise missing("q")
    elif method == ITEMCATS_GET:
        if "parent_cid" not in params and "cids" not in params:
            raise missing("parent_cid")
    elif "url" not in params:
        raise missing("url")


# Links -----------------------------------------------------------------------------------------

def host_of(base_url):
    """The protocol-relative form of the stand-in's own address: the client picks the scheme."""
    return "//" + base_url.split("://", 1)[1]


def _crc(text):
    return zlib.crc32(text.encode("utf-8"))


def link_paths(iid):
    """(click path and query, coupon path and query or None) issued for an item.

    Like real affiliate links they hold percent-encoded bytes, so a client that decodes a link
    before handing it back is caught.
    """
    e = quote("m=2&s=%08x+%s" % (_crc(iid), iid[::-1]), safe="")
    click = "/click?iid=%s&pid=%s&e=%s" % (iid, PID, e)
    coupon = None
    if int(iid) % 3:
        coupon = "/click?iid=%s&pid=%s&activityId=%032x&e=%s" % (iid, PID, _crc("coupon" + iid), e)
    return click, coupon


def picture_path(iid):
    return "/bao/uploaded/i%d/%s.jpg" % (int(iid) % 4 + 1, iid)


def item_id(iid):
    # Today's item ids are opaque strings, not numbers.
    return "Zq" + base64.b32encode(int(iid).to_bytes(5, "big")).decode().rstrip("=").lower()


# Search ----------------------------------------------------------------------------------------

def money(value):
    return str(value.quantize(_CENT, rounding=ROUND_HALF_UP))


def user_type(nick):
    if any(mark in nick for mark in ("旗舰店", "专卖店", "专营店")):
        return 1
    return 3 if _crc(nick) % 7 == 0 else 0


def volume(item):
    return item["commission_num"]


def map_data(item, base_url, text_suffix=""):
    """One search entry. Which optional fields are missing follows from the item id, so every
    search shows the same mix of complete and incomplete items.
    """
    iid = item["iid"]
    variant = int(iid) % 10
    host = host_of(base_url)
    price = Decimal(item["price"])
    click, coupon = link_paths(iid)

    basic = {"title": item["title"] + text_suffix, "pict_url": host + picture_path(iid),
             "shop_title": item["nick"] + text_suffix, "user_type": user_type(item["nick"]),
             "provcity": item["item_location"].replace(" ", ""), "volume": volume(item),
             "category_id": item["cid"]}
    for name, gone in (("provcity", 1), ("shop_title", 2), ("pict_url", 5), ("volume", 6)):
        if variant == gone:
            del basic[name]

    final = price
    promotion = {"zk_final_price": money(price),
                 "reserve_price": money(price * (1 + Decimal(_crc(iid) % 5 + 1) / 10))}
    if coupon:
        amount = next((c for c in COUPONS if c < price), None)
        if amount is not None:
            final = price - amount
            step = {"promotion_title": "单品券", "promotion_fee": str(amount), "promotion_id": "%032x" % _crc(coupon)}
            promotion["final_promotion_path_list"] = {"final_promotion_path_map_data": [step]}
    promotion["final_promotion_price"] = money(final)
    if variant == 3:
        promotion.pop("final_promotion_price")
        promotion.pop("final_promotion_path_list", None)
    if variant == 7:
        del promotion["reserve_price"]

    rate = Decimal(item["commission_rate"]) / 100
    publish = {"click_url": host + click, "income_rate": money(rate),
               "income_info": {"commission_amount": money(final * rate / 100), "commission_rate": money(rate)}}
    if coupon:
        publish["coupon_share_url"] = host + coupon
    if variant == 4:
        del publish["income_info"]
    return {"item_id": item_id(iid), "item_basic_info": basic, "price_promotion_info": promotion,
            "publish_info": publish}


def _whole_number(params, name, default, low, high):
    text = params.get(name)
    if text is None:
        return default
    if not _DIGITS.match(text) or not low <= int(text) <= high:
        raise invalid(name)
    return int(text)


def _fold(text):
    # ASCII-only case folding, as the designed search does.
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


def search(params, catalogue):
    """(the page of matching catalogue items, the number of all matches) for a checked request.

    The keyword is split at white space and every word must be in the title; cat is a
    comma-separated list of up to ten category ids, each matching itself and its children.
    Price bounds are whole yuan against the discounted price; itemloc names a province or city.
    """
    words = [_fold(w) for w in params.get("q", "").split()]
    cats = set()
    if "cat" in params:
        parts = params["cat"].split(",")
        if len(parts) > 10 or not all(_DIGITS.match(p) for p in parts):
            raise invalid("cat")
        cats = {int(p) for p in parts}
    low = _whole_number(params, "start_price", None, 0, 10 ** 9)
    high = _whole_number(params, "end_price", None, 0, 10 ** 9)
    place = params.get("itemloc")
    sort = params.get("sort")
    if sort is not None and sort not in SORTS:
        raise invalid("sort")
    page_no = _whole_number(params, "page_no", 1, 1, 10 ** 6)
    page_size = _whole_number(params, "page_size", PAGE_SIZE_DEFAULT, 1, PAGE_SIZE_MAX)

    matches = []
    for item in catalogue.items:
        title = _fold(item["title"])
        if not all(w in title for w in words):
            continue
        if cats and item["cid"] not in cats and catalogue.parents.get(item["cid"]) not in cats:
            continue
        price = Decimal(item["price"])
        if (low is not None and price < low) or (high is not None and price > high):
            continue
        if place is not None and place not in item["item_location"].split(" ") \
                and place != item["item_location"].replace(" ", ""):
            continue
        matches.append(item)
    if sort:
        key, descending = SORTS[sort]
        value = (lambda i: Decimal(i["price"])) if key == "price" else volume
        matches.sort(key=value, reverse=descending)
    return matches[(page_no - 1) * page_size:page_no * page_size], len(matches)


def search_answer(entries, total):
    body = {}
    if entries:  # the platform leaves out what is empty
        body["result_list"] = {"map_data": entries}
    body["total_results"] = total
    body["request_id"] = request_id()
    return dumps({"tbk_dg_material_optional_upgrade_response": body})


# Categories ------------------------------------------------------------------------------------

def itemcat(category, fields, is_parent, name_suffix=""):
    values = {"cid": category["cid"], "parent_cid": category["parent_cid"], "name": category["name"] + name_suffix,
              "is_parent": is_parent, "status": "normal", "sort_order": category["sort_order"]}
    return {f: values[f] for f in fields}


def itemcats_answer(cats):
    body = {}
    if cats:
        body["item_cats"] = {"item_cat": cats}
    body["request_id"] = request_id()
    return dumps({"itemcats_get_response": body})


def categories(params, catalogue):
    def cid(text, name):
        if not re.match(r"-?[0-9]+\Z", text):
            raise invalid(name)
        return int(text)
    if "parent_cid" in params:
        return catalogue.children(cid(params["parent_cid"], "parent_cid"))
    return catalogue.by_cids([cid(c, "cids") for c in params["cids"].split(",")])


def itemcat_fields(params):
    if "fields" not in params:
        return ITEMCAT_DEFAULT_FIELDS
    wanted = {f.strip() for f in params["fields"].split(",")}
    return [f for f in ITEMCAT_FIELDS if f in wanted]


# Sharing passwords -----------------------------------------------------------------------------

def own_link(url, catalogue):
    """The path and query of url if it is an https link this gateway issued, else GatewayError."""
    parts = urlsplit(url)
    if parts.scheme != "https" or not parts.netloc:
        raise tpwd_url_error("口令跳转url必须是https链接")
    iid = parse_qs(parts.query).get("iid", [""])[0]
    issued = link_paths(iid) if any(i["iid"] == iid for i in catalogue.items) else ()
    tail = parts.path + "?" + parts.query
    if parts.fragment or tail not in issued:
        raise tpwd_url_error("口令跳转url不支持口令转换")
    return tail


def password(tail):
    digest = hashlib.sha256(tail.encode("utf-8")).digest()
    return "￥%s￥" % "".join(_TOKEN_ALPHABET[b % len(_TOKEN_ALPHABET)] for b in digest[:11])


def tpwd_answer(simple, padding=""):
    model = "%s/ 打开【手机淘宝】即可查看%s" % (simple, padding)
    return dumps({"tbk_tpwd_create_response": {"data": {"model": model, "password_simple": simple},
                                               "request_id": request_id()}})


# Answers ---------------------------------------------------------------------------------------

def answer(params, catalogue, base_url, text_suffix=""):
    """The success answer of a request that passed check(); GatewayError for bad argument values.

    text_suffix is appended to every title, shop name or category name (the gbk_lacking fault).
    """
    params = present(params)
    method = params["method"]
    if method == MATERIAL_SEARCH:
        items, total = search(params, catalogue)
        return search_answer([map_data(i, base_url, text_suffix) for i in items], total)
    if method == ITEMCATS_GET:
        fields = itemcat_fields(params)
        return itemcats_answer([itemcat(c, fields, catalogue.is_parent(c["cid"]), text_suffix)
                                for c in categories(params, catalogue)])
    return tpwd_answer(password(own_link(params["url"], catalogue)))


def huge_answer(method, catalogue, base_url, size):
    """A valid answer of at least size bytes for method: the whole catalogue, repeated."""
    if method == MATERIAL_SEARCH:
        one = [map_data(i, base_url) for i in catalogue.items]
        copies = size // len(dumps(one).encode("utf-8")) + 1
        return search_answer(one * copies, len(one) * copies)
    if method == ITEMCATS_GET:
        one = [itemcat(c, ITEMCAT_FIELDS, catalogue.is_parent(c["cid"])) for c in catalogue.categories]
        return itemcats_answer(one * (size // len(dumps(one).encode("utf-8")) + 1))
    filler = " 复制这条信息后打开手机淘宝"
    simple = password(link_paths(catalogue.items[0]["iid"])[0])
    return tpwd_answer(simple, filler * (size // len(filler.encode("utf-8")) + 1))
