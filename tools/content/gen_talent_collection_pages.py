#!/usr/bin/env python3
"""Writes the page templates of the talent chain, the talent castle, the
collection and the card information page (data/UI/Pages/Meta/). Standard
library only; edit the layout here, not the JSON."""
import json, os, sys

CHECK = "--check" in sys.argv[1:]
STALE = []
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'UI', 'Pages', 'Meta') + os.sep

def rt(amin=(0,0), amax=(1,1), size=(0,0), pos=(0,0), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "sizeDelta": list(size), "anchoredPosition": list(pos)}
    if pivot: r["pivot"] = list(pivot)
    return r
def img(color, **kw):
    d = {"type": "Image", "color": color}; d.update(kw); return d
def txt(text, size=32, color="#FFFFFFFF", align="MiddleCenter", **kw):
    d = {"type": "Text", "text": text, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}; d.update(kw); return d
def node(name, comps, children=None, active=None):
    n = {"name": name, "components": comps}
    if children: n["children"] = children
    if active is not None: n["active"] = active
    return n
def center(size, pos=(0,0), pivot=None):
    return rt((0.5,0.5),(0.5,0.5),size,pos,pivot)
def label(name, text, size, color="#FFFFFFFF", key=None, r=None, align="MiddleCenter"):
    comps = [r or rt(), txt(text, size, color, align)]
    if key: comps.append({"type": "UILangText", "key": key})
    return node(name, comps)
def button(name, size, pos, color, text, key=None, textSize=34, extra=None, anchor=(0.5,0.5)):
    comps = [rt(anchor, anchor, size, pos), img(color), {"type": "UITweenButton"}] + (extra or [])
    return node(name, comps, [label(name + "Text", text, textSize, key=key)])

def tabs(current, y, lang=True):
    # The switch between the three talent pages; the current one is lit.
    entries = [("UI_TalentPage", "天赋", "Page_Talent"), ("UI_RollTalentPage", "天赋城堡", "Page_TalentRoll"),
               ("UI_TalentTreePage", "天赋树", "Page_TalentTree")]
    if not lang:
        entries = [(p, zh + " " + en, None) for (p, zh, k), en in zip(entries, ["Talents", "Castle", "Tree"])]
    kids = []
    for i, (page, zh, key) in enumerate(entries):
        x = -340 + i * 340
        on = page == current
        extra = [] if on else [{"type": "UIPageLink", "page": page}]
        kids.append(button("Tab_" + page, (330, 100), (x, 0), "#3A7BD5FF" if on else "#2C3E50FF", zh, key, 38 if lang else 32, extra))
    return node("TalentTabs", [rt((0,1),(1,1),(0,110),(0,y)), img("#17202AFF")], kids)

def coins(y):
    return node("Coins", [rt((1,1),(1,1),(300,70),(-170,y)), img("#00000055"), {"type": "CurrencyView", "id": 1}] if False else
                [rt((1,1),(1,1),(300,70),(-170,y)), img("#00000055"), {"type": "CurrencyView"}],
                [node("Icon", [center((56,56),(-100,0)), img("#FFFFFFFF", raycastTarget=False)]),
                 node("Value", [center((200,60),(30,0)), txt("0", 36, "#F7DC6FFF", "MiddleLeft")])])

def write(name, root):
    path = OUT + name + ".prefab.json"
    text = json.dumps(root, ensure_ascii=False, indent=1) + "\n"
    if CHECK:
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    STALE.append(path)
        except OSError:
            STALE.append(path)
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)

