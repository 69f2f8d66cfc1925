#!/usr/bin/env python3
"""Writes the battle view's floating widgets and their designer asset:
the pop-up texts of every pop-up type, the monsters' health display, the
cooling bar of timed towers (data/UI/BattleView/*.prefab.json) and the combat
feedback configuration (data/Config/CombatFeedbackConfig.json). Sizes are in
the battle canvas's units (a 1080 x 1920 reference, half a pixel each on the
540 x 960 screen).

    python3 tools/content/gen_battle_view.py          # write
    python3 tools/content/gen_battle_view.py --check  # fail when a file differs
"""
import pathlib
import sys

import generated
ROOT = pathlib.Path(__file__).resolve().parents[2]
VIEW = ROOT / "data" / "UI" / "BattleView"
CONFIG = ROOT / "data" / "Config" / "CombatFeedbackConfig.json"


def rect(size=(0, 0), pos=(0, 0), amin=(0.5, 0.5), amax=(0.5, 0.5), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "sizeDelta": list(size),
         "anchoredPosition": list(pos)}
    if pivot is not None:
        r["pivot"] = list(pivot)
    return r


def text(name, size, colour, font, pos=(0, 0)):
    return {"name": name, "components": [rect(size, pos), {
        "type": "Text", "text": "", "fontSize": font, "alignment": "MiddleCenter", "color": colour,
        "bold": True, "horizontalOverflow": "Overflow", "raycastTarget": False}]}


def image(name, size, colour, filled=False, pos=(0, 0)):
    img = {"type": "Image", "color": colour, "raycastTarget": False}
    if filled:
        img.update({"imageType": "Filled", "fillMethod": "Horizontal", "fillOrigin": 0})
    return {"name": name, "components": [rect(size, pos), img]}


def pop_clips(rise, peak, start=0, aside=0):
    """Three clips: the number pops larger, settles, floats up from `start`
    (straight or drifting aside) and fades."""
    def clip(name, drift):
        curves = [
            {"path": "Body", "property": "localScale", "interpolation": "smooth",
             "keys": [[0, 0.4], [0.1, peak], [0.22, 1.0], [1.0, 1.0]]},
            {"path": "Body", "property": "localPosition.y", "interpolation": "smooth",
             "keys": [[0, start], [0.25, start + rise * 0.35], [1.0, start + rise]]},
            {"path": "", "property": "alpha", "interpolation": "linear",
             "keys": [[0, 1], [0.65, 1], [1.0, 0]]},
        ]
        if drift or aside:
            curves.append({"path": "Body", "property": "localPosition.x", "interpolation": "smooth",
                           "keys": [[0, aside], [1.0, aside + drift]]})
        return {"name": name, "length": 1.0, "wrapMode": "Once", "curves": curves}
    return [clip("pop_up", 0), clip("pop_up_left", -24), clip("pop_up_right", 24)]


# Pop-up types: (template, colour, font size, pop peak, kept at most). The
# crystals start higher, so that a kill's reward does not sit on its last hit.
POPUPS = [
    ("PlayerNormalAtk", "PopText_Damage", "#FFFFFFFF", 44, 1.3, 16),
    ("PlayerCriAtk", "PopText_Crit", "#FFE040FF", 62, 1.6, 8),
    ("EnemyNormalAtk", "PopText_EnemyDamage", "#FF8A80FF", 44, 1.3, 6),
    ("EnemyCriAtk", "PopText_EnemyCrit", "#FF5040FF", 60, 1.6, 4),
    ("Recover", "PopText_Recover", "#7CFC7CFF", 44, 1.3, 6),
    ("CommonTips", "PopText_Crystal", "#5CF2FFFF", 50, 1.4, 10),
    ("Cold", "PopText_Cold", "#9FD8FFFF", 46, 1.35, 8),
    ("Fire", "PopText_Fire", "#FF9A3CFF", 46, 1.35, 8),
    ("Poison", "PopText_Poison", "#A8F060FF", 46, 1.35, 8),
]
START = {"CommonTips": (60, 40)}  # (up, aside)


def pop_text(name, colour, font, peak, start=(0, 0)):
    return {
        "name": name,
        "components": [
            rect((240, 80)),
            {"type": "CanvasGroup", "alpha": 0, "blocksRaycasts": False},
            {"type": "AtkPopText", "AtkText": "Body/AtkText", "AnimationComp": "", "RecycleTime": 2.0,
             "ClipNames": ["pop_up", "pop_up_left", "pop_up_right"], "XRandomRange": 0.1, "YRandomRange": 0.04},
            {"type": "ClipAnimation", "clips": pop_clips(70, peak, *start)},
        ],
        "children": [{"name": "Body", "components": [rect((240, 80))], "children": [
            text("Shadow", (240, 80), "#000000C0", font, (3, -3)),
            text("AtkText", (240, 80), colour, font),
        ]}],
    }


def monster_hud():
    return {
        "name": "MonsterHUD",
        "components": [rect(), {"type": "UnitHUD", "healthView": "BarRoot/Bar", "numTxt": "TxtRoot/Num",
                                "txtRoot": "TxtRoot", "barRoot": "BarRoot"}],
        "children": [
            {"name": "TxtRoot", "components": [rect((90, 40))], "children": [
                image("Back", (84, 38), "#101418B0"),
                text("Num", (90, 40), "#FFFFFFFF", 30),
            ]},
            {"name": "BarRoot", "components": [rect((140, 22))], "children": [
                {"name": "Bar", "components": [rect((140, 22)), {
                    "type": "HUD_HealthView", "_healthImage": "Health", "_historyHealthImage": "History",
                    "Ease_MainBar": "InOutQuad", "MainBarEase_Time": 0.3, "Ease_BufferBar": "OutQuad",
                    "BufferBarEase_Time": 1.0}],
                 "children": [
                     image("Back", (140, 22), "#0D0D0DE0"),
                     image("History", (132, 14), "#FFF2C8FF", filled=True),
                     image("Health", (132, 14), "#4CCC4CFF", filled=True),
                 ]},
            ]},
        ],
    }


def cooling():
    return {
        "name": "CoolingTime",
        "components": [rect((110, 18)), {"type": "CoolingTime", "imgTime": "Time", "maskImgTimeBG": "MaskBG",
                                         "maskImgTime": "Mask"}],
        "children": [
            image("Frame", (116, 24), "#0D0D0DE0"),
            image("Time", (110, 18), "#5CF2FFFF"),
            image("MaskBG", (110, 18), "#303848FF", filled=True),
            image("Mask", (110, 6), "#FF6040FF", filled=True, pos=(0, -6)),
        ],
    }


def config():
    return {
        "showDmgPopTxt": True,
        "PopTextScale": 1.0,
        "buffPopupTextHeight": 0.35,
        "PlayerHPBarPrefab": "",
        "MonsterHPBarPrefab": "UI/BattleView/MonsterHUD",
        "showHpBar": True,
        "fullHPShowBar": True,
        "_popupTexts": [{"Type": t, "Prefab": "UI/BattleView/" + n, "MaxNum": m} for t, n, _, _, _, m in POPUPS],
    }


def outputs():
    out = {VIEW / (n + ".prefab.json"): pop_text(n, c, f, p, START.get(t, (0, 0))) for t, n, c, f, p, _ in POPUPS}
    out[VIEW / "MonsterHUD.prefab.json"] = monster_hud()
    out[VIEW / "CoolingTime.prefab.json"] = cooling()
    out[CONFIG] = config()
    return out


def main():
    return generated.write_or_check(sorted(outputs().items()), "gen_battle_view.py")


if __name__ == "__main__":
    sys.exit(main())
