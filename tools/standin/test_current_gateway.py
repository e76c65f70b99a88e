"""Checks of the gateway's current mode: run with `python3 -m unittest discover -s tools/standin`."""

import datetime
import hashlib
import hmac
import http.client
import json
import os
import struct
import sys
import threading
import unittest
from decimal import Decimal
from urllib.parse import quote, urlencode, urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import current_gateway as cg  # noqa: E402
import standin  # noqa: E402
from catalogue import Catalogue  # noqa: E402

CATALOGUE = Catalogue.load()
BEIJING = datetime.timezone(datetime.timedelta(hours=8))
SYSTEM = ("method", "app_key", "timestamp", "v", "format", "sign_method", "sign")


def beijing(offset_minutes=0):
    now = datetime.datetime.now(BEIJING) + datetime.timedelta(minutes=offset_minutes)
    return now.strftime("%Y-%m-%d %H:%M:%S")


def independent_sign(params, secret, sign_method):
    """The published rule, written out again here so that the gateway's signer is not its own judge."""
    text = "".join(name + value for name, value in sorted(params.items(), key=lambda p: p[0].encode())
                   if name != "sign" and value != "")
    if sign_method == "hmac-sha256":
        return hmac.new(secret.encode(), text.encode(), hashlib.sha256).hexdigest().upper()
    return hashlib.md5((secret + text + secret).encode()).hexdigest().upper()


def request(method, sign_method="hmac-sha256", **business):
    params = {"method": method, "app_key": cg.APP_KEY, "timestamp": beijing(), "v": "2.0", "format": "json",
              "sign_method": sign_method}
    params.update(business)
    params["sign"] = independent_sign(params, cg.APP_SECRET, sign_method)
    return params


def search_request(**business):
    return request(cg.MATERIAL_SEARCH, adzone_id=cg.ADZONE_ID, **business)


class Signing(unittest.TestCase):
    def test_published_md5_example(self):
        params = {"app_key": "12345678", "fields": "num_iid,title,nick,price,num", "format": "json",
                  "method": "taobao.item.seller.get", "num_iid": "11223344", "session": "test",
                  "sign_method": "md5", "timestamp": "2016-01-01 12:00:00", "v": "2.0"}
        self.assertEqual(cg.signature(params, "helloworld"), "66987CB115214E59E6EC978214934FB8")

    def test_hmac_sha256_over_decoded_utf8_values_without_empty_ones(self):
        params = {"method": cg.MATERIAL_SEARCH, "app_key": cg.APP_KEY, "sign_method": "hmac-sha256",
                  "q": "连衣裙 & a=b+c 100%", "cat": "", "Zeta": "upper case sorts first", "sign": "x"}
        text = ("Zetaupper case sorts first" "app_key" + cg.APP_KEY + "method" + cg.MATERIAL_SEARCH
                + "q连衣裙 & a=b+c 100%" "sign_methodhmac-sha256")
        expected = hmac.new(cg.APP_SECRET.encode(), text.encode("utf-8"), hashlib.sha256).hexdigest().upper()
        self.assertEqual(cg.signature(params), expected)
        self.assertEqual(cg.signature(params), independent_sign(params, cg.APP_SECRET, "hmac-sha256"))


