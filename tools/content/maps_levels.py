"""The maps of levels 2 to 20, drawn as rows of cells; gen_maps.py writes them.

Each map is a grid, one letter per cell, rows from the top:

    B build     # road (no cell; the road runs here)     . no cell
    O obstacle  W source wheel   A source axis

Roads are lists of waypoints in cell units (column, row); a waypoint may lie
one cell outside the grid (row -1 above it, row = height below it) where
monsters appear or leave. Consecutive waypoints are in one row or one column,
and every cell a road crosses inside the grid must be a '#', every '#' on a
road. Obstacle cells take the ids of "obstacles" in reading order (cycled).

`maps()` turns these into gen_maps.py's descriptions (world positions, camera
size and follow point) after checking that each map plays: every road has
build cells beside it and every source wheel has build cells (or an axis)
beside it, so towers placed there are charged.
"""

CELL = 1.0
WHEEL_ID = 9001
AXIS_ID = 9101

# A 540 x 960 portrait screen shows 9/16 of the camera's height in width.
SCREEN_ASPECT = 540.0 / 960.0
MIN_ORTH = 8.0
UI_MARGIN = 2.5     # world units kept free above and below the board (lives, crystals, the hand)
CAMERA_DROP = 0.5   # the camera looks a little below the board centre: the hand takes the bottom

