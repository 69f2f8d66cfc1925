#!/usr/bin/env python3
"""Writes the templates of the start page (level carousel, chapter boxes,
player level, stamina and currency bars) and of the resume page under
data/UI/Pages/Meta. Run from the repository root after changing a layout,
then tools/make_ui_data.py, which configures the pages found there; the
output is checked in. Texts come from the language table by key (UILangText)
or are written by the page. Sizes are in the 1080 x 1920 reference canvas."""
import json, os

OUT = os.path.join("data", "UI", "Pages", "Meta")
FULL = ((0, 0), (1, 1))

def rect(amin=(0.5, 0.5), amax=(0.5, 0.5), size=(0, 0), pos=(0, 0), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "sizeDelta": list(size),
         "anchoredPosition": list(pos)}
    if pivot is not None: r["pivot"] = list(pivot)
    return r

def node(name, comps, children=None, active=True):
    n = {"name": name, "components": comps}
    if children: n["children"] = children
    if not active: n["active"] = False
    return n

def image(name, r, color="#FFFFFFFF", sprite=None, children=None, active=True, raycast=False):
    img = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite: img["sprite"] = sprite
    return node(name, [r, img], children, active)

def text(name, s, size, r, color="#FFFFFFFF", key=None, align="MiddleCenter"):
    comps = [r, {"type": "Text", "text": s, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}]
    if key: comps.append({"type": "UILangText", "key": key})
    return node(name, comps)

def sliced(name, r, sprite, border=24):
    """An image drawn nine-sliced, so its rounded corners keep their size."""
    return node(name, [r, {"type": "Image", "color": "#FFFFFFFF", "raycastTarget": False, "sprite": sprite,
                           "imageType": "Sliced", "spriteBorder": [border] * 4}])

def button(name, r, color, children, extra=()):
    return node(name, [r, {"type": "Image", "color": color}, {"type": "UITweenButton"}, *extra], children)

def red_dot(root, node_key, pos):
    """A red dot bound to a red-dot node (shown while the node shows)."""
    return node("RedPoint", [rect((1, 1), (1, 1), (44, 44), pos), {"type": "Image", "color": "#E74C3CFF", "raycastTarget": False},
                             {"type": "RedPointUIItem", "rootKey": root, "nodeKey": node_key}])

def item_template():
    """The item cell of the box's contents bubble (UIItem)."""
    return node("ItemTemplate", [rect(size=(150, 150)), {"type": "LayoutElement", "preferredWidth": 130, "preferredHeight": 150},
                                 {"type": "UIItem"}], [
        image("ItemBg", rect(*FULL), "#34495EFF"),
        image("ItemIcon", rect(size=(110, 110), pos=(0, 8))),
        node("FragmentObj", [rect((0, 1), (0, 1), (44, 44), (26, -26)), {"type": "Image", "color": "#8E44ADFF", "raycastTarget": False}],
             [text("FragmentText", "片", 26, rect(*FULL))], active=False),
        text("Count", "", 30, rect((0, 0), (1, 0), (-12, 40), (0, 22)), align="MiddleRight"),
        node("ItemBtn", [rect(*FULL), {"type": "EmptyGraphic"}, {"type": "UITweenButton"}]),
    ], active=False)

def reward_box(i, x):
    """One chapter box: closed box, locked cover, glow, claimed mark, button and bubble."""
    return node(f"RewardBox{i}", [rect(size=(170, 170), pos=(x, 0)), {"type": "RewardBox"}], [
        image("LightObj", rect(size=(210, 210)), "#F7DC6F99", sprite="StartPage/BoxGlow.png", active=False),
        image("RewardObj", rect(size=(150, 150)), sprite="StartPage/ChapterBox.png"),
        # A locked box is dimmed, its lock a badge in the corner, clear of the box's glyph.
        node("MaskObj", [rect(size=(150, 150)), {"type": "Image", "color": "#1C283399", "raycastTarget": False}],
             [image("LockBadge", rect((1, 0), (1, 0), (56, 56), (-14, 24)), "#1B2631F2",
                    children=[text("Lock", "锁", 32, rect(*FULL), color="#D5D8DCFF")])]),
        node("RewardedObj", [rect(size=(150, 150)), {"type": "Image", "color": "#27AE60FF", "raycastTarget": False}],
             [text("Done", "✓", 80, rect(*FULL))], active=False),
        text("Star", "★" * (i + 1), 28, rect((0, 0), (1, 0), (0, 40), (0, -22)), color="#F4D03FFF"),
        node("RewardBoxBtn", [rect(*FULL), {"type": "EmptyGraphic"}, {"type": "UITweenButton"}]),
        # The contents bubble, above the box.
        node("RewardTip", [rect(size=(520, 250), pos=(0, 230)), {"type": "Image", "color": "#17202AF2", "raycastTarget": False}], [
            text("TipText", "", 30, rect((0, 1), (1, 1), (-20, 50), (0, -32)), color="#F4D03FFF"),
            node("Content", [rect((0, 0), (1, 0), (-20, 160), (0, 92)),
                             {"type": "HorizontalLayoutGroup", "spacing": 10, "childAlignment": "MiddleCenter",
                              "childControlWidth": False, "childControlHeight": False,
                              "childForceExpandWidth": False, "childForceExpandHeight": False}], [item_template()]),
        ], active=False),
    ])

