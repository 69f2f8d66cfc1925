#!/usr/bin/env python3
"""Writes the page configuration asset and the page templates of the UI kit
under data/UI (and the UI root data/MenuCanvas.prefab.json). Run from the
repository root after changing the page list; the output is checked in."""
import json, os

LAYERS = [
    {"m_layerName": "BaseLayer", "m_multiPages": False, "m_ignoreLowLayerManage": False},
    {"m_layerName": "MenuLayer", "m_multiPages": True, "m_ignoreLowLayerManage": True},
    {"m_layerName": "PopLayer", "m_multiPages": True, "m_ignoreLowLayerManage": False},
    {"m_layerName": "TipsLayer", "m_multiPages": True, "m_ignoreLowLayerManage": True},
    {"m_layerName": "TopLayer", "m_multiPages": True, "m_ignoreLowLayerManage": True},
]
BASE, MENU, POP, TIPS, TOP = range(5)

# Folders under data/UI/Pages holding pages' own templates (kept by hand);
# a page found there is configured with it instead of a stand-in.
REAL_TEMPLATE_DIRS = ["Player", "Tutorial", "Meta", "Battle", "Publisher"]
REAL_TEMPLATE_DIRS += ["Platform"]  # the debug advertisement and share pages

# (id name, layer, multi, cache, isPage, zIndex, title zh, title en)
PAGES = [
    ("UI_SettingPage", POP, False, False, True, 1000, "设置", "Settings"),
    ("UI_TalentTreePage", BASE, False, False, True, 1000, "天赋树", "Talent Tree"),
    ("UI_ByteSideBar", TOP, False, False, True, 1000, "侧边栏", "Side Bar"),
    ("UI_KuaiShouSideBar", TOP, False, False, True, 1000, "侧边栏", "Side Bar"),
    ("UI_DebugRewardAdPage", TOP, False, False, True, 1000, "激励广告（调试）", "Reward Ad (debug)"),
    ("UI_DebugInsertAdPage", TOP, False, False, True, 1000, "插屏广告（调试）", "Interstitial (debug)"),
    ("UI_DebugSharePage", TOP, False, False, True, 1000, "分享（调试）", "Share (debug)"),
    ("UI_TeachMask", TIPS, False, False, False, 1000, "引导遮罩", "Tutorial Mask"),
    ("UI_TeachTip", TIPS, False, False, False, 1000, "引导提示", "Tutorial Tip"),
    ("UI_TeachDragTower", TIPS, False, False, False, 1000, "拖动引导", "Drag Tutorial"),
    ("UI_StartPage", BASE, False, False, True, 1000, "开始", "Start"),
    ("UI_RollTalentPage", BASE, False, False, True, 1000, "天赋转盘", "Talent Roll"),
    ("UI_TalentPage", BASE, False, False, True, 1000, "天赋", "Talents"),
    ("UI_CollectionPage", BASE, False, False, True, 1000, "图鉴", "Collection"),
    ("UI_BackGround", MENU, False, False, False, 0, "背景", "Background"),
    ("UI_CardInfoPage", POP, False, False, True, 1000, "卡牌信息", "Card Info"),
    ("UI_MainTopMenu", MENU, False, False, False, 1000, "顶部菜单", "Top Menu"),
    ("UI_GamePlayPage", BASE, False, False, True, 1000, "战斗", "Battle"),
    ("UI_PhaseBanner", POP, False, False, False, 1000, "阶段横幅", "Phase Banner"),
    ("UI_GachaRelicPage", POP, False, False, True, 1000, "遗物抽取", "Relic Draw"),
    ("UI_GachaPage", POP, False, False, True, 1000, "卡牌抽取", "Card Draw"),
    ("UI_SettlementPage", POP, False, False, True, 1000, "结算", "Settlement"),
    ("UI_RewardGotPage", POP, False, False, True, 1000, "获得奖励", "Rewards"),
    ("UI_TowerPage", BASE, False, False, True, 1000, "防御塔", "Towers"),
    ("UI_CardInfo", POP, False, False, True, 1000, "塔信息", "Tower Info"),
    ("UI_HeroPage", BASE, False, False, True, 1000, "英雄", "Heroes"),
    ("UI_HeroInfo", POP, False, False, True, 1000, "英雄信息", "Hero Info"),
    ("UI_ShopPage", BASE, False, False, True, 1000, "商店", "Shop"),
    ("UI_DailyTaskPage", POP, False, False, True, 1000, "每日任务", "Daily Tasks"),
    ("UI_GachaPage_ThreeForOne", POP, False, False, True, 1000, "三选一", "Pick One of Three"),
    ("UI_QZSettlementPage", POP, False, False, True, 1000, "结算", "Settlement"),
    ("UI_RevivePage", POP, False, False, True, 1000, "复活", "Revive"),
    ("UI_CommonTipPage", TIPS, False, False, False, 1000, "提示", "Tip"),
    ("UI_NewTowerTip", POP, False, False, True, 1000, "新防御塔", "New Tower"),
    ("UI_CdkeyPage", POP, False, False, True, 1000, "兑换码", "Gift Code"),
    ("UI_FakeReportPage", POP, False, False, True, 1000, "反馈", "Report"),
    ("UI_ScorePage", POP, False, False, True, 1000, "评分", "Score"),
    ("UI_ProgressPage", POP, False, False, True, 1000, "继续游戏", "Resume"),
    ("UI_SignInPage", POP, False, False, True, 1000, "签到", "Sign-in"),
    ("UI_RewardWallPage", POP, False, False, True, 1000, "奖励墙", "Rewards Wall"),
    ("UI_CarnivalTaskPage", POP, False, False, True, 1000, "七日活动", "Seven-day Event"),
]