LEVEL_MAPS = {
    # Chapter 1: one road up to level 5.
    "Map_C01_02": dict(obstacles=[8004, 8001], rows=[
        "#BBBB",
        "#BWBB",
        "#BBBB",
        "####B",
        "BBB#B",
        "BOB#B",
        "BBB#B",
    ], roads=[[(0, -1), (0, 3), (3, 3), (3, 7)]]),
    "Map_C01_03": dict(obstacles=[8005, 8002], rows=[
        "B#BBBB",
        "B#BWBB",
        "B#BABB",
        "B####B",
        "BBBB#B",
        "BOBB#B",
        "BBBB#B",
        "BBBB#B",
    ], roads=[[(1, -1), (1, 3), (4, 3), (4, 8)]]),
    "Map_C01_04": dict(obstacles=[8006, 8003], rows=[
        "BBBB#B",
        "BWBB#B",
        "BBOB#B",
        "#####B",
        "#BBBBB",
        "#BBBAB",
        "#BOBWB",
        "#BBBBB",
    ], roads=[[(4, -1), (4, 3), (0, 3), (0, 8)]]),
    "Map_C01_05": dict(obstacles=[8001, 8004], rows=[
        "B#BBBB",
        "B#BWBB",
        "B#BBOB",
        "B####B",
        "BBBB#B",
        "BWAB#B",
        "B####B",
        "B#BBBB",
        "B#BBOB",
    ], roads=[[(1, -1), (1, 3), (4, 3), (4, 6), (1, 6), (1, 9)]]),
    # Chapter 1 from level 6: two roads.
    "Map_C01_06": dict(obstacles=[8002, 8005], rows=[
        "#BBBBB#",
        "#BBBBB#",
        "#BBWBB#",
        "#BBABB#",
        "##BBB##",
        "B#BBB#B",
        "B#BOB#B",
        "B#BBB#B",
    ], roads=[[(0, -1), (0, 4), (1, 4), (1, 8)],
              [(6, -1), (6, 4), (5, 4), (5, 8)]]),
    "Map_C01_07": dict(obstacles=[8003, 8006], rows=[
        "B#BBB#B",
        "B#BWB#B",
        "B#BAB#B",
        "B#BOB#B",
        "B#BBB#B",
        "B#####B",
        "BBB#BBB",
        "BWB#BOB",
        "BBB#BBB",
    ], roads=[[(1, -1), (1, 5), (3, 5), (3, 9)],
              [(5, -1), (5, 5), (3, 5), (3, 9)]]),
    "Map_C01_08": dict(obstacles=[8004, 8001, 8002], rows=[
        "#BBBBB#",
        "#BWBBB#",
        "#BABOB#",
        "####BB#",
        "BBB#BB#",
        "BOB#BW#",
        "BBB####",
        "BBB#BBB",
        "BOB#BBB",
    ], roads=[[(0, -1), (0, 3), (3, 3), (3, 9)],
              [(6, -1), (6, 6), (3, 6), (3, 9)]]),
    "Map_C01_09": dict(obstacles=[8005, 8002], rows=[
        "B#BBB#B",
        "B#BWB#B",
        "B#BAB#B",
        "B#BBB#B",
        "B#BOB#B",
        "B#BBB#B",
        "B###B#B",
        "BBB#B#B",
        "BWB#B#O",
        "BBB#B#B",
    ], roads=[[(1, -1), (1, 6), (3, 6), (3, 10)],
              [(5, -1), (5, 10)]]),
    "Map_C01_10": dict(obstacles=[8006, 8003], rows=[
        "#BBBBB#",
        "#BBWBB#",
        "#BBABB#",
        "#BOBOB#",
        "###B###",
        "BB#B#BB",
        "BW#B#WB",
        "BB#B#BB",
        "BB#B#BB",
        "BB#B#BB",
    ], roads=[[(0, -1), (0, 4), (2, 4), (2, 10)],
              [(6, -1), (6, 4), (4, 4), (4, 10)]]),
    # Chapter 2: two roads on wider and taller boards.
    "Map_C02_11": dict(obstacles=[8001, 8004, 8005], rows=[
        "#BBBBBB#",
        "#BBWBBB#",
        "#BBABOB#",
        "#BBBB###",
        "#BOBB#BB",
        "####B#BB",
        "BBB#B#BB",
        "BWB#B#WB",
        "BBB#B#BB",
        "BBB#B#BB",
    ], roads=[[(0, -1), (0, 5), (3, 5), (3, 10)],
              [(7, -1), (7, 3), (5, 3), (5, 10)]]),
    "Map_C02_12": dict(obstacles=[8002, 8005], rows=[
        "BB#BB#BB",
        "BB#BB#BB",
        "BB#WA#BB",
        "###BB###",
        "#BBBBBB#",
        "#BBOBBB#",
        "#BWBBWB#",
        "#BBBBBB#",
        "#BOBBBB#",
        "#BBBBBB#",
    ], roads=[[(2, -1), (2, 3), (0, 3), (0, 10)],
              [(5, -1), (5, 3), (7, 3), (7, 10)]]),
    "Map_C02_13": dict(obstacles=[8003, 8006], rows=[
        "#BBBBBB#",
        "#BWBBBB#",
        "#BABBOB#",
        "#BBBBBB#",
        "####BBB#",
        "BBB#BWB#",
        "BWB#B###",
        "BBB#B#BB",
        "####B#BB",
        "#BOBB#BB",
        "#BBBB#BB",
    ], roads=[[(0, -1), (0, 4), (3, 4), (3, 8), (0, 8), (0, 11)],
              [(7, -1), (7, 6), (5, 6), (5, 11)]]),
    "Map_C02_14": dict(obstacles=[8004, 8001, 8002], rows=[
        "B#BBBB#B",
        "B#BBBB#B",
        "B#BWAB#B",
        "B#BBBB#B",
        "B#BOBB#B",
        "B#BBBB#B",
        "B#BBWB#B",
        "B######B",
        "BBB#BBBB",
        "BWB#BOBB",
        "BBB#BBOB",
    ], roads=[[(1, -1), (1, 7), (3, 7), (3, 11)],
              [(6, -1), (6, 7), (3, 7), (3, 11)]]),
    "Map_C02_15": dict(obstacles=[8005, 8001, 8002], rows=[
        "#BBBBBB#",
        "#BWBBBB#",
        "####BOB#",
        "BBB#BBB#",
        "BWA#B###",
        "BBB#B#BB",
        "####B#WB",
        "#BBBB#BB",
        "#BOBB###",
        "#BBBBBO#",
        "#BBBBBB#",
    ], roads=[[(0, -1), (0, 2), (3, 2), (3, 6), (0, 6), (0, 11)],
              [(7, -1), (7, 4), (5, 4), (5, 8), (7, 8), (7, 11)]]),
    "Map_C02_16": dict(obstacles=[8006, 8004, 8003], rows=[
        "B#BBBBB#B",
        "B#BWBBB#B",
        "B#BABOB#B",
        "B#BBBBB#B",
        "B#BBBBB#B",
        "B####BW#B",
        "BBBB#BB#B",
        "BWBO#BB#B",
        "BBBB####B",
        "BBBB#BBBB",
        "BOBB#BBBB",
    ], roads=[[(1, -1), (1, 5), (4, 5), (4, 11)],
              [(7, -1), (7, 8), (4, 8), (4, 11)]]),
    "Map_C02_17": dict(obstacles=[8001, 8004, 8005], rows=[
        "#BBBBBBB#",
        "#BBBBAWB#",
        "#BBBBBOB#",
        "#####BBB#",
        "BBBB#BBB#",
        "BWBB#B###",
        "BBBB#B#BB",
        "BB###B#WB",
        "BB#BBB#BB",
        "BB#BOB#BB",
        "BB#BBB#BB",
    ], roads=[[(0, -1), (0, 3), (4, 3), (4, 7), (2, 7), (2, 11)],
              [(8, -1), (8, 5), (6, 5), (6, 11)]]),
    "Map_C02_18": dict(obstacles=[8002, 8004, 8005, 8006], rows=[
        "BB#BBB#BB",
        "BB#BWB#BB",
        "BB#BAB#BB",
        "BB#BBB#BO",
        "###BBB#BB",
        "#BBBOB#BB",
        "#BWBBB###",
        "#BBBBBBB#",
        "#BBBBWBB#",
        "####BBBB#",
        "BBB#BOBB#",
        "BBB#BBBB#",
    ], roads=[[(2, -1), (2, 4), (0, 4), (0, 9), (3, 9), (3, 12)],
              [(6, -1), (6, 6), (8, 6), (8, 12)]]),
    "Map_C02_19": dict(obstacles=[8003, 8001, 8006], rows=[
        "#BBBBBBB#",
        "#BBBWBBB#",
        "#BBBABBB#",
        "###BBB###",
        "BB#BOB#BB",
        "BW#BBB#WB",
        "BB#BBB#BB",
        "###BWB###",
        "#BBBBBBB#",
        "#BOBBBOB#",
        "#BBBBBBB#",
        "#BBBBBBB#",
    ], roads=[[(0, -1), (0, 3), (2, 3), (2, 7), (0, 7), (0, 12)],
              [(8, -1), (8, 3), (6, 3), (6, 7), (8, 7), (8, 12)]]),
    "Map_C02_20": dict(obstacles=[8004, 8001, 8006, 8002], rows=[
        "B#BBBBB#B",
        "B#BBBAB#B",
        "B#BBBWO#B",
        "B#BOBBB#B",
        "B####BB#B",
        "BBBB#BW#B",
        "BWBB#BB#B",
        "BBBB#BB#B",
        "B####BB#B",
        "B#BBBBB#B",
        "B#BO####B",
        "B#BB#BBBB",
    ], roads=[[(1, -1), (1, 4), (4, 4), (4, 8), (1, 8), (1, 12)],
              [(7, -1), (7, 10), (4, 10), (4, 12)]]),
}

