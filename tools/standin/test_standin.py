"""Checks of the stand-in's own rules: run with `python3 -m unittest` in tools/standin."""

import datetime
import hashlib
import json
import os
import socket
import subprocess
import sys
import threading
import unittest
import urllib.request
import xml.etree.ElementTree as ET
from urllib.parse import urlencode

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gateway  # noqa: E402
import standin  # noqa: E402
from catalogue import CREDIT_LEVELS, Catalogue, credit_level  # noqa: E402

CATALOGUE = Catalogue.load()
NOW = datetime.datetime(2011, 7, 10, 1, 5, 7, tzinfo=datetime.timezone.utc)  # 09:05:07 in Beijing
ITEM_FIELDS = ("iid,item_location,title,nick,pic_url,price,click_url,commission,commission_rate,"
               "commission_num,commission_volume")


def signed(**params):
    """A complete, correctly signed request for NOW."""
    full = {"api_key": gateway.APP_KEY, "format": "xml", "v": "2.0", "sign_method": "md5",
            "timestamp": "2011-07-10 09:05:07"}
    full.update(params)
    full["sign"] = gateway.signature(full)
    return full


def beijing_now():
    now = datetime.datetime.now(gateway.PLATFORM_ZONE)
    return "%d-%02d-%02d %02d:%02d:%02d" % (now.year, now.month, now.day, now.hour, now.minute, now.second)


def search(**params):
    return CATALOGUE.search(params)


def everything(**params):
    """Every match of a search, all pages together."""
    found, page = [], 1
    while True:
        items, _ = search(page_no=str(page), **params)
        if not items:
            return found
        found += items
        page += 1


class SignatureAndChecks(unittest.TestCase):
    def test_signature_matches_the_clients_category_source(self):
        # The client writes this source piece by piece; the gateway must hash the same bytes.
        source = (gateway.APP_SECRET + "api_key21457963fieldscid,parent_cid,name,is_parent,status,sort_order"
                  "formatxmlmethodtaobao.itemcats.getparent_cid0sign_methodmd5timestamp2011-07-10 09:05:07v2.0"
                  + gateway.APP_SECRET)
        params = {"api_key": "21457963", "method": "taobao.itemcats.get", "format": "xml", "v": "2.0",
                  "timestamp": "2011-07-10 09:05:07", "sign_method": "md5", "parent_cid": "0",
                  "fields": "cid,parent_cid,name,is_parent,status,sort_order", "sign": "ignored"}
        self.assertEqual(gateway.signature(params), hashlib.md5(source.encode()).hexdigest().upper())

    def test_empty_value_contributes_its_name_and_utf8_values_are_hashed_raw(self):
        params = {"keyword": "话费充值", "area": "", "sign": "x"}
        source = gateway.APP_SECRET + "area" + "keyword话费充值" + gateway.APP_SECRET
        self.assertEqual(gateway.signature(params), hashlib.md5(source.encode("utf-8")).hexdigest().upper())

    def test_query_decoding(self):
        pairs = gateway.parse_params("nicks=%E7%BA%A2,ab&keyword=&timestamp=2011-07-10+09%3A05%3A07&bad=%FF")
        self.assertEqual(pairs, [("nicks", "红,ab"), ("keyword", ""), ("timestamp", "2011-07-10 09:05:07"),
                                 ("bad", "\ufffd")])

    def test_checks_in_the_platforms_order(self):
        good = signed(method="taobao.users.get", nicks="d", fields="seller_credit")
        cases = [
            ({k: v for k, v in good.items() if k != "api_key"}, 40, "isv.missing-parameter:api_key"),
            (dict(good, sign_method=""), 40, "isv.missing-parameter:sign_method"),
            (signed(method="taobao.items.search", fields="x"), 22, "isv.invalid-method"),
            (signed(method="taobao.taobaoke.items.get", fields=ITEM_FIELDS), 40, "isv.missing-parameter:nick"),
            (signed(method="taobao.users.get", nicks="", fields="seller_credit"), 40, "isv.missing-parameter:nicks"),
            (signed(method="taobao.itemcats.get", fields="cid"), 40, "isv.missing-parameter:parent_cid"),
            (signed(method="taobao.users.get", nicks="d", fields="x", api_key="1"), 29, "isv.invalid-app-key"),
            (dict(good, sign=good["sign"].lower()), 25, "isv.invalid-signature"),
            (dict(good, nicks="e"), 25, "isv.invalid-signature"),
            (signed(method="taobao.users.get", nicks="d", fields="x", timestamp="2011-07-10 09:15:08"), 31, None),
            (signed(method="taobao.users.get", nicks="d", fields="x", timestamp="2011-07-10 08:55:06"), 31, None),
            (signed(method="taobao.users.get", nicks="d", fields="x", timestamp="2011-7-10 09:05:07"), 31, None),
            (signed(method="taobao.users.get", nicks="d", fields="x", timestamp="02011-07-10 09:05:07"), 31, None),
            (signed(method="taobao.users.get", nicks="d", fields="x", timestamp="2011-07-10 01:05:07"), 31, None),
        ]
        for params, code, sub_code in cases:
            with self.subTest(params=params):
                with self.assertRaises(gateway.GatewayError) as raised:
                    gateway.check(params, NOW)
                self.assertEqual(raised.exception.code, code)
                if sub_code:
                    self.assertEqual(raised.exception.sub_code, sub_code)
        for stamp in ("2011-07-10 09:15:07", "2011-07-10 08:55:07"):
            gateway.check(signed(method="taobao.users.get", nicks="d", fields="x", timestamp=stamp), NOW)

    def test_error_answer_form(self):
        text = gateway.error_answer(gateway.signature_error())
        self.assertTrue(text.startswith('<?xml version="1.0" encoding="utf-8" ?><error_response><code>25</code>'
                                        '<msg>Invalid signature</msg><sub_code>isv.invalid-signature</sub_code>'))
        self.assertTrue(text.endswith("</error_response><!--top-standin-->"))


