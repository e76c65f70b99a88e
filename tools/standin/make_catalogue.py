#!/usr/bin/env python3
"""Writes catalogue.json, the fixed goods of the stand-in platform.

The JSON file is committed and is what the server reads; this script only
exists so that the data can be regenerated or extended on purpose.  It uses a
fixed seed, but tests must rely on the committed file, not on re-running this.

    python3 tools/standin/make_catalogue.py > tools/standin/catalogue.json
"""

import json
import random
import sys
from decimal import Decimal, ROUND_HALF_UP
from urllib.parse import quote

SEED = 20110710

# (cid, name, [(sub cid, sub name, (min price, max price), [words])...])
# The last top-level category has no children: its items carry its own cid.
TOP_CATEGORIES = [
    (1512, "手机", [
        (50024101, "智能手机", (699, 4999), ["安卓智能手机", "双卡双待手机", "触屏手机", "iPhone 4 16G", "NOKIA N8"]),
        (50024102, "老人手机", (99, 399), ["老人机 大字大声", "直板老年手机", "超长待机老人机"]),
        (50024103, "手机电池", (19, 89), ["原装电池", "大容量商务电池", "手机座充"]),
        (50024104, "手机壳", (9, 59), ["手机保护壳", "硅胶套", "贴膜套装"]),
        (50024105, "蓝牙耳机", (39, 399), ["立体声蓝牙耳机", "商务蓝牙耳机", "运动蓝牙耳机"]),
    ]),
    (16, "女装", [
        (50024201, "连衣裙", (59, 399), ["雪纺连衣裙", "碎花连衣裙", "修身连衣裙", "蕾丝连衣裙"]),
        (50024202, "T恤", (19, 129), ["纯棉短袖T恤", "印花T恤", "宽松T恤"]),
        (50024203, "牛仔裤", (49, 299), ["小脚牛仔裤", "铅笔裤", "直筒牛仔裤"]),
        (50024204, "半身裙", (39, 199), ["百褶裙", "A字裙", "包臀裙"]),
        (50024205, "外套", (99, 699), ["小西装外套", "风衣", "针织开衫"]),
        (50024206, "羽绒服", (199, 1299), ["短款羽绒服", "长款羽绒服", "轻薄羽绒服"]),
    ]),
    (30, "男装", [
        (50024301, "衬衫", (49, 299), ["商务长袖衬衫", "免烫衬衫", "格子衬衫"]),
        (50024302, "夹克", (99, 599), ["立领夹克", "休闲夹克", "皮夹克"]),
        (50024303, "休闲裤", (59, 299), ["直筒休闲裤", "工装裤", "九分裤"]),
        (50024304, "POLO衫", (49, 259), ["纯棉POLO衫", "商务POLO衫", "条纹POLO衫"]),
    ]),
    (50008090, "数码", [
        (50024401, "笔记本电脑", (2499, 12999), ["14寸笔记本电脑", "上网本", "游戏本 独显"]),
        (50024402, "数码相机", (599, 6999), ["卡片数码相机", "单反套机", "长焦相机"]),
        (50024403, "MP3/MP4", (49, 899), ["MP3播放器", "MP4 触屏", "录音笔 MP3"]),
        (50024404, "U盘", (19, 199), ["8G U盘", "16G 金属U盘", "32G 高速U盘"]),
        (50024405, "移动硬盘", (299, 999), ["500G 移动硬盘", "1T 移动硬盘", "硬盘盒"]),
    ]),
    (50012100, "家电", [
        (50024501, "电饭煲", (129, 899), ["智能电饭煲", "迷你电饭煲", "IH电饭煲"]),
        (50024502, "电风扇", (59, 399), ["落地扇", "台扇", "遥控电风扇"]),
        (50024503, "电磁炉", (149, 599), ["触摸电磁炉", "家用电磁炉", "火锅电磁炉"]),
        (50024504, "豆浆机", (199, 799), ["全自动豆浆机", "免滤豆浆机"]),
    ]),
    (50002766, "食品", [
        (50024601, "零食", (9, 99), ["牛肉干", "鸭脖", "饼干礼包", "卤味零食"]),
        (50024602, "茶叶", (29, 899), ["西湖龙井", "铁观音", "普洱茶饼", "碧螺春"]),
        (50024603, "坚果", (19, 159), ["碧根果", "开心果", "夏威夷果", "临安山核桃"]),
    ]),
    (35, "母婴", [
        (50024701, "奶粉", (99, 399), ["婴儿奶粉 一段", "婴儿奶粉 二段", "进口奶粉"]),
        (50024702, "纸尿裤", (59, 199), ["纸尿裤 L码", "拉拉裤", "纸尿片"]),
        (50024703, "童装", (29, 199), ["儿童卫衣", "宝宝连体衣", "童装套装"]),
        (50024704, "玩具", (19, 299), ["益智积木", "遥控汽车", "毛绒玩具"]),
    ]),
    (50010388, "运动户外", [
        (50024801, "运动鞋", (99, 899), ["跑步鞋", "篮球鞋", "休闲板鞋"]),
        (50024802, "帐篷", (99, 1299), ["双人帐篷", "户外野营帐篷", "自动帐篷"]),
        (50024803, "登山包", (59, 699), ["40L登山包", "双肩背包", "户外骑行包"]),
        (50024804, "瑜伽垫", (29, 199), ["加厚瑜伽垫", "防滑瑜伽垫"]),
        (50024805, "自行车", (399, 3999), ["山地自行车", "折叠自行车", "公路车"]),
    ]),
    (50010788, "美妆", [
        (50024901, "面霜", (39, 599), ["保湿面霜", "美白面霜", "眼霜"]),
        (50024902, "口红", (29, 299), ["滋润口红", "唇彩", "唇膏"]),
        (50024903, "香水", (59, 899), ["淡香水", "香水小样", "男士香水"]),
    ]),
    (50008164, "家居", [
        (50025001, "床上用品", (89, 899), ["纯棉四件套", "蚕丝被", "乳胶枕"]),
        (50025002, "收纳", (9, 99), ["收纳箱", "收纳盒", "衣物收纳袋"]),
        (50025003, "灯具", (39, 999), ["LED台灯", "吸顶灯", "护眼台灯"]),
        (50025004, "窗帘", (49, 499), ["遮光窗帘", "纱帘", "定制窗帘"]),
    ]),
    (33, "图书", [
        (50025101, "小说", (9, 59), ["武侠小说 全集", "言情小说", "推理小说"]),
        (50025102, "教材", (19, 89), ["考研英语", "大学英语四级", "会计从业资格"]),
        (50025103, "漫画", (9, 49), ["海贼王 漫画", "火影忍者 漫画", "老夫子"]),
        (50025104, "计算机", (29, 129), ["C++ Primer 中文版", "算法导论", "Java编程思想"]),
    ]),
    (150401, "话费充值", []),
]

