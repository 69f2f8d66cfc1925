#!/usr/bin/env python3
"""Writes the battle unit templates of the enemy side and the board pieces
(data/Units/*.prefab.json): every monster, boss and chain unit of the unit
table, the obstacles, the source wheels and the source axes; and the pooled
effect templates of the unit view (data/Effects/*.prefab.json). The layout of a
unit template is in data/Maps/FORMAT.md. Towers are written elsewhere.

    python3 tools/content/gen_units.py          # write
    python3 tools/content/gen_units.py --check  # fail when a file differs
"""
import json
import math
import pathlib
import sys

import generated
import unit_view

ROOT = pathlib.Path(__file__).resolve().parents[2]
UNITS = ROOT / "data" / "Units"
EFFECTS = ROOT / "data" / "Effects"
TABLE = ROOT / "data" / "Tables" / "tbl_tblunit.json"

# Look of each kind: (shape, size or radius, colour, glyph).
MONSTERS = {
    "Monster_Slime": ("circle", 0.30, [0.35, 0.80, 0.35, 1], "史"),
    "Monster_Goblin": ("circle", 0.30, [0.55, 0.70, 0.25, 1], "哥"),
    "Monster_Bat": ("circle", 0.26, [0.50, 0.35, 0.65, 1], "蝠"),
    "Monster_Wolf": ("circle", 0.32, [0.60, 0.60, 0.65, 1], "狼"),
    "Monster_Skeleton": ("circle", 0.30, [0.90, 0.88, 0.80, 1], "骨"),
    "Monster_Orc": ("circle", 0.36, [0.35, 0.55, 0.30, 1], "兽"),
    "Monster_Shaman": ("circle", 0.32, [0.30, 0.50, 0.80, 1], "巫"),
    "Monster_Golem": ("circle", 0.40, [0.55, 0.50, 0.45, 1], "岩"),
    "Boss_OrcKing": ("circle", 0.50, [0.75, 0.25, 0.20, 1], "王"),
    "Boss_DragonLord": ("circle", 0.55, [0.80, 0.15, 0.35, 1], "龙"),
    "Zuma_Head_Snake": ("circle", 0.34, [0.85, 0.65, 0.20, 1], "蛇"),
    "Zuma_Body_Green": ("circle", 0.30, [0.30, 0.70, 0.40, 1], ""),
    "Zuma_Body_Red": ("circle", 0.30, [0.80, 0.30, 0.30, 1], ""),
    "Zuma_Body_Armored": ("circle", 0.30, [0.50, 0.55, 0.60, 1], "甲"),
}
PIECES = {
    "Obstacle_Rock": ([0.50, 0.48, 0.45, 1], "石"),
    "Obstacle_Crate": ([0.65, 0.45, 0.25, 1], "箱"),
    "Obstacle_Treasure": ([0.85, 0.65, 0.15, 1], "宝"),
    "Obstacle_Barrel": ([0.55, 0.35, 0.20, 1], "桶"),
    "Obstacle_Stump": ([0.45, 0.32, 0.20, 1], "桩"),
    "Obstacle_IceBlock": ([0.65, 0.85, 0.95, 1], "冰"),
}
UNIT_LAYER, MOVE_LAYER = 17, 19


def label(glyph, size):
    if not glyph:
        return []
    return [{"name": "Label", "position": [0, 0, -0.01], "components": [
        {"type": "TextRenderer", "text": glyph, "fontSize": size, "color": [0.1, 0.1, 0.1, 1],
         "size": [1, 1], "sortingLayerName": "Unit", "sortingOrder": 2}]}]


def hp_root(r):
    """The health shown on a little monster itself: a bar just above its body
    and the number above the bar, each on a dark backing so they read on the
    sand of the road."""
    bar_w, bar_h, y = 0.72, 0.1, round(r + 0.12, 3)
    return {"name": "HPRoot", "children": [
        {"name": "Bar", "position": [0, y, -0.02], "children": [
            {"name": "Back", "components": [{"type": "ShapeRenderer", "shape": "RoundedRect",
                                             "size": [bar_w + 0.05, bar_h + 0.05], "radius": 0.035,
                                             "color": [0.05, 0.05, 0.05, 0.9], "sortingLayerName": "Unit",
                                             "sortingOrder": 10}]},
            {"name": "Fill", "position": [0, 0, -0.001], "components": [
                {"type": "ShapeRenderer", "shape": "RoundedRect", "size": [bar_w, bar_h], "radius": 0.03,
                 "color": [0.3, 0.8, 0.3, 1], "sortingLayerName": "Unit", "sortingOrder": 11}]}]},
        {"name": "HPBack", "position": [0, round(y + 0.2, 3), -0.02], "components": [
            {"type": "ShapeRenderer", "shape": "RoundedRect", "size": [0.5, 0.26], "radius": 0.08,
             "color": [0.05, 0.06, 0.08, 0.7], "sortingLayerName": "Unit", "sortingOrder": 10}]},
        {"name": "HP", "position": [0, round(y + 0.2, 3), -0.03], "components": [
            {"type": "TextRenderer", "text": "", "fontSize": 0.22, "color": [1, 1, 1, 1], "size": [1.2, 0.3],
             "sortingLayerName": "Unit", "sortingOrder": 12}]},
    ]}