class Catalogue_(unittest.TestCase):
    def test_data_covers_what_the_client_needs(self):
        self.assertGreaterEqual(len(CATALOGUE.items), 400)
        self.assertGreaterEqual(len(CATALOGUE.sellers), 100)
        tops = CATALOGUE.children(0)
        self.assertEqual(len(tops), 12)
        self.assertEqual(sum(1 for c in tops if not CATALOGUE.is_parent(c["cid"])), 1)
        levels = {credit_level(s["score"]) for s in CATALOGUE.sellers.values()}
        self.assertEqual(levels, set(range(21)))
        self.assertTrue(any(s["score"] >= 10000000 for s in CATALOGUE.sellers.values()))
        self.assertGreater(search(keyword="话费充值")[1], 40)
        titles = [i["title"] for i in CATALOGUE.items]
        for needed in ("&", "<", ">", '"'):
            self.assertTrue(any(needed in t for t in titles), needed)

    def test_some_titles_hold_characters_gbk_lacks_for_python_and_glibc(self):
        lacking = []
        for item in CATALOGUE.items:
            try:
                item["title"].encode("gbk")
            except UnicodeEncodeError:
                lacking.append(item["title"])
        self.assertGreaterEqual(len(lacking), 2)
        for title in lacking:
            try:
                result = subprocess.run(["iconv", "-f", "UTF-8", "-t", "GBK"], input=title.encode(),
                                        capture_output=True)
            except FileNotFoundError:
                self.skipTest("no iconv program")
            self.assertNotEqual(result.returncode, 0, title)

    def test_filters(self):
        kids = {c["cid"] for c in CATALOGUE.children(16)}
        items, total = search(cid="16", page_size="200")
        self.assertEqual(total, sum(1 for i in CATALOGUE.items if i["cid"] in kids))
        self.assertGreater(total, 40)
        self.assertEqual(len(items), 40)
        self.assertEqual(search(cid="150401")[1], sum(1 for i in CATALOGUE.items if i["cid"] == 150401))

        items, _ = search(area="香港,澳门,台湾", page_size="40")
        self.assertTrue(items)
        self.assertTrue(all(i["item_location"].split()[0] in ("香港", "澳门", "台湾") for i in items))

        self.assertTrue(all(50 <= float(i["price"]) <= 100 for i in everything(start_price="50", end_price="100")))
        edge = CATALOGUE.items[0]
        self.assertIn(edge, everything(start_price=edge["price"], end_price=edge["price"]))
        self.assertEqual(len(everything(start_price="", end_price="")), len(CATALOGUE.items))

    def test_credit_levels_follow_the_badge_ranges(self):
        def scores(**params):
            return {CATALOGUE.sellers[i["nick"]]["score"] for i in everything(**params)}
        one_heart = scores(start_credit="1heart", end_credit="1heart")
        self.assertTrue(one_heart)
        self.assertTrue(all(4 <= s < 10 for s in one_heart), one_heart)
        diamonds = scores(start_credit="2diamond", end_credit="4diamond")
        self.assertTrue(all(500 <= s < 5000 for s in diamonds), diamonds)
        self.assertIn(20000000, scores(start_credit="5goldencrown"))
        self.assertIn(0, scores(end_credit="1heart"))
        self.assertEqual(len(CREDIT_LEVELS), 20)
        for bad in ({"start_credit": "6heart"}, {"sort": "title_asc"}, {"start_price": "abc"}, {"cid": "x"}):
            with self.subTest(bad=bad), self.assertRaises(gateway.GatewayError) as raised:
                gateway.answer(dict(signed(method="taobao.taobaoke.items.get", fields="iid", nick="n"), **bad),
                               CATALOGUE, "http://h")
            self.assertEqual(raised.exception.code, 41)

    def test_sort_and_paging(self):
        prices = [float(i["price"]) for i in search(sort="price_desc", page_no="0")[0]]
        self.assertEqual(prices, sorted(prices, reverse=True))
        sold = [i["commission_num"] for i in search(sort="commissionNum_asc")[0]]
        self.assertEqual(sold, sorted(sold))
        credit = [CATALOGUE.sellers[i["nick"]]["score"] for i in search(sort="credit_desc")[0]]
        self.assertEqual(credit, sorted(credit, reverse=True))
        total = len(CATALOGUE.items)
        last = (total + 39) // 40
        self.assertEqual(len(search(page_no=str(last))[0]), total - 40 * (last - 1))
        self.assertEqual(search(page_no=str(last + 1)), ([], total))
        self.assertEqual(search(page_no="1", page_size="100")[0], search(page_no="1")[0])

    def test_keyword_highlight_and_item_answer(self):
        params = signed(method="taobao.taobaoke.items.get", fields=ITEM_FIELDS, nick="hollowfern",
                        keyword="at&t")
        root = ET.fromstring(gateway.answer(params, CATALOGUE, "http://127.0.0.1:1"))
        items = root.findall("taobaoke_items/taobaoke_item")
        self.assertEqual(root.find("taobaoke_items").get("list"), "true")
        self.assertEqual(root.findtext("total_results"), str(len(items)))
        self.assertTrue(items)
        first = items[0]
        self.assertIn("<span class=H>AT&T</span>", first.findtext("title"))
        self.assertEqual([e.tag for e in first], sorted(e.tag for e in first))
        iid = first.findtext("iid")
        self.assertEqual(first.findtext("click_url"), "http://127.0.0.1:1/click?iid=%s&pid=standin" % iid)
        self.assertEqual(first.findtext("pic_url"), "http://127.0.0.1:1/bao/uploaded/i1/%s.jpg" % iid)

        nothing = gateway.answer(dict(params, keyword="不存在的宝贝"), CATALOGUE, "http://h")
        self.assertIn("<taobaoke_items_get_response><total_results>0</total_results>"
                      "</taobaoke_items_get_response><!--top-standin-->", nothing)

    def test_users_and_categories(self):
        nicks = list(CATALOGUE.sellers)[:2]
        text = gateway.answer(signed(method="taobao.users.get", fields="seller_credit,type",
                                     nicks=",".join([nicks[1], "nobody", nicks[0], nicks[1]])), CATALOGUE, "")
        users = ET.fromstring(text).findall("users/user")
        self.assertEqual([u.findtext("nick") for u in users], [nicks[1], nicks[0], nicks[1]])
        self.assertEqual(users[1].findtext("seller_credit/score"), str(CATALOGUE.sellers[nicks[0]]["score"]))

        fields = "cid,parent_cid,name,is_parent,status,sort_order"
        tops = ET.fromstring(gateway.answer(signed(method="taobao.itemcats.get", fields=fields, parent_cid="0"),
                                            CATALOGUE, "")).findall("item_cats/item_cat")
        self.assertEqual(len(tops), 12)
        leaf = next(c for c in tops if c.findtext("is_parent") == "false")
        empty = gateway.answer(signed(method="taobao.itemcats.get", fields=fields, parent_cid=leaf.findtext("cid")),
                               CATALOGUE, "")
        self.assertIn("<itemcats_get_response></itemcats_get_response>", empty)