def level_card():
    """The card template of the carousel (kept inactive, instantiated three times)."""
    return node("lvImage", [rect(size=(700, 760)), {"type": "UI_LvImageWeight"}], [
        sliced("LevelImage", rect(*FULL), "StartPage/LevelCard.png"),
        text("LevelText", "", 60, rect((0, 1), (1, 1), (0, 100), (0, -80))),
        image("Emblem", rect(size=(280, 280), pos=(0, 70)), sprite="StartPage/LevelEmblem.png"),
        node("PowerTips", [rect((0, 0), (1, 0), (-60, 70), (0, 330)), {"type": "Image", "color": "#922B21E6", "raycastTarget": False},
                           {"type": "GameLevelPowerTips"}], [text("Text", "", 32, rect(*FULL), color="#FDEDECFF")], active=False),
        node("RewardBoxes", [rect((0, 0), (1, 0), (0, 200), (0, 150))], [reward_box(i, x) for i, x in enumerate((-220, 0, 220))]),
    ], active=False)

def arrow(name, glyph, x):
    return button(name, rect(size=(120, 180), pos=(x, 0)), "#1B2631CC", [text("Glyph", glyph, 70, rect(*FULL), color="#F4D03FFF")])

def reward_mark(name, btn, x):
    """A chest mark beside an arrow: another level has a box to claim; a tap moves there."""
    return node(name, [rect(size=(96, 96), pos=(x, 160)), {"type": "Image", "color": "#F39C12FF", "raycastTarget": False,
                                                           "sprite": "StartPage/RewardMark.png"}],
                [node(btn, [rect(*FULL), {"type": "EmptyGraphic"}, {"type": "UITweenButton"}])], active=False)

def carousel():
    return node("LevelsChoose", [rect((0, 0.5), (1, 0.5), (0, 860), (0, -20)),
                                 {"type": "LevelsChoose", "Normal": "StartPage/BG_Normal.png", "Hard": "StartPage/BG_Hard.png"}], [
        sliced("BG", rect(*FULL, size=(-40, 0)), "StartPage/BG_Normal.png"),
        # Never shown: gives the hard backdrop, which the page swaps in, its slice border.
        dict(sliced("HardBG", rect(size=(0, 0)), "StartPage/BG_Hard.png"), active=False),
        # The level's name and how far the player got on it.
        text("lvName", "", 64, rect(size=(900, 90), pos=(0, 510)), color="#F4D03FFF"),
        text("LevelProgress", "", 36, rect(size=(900, 60), pos=(0, 445)), color="#D6EAF8FF"),
        node("Cards", [rect(*FULL)], [level_card()]),
        arrow("leftBtn", "◀", -470),
        arrow("rightBtn", "▶", 470),
        reward_mark("LeftRewardTip", "LeftRewardBtn", -470),
        reward_mark("RightRewardTip", "RightRewardBtn", 470),
    ])

def res_bar(name, icon, x, comps=(), extra=(), count_rect=None):
    """A counter of one account item (UIResBar: "ResIcon", "CoinTxt")."""
    return node(name, [rect((0.5, 1), (0.5, 1), (270, 84), (x, -210)), {"type": "Image", "color": "#17202ACC", "raycastTarget": False},
                       {"type": "UIResBar"}, *comps], [
        image("ResIcon", rect((0, 0.5), (0, 0.5), (72, 72), (44, 0)), sprite=icon),
        text("CoinTxt", "0", 38, count_rect or rect(*FULL, size=(-100, 0), pos=(30, 0)), align="MiddleLeft"),
        *extra])