def chain_link():
    """The line from a chain body to the member ahead of it; the chain sets
    its end every frame, so the chain reads as one row along the road."""
    return [{"name": "Link", "components": [
        {"type": "ShapeRenderer", "shape": "Line", "lineEnd": [0, 0], "lineWidth": 0.12,
         "color": [0.35, 0.22, 0.12, 1], "sortingLayerName": "Unit", "sortingOrder": -1}]}]


def ice_shell(r):
    """What a frozen monster wears while the freeze tool holds it: a pale
    shell over its body with six crystals round it (the battle shows it)."""
    shell = 1.25 * r
    crystals = []
    for k in range(6):
        a = math.radians(90 + 60 * k)
        crystals.append({"name": f"Crystal{k}", "position": [round(shell * math.cos(a), 3), round(shell * math.sin(a), 3), 0],
                         "components": [{"type": "ShapeRenderer", "shape": "Polygon",
                                         "points": [[0.0, round(0.55 * r, 3)], [round(0.3 * r, 3), 0.0],
                                                    [0.0, round(-0.55 * r, 3)], [round(-0.3 * r, 3), 0.0]],
                                         "color": [0.85, 0.97, 1.0, 0.95], "sortingLayerName": "Unit", "sortingOrder": 6}]})
    return {"name": "IceShell", "active": False, "children": [
        {"name": "Fill", "components": [{"type": "ShapeRenderer", "shape": "Circle", "radius": round(shell, 3),
                                         "color": [0.6, 0.9, 1.0, 0.55], "sortingLayerName": "Unit", "sortingOrder": 4}]},
        {"name": "Rim", "components": [{"type": "ShapeRenderer", "shape": "Ring", "radius": round(shell, 3), "lineWidth": 0.05,
                                        "color": [0.85, 0.97, 1.0, 0.95], "sortingLayerName": "Unit", "sortingOrder": 5}]},
    ] + crystals}


def monster(name, look):
    """A monster of the enemy side. Little monsters and chain segments (whose
    tags are exactly Little or ZumaLittle) show their health on their own
    "HPRoot"; bosses and chain heads get a display of the battle view."""
    _, r, colour, glyph = look
    little = not (name.startswith("Boss_") or name.startswith("Zuma_Head"))
    return {
        "name": name,
        "layer": UNIT_LAYER,
        "components": [
            {"type": "BattleActor", "actorMoveCollider2D": "Move"},
            {"type": "CapsuleCollider2D", "isTrigger": True, "size": [round(2 * r, 3), round(2 * r, 3)]},
            {"type": "Collision2DBattleActor"},
            unit_view.view("Top", unit_view.FX_BEHIT, "Body", unit_view.FX_DEATH, "Body"),
            unit_view.animator(unit_view.MONSTER_STATES, "Walk"),
            {"type": "BACmpt_HUD"},
        ],
        "children": [
            {"name": "Move", "layer": MOVE_LAYER,
             "components": [{"type": "CircleCollider2D", "isTrigger": True, "radius": r}]},
            # One body layer, the one the hit flash whitens.
            {"name": "Body", "children": [{"name": "L0", "components": [
                {"type": "ShapeRenderer", "shape": "Circle", "radius": r, "color": colour,
                 "sortingLayerName": "Unit"}], "children": label(glyph, round(r * 1.2, 3))}]},
            ice_shell(r),
        ] + ([hp_root(r)] if little else []) + (chain_link() if name.startswith("Zuma_Body") else []),
    }


