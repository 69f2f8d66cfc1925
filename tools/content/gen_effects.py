#!/usr/bin/env python3
"""Writes the pooled effect templates the battle spawns by address
(data/Effects/<name>.prefab.json) for every effect the tables and the buff
behaviours name:

- TblVFX resPath: the effect an emitter bullet's HitVFX attaches to every unit
  it damages (the row's address, scale and duration);
- TblBulletX BirthVFX and DeathVFX: free effects where an emitter bullet is
  launched and where it is removed;
- TblBullet hitFx_Ground: the ground effect where an area config bullet lands;
- SignalEffect_AddVFX VFXRes in the list "Buffs": the effect a buff attaches
  to its unit (burning, frozen).

TblBulletX OpenVFX and TblUnit deadVFXPath are read with their rows but never
spawned, so they need no template. The unit view's hit and death effects
(Effects/Fx_BeHit, Effects/Fx_Death) are written by gen_units.py.

Every effect is drawn from shapes: a short burst (a ring and sparks that grow
and fade) in the colour of its element, a muzzle flash, a ground ring, or a
looping aura for the buff effects, played by tween players that only the
picture reads ("posesWhenSeen"). A name this tool has no look for is an
error naming the file and the field that asks for it.

    python3 tools/content/gen_effects.py          # write
    python3 tools/content/gen_effects.py --check  # fail when a file differs or a name does not resolve
"""
import json
import math
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "data"
TABLES = DATA / "Tables"
BUFFS = DATA / "Buffs" / "Buffs.json"

# Colours by element or tower kind (the bullets' colours, gen_towers.py).
COLOUR = {
    "Archer": [0.95, 0.85, 0.5, 1], "Arrow": [0.95, 0.85, 0.5, 1],
    "Cannon": [1.0, 0.6, 0.25, 1], "Explosion": [1.0, 0.6, 0.25, 1],
    "FireMage": [1.0, 0.45, 0.1, 1], "Fire": [1.0, 0.45, 0.1, 1],
    "IceMage": [0.6, 0.9, 1.0, 1], "Ice": [0.6, 0.9, 1.0, 1],
    "Lightning": [0.8, 0.75, 1.0, 1],
    "Poison": [0.5, 0.9, 0.2, 1],
    "Shadow": [0.6, 0.35, 0.8, 1],
    "Dragon": [0.95, 0.3, 0.1, 1],
    "Holy": [1.0, 0.95, 0.6, 1],
}
# Kinds whose removal is an explosion rather than a small pop.
BIG_DEATH = {"Cannon", "Dragon"}


def shape(name, kind, colour, order, position=None, **fields):
    node = {"name": name, "components": [dict({"type": "ShapeRenderer", "shape": kind, "color": colour,
                                               "sortingLayerName": "Effect", "sortingOrder": order}, **fields)]}
    if position:
        node["position"] = position
    return node


def around(n, radius, offset_deg=0.0):
    for k in range(n):
        a = math.radians(360.0 / n * k + offset_deg)
        yield k, [round(radius * math.cos(a), 3), round(radius * math.sin(a), 3), 0]


def lighter(c, f=0.5):
    return [round(c[i] + (1.0 - c[i]) * f, 3) for i in range(3)] + [c[3]]


def fade_alpha(c, a):
    return c[:3] + [a]


def burst(name, colour, radius, grow, life, sparks=6, core=False):
    """A ring and sparks that grow out, then shrink away (played again each
    time the pooled instance is enabled)."""
    play = {"type": "TweenPlayer", "autoPlay": True, "posesWhenSeen": True, "tweens": [
        {"path": "Grow", "property": "localScale", "from": [0.3, 0.3, 1], "to": [grow, grow, 1],
         "duration": round(life * 0.6, 3), "ease": "OutQuad"},
        {"path": "Grow/Fade", "property": "localScale", "from": [1, 1, 1], "to": [0, 0, 1],
         "duration": round(life * 0.4, 3), "delay": round(life * 0.6, 3), "ease": "InQuad"}]}
    parts = []
    if core:
        parts.append(shape("Core", "Circle", fade_alpha(lighter(colour, 0.4), 0.55), 49, radius=round(radius * 0.8, 3)))
    parts.append(shape("Ring", "Ring", colour, 50, radius=radius, lineWidth=0.05))
    for k, pos in around(sparks, radius, 30.0):
        parts.append(shape(f"Spark{k}", "Circle", lighter(colour, 0.3), 51, position=pos,
                           radius=round(max(0.04, radius * 0.2), 3)))
    return {"name": name, "components": [play], "children": [
        {"name": "Grow", "children": [{"name": "Fade", "children": parts}]}]}


