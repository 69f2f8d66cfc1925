#!/usr/bin/env python3
"""Writes the tower side of the battle's designer data from the tables:

  data/Units/Tower_<id>.prefab.json   every tower of the unit table: five body
                                      layers (one per merge level), the capsule
                                      bullets touch, the gun with its barrel
                                      variants, two emitter groups (six slots and
                                      one) and the gear-wheel part; a gain
                                      tower of the tower table carries, instead
                                      of emitter groups, the five gains it hands
                                      to its neighbours (one per merge level)
  data/Bullets/*.prefab.json          the two bullet templates of the bullet
                                      system and every bullet model a bullet row names
  data/Emitters/Emitters.json         the designer list "Emitters": every emitter
                                      pattern an emitter group or a bullet row names
  data/GameModes/GameMode_GamePlay.prefab.json
                                      the battle game mode with the battle systems
                                      that travel with it (units, properties, the
                                      bullet upgrades, the tower modifier systems,
                                      gear wheels, bullets, the pop-up view with its canvas)

The layouts are in data/Maps/FORMAT.md and data/Emitters/FORMAT.md.

    python3 tools/content/gen_towers.py          # write
    python3 tools/content/gen_towers.py --check  # fail when a file differs
"""
import json
import pathlib
import sys

import generated
import unit_view

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "data"
TABLES = DATA / "Tables"

UNIT_LAYER, BULLET_LAYER, MOVE_LAYER = 17, 18, 19
LEVELS = 5
SLOTS = [6, 1]  # emitter slots of group 0 (the level's guns) and group 1 (the top level's salvo)
RACE_COLOUR = {32: [0.72, 0.45, 0.25, 1], 64: [0.20, 0.62, 0.62, 1], 128: [0.70, 0.18, 0.22, 1]}
GLYPH = {"Archer": "弓", "Cannon": "炮", "FireMage": "焰", "IceMage": "冰", "Lightning": "雷", "Poison": "毒",
         "Shadow": "影", "Dragon": "龙", "Holy": "圣", "Banner": "旗", "Totem": "腾"}
BULLET_COLOUR = {"Archer": [0.95, 0.85, 0.5, 1], "Cannon": [0.3, 0.3, 0.3, 1], "FireMage": [1.0, 0.45, 0.1, 1],
                 "IceMage": [0.6, 0.9, 1.0, 1], "Lightning": [0.75, 0.7, 1.0, 1], "Poison": [0.5, 0.9, 0.2, 1],
                 "Shadow": [0.45, 0.2, 0.6, 1], "Dragon": [0.95, 0.3, 0.1, 1], "Holy": [1.0, 0.95, 0.6, 1]}

# How each tower kind shoots: target kind, track, speed, turn rate, lifetime
# and the shots of one play (count, interval, fan angle per shot).
KINDS = {
    "Archer": dict(target="UnitTarget", track="Hold", speed=9.0, turn=720.0, life=1.5),
    "Cannon": dict(target="PointTarget", track="Parabola", speed=6.0, turn=0.0, life=3.0),
    "FireMage": dict(target="DirectionTarget", track="Hold", speed=6.0, turn=0.0, life=0.7, fan=12.0),
    "IceMage": dict(target="PointTarget", track="Line", speed=7.0, turn=1080.0, life=2.0),
    "Lightning": dict(target="UnitTarget", track="Hold", speed=0.0, turn=0.0, life=0.4, laser=True),
    "Poison": dict(target="PointTarget", track="Ellipse", speed=6.0, turn=0.0, life=4.0),
    "Shadow": dict(target="UnitTarget", track="Hold", speed=8.0, turn=540.0, life=1.6),
    "Dragon": dict(target="PointTarget", track="Parabola", speed=6.5, turn=0.0, life=3.0),
    "Holy": dict(target="DirectionTarget", track="Hold", speed=8.0, turn=0.0, life=0.9),
}