class Server(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = standin.StandinServer(("127.0.0.1", 0), CATALOGUE, False)
        cls.thread = threading.Thread(target=cls.server.serve_forever, kwargs={"poll_interval": 0.05})
        cls.thread.start()
        cls.host = "//127.0.0.1:%d" % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.stopping.set()
        cls.server.shutdown()
        cls.server.server_close()
        cls.thread.join()

    def setUp(self):
        self.server.state.reset()

    def exchange(self, verb, target, body=None, headers=None):
        """(status, headers, body bytes) of one request; the connection is closed afterwards."""
        connection = http.client.HTTPConnection(*self.server.server_address, timeout=10)
        try:
            connection.request(verb, target, body=body, headers=headers or {})
            reply = connection.getresponse()
            return reply.status, reply.headers, reply.read()
        finally:
            connection.close()

    def call(self, params, post=False):
        """The gateway's JSON answer to params: a GET with %20 for spaces, or a POST the way the
        SDKs send it, system parameters in the URL and the method's own as a form body."""
        if post:
            query = {n: v for n, v in params.items() if n in SYSTEM}
            form = {n: v for n, v in params.items() if n not in SYSTEM}
            status, headers, body = self.exchange(
                "POST", "/router/rest?" + urlencode(query), urlencode(form).encode(),
                {"Content-Type": "application/x-www-form-urlencoded;charset=utf-8"})
        else:
            status, headers, body = self.exchange("GET", "/router/rest?" + urlencode(params, quote_via=quote))
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "application/json;charset=UTF-8")
        return json.loads(body.decode("utf-8"))

    def search(self, post=False, **business):
        answer = self.call(search_request(**business), post)
        self.assertEqual(list(answer), ["tbk_dg_material_optional_upgrade_response"], answer)
        result = answer["tbk_dg_material_optional_upgrade_response"]
        self.assertIsInstance(result["total_results"], int)
        self.assertTrue(result["request_id"])
        return result.get("result_list", {}).get("map_data", []), result["total_results"]

    def log(self):
        return self.server.state.snapshot()["gateway"]

    def fault(self, name, method=""):
        status, _, _ = self.exchange("GET", "/_standin/fault?" + urlencode({"name": name, "method": method}))
        self.assertEqual(status, 200)