def piece(name, body, glyph):
    return {
        "name": name,
        "layer": UNIT_LAYER,
        "components": [
            {"type": "BattleActor", "actorMoveCollider2D": ""},
            {"type": "CapsuleCollider2D", "isTrigger": True, "size": [0.8, 0.8]},
            {"type": "Collision2DBattleActor"},
            unit_view.view("None"),
        ],
        # A wave obstacle may sit in an advertisement bubble.
        "children": [{"name": "Body", "components": body, "children": label(glyph, 0.45)}, unit_view.ad_bubble()],
    }


def obstacle(name, colour, glyph):
    """A crate or rock on the board; the battle view's display shows its
    health bar once it is hit."""
    tree = piece(name, [{"type": "ShapeRenderer", "shape": "RoundedRect", "size": [0.8, 0.8], "radius": 0.12,
                         "color": colour, "sortingLayerName": "Unit"}], glyph)
    tree["components"].append({"type": "BACmpt_HUD"})
    return tree


def gear_piece(name, mode, body, glyph, glyph_size):
    """A gear piece of the player's side: the gear part in its role and one
    body layer (with the Body script) that shows the gear turning."""
    return {
        "name": name,
        "layer": UNIT_LAYER,
        "components": [
            {"type": "BattleActor", "actorMoveCollider2D": ""},
            {"type": "CapsuleCollider2D", "isTrigger": True, "size": [0.8, 0.8]},
            {"type": "Collision2DBattleActor"},
            {"type": "BACmpt_Hierarchy", "hierarchyHeight": 0.0},
            {"type": "BACmptGearWheel", "mode": mode, "rotateSpeed": 180.0, "minAngle": 45.0, "minSpeed": 0.8},
            unit_view.view("None"),
        ],
        "children": [{"name": "Body", "children": [
            {"name": "L0", "components": [{"type": "Body"}], "children": body + label(glyph, glyph_size)}]}],
    }


def shape(name, kind, colour, order, **fields):
    return {"name": name, "components": [dict({"type": "ShapeRenderer", "shape": kind, "color": colour,
                                               "sortingLayerName": "Unit", "sortingOrder": order}, **fields)]}


def quad(cx, cy, w, h, degrees):
    """The corners of a w x h rectangle centred on (cx, cy), turned by degrees
    (a polygon turns with its object; rounded rectangles do not)."""
    r = math.radians(degrees)
    c, n = math.cos(r), math.sin(r)
    pts = []
    for x, y in ((-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)):
        pts.append([round(cx + x * c - y * n, 4), round(cy + x * n + y * c, 4)])
    return pts


def wheel(name):
    # A toothed wheel: eight teeth round the disc turn with it, so the
    # wheel's turn reads at a glance.
    teeth = [0.42, 0.30, 0.12, 1]
    body = []
    for k in range(8):
        a = 45 * k
        cx, cy = 0.36 * math.sin(math.radians(a)), 0.36 * math.cos(math.radians(a))
        body.append(shape(f"Tooth{k}", "Polygon", teeth, 0, points=quad(cx, cy, 0.16, 0.16, -a)))
    body.append(shape("Disc", "Circle", [0.80, 0.62, 0.25, 1], 1, radius=0.33))
    return gear_piece(name, "Source", body, "齿", 0.4)


def axis(name):
    return gear_piece(name, "Axis", [
        shape("Bar", "Polygon", [0.45, 0.45, 0.5, 1], 0, points=quad(0, 0, 0.62, 0.14, 0)),
        shape("Hub", "Circle", [0.60, 0.60, 0.65, 1], 1, radius=0.22),
    ], "轴", 0.3)


def templates():
    rows = json.loads(TABLE.read_text(encoding="utf-8"))
    out = {}
    for row in rows:
        key, path = row["key"], row["resPath"]
        if not path.startswith("Units/") or not path.endswith(".prefab"):
            continue
        name = path[len("Units/"):-len(".prefab")]
        if key in MONSTERS:
            out[name] = monster(name, MONSTERS[key])
        elif key in PIECES:
            out[name] = obstacle(name, *PIECES[key])
        elif key.startswith("SourceWheel_"):
            out[name] = wheel(name)
        elif key.startswith("SourceAxis_"):
            out[name] = axis(name)
    return out


def main():
    files = [(UNITS / (name + ".prefab.json"), tree) for name, tree in sorted(templates().items())]
    files += [(EFFECTS / (name + ".prefab.json"), tree) for name, tree in sorted(unit_view.effects().items())]
    return generated.write_or_check(files, "gen_units.py")


if __name__ == "__main__":
    sys.exit(main())