def rect(amin=(0, 0), amax=(1, 1), size=(0, 0), pos=None, pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "sizeDelta": list(size)}
    if pos is not None: r["anchoredPosition"] = list(pos)
    if pivot is not None: r["pivot"] = list(pivot)
    return r

def text(name, s, size, r, color="#FFFFFFFF", align="MiddleCenter", key=None):
    """A label; with `key` it shows that language key's text (s is the
    designer's text until then)."""
    comps = [r, {"type": "Text", "text": s, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}]
    if key: comps.append({"type": "UILanguageLabel", "key": key})
    return {"name": name, "components": comps}

def button(name, label, pos, label_name=None, size=(360, 110), color="#3A7BD5FF"):
    return {"name": name, "components": [rect((0.5, 0.5), (0.5, 0.5), size, pos), {"type": "Image", "color": color},
                                         {"type": "UITweenButton"}],
            "children": [text(label_name or (name + "Text"), label, 40, rect())]}

def menu_stand_in(name, zh, en):
    """A menu-layer page to come: the top bar as a strip along the top edge,
    the background as a plain backdrop; neither blocks the pages around it."""
    if name == "UI_MainTopMenu":
        return {"name": name,
                "components": [rect((0, 1), (1, 1), (0, 150), (0, 0), pivot=(0.5, 1)), {"type": "Image", "color": "#17202AEE"},
                               {"type": "UIPlainPage", "m_PageType": name, "title": f"{zh} {en}"}],
                "children": [# The settings button, until the bar is built (the gift codes,
                             # the report form and the language are reached from the settings page).
                             {"name": "Settings", "components": [
                                 rect((1, 0.5), (1, 0.5), (220, 90), (-130, 0)), {"type": "Image", "color": "#3A7BD5FF"},
                                 {"type": "UITweenButton"},
                                 {"type": "UIPageLink", "page": "UI_SettingPage"}],
                              "children": [text("Label", "设置", 30, rect(), key="Page_Settings")]},
                             # The task pages, until the start page leads to them.
                             {"name": "Tasks", "components": [
                                 rect((0, 0.5), (0, 0.5), (180, 90), (110, 0)), {"type": "Image", "color": "#3A7BD5FF"},
                                 {"type": "UITweenButton"},
                                 {"type": "UIPageLink", "page": "UI_DailyTaskPage"}],
                              "children": [text("Label", "任务", 30, rect(), key="Page_Task")]},
                             {"name": "Carnival", "components": [
                                 rect((0, 0.5), (0, 0.5), (180, 90), (300, 0)), {"type": "Image", "color": "#3A7BD5FF"},
                                 {"type": "UITweenButton"},
                                 {"type": "UIPageLink", "page": "UI_CarnivalTaskPage"}],
                              "children": [text("Label", "七日", 30, rect(), key="Menu_Carnival")]}]}
    return {"name": name,
            "components": [rect(), {"type": "Image", "color": "#1E2A38FF", "raycastTarget": False},
                           {"type": "UIPlainPage", "m_PageType": name, "title": f"{zh} {en}"}]}

