#!/usr/bin/env python3
"""Writes the templates of the settings page and the report form under
data/UI/Pages/Meta. Run from the repository root after changing a layout, then
tools/make_ui_data.py, which configures the pages found there; the output is
checked in. Texts come from the language table by key (UILangText)."""
import json, os

OUT = os.path.join("data", "UI", "Pages", "Meta")

def rect(amin=(0.5, 0.5), amax=(0.5, 0.5), size=(0, 0), pos=(0, 0), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "sizeDelta": list(size),
         "anchoredPosition": list(pos)}
    if pivot is not None: r["pivot"] = list(pivot)
    return r

FULL = ((0, 0), (1, 1))

def text(name, s, size, r, color="#FFFFFFFF", key=None, align="MiddleCenter"):
    comps = [r, {"type": "Text", "text": s, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}]
    if key: comps.append({"type": "UILangText", "key": key})
    return {"name": name, "components": comps}

def button(name, size, pos, color, children, amin=(0.5, 0.5), amax=(0.5, 0.5)):
    return {"name": name, "components": [rect(amin, amax, size, pos), {"type": "Image", "color": color},
                                         {"type": "UITweenButton"}], "children": children}

def label_button(name, key, size, pos, color="#3A7BD5FF", font=38):
    return button(name, size, pos, color, [text("Label", key, font, rect(*FULL), key=key)])

def switch(name, image, glyph, key, x):
    """A square switch: its icon (greyed while the setting is off) and its name."""
    return button(name, (220, 220), (x, 0), "#22313FFF", [
        {"name": image, "components": [rect(size=(150, 150), pos=(0, 22)), {"type": "Image", "color": "#F5B041FF",
                                                                          "raycastTarget": False}],
         "children": [text("Glyph", glyph, 80, rect(*FULL), color="#17202AFF")]},
        text("Label", key, 32, rect((0, 0), (1, 0), (0, 50), (0, 30)), key=key)])

def setting_page():
    dropdown = {"name": "dropdownLang", "components": [
        rect(size=(440, 96), pos=(130, 0)), {"type": "Image", "color": "#22313FFF"}, {"type": "UITweenButton"},
        {"type": "UIDropdown"}],
        "children": [
            text("Label", "", 36, rect(*FULL, size=(-60, 0), pos=(-20, 0))),
            text("Arrow", "▼", 30, rect((1, 0), (1, 1), (60, 0), (-30, 0))),
            # The options, listed below the caption while open.
            {"name": "List", "active": False, "components": [
                rect((0, 0), (1, 0), (0, 300), (0, -6), pivot=(0.5, 1)), {"type": "Image", "color": "#17202AFF"},
                {"type": "VerticalLayoutGroup", "childControlWidth": True, "childControlHeight": False,
                 "childForceExpandWidth": True, "childForceExpandHeight": False}]},
            {"name": "Template", "active": False, "components": [
                rect((0, 1), (1, 1), (0, 100), pivot=(0.5, 1)), {"type": "Image", "color": "#2C3E50FF"},
                {"type": "UITweenButton"}],
             "children": [text("Label", "", 36, rect(*FULL))]},
        ]}
    panel = {"name": "Panel", "components": [rect(size=(920, 1240)), {"type": "Image", "color": "#2E4053FF"}],
             "children": [
                 text("Title", "设置", 60, rect((0, 1), (1, 1), (0, 120), (0, -80)), key="Page_Settings"),
                 button("closeBtn", (96, 96), (-64, -64), "#7F8C8DFF", [text("Label", "X", 48, rect(*FULL))],
                        amin=(1, 1), amax=(1, 1)),
                 {"name": "Switches", "components": [rect((0, 1), (1, 1), (0, 240), (0, -330))], "children": [
                     switch("MusicBtn", "MusicImage", "乐", "Setting_Music", -270),
                     switch("VoiceBtn", "VoiceImage", "音", "Setting_Sound", 0),
                     switch("ShakeBtn", "ShakeImage", "震", "Setting_Vibrate", 270)]},
                 # Shown in the main menu.
                 {"name": "menuState", "components": [rect((0, 0), (1, 0), (0, 400), (0, 420))], "children": [
                     label_button("cdkeyBtn", "Page_Cdkey", (780, 100), (0, 130)),
                     label_button("userBtn", "Setting_User", (380, 90), (-200, 0), "#566573FF", 32),
                     label_button("privacyBtn", "Setting_Privacy", (380, 90), (200, 0), "#566573FF", 32)]},
                 # Shown in a battle.
                 {"name": "gameplayState", "active": False,
                  "components": [rect((0, 0), (1, 0), (0, 400), (0, 420))], "children": [
                      label_button("menuBtn", "Setting_Exit", (780, 120), (0, 80), "#C0392BFF", 42)]},
                 # Opens the report form where the build is not in the publisher's test mode.
                 {"name": "BtnFakeReport", "components": [
                     rect((1, 0), (1, 0), (200, 80), (-130, 210)), {"type": "Image", "color": "#566573FF"},
                     {"type": "BtnFakeReport"}],
                  "children": [text("Label", "反馈", 32, rect(*FULL), key="Report_Open"),
                               {"name": "empty", "components": [rect(*FULL), {"type": "EmptyGraphic"}]}]},
                 text("textGUID", "", 30, rect((0, 0), (1, 0), (0, 50), (0, 130)), color="#AEB6BFFF"),
                 text("textVersion", "", 30, rect((0, 0), (1, 0), (0, 50), (0, 75)), color="#AEB6BFFF"),
                 # Last, so its open list lies over the rows below it.
                 {"name": "Language", "components": [rect((0, 1), (1, 1), (0, 110), (0, -560)),
                                                     {"type": "LangSettingView"}], "children": [
                     text("Label", "语言", 40, rect(size=(300, 96), pos=(-250, 0)), key="Setting_Language"),
                     dropdown]},
             ]}
    return {"name": "UI_SettingPage",
            "components": [rect(*FULL), {"type": "Image", "color": "#00000099"},
                           # No web addresses: the page shows the two documents itself.
                           {"type": "UISettingPage", "userUrl": "", "privacyUrl": ""}],
            "children": [
                # A tap beside the panel closes the page.
                {"name": "blankBtn", "components": [rect(*FULL), {"type": "EmptyGraphic"}, {"type": "UITweenButton"}]},
                panel]}