def load(name):
    return json.loads((TABLES / f"tbl_{name}.json").read_text(encoding="utf-8"))


def text(glyph, size, order=3):
    return {"name": "Label", "position": [0, 0, -0.01], "components": [
        {"type": "TextRenderer", "text": glyph, "fontSize": size, "color": [0.1, 0.1, 0.1, 1], "size": [1, 1],
         "sortingLayerName": "Unit", "sortingOrder": order}]}


def layer(i, colour, glyph):
    w = 0.84 - 0.1 * i
    shade = [min(1.0, c * (1.0 + 0.12 * i)) for c in colour[:3]] + [1]
    children = [text(glyph, 0.36)] if i == 0 else []
    return {"name": f"L{i}", "components": [{"type": "Body"}], "children": [
        {"name": "Shape", "components": [
            {"type": "ShapeRenderer", "shape": "RoundedRect", "size": [w, 0.5], "radius": 0.12, "color": shade,
             "sortingLayerName": "Unit", "sortingOrder": i}],
         "children": children}]}


def barrel(name, colour, size, order=-1):
    """A gun barrel standing out of the body's top edge, drawn behind the body
    so it never crosses the kind's glyph."""
    return {"name": name, "position": [0, round(size[1] / 2 + 0.02, 3), 0], "components": [
        {"type": "ShapeRenderer", "shape": "RoundedRect", "size": size, "radius": 0.05, "color": colour,
         "sortingLayerName": "Unit", "sortingOrder": order}]}


def emitter_group(index, slots):
    return {"name": f"EmitterGroup{index}", "components": [{"type": "EmitterGroup"}],
            "children": [{"name": f"Emitter{k}", "position": [0, 0.25, 0],
                          "components": [{"type": "Emitter", "playFireAnim": k == 0}]} for k in range(slots)]}


# What each gain tower hands to the towers beside it, at every merge level:
# the banner raises their attack, the totem's bullets set monsters burning.
GAINS = {"Banner": ("Tower", "Buff_GainAttack"), "Totem": ("Bullet", "Buff_GainBulletBurn")}


def gain_part(arch):
    targe, buff = GAINS[arch]
    return {"type": "BACmpt_GainTower", "gainBuff": [{"targe": targe, "Config": buff} for _ in range(LEVELS)]}


def tower(unit, arch, variants, gain):
    colour = RACE_COLOUR.get(unit["tag"] & 224, [0.6, 0.6, 0.6, 1])
    glyph = GLYPH.get(arch, "塔")
    dark = [0.25, 0.22, 0.2, 1]
    # A tower charges while the source wheel's pointer faces its side of the
    # wheel, a quarter of each turn: at 3 charge a second one pass of the
    # pointer fills its shot, so it fires once a turn, every 2 seconds or so
    # (at 1 it took two turns, too slow for monsters that cross its reach in
    # a few seconds).
    wheel = {"type": "BACmptGearWheel", "mode": "Tower", "rotateSpeed": 180.0, "InitChargeFactor": 1.0,
             "InitChargeBaseValue": 3.0, "ChargeCD": 0.0, "minAngle": 45.0, "minSpeed": 0.8}
    if gain:
        # A gain tower quickens its group's charge while it stays connected, more at each level.
        wheel["GainSoList"] = [{"type": "GainChargeSO", "CD": 0.0, "Duration": 0.0, "ChargeFactor": 0.1 * (h + 1),
                                "ChargeBaseValue": 0.0} for h in range(LEVELS)]
    return {
        "name": f"Tower_{unit['id']}",
        "layer": UNIT_LAYER,
        "components": [
            {"type": "BattleActor", "actorMoveCollider2D": "Move"},
            {"type": "CapsuleCollider2D", "isTrigger": True, "size": [0.8, 0.9]},
            {"type": "Collision2DBattleActor"},
            {"type": "BACmpt_Hierarchy", "hierarchyHeight": 0.2, "maxHierarchyScale": 1.15},
            wheel,
            unit_view.view("Top"),
            unit_view.animator(unit_view.TOWER_STATES, "Idle"),
        ] + ([gain_part(arch)] if gain else []),
        "children": [
            {"name": "Move", "layer": MOVE_LAYER,
             "components": [{"type": "CircleCollider2D", "isTrigger": True, "radius": 0.35}]},
            {"name": "Body", "position": [0, -0.2, 0], "children": [layer(i, colour, glyph) for i in range(LEVELS)]},
            {"name": "Gun", "children": [
                {"name": "Gun1_3_Root", "children": [barrel("Barrel", dark, [0.12, 0.4])]},
                {"name": "Gun4_Root", "active": False, "children": [
                    barrel(f"V{v}", dark, [0.14 + 0.04 * v, 0.46]) for v in range(variants)]},
                {"name": "Gun5_Root", "active": False, "children": [
                    barrel(f"V{v}", [0.35, 0.25, 0.1, 1], [0.16 + 0.04 * v, 0.52]) for v in range(variants)]},
            ] + ([] if gain else [emitter_group(i, n) for i, n in enumerate(SLOTS)])},
            unit_view.ad_bubble(),
        ] + unit_view.merge_tips(),
    }


