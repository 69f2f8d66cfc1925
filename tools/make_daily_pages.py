#!/usr/bin/env python3
"""Writes the templates of the sign-in page, the rewards wall and the main
menu's daily buttons (sign-in, rewards wall, online rewards) under
data/UI/Pages/Meta. Run from the repository root after changing a layout, then
tools/make_ui_data.py, which configures the pages found there; the output is
checked in. Texts come from the language table by key (UILangText)."""
import json, os

OUT = os.path.join("data", "UI", "Pages", "Meta")
FULL = ((0, 0), (1, 1))


def rect(amin=(0.5, 0.5), amax=(0.5, 0.5), size=(0, 0), pos=(0, 0), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "sizeDelta": list(size),
         "anchoredPosition": list(pos)}
    if pivot is not None: r["pivot"] = list(pivot)
    return r


def text(name, s, size, r, color="#FFFFFFFF", key=None, align="MiddleCenter", active=True):
    comps = [r, {"type": "Text", "text": s, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}]
    if key: comps.append({"type": "UILangText", "key": key})
    node = {"name": name, "components": comps}
    if not active: node["active"] = False
    return node


def image(name, r, color, children=(), active=True, raycast=False):
    node = {"name": name, "components": [r, {"type": "Image", "color": color, "raycastTarget": raycast}],
            "children": list(children)}
    if not active: node["active"] = False
    return node


def item_cell(name, size, pos):
    """An item cell (UIItem): quality frame, icon, count and fragment mark."""
    return {"name": name, "components": [rect(size=(size, size), pos=pos), {"type": "Image", "color": "#00000000"},
                                         {"type": "UIItem"}],
            "children": [image("ItemBg", rect(*FULL), "#5D6D7EFF"),
                         image("ItemIcon", rect(size=(size - 20, size - 20)), "#FFFFFFFF"),
                         text("Count", "", 26, rect((0, 0), (1, 0), (0, 34), (0, 18)), align="MiddleRight"),
                         image("FragmentObj", rect((0, 1), (0, 1), (30, 30), (18, -18)), "#AF7AC5FF", active=False)]}


def red_dot(active=True):
    return image("RedDot", rect((1, 1), (1, 1), (34, 34), (-14, -14)), "#E74C3CFF", active=active)


def close_button(name):
    return {"name": name, "components": [rect((1, 1), (1, 1), (96, 96), (-64, -64)), {"type": "Image", "color": "#7F8C8DFF"},
                                         {"type": "UITweenButton"}],
            "children": [text("Label", "X", 48, rect(*FULL))]}


# ---------------------------------------------------------------- sign-in

def sign_in_entry(day, pos):
    cells = []
    for k in range(3):
        y = 70 - k * 112
        cells.append({"name": f"Item{k + 1}", "components": [rect(size=(220, 104), pos=(0, y)), {"type": "SignInDailyItem"}],
                      "children": [item_cell("UIItem", 96, (-52, 0)),
                                   text("Count", "", 30, rect(size=(110, 60), pos=(58, 0)), align="MiddleLeft")]})
    return {"name": f"Day{day}", "components": [
        rect(size=(270, 500), pos=pos), {"type": "Image", "color": "#22313FFF"},
        {"type": "TweenPlayer", "tweens": [
            {"property": "localScale", "from": [1, 1, 1], "to": [1.06, 1.06, 1], "duration": 0.6, "ease": "InOutQuad",
             "loops": -1, "yoyo": True},
            {"path": "Glow", "property": "color", "from": [0.96, 0.69, 0.25, 0.0], "to": [0.96, 0.69, 0.25, 0.9],
             "duration": 0.6, "ease": "InOutQuad", "loops": -1, "yoyo": True}]},
        {"type": "SignInDailyEntry", "signInID": f"SignIn_{day}", "titleKey": f"SignIn_Day{day}"}],
        "children": [
            image("Glow", rect(*FULL, size=(12, 12)), "#F5B04100"),
            image("Inner", rect(*FULL, size=(-8, -8)), "#22313FFF"),
            text("Title", f"第{day}天", 40, rect((0, 1), (1, 1), (0, 80), (0, -48)), color="#F5B041FF"),
            {"name": "Items", "components": [rect(*FULL, pos=(0, -30))], "children": cells},
            {"name": "Gained", "active": False, "components": [rect(*FULL), {"type": "Image", "color": "#000000AA",
                                                                               "raycastTarget": False}],
             "children": [text("Mark", "✓", 120, rect(size=(200, 200), pos=(0, 30)), color="#58D68DFF"),
                          text("Label", "已领取", 40, rect(size=(240, 60), pos=(0, -90)), key="QD_Claimed",
                               color="#58D68DFF")]}]}