SIDES = [(0, -1), (0, 1), (-1, 0), (1, 0)]


class MapError(ValueError):
    pass


def _road_cells(name, rows, road):
    """The cells (column, row) inside the grid that a road crosses."""
    h, w = len(rows), len(rows[0])
    if len(road) < 2:
        raise MapError(f"{name}: a road needs at least 2 waypoints")
    cells = []
    for (c0, r0), (c1, r1) in zip(road, road[1:]):
        if c0 != c1 and r0 != r1:
            raise MapError(f"{name}: road step {(c0, r0)} -> {(c1, r1)} is not along a row or a column")
        dc, dr = (c1 > c0) - (c1 < c0), (r1 > r0) - (r1 < r0)
        c, r = c0, r0
        while True:
            if 0 <= c < w and 0 <= r < h:
                cells.append((c, r))
            if (c, r) == (c1, r1):
                break
            c, r = c + dc, r + dr
    for c, r in road:
        if not (-1 <= c <= w and -1 <= r <= h):
            raise MapError(f"{name}: waypoint {(c, r)} lies more than a cell outside the grid")
    return cells


def check(name, spec):
    """Raises MapError when the map breaks a rule of the module docstring."""
    rows, roads = spec["rows"], spec["roads"]
    h, w = len(rows), len(rows[0])
    for i, row in enumerate(rows):
        if len(row) != w:
            raise MapError(f"{name}: row {i} has {len(row)} cells, not {w}")
        bad = set(row) - set("B#.OWA")
        if bad:
            raise MapError(f"{name}: row {i} has unknown cells {sorted(bad)}")

    def at(c, r):
        return rows[r][c] if 0 <= c < w and 0 <= r < h else None

    on_road = set()
    for k, road in enumerate(roads):
        cells = _road_cells(name, rows, road)
        for c, r in cells:
            if at(c, r) != "#":
                raise MapError(f"{name}: road {k} crosses cell {(c, r)}, which is {at(c, r)!r}, not '#'")
        beside = {(c + dc, r + dr) for c, r in cells for dc, dr in SIDES if at(c + dc, r + dr) == "B"}
        if len(beside) < 4:
            raise MapError(f"{name}: road {k} has only {len(beside)} build cells beside it")
        on_road.update(cells)
    for r, row in enumerate(rows):
        for c, letter in enumerate(row):
            if letter == "#" and (c, r) not in on_road:
                raise MapError(f"{name}: cell {(c, r)} is marked road but no road crosses it")
            around = [at(c + dc, r + dr) for dc, dr in SIDES]
            if letter == "W" and around.count("B") + around.count("A") < 2:
                raise MapError(f"{name}: source wheel {(c, r)} has fewer than 2 build cells or axes beside it")
            if letter == "A" and "W" not in around:
                raise MapError(f"{name}: source axis {(c, r)} does not touch a source wheel")
    if "W" not in "".join(rows):
        raise MapError(f"{name}: no source wheel")
    if "O" in "".join(rows) and not spec.get("obstacles"):
        raise MapError(f"{name}: obstacle cells without obstacle ids")