def bullet_templates():
    circle = {"name": "BulletActor_Circle", "layer": BULLET_LAYER, "components": [
        {"type": "BulletActor"}, {"type": "BulletFsmMgr_cmpt"},
        {"type": "CircleCollider2D", "isTrigger": True, "radius": 0.25}, {"type": "Trigger2DBullet"}]}
    none = {"name": "BulletActor_None", "layer": BULLET_LAYER,
            "components": [{"type": "BulletActor"}, {"type": "BulletFsmMgr_cmpt"}]}
    return {"BulletActor_Circle": circle, "BulletActor_None": none}


def battle_mode(circle, none):
    """The battle game mode's template: the systems that travel with it, in
    the order they subscribe (the accumulators before the units)."""
    return {"name": "GameMode_GamePlay", "components": [
        {"type": "GameMode_GamePlay"},
        {"type": "BattleSys_Unit"},
        {"type": "BattleSys_Property"},
        {"type": "BattleSys_AddIntensifyBulletEvent"},
        {"type": "BattleSys_TowerPropertyEvent"},
        {"type": "BattleSys_TowerNumberEvent"},
        {"type": "BattleSys_TowerDistanceEvent"},
        {"type": "BattleSys_TowerHierarchyNumberEvent"},
        {"type": "BattleSys_WaveEvent"},
        {"type": "BattleSys_TowerCombineEvent"},
        {"type": "BattleSys_AddCrystalEvent"},
        {"type": "BattleSys_PlayerLiveEvent"},
        {"type": "BattleSys_GearWheel", "RotationAngle": 45.0,
         "sourceWheelAudioClip1": "SFX/SFX_Click.mp3", "sourceWheelAudioClip2": "SFX/SFX_Place.mp3"},
        {"type": "BattleSys_BulletActor", "pfCircle": f"Bullets/{circle}", "pfNone": f"Bullets/{none}"},
        {"type": "BattleSys_VFX"},
        {"type": "BattleSys_TowerUpHierarchyView"},
        {"type": "GamePlaySys_Phase"},
        {"type": "BattleSys_GainTower"},
        {"type": "BattleSys_GameView", "container": "PopupCanvas", "config": "Config/CombatFeedbackConfig"},
    ], "children": [
        # The pop-up numbers and health displays: over the board, under the pages (sorted at 10).
        {"name": "PopupCanvas", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 5},
            {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
             "matchWidthOrHeight": 0.5},
        ]},
    ]}