def muzzle(name, colour):
    """A quick flash where a bullet leaves its tower: a bright disc that
    swells and vanishes within a fifth of a second."""
    play = {"type": "TweenPlayer", "autoPlay": True, "posesWhenSeen": True, "tweens": [
        {"path": "Flash", "property": "localScale", "from": [0.5, 0.5, 1], "to": [1.2, 1.2, 1],
         "duration": 0.08, "ease": "OutQuad"},
        {"path": "Flash/Fade", "property": "localScale", "from": [1, 1, 1], "to": [0, 0, 1],
         "duration": 0.1, "delay": 0.08, "ease": "InQuad"}]}
    parts = [shape("Glow", "Circle", fade_alpha(colour, 0.5), 50, radius=0.16),
             shape("Core", "Circle", lighter(colour, 0.6), 51, radius=0.08)]
    return {"name": name, "components": [play], "children": [
        {"name": "Flash", "children": [{"name": "Fade", "children": parts}]}]}


def ground_ring(name, colour):
    """A translucent ring spreading over the ground where an area lands."""
    play = {"type": "TweenPlayer", "autoPlay": True, "posesWhenSeen": True, "tweens": [
        {"path": "Spread", "property": "localScale", "from": [0.2, 0.2, 1], "to": [1.0, 1.0, 1],
         "duration": 0.35, "ease": "OutQuad"},
        {"path": "Spread/Fade", "property": "localScale", "from": [1, 1, 1], "to": [0, 0, 1],
         "duration": 0.3, "delay": 0.5, "ease": "InQuad"}]}
    parts = [shape("Disc", "Circle", fade_alpha(colour, 0.25), 45, radius=0.9),
             shape("Edge", "Ring", fade_alpha(colour, 0.8), 46, radius=0.9, lineWidth=0.06)]
    return {"name": name, "components": [play], "children": [
        {"name": "Spread", "children": [{"name": "Fade", "children": parts}]}]}


def burning(name):
    """Flames licking up around a burning unit for as long as the effect is
    attached: three tongues of orange and yellow that flicker in turn, with a
    warm glow beneath."""
    tweens = []
    tongues = []
    for k, (x, h, phase) in enumerate([(-0.17, 0.34, 0.0), (0.0, 0.44, 0.12), (0.17, 0.3, 0.24)]):
        path = f"Flame{k}"
        tweens.append({"path": path, "property": "localScale", "from": [1, 0.75, 1], "to": [0.85, 1.15, 1],
                       "duration": 0.22, "delay": phase, "ease": "InOutSine", "loops": -1, "yoyo": True})
        tongue = [[-0.09, 0.0], [0.09, 0.0], [0.0, h]]
        inner = [[-0.05, 0.0], [0.05, 0.0], [0.0, round(h * 0.6, 3)]]
        tongues.append({"name": path, "position": [x, 0.02, 0], "children": [
            shape("Outer", "Polygon", [1.0, 0.42, 0.08, 0.9], 52, points=tongue),
            shape("Inner", "Polygon", [1.0, 0.85, 0.3, 0.95], 53, points=inner)]})
    tweens.append({"path": "Glow", "property": "localScale", "from": [0.9, 0.9, 1], "to": [1.1, 1.1, 1],
                   "duration": 0.3, "ease": "InOutSine", "loops": -1, "yoyo": True})
    glow = shape("Glow", "Circle", [1.0, 0.5, 0.1, 0.2], 48, radius=0.34)
    return {"name": name, "components": [{"type": "TweenPlayer", "autoPlay": True, "posesWhenSeen": True, "tweens": tweens}],
            "children": [glow, {"name": "Flames", "position": [0, -0.12, 0], "children": tongues}]}


def frozen(name):
    """A frozen unit: a pale ice shell with six crystals round it that pulse
    slowly while the effect is attached."""
    ice = [0.6, 0.9, 1.0, 1]
    crystals = [shape(f"Crystal{k}", "Polygon", [0.85, 0.97, 1.0, 0.95], 53, position=pos,
                      points=[[0.0, 0.08], [0.05, 0.0], [0.0, -0.08], [-0.05, 0.0]])
                for k, pos in around(6, 0.38, 90.0)]
    play = {"type": "TweenPlayer", "autoPlay": True, "posesWhenSeen": True, "tweens": [
        {"path": "Shell", "property": "localScale", "from": [0.96, 0.96, 1], "to": [1.04, 1.04, 1],
         "duration": 0.6, "ease": "InOutSine", "loops": -1, "yoyo": True}]}
    return {"name": name, "components": [play], "children": [{"name": "Shell", "children": [
        shape("Fill", "Circle", fade_alpha(ice, 0.35), 50, radius=0.38),
        shape("Rim", "Ring", fade_alpha(lighter(ice, 0.4), 0.9), 51, radius=0.38, lineWidth=0.05)] + crystals}]}


def mine_armed(name):
    """The mine's hit mark: a red ring that blinks on the struck unit."""
    play = {"type": "TweenPlayer", "autoPlay": True, "posesWhenSeen": True, "tweens": [
        {"path": "Blink", "property": "localScale", "from": [0.6, 0.6, 1], "to": [1.1, 1.1, 1],
         "duration": 0.25, "ease": "OutQuad", "loops": -1, "yoyo": True}]}
    return {"name": name, "components": [play], "children": [{"name": "Blink", "children": [
        shape("Ring", "Ring", [1.0, 0.3, 0.2, 0.9], 50, radius=0.3, lineWidth=0.05),
        shape("Dot", "Circle", [1.0, 0.55, 0.3, 0.6], 49, radius=0.1)]}]}