# ---------------------------------------------------------------- talent page
LINE_X = 150
unit_children = [
    node("bg_hide", [rt((0,0),(1,1),(-60,-20)), img("#2C3A47FF", raycastTarget=False)]),
    node("bg_show", [rt((0,0),(1,1),(-60,-20)), img("#1F6F50FF", raycastTarget=False)]),
    node("transGo_hide", [rt((0,1),(0,1),(14,60),(LINE_X,0)), img("#566573FF", raycastTarget=False)]),
    node("transGo_show", [rt((0,1),(0,1),(14,60),(LINE_X,0)), img("#F4D03FFF", raycastTarget=False)]),
    node("transGo_hide1", [rt((0,0),(0,0),(14,60),(LINE_X,0)), img("#566573FF", raycastTarget=False)]),
    node("transGo_show1", [rt((0,0),(0,0),(14,60),(LINE_X,0)), img("#F4D03FFF", raycastTarget=False)]),
    node("icon", [rt((0,0.5),(0,0.5),(130,130),(LINE_X,0)), img("#FFFFFFFF")]),
    node("showTips", [rt((0,0.5),(0,0.5),(130,130),(LINE_X,0)), img("#00000001"), {"type": "UITweenButton"}]),
    node("txtName", [rt((0,0.5),(0,0.5),(420,60),(470,30)), txt("", 40, "#FFFFFFFF", "MiddleLeft")]),
    node("txtValue", [rt((0,0.5),(0,0.5),(420,60),(470,-35)), txt("", 44, "#F7DC6FFF", "MiddleLeft")]),
    node("levelLine", [rt((0,0.5),(0,0.5),(60,8),(LINE_X - 95,0)), img("#F4D03FFF", raycastTarget=False)],
         [node("LevelObj", [rt((0.5,0.5),(0.5,0.5),(110,50),(0,40)), img("#F4D03FFF", raycastTarget=False)],
               [node("txtLevel", [rt(), txt("Lv.1", 28, "#17202AFF")])])]),
    node("UpgradeButton", [rt((1,0.5),(1,0.5),(240,110),(-170,0)), img("#27AE60FF"), {"type": "UITweenButton"}],
         [node("UpgradeButtonTxt", [rt((0,0.5),(1,0.5),(0,50),(0,20)), txt("", 30)]),
          node("coinIcon", [rt((0.5,0.5),(0.5,0.5),(40,40),(-45,-25)), img("#FFFFFFFF", sprite="Coin", raycastTarget=False)]),
          node("txtCost", [rt((0.5,0.5),(0.5,0.5),(120,46),(40,-25)), txt("", 30, "#FFFFFFFF", "MiddleLeft")])]),
    node("up", [rt((1,0.5),(1,0.5),(50,50),(-40,45)), img("#4CD964FF", sprite="UI/Placeholder/UpTip", raycastTarget=False)]),
    node("mask", [rt((0,0),(1,1),(-60,-20)), {"type": "RectMask2D"}],
         [node("lvUpAnimImage", [rt(), img("#FFFFFF66", imageType="Filled", fillMethod="Horizontal", fillOrigin=0, fillAmount=0, raycastTarget=False)])]),
]
entry = node("Entry", [rt((0,1),(1,1),(0,220),(0,0),(0.5,1)), {"type": "LayoutElement", "preferredHeight": 220}, {"type": "UIMultiTreeTalentUnit"}],
             [node("Unit", [rt(), {"type": "UITalentUnit"}], unit_children)])