def bullet_model(row, arch, laser):
    colour = BULLET_COLOUR.get(arch, [1, 1, 1, 1])
    name = pathlib.Path(row["resPath"]).name.replace(".prefab", "")
    if laser:
        shape = {"type": "ShapeRenderer", "shape": "RoundedRect", "size": [0.12, 1.0], "radius": 0.05,
                 "color": colour, "sortingLayerName": "Unit", "sortingOrder": 20}
    else:
        r = row["radius"] * row["ModelScale"] * (0.6 if row["radius"] < 1.0 else 1.0)
        fill = colour if row["radius"] < 1.0 else colour[:3] + [0.35]
        shape = {"type": "ShapeRenderer", "shape": "Circle", "radius": round(r, 3), "color": fill,
                 "sortingLayerName": "Unit", "sortingOrder": 20}
    return name, {"name": name, "components": [shape]}


def weapon_bullet(row):
    """The template of a config bullet (TblBullet): the bullet actor with a
    plain look; area rows show their reach as a translucent disc and carry
    the trigger disc and contact tracker of their hits."""
    name = pathlib.Path(row["resPath"]).name.replace(".prefab", "")
    area = row["bulletType"] in (2, 3)  # AOE, AOE_Interval
    shape = ({"type": "ShapeRenderer", "shape": "Circle", "radius": 1.0, "color": [1.0, 0.5, 0.2, 0.3],
              "sortingLayerName": "Unit", "sortingOrder": 19} if area else
             {"type": "ShapeRenderer", "shape": "Circle", "radius": 0.12, "color": [0.95, 0.9, 0.7, 1],
              "sortingLayerName": "Unit", "sortingOrder": 20})
    components = [{"type": "Actor_Bullet"}, shape]
    if area:
        # The reach: a trigger disc whose contacts the area's tracker keeps.
        components += [{"type": "CircleCollider2D", "isTrigger": True, "radius": 1.0}, {"type": "AreaTrigger"}]
    return name, {"name": name, "layer": BULLET_LAYER, "components": components}


def mine_model(name, radius):
    """A laid mine: a dark spiked ball with its red fuse light, inside the
    faint ring of its blast area."""
    def part(child, **fields):
        return {"name": child, "components": [dict({"type": "ShapeRenderer", "sortingLayerName": "Unit"}, **fields)]}
    return {"name": name, "components": [
        {"type": "ShapeRenderer", "shape": "Circle", "radius": radius, "color": [1, 0.55, 0.35, 0.12],
         "sortingLayerName": "Unit", "sortingOrder": 18}], "children": [
        part("Range", shape="Ring", radius=radius, lineWidth=0.05, color=[1, 0.55, 0.35, 0.45], sortingOrder=19),
        part("Spikes", shape="Ring", radius=0.36, lineWidth=0.08, color=[0.35, 0.35, 0.4, 1], sortingOrder=20),
        part("Mine", shape="Circle", radius=0.3, color=[0.16, 0.16, 0.19, 1], sortingOrder=20),
        dict(part("Fuse", shape="Circle", radius=0.09, color=[1, 0.25, 0.2, 1], sortingOrder=21),
             position=[0.1, 0.12, 0]),
    ]}