def sign_in_page():
    entries = [sign_in_entry(d, pos) for d, pos in
               zip(range(1, 6), [(-290, 210), (0, 210), (290, 210), (-145, -310), (145, -310)])]
    panel = {"name": "Panel", "components": [rect(size=(960, 1300)), {"type": "Image", "color": "#2E4053FF"}],
             "children": [text("Title", "签到", 60, rect((0, 1), (1, 1), (0, 120), (0, -80)), key="Page_SignIn"),
                          close_button("closeBtn"),
                          {"name": "Entries", "components": [rect(*FULL, pos=(0, -40))], "children": entries}]}
    return {"name": "UI_SignInPage", "components": [rect(*FULL), {"type": "Image", "color": "#00000099"},
                                                    {"type": "SignInPage"}],
            "children": [panel]}


# ---------------------------------------------------------------- rewards wall

SLOT_OBJECTS = ["Free/FreeNormal/FreeNormalLock", "Free/FreeNormal/FreeNormalUnLock", "Free/FreeFinish", "Free/FreeNormal",
                "AD/ADNormal/ADNormalLock", "AD/ADNormal/ADNormalUnLock", "AD/ADFinish", "AD/ADNormal"]


def flags(lock, unlock, finish, length=0.15, extra=()):
    """A clip setting the lock, unlock and finished marks of both variants."""
    values = {"Lock": lock, "UnLock": unlock, "Finish": finish, "Normal": not finish}
    curves = []
    for path in SLOT_OBJECTS:
        leaf = path.split("/")[-1]
        kind = next(k for k in ("UnLock", "Lock", "Finish", "Normal") if leaf.endswith(k))
        v = 1 if values[kind] else 0
        curves.append({"path": path, "property": "active", "keys": [[0, v], [length, v]], "interpolation": "step"})
    return curves + list(extra)


def clip(name, length, curves):
    return {"name": name, "length": length, "wrapMode": "Once", "curves": curves}


def scale_pulse(length, peak):
    keys = [[0, 1.0], [length / 2, peak], [length, 1.0]]
    return [{"path": "", "property": "localScale.x", "keys": keys, "interpolation": "smooth"},
            {"path": "", "property": "localScale.y", "keys": keys, "interpolation": "smooth"}]


def fade_in(length):
    return [{"path": "", "property": "alpha", "keys": [[0, 0.0], [length, 1.0]], "interpolation": "linear"}]


def wall_clips():
    return [clip("UI_RewardWallPageNone", 0.2, flags(True, False, False, 0.2, fade_in(0.2))),
            clip("UI_RewardWallPageLock", 0.15, flags(True, False, False)),
            clip("UI_RewardWallPageUnLock", 0.3, flags(False, True, False, 0.3, scale_pulse(0.3, 1.08))),
            clip("UI_RewardWallPagePlay", 0.35, flags(False, True, False, 0.35, scale_pulse(0.35, 1.15))),
            clip("UI_RewardWallPageStop", 0.15, flags(False, False, True)),
            clip("UI_RewardWallPageUpperLimit", 0.15, flags(False, False, True))]


