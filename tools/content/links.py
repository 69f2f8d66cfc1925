"""References between the generated tables and the rules their readers rely
on. check() returns one message per broken link; the generator refuses to
write a folder with any. The C++ content validator test checks the same
rules on the shipped files through the real table reader."""

MAX_EXTRA_BULLETS = 3
MERGE_LEVELS = 5
FRAGMENT, TOWER_ITEM = 5, 13
SITUATIONAL_BUFFS = {"BFHW10004", "BFHW10005", "BFHW10012", "BFHW10018"}


def check(tb):
    bad = []

    def need(cond, msg):
        if not cond:
            bad.append(msg)

    by = lambda name, key: {r[key]: r for r in tb[name]}  # noqa: E731
    lang = by("TblLanguage", "Id")
    items = by("TblItem", "id")
    drops = by("TblDrop", "id")
    units_by_id = by("TblUnit", "id")
    units_by_key = by("TblUnit", "key")
    towers = by("TblTower", "id")
    buffs_by_key = by("TblBuff", "key")
    buffs_by_id = by("TblBuff", "id")
    bulletsx = by("TblBulletX", "id")
    groups_e = by("TblEmitterGroup", "id")
    vfx = by("TblVFX", "key")
    waves = by("TblWave", "id")
    groups = by("TblGroup", "id")
    passes = by("TblPass", "id")

    def text(key, where):
        need(key in lang, f"{where}: language key '{key}' has no row in TblLanguage")

    def item(iid, where):
        need(iid in items, f"{where}: item '{iid}' has no row in TblItem")

    for r in tb["TblLanguage"]:
        for col in ("ZH_CN", "ZH_HK", "EN"):
            need(r[col] != "", f"TblLanguage {r['Id']}: empty {col}")

    # Towers, collection levels, fourth merges, merge table, emitters, bullets.
    pieces = {}
    for t in tb["TblTower"]:
        w = f"TblTower {t['id']}"
        need(t["id"] in units_by_id, f"{w}: no TblUnit row with the tower's id")
        item(t["pieceId"], f"{w} pieceId")
        pieces[t["pieceId"]] = t
        for k in ("name", "desc", "unlockTip"):
            text(t[k], f"{w} {k}")
        for g in t["AppendTowerIDList"]:
            need(g in towers and towers[g]["IsGainTower"], f"{w} AppendTowerIDList: {g} is no gain tower")
        if t["unlockType"] == 1:
            need(1 <= t["unlockParam"] <= len(tb["TblPass"]), f"{w}: unlock level {t['unlockParam']} outside the levels")
    variants = {}
    for f in tb["TblFourthMerge"]:
        need(f["towerId"] in towers, f"TblFourthMerge {f['id']}: tower {f['towerId']} has no TblTower row")
        text(f["desc"], f"TblFourthMerge {f['id']} desc")
        variants[f["towerId"]] = variants.get(f["towerId"], 0) + 1
    for t in tb["TblTower"]:
        if not t["IsGainTower"]:
            need(len(t["AppendTowerIDList"]) >= variants.get(t["id"], 0),
                 f"TblTower {t['id']}: AppendTowerIDList shorter than its fourth-merge variants")
    ups = by("TblTowerUp", "id")
    for u in tb["TblTowerUp"]:
        w = f"TblTowerUp {u['id']}"
        need(u["towerId"] in towers, f"{w}: tower {u['towerId']} has no TblTower row")
        need(u["nextLevelId"] <= 0 or u["nextLevelId"] in ups, f"{w}: nextLevelId {u['nextLevelId']} missing")
        for c in u["upgradeCost"]:
            item(c["id"], f"{w} upgradeCost")
        need(len(u["upgradeCost"]) in (0, 2), f"{w}: upgradeCost needs a currency and the pieces")
    for t in tb["TblTower"]:
        need(any(u["towerId"] == t["id"] and u["level"] == 1 for u in tb["TblTowerUp"]),
             f"TblTower {t['id']}: no TblTowerUp row for level 1")
    combine = {(c["TowerId"], c["Hierarchy"], c["SubHierarchy"], c["AddBulletNumber"]): c for c in tb["TblCombine"]}
    for t in tb["TblTower"]:
        for h in range(MERGE_LEVELS):
            subs = range(max(1, variants.get(t["id"], 1))) if h >= 3 else [0]
            for s in subs:
                for b in range(MAX_EXTRA_BULLETS + 1):
                    need((t["id"], h, s, b) in combine,
                         f"TblCombine: no row for tower {t['id']} level {h} variant {s} bullets {b}")
    for c in tb["TblCombine"]:
        w = f"TblCombine ({c['TowerId']},{c['Hierarchy']},{c['SubHierarchy']},{c['AddBulletNumber']})"
        need(c["TowerId"] in towers, f"{w}: tower has no TblTower row")
        for g in c["EmitterGroupList"]:
            need(g["groupId"] in groups_e, f"{w}: emitter group '{g['groupId']}' missing")
        if c["TowerId"] in towers and not towers[c["TowerId"]]["IsGainTower"]:
            need(len(c["EmitterGroupList"]) > 0, f"{w}: an attacking tower step without emitter groups")
    for g in tb["TblEmitterGroup"]:
        need(len(g["emitters"]) > 0, f"TblEmitterGroup {g['id']}: no emitters")
        for e in g["emitters"]:
            need(e["bulletId"] in bulletsx, f"TblEmitterGroup {g['id']}: bullet '{e['bulletId']}' missing")
            need(e["EmitterId"] != "", f"TblEmitterGroup {g['id']}: empty emitter pattern")
    need("Bullet_Circle_300" in bulletsx, "TblBulletX: the mine bullet 'Bullet_Circle_300' is missing")
    for b in tb["TblBulletX"]:
        w = f"TblBulletX {b['id']}"
        if b["DeathCreateBullet"]:
            need(b["DeathCreateBullet"] in bulletsx, f"{w}: DeathCreateBullet '{b['DeathCreateBullet']}' missing")
            need(b["CreateBulletEmitterConfig"] != "", f"{w}: DeathCreateBullet without an emitter pattern")
        for k in b["HitBuff"]:
            need(k in buffs_by_key, f"{w}: HitBuff '{k}' missing")
        if b["HitVFX"]:
            need(b["HitVFX"] in vfx, f"{w}: HitVFX '{b['HitVFX']}' missing")
    # Effect addresses the battle spawns (templates written by gen_effects.py,
    # which also checks that each resolves); a TblVFX key is no address.
    def effect(address, where):
        need(address.startswith("Effects/") and address.endswith(".prefab"),
             f"{where}: '{address}' is no effect address (Effects/<name>.prefab)")
    for r in tb["TblVFX"]:
        effect(r["resPath"], f"TblVFX {r['key']} resPath")
    for b in tb["TblBulletX"]:
        for field in ("BirthVFX", "DeathVFX"):
            if b[field]:
                effect(b[field], f"TblBulletX {b['id']} {field}")
    bullets = by("TblBullet", "id")
    for b in tb["TblBullet"]:
        if b["hitFx_Ground"]:
            effect(b["hitFx_Ground"], f"TblBullet {b['id']} hitFx_Ground")
        if b["aoe"]:
            need(b["aoe"] in bullets, f"TblBullet {b['id']}: aoe '{b['aoe']}' missing")
        for k in b["buffList"]:
            need(k in buffs_by_key, f"TblBullet {b['id']}: buff '{k}' missing")

    # Units and rewards.
    skills = by("TblSkill", "id")
    for u in tb["TblUnit"]:
        for k in u["buffs"]:
            need(k in buffs_by_key, f"TblUnit {u['key']}: buff '{k}' missing")
        for k in u["skills"]:
            need(k in skills, f"TblUnit {u['key']}: skill '{k}' missing")
        need(u["resPath"] != "", f"TblUnit {u['key']}: empty resPath")
    for r in tb["TblUnitRewardsConfig"]:
        need(r["ObstacleID"] in units_by_id, f"TblUnitRewardsConfig {r['ObstacleID']}: no TblUnit row")
        need(len(r["CrystalNumber"]) >= 2, f"TblUnitRewardsConfig {r['ObstacleID']}: CrystalNumber needs two entries")

    # Levels.
    n_levels = len(tb["TblPass"])
    need(sorted(passes) == list(range(1, n_levels + 1)), "TblPass: ids are not 1..N")
    levels = by("TblLevel", "id")
    level_waves = by("TblLevelWave", "id")
    for p in tb["TblPass"]:
        w = f"TblPass {p['id']}"
        need(p["id"] in levels, f"{w}: no TblLevel row")
        need(len(p["WaveIDArray"]) > 0, f"{w}: no waves")
        for wid in p["WaveIDArray"]:
            need(wid in waves, f"{w}: wave {wid} missing")
        for d in p["Drop"]:
            need(d["id"] in drops, f"{w} Drop: drop '{d['id']}' missing")
        if p["PowerTips"]:
            text(p["PowerTips"], f"{w} PowerTips")
        need(p["MapID"] != "", f"{w}: empty MapID")
    for wv in tb["TblWave"]:
        w = f"TblWave {wv['id']}"
        need(len(wv["Groups"]) > 0, f"{w}: no groups")
        for g in wv["Groups"]:
            need(g in groups, f"{w}: group {g} missing")
        n = len(wv["ObstacleDisplayTime"])
        need(len(wv["ObstacleIds"]) >= n and len(wv["ObstacleDuration"]) >= n, f"{w}: obstacle lists shorter than the times")
        need(wv["ObstacleDisplayTime"] == sorted(wv["ObstacleDisplayTime"]), f"{w}: obstacle times not ascending")
        for o in wv["ObstacleIds"]:
            need(o in units_by_id and units_by_id[o]["tag"] & 16777216, f"{w}: obstacle {o} is no obstacle unit")
    for g in tb["TblGroup"]:
        w = f"TblGroup {g['id']}"
        need(g["MonsterId"] in units_by_key, f"{w}: monster '{g['MonsterId']}' missing")
        for k in g["ZumaMonsterList"]:
            need(k in units_by_key, f"{w}: chain member '{k}' missing")
        need(g["Number"] >= 1 and g["Interval"] > 0, f"{w}: needs a positive count and interval")
        need(g["Path"] >= 0, f"{w}: negative road index")
    for lv in tb["TblLevel"]:
        text(lv["lvName"], f"TblLevel {lv['id']} lvName")
        need(len(lv["waveList"]) > 0, f"TblLevel {lv['id']}: empty waveList")
        for k in lv["waveList"]:
            need(k == "" or k in level_waves, f"TblLevel {lv['id']}: level wave '{k}' missing")
    for lw in tb["TblLevelWave"]:
        for u in lw["unitList"]:
            need(u["id"] in units_by_key, f"TblLevelWave {lw['id']}: unit '{u['id']}' missing")
    boxes = by("TblChapterBox", "id")
    for k in range(1, 3 * n_levels + 1):
        need(k in boxes, f"TblChapterBox: no box {k} for level {(k + 2) // 3}")
    for b in tb["TblChapterBox"]:
        for r in b["rewards"]:
            item(r["id"], f"TblChapterBox {b['id']}")

    # Items and drops.
    piece_drops = set()
    for p in tb["TblPass"]:
        piece_drops |= {d["id"] for d in p["Drop"]}
    for it in tb["TblItem"]:
        w = f"TblItem {it['id']}"
        text(it["name"], f"{w} name")
        text(it["description"], f"{w} description")
        if it["dropId"]:
            need(it["dropId"] in drops, f"{w}: drop '{it['dropId']}' missing")
            piece_drops.add(it["dropId"])
        if it["itemType"] == TOWER_ITEM:
            need(it["TowerId"] in towers, f"{w}: tower {it['TowerId']} missing")
    for r in tb["TblRoleBoxLevelConfig"]:
        piece_drops.add(r["dropId"])
    for s in tb["TblGlobal"][0]["OnlineRewardTowers"]:
        piece_drops.add(s["id"])
    start_pieces = {t["pieceId"] for t in tb["TblTower"] if t["unlockType"] == 0}
    for d in tb["TblDrop"]:
        w = f"TblDrop {d['id']}"
        need(len(d["pool"]) == len(d["weights"]), f"{w}: pool and weights differ in length")
        need(sum(d["weights"]) > 0, f"{w}: weights sum to 0")
        for i in d["pool"]:
            item(i, w)
        if d["id"] in piece_drops:
            for i in d["pool"]:
                need(i in pieces, f"{w}: '{i}' is no tower piece, but the pool is drawn for owned pieces only")
            need(any(i in start_pieces for i, x in zip(d["pool"], d["weights"]) if x > 0),
                 f"{w}: no piece of a starting tower, so a new player draws nothing")

    # Battle cards.
    types = {t["cardType"]: t for t in tb["TblGachaCardTypeConfig"]}
    weights = by("TblGachaCardWeight", "level")
    need(sorted(weights) == list(range(len(weights))), "TblGachaCardWeight: levels are not 0..N-1")
    for c in tb["TblGachaCardConfig"]:
        w = f"TblGachaCardConfig {c['id']}"
        need(c["cardType"] in types, f"{w}: card type {c['cardType']} has no TblGachaCardTypeConfig row")
        need(c["buffId"] == "" or c["buffId"] in buffs_by_key, f"{w}: buff '{c['buffId']}' missing")
        need(c["level"] in weights, f"{w}: level {c['level']} has no weight row")
        text(c["name"], f"{w} name")
        text(c["desc"], f"{w} desc")
    for low in (0, 2):
        endless = [c for c in tb["TblGachaCardConfig"]
                   if c["level"] >= low and weights.get(c["level"], {"weight": 0})["weight"] > 0
                   and c["cardType"] in types and types[c["cardType"]]["UseCount"] <= 0
                   and c["buffId"] not in SITUATIONAL_BUFFS]
        need(len(endless) >= 3, f"TblGachaCardConfig: fewer than 3 never-exhausted cards from level {low} up")
    card_keys = by("TblCard", "key")
    for c in tb["TblCard"]:
        need(c["tag"] & 224, f"TblCard {c['id']}: no race bit, never shown")
        text(c["name"], f"TblCard {c['id']} name")
        for k in c["unitKeyList"]:
            need(k in units_by_key, f"TblCard {c['id']}: unit '{k}' missing")
    for r in tb["TblRelic"]:
        text(r["name"], f"TblRelic {r['id']} name")
        text(r["desc"], f"TblRelic {r['id']} desc")

    # Global settings.
    g = tb["TblGlobal"][0]
    for k in g["RaceBaseKey"]:
        need(k in card_keys, f"TblGlobal RaceBaseKey: card '{k}' missing")
    for s in g["OnlineRewardTowers"]:
        need(s["id"] in drops, f"TblGlobal OnlineRewardTowers: drop '{s['id']}' missing")
    for s in g["OnlineRewards"]:
        item(s["id"], "TblGlobal OnlineRewards")
    for k, _ in g["RankListRewards"]:
        item(k, "TblGlobal RankListRewards")
    need(len(g["DiamondDropShowCountList"]) == len(g["DiamondDropRealCountList"]) > 0,
         "TblGlobal: DiamondDrop lists differ in length or are empty")
    need(len(g["RewardWallRefreshTime"]) >= 2, "TblGlobal: RewardWallRefreshTime needs hour and minute")
    currencies = by("TblCurrency", "type")
    for c in [0, 1, 2]:
        need(c in currencies, f"TblCurrency: no row for currency {c}")
    for lst in ("talRerollCost0", "talRerollCost1", "talRerollCost2", "startCurrency"):
        for c in g[lst]:
            need(c["id"] in currencies, f"TblGlobal {lst}: currency {c['id']} has no TblCurrency row")

    # Shop.
    for b in tb["TblShopBox"]:
        w = f"TblShopBox {b['id']}"
        need(b["keyId"] == "" or b["keyId"] in items, f"{w}: key item '{b['keyId']}' missing")
        for lst in ("rewards", "rewards1"):
            need(abs(sum(x["floatValue"] for x in b[lst]) - 1.0) < 1e-6, f"{w}: {lst} probabilities do not add up to 1")
        for k in ("name", "des", "safeTip"):
            text(b[k], f"{w} {k}")
    levels_rb = [r["level"] for r in tb["TblRoleBoxLevelConfig"]]
    need(levels_rb == list(range(1, len(levels_rb) + 1)) and levels_rb, "TblRoleBoxLevelConfig: levels are not 1..N")
    for r in tb["TblRoleBoxLevelConfig"]:
        need(r["dropId"] in drops, f"TblRoleBoxLevelConfig {r['level']}: drop '{r['dropId']}' missing")
    for r in tb["TblShopChapterBoxConfig"]:
        for x in r["rewards"]:
            item(x["id"], f"TblShopChapterBoxConfig {r['id']}")
    for name in ("TblShopDailyConfig", "TblShopGoldConfig"):
        rows = by(name, "id")
        for r in tb[name]:
            w = f"{name} {r['id']}"
            if r["CurrencyType"] != 3:
                item(r["CurrencyId"], f"{w} CurrencyId")
            need(r["rewards"] in drops, f"{w}: drop '{r['rewards']}' missing")
            need(r["NextShop"] == "" or r["NextShop"] in rows, f"{w}: NextShop '{r['NextShop']}' missing")
            need(r["factor"]["x"] < r["factor"]["y"], f"{w}: empty discount range")

    # Tasks.
    for name in ("TblDailyTaskConfig", "TblCarnivalDailyTaskConfig", "TblMainTaskConfig"):
        for r in tb[name]:
            text(r["description"], f"{name} {r['id']} description")
    for name in ("TblDailyTaskConfig", "TblActivityTaskConfig", "TblCarnivalDailyTaskConfig",
                 "TblCarnivalActivityTaskConfig", "TblMainTaskConfig", "TblCdkeyConfig"):
        for r in tb[name]:
            for x in r.get("rewardsList", r.get("rewards", [])):
                item(x["id"], f"{name} {r['id']}")
    days = [r["refreshDays"] for r in tb["TblCarnivalDailyTaskConfig"]]
    need(days == sorted(days) and all(1 <= d <= 7 for d in days), "TblCarnivalDailyTaskConfig: days not ascending 1..7")
    nums = [r["number"] for r in tb["TblCarnivalActivityTaskConfig"]]
    need(nums == sorted(nums), "TblCarnivalActivityTaskConfig: numbers not ascending")
    for r in tb["TblCarnivalActivityTaskConfig"]:
        if r["isSuperReward"]:
            first = r["rewardsList"][0]["id"] if r["rewardsList"] else ""
            need(first in items and items[first]["itemType"] == TOWER_ITEM,
                 f"TblCarnivalActivityTaskConfig {r['id']}: a grand reward's first item must be a tower item")

    # Sign-in, rewards wall, talents, levels.
    for r in tb["TblSignInConfig"]:
        need(len(r["Items"]) > 0, f"TblSignInConfig {r['ID']}: no items")
        for x in r["Items"]:
            item(x["id"], f"TblSignInConfig {r['ID']}")
    need(len(tb["TblRewardWallConfig"]) >= 6, "TblRewardWallConfig: fewer than six rows")
    for r in tb["TblRewardWallConfig"]:
        for x in r["RewardList"]:
            item(x["id"], f"TblRewardWallConfig {r['ID']}")
    need([r["id"] for r in tb["TblTalent"]] == list(range(1, len(tb["TblTalent"]) + 1)), "TblTalent: ids are not 1..N in file order")
    for r in tb["TblTalent"]:
        text(r["Desc"], f"TblTalent {r['id']} Desc")
    need([r["id"] for r in tb["TblTalentTree"]] == list(range(1, len(tb["TblTalentTree"]) + 1)),
         "TblTalentTree: ids are not 1..N in file order")
    for r in tb["TblTalentTree"]:
        item(r["costKey"], f"TblTalentTree {r['id']} costKey")
        text(r["title"], f"TblTalentTree {r['id']} title")
        text(r["description"], f"TblTalentTree {r['id']} description")
    need(0 in by("TblRollTalentLevel", "id"), "TblRollTalentLevel: no row for a castle without floors")
    need(sum(r["Weight"] for r in tb["TblRollTalentProp"]) > 0, "TblRollTalentProp: weights sum to 0")
    for r in tb["TblPlayerLevel"]:
        need(r["id"] == 1 or r["exp"] > 0, f"TblPlayerLevel {r['id']}: no experience needed")
    need(sorted(r["id"] for r in tb["TblLadderRank"]) == list(range(len(tb["TblLadderRank"]))), "TblLadderRank: ranks not 0..N-1")
    heroes = by("TblHero", "id")
    for name in ("TblHeroUp", "TblHeroSkill"):
        for r in tb[name]:
            need(r["towerId"] in heroes, f"{name} {r['id']}: hero {r['towerId']} missing")
    for r in tb["TblHeroSkill"]:
        need(r["buffId"] in buffs_by_id, f"TblHeroSkill {r['id']}: buff {r['buffId']} missing")
        text(r["desc"], f"TblHeroSkill {r['id']} desc")
        text(r["lockDesc"], f"TblHeroSkill {r['id']} lockDesc")
    for h in tb["TblHero"]:
        text(h["name"], f"TblHero {h['id']} name")
        text(h["unlockTip"], f"TblHero {h['id']} unlockTip")

    # Presentation.
    nums_rows = by("TblLangNum", "lang")
    for lg in ("ZH_CN", "ZH_HK", "EN"):
        need(lg in nums_rows, f"TblLangNum: no row '{lg}'")
        if lg in nums_rows:
            r = nums_rows[lg]
            need(len(r["textList"]) >= len(r["numList"]), f"TblLangNum {lg}: fewer unit texts than thresholds")
            need(r["numList"] == sorted(r["numList"]) and all(x > 0 for x in r["numList"]),
                 f"TblLangNum {lg}: thresholds not ascending and positive")
    pinfo = tb["TblPersonalInfo"][0]
    for k in ("firstName", "secondName", "headIcon"):
        need(len(pinfo[k]) > 0, f"TblPersonalInfo: empty {k}")
    for k in pinfo["firstName"] + pinfo["secondName"]:
        text(k, "TblPersonalInfo")
    audio = by("TblAudio", "id")
    for a in ("20004", "20005"):
        need(a in audio, f"TblAudio: sound '{a}' missing")
    for r in tb["TblTeach"]:
        need(r["script"] != "", f"TblTeach {r['key']}: empty script")
    return bad