def pattern(name, kind, h=0, variant=0, salvo=False):
    k = KINDS[kind]
    shots = 1 + (1 if h >= 2 else 0) + (1 if h >= 4 else 0)
    p = {"name": name, "lifeCycle": k["life"], "bulletType": "Laser" if k.get("laser") and not salvo else "Circle",
         "targetType": k["target"], "trackType": k["track"], "loop": 1, "loopInterval": 0.0,
         "startParam": {"bulletAmount": 0, "offset": [0, 0, 0], "interval": 0.0,
                        "linearVelocity": k["speed"] + 0.3 * h, "angularVelocity": k["turn"], "angular": 0.0},
         "paramList": [{"bulletAmount": shots, "interval": 0.12}]}
    if kind == "FireMage":
        fan = k["fan"]
        p["startParam"]["angular"] = -fan * (shots - 1) / 2
        p["paramList"] = [{"bulletAmount": shots, "interval": 0.0, "angular": fan}]
    if kind == "Lightning" and not salvo:
        # The beam is laid again every quarter second while the charge drains.
        p["loop"] = -1
        p["loopInterval"] = 0.25
        p["paramList"] = [{"bulletAmount": 1, "interval": 0.0}]
    if kind == "Poison":
        p["ellipseShortHalf"] = 0.0 if variant != 1 else 0.8
        if variant == 2:
            p["startParam"]["angular"] = 1.0  # loops the other way round
    if kind in ("Cannon", "Dragon"):
        p["parabolicRadian"] = 0.25
    if kind == "Holy":
        p["linearAcceleration"] = [{"startValue": 0.0, "endValue": 4.0, "duration": 0.6, "ease": "InQuad"}]
    if salvo:
        p.update(targetType="UnitTarget", trackType="Hold", lifeCycle=2.0)
        p["startParam"].update(linearVelocity=7.0, angularVelocity=900.0)
        p["paramList"] = [{"bulletAmount": 3, "interval": 0.1}]
        p["scales"] = [{"startValue": 0.6, "endValue": 1.2, "duration": 0.3}]
    return p


def build():
    units = load("tblunit")
    towers = [u for u in units if u["key"].startswith("Tower_")]
    groups = load("tblemittergroup")
    bullets = load("tblbulletx")
    fourth = load("tblfourthmerge")
    gain_towers = {r["id"] for r in load("tbltower") if r["IsGainTower"]}
    out = {}
    for u in towers:
        arch = u["key"][len("Tower_"):]
        variants = max(1, sum(1 for f in fourth if f["towerId"] == u["id"]))
        out[DATA / "Units" / (pathlib.Path(u["resPath"]).name + ".json")] = tower(
            u, arch, variants, u["id"] in gain_towers)
    for name, t in bullet_templates().items():
        out[DATA / "Bullets" / f"{name}.prefab.json"] = t
    out[DATA / "GameModes" / "GameMode_GamePlay.prefab.json"] = battle_mode("BulletActor_Circle", "BulletActor_None")
    laser_bullets = {e["bulletId"] for g in groups for e in g["emitters"] if e["EmitterId"].startswith("Lightning_H")}
    for row in bullets:
        arch = row["id"].split("_")[1] if row["id"].startswith("BX_") else "Mine"
        name, model = bullet_model(row, arch, row["id"] in laser_bullets)
        if arch == "Mine":
            model = mine_model(name, row["radius"])
        out[DATA / "Bullets" / f"{name}.prefab.json"] = model
    for row in load("tblbullet"):
        name, t = weapon_bullet(row)
        out[DATA / "WeaponBullets" / f"{name}.prefab.json"] = t
    names = {}
    for g in groups:
        for e in g["emitters"]:
            names[e["EmitterId"]] = True
    for row in bullets:
        if row["CreateBulletEmitterConfig"]:
            names[row["CreateBulletEmitterConfig"]] = True
    names["StayForever"] = True
    patterns = []
    for name in sorted(names):
        if name == "StayForever":
            patterns.append({"name": name, "lifeCycle": -1.0, "bulletType": "Circle", "targetType": "NoTarget",
                             "paramList": [{"bulletAmount": 1}]})
        elif name == "Explode_Once":
            patterns.append({"name": name, "lifeCycle": 0.15, "bulletType": "Circle", "targetType": "NoTarget",
                             "paramList": [{"bulletAmount": 1}]})
        else:
            kind, rest = name.split("_", 1)
            if rest == "Salvo":
                patterns.append(pattern(name, kind, 4, salvo=True))
            else:
                parts = rest.split("_")
                h = int(parts[0][1:])
                v = int(parts[1][1:]) if len(parts) > 1 else 0
                patterns.append(pattern(name, kind, h, v))
    out[DATA / "Emitters" / "Emitters.json"] = {"emitters": patterns}
    return out


def main():
    return generated.write_or_check(build().items(), "gen_towers.py")


if __name__ == "__main__":
    sys.exit(main())
