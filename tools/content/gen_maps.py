#!/usr/bin/env python3
"""Writes the level map templates (data/Maps/*.prefab.json) from the short
descriptions below. The layout of a map template is in data/Maps/FORMAT.md.

    python3 tools/content/gen_maps.py          # write
    python3 tools/content/gen_maps.py --check  # fail when a file differs
"""
import pathlib
import sys

import generated
ROOT = pathlib.Path(__file__).resolve().parents[2]
MAPS = ROOT / "data" / "Maps"

CELL = 1.0          # world units per cell

# One map: rows of cells from the top, one letter per cell:
#   B build, . none, O obstacle, W source wheel, A source axis, R reserve
# and the roads as lists of node positions (x, y) in world units.
LEVELS = {
    "Map_C01_01": {
        "rows": [
            "BBBBB",
            "BBBBB",
            "BBWBB",
            "BBBBB",
            "BOBBB",
            "BBBBB",
        ],
        "origin": (-2.0, 3.5),  # centre of the top-left cell
        "obstacle": 8001,
        "wheel": 9001,
        "axis": 9101,
        "roads": [
            [(-3.5, 7.5), (-3.5, -4.5), (3.5, -4.5), (3.5, 7.5)],
        ],
        "follow": (0.0, 0.5),
        "orthSize": 8.0,
    },
}

import maps_levels  # noqa: E402  levels 2 to 20

LEVELS.update(maps_levels.maps())

MODES = {"B": "Build", ".": "None", "O": "Obstacle", "W": "SourceWheel", "A": "SourceAxis", "R": "Reserve"}


def cell(name, letter, x, y, desc):
    grid = {"type": "Grid", "mode": MODES[letter]}
    if letter == "O":
        grid.update(obstacleID=desc.get("obstacleIDs", {}).get(name, desc["obstacle"]), obstacleUniqueName="Obstacle")
    if letter == "W":
        grid.update(sourceWheelID=desc["wheel"], sourceWheelUniqueName="SourceWheel")
    if letter == "A":
        grid.update(sourceAxisID=desc["axis"], sourceAxisUniqueName="SourceAxis")
    return {
        "name": name,
        "position": [x, y, 0],
        # "NoPhysics": a cell's box answers point tests only; side by side the
        # boxes touch, and the battle pairs that layer with nothing.
        "layer": 8,
        "components": [grid, {"type": "BoxCollider2D", "isTrigger": True, "size": [CELL, CELL]}],
        "children": [{
            "name": "Body",
            "active": letter != ".",
            "components": [{"type": "SpriteRenderer", "sprite": "Map/Cell.png", "sortingLayerName": "BackGround",
                            "sortingOrder": 2}],
        }],
    }


def road(index, nodes):
    return {
        "name": "Road%d" % index,
        "components": [{"type": "RoadLine"}],
        "children": [{"name": "N%d" % i, "position": [x, y, 0]} for i, (x, y) in enumerate(nodes)],
    }


def road_art(roads):
    parts = []
    for r, nodes in enumerate(roads):
        for i in range(len(nodes) - 1):
            (x0, y0), (x1, y1) = nodes[i], nodes[i + 1]
            parts.append({
                "name": "Road%d_Seg%d" % (r, i),
                "position": [(x0 + x1) / 2, (y0 + y1) / 2, 0],
                "components": [{"type": "SpriteRenderer", "sprite": "Map/Road.png", "sortingLayerName": "BackGround",
                                "sortingOrder": 1}],
                "scale": [abs(x1 - x0) + CELL, abs(y1 - y0) + CELL, 1],
            })
    return {"name": "RoadArt", "children": parts}


def build(name, desc):
    rows = desc["rows"]
    size_y, size_x = len(rows), len(rows[0])
    ox, oy = desc["origin"]
    cells = []
    for i, row in enumerate(rows):
        assert len(row) == size_x, name
        for j, letter in enumerate(row):
            cells.append(cell("Grid_%d_%d" % (j, i), letter, ox + j * CELL, oy - i * CELL, desc))
    return {
        "name": name,
        "components": [{"type": "BattleSys_Map", "orthSize": desc["orthSize"], "selectRoadColor": [1.0, 0.85, 0.3, 1.0]}],
        "children": [
            {"name": "RoadRoot", "children": [road(i, n) for i, n in enumerate(desc["roads"])] + [road_art(desc["roads"])]},
            {"name": "BuildRoot", "components": [{"type": "GridGroup", "sizeX": size_x, "sizeY": size_y}],
             "children": cells},
            {"name": "FollowTarget", "position": [desc["follow"][0], desc["follow"][1], 0]},
            {"name": "PathRoot", "children": [
                {"name": "Path%d" % i, "active": False, "components": [{"type": "RoadPathDisplay"}]}
                for i in range(len(desc["roads"]))]},
        ],
    }


def main():
    files = ((MAPS / (name + ".prefab.json"), build(name, desc)) for name, desc in LEVELS.items())
    return generated.write_or_check(files, "gen_maps.py")


if __name__ == "__main__":
    sys.exit(main())