def variant(prefix, label, key, color):
    """The free or advertisement look of a slot: claimable (with its lock and
    unlock marks and button) or finished."""
    normal = {"name": f"{prefix}Normal", "components": [rect(*FULL)], "children": [
        image(f"{prefix}NormalImage", rect((0, 0), (1, 0), (-20, 90), (0, 60)), color),
        {"name": f"{prefix}OKButton", "components": [rect((0, 0), (1, 0), (-20, 90), (0, 60)), {"type": "EmptyGraphic"},
                                                    {"type": "UITweenButton"}],
         "children": [text("Label", label, 34, rect(*FULL), key=key)]},
        # Dimmed while locked; the lock sits between the items and the button, over neither.
        image(f"{prefix}NormalLock", rect(*FULL), "#00000099", [text("Glyph", "锁", 40, rect(size=(60, 60), pos=(0, -80)),
                                                                    color="#AEB6BFFF")]),
        image(f"{prefix}NormalUnLock", rect(*FULL, size=(10, 10)), "#F5B04155", active=False)]}
    finish = image(f"{prefix}Finish", rect(*FULL), "#000000BB",
                   [text("Label", "已领取", 34, rect(size=(160, 60), pos=(0, 0)), key="QD_Claimed", color="#58D68DFF")],
                   active=False)
    return {"name": prefix, "components": [rect(*FULL)], "children": [normal, finish]}


def wall_slot(i):
    x = -425 + i * 170
    return {"name": f"Slot{i + 1}", "components": [
        rect(size=(160, 440), pos=(x, -20)), {"type": "Image", "color": "#22313FFF"}, {"type": "CanvasGroup"},
        {"type": "ClipAnimation", "clips": wall_clips()},
        {"type": "UI_RewardWallItem"}],
        "children": [item_cell("Item1", 110, (0, 130)), item_cell("Item2", 110, (0, 10)),
                     variant("Free", "免费", "Shop_Free", "#27AE60FF"),
                     {**variant("AD", "AD", "UI_AdMark", "#8E44ADFF"), "active": False}]}


def wall_page():
    panel = {"name": "Panel", "components": [rect(size=(1060, 900)), {"type": "Image", "color": "#2E4053FF"}],
             "children": [text("Title", "奖励墙", 60, rect((0, 1), (1, 1), (0, 120), (0, -80)), key="Page_RewardWall"),
                          close_button("ClostBtn"),
                          # The time left until the wall refreshes.
                          text("timeUIGUI", "", 36, rect((0, 1), (1, 1), (0, 60), (0, -170)), color="#F5B041FF"),
                          {"name": "Slots", "components": [rect(*FULL, pos=(0, -60))],
                           "children": [wall_slot(i) for i in range(6)]}]}
    return {"name": "UI_RewardWallPage", "components": [rect(*FULL), {"type": "Image", "color": "#00000099"},
                                                        {"type": "UI_RewardWallPage"}],
            "children": [panel]}


# ---------------------------------------------------------------- main menu buttons

def menu_button(name, comp, glyph, key, y, extra=()):
    return {"name": name, "components": [rect((1, 1), (1, 1), (150, 150), (-95, y)), {"type": "Image", "color": "#2C3E50EE"},
                                         {"type": comp}],
            "children": [image("Icon", rect(size=(96, 96), pos=(0, 16)), "#F5B041FF",
                               [text("Glyph", glyph, 56, rect(*FULL), color="#17202AFF")]),
                         text("Label", "", 26, rect((0, 0), (1, 0), (0, 40), (0, 20)), key=key)] + list(extra) + [red_dot()]}


def daily_buttons():
    online_extra = [image("AdImage", rect((0, 1), (0, 1), (44, 30), (26, -18)), "#8E44ADFF",
                          [text("Label", "AD", 20, rect(*FULL), key="UI_AdMark")], active=False),
                    text("Timer", "", 24, rect((0, 0), (1, 0), (0, 34), (0, -18)), color="#F5B041FF")]
    # On the start page, below the top bar (150 high), along the right edge:
    # beside the currency bars and above the level carousel, clear of every
    # control of the page. The other tabs use the whole width for themselves.
    return {"name": "MainMenuDailyButtons", "components": [rect((0, 1), (1, 1), (0, 700), (0, -150), pivot=(0.5, 1))],
            "children": [menu_button("SignInBtn", "SignInBtn", "签", "Page_SignIn", -100),
                         menu_button("RewardWallBtn", "UI_RewardWallBtn", "墙", "Page_RewardWall", -270),
                         menu_button("BtnOnlineRewards", "BtnOnlineRewards", "时", "Page_OnlineReward", -440,
                                     online_extra)]}


def main():
    os.makedirs(OUT, exist_ok=True)
    for tree in (sign_in_page(), wall_page(), daily_buttons()):
        with open(os.path.join(OUT, tree["name"] + ".prefab.json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")


main()