PREFIXES = ["2011新款", "正品", "包邮", "特价", "【皇冠信誉】", "韩版", "秒杀", "热卖", "", "", "", ""]
SUFFIXES = ["包邮", "送礼品", "假一赔十", "全国联保", "限时抢购", "七天无理由退换", "", "", ""]

# (province word, city) pairs; every location the client's area box can ask for
# appears at least once, the first column being what the area filter matches.
LOCATIONS = [
    ("江苏", "苏州"), ("浙江", "杭州"), ("上海", "浦东"), ("北京", "海淀"), ("福建", "厦门"),
    ("江西", "南昌"), ("广西", "南宁"), ("海南", "海口"), ("贵州", "贵阳"), ("云南", "昆明"),
    ("四川", "成都"), ("湖北", "武汉"), ("广东", "深圳"), ("陕西", "西安"), ("甘肃", "兰州"),
    ("青海", "西宁"), ("宁夏", "银川"), ("重庆", "渝中"), ("湖南", "长沙"), ("河南", "郑州"),
    ("河北", "石家庄"), ("安徽", "合肥"), ("山西", "太原"), ("山东", "青岛"), ("吉林", "长春"),
    ("辽宁", "大连"), ("黑龙江", "哈尔滨"), ("内蒙古", "呼和浩特"), ("新疆", "乌鲁木齐"),
    ("西藏", "拉萨"), ("香港", "九龙"), ("澳门", "氹仔"), ("台湾", "台北"), ("海外", "日本"),
    ("天津", "和平"),
]
BUSY_LOCATIONS = [
    ("浙江", "杭州"), ("浙江", "义乌"), ("浙江", "温州"), ("广东", "广州"), ("广东", "深圳"),
    ("上海", "徐汇"), ("江苏", "南京"), ("北京", "朝阳"), ("福建", "泉州"), ("海外", "美国"),
]