class Errors(Server):
    def test_each_mistake_gets_its_json_error(self):
        good = search_request(q="连衣裙")
        resigned = dict(good, sign=None)

        def signed(**changes):
            params = dict(resigned, **changes)
            params["sign"] = independent_sign(params, cg.APP_SECRET, params["sign_method"])
            return params
        rows = [
            # (request, code, sub_code)
            (dict(good, sign=good["sign"].lower()), 25, "isv.invalid-signature"),
            (dict(good, q="连衣裙 "), 25, "isv.invalid-signature"),
            (dict(good, sign=independent_sign(good, "another secret", "hmac-sha256")), 25, "isv.invalid-signature"),
            (signed(sign_method="md5") | {"sign_method": "hmac-sha256"}, 25, "isv.invalid-signature"),
            # The name of an empty parameter is not signed: it counts as not sent.
            (dict(good, cat="", sign=independent_sign(dict(good, cat="x"), cg.APP_SECRET, "hmac-sha256")),
             25, "isv.invalid-signature"),
            (signed(timestamp=beijing(11)), 31, "isv.invalid-timestamp"),
            (signed(timestamp=beijing(-11)), 31, "isv.invalid-timestamp"),
            (signed(timestamp=datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S")),
             31, "isv.invalid-timestamp"),
            (signed(app_key="12345678"), 29, "isv.invalid-app-key"),
            (signed(adzone_id="345678902"), 15, "2"),
            (signed(adzone_id=cg.PID), 41, "isv.invalid-parameter:adzone_id"),
            (signed(adzone_id=""), 40, "isv.missing-parameter:adzone_id"),
            (signed(q=""), 40, "isv.missing-parameter:q"),
            (signed(sort="tk_rate_des"), 41, "isv.invalid-parameter:sort"),
            (signed(start_price="9.5"), 41, "isv.invalid-parameter:start_price"),
            (signed(page_size="101"), 41, "isv.invalid-parameter:page_size"),
            (signed(page_no="0"), 41, "isv.invalid-parameter:page_no"),
            (signed(cat="16;30"), 41, "isv.invalid-parameter:cat"),
            (signed(sign_method="hmac"), 41, "isv.invalid-parameter:sign_method"),
            (signed(format="xml"), 23, "isv.invalid-format"),
            (signed(v="1.0"), 34, "isv.unsupported-version"),
            (signed(method="taobao.taobaoke.items.get"), 22, "isv.invalid-method"),
        ]
        for params, code, sub_code in rows:
            with self.subTest(params=params):
                self.server.state.reset()
                error = self.call(params)["error_response"]
                self.assertEqual((error["code"], error["sub_code"]), (code, sub_code))
                self.assertTrue(error["msg"] and error["sub_msg"] and error["request_id"])
                self.assertEqual(self.log()[0]["error_code"], code)
        self.assertIn("pid不正确", self.call(signed(adzone_id="1"))["error_response"]["sub_msg"])
        self.assertIn("tbk_dg_material_optional_upgrade_response", self.call(good))

    def test_log_verdicts(self):
        self.call(search_request(q="连衣裙"))
        late = search_request(q="连衣裙", timestamp=beijing(30))
        self.call(late)
        self.call(dict(late, q="牛仔裤"))
        self.assertEqual([(e["mode"], e["signature_ok"], e["timestamp_ok"]) for e in self.log()],
                         [("current", True, True), ("current", True, False), ("current", False, False)])

    def test_the_secret_never_reaches_the_log(self):
        # A client that wrongly sends its secret along must not find it in the log.
        params = search_request(q="连衣裙", app_secret=cg.APP_SECRET, note="key " + cg.APP_SECRET.upper())
        self.call(params)
        self.call(params, post=True)
        text = json.dumps(self.server.state.snapshot())
        self.assertEqual(len(self.log()), 2)
        self.assertNotIn(cg.APP_SECRET, text.lower())


class Search(Server):
    def test_keyword_paging(self):
        first, total = self.search(q="话费充值", page_size="40")
        second, again = self.search(q="话费充值", page_size="40", page_no="2")
        expected = [i for i in CATALOGUE.items if "话费充值" in i["title"]]
        self.assertEqual((total, again), (len(expected), len(expected)))
        self.assertEqual((len(first), len(second)), (40, len(expected) - 40))
        ids = [e["item_id"] for e in first + second]
        self.assertEqual(len(set(ids)), len(expected))
        self.assertEqual([e["item_basic_info"]["title"] for e in first + second], [i["title"] for i in expected])
        self.assertEqual(self.search(q="话费充值", page_size="40", page_no="3"), ([], total))
        self.assertEqual(self.search(q="话费充值 不存在的词"), ([], 0))

    def test_category_sort_price_and_location(self):
        kids = {c["cid"] for c in CATALOGUE.children(16)} | {16}
        pool = [i for i in CATALOGUE.items if i["cid"] in kids]
        cheap = [i for i in pool if 50 <= Decimal(i["price"]) <= 150]
        places = {i["item_location"] for i in pool}
        province, city = sorted(places)[0].split(" ")
        cases = [
            ({"sort": "price_asc"}, pool),
            ({"sort": "price_des", "start_price": "50", "end_price": "150"}, cheap),
            ({"itemloc": province}, [i for i in pool if i["item_location"].startswith(province + " ")]),
            ({"itemloc": city}, [i for i in pool if i["item_location"].endswith(" " + city)]),
        ]
        for extra, expected in cases:
            with self.subTest(extra=extra):
                entries, total = self.search(cat="16", page_size="100", **extra)
                self.assertTrue(expected)
                self.assertEqual(total, len(expected))
                self.assertEqual(sorted(e["item_id"] for e in entries), sorted(cg.item_id(i["iid"]) for i in expected))
                prices = [Decimal(e["price_promotion_info"]["zk_final_price"]) for e in entries]
                if extra.get("sort"):
                    self.assertEqual(prices, sorted(prices, reverse=extra["sort"] == "price_des"))
        for sort in ("total_sales_des", "total_sales_asc"):
            entries, _ = self.search(cat="16,30", sort=sort, page_size="100")
            sold = [e["item_basic_info"]["volume"] for e in entries if "volume" in e["item_basic_info"]]
            self.assertGreater(len(set(sold)), 5)
            self.assertEqual(sold, sorted(sold, reverse=sort.endswith("des")))
        # q and cat together must both hold.
        entries, total = self.search(q="包邮", cat="30")
        self.assertTrue(entries)
        self.assertTrue(all("包邮" in e["item_basic_info"]["title"] for e in entries))
        men = {c["cid"] for c in CATALOGUE.children(30)}
        self.assertTrue(all(e["item_basic_info"]["category_id"] in men for e in entries))
        self.assertLess(total, self.search(q="包邮")[1])

    def test_entries_links_pictures_and_missing_fields(self):
        entries, _ = self.search(cat="1512,16,30,50008090", page_size="100")
        self.assertEqual(len(entries), 100)
        optional = {("item_basic_info", "provcity"), ("item_basic_info", "shop_title"),
                    ("item_basic_info", "pict_url"), ("item_basic_info", "volume"),
                    ("price_promotion_info", "final_promotion_price"), ("price_promotion_info", "reserve_price"),
                    ("price_promotion_info", "final_promotion_path_list"),
                    ("publish_info", "income_info"), ("publish_info", "coupon_share_url")}
        for part, name in optional:
            with self.subTest(field=name):
                holding = sum(1 for e in entries if name in e[part])
                self.assertTrue(0 < holding < len(entries), holding)
        self.assertEqual({e["item_basic_info"]["user_type"] for e in entries}, {0, 1, 3})
        for e in entries:
            self.assertIsInstance(e["item_id"], str)
            self.assertFalse(e["item_id"].isdigit())
            self.assertTrue(e["item_basic_info"]["title"])
            Decimal(e["price_promotion_info"]["zk_final_price"])
            links = [e["publish_info"]["click_url"], e["publish_info"].get("coupon_share_url"),
                     e["item_basic_info"].get("pict_url")]
            for link in filter(None, links):
                self.assertTrue(link.startswith(self.host + "/"), link)
            path = e["price_promotion_info"].get("final_promotion_path_list", {})
            for step in path.get("final_promotion_path_map_data", []):
                self.assertTrue(step["promotion_title"])
                Decimal(step["promotion_fee"])

        picture = next(e["item_basic_info"]["pict_url"] for e in entries if "pict_url" in e["item_basic_info"])
        for suffix, size in (("_220x220.jpg", 220), ("_160x160.jpg", 160)):
            status, headers, body = self.exchange("GET", urlsplit("http:" + picture + suffix).path)
            self.assertEqual((status, headers["Content-Type"]), (200, "image/png"))
            self.assertEqual(struct.unpack(">II", body[16:24]), (size, size))
        status, _, body = self.exchange("GET", urlsplit("http:" + entries[0]["publish_info"]["click_url"]).path
                                        + "?" + urlsplit(entries[0]["publish_info"]["click_url"]).query)
        self.assertEqual(status, 200)

    def test_get_and_post_alike(self):
        business = {"q": "连衣裙", "page_size": "40", "sort": "price_asc"}
        by_get = self.search(**business)
        self.assertTrue(by_get[0])
        self.assertEqual(self.search(post=True, **business), by_get)
        # Everything in the body is fine too.
        params = search_request(**business)
        status, _, body = self.exchange("POST", "/router/rest", urlencode(params).encode(),
                                        {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(status, 200)
        entries = json.loads(body)["tbk_dg_material_optional_upgrade_response"]["result_list"]["map_data"]
        self.assertEqual(entries, by_get[0])
        # A body that is not a form is not read as one: the signature then covers parameters the
        # gateway did not get.
        system = {n: v for n, v in params.items() if n in SYSTEM}
        status, _, body = self.exchange("POST", "/router/rest?" + urlencode(system), json.dumps(params).encode(),
                                        {"Content-Type": "application/json"})
        self.assertEqual(json.loads(body)["error_response"]["code"], 25)
        self.assertEqual([e["params"].get("q") for e in self.log()], ["连衣裙"] * 3 + [None])

    def test_keywords_with_reserved_characters_round_trip(self):
        # Each keyword's words are all in some titles, so a wrong decoding finds nothing.
        cases = [("C++ 中文版 &", "C++ Primer 中文版"), ("M&L", "M&L"), ("100%=满 + 减", None)]
        for keyword, title_part in cases:
            for post in (False, True):
                with self.subTest(keyword=keyword, post=post):
                    self.server.state.reset()
                    entries, total = self.search(post=post, q=keyword)
                    entry = self.log()[0]
                    self.assertEqual((entry["params"]["q"], entry["signature_ok"]), (keyword, True))
                    if title_part:
                        self.assertTrue(entries)
                        self.assertTrue(all(title_part in e["item_basic_info"]["title"] for e in entries))
                    else:
                        self.assertEqual(total, 0)


class ItemcatsAndPasswords(Server):
    def test_itemcats(self):
        answer = self.call(request(cg.ITEMCATS_GET, parent_cid="0", fields="cid,parent_cid,name,is_parent"))
        cats = answer["itemcats_get_response"]["item_cats"]["item_cat"]
        self.assertEqual([c["name"] for c in cats], [c["name"] for c in CATALOGUE.children(0)])
        self.assertEqual(set(cats[0]), {"cid", "parent_cid", "name", "is_parent"})
        self.assertEqual({type(c["cid"]) for c in cats} | {type(c["is_parent"]) for c in cats}, {int, bool})
        leaf = next(c for c in cats if not c["is_parent"])
        kids = self.call(request(cg.ITEMCATS_GET, "md5", parent_cid="16"))["itemcats_get_response"]
        self.assertEqual([c["parent_cid"] for c in kids["item_cats"]["item_cat"]], [16] * len(CATALOGUE.children(16)))
        self.assertNotIn("item_cats", self.call(request(cg.ITEMCATS_GET, parent_cid=str(leaf["cid"])))
                         ["itemcats_get_response"])
        self.assertEqual(self.call(request(cg.ITEMCATS_GET))["error_response"]["code"], 40)

    def test_tpwd_create(self):
        entries, _ = self.search(q="连衣裙", page_size="40")
        entry = next(e for e in entries if "coupon_share_url" in e["publish_info"])
        click, coupon = entry["publish_info"]["click_url"], entry["publish_info"]["coupon_share_url"]

        def create(url, sign_method="md5"):
            return self.call(request(cg.TPWD_CREATE, sign_method, url=url), post=True)
        passwords = []
        for url in ("https:" + click, "https:" + coupon, "https://example.invalid" + click[len(self.host):]):
            with self.subTest(url=url):
                data = create(url)["tbk_tpwd_create_response"]["data"]
                simple = data["password_simple"]
                self.assertRegex(simple, r"\A￥[A-Za-z0-9]{11}￥\Z")
                self.assertTrue(data["model"].startswith(simple))
                self.assertEqual(create(url, "hmac-sha256")["tbk_tpwd_create_response"]["data"], data)
                passwords.append(simple)
        self.assertEqual(len(set(passwords[:2])), 2)
        self.assertEqual(passwords[0], passwords[2])

        iid = urlsplit(click).query.split("&")[0]
        refused = [
            "http:" + click,                       # the client must ask for https
            click,                                 # protocol-relative as received
            "https:" + click.replace("%3D", "="),  # decoded before being handed back
            "https:" + click + "&x=1",
            "https:" + click.replace(iid, "iid=3000000001"),
            "https://item.taobao.com/item.htm?id=3000004700",
        ]
        for url in refused:
            with self.subTest(url=url):
                error = create(url)["error_response"]
                self.assertEqual(error["code"], 15)
                self.assertTrue(error["sub_msg"])
        self.assertEqual(create("")["error_response"]["code"], 40)


class Faults(Server):
    def test_faults_in_json(self):
        params = search_request(q="连衣裙")
        target = "/router/rest?" + urlencode(params)
        self.fault("malformed", cg.MATERIAL_SEARCH)
        status, _, body = self.exchange("GET", target)
        self.assertEqual(status, 200)
        self.assertRaises(ValueError, json.loads, body)
        # Limited to the search, the fault leaves the categories alone.
        self.assertIn("itemcats_get_response", self.call(request(cg.ITEMCATS_GET, parent_cid="0")))

        self.fault("none")
        self.fault("truncate_body")
        with self.assertRaises(http.client.IncompleteRead):
            self.exchange("GET", target)

        self.fault("none")
        self.fault("error_permission", cg.TPWD_CREATE)
        self.assertIn("tbk_dg_material_optional_upgrade_response", self.call(params))
        error = self.call(request(cg.TPWD_CREATE, url="https:" + self.host + "/click"))["error_response"]
        self.assertEqual((error["code"], error["sub_code"]), (11, "isv.permission-api-package-limit"))

        self.fault("none")
        self.fault("huge")
        status, _, body = self.exchange("GET", target)
        self.assertGreater(len(body), 10 * 1024 * 1024)
        result = json.loads(body)["tbk_dg_material_optional_upgrade_response"]
        self.assertEqual(result["total_results"], len(result["result_list"]["map_data"]))


if __name__ == "__main__":
    unittest.main()