def player_level():
    return node("PlayerLevel", [rect((0, 1), (0, 1), (520, 130), (280, -330)), {"type": "PlayerLevelWeight"}], [
        image("head", rect((0, 0.5), (0, 0.5), (120, 120), (65, 0)), "#5D6D7EFF", sprite="HeadIcon/Default.png"),
        node("headBtn", [rect((0, 0.5), (0, 0.5), (120, 120), (65, 0)), {"type": "EmptyGraphic"}, {"type": "UITweenButton"}]),
        text("level", "Lv.1", 40, rect((0, 1), (0, 1), (160, 56), (220, -34)), color="#F4D03FFF", align="MiddleLeft"),
        text("playerName", "", 34, rect((0, 1), (0, 1), (240, 56), (420, -34)), align="MiddleLeft"),
        image("progressBg", rect((0, 0), (0, 0), (380, 34), (330, 36)), "#1B2631FF", children=[
            node("progress", [rect(*FULL), {"type": "Image", "color": "#58D68DFF", "raycastTarget": False,
                                            "imageType": "Filled", "fillMethod": "Horizontal", "fillOrigin": 0}]),
            text("expText", "0/0", 26, rect(*FULL))]),
    ])

def side_button(name, key, glyph, pos, dot):
    """A button beside the start button (the daily buttons of the top bar hang on the right edge)."""
    return button(name, rect((0.5, 0), (0.5, 0), (150, 150), pos), "#1F618DFF", [
        text("Glyph", glyph, 56, rect(*FULL, pos=(0, 18))),
        text("Label", key, 24, rect((0, 0), (1, 0), (-8, 44), (0, 24)), key=key), dot])

def start_page():
    # The count above, the time to the next point below it (shown while the
    # stamina is below its cap), both left of the "+" button.
    stamina = res_bar("StaminaBar", "ItemIcon/IA00003.png", -360, comps=[{"type": "UIStamina"}], extra=[
        text("TimeText", "", 24, rect((0, 0), (1, 0), (-180, 36), (-6, 4), pivot=(0.5, 0)), color="#ABEBC6FF",
             align="MiddleLeft"),
        button("AdBtn", rect((1, 0.5), (1, 0.5), (64, 64), (-40, 0)), "#27AE60FF", [text("Plus", "+", 48, rect(*FULL))])],
        count_rect=rect((0, 1), (1, 1), (-180, 48), (-6, -4), pivot=(0.5, 1)))
    start_btn = button("btnStart", rect((0.5, 0), (0.5, 0), (560, 170), (0, 330)), "#E67E22FF", [
        text("Label", "开始游戏", 60, rect(*FULL, pos=(0, 22)), key="Page_StartGame"),
        image("CostIcon", rect((0.5, 0), (0.5, 0), (46, 46), (-30, 36)), sprite="ItemIcon/IA00003.png"),
        text("StaminaCost", "", 34, rect((0.5, 0), (0.5, 0), (120, 46), (70, 36)), align="MiddleLeft")])
    return node("UI_StartPage", [rect(*FULL), {"type": "Image", "color": "#1E2A38FF"}, {"type": "UIStartPage"}], [
        stamina,
        res_bar("CoinBar", "ItemIcon/IN00001.png", -70),
        res_bar("DiamondBar", "ItemIcon/IN00002.png", 220),
        player_level(),
        carousel(),
        side_button("TaskBtn", "Page_Task", "任", (-420, 330), red_dot(4, 4, (-16, -16))),
        side_button("CarnivalBtn", "Page_Carnival", "七", (420, 330), red_dot(9, 9, (-16, -16))),
        # The daily buttons (online reward, rewards wall, sign-in) are placed
        # here by the pages that own them.
        node("SideButtons", [rect((0, 1), (0, 1), (150, 520), (95, -660), pivot=(0.5, 1)),
                             {"type": "VerticalLayoutGroup", "spacing": 20, "childControlWidth": False,
                              "childControlHeight": False, "childForceExpandWidth": False,
                              "childForceExpandHeight": False}]),
        start_btn,
    ])

def progress_page():
    panel = node("Panel", [rect(size=(900, 640)), {"type": "Image", "color": "#2E4053FF"}], [
        text("Title", "继续游戏", 56, rect((0, 1), (1, 1), (0, 120), (0, -80)), key="Battle_Resume"),
        button("closeBtn", rect((1, 1), (1, 1), (96, 96), (-60, -60)), "#7F8C8DFF", [text("Label", "X", 48, rect(*FULL))]),
        button("cancelBtn", rect(size=(340, 120), pos=(-200, -180)), "#7F8C8DFF",
               [text("Label", "取消", 44, rect(*FULL), key="UI_Btn_Cancel")]),
        button("okButton", rect(size=(340, 120), pos=(200, -180)), "#27AE60FF",
               [text("Label", "确定", 44, rect(*FULL), key="UI_Btn_Confirm")]),
    ])
    return node("UI_ProgressPage", [rect(*FULL), {"type": "Image", "color": "#00000099"}, {"type": "ProgressPage"}], [panel])

def main():
    os.makedirs(OUT, exist_ok=True)
    for tree in (start_page(), progress_page()):
        with open(os.path.join(OUT, tree["name"] + ".prefab.json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")

main()
