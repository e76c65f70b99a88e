"""The stand-in's goods, sellers and categories, and the queries the gateway answers from them.

Everything here works on plain Python values; turning them into XML is gateway.py's job.
Bad filter values raise BadArgument with the parameter's name.
"""

import json
import os
from decimal import Decimal, InvalidOperation

DEFAULT_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "catalogue.json")

PAGE_SIZE_MAX = 40

# Credit level names, lowest first, and the score each level starts at.  Taobao's first heart
# starts at 4 points; from the second level on the limits are those of the client's badge table,
# so a seller's badge and the level the credit filters see always agree for scores of 4 and more.
CREDIT_LEVELS = ["%d%s" % (n, kind) for kind in ("heart", "diamond", "crown", "goldencrown")
                 for n in range(1, 6)]
LEVEL_STARTS = [4, 10, 40, 90, 150, 250, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000,
                200000, 500000, 1000000, 2000000, 5000000, 10000000]

SORT_KEYS = {
    "price_desc": (lambda item, seller: Decimal(item["price"]), True),
    "price_asc": (lambda item, seller: Decimal(item["price"]), False),
    "credit_desc": (lambda item, seller: seller["score"], True),
    "commissionNum_desc": (lambda item, seller: item["commission_num"], True),
    "commissionNum_asc": (lambda item, seller: item["commission_num"], False),
}

HIGHLIGHT_OPEN = "<span class=H>"
HIGHLIGHT_CLOSE = "</span>"


class BadArgument(Exception):
    """A filter value the platform would refuse; args[0] names the parameter."""


def credit_level(score):
    """0 below the first heart, else 1 (1heart) .. 20 (5goldencrown)."""
    level = 0
    for start in LEVEL_STARTS:
        if score >= start:
            level += 1
    return level


def level_range(name, parameter):
    """[lowest score, first score above) of a credit level name."""
    if name not in CREDIT_LEVELS:
        raise BadArgument(parameter)
    index = CREDIT_LEVELS.index(name)
    upper = LEVEL_STARTS[index + 1] if index + 1 < len(LEVEL_STARTS) else None
    return LEVEL_STARTS[index], upper


_ASCII_LOWER = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}


def _fold(text):
    # ASCII-only case folding keeps every character at its place, so positions found in the
    # folded title are positions in the real one.
    return text.translate(_ASCII_LOWER)


def highlight(title, keyword):
    """title with every match of keyword (ASCII case ignored) wrapped in the platform's span."""
    if not keyword:
        return title
    folded, wanted = _fold(title), _fold(keyword)
    out = []
    pos = 0
    while True:
        found = folded.find(wanted, pos)
        if found < 0:
            break
        out.append(title[pos:found])
        out.append(HIGHLIGHT_OPEN + title[found:found + len(keyword)] + HIGHLIGHT_CLOSE)
        pos = found + len(keyword)
    out.append(title[pos:])
    return "".join(out)


def _price_bound(params, name):
    text = params.get(name, "")
    if text == "":
        return None
    try:
        value = Decimal(text)
    except InvalidOperation:
        raise BadArgument(name) from None
    if not value.is_finite():
        raise BadArgument(name)
    return value


def _int_or(text, default):
    try:
        return int(text)
    except (TypeError, ValueError):
        return default


class Catalogue:
    def __init__(self, data):
        self.categories = data["categories"]
        self.sellers = {s["nick"]: s for s in data["sellers"]}
        self.items = data["items"]
        self.category_by_cid = {c["cid"]: c for c in self.categories}
        self.parents = {c["cid"]: c["parent_cid"] for c in self.categories}
        self.has_children = {c["parent_cid"] for c in self.categories}

    @classmethod
    def load(cls, path=DEFAULT_PATH):
        with open(path, encoding="utf-8") as f:
            return cls(json.load(f))

    # taobao.taobaoke.items.get
    def search(self, params):
        """(page of items with highlighted titles, number of all matches) for the request params.

        Items are returned as copies; only their title differs from the catalogue's.
        """
        keyword = params.get("keyword", "")
        cid = params.get("cid", "")
        if cid != "":
            cid = _int_or(cid, None)
            if cid is None:
                raise BadArgument("cid")
        areas = {a.strip() for a in params.get("area", "").split(",") if a.strip()}
        low_price = _price_bound(params, "start_price")
        high_price = _price_bound(params, "end_price")
        low_score = high_score = None
        if params.get("start_credit", ""):
            low_score = level_range(params["start_credit"], "start_credit")[0]
        if params.get("end_credit", ""):
            high_score = level_range(params["end_credit"], "end_credit")[1]
        sort = params.get("sort", "")
        if sort and sort not in SORT_KEYS:
            raise BadArgument("sort")

        matches = []
        for item in self.items:
            seller = self.sellers[item["nick"]]
            if keyword and _fold(keyword) not in _fold(item["title"]):
                continue
            if cid != "" and cid not in (item["cid"], self.parents.get(item["cid"])):
                continue
            if areas and item["item_location"].split(" ")[0] not in areas:
                continue
            price = Decimal(item["price"])
            if low_price is not None and price < low_price:
                continue
            if high_price is not None and price > high_price:
                continue
            if low_score is not None and seller["score"] < low_score:
                continue
            if high_score is not None and seller["score"] >= high_score:
                continue
            matches.append(item)
        if sort:
            key, descending = SORT_KEYS[sort]
            matches.sort(key=lambda i: key(i, self.sellers[i["nick"]]), reverse=descending)

        page_no = max(1, _int_or(params.get("page_no"), 1))
        page_size = _int_or(params.get("page_size"), PAGE_SIZE_MAX)
        if page_size < 1 or page_size > PAGE_SIZE_MAX:
            page_size = PAGE_SIZE_MAX
        page = matches[(page_no - 1) * page_size:page_no * page_size]
        return [dict(item, title=highlight(item["title"], keyword)) for item in page], len(matches)

    # taobao.users.get
    def users(self, nicks):
        """Sellers for a comma-joined nick list, in the list's order, repeats kept, unknowns left out."""
        return [self.sellers[n] for n in nicks.split(",") if n in self.sellers]

    # taobao.itemcats.get
    def children(self, parent_cid):
        return [c for c in self.categories if c["parent_cid"] == parent_cid]

    def by_cids(self, cids):
        return [self.category_by_cid[c] for c in cids if c in self.category_by_cid]

    def is_parent(self, cid):
        return cid in self.has_children