content = node("Content", [rt((0,1),(1,1),(0,0),(0,0),(0.5,1)),
                           {"type": "VerticalLayoutGroup", "spacing": 0, "paddingTop": 40, "paddingBottom": 60, "childControlWidth": True, "childControlHeight": False, "childForceExpandWidth": True, "childForceExpandHeight": False},
                           {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
               [node("LineBack", [rt((0,0),(0,1),(10,0),(LINE_X,0)), img("#34495EFF", raycastTarget=False), {"type": "LayoutElement", "ignoreLayout": True}]),
                node("UIMaskImg", [rt((0,1),(0,1),(10,0),(LINE_X,0),(0.5,1)), img("#F4D03FFF", raycastTarget=False), {"type": "LayoutElement", "ignoreLayout": True}])])
tips = node("TalentTips", [rt(), {"type": "TalentTips"}],
            [node("Bubble", [center((640,380)), img("#0B1016F2")],
                  [node("lvInfo", [rt((0,1),(1,1),(-60,270),(0,-150)), txt("", 34, "#FFFFFFFF", "MiddleCenter")]),
                   node("CostRow", [rt((0,0),(1,0),(0,60),(0,150))],
                        [node("CostIcon", [center((44,44),(-70,0)), img("#FFFFFFFF", sprite="Coin", raycastTarget=False)]),
                         node("needCoin", [center((200,56),(80,0)), txt("", 34, "#F7DC6FFF", "MiddleLeft")])]),
                   button("upgradeBtn", (280,90), (0,-130), "#27AE60FF", "升级", "Tower_Upgrade", 34)])])
talent = node("UI_TalentPage", [rt(), img("#1B2631FF"), {"type": "UITalentPage"}],
              [tabs("UI_TalentPage", -205),
               coins(-300),
               node("ScrollView", [rt((0,0),(1,1),(0,-520),(0,-80)), img("#00000001"), {"type": "RectMask2D"},
                                   {"type": "ScrollRect", "content": "Content", "horizontal": False, "vertical": True, "movementType": "Clamped"}],
                    [content]),
               node("Entry_Holder", [rt((0,1),(1,1),(0,0),(0,0))], [entry]),
               tips])
write("UI_TalentPage", talent)

# ---------------------------------------------------------------- roll page
def slot():
    return node("Slot", [rt((0,0.5),(0,0.5),(250,290)), img("#00000000", raycastTarget=False), {"type": "LayoutElement", "preferredWidth": 250, "preferredHeight": 290}, {"type": "UIRollTalentSlot"}],
                [node("bg", [rt(), img("#FFFFFFFF", sprite="UI/RollTalent/Slot1.png", raycastTarget=False)]),
                 node("reel", [center((130,130),(0,50)), img("#0B1016FF", raycastTarget=False), {"type": "RectMask2D"}],
                      [node("icon1", [center((130,130)), img("#FFFFFFFF", raycastTarget=False)]),
                       node("icon2", [center((130,130),(0,130)), img("#FFFFFFFF", raycastTarget=False)])]),
                 node("propName", [rt((0,0),(1,0),(0,50),(0,100)), txt("", 30)]),
                 node("value", [rt((0,0),(1,0),(0,56),(0,52)), txt("", 38, "#F7DC6FFF")]),
                 node("lockBtn", [rt((1,1),(1,1),(64,64),(-30,-30)), img("#00000001"), {"type": "UITweenButton"}],
                      [node("lockTag", [rt(), img("#FFFFFFFF", sprite="UI/RollTalent/LockOff.png", raycastTarget=False)])]),
                 node("bonus", [rt((0,1),(1,1),(0,44),(0,22)), img("#E67E22EE", raycastTarget=False)],
                      [node("baseValue", [rt((0,0),(0.5,1),(0,0)), txt("", 26)]),
                       node("bonusRate", [rt((0.5,0),(1,1),(0,0)), txt("", 26, "#FFF3B0FF")])])])
floor = node("Floor", [rt((0,0),(0,0),(1080,360),(540,180)), {"type": "UIRollTalentFloor"}],
             [node("mask", [rt(), {"type": "RectMask2D"}],
                   [node("panel", [rt(), img("#5D4E3CFF")],
                         [node("PanelInner", [rt((0,0),(1,1),(-40,-30)), img("#3B3024FF", raycastTarget=False)]),
                          node("floorName", [rt((0,0.5),(0,0.5),(110,80),(75,0)), txt("1F", 48, "#F4D03FFF")]),
                          node("slotParent", [rt((0,0.5),(0,0.5),(780,300),(530,0)),
                                              {"type": "HorizontalLayoutGroup", "spacing": 15, "childControlWidth": False, "childControlHeight": False, "childForceExpandWidth": False, "childForceExpandHeight": False, "childAlignment": "MiddleCenter"}]),
                          node("rollBtn", [rt((1,0.5),(1,0.5),(130,240),(-85,0)), img("#8E44ADFF"), {"type": "UITweenButton"}],
                               [label("rollTxt", "重新随机", 28, key="Talent_Reroll", r=rt((0,1),(1,1),(0,90),(0,-60))),
                                node("cost", [rt((0,0),(1,0),(0,110),(0,70)), {"type": "VerticalLayoutGroup", "spacing": 4, "childControlWidth": False, "childControlHeight": False, "childForceExpandWidth": False, "childForceExpandHeight": False, "childAlignment": "MiddleCenter"}, {"type": "CurrencyStructWeight"}],
                                     [node("ViewTemplate", [rt((0.5,0.5),(0.5,0.5),(120,46)), {"type": "CurrencyStructView"}],
                                           [node("Icon", [rt((0,0.5),(0,0.5),(40,40),(22,0)), img("#FFFFFFFF", raycastTarget=False)]),
                                            node("Count", [rt((0,0.5),(0,0.5),(80,44),(82,0)), txt("0", 28, "#FFFFFFFF", "MiddleLeft")])])])])])]),
              slot()])
def empty_slot(i):
    return node(f"EmptySlot{i}", [rt((0,0.5),(0,0.5),(220,240),(270 + i * 265,20)), img("#FFFFFF66", sprite="UI/RollTalent/Slot1.png", raycastTarget=False)],
                [node("Icon", [center((120,120),(0,20)), img("#FFFFFF88", sprite="PropertyIcon/None.png", raycastTarget=False)])])
# Where the first floor goes, with its three slots, while no floor is built
# (the page places it at the first floor's rectangle and sizes it).
empty_floor = node("EmptyFloor", [rt((0,0),(1,0),(-40,360),(0,36),(0.5,0)), img("#3B302499", raycastTarget=False)],
                   [label("EmptyFloorName", "1F", 48, "#F4D03F88", r=rt((0,0.5),(0,0.5),(110,80),(75,0))),
                    empty_slot(0), empty_slot(1), empty_slot(2),
                    label("EmptyFloorText", "建造第一层楼，获得三个天赋槽", 30, "#F4D03FFF", key="Castle_EmptyFloor",
                          r=rt((0,0),(1,0),(0,44),(0,26)))], active=False)
castle = node("castle", [rt((0,0),(1,0),(0,0),(0,0),(0.5,0)), img("#2E2A24FF", raycastTarget=False)],
              [node("castleMain", [rt((0,0),(1,1),(-20,-150),(0,-150 + 75)), img("#3A342CFF", raycastTarget=False)]),
               empty_floor,
               node("Roof", [rt((0,1),(1,1),(0,150),(0,-75)), img("#7B2D26FF", raycastTarget=False)],
                    [label("RoofText", "天赋城堡", 52, "#F4D03FFF", key="Page_TalentRoll")])])
roll_content = node("Content", [rt((0,0),(1,0),(0,0),(0,0),(0,0))], [castle])
buy = node("upgradeBtn", [rt((0.5,0),(0.5,0),(560,130),(0,265)), img("#27AE60FF"), {"type": "UITweenButton"}],
           [label("BuyText", "建造新楼层", 34, key="Talent_NewFloor", r=rt((0,1),(1,1),(0,60),(0,-38))),
            node("cost", [rt((0,0),(1,0),(0,56),(0,36)), {"type": "HorizontalLayoutGroup", "spacing": 20, "childControlWidth": False, "childControlHeight": False, "childForceExpandWidth": False, "childForceExpandHeight": False, "childAlignment": "MiddleCenter"}, {"type": "CurrencyStructWeight"}],
                 [node("ViewTemplate", [rt((0.5,0.5),(0.5,0.5),(150,50)), {"type": "CurrencyStructView"}],
                       [node("Icon", [rt((0,0.5),(0,0.5),(44,44),(24,0)), img("#FFFFFFFF", raycastTarget=False)]),
                        node("Count", [rt((0,0.5),(0,0.5),(100,48),(100,0)), txt("0", 32, "#FFFFFFFF", "MiddleLeft")])])])])
roll = node("UI_RollTalentPage", [rt(), img("#1B2631FF"), {"type": "UIRollTalentPage"}],
            [tabs("UI_RollTalentPage", -205),
             coins(-300),
             node("ScrollView", [rt((0,0),(1,1),(0,-690),(0,5)), img("#00000001"), {"type": "RectMask2D"},
                                 {"type": "ScrollRect", "content": "Content", "horizontal": False, "vertical": True, "movementType": "Clamped"}],
                  [roll_content]),
             node("Floor_Holder", [rt((0,0),(1,0),(0,0),(0,0))], [floor]),
             buy])
write("UI_RollTalentPage", roll)

# ---------------------------------------------------------------- collection
RACE_GROUPS = [("suquarePos", "人类", "CardTag_Human", "#B8743AFF"), ("triangularPos", "法师", "CardTag_Mage", "#2A9D8FFF"),
               ("circularPos", "恶魔", "CardTag_Demon", "#A3344DFF")]
def group_block(name, zh, key, color, cell):
    # The block's height follows its grid (set by the page when it fills the group).
    return node(name + "_Block", [rt((0,1),(1,1),(0,100),(0,0),(0.5,1))],
                [node(name + "_Title", [rt((0,1),(1,1),(0,70),(0,0),(0.5,1)), img(color)],
                      [label(name + "_TitleText", zh, 38, key=key)]),
                 node(name, [rt((0,1),(1,1),(0,0),(0,-80),(0.5,1)),
                             {"type": "GridLayoutGroup", "cellSize": list(cell), "spacing": [20, 20], "paddingLeft": 30, "paddingRight": 30, "paddingTop": 10, "constraint": "FixedColumnCount", "constraintCount": 3 if cell[0] < 400 else 2}])])
def scroll_view(name, content_name, blocks, active=True):
    return node(name, [rt((0,0),(1,1),(0,-450),(0,-45)), img("#00000001"), {"type": "RectMask2D"},
                       {"type": "ScrollRect", "content": content_name, "horizontal": False, "vertical": True, "movementType": "Clamped"}],
                [node(content_name, [rt((0,1),(1,1),(0,0),(0,0),(0.5,1)),
                                     {"type": "VerticalLayoutGroup", "spacing": 10, "paddingBottom": 40, "childControlWidth": True, "childControlHeight": False, "childForceExpandWidth": True, "childForceExpandHeight": False},
                                     {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}], blocks)])
card_pre = node("CardPre", [rt((0,1),(0,1),(320,400)), img("#2C3E50FF"), {"type": "UITweenButton"}, {"type": "CharaCard"}],
                [node("cardBg", [rt((0,0),(1,1),(-12,-12)), img("#FFFFFFFF", raycastTarget=False)]),
                 node("cardIcon", [rt((0.5,1),(0.5,1),(220,220),(0,-140)), img("#FFFFFFFF", raycastTarget=False)]),
                 node("nameText", [rt((0,0),(1,0),(-10,56),(0,120)), txt("", 34)]),
                 node("unlockConditions", [rt((0,0),(1,0),(-10,46),(0,55)), txt("", 28, "#D5DBDBFF")]),
                 # Dimmed while locked, the lock a badge in the corner, clear of the card's glyph.
                 node("isLocked", [rt(), img("#00000088", raycastTarget=False)],
                      [node("LockGlyph", [rt((1,1),(1,1),(60,60),(-36,-36)), img("#FFFFFFFF", sprite="UI/Collection/Lock.png", raycastTarget=False)])])])
item_pre = node("ItemPre", [rt((0,1),(0,1),(490,300)), img("#2C3E50FF"), {"type": "ItemCard"}],
                [node("IconBg", [rt((0,0),(1,1),(-12,-12)), img("#FFFFFFFF", raycastTarget=False)]),
                 node("itemIcon", [rt((0,0.5),(0,0.5),(150,150),(100,30)), img("#FFFFFFFF", raycastTarget=False)]),
                 node("itemName", [rt((0,1),(1,1),(-200,56),(90,-45)), txt("", 36, "#FFFFFFFF", "MiddleLeft")]),
                 node("itemDes", [rt((0,1),(1,1),(-200,150),(90,-150)), txt("", 26, "#E5E8E8FF", "UpperLeft")]),
                 node("unlockConditions", [rt((0,0),(1,0),(-20,44),(0,36)), txt("", 28, "#D5DBDBFF")]),
                 node("isLocked", [rt(), img("#00000088", raycastTarget=False)],
                      [node("LockGlyph", [rt((1,0),(1,0),(60,60),(-40,40)), img("#FFFFFFFF", sprite="UI/Collection/Lock.png", raycastTarget=False)])])])
chara_blocks = [group_block(n, zh, k, c, (320, 400)) for n, zh, k, c in RACE_GROUPS]
item_blocks = [group_block(n, zh, k, c, (490, 300)) for n, zh, k, c in RACE_GROUPS] + \
              [group_block("generalPos", "通用", "Collection_General", "#7D6608FF", (490, 300))]
def tab_btn(name, x, key, zh):
    return node(name, [rt((0.5,0.5),(0.5,0.5),(500,100),(x,0)), img("#FFFFFFFF", sprite="UI/Collection/TabOn.png"), {"type": "UITweenButton"}],
                [node("click" + name, [rt(), txt(zh, 40, "#FFFFFFFF")] + [{"type": "UILangText", "key": key}]),
                 node("unClick" + name, [rt(), txt(zh, 36, "#AEB6BFFF")] + [{"type": "UILangText", "key": key}])])
tabs_row = node("Tabs", [rt((0,1),(1,1),(0,110),(0,-205)), img("#17202AFF"), {"type": "BtnImageChage"}],
                [node("charaBtn", [rt((0.5,0.5),(0.5,0.5),(500,100),(-260,0)), img("#FFFFFFFF", sprite="UI/Collection/TabOn.png"), {"type": "UITweenButton"}],
                      [node("clickTextLeft", [rt(), txt("防御塔卡", 40), {"type": "UILangText", "key": "Collection_Cards"}]),
                       node("unClickTextLeft", [rt(), txt("防御塔卡", 36, "#AEB6BFFF"), {"type": "UILangText", "key": "Collection_Cards"}])]),
                 node("itemBtn", [rt((0.5,0.5),(0.5,0.5),(500,100),(260,0)), img("#FFFFFFFF", sprite="UI/Collection/TabOff.png"), {"type": "UITweenButton"}],
                      [node("clickTextRight", [rt(), txt("遗物", 40), {"type": "UILangText", "key": "Collection_Relics"}]),
                       node("unClickTextRight", [rt(), txt("遗物", 36, "#AEB6BFFF"), {"type": "UILangText", "key": "Collection_Relics"}])])])
coll = node("UI_CollectionPage", [rt(), img("#1B2631FF"), {"type": "ManualPage"}],
            [tabs_row,
             node("CharaRefresh", [rt(), {"type": "CharaRefresh"}],
                  [scroll_view("charaView", "charaContent", chara_blocks), node("Pre_Holder", [rt((0,1),(0,1),(0,0))], [card_pre])]),
             node("ItemRefresh", [rt(), {"type": "ItemRefresh"}],
                  [scroll_view("itemView", "itemContent", item_blocks), node("Pre_Holder", [rt((0,1),(0,1),(0,0))], [item_pre])])])
write("UI_CollectionPage", coll)

# ---------------------------------------------------------------- card info
info = node("UI_CardInfoPage", [rt(), img("#000000B0"), {"type": "CardInfoPage"}],
            [node("Panel", [center((820,1100)), img("#2C3E50FF")],
                  [node("cardPre", [rt((0.5,1),(0.5,1),(420,420),(0,-280)), img("#17202AFF", raycastTarget=False)],
                        [node("cardImage", [center((380,380)), img("#FFFFFFFF", raycastTarget=False)])]),
                   node("cardName", [rt((0,1),(1,1),(-60,80),(0,-560)), txt("", 52)]),
                   node("cardUnlock", [rt((0,1),(1,1),(-60,56),(0,-630)), txt("", 32, "#D5DBDBFF")]),
                   node("cardDesc", [rt((0,1),(1,1),(-100,200),(0,-770)), txt("", 34, "#E5E8E8FF")]),
                   button("closeBtn", (360,110), (0,-450), "#3A7BD5FF", "关闭", "UI_Btn_Close", 40)])])
write("UI_CardInfoPage", info)
if STALE:
    print("out of date (run tools/content/gen_talent_collection_pages.py):\n  " + "\n  ".join(STALE))
    sys.exit(1)
print("ok")
