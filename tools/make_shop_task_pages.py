#!/usr/bin/env python3
"""Writes the templates of the shop page, the daily task page and the
seven-day event page under data/UI/Pages/Meta. Run from the repository root
after changing a layout (then tools/make_ui_data.py to configure them); the
output is checked in. Controls are found by their names in the code."""
import json, os

PANEL = "#2E4053FF"
DARK = "#1B2631FF"
CARD = "#34495EFF"
BUTTON = "#3A7BD5FF"
GREEN = "#27AE60FF"
AD = "#8E44ADFF"
GOLD = "#F9E79FFF"
GREY = "#7F8C8DFF"
RED = "#E74C3CFF"
WHITE = "#FFFFFFFF"


def rect(size, pos=(0, 0), amin=(0.5, 0.5), amax=(0.5, 0.5), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "sizeDelta": list(size),
         "anchoredPosition": list(pos)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def fill():
    return rect((0, 0), amin=(0, 0), amax=(1, 1))


def node(name, comps, children=None, active=True):
    n = {"name": name, "components": comps}
    if not active:
        n["active"] = False
    if children:
        n["children"] = children
    return n


def image(color, raycast=False):
    c = {"type": "Image", "color": color}
    if not raycast:
        c["raycastTarget"] = False
    return c


def bar(color):
    """A horizontal bar filled from the left."""
    return {"type": "Image", "color": color, "raycastTarget": False, "imageType": "Filled",
            "fillMethod": "Horizontal", "fillOrigin": 0, "fillAmount": 0}


def text(t, size=34, color=WHITE, align="MiddleCenter"):
    return {"type": "Text", "text": t, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}


def lang(key):
    """Re-texts its text from the language table (also when the language changes)."""
    return [{"type": "UILangText", "key": key}] if key else []


def label(name, t, size, pos, box, color=WHITE, align="MiddleCenter", amin=(0.5, 0.5), amax=(0.5, 0.5), key=None):
    return node(name, [rect(box, pos, amin, amax), text(t, size, color, align)] + lang(key))


def button(name, caption, size, pos, color=BUTTON, font=34, children=None, amin=(0.5, 0.5), amax=(0.5, 0.5),
           active=True, key=None):
    kids = [node(name + "Text", [fill(), text(caption, font)] + lang(key))] + (children or [])
    return node(name, [rect(size, pos, amin, amax), image(color, True), {"type": "UITweenButton"}], kids, active)


def red_point(name, pos, active=False):
    return node(name, [rect((30, 30), pos, (1, 1), (1, 1)), image(RED)], active=active)


def item_cell(name, kind, size=160, active=True):
    """An item cell as the reward popup's: background, icon, fragment mark, count, button."""
    s = size
    return node(name, [rect((s, s)), {"type": "LayoutElement", "preferredWidth": s, "preferredHeight": s},
                       {"type": kind}], [
        node("ItemBg", [fill(), image(WHITE)]),
        node("ItemIcon", [rect((s * 0.75, s * 0.75), (0, s * 0.05)), image(WHITE)]),
        node("FragmentObj", [rect((s * 0.3, s * 0.3), (s * 0.17, -s * 0.17), (0, 1), (0, 1)), image("#8E44ADFF")],
             [node("FragmentText", [fill(), text("片", int(s * 0.17))])]),
        node("Count", [rect((0, s * 0.28), (0, s * 0.15), (0, 0), (1, 0)), text("", int(s * 0.2), WHITE, "MiddleRight")]),
        node("ItemBtn", [fill(), {"type": "EmptyGraphic"}, {"type": "UITweenButton"}]),
    ], active)


def page_root(name, component, color):
    return [fill(), image(color, True), {"type": component}]


# ---------------------------------------------------------------- shop page

def shop_row():
    """One daily-shop row (ShopItem), 310 x 300."""
    return node("RowTemplate", [rect((310, 300)), {"type": "ShopItem"}], [
        node("BgIcon", [fill(), image(CARD)]),
        node("LightBgIcon", [rect((0, 0), amin=(0, 0), amax=(1, 1)), image("#F4D03F40")]),
        label("NameText", "", 28, (0, -28), (300, 44), GOLD, amin=(0.5, 1), amax=(0.5, 1)),
        item_cell("RewardItem", "UIItem", 150),
        node("DiscountObj", [rect((90, 40), (50, -76), (0, 1), (0, 1)), image(RED)],
             [node("DiscountText", [fill(), text("", 26)])]),
        node("LightDiscountObj", [rect((16, 16), (100, -60), (0, 1), (0, 1)), image(GOLD)]),
        node("CurrencyRoot", [rect((260, 70), (0, 45), (0.5, 0), (0.5, 0))], [
            button("CurrencyBtn", "", (260, 70), (0, 0), GREEN, children=[
                node("CurrencyViewRoot", [fill()], [
                    node("CurrencyIcon", [rect((50, 50), (-70, 0)), image(WHITE)]),
                    label("CurrencyCount", "", 32, (30, 0), (150, 60)),
                ]),
            ]),
            node("FreeObj", [fill()], [button("FreeBtn", "免费", (260, 70), (0, 0), GREEN, key="Shop_Free")]),
        ]),
        button("AdsBtn", "看广告领取", (260, 70), (0, 45), AD, 30, amin=(0.5, 0), amax=(0.5, 0), key="Shop_AdClaim"),
        node("GotObj", [rect((260, 70), (0, 45), (0.5, 0), (0.5, 0)), image(GREY)],
             [node("GotText", [fill(), text("已售罄", 32)] + lang("Shop_Sold"))]),
        red_point("RedPointObj", (-15, -15)),
    ], active=False)


def box_common(name, component, color):
    return [
        node("BgIcon", [fill(), image(CARD)]),
        node("ShopIcon", [rect((0, 56), (0, -28), (0, 1), (1, 1)), image(color)]),
        label("BoxName", "", 32, (0, -28), (480, 56), WHITE, amin=(0.5, 1), amax=(0.5, 1)),
        node("BoxIcon", [rect((110, 110), (-170, 30)), image(WHITE)]),
    ]


def exp_box():
    """A levelled chip box (ShopExpBoxItem), 500 x 300."""
    return node("ExpBoxTemplate", [rect((500, 300)), {"type": "ShopExpBoxItem"}],
                box_common("ExpBox", "ShopExpBoxItem", "#3A7BD5D9") + [
        button("InfoBtn", "i", (46, 46), (-90, 75), GREY, 30),
        label("BoxLevel", "", 28, (80, 75), (240, 40), GOLD),
        node("LevelBar", [rect((300, 30), (60, 35)), image(DARK)], [
            node("ImgLevelProgress", [fill(), bar(GREEN)]),
            label("BoxLevelProgress", "", 22, (0, 0), (300, 30)),
        ]),
        label("BoxDes", "", 20, (60, -10), (320, 56), "#C8D6E5FF"),
        # One line across the box, above its buttons, clear of the description.
        label("AdsRefreshTimeText", "", 22, (0, 97), (470, 26), "#C8D6E5FF", amin=(0.5, 0), amax=(0.5, 0)),
        button("FreeBtn", "免费", (210, 64), (-120, 50), GREEN, amin=(0.5, 0), amax=(0.5, 0), key="Shop_Free"),
        button("AdsBtn", "看广告开启", (210, 64), (-120, 50), AD, 28, amin=(0.5, 0), amax=(0.5, 0), key="Shop_AdOpen"),
        button("SingleBtn", "", (210, 64), (120, 50), BUTTON, amin=(0.5, 0), amax=(0.5, 0), children=[
            node("SingleCostIcon", [rect((44, 44), (-60, 0)), image(WHITE)]),
            label("singleCost", "", 30, (20, 0), (120, 56)),
        ]),
    ], active=False)


def small_box():
    """A small box (ShopBoxItem), 500 x 300."""
    return node("SmallBoxTemplate", [rect((500, 300)), {"type": "ShopBoxItem"}],
                box_common("SmallBox", "ShopBoxItem", "#27AE60D9") + [
        label("SafeTip", "", 24, (60, 70), (320, 40), GOLD),
        label("BoxDes", "", 20, (60, 15), (320, 56), "#C8D6E5FF"),
        label("AdsRefreshTimeText", "", 22, (0, 97), (470, 26), "#C8D6E5FF", amin=(0.5, 0), amax=(0.5, 0)),
        button("FreeBuyBtn", "免费", (210, 64), (-120, 50), GREEN, amin=(0.5, 0), amax=(0.5, 0), key="Shop_Free",
               children=[red_point("FreeBtnRedPoint", (-10, -10), True)]),
        button("AdsBtn", "明日免费", (210, 64), (-120, 50), GREY, 28, amin=(0.5, 0), amax=(0.5, 0), key="Shop_FreeTomorrow"),
        button("SingleBuyBtn", "", (210, 64), (120, 50), BUTTON, amin=(0.5, 0), amax=(0.5, 0), children=[
            node("SingleKeyRootObj", [fill()], [
                node("SingleBtnKeyIcon", [rect((44, 44), (-60, 0)), image(WHITE)]),
                label("SingleBtnCountText", "", 30, (20, 0), (120, 56)),
            ], active=False),
            node("SingleDiamondRootObj", [fill()], [
                node("DiamondIcon", [rect((44, 44), (-60, 0)), image(WHITE)]),
                label("SingBtnDiamondCountText", "", 30, (20, 0), (120, 56)),
            ]),
            red_point("SingleBtnRedPoint", (-10, -10)),
        ]),
    ], active=False)


def chapter_box():
    """The chapter box (ChapterShopBoxItem), 1000 x 300."""
    return node("ChapterBoxTemplate", [rect((1000, 300)), {"type": "ChapterShopBoxItem"}], [
        node("Bg", [fill(), image(CARD)]),
        label("TitleText", "", 38, (0, -34), (900, 56), GOLD, amin=(0.5, 1), amax=(0.5, 1)),
        node("RewardsTrans", [rect((600, 150), (-90, -10)),
                              {"type": "GridLayoutGroup", "cellSize": [130, 130], "spacing": [20, 20],
                               "childAlignment": "MiddleCenter", "constraint": "FixedRowCount", "constraintCount": 1}]),
        item_cell("RewardTemplate", "UIItem_Small", 130, active=False),
        button("LeftBtn", "<", (70, 120), (-455, -10), GREY, 48, children=[red_point("LeftRedPoint", (-5, -5))]),
        button("RightBtn", ">", (70, 120), (455, -10), GREY, 48, children=[red_point("RightRedPoint", (-5, -5))]),
        button("AdsGetBtn", "看广告领取", (230, 80), (300, -10), AD, 32, key="Shop_AdClaim"),
        node("GetedObj", [rect((230, 80), (300, -10)), image(GREY)],
             [node("GetedText", [fill(), text("已领取", 32)] + lang("QD_Claimed"))]),
        node("TipObj", [rect((230, 110), (300, -10)), image(DARK)],
             [node("TipText", [fill(), text("", 26, GOLD)])]),
    ], active=False)


def shop_page():
    content = node("Content", [rect((1040, 0), (0, 0), (0.5, 1), (0.5, 1), (0.5, 1)),
                               {"type": "VerticalLayoutGroup", "spacing": 24, "childAlignment": "UpperCenter",
                                "paddingTop": 10, "paddingBottom": 40},
                               {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}], [
        node("ChapterShopBoxContent", [rect((1000, 300))]),
        node("ShopBoxContent", [rect((1020, 620)),
                                {"type": "GridLayoutGroup", "cellSize": [500, 300], "spacing": [20, 20],
                                 "childAlignment": "UpperCenter", "constraint": "FixedColumnCount",
                                 "constraintCount": 2}]),
        node("DailyShop", [rect((1000, 200)), {"type": "DailyShop"}], [
            node("Header", [rect((0, 180), (0, -90), (0, 1), (1, 1)), image(PANEL)]),
            label("DailyTitle", "每日商店", 40, (-300, -45), (380, 60), GOLD, amin=(0.5, 1), amax=(0.5, 1), key="Shop_Daily"),
            label("RefreshTimeText", "", 26, (-300, -115), (440, 50), "#C8D6E5FF", amin=(0.5, 1), amax=(0.5, 1)),
            button("SeeAdsUpdateShopBtn", "看广告刷新", (300, 76), (300, -55), AD, 32, amin=(0.5, 1), amax=(0.5, 1),
                   key="Shop_AdRefresh"),
            label("AdsShopRefreshTimeText", "", 24, (300, -125), (360, 40), "#C8D6E5FF", amin=(0.5, 1), amax=(0.5, 1)),
            node("ShopContent", [rect((0, -200), (0, -100), (0, 0), (1, 1)),
                                 {"type": "GridLayoutGroup", "cellSize": [310, 300], "spacing": [20, 10],
                                  "childAlignment": "UpperCenter", "constraint": "FixedColumnCount",
                                  "constraintCount": 3}]),
            shop_row(),
        ]),
        node("GoldenShop", [rect((1000, 0)), {"type": "SubShop"}], [
            node("ShopContent", [fill(), {"type": "GridLayoutGroup", "cellSize": [310, 300], "spacing": [20, 10],
                                          "childAlignment": "UpperCenter", "constraint": "FixedColumnCount",
                                          "constraintCount": 3}]),
            dict(shop_row()),
        ], active=False),
    ])
    scroll = node("Scroll", [rect((0, -440), (0, -35), (0, 0), (1, 1)),
                             {"type": "ScrollRect", "content": "Viewport/Content", "viewport": "Viewport",
                              "horizontal": False, "movementType": "Clamped"}, image("#00000001", True)], [
        node("Viewport", [fill(), {"type": "RectMask2D"}], [content]),
    ])
    level_panel = node("BoxInfo", [fill(), image("#000000B3", True)], [
        node("Panel", [rect((760, 560)), image(PANEL)], [
            label("BoxInfoTitle", "宝箱等级", 42, (0, -50), (700, 70), GOLD, amin=(0.5, 1), amax=(0.5, 1), key="Shop_BoxLevel"),
            label("txtLevel", "", 36, (0, 130), (400, 60)),
            button("preBtn", "<", (90, 90), (-260, 130), GREY, 48),
            button("nextBtn", ">", (90, 90), (260, 130), GREY, 48),
            label("BoxInfoHint", "每次开启获得碎片", 28, (0, 60), (600, 50), "#C8D6E5FF", key="Shop_BoxHint"),
            node("BoxInfoContent", [rect((600, 150), (0, -40)),
                                    {"type": "HorizontalLayoutGroup", "spacing": 20, "childAlignment": "MiddleCenter"}]),
            node("ShopBoxInfo", [rect((200, 140)), image(CARD, True), {"type": "ShopBoxInfo"},
                                 {"type": "UITweenButton"}], [
                node("ItemBG", [rect((0, 0), amin=(0, 0), amax=(1, 1)), image("#00000000")]),
                node("txtAmount", [fill(), text("", 44, GOLD)]),
            ], active=False),
            button("CloseBoxInfoBtn", "关闭", (260, 80), (0, 70), BUTTON, amin=(0.5, 0), amax=(0.5, 0), key="UI_Btn_Close"),
        ]),
    ], active=False)
    chip_panel = node("BoxChipInfo", [fill(), image("#000000B3", True)], [
        node("Panel", [rect((900, 900)), image(PANEL)], [
            label("ChipInfoTitle", "可获得的碎片", 42, (0, -50), (800, 70), GOLD, amin=(0.5, 1), amax=(0.5, 1),
                  key="Shop_ChipsTitle"),
            node("ChipInfoContent", [rect((820, 640), (0, 10)),
                                     {"type": "GridLayoutGroup", "cellSize": [150, 150], "spacing": [14, 14],
                                      "childAlignment": "UpperCenter", "constraint": "FixedColumnCount",
                                      "constraintCount": 5}]),
            node("ShopChipInfo", [rect((150, 150)), {"type": "ShopChipInfo"}], [
                node("ItemBG", [fill(), image(CARD)]),
                node("Icon", [rect((120, 120)), image(WHITE)]),
                node("lockObj", [fill(), image("#000000A0")],
                     [node("LockText", [fill(), text("未拥有", 26)] + lang("Shop_NotOwned"))]),
            ], active=False),
            button("CloseChipInfoBtn", "关闭", (260, 80), (0, 70), BUTTON, amin=(0.5, 0), amax=(0.5, 0), key="UI_Btn_Close"),
        ]),
    ], active=False)
    overlay = node("TreatureBoxObj", [fill(), image("#000000CC", True)], [
        node("TreatureClose", [rect((360, 360), (0, 80)), image(WHITE)]),
        node("TreatureOpen", [rect((360, 360), (0, 80)), image(WHITE)], active=False),
        label("OpeningText", "开启中…", 44, (0, -200), (600, 80), GOLD, key="Shop_Opening"),
    ], active=False)
    return node("UI_ShopPage", page_root("UI_ShopPage", "UIShopPage", DARK), [
        label("Title", "商店", 48, (0, -200), (900, 80), WHITE, amin=(0.5, 1), amax=(0.5, 1), key="Page_Shop"),
        scroll, chapter_box(), exp_box(), small_box(), level_panel, chip_panel, overlay,
    ])


# ---------------------------------------------------------------- daily task page

def task_element(name, component, ads_points=False):
    """One task row, 960 x 104 (UIDailyTaskElement or UICarnivalTaskElement)."""
    daily = component == "UIDailyTaskElement"
    cell = "UIItem_Small" if daily else "UIItem"
    template_name = "inventoryPref" if daily else "RewardItem"
    kids = [
        node("Bg", [fill(), image(CARD)]),
        label("descTxt", "", 28, (-230, 24), (460, 40), WHITE, "MiddleLeft"),
        node("Bar", [rect((360, 20), (-280, -22)), image(DARK)], [node("progressBar", [fill(), bar(GREEN)])]),
        label("progressTxt", "", 24, (-40, -22), (110, 34)),
        node("rewardRoot" if daily else "RewardRoot",
             [rect((240, 90), (150, 0)), {"type": "HorizontalLayoutGroup", "spacing": 8,
                                           "childAlignment": "MiddleCenter", "childControlWidth": False,
                                           "childControlHeight": False, "childForceExpandWidth": False,
                                           "childForceExpandHeight": False}]),
        item_cell(template_name, cell, 84 if daily else 120, active=False),
        button("btnReward" if daily else "RewardBtn", "领取", (180, 70), (370, 0), GREEN, key="Task_Claim"),
        button("btnAds" if daily else "AdsBtn", "看广告完成", (180, 70), (370, 0), AD, 26, key="Task_AdFinish"),
        button("btnGoto" if daily else "GotoBtn", "前往", (180, 70), (370, 0), BUTTON, key="Task_Goto"),
        node("objRewardedMask", [fill(), image("#00000080")]),
        node("objRewarded", [rect((180, 70), (370, 0)), image(GREY)], [node("RewardedText", [fill(), text("已完成", 30)] + lang("Task_Done"))]),
    ]
    if ads_points:
        kids.insert(5, node("PointsRoot", [rect((100, 40), (-10, 24)), image("#F39C1280")],
                            [label("ActivityAmount", "", 26, (0, 0), (100, 40), GOLD)]))
    return node(name, [rect((960, 104)), {"type": "LayoutElement", "preferredWidth": 960, "preferredHeight": 104},
                       {"type": component}], kids, active=False)


def task_list(name, size, pos):
    """A column of task rows; the rows go under "<name>"."""
    return node(name, [rect(size, pos, (0.5, 1), (0.5, 1), (0.5, 1)),
                       {"type": "VerticalLayoutGroup", "spacing": 8, "childAlignment": "UpperCenter",
                        "childControlHeight": False, "childForceExpandHeight": False}])


def activity_element(name="activityElement", active=False, pos=(0, 0)):
    """One milestone on the points bar (UIDailyActivityElement), 110 x 150."""
    return node(name, [rect((110, 150), pos), {"type": "UIDailyActivityElement"}], [
        node("m_imgNormal", [rect((90, 90), (0, 20)), image("#95A5A6FF")]),
        node("m_imgFinished", [rect((90, 90), (0, 20)), image("#F1C40FFF")]),
        node("m_imgOpen", [rect((90, 90), (0, 20)), image("#5D6D7EFF")]),
        label("m_activityAmount", "", 28, (0, -50), (110, 40), GOLD),
        node("btnGetReward", [rect((110, 150)), {"type": "EmptyGraphic"}, {"type": "UITweenButton"}]),
        node("m_rewardPreview", [rect((300, 150), (0, 150)), image(PANEL, True)], [
            node("m_rewardContent", [fill(), {"type": "HorizontalLayoutGroup", "spacing": 6,
                                              "childAlignment": "MiddleCenter"}]),
        ]),
        item_cell("inventoryPref", "UIItem", 160, active=False),
    ], active=active)


def tab_button(name, caption, pos, key):
    return node(name, [rect((300, 90), pos, (0.5, 1), (0.5, 1)), image(BUTTON, True), {"type": "UITweenButton"}],
                [node(name + "Text", [fill(), text(caption, 32)] + lang(key))])


def daily_task_page():
    return node("UI_DailyTaskPage", page_root("UI_DailyTaskPage", "UIDailyTaskPage", "#000000B3"), [
        node("Panel", [rect((1040, 1560), (0, -20)), image(PANEL, True)], [
            label("titleText", "", 48, (0, -60), (700, 80), GOLD, amin=(0.5, 1), amax=(0.5, 1)),
            button("CloseBtn", "X", (90, 90), (-60, -60), GREY, 44, amin=(1, 1), amax=(1, 1)),
            tab_button("tabDaily", "每日任务", (-320, -160), "Task_Daily"),
            tab_button("tabWeekly", "每周任务", (0, -160), "Task_Weekly"),
            tab_button("tabPlaytime", "在线奖励", (320, -160), "Page_OnlineReward"),
            label("RefreshTimeText", "", 28, (0, -230), (900, 44), "#C8D6E5FF", amin=(0.5, 1), amax=(0.5, 1)),
            node("DailyRootObj", [fill()], [
                node("ActivityArea", [rect((960, 230), (0, -380), (0.5, 1), (0.5, 1)), image(CARD)], [
                    node("PointsIcon", [rect((110, 110), (-420, 10)), image("#F39C12FF")],
                         [node("txtActiveCount", [fill(), text("0", 40)])]),
                    node("BarBg", [rect((740, 24), (60, 40)), image(DARK)],
                         [node("activityBar", [fill(), bar("#F39C12FF")])]),
                    node("activityTaskRoot", [rect((740, 150), (60, 20))]),
                ]),
                task_list("dailyTaskRoot", (960, 1020), (0, -510)),
            ]),
            node("PlayTimeRootObj", [fill()], [
                task_list("dailyPlaytimeRoot", (960, 1250), (0, -280)),
            ], active=False),
            task_element("dailyTaskElement", "UIDailyTaskElement"),
            activity_element(),
        ]),
    ])


# ---------------------------------------------------------------- seven-day page

def carnival_page(milestones):
    tabs = node("TabRoot", [rect((1000, 110), (0, -200), (0.5, 1), (0.5, 1)),
                            {"type": "HorizontalLayoutGroup", "spacing": 8, "childAlignment": "MiddleCenter"},
                            {"type": "ToggleGroup"}])
    tab = node("DayTab", [rect((134, 110)), {"type": "LayoutElement", "preferredWidth": 134, "preferredHeight": 110},
                          {"type": "UICarnivalDailyTab"}], [
        node("Tab", [fill(), image(CARD, True), {"type": "Toggle", "graphic": "On"}], [
            node("On", [fill(), image(BUTTON)]),
            label("tabText1", "", 30, (0, 10), (134, 50)),
            label("tabText2", "", 20, (0, -30), (134, 30), "#C8D6E5FF"),
        ]),
        node("redPointUI", [rect((30, 30), (-12, -12), (1, 1), (1, 1))],
             [node("Dot", [fill(), image(RED)])]),
        node("TabBtn", [fill(), image("#1B2631F0", True), {"type": "UITweenButton"}],
             [node("LockText", [fill(), text("未解锁", 26, GREY)] + lang("Task_Locked"))]),
    ], active=False)
    elements = []
    for i in range(milestones):
        x = -370 + 740 * (i + 1) / milestones
        elements.append(activity_element("ActivityElement%d" % (i + 1), True, (x, 20)))
    return node("UI_CarnivalTaskPage", page_root("UI_CarnivalTaskPage", "UICarnivalTaskPage", "#000000B3"), [
        node("Panel", [rect((1040, 1560), (0, -20)), image(PANEL, True)], [
            label("Title", "七日狂欢", 48, (0, -60), (700, 80), GOLD, amin=(0.5, 1), amax=(0.5, 1), key="Page_Carnival"),
            button("CloseBtn", "X", (90, 90), (-60, -60), GREY, 44, amin=(1, 1), amax=(1, 1)),
            tabs, tab,
            node("ActivityArea", [rect((960, 230), (0, -400), (0.5, 1), (0.5, 1)), image(CARD)], [
                node("PointsIcon", [rect((110, 110), (-420, 10)), image("#F39C12FF")],
                     [node("txtActiveCount", [fill(), text("0", 40)])]),
                node("BarBg", [rect((740, 24), (60, 40)), image(DARK)],
                     [node("ActivityBar", [fill(), bar("#F39C12FF")])]),
                node("ActivityElements", [rect((740, 150), (60, 20))], elements),
            ]),
            task_list("TaskRoot", (960, 1000), (0, -540)),
            task_element("TaskElement", "UICarnivalTaskElement", ads_points=True),
        ]),
    ])


def main():
    out = os.path.join("data", "UI", "Pages", "Meta")
    os.makedirs(out, exist_ok=True)
    carnival_rows = json.load(open(os.path.join("data", "Tables", "tbl_tblcarnivalactivitytaskconfig.json")))
    for name, tree in [("UI_ShopPage", shop_page()), ("UI_DailyTaskPage", daily_task_page()),
                       ("UI_CarnivalTaskPage", carnival_page(len(carnival_rows)))]:
        with open(os.path.join(out, name + ".prefab.json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