def look(stem):
    """The template for an effect file name (without ".prefab"), or None."""
    if stem.startswith("VFX_Hit_"):
        kind = stem[len("VFX_Hit_"):]
        if kind in COLOUR:
            return burst(stem, COLOUR[kind], 0.22 if kind != "Explosion" else 0.32, 1.1, 0.45,
                         core=kind == "Explosion")
    if stem.startswith("Muzzle_") and stem[len("Muzzle_"):] in COLOUR:
        return muzzle(stem, COLOUR[stem[len("Muzzle_"):]])
    if stem.startswith("Death_") and stem[len("Death_"):] in COLOUR:
        kind = stem[len("Death_"):]
        big = kind in BIG_DEATH
        return burst(stem, COLOUR[kind], 0.4 if big else 0.16, 1.3 if big else 1.0, 0.5 if big else 0.3,
                     sparks=8 if big else 5, core=big)
    return {
        "VFX_Buff_Burn": lambda: burning(stem),
        "VFX_Buff_Freeze": lambda: frozen(stem),
        "VFX_Mine": lambda: mine_armed(stem),
        "Mine_Birth": lambda: burst(stem, [0.75, 0.7, 0.6, 1], 0.3, 1.0, 0.35, sparks=4),
        "Mine_Explosion": lambda: burst(stem, [1.0, 0.5, 0.2, 1], 0.8, 1.4, 0.6, sparks=10, core=True),
        "Ground_Hit": lambda: ground_ring(stem, [1.0, 0.6, 0.3, 1]),
    }.get(stem, lambda: None)()


def load(name):
    return json.loads((TABLES / f"tbl_{name}.json").read_text(encoding="utf-8"))


def named_effects(tables_dir=TABLES, buffs_path=BUFFS):
    """Every (address, where) the battle spawns: where names the file, the
    row and the field that asks for it."""
    def rows(name):
        return json.loads((tables_dir / f"tbl_{name}.json").read_text(encoding="utf-8"))
    out = []
    folder = tables_dir.name
    for r in rows("tblvfx"):
        out.append((r["resPath"], f"{folder}/tbl_tblvfx.json {r['key']} resPath"))
    for r in rows("tblbulletx"):
        for field in ("BirthVFX", "DeathVFX"):
            if r[field]:
                out.append((r[field], f"{folder}/tbl_tblbulletx.json {r['id']} {field}"))
    for r in rows("tblbullet"):
        if r["hitFx_Ground"]:
            out.append((r["hitFx_Ground"], f"{folder}/tbl_tblbullet.json {r['id']} hitFx_Ground"))
    doc = json.loads(buffs_path.read_text(encoding="utf-8")) if buffs_path else {"buffs": []}
    for a in doc["buffs"]:
        for g, group in enumerate(a["actionGroups"]):
            for e, eff in enumerate(group["actionList"]):
                if eff["type"] == "SignalEffect_AddVFX":
                    out.append((eff.get("VFXRes", ""),
                                f"Buffs/Buffs.json {a['name']} actionGroups[{g}].actionList[{e}] VFXRes"))
    return out


def resolves(address, data=DATA):
    """The asset loader's rule: the address itself or the address + ".json"."""
    if not address or address.startswith("/") or ".." in pathlib.PurePosixPath(address).parts:
        return False
    return (data / address).is_file() or (data / (address + ".json")).is_file()


def build():
    files, bad = {}, []
    named = []
    for folder in ("Tables", "Tables01", "Tables02"):
        named += named_effects(DATA / folder, BUFFS if folder == "Tables" else None)
    for address, where in named:
        p = pathlib.PurePosixPath(address)
        if not address.startswith("Effects/") or not address.endswith(".prefab"):
            bad.append(f"{where}: '{address}' is no effect address (Effects/<name>.prefab)")
            continue
        stem = p.name[:-len(".prefab")]
        tree = look(stem)
        if tree is None:
            bad.append(f"{where}: no look for the effect '{address}' (add one to tools/content/gen_effects.py)")
            continue
        files[DATA / (address + ".json")] = tree
    return files, bad, named


def main():
    check = "--check" in sys.argv
    files, bad, named = build()
    if bad:
        print("effects that would not resolve:", *bad, sep="\n  ")
        return 1
    stale = []
    for path, tree in sorted(files.items()):
        text = json.dumps(tree, indent=1, ensure_ascii=False) + "\n"
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(str(path))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
    if stale:
        print("out of date (run tools/content/gen_effects.py):", *stale, sep="\n  ")
        return 1
    missing = [f"{where}: '{address}' does not resolve to an asset under data/" for address, where in named
               if not resolves(address)]
    if missing:
        print("effects that do not resolve:", *missing, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