def report_page():
    reasons = ["Report_Reason1", "Report_Reason2", "Report_Reason3", "Report_Reason4"]
    toggles = []
    for i, key in enumerate(reasons):
        toggles.append({"name": f"Toggle{i + 1}", "components": [
            rect((0, 1), (1, 1), (0, 90), (0, -60 - i * 105)), {"type": "EmptyGraphic"},
            {"type": "Toggle", "graphic": "Box/Check", "transition": "None"}],
            "children": [
                {"name": "Box", "components": [rect((0, 0.5), (0, 0.5), (70, 70), (60, 0)), {"type": "Image", "color": "#22313FFF",
                                                                                   "raycastTarget": False}],
                 "children": [{"name": "Check", "components": [rect(*FULL, size=(-20, -20)),
                                                              {"type": "Image", "color": "#F5B041FF", "raycastTarget": False}]}]},
                text("Label", key, 38, rect(*FULL, size=(-140, 0), pos=(50, 0)), key=key, align="MiddleLeft")]})
    panel = {"name": "Panel", "components": [rect(size=(920, 1180)), {"type": "Image", "color": "#2E4053FF"}],
             "children": [
                 text("Title", "问题反馈", 60, rect((0, 1), (1, 1), (0, 120), (0, -80)), key="Page_Report"),
                 button("BtnClose", (96, 96), (-64, -64), "#7F8C8DFF", [text("Label", "X", 48, rect(*FULL))],
                        amin=(1, 1), amax=(1, 1)),
                 {"name": "goToggleGroup", "components": [rect((0, 1), (1, 1), (-80, 440), (0, -380))],
                  "children": toggles},
                 {"name": "InputBg", "components": [rect(size=(780, 220), pos=(0, -230)), {"type": "Image", "color": "#17202AFF"}],
                  "children": [{"name": "ifOther", "components": [
                      rect(*FULL, size=(-30, -20)), {"type": "EmptyGraphic"},
                      {"type": "InputField", "transition": "None", "textComponent": "Text", "placeholder": "Placeholder",
                       "caretColor": "#FFFFFFFF", "caretWidth": 3, "characterLimit": 200}],
                      "children": [text("Placeholder", "", 34, rect(*FULL), color="#808B96FF", key="Report_Placeholder",
                                        align="UpperLeft"),
                                   text("Text", "", 34, rect(*FULL), align="UpperLeft")]}]},
                 label_button("btnReport", "Report_Submit", (600, 120), (0, -480), font=44),
             ]}
    return {"name": "UI_FakeReportPage",
            "components": [rect(*FULL), {"type": "Image", "color": "#00000099"}, {"type": "UI_FakeReportPage"}],
            "children": [panel]}

def main():
    os.makedirs(OUT, exist_ok=True)
    for tree in (setting_page(), report_page()):
        with open(os.path.join(OUT, tree["name"] + ".prefab.json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")

main()
