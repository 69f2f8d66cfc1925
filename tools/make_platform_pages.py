#!/usr/bin/env python3
"""Writes the templates of the debug platform pages (the rewarded and the
interstitial advertisement, the share) under data/UI/Pages/Platform and of the
item tip page under data/UI/Pages/Meta. Run from the repository root after
changing a layout, then tools/make_ui_data.py, which configures the pages found
there; the output is checked in. The pages find their controls by name."""
import json, os

PLATFORM = os.path.join("data", "UI", "Pages", "Platform")
META = os.path.join("data", "UI", "Pages", "Meta")

def rect(amin=(0.5, 0.5), amax=(0.5, 0.5), size=(0, 0), pos=(0, 0), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "sizeDelta": list(size),
         "anchoredPosition": list(pos)}
    if pivot is not None: r["pivot"] = list(pivot)
    return r

FULL = ((0, 0), (1, 1))

def text(name, s, size, r, color="#FFFFFFFF", align="MiddleCenter", bold=False, key=None):
    """A label; with `key` it shows that language key's text."""
    t = {"type": "Text", "text": s, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}
    if bold: t["bold"] = True
    comps = [r, t]
    if key: comps.append({"type": "UILanguageLabel", "key": key})
    return {"name": name, "components": comps}

def image(name, r, color, children=(), raycast=False):
    return {"name": name, "components": [r, {"type": "Image", "color": color, "raycastTarget": raycast}],
            "children": list(children)}

def button(name, label, key, size, pos, color):
    return {"name": name, "components": [rect(size=size, pos=pos), {"type": "Image", "color": color},
                                         {"type": "UITweenButton"}],
            "children": [text("Label", label, 40, rect(*FULL, size=(-20, 0)), bold=True, key=key)]}

# The debug pages stand for the platform's own advertisement and share
# screens, which cover the game: they sort above the menu canvas (order 10),
# so the click blockers the advertisement holds while it plays do not cover
# their buttons.
ABOVE_BLOCKERS = {"type": "Canvas", "overrideSorting": True, "sortingOrder": 11}

def dimmed_page(name, cls, panel_size, children):
    return {"name": name,
            "components": [rect(*FULL), ABOVE_BLOCKERS, {"type": "Image", "color": "#000000B4"}, {"type": cls}],
            "children": [image("Panel", rect(size=panel_size), "#2E4053FF", children)]}

def heading(title, key, panel_h):
    top = panel_h / 2
    return [text("Title", title, 60, rect(size=(820, 110), pos=(0, top - 85)), bold=True, key=key),
            image("DebugTag", rect(size=(200, 56), pos=(0, top - 170)), "#F39C12FF",
                  [text("Label", "调试", 30, rect(*FULL), color="#1B2631FF", bold=True, key="Debug_Tag")])]

def countdown_page(name, cls, title, key):
    h = 900
    return dimmed_page(name, cls, (880, h), heading(title, key, h) + [
        # The seconds left, large, and the tip below it.
        image("CounterBadge", rect(size=(220, 220), pos=(0, 120)), "#1B2631FF",
              [text("Counter", "3", 130, rect(*FULL), color="#F5D76EFF", bold=True)]),
        text("textTips", "", 36, rect(size=(800, 210), pos=(0, -110)), color="#D6EAF8FF"),
        button("btnSuccess", "成功", "Debug_Success", (360, 130), (-200, -330), "#27AE60FF"),
        button("btnFail", "失败", "Debug_Fail", (360, 130), (200, -330), "#C0392BFF"),
    ])

def insert_page():
    h = 720
    return dimmed_page("UI_DebugInsertAdPage", "UIDebugInsertAdPage", (880, h),
                       heading("插屏广告", "Debug_InsertAd", h) + [
        text("Body", "此处播放一则插屏广告", 38, rect(size=(800, 220), pos=(0, 0)), color="#D6EAF8FF",
             key="Debug_InsertAdBody"),
        button("btnClose", "关闭", "UI_Btn_Close", (400, 130), (0, -230), "#3A7BD5FF"),
    ])

def tip_page():
    """The item tip: a box with the name and the description over an arrow
    (PinPoint) that the page puts on the top edge of the pointed item. A tap
    anywhere closes it."""
    w, h = 680, 300
    return {"name": "UI_CommonTipPage",
            "components": [rect(size=(w, h)), {"type": "Image", "color": "#C9A227FF", "raycastTarget": False},
                           {"type": "UICommonTipPage"}],
            "children": [
                {"name": "CloseMask", "components": [rect(size=(6000, 8000)),
                                                     {"type": "Image", "color": "#00000000"},
                                                     {"type": "UITweenButton"}, {"type": "UIPageClose"}]},
                image("Frame", rect(*FULL, size=(-10, -10)), "#1B2631F8", [
                    text("NameTxt", "", 44, rect((0, 1), (1, 1), (-40, 70), (0, -50)), color="#F5D76EFF", bold=True),
                    text("DesTxt", "", 32, rect((0, 0), (1, 1), (-60, -120), (0, -40)), color="#FFFFFFFF"),
                ]),
                # The arrow: a stepped wedge hanging from the box whose point is
                # the PinPoint's own position (the spot the page puts on the item).
                {"name": "PinPoint", "components": [rect(size=(60, 36), pos=(0, -h / 2 - 36))],
                 "children": [image(f"Step{i}", rect(size=(w_, 12), pos=(0, y)), "#C9A227FF")
                              for i, (w_, y) in enumerate([(52, 30), (34, 18), (16, 6)])]},
            ]}

def main():
    pages = [(PLATFORM, countdown_page("UI_DebugRewardAdPage", "UIDebugRewardAdPage", "激励广告", "Debug_RewardAd")),
             (PLATFORM, countdown_page("UI_DebugSharePage", "UIDebugSharePage", "分享", "Debug_Share")),
             (PLATFORM, insert_page()),
             (META, tip_page())]
    for folder, tree in pages:
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, tree["name"] + ".prefab.json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")

if __name__ == "__main__":
    main()