def stand_in(name, layer, zh, en):
    if layer == MENU:
        return menu_stand_in(name, zh, en)
    full = layer in (BASE,)
    panel_size = (0, 0) if full else (900, 700)
    panel_anchor = ((0, 0), (1, 1)) if full else ((0.5, 0.5), (0.5, 0.5))
    root_img = {"type": "Image", "color": "#1E2A38FF" if full else "#00000099"}
    return {
        "name": name,
        "components": [rect(), root_img, {"type": "UIPlainPage", "m_PageType": name, "title": f"{zh} {en}"}],
        "children": [{
            "name": "Panel",
            "components": [rect(panel_anchor[0], panel_anchor[1], panel_size), {"type": "Image", "color": "#2E4053FF"}],
            "children": [
                # Below the top menu bar on full pages.
                text("Title", f"{zh} {en}", 56, rect((0, 1), (1, 1), (0, 140), (0, -240 if full else -90))),
                text("Note", f"{name}\n（页面待实现 · page to come）", 34, rect((0, 0.5), (1, 0.5), (0, 200), (0, 0)),
                     color="#C8D6E5FF"),
                button("BtnClose", "关闭 Close", (0, -220) if not full else (0, -600)),
            ],
        }],
    }

def confirm(name, cls, page_type):
    return {
        "name": name,
        "components": [rect(), {"type": "Image", "color": "#000000AA"}, {"type": cls, "m_PageType": page_type}],
        "children": [{
            "name": "Panel",
            "components": [rect((0.5, 0.5), (0.5, 0.5), (880, 620)), {"type": "Image", "color": "#2E4053FF"}],
            "children": [
                text("Title", "", 50, rect((0, 1), (1, 1), (0, 120), (0, -70))),
                text("Content", "", 38, rect((0, 0.5), (1, 0.5), (-80, 260), (0, 30))),
                {**button("BtnConfirm", "", (200, -220), "ConfirmText"),
                 "children": [text("ConfirmText", "", 40, rect()),
                              {"name": "ConfirmAD", "active": False,
                               "components": [rect((1, 1), (1, 1), (48, 48), (-24, -24)), {"type": "Image", "color": "#F5B041FF"}]}]},
                {**button("BtnCancel", "", (-200, -220), "CancelText", color="#7F8C8DFF"),
                 "children": [text("CancelText", "", 40, rect()),
                              {"name": "CancelAD", "active": False,
                               "components": [rect((1, 1), (1, 1), (48, 48), (-24, -24)), {"type": "Image", "color": "#F5B041FF"}]}]},
            ],
        }],
    }

def tips_module():
    """The floating tips over the pages: a pooled tip that fades in, stays and
    fades out; tips never catch taps."""
    tip = {"name": "Tips", "active": False, "components": [
        rect((0.5, 0.5), (0.5, 0.5), (860, 110), (0, 300)),
        {"type": "Image", "color": "#101820E6", "raycastTarget": False},
        {"type": "CanvasGroup", "blocksRaycasts": False},
        {"type": "TweenPlayer", "ignoreTimeScale": True, "tweens": [
            {"property": "alpha", "from": [0], "to": [1], "duration": 0.2, "ease": "OutQuad"}]},
        {"type": "TweenPlayer", "ignoreTimeScale": True, "tweens": [
            {"property": "alpha", "from": [1], "to": [0], "duration": 0.3, "ease": "InQuad"}]},
        {"type": "UITips"}],
        "children": [text("Text", "", 38, rect((0, 0), (1, 1), (-40, 0)))]}
    return {"name": "TipsModule", "components": [rect(), {"type": "UITipsModule", "autoInit": True, "tips": "Tips",
                                                          "parent": "Shown"}],
            "children": [tip, {"name": "Shown", "components": [rect()]}]}

def blocker(name):
    return {"name": name, "components": [rect(), {"type": "EmptyGraphic"}, {"type": name, "autoInit": True}]}