# Upper limits of the twenty credit levels (score below the limit); level 0 is below 4.
LEVEL_LIMITS = [10, 40, 90, 150, 250, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000,
                200000, 500000, 1000000, 2000000, 5000000, 10000000]

# Scores at both ends of every level, so every badge and every credit bound is reachable.
EDGE_SCORES = [0, 3, 4, 9, 10, 39, 40, 89, 90, 149, 150, 249, 250, 499, 500, 999, 1000, 1999,
               2000, 4999, 5000, 9999, 10000, 19999, 20000, 49999, 50000, 99999, 100000, 199999,
               200000, 499999, 500000, 999999, 1000000, 1999999, 2000000, 4999999, 5000000,
               9999999, 10000000, 20000000]

SHOP_HEADS = ["小米", "阿里", "金冠", "蓝天", "星辰", "美美", "潮流", "百货", "数码", "优品", "甜心",
              "大众", "精品", "时尚", "阳光", "快乐", "幸福", "红豆", "绿叶", "雪花"]
SHOP_TAILS = ["旗舰店", "专卖店", "小铺", "的店", "数码城", "衣橱", "杂货铺", "特卖", "工作室", "之家"]
LONG_NICKS = [
    "杭州四季青服装批发市场女装精品旗舰店",
    "广州十三行韩版时尚女装批发零售总店铺",
    "义乌小商品城日用百货批发一站式采购中心",
    "深圳华强北数码配件手机周边批发零售专营店",
    "上海七浦路服饰批发市场正品折扣女装精品店",
    "温州鞋都休闲运动鞋男鞋女鞋厂家直销店",
    "北京动物园服装批发市场潮流男装女装总汇",
    "苏州丝绸之乡真丝床上用品家纺厂家直营店",
    "福建安溪铁观音茶叶原产地茶农直销茶叶店",
    "成都春熙路时尚美妆护肤品正品保证专营店",
    "a_very_long_taobao_seller_nickname_2011",
    "xiaoxiao_fashion_boutique_hangzhou_shop",
]
ASCII_NICKS = ["tb_2011", "ipod_shop", "vivian2010", "happy_go", "lucky88", "coco_mall",
               "tb8823156", "jeans_king", "mr.gadget", "hello-kitty-shop", "d", "ab"]

# Titles with text that the client must treat with care.
ESCAPE_TITLES = [  # (sub cid, title): ampersand, angle brackets, double quotes
    (50024104, "AT&T 兼容 手机保护壳 <超薄> 0.3mm"),
    (50024202, "\"正品\" 纯棉T恤 M&L 码 包邮"),
    (50025104, "C++ Primer 中文版 第4版 <经典> & 习题解答"),
    (50024602, "西湖龙井 \"明前\" 特级 250g & 礼盒装 >超值<"),
]
GBK_LACKING_TITLES = [  # characters that neither Python's nor glibc's GBK converter has
    (50024704, "毛绒玩具 😀 笑脸抱枕 生日礼物"),
    (50024903, "韩国进口香水 ₩ 韩元标价 한국 正品"),
    (50024401, "Intel™ 酷睿i5 14寸笔记本电脑 © 原装正品"),
]
# Traditional characters whose second GBK byte is an ASCII code ("\" "|" "@" "{" "}" "[" "]").
TRADITIONAL_TITLES = [
    (50024801, "香港正品 誠信經營 運動鞋 藍色 質量保證"),
    (50024603, "台灣 這款 夏威夷果 錦盒裝 閩南特產"),
    (50024902, "港貨 滋潤唇膏 這個顏色 藍莓色 註冊商標"),
]