class OverHttp(unittest.TestCase):
    """The HTTP side: raw request lines as the client writes them, faults, ranges."""

    @classmethod
    def setUpClass(cls):
        cls.server = standin.StandinServer(("127.0.0.1", 0), CATALOGUE, False)
        cls.thread = threading.Thread(target=cls.server.serve_forever, kwargs={"poll_interval": 0.05})
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stopping.set()
        cls.server.shutdown()
        cls.server.server_close()
        cls.thread.join()

    def setUp(self):
        self.server.state.reset()

    def raw(self, request):
        with socket.create_connection(self.server.server_address, timeout=5) as s:
            s.sendall(request)
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    return data
                data += chunk

    def get(self, path):
        with urllib.request.urlopen(self.server.base_url + path, timeout=5) as answer:
            return answer.read()

    def test_unencoded_space_in_the_timestamp_and_a_log_entry(self):
        stamp = beijing_now()
        params = {"api_key": gateway.APP_KEY, "method": "taobao.users.get", "format": "xml", "v": "2.0",
                  "timestamp": stamp, "sign_method": "md5", "fields": "seller_credit", "nicks": "红,d"}
        sign = gateway.signature(params)
        target = ("/router/rest?api_key=21457963&method=taobao.users.get&format=xml&v=2.0&timestamp=%s"
                  "&sign_method=md5&fields=seller_credit&nicks=%%E7%%BA%%A2,d&sign=%s"
                  % (stamp.replace(":", "%3A"), sign))
        answer = self.raw(("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % target).encode())
        self.assertIn(b"Content-Type: text/xml;charset=UTF-8", answer)
        self.assertIn(b"<users_get_response>", answer)
        entry = json.loads(self.get("/_standin/log"))["gateway"][0]
        self.assertEqual((entry["signature_ok"], entry["timestamp_ok"], entry["error_code"]), (True, True, None))
        self.assertEqual(entry["params"]["nicks"], "红,d")
        self.assertIn(" ", entry["query"])

    def test_faults_limited_to_a_method(self):
        self.get("/_standin/fault?name=malformed&method=taobao.itemcats.get")
        cats = self.get("/router/rest?" + urlencode(signed(
            method="taobao.itemcats.get", fields="cid,name", parent_cid="0", timestamp=beijing_now())))
        self.assertEqual(cats[-3:-2], b"<")  # cut inside a tag
        self.assertRaises(ET.ParseError, ET.fromstring, cats)
        users = self.get("/router/rest?" + urlencode(signed(
            method="taobao.users.get", fields="seller_credit", nicks="d", timestamp=beijing_now())))
        self.assertTrue(users.endswith(b"<!--top-standin-->"))
        self.assertEqual(json.loads(self.get("/_standin/log"))["counts"], {"/router/rest": 2})

    def test_download_ranges(self):
        whole = self.get("/pinlan.exe")
        self.assertTrue(whole.startswith(b"#!/bin/sh\n"))
        for header in (b"Range:bytes=1000-", b"Range: bytes=1000-"):
            answer = self.raw(b"GET /pinlan.exe HTTP/1.1\r\nHost: x\r\n" + header + b"\r\n\r\n")
            head, body = answer.split(b"\r\n\r\n", 1)
            self.assertIn(b"206 Partial Content", head)
            self.assertIn(b"Content-Range: bytes 1000-%d/%d" % (len(whole) - 1, len(whole)), head)
            self.assertEqual(body, whole[1000:])


if __name__ == "__main__":
    unittest.main()