def main():
    root = "data"
    pages_dir = os.path.join(root, "UI", "Pages")
    os.makedirs(pages_dir, exist_ok=True)
    configs = []
    def write(addr, tree):
        with open(os.path.join(root, addr + ".prefab.json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")
    for name, layer, multi, cache, is_page, z, zh, en in PAGES:
        # The top bar is all layout on a plain page, beside the bottom menu.
        addr = f"UI/Pages/{name}" if name == "UI_MainTopMenu" else f"UI/Pages/StandIn/{name}"
        os.makedirs(os.path.join(root, "UI", "Pages", "StandIn"), exist_ok=True)
        real = next((f"UI/Pages/{d}/{name}" for d in REAL_TEMPLATE_DIRS
                     if os.path.exists(os.path.join(root, "UI", "Pages", d, name + ".prefab.json"))), None)
        if real:
            # A page with its own template: no stand-in for it.
            stale = os.path.join(root, addr + ".prefab.json")
            if os.path.exists(stale):
                os.remove(stale)
            addr = real
        else:
            write(addr, stand_in(name, layer, zh, en))
        configs.append({"m_uiPageType": name, "m_pageReference": addr, "m_layer": layer, "m_multiPages": multi,
                        "m_cache": cache, "m_isPage": is_page, "m_zIndex": z})
    write("UI/Pages/UICommonSystemConfirmPage", confirm("UICommonSystemConfirmPage", "UICommonSystemConfirmPage",
                                                        "UI_CommonSystemConfirmPage"))
    write("UI/Pages/UICommonConfirmPage", confirm("UICommonConfirmPage", "UICommonConfirmPage", "UI_CommonConfirmPage"))
    configs.insert(0, {"m_uiPageType": "UI_CommonConfirmPage", "m_pageReference": "UI/Pages/UICommonConfirmPage",
                       "m_layer": TIPS, "m_multiPages": False, "m_cache": True, "m_isPage": False, "m_zIndex": 1000})
    configs.insert(0, {"m_uiPageType": "UI_CommonSystemConfirmPage", "m_pageReference": "UI/Pages/UICommonSystemConfirmPage",
                       "m_layer": TOP, "m_multiPages": False, "m_cache": True, "m_isPage": False, "m_zIndex": 1000})
    # The main menu's tabs; the start page is selected on opening. The hero
    # page is left out: the game adds no hero towers, so it would stay empty.
    tabs = [("UI_ShopPage", "商店", "Page_Shop"), ("UI_TowerPage", "防御塔", "Page_Tower"),
            ("UI_StartPage", "开始", "Menu_Start"), ("UI_TalentPage", "天赋", "Page_Talent"),
            ("UI_CollectionPage", "图鉴", "Page_Collection")]
    start_tab = 2
    tab_on = 320
    tab_off = (1080 - tab_on) // (len(tabs) - 1)
    tab_nodes = []
    for i, (page, zh, key) in enumerate(tabs):
        # Each pair holds one button, on the unselected look: the menu numbers
        # its tabs by the button-holding children.
        for look, w, col in (("On", tab_on, "#3A7BD5FF"), ("Off", tab_off, "#2C3E50FF")):
            comps = [rect((0, 0), (0, 1), (w, 0), pivot=(0, 0.5)), {"type": "Image", "color": col}]
            if look == "Off":
                comps.append({"type": "UITweenButton"})
            tab_nodes.append({"name": f"Tab{i}{look}", "components": comps,
                "children": [text("Label", zh, 36 if look == "On" else 30, rect((0, 0), (1, 1), (-16, 0)), key=key)]})
    menu = {
        "name": "UIMainBottomMenuPage",
        "components": [rect((0, 0), (1, 0), (0, 180), pos=(0, 0), pivot=(0.5, 0)),
                       {"type": "UIMainBottomMenuPage", "pagePaths": [t[0] for t in tabs]}],
        "children": [{"name": "Menu", "components": [
            rect(), {"type": "Image", "color": "#17202AFF"},
            {"type": "HorizontalLayoutGroup", "childControlWidth": False, "childControlHeight": True,
             "childForceExpandWidth": False, "childForceExpandHeight": True},
            {"type": "BottomMenu", "on": tab_on, "off": tab_off, "defaultIdx": start_tab}], "children": tab_nodes}],
    }
    write("UI/Pages/UIMainBottomMenuPage", menu)
    configs.append({"m_uiPageType": "UI_MainBottomMenu", "m_pageReference": "UI/Pages/UIMainBottomMenuPage",
                    "m_layer": MENU, "m_multiPages": False, "m_cache": False, "m_isPage": False, "m_zIndex": 1000})
    # The loading page (its template is kept by hand with the loading view).
    configs.append({"m_uiPageType": "UI_GameMode_Loading", "m_pageReference": "UI/Pages/UI_GameMode_Loading",
                    "m_layer": BASE, "m_multiPages": False, "m_cache": False, "m_isPage": True, "m_zIndex": 0})
    with open(os.path.join(root, "UI", "UIConfig.json"), "w", encoding="utf-8") as f:
        json.dump({"uiPageAssetFolderPath": ["UI/Pages"], "m_layerDef": LAYERS, "m_configs": configs}, f,
                  ensure_ascii=False, indent=1)
    with open(os.path.join(root, "UI", "UIAnimationConfig.json"), "w", encoding="utf-8") as f:
        json.dump({"Datas": []}, f, indent=1)
        f.write("\n")
    canvas = {
        "name": "MenuCanvas",
        "components": [rect(), {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 10},
                       {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
                        "matchWidthOrHeight": 0.5}],
        "children": [
            {"name": "PageRoot", "components": [rect(), {"type": "UIPageRoot"}]},
            tips_module(),
            blocker("TeachBlock"),
            blocker("LoadingBlock"),
            blocker("TopBlock"),
        ],
    }
    write("MenuCanvas", canvas)

main()