RECHARGE_CARRIERS = ["中国移动", "中国联通", "中国电信"]
RECHARGE_AMOUNTS = [10, 20, 30, 50, 100, 200, 300]


def money(value):
    return str(Decimal(value).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def make_sellers(rng, categories):
    nicks = []
    nicks.extend(LONG_NICKS)
    nicks.extend(ASCII_NICKS)
    while len(nicks) < 120:
        choice = rng.random()
        if choice < 0.15:
            nick = "tb%d" % rng.randrange(1000000, 99999999)
        elif choice < 0.25:
            nick = rng.choice(SHOP_HEADS) + "_" + rng.choice(["abc", "shop", "mm", "gg", "2011", "88"])
        else:
            nick = rng.choice(SHOP_HEADS) + rng.choice(SHOP_HEADS) + rng.choice(SHOP_TAILS)
        if nick not in nicks:
            nicks.append(nick)

    scores = list(EDGE_SCORES)
    while len(scores) < len(nicks):
        scores.append(int(10 ** rng.uniform(0, 7.3)))
    rng.shuffle(scores)

    locations = list(LOCATIONS)
    while len(locations) < len(nicks):
        locations.append(rng.choice(BUSY_LOCATIONS))
    rng.shuffle(locations)

    # Each seller has one home category; the long nicks crowd into women's clothing so
    # that a page of it makes a nick list long enough to be asked for in two batches.
    homes = []
    top_cids = [c[0] for c in categories]
    for index, nick in enumerate(nicks):
        if nick in LONG_NICKS[:10]:
            homes.append(16)
        else:
            homes.append(top_cids[index % len(top_cids)])

    sellers = []
    for nick, score, (province, city), home in zip(nicks, scores, locations, homes):
        bad = rng.randrange(0, 1 + score // 50)
        neutral = rng.randrange(0, 1 + score // 20)
        sellers.append({
            "nick": nick,
            "score": score,
            "good_num": score + bad,
            "total_num": score + 2 * bad + neutral,
            "location": province + " " + city,
            "home": home,
        })
    return sellers


def item_record(rng, iid, cid, title, seller, price):
    rate = rng.choice([100, 150, 200, 300, 500, 800, 1000, 1500, 2000, 3000])
    commission = Decimal(money(price)) * rate / 10000
    sold = rng.choice([0, 0, 1, 3, 8, 15, 27, 56, 120, 345, 780, 1500, 4200])
    return {
        "iid": iid,
        "cid": cid,
        "title": title,
        "nick": seller["nick"],
        "item_location": seller["location"],
        "price": money(price),
        "commission_rate": money(rate),
        "commission": money(commission),
        "commission_num": sold,
        "commission_volume": money(Decimal(money(commission)) * sold),
    }


def main():
    rng = random.Random(SEED)
    categories = []
    for order, (cid, name, subs) in enumerate(TOP_CATEGORIES, 1):
        categories.append({"cid": cid, "parent_cid": 0, "name": name, "sort_order": order})
    for cid, _, subs in TOP_CATEGORIES:
        for order, (sub_cid, sub_name, _, _) in enumerate(subs, 1):
            categories.append({"cid": sub_cid, "parent_cid": cid, "name": sub_name, "sort_order": order})

    sellers = make_sellers(rng, TOP_CATEGORIES)
    by_home = {}
    for seller in sellers:
        by_home.setdefault(seller["home"], []).append(seller)

    hk_sellers = [s for s in sellers if s["location"].split()[0] in ("香港", "台湾", "澳门")]
    special = {}
    for sub_cid, title in ESCAPE_TITLES + GBK_LACKING_TITLES:
        special.setdefault(sub_cid, []).append((title, None))
    for index, (sub_cid, title) in enumerate(TRADITIONAL_TITLES):
        special.setdefault(sub_cid, []).append((title, hk_sellers[index % len(hk_sellers)]))

    drafts = []  # (cid, title, seller, price)
    for top_cid, top_name, subs in TOP_CATEGORIES:
        for sub_cid, sub_name, (low, high), words in subs:
            count = 12 if top_cid == 16 else rng.randrange(8, 11)
            for _ in range(count):
                title = (rng.choice(PREFIXES) + " " + rng.choice(words) + " " + rng.choice(SUFFIXES)).strip()
                title = " ".join(title.split())
                if top_cid == 1512 and rng.random() < 0.12:
                    title += " 送话费充值卡"
                seller = rng.choice(by_home[top_cid])
                price = Decimal(rng.randrange(low * 100, high * 100)) / 100
                drafts.append((sub_cid, title, seller, price))
            for title, seller in special.get(sub_cid, []):
                seller = seller or rng.choice(by_home[top_cid])
                price = Decimal(rng.randrange(low * 100, high * 100)) / 100
                drafts.append((sub_cid, title, seller, price))
        if not subs:
            for carrier in RECHARGE_CARRIERS:
                for amount in RECHARGE_AMOUNTS:
                    for _ in range(2):
                        province = rng.choice(LOCATIONS)[0]
                        title = "%s %s话费充值 %d元 %s" % (
                            province, carrier, amount, rng.choice(["自动充值 即时到账", "快充 秒到", "24小时自动充值", "慢充 特价"]))
                        seller = rng.choice(by_home[top_cid])
                        price = Decimal(amount) * Decimal(rng.choice(["0.985", "0.99", "0.995", "1.00"]))
                        drafts.append((top_cid, title, seller, price))

    # Every seller sells something, so every nick has items to be looked up with.
    with_items = {d[2]["nick"] for d in drafts}
    for seller in sellers:
        if seller["nick"] not in with_items:
            top_cid = seller["home"]
            subs = next(c[2] for c in TOP_CATEGORIES if c[0] == top_cid)
            sub_cid, _, (low, high), words = rng.choice(subs) if subs else (top_cid, None, (10, 100), ["话费充值"])
            title = rng.choice(PREFIXES) + " " + rng.choice(words) + " 店主推荐"
            drafts.append((sub_cid, " ".join(title.split()), seller,
                           Decimal(rng.randrange(low * 100, high * 100)) / 100))

    rng.shuffle(drafts)
    items = []
    for index, (cid, title, seller, price) in enumerate(drafts):
        iid = str(3000000000 + index * 7919 + rng.randrange(0, 7919))
        items.append(item_record(rng, iid, cid, title, seller, price))

    for seller in sellers:
        del seller["home"]
    # One record a line keeps the committed file readable and its diffs small.
    sections = []
    for name, records in (("categories", categories), ("sellers", sellers), ("items", items)):
        lines = ",\n".join("  " + json.dumps(r, ensure_ascii=False) for r in records)
        sections.append(' "%s": [\n%s\n ]' % (name, lines))
    sys.stdout.write("{\n" + ",\n".join(sections) + "\n}\n")

    # A summary on stderr helps when extending the data.
    def encoded_nick_list(page):
        return len(quote(",".join(i["nick"] for i in page).encode("utf-8"), safe="-_."))
    women = [i for i in items if i["cid"] in {c["cid"] for c in categories if c["parent_cid"] == 16}]
    recharge = [i for i in items if "话费充值" in i["title"]]
    print("items %d, sellers %d, categories %d; 话费充值 matches %d (nick list %d bytes); "
          "women's first page nick list %d bytes"
          % (len(items), len(sellers), len(categories), len(recharge),
             encoded_nick_list(recharge[:40]), encoded_nick_list(women[:40])), file=sys.stderr)


if __name__ == "__main__":
    main()