def describe(name, spec):
    """gen_maps.py's description of one checked map."""
    check(name, spec)
    rows = spec["rows"]
    h, w = len(rows), len(rows[0])
    # Board centred on x = 0 and on y = CAMERA_DROP; the camera at y = 0.
    ox = -(w - 1) / 2.0 * CELL
    oy = (h - 1) / 2.0 * CELL + CAMERA_DROP
    half_w = w / 2.0 * CELL + 0.25
    half_h = h / 2.0 * CELL + CAMERA_DROP + UI_MARGIN
    orth = max(MIN_ORTH, half_w / SCREEN_ASPECT, half_h)
    orth = -(-orth * 2 // 1) / 2  # up to the next half unit
    obstacle_ids = spec.get("obstacles") or [0]
    names, k = {}, 0
    for i, row in enumerate(rows):
        for j, letter in enumerate(row):
            if letter == "O":
                names["Grid_%d_%d" % (j, i)] = obstacle_ids[k % len(obstacle_ids)]
                k += 1
    return {
        "rows": [row.replace("#", ".") for row in rows],
        "origin": (ox, oy),
        "obstacle": obstacle_ids[0],
        "obstacleIDs": names,
        "wheel": WHEEL_ID,
        "axis": AXIS_ID,
        "roads": [[(ox + c * CELL, oy - r * CELL) for c, r in road] for road in spec["roads"]],
        "follow": (0.0, 0.0),
        "orthSize": orth,
    }


def maps():
    return {name: describe(name, spec) for name, spec in LEVEL_MAPS.items()}
