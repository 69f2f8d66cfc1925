#!/usr/bin/env python3
"""Generates the game's configuration tables.

    python3 tools/content/gen_tables.py [--out data] [--check]

Writes data/Tables (the standard economy), data/Tables01 (a gentler one) and
data/Tables02 (a harsher one): one JSON array per table, 60 files per folder,
with the same ids and schema in all three. Every row is checked against the
file format (schema.py) and every reference between tables is checked
(links.py) before anything is written. --check only compares the generated
text with the files on disk and fails when they differ.

Standard library only. Ids, curves and texts live here; the JSON is the
build output that ships with the game and is committed next to this script.
"""

import argparse
import json
import os
import sys
import textwrap

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import schema  # noqa: E402
import links  # noqa: E402
from texts import Texts  # noqa: E402
from screen_texts import PLAY_TIME_TASKS  # noqa: E402

# ----------------------------------------------------------------------------
# Enumerations (values as stored in the files)

TAG = dict(Common=1, Uncommon=2, Rare=4, Epic=8, Legend=16, Human=32, Mage=64, Demon=128,
           Unit=1024, Building=2048, Spell=4096, Boss=8192, Little=16384, MainTower=32768,
           AuxiliaryTower=65536, Tower=131072, Ground=262144, Air=524288, Summons=1048576,
           Ranged=2097152, DemonUnit=4194304, Wizzard=8388608, Obstacle=16777216,
           ZumaLittle=33554432, CanNotTarget=1073741824)
NORMAL_TOWER_TARGET = TAG["Boss"] + TAG["Little"] + TAG["ZumaLittle"]
NORMAL_BULLET_TARGET = NORMAL_TOWER_TARGET + TAG["Obstacle"]
QUALITY_BITS = [TAG["Common"], TAG["Uncommon"], TAG["Rare"], TAG["Epic"], TAG["Legend"]]

PROP = dict(None_=0, MoveSpeed=1, HPMax=2, HP=3, HPRecover=4, Attack=5, AttackRange=6, AttackInterval=7,
            AttackRate=8, AtkTargetNum=9, HealthSteal=10, SecondTargetDmgFactor=11, SearchRange=12,
            SkillCdRate=13, MissingRate=14, CritRate=15, CritDamageRate=16, ExtraBullet=17, Shield=18,
            WeakMonsterKillRate=19, ExtraTrajectory=20, ExtraHitTimes=21, ExtraDamageRange=22,
            ExtraRebound_Wall=23, ExtraRebound_Unit=24, ExtraRecover=25, Level=26, ReflectDmg=27, Count=28,
            BaseHp=29)

ITEM = dict(None_=0, Coin=1, Diamond=2, Essence=3, Exp=4, Fragment=5, TowerFragment=6, Activity=7,
            WeekActivity=8, Boom=9, IceBoom=10, Stamina=11, CarnivalActivity=12, Tower=13, Gem=14)

TASK = dict(ActivityAmount=0, DailyLogin=1, WatchAd=8, DailyPlayTime=9, KillMonster=10, BuyShop2=17, TowerUp=23,
            MergeFourth=24, LevelFinish=25, RefreshDailyShop=26, OpenTowerBox=27, CarnivalActivityAmount=28,
            CarnivalLoginDay=29, CarnivalGetCoin=30, CarnivalUseDiamond=31, CarnivalKillMonster=32,
            TalentLevelUp=33, CarnivalTowerUP=34, CarnivalBoxShopBuy=35, CarnivalDailyShopBuy=36,
            CarnivalLevelFinish=37, CarnivalBuyPower=38, CarnivalKillBoss=39, CarnivalWatchAd=40,
            EnterBattle=2, WipeAmount=11)

GACHA_TYPES = ["DropRate", "HP", "ChangedHPEvent_1", "ChangedHPEvent_2", "TowerAddHierarchyEvent",
               "TowerRandomAcquireEvent", "TowerPropertyEvent_50", "TowerPropertyEvent_40",
               "TowerPropertyEvent_30", "TowerRandomAcquireEvent_3_60", "TowerRandomAcquireEvent_4_60",
               "TowerNumberEvent_5_50", "TowerNumberEvent_0", "TowerCombineEvent",
               "RefreshThreeForOneEvent_20", "RefreshThreeForOneEvent_160", "OneHierarchyTowerPropertyEvent",
               "AddCrystalEvent", "SellAllTowerEvent", "TowerHierarchyNumberEvent_4",
               "AddIntensifyBulletberEvent_1", "AddIntensifyBulletberEvent_2", "TowerPropertyEventatk",
               "TowerPropertyEventatks", "TowerPropertyEventatk_1", "TowerPropertyEventatks_1"]
GT = {name: i for i, name in enumerate(GACHA_TYPES)}

CUR_NONE, CUR_EXP, CUR_COIN, CUR_TOKEN = -1, 0, 1, 2
PAY_COIN, PAY_DIAMOND, PAY_AD = 1, 2, 3

# Highest number of extra bullets the cards can give a battle: the
# AddIntensifyBulletberEvent_1 card adds one bullet, _2 adds two, and each may
# be picked once. The merge table holds a row for every count up to it.
MAX_EXTRA_BULLETS = 3
MERGE_LEVELS = 5  # merge levels 0..4 (five body layers per tower template)


def si(item, count):
    return {"id": item, "intValue": int(count)}


def cs(cur, count):
    return {"id": cur, "count": int(count)}


# ----------------------------------------------------------------------------
# Economy profiles of the three folders

PROFILES = {
    "Tables": dict(hp=1.0, crystals=1.0, rewards=1.0, lives=10, prices=1.0, stamina_cost=5, ad_crystal=1.0),
    "Tables01": dict(hp=0.85, crystals=1.2, rewards=1.25, lives=12, prices=0.8, stamina_cost=4, ad_crystal=1.2),
    "Tables02": dict(hp=1.2, crystals=0.9, rewards=0.85, lives=8, prices=1.2, stamina_cost=6, ad_crystal=0.9),
}


class Gen:
    def __init__(self, profile):
        self.p = profile
        self.t = Texts()
        self.tables = {}
        self._explosions = set()

    def r(self, value):
        """A reward amount scaled by the profile."""
        return max(1, int(round(value * self.p["rewards"])))

    def price(self, value):
        return max(1, int(round(value * self.p["prices"])))

    # ------------------------------------------------------------------ towers
    TOWERS = [
        # id, key, arch, race, quality index (0 Common..4 Legend), unlock type, unlock param,
        # gain tower, zh name, en name, zh desc, en desc, damage type, base atk, base range
        (1001, "Archer", "Archer", "Human", 0, 0, 0, False, "弓箭塔", "Archer Tower",
         "快速射出箭矢，稳定的单体输出。", "Looses arrows quickly: steady single-target damage.", 0, 24, 3.2),
        (1002, "Cannon", "Cannon", "Human", 1, 0, 0, False, "火炮塔", "Cannon Tower",
         "炮弹落地爆炸，伤害周围的敌人。", "Shells burst on impact and hurt every enemy around.", 0, 40, 3.0),
        (1003, "FireMage", "FireMage", "Mage", 0, 0, 0, False, "火焰法师", "Fire Mage",
         "火球点燃敌人，持续灼烧。", "Fireballs set enemies alight and keep burning.", 2, 28, 3.0),
        (1006, "Poison", "Poison", "Demon", 0, 0, 0, False, "毒雾魔像", "Poison Fiend",
         "喷吐毒雾，使敌人中毒。", "Spits venom that poisons every enemy it touches.", 3, 20, 2.8),
        (1004, "IceMage", "IceMage", "Mage", 1, 1, 2, False, "冰霜法师", "Frost Mage",
         "寒冰弹减缓敌人的移动。", "Frost bolts slow enemies down.", 1, 26, 3.2),
        (1101, "Banner", "Banner", "Human", 2, 1, 3, True, "战旗塔", "War Banner",
         "不直接攻击，强化相邻的防御塔。", "Does not attack; strengthens the towers beside it.", 0, 0, 2.0),
        (1005, "Lightning", "Lightning", "Mage", 2, 1, 5, False, "雷电塔", "Lightning Spire",
         "蓄满能量后释放贯穿的雷光。", "Charges up and releases a piercing bolt of lightning.", 0, 60, 3.6),
        (1007, "Shadow", "Shadow", "Demon", 2, 1, 8, False, "暗影刺客", "Shadow Stalker",
         "暗影飞刃可以穿透多个敌人。", "Shadow blades pierce through several enemies.", 0, 45, 3.4),
        (1102, "Totem", "Totem", "Demon", 3, 1, 12, True, "血祭图腾", "Blood Totem",
         "不直接攻击，让相邻防御塔的子弹附带额外效果。", "Does not attack; gives the bullets of the towers beside it an extra effect.",
         0, 0, 2.0),
        (1008, "Dragon", "Dragon", "Demon", 3, 2, 60, False, "炎龙", "Fire Drake",
         "喷吐烈焰，点燃一片区域。", "Breathes fire over a wide area.", 2, 80, 3.4),
        (1009, "Holy", "Holy", "Human", 4, 2, 70, False, "圣光塔", "Holy Beacon",
         "圣光审判，对首领造成巨大伤害。", "Holy judgement that deals heavy damage to bosses.", 0, 120, 4.0),
    ]

    def tower_rows(self):
        return [dict(zip(["id", "key", "arch", "race", "q", "ut", "up", "gain", "zh", "en", "zhd", "end",
                          "dmg", "atk", "range"], t)) for t in self.TOWERS]

    # Fourth-merge variants of an attacking tower (position = sub-level).
    VARIANTS = [
        ("None", 0, 1, "强攻", "Onslaught", "第四阶形态：攻击力提升。", "Fourth form: raises attack."),
        ("Choice", 2, 3, "连发", "Barrage", "第四阶形态：额外发射子弹。", "Fourth form: fires extra bullets."),
        ("Level5Merge", 3, 5, "觉醒", "Awakening", "解锁与辅助塔的第五阶合成。",
         "Unlocks the fifth merge with a support tower."),
    ]

    def build_towers(self):
        t = self.t
        towers, units, ups, fourth, combine, groups, bulletsx, items = [], [], [], [], [], [], [], []
        gain_ids = [tw["id"] for tw in self.tower_rows() if tw["gain"]]
        for n, tw in enumerate(self.tower_rows()):
            tid, arch = tw["id"], tw["arch"]
            name_key, desc_key = f"Tower_Name_{tid}", f"Tower_Desc_{tid}"
            t.add(name_key, tw["zh"], tw["en"])
            t.add(desc_key, tw["zhd"], tw["end"])
            if tw["ut"] == 1:
                tip = "TowerUnlock_Level"
            elif tw["ut"] == 2:
                tip = "TowerUnlock_Active"
            else:
                tip = "TowerUnlock_None"
            piece = f"IP0{tid}"
            q = tw["q"]
            variants = [self.VARIANTS[2]] if tw["gain"] else self.VARIANTS
            append = [] if tw["gain"] else [gain_ids[(n + k) % len(gain_ids)] for k in range(len(variants))]
            towers.append({
                "id": tid, "name": name_key, "desc": desc_key,
                "resPath": f"TowerCard/Tower_{tid}.png", "layoutPath": f"TowerLayout/Layout_{tid}.png",
                "unlockType": tw["ut"], "unlockTip": tip, "unlockParam": tw["up"], "Quality": q + 1,
                "IsGainTower": tw["gain"], "AppendTowerIDList": append,
                "expendCount": 100 + 25 * q,
                "overflowFactor": 0.2 if tw["gain"] else 0.15, "recycleFactor": 0.5,
                "pieceId": piece, "unlockIcon": f"TowerUnlock/Icon_{tid}.png",
                "unlockBg": f"TowerUnlock/Bg_Quality{q + 1}.png", "IsBagDisplay": True})
            tag = QUALITY_BITS[q] + TAG[tw["race"]] + TAG["Building"] + TAG["Tower"] + \
                (TAG["AuxiliaryTower"] if tw["gain"] else TAG["MainTower"])
            units.append(self.unit(tid, f"Tower_{arch}", tag, tw["en"], atk=tw["atk"], atk_interval=1.0,
                                   hp=1000, speed=0, rng=tw["range"], coin=0,
                                   level_add=[[PROP["Attack"], 2.0]], buffs=[],
                                   action="Tower_Common", res=f"Units/Tower_{tid}.prefab", hp_bar=1.4))
            # Pieces and the tower item that unlocks an item-locked tower.
            t.add(f"Item_Name_{piece}", tw["zh"] + "碎片", tw["en"] + " Chip")
            t.add(f"Item_Desc_{piece}", f"用于升级{tw['zh']}。", f"Used to upgrade the {tw['en']}.")
            items.append(self.item(piece, ITEM["Fragment"], res=f"ItemIcon/Chip_{tid}.png",
                                   quality=q + 1, price=10 * (q + 1)))
            # Collection levels 1..10 (gain towers are not upgraded: one row).
            top = 1 if tw["gain"] else 10
            for lv in range(1, top + 1):
                rid = tid * 100 + lv
                if lv < top:
                    cost = [si("IN00001", self.price(200 * lv * lv + 300 * (q + 1))),
                            si(piece, 5 * lv + 5 * q)]
                else:
                    cost = []
                ups.append({"id": rid, "towerId": tid, "level": lv, "upgradeCost": cost,
                            "atkBonus": float(tw["atk"]) if lv == 1 else round(tw["atk"] * (0.12 + 0.02 * lv), 2),
                            "rangeBonus": float(tw["range"]) if lv == 1 else (0.1 if lv % 3 == 0 else 0.0),
                            "nextLevelId": rid + 1 if lv < top else 0})
            # Fourth-merge variants.
            for v, (func, func_id, unlock, zh, en, zhd, end) in enumerate(variants):
                fid = tid * 10 + v + 1
                t.add(f"FourthMerge_Desc_{fid}", f"{zh}：{zhd}", f"{en}: {end}")
                fourth.append({"id": fid, "towerId": tid, "desc": f"FourthMerge_Desc_{fid}",
                               "bgPath": f"FourthMerge/Bg_{tid}_{v}.png", "skillBGPath": f"FourthMerge/SkillBg_{v}.png",
                               "resPath": f"FourthMerge/Icon_{tid}_{v}.png", "UnlockFunc": func_id,
                               "unlockLevel": 1 if tw["gain"] else unlock})
            # Merge steps, their emitter groups and bullets.
            c, g, b = self.merge_steps(tw, len(variants))
            combine += c
            groups += g
            bulletsx += b
        return towers, units, ups, fourth, combine, groups, bulletsx, items

    COMMON_FACTOR = [0.0, 1.0, 2.6, 5.5, 11.0]
    EMITTERS_AT = [1, 1, 2, 2, 3]

    def merge_steps(self, tw, n_variants):
        tid, arch = tw["id"], tw["arch"]
        combine, groups, bullets = [], [], []
        made_bullets = set()
        for h in range(MERGE_LEVELS):
            subs = range(n_variants) if h >= 3 else [0]
            for s in subs:
                for b in range(MAX_EXTRA_BULLETS + 1):
                    factor = self.COMMON_FACTOR[h]
                    if h >= 3 and s == 0:
                        factor *= 1.15  # the Onslaught variant hits harder
                    row = {"TowerId": tid, "Hierarchy": h, "SubHierarchy": s, "AddBulletNumber": b,
                           "CommonFactor": round(factor, 3), "ResPath": f"Towers/Tower_{tid}_H{h}.prefab",
                           "EmitterGroupList": []}
                    if not tw["gain"]:
                        vs = f"_V{s}" if h >= 3 else ""
                        count = self.EMITTERS_AT[h] + b + (1 if h >= 3 and s == 1 else 0)
                        count = min(count, 6)
                        bullet = f"BX_{arch}_H{h}{vs}"
                        pattern = f"{arch}_H{h}{vs}"
                        gid = f"EG_{tid}_H{h}{vs}_B{b}"
                        groups.append(self.emitter_group(gid, tw, [(pattern, bullet, k) for k in range(count)]))
                        row["EmitterGroupList"].append({"groupId": gid, "groupIndex": 0})
                        if bullet not in made_bullets:
                            made_bullets.add(bullet)
                            bullets += self.tower_bullets(tw, bullet, h)
                        if h == 4:
                            # The top level adds a second group: a slower, heavier salvo.
                            sgid = f"EG_{tid}_H4{vs}_Salvo"
                            sbullet = f"BX_{arch}_Salvo"
                            if not any(x["id"] == sgid for x in groups):
                                groups.append(self.emitter_group(sgid, tw, [(f"{arch}_Salvo", sbullet, 0)],
                                                                 salvo=True))
                            if sbullet not in made_bullets:
                                made_bullets.add(sbullet)
                                bullets += self.tower_bullets(tw, sbullet, 4, salvo=True)
                            row["EmitterGroupList"].append({"groupId": sgid, "groupIndex": 1})
                    combine.append(row)
        return combine, groups, bullets

    def emitter_group(self, gid, tw, emitters, salvo=False):
        laser = tw["arch"] == "Lightning" and not salvo
        return {"id": gid, "AllowTargetTag": NORMAL_TOWER_TARGET, "charge": 1.0,
                "cost": 2.0 if laser else 0.0, "range": tw["range"],
                "searchMode": 3 if tw["arch"] in ("Cannon", "Holy") else 1,
                "searchMoment": 1 if laser else 2,
                "emitters": [{"EmitterId": p, "bulletId": bl, "slotIndex": k} for p, bl, k in emitters]}

    HIT = {"Archer": ("VFX_Hit_Arrow", []), "Cannon": ("VFX_Hit_Explosion", []),
           "FireMage": ("VFX_Hit_Fire", ["Buff_Burn"]), "IceMage": ("VFX_Hit_Ice", ["Buff_Slow"]),
           "Lightning": ("VFX_Hit_Lightning", ["Buff_Shock"]), "Poison": ("VFX_Hit_Poison", ["Buff_Poison"]),
           "Shadow": ("VFX_Hit_Shadow", []), "Dragon": ("VFX_Hit_Fire", ["Buff_Burn"]),
           "Holy": ("VFX_Hit_Holy", [])}

    def tower_bullets(self, tw, bid, h, salvo=False):
        arch = tw["arch"]
        vfx, hit_buffs = self.HIT[arch]
        hit_times = 1
        if arch == "Shadow":
            hit_times = 2 + h // 2
        if arch == "Lightning":
            hit_times = 0
        death, death_pattern = "", ""
        out = []
        if arch in ("Cannon", "Dragon") or salvo:
            death = f"BX_{arch}_Explosion"
            death_pattern = "Explode_Once"
        row = {"id": bid, "name": f"{tw['en']} bullet L{h}", "hitTimes": hit_times,
               "DeathCreateBullet": death, "CreateBulletEmitterConfig": death_pattern, "HitBuff": hit_buffs,
               "AllowTargetTag": NORMAL_BULLET_TARGET, "radius": 0.25 + 0.05 * h, "width": 0.5, "height": 0.5,
               "ModelScale": 1.0 + 0.1 * h, "damageFactor": 2.5 if salvo else 1.0,
               "damageCD": 0.2 if arch == "Lightning" else 0.5,
               "resPath": f"Bullets/Bullet_{arch}_{'Salvo' if salvo else h}.prefab",
               "BirthVFX": f"Effects/Muzzle_{arch}.prefab", "HitVFX": vfx, "OpenVFX": "",
               "DeathVFX": f"Effects/Death_{arch}.prefab" if death else "",
               "FireSound": f"SFX/SFX_Fire_{arch}.mp3", "HitSound": f"SFX/SFX_Hit_{arch}.mp3",
               "DamageType": tw["dmg"]}
        out.append(row)
        if death and not self._have_explosion(death):
            out.append({"id": death, "name": f"{tw['en']} explosion", "hitTimes": 0, "DeathCreateBullet": "",
                        "CreateBulletEmitterConfig": "", "HitBuff": hit_buffs, "AllowTargetTag": NORMAL_BULLET_TARGET,
                        "radius": 1.2, "width": 1.0, "height": 1.0, "ModelScale": 1.0, "damageFactor": 0.6,
                        "damageCD": 10.0, "resPath": f"Bullets/Explosion_{arch}.prefab", "BirthVFX": "",
                        "HitVFX": "VFX_Hit_Explosion", "OpenVFX": "", "DeathVFX": "",
                        "FireSound": "SFX/SFX_Explosion.mp3", "HitSound": "", "DamageType": tw["dmg"]})
        return out

    def _have_explosion(self, bid):
        if bid in self._explosions:
            return True
        self._explosions.add(bid)
        return False

    # ------------------------------------------------------------------ units
    def unit(self, uid, key, tag, name, atk=0, atk_interval=1.0, hp=100, speed=1.0, rng=0.0, coin=0,
             level_add=None, buffs=None, action="Monster_Common", res="", hp_bar=1.2, skills=None, recover=0.0):
        return {"id": uid, "key": key, "tag": tag, "name": name, "atk": int(atk), "atkInterval": float(atk_interval),
                "hpMax": int(hp), "moveSpeed": float(speed), "atkRange": float(rng), "recover": float(recover),
                "lifeSteal": 0.0, "targetNum": 1, "secondTargetDmgFactor": 0.5, "originLevel": 0,
                "levelAddProperties": level_add or [], "exp": 0, "coin": int(coin), "atkDelay": 0.0,
                "hpBarHeight": float(hp_bar), "hpBarLen": 1.0, "bullets": [], "buffs": buffs or [],
                "actionGroup": action, "skills": skills or [],
                "deadVFXPath": "Effects/Death_Monster.prefab" if "Tower" not in key else "",
                "resPath": res}

    MONSTERS = [
        # id, key, zh, en, hp, speed, crystals, buffs, skills
        (2001, "Monster_Slime", "史莱姆", "Slime", 60, 1.2, 5, [], []),
        (2002, "Monster_Goblin", "哥布林", "Goblin", 90, 1.6, 8, [], []),
        (2003, "Monster_Bat", "蝙蝠", "Bat", 50, 2.2, 4, [], []),
        (2004, "Monster_Wolf", "恶狼", "Wolf", 120, 2.0, 9, ["Buff_Swift"], []),
        (2005, "Monster_Skeleton", "骷髅兵", "Skeleton", 150, 1.4, 10, [], []),
        (2006, "Monster_Orc", "兽人", "Orc", 220, 1.0, 14, [], []),
        (2007, "Monster_Shaman", "萨满", "Shaman", 180, 1.2, 15, ["Buff_Regen"], ["Skill_ShamanHeal"]),
        (2008, "Monster_Golem", "石魔像", "Golem", 520, 0.7, 25, [], []),
        (2901, "Boss_OrcKing", "兽人王", "Orc King", 5000, 0.6, 150, ["Buff_BossArmor"], ["Skill_BossStomp"]),
        (2902, "Boss_DragonLord", "龙王", "Dragon Lord", 14000, 0.55, 300, ["Buff_BossArmor"],
         ["Skill_BossStomp", "Skill_Summon"]),
    ]
    CHAIN_HEAD = (3001, "Zuma_Head_Snake", "蛇首", "Serpent Head")
    CHAIN_BODIES = [(3101, "Zuma_Body_Green", "绿鳞节", "Green Segment", 80, 4),
                    (3102, "Zuma_Body_Red", "赤鳞节", "Red Segment", 160, 6),
                    (3103, "Zuma_Body_Armored", "铁甲节", "Armoured Segment", 320, 8)]
    OBSTACLES = [
        # id, key, zh, en, hp, clean mode, birth?, weights, crystals
        (8001, "Obstacle_Rock", "岩石", "Rock", 300, 2, False, [1.0, 0.0, 0.0], [20, 41]),
        (8002, "Obstacle_Crate", "木箱", "Crate", 200, 2, False, [0.5, 0.3, 0.2], [30, 61]),
        (8003, "Obstacle_Treasure", "宝箱", "Treasure Chest", 1, 1, False, [0.0, 0.6, 0.4], [0, 0]),
        (8004, "Obstacle_Barrel", "魔法桶", "Magic Barrel", 400, 2, False, [0.0, 0.0, 1.0], [0, 0]),
        (8005, "Obstacle_Stump", "树桩", "Tree Stump", 600, 0, False, [1.0, 0.0, 0.0], [40, 81]),
        (8006, "Obstacle_IceBlock", "冰块", "Ice Block", 900, 2, False, [0.6, 0.4, 0.0], [50, 101]),
    ]

    def build_units(self):
        t = self.t
        units, rewards = [], []
        for uid, key, zh, en, hp, speed, coin, buffs, skills in self.MONSTERS:
            boss = key.startswith("Boss")
            tag = TAG["Boss"] if boss else TAG["Little"]
            t.add(f"Unit_Name_{uid}", zh, en)
            units.append(self.unit(uid, key, tag, en, atk=1, hp=hp, speed=speed, coin=coin,
                                   level_add=[[PROP["HPMax"], hp * 0.1]], buffs=buffs, skills=skills,
                                   action="Boss_Common" if boss else "Monster_Common",
                                   res=f"Units/{key}.prefab", hp_bar=0.85 if boss else 1.2))
            if boss:
                rewards.append({"ObstacleID": uid, "BirthORDeath": False, "CleanMode": 2,
                                "WeightList": [0.0, 0.0, 1.0], "CrystalNumber": [0, 0], "TowerIDWeight": []})
        uid, key, zh, en = self.CHAIN_HEAD
        t.add(f"Unit_Name_{uid}", zh, en)
        units.append(self.unit(uid, key, TAG["CanNotTarget"] + TAG["Boss"], en, atk=1, hp=1, speed=1.0, coin=0,
                               buffs=["Buff_ChainHead"], action="Zuma_Head", res=f"Units/{key}.prefab", hp_bar=1.6))
        for uid, key, zh, en, hp, coin in self.CHAIN_BODIES:
            t.add(f"Unit_Name_{uid}", zh, en)
            units.append(self.unit(uid, key, TAG["ZumaLittle"], en, atk=1, hp=hp, speed=1.0, coin=coin,
                                   level_add=[[PROP["HPMax"], hp * 0.1]], action="Zuma_Body",
                                   res=f"Units/{key}.prefab", hp_bar=1.0))
        for uid, key, zh, en, hp, mode, birth, weights, crystals in self.OBSTACLES:
            t.add(f"Unit_Name_{uid}", zh, en)
            units.append(self.unit(uid, key, TAG["Obstacle"], en, hp=hp, speed=0.0, coin=0, action="Obstacle_Common",
                                   res=f"Units/{key}.prefab", hp_bar=0.62))
            rewards.append({"ObstacleID": uid, "BirthORDeath": birth, "CleanMode": mode,
                            "WeightList": weights, "CrystalNumber": [int(c * self.p["crystals"]) for c in crystals],
                            "TowerIDWeight": [1.0, 1.0, 1.0]})
        units.append(self.unit(9001, "SourceWheel_01", TAG["Building"], "Source Wheel", hp=1, speed=0.0,
                               action="Gear_Source", res="Units/SourceWheel_01.prefab"))
        units.append(self.unit(9101, "SourceAxis_01", TAG["Building"], "Source Axis", hp=1, speed=0.0,
                               action="Gear_Axis", res="Units/SourceAxis_01.prefab"))
        t.add("Unit_Name_9001", "动力齿轮", "Source Wheel")
        t.add("Unit_Name_9101", "动力转轴", "Source Axis")
        return units, rewards

    # ------------------------------------------------------------------ levels
    CHAPTER_POOLS = {
        # weakest first: early waves draw from the front, late waves from the back
        1: ["Monster_Bat", "Monster_Slime", "Monster_Goblin", "Monster_Wolf", "Monster_Skeleton", "Monster_Orc"],
        2: ["Monster_Bat", "Monster_Goblin", "Monster_Wolf", "Monster_Skeleton", "Monster_Shaman", "Monster_Orc",
            "Monster_Golem"],
    }
    LEVELS = 20

    # A new player who buys the cheapest towers beside the wheels, merges and
    # takes a card at each pick, and never watches an advertisement, wins
    # every level (the level benchmark and the balance test play them all).
    # Level 1, a new player's first battle with its lessons, wave by wave:
    # its groups as (monster, number, seconds between members, delay after the
    # wave's start). Slow slimes that every tower can hit first (the bats of
    # the next levels outrun the fire mage's and the poison fiend's shots),
    # then goblins beside them, which pay more.
    LEVEL_ONE_WAVES = [
        [("Monster_Slime", 6, 2.0, 0.0)],
        [("Monster_Slime", 8, 1.8, 0.0)],
        [("Monster_Slime", 8, 1.6, 0.0), ("Monster_Goblin", 4, 1.6, 4.0)],
        [("Monster_Slime", 10, 1.5, 0.0), ("Monster_Goblin", 5, 1.5, 4.0)],
        [("Monster_Slime", 10, 1.4, 0.0), ("Monster_Goblin", 6, 1.4, 4.0)],
        [("Monster_Slime", 12, 1.3, 0.0), ("Monster_Goblin", 8, 1.3, 4.0)],
    ]

    def group_size(self, L, w, d, g, chapter):
        """A group's monsters before the weight of its monster (level 1 lists
        its own): the first waves are small (about one monster for each tower
        the starting crystals buy) and grow with the towers the kills pay for."""
        return 1.5 + 0.12 * L + 0.45 * w + (0.5 if chapter == 2 else 0) + g

    # The two numbers that set each level's difficulty (index = level): the
    # hit-point multiple of its monsters (before the profile), which never
    # falls from one level to the next (the content validator checks it), and
    # the starting crystals (before the profile), tuned with the level
    # benchmark so that the margin a new player has shrinks along each
    # chapter. The margin is the multiple of the level's hit points the
    # benchmark's scripted player could take and still win (median of the
    # seeds 1..5; `LEVEL_SIM_HEADROOM=1 LEVEL_SIM_SEEDS=1-5 level_sim_bench`
    # prints it): about x4 for level 1, the first battle of a new player
    # (its hit points set it), from about x3.6 at level 2 down to x1.9 at
    # level 10, and from x2.8 at level 11 down to x1.7 at level 20, with no
    # seed below x1.4 (the benchmark's per-level lines show the hit points
    # each level sends rising along the chapter). Where a few crystals
    # more or less change how many towers the first wave meets (level 2),
    # the crystals keep a step above the edge.
    LEVEL_HP = [None,
                1.45, 3.25, 3.25, 3.50, 3.75, 4.00, 4.25, 4.50, 4.75, 5.00,
                5.00, 5.12, 5.24, 5.36, 5.48, 5.60, 6.60, 6.90, 7.40, 8.40]
    LEVEL_CRYSTALS = [None,
                      520, 330, 370, 780, 490, 1150, 750, 1130, 760, 1250,
                      2670, 1370, 1130, 860, 1860, 2290, 1750, 1620, 1580, 1250]

    def hp_growth(self, L, chapter):
        """The level's monster hit-point factor before the profile."""
        return self.LEVEL_HP[L] - 1.0

    def start_crystals(self, L):
        """The level's starting crystals before the profile."""
        return self.LEVEL_CRYSTALS[L]

    def level_roads(self, level):
        return 1 if level <= 5 else 2

    def build_levels(self):
        t = self.t
        passes, waves, groups, levels, level_waves, boxes = [], [], [], [], [], []
        obstacle_ids = [o[0] for o in self.OBSTACLES]
        for L in range(1, self.LEVELS + 1):
            chapter = 1 if L <= 10 else 2
            n_waves = min(12, 6 + L // 3)
            roads = self.level_roads(L)
            pool = self.CHAPTER_POOLS[chapter]
            unlocked = pool[:min(len(pool), 2 + (L - 1) % 10 // 2 + (1 if chapter == 2 else 0))]
            wave_ids, level_wave_keys = [], []
            for w in range(n_waves):
                wid = L * 100 + w + 1
                wave_ids.append(wid)
                last = w == n_waves - 1
                boss_wave = last and L % 5 == 0
                d = L + w * 0.7 + (2 if chapter == 2 else 0)
                group_ids, unit_list = [], []
                n_groups = 1 + (1 if w >= 2 else 0) + (1 if d > 14 else 0)
                if L == 1:
                    n_groups = len(self.LEVEL_ONE_WAVES[w])
                for g in range(n_groups):
                    gid = L * 10000 + (w + 1) * 100 + g + 1
                    group_ids.append(gid)
                    if L == 1:
                        monster, number, interval, delay = self.LEVEL_ONE_WAVES[w][g]
                        groups.append(self.group(gid, 0, delay, [], [], monster, interval, number))
                        unit_list.append({"id": monster, "intValue1": number, "intValue2": 1})
                        continue
                    base = w * len(unlocked) // n_waves
                    monster = unlocked[(base + g) % len(unlocked)]
                    # Tougher monsters come in smaller groups.
                    hp = next(m[4] for m in self.MONSTERS if m[1] == monster)
                    weight = min(1.3, max(0.35, (90.0 / hp) ** 0.5))
                    # Fast monsters slip past young towers: smaller groups of them.
                    speed = next(m[5] for m in self.MONSTERS if m[1] == monster)
                    weight = min(1.3, max(0.35, weight * (1.4 / speed)))
                    number = max(3, int(self.group_size(L, w, d, g, chapter) * weight))
                    interval = round(max(0.45, 1.5 - 0.035 * d), 2)
                    groups.append(self.group(gid, g % roads, 0.0 if g == 0 else round(3.0 + g, 1), [], [],
                                             monster, interval, number))
                    unit_list.append({"id": monster, "intValue1": number, "intValue2": 1 + L // 4})
                # Chains from level 3 on, every third wave; longer and tougher later.
                if L >= 3 and w % 3 == 2 and not boss_wave:
                    gid = L * 10000 + (w + 1) * 100 + 50
                    group_ids.append(gid)
                    bodies = [b[1] for b in self.CHAIN_BODIES][:1 + (L >= 8) + (L >= 14)]
                    # Short chains in a level's first waves, longer ones later.
                    counts = [2 + L // 6 + w // 3 - k * 2 for k in range(len(bodies))]
                    counts = [max(2, c) for c in counts]
                    groups.append(self.group(gid, (w // 3) % roads, 2.0, bodies, counts, self.CHAIN_HEAD[1],
                                             0.65, 1 + (L >= 12)))
                    unit_list.append({"id": self.CHAIN_HEAD[1], "intValue1": sum(counts), "intValue2": 1})
                if boss_wave:
                    gid = L * 10000 + (w + 1) * 100 + 90
                    group_ids.append(gid)
                    boss = "Boss_OrcKing" if L in (5, 10, 15) else "Boss_DragonLord"
                    groups.append(self.group(gid, 0, 6.0, [], [], boss, 1.0, 1 if L < 15 else 2))
                    unit_list.append({"id": boss, "intValue1": 1, "intValue2": 1})
                obst, times, durs = [], [], []
                if w % 3 == 1:
                    obst.append(obstacle_ids[(L + w) % len(obstacle_ids)])
                    times.append(4.0)
                    durs.append(25.0 if obst[-1] == 8003 else 0.0)
                if L >= 6 and w % 4 == 3:
                    obst.append(obstacle_ids[(L * 3 + w) % len(obstacle_ids)])
                    times.append(10.0)
                    durs.append(25.0 if obst[-1] == 8003 else 0.0)
                waves.append({"id": wid, "Count": True, "ShowGacha": 1 if (w >= 1 and w % 2 == 1) or boss_wave else 0,
                              "RestartMode": 2 if boss_wave else 1, "Interval": 4.0 if w == 0 else 2.0,
                              "AcquiredCarryUnlockTower": L <= 3 and w == 2,
                              "AcquiredLockTower": L in (4, 9, 14) and w == 3,
                              "ObstacleIds": obst, "ObstacleDisplayTime": times, "ObstacleDuration": durs,
                              "ADUIStartTime": 30.0, "ADUIDisplayTime": 15.0,
                              "ADUICrystalNumber": int(round((60 + 12 * L) * self.p["ad_crystal"])),
                              "Groups": group_ids, "WaveTip": "Anim_BossWarning" if boss_wave else ""})
                lw = f"LW_{L}_{w + 1}"
                level_wave_keys.append(lw)
                level_waves.append({"id": lw, "gachaRelicCount": 0, "gachaCardCount": 3 if boss_wave else 1,
                                    "group": group_ids, "totalValue": sum(u["intValue1"] for u in unit_list),
                                    "unitLevel": 1 + L // 4, "unitList": unit_list})
            hp_factor = self.hp_growth(L, chapter)
            hp_factor = round((1.0 + hp_factor) * self.p["hp"] - 1.0, 3)
            hard = L % 5 == 0
            tip = f"Pass_PowerTip_{L}" if hard else ""
            if hard:
                t.add(tip, f"推荐战力：{L * 150}", f"Recommended power: {L * 150}")
            passes.append({"id": L, "HPFactor": hp_factor, "MapID": f"Maps/Map_C{chapter:02d}_{L:02d}.prefab",
                           "CrystalNumber": int(round(self.start_crystals(L) * self.p["crystals"])),
                           "WaveIDArray": wave_ids, "CoinCount": self.r(20 + 5 * L), "GamCount": self.r(1 + L // 5),
                           "Drop": [si("DROP_PASS_C1" if chapter == 1 else "DROP_PASS_C2", 1)],
                           "lvImage": 1 + (L - 1) % 3, "SeeADBuyMaxCount": 3, "PowerTips": tip})
            t.add(f"Level_Name_{L}", f"第{L}关", f"Level {L}")
            levels.append({"id": L, "lvName": f"Level_Name_{L}", "LoseCount": self.p["lives"],
                           "waveList": level_wave_keys, "expFactor": 1.0, "coinFactor": 1.0, "canGetExp": "1",
                           "canGetCoin": "1", "icon": f"LevelIcon/Level_{L:02d}.png", "charaName": "",
                           "bg": f"BattleBg/BG_Chapter{chapter:02d}.png",
                           "nineSliced": f"BattleBg/Frame_Chapter{chapter:02d}.png", "gridColor": "#FFFFFF80",
                           "lvImage": f"LevelImage/Level_{L:02d}.png"})
            for k in range(1, 4):
                rewards = [si("IN00001", self.r(150 * L * k))]
                if k >= 2:
                    rewards.append(si("IN00002", self.r(10 * k + 2 * L)))
                if k == 3:
                    rewards.append(si("IB00001" if chapter == 1 else "IB00002", 1 + L // 10))
                boxes.append({"id": 3 * L - 3 + k, "condition": [1, 2, 3][k - 1], "rewards": rewards})
        self.keep_difficulty_rising(passes, waves, groups, level_waves)
        return passes, waves, groups, levels, level_waves, boxes

    def keep_difficulty_rising(self, passes, waves, groups, level_waves):
        """A level never sends far fewer hit points than the one before (a
        boss level's boss would leave the next level below it): the plain
        groups of its second half of waves grow until it sends at least 92 %
        of the level before."""
        hp = {m[1]: m[4] for m in self.MONSTERS}
        hp.update({b[1]: b[4] for b in self.CHAIN_BODIES})
        by_group = {g["id"]: g for g in groups}
        by_wave = {w["id"]: w for w in waves}
        units = {lw["group"][k]: (lw, k) for lw in level_waves for k in range(len(lw["group"]))}

        def total(p):
            t = 0.0
            for wid in p["WaveIDArray"]:
                for gid in by_wave[wid]["Groups"]:
                    g = by_group[gid]
                    if g["ZumaMonsterList"]:
                        t += g["Number"] * sum(n * hp[m] for m, n in zip(g["ZumaMonsterList"], g["ZumaNumberList"]))
                    else:
                        t += g["Number"] * hp.get(g["MonsterId"], 0)
            return t * (1.0 + p["HPFactor"])

        prev = None
        for p in passes:
            plain = [by_group[gid] for wid in p["WaveIDArray"][len(p["WaveIDArray"]) // 2:]
                     for gid in by_wave[wid]["Groups"]
                     if not by_group[gid]["ZumaMonsterList"] and not by_group[gid]["MonsterId"].startswith("Boss")]
            while prev is not None and plain and total(p) < 0.92 * prev:
                for g in plain:
                    g["Number"] += 1
                    lw, k = units[g["id"]]
                    lw["unitList"][k]["intValue1"] = g["Number"]
                    lw["totalValue"] = sum(u["intValue1"] for u in lw["unitList"])
            prev = total(p)

    def group(self, gid, path, delay, zuma_list, zuma_counts, monster, interval, number):
        return {"id": gid, "Path": path, "RefreshCondition": 0, "Delay": float(delay),
                "ZumaMonsterId": zuma_list[0] if zuma_list else "", "ZumaNumber": sum(zuma_counts),
                "ZumaMonsterList": zuma_list, "ZumaNumberList": zuma_counts, "MonsterId": monster,
                "Interval": float(interval), "Number": int(number)}

    # ------------------------------------------------------------------ items and drops
    def item(self, iid, itype, res, quality=1, drop="", tower=0, price=0, icon=""):
        return {"id": iid, "name": f"Item_Name_{iid}", "description": f"Item_Desc_{iid}",
                "itemQuality": quality, "itemType": itype, "dropId": drop, "TowerId": tower,
                "pickupBeforeWin": False, "buffId": [], "resPath": res,
                "qualityPath": f"ItemQuality/Quality_{quality}.png", "icon": icon, "Price": price, "shake": False}

    def build_items(self, piece_items):
        t = self.t
        base = [
            ("IN00001", ITEM["Coin"], 1, "金币", "Coins", "通用货币，用于升级防御塔。", "Common currency for tower upgrades."),
            ("IN00002", ITEM["Diamond"], 4, "钻石", "Diamonds", "珍贵的货币，可在商店购买物品。", "Precious currency for the shop."),
            ("IN00003", ITEM["Essence"], 3, "精粹", "Essence", "提炼自战斗的精粹。", "Essence distilled from battle."),
            ("IN00004", ITEM["Exp"], 2, "经验", "Experience", "提升玩家等级。", "Raises the player level."),
            ("IN00006", ITEM["Gem"], 4, "宝石", "Gems", "用于解锁天赋树。", "Unlocks talent-tree nodes."),
            ("IA00001", ITEM["Activity"], 2, "日活跃度", "Daily Activity", "完成每日任务获得。", "Earned by daily tasks."),
            ("IA00002", ITEM["WeekActivity"], 3, "周活跃度", "Weekly Activity", "完成每周任务获得。", "Earned by weekly tasks."),
            ("IA00003", ITEM["Stamina"], 2, "体力", "Stamina", "开始关卡需要消耗体力。", "Spent to start a level."),
            ("IA00004", ITEM["CarnivalActivity"], 3, "狂欢积分", "Carnival Points", "七日狂欢活动积分。", "Points of the seven-day event."),
            ("IT00010", ITEM["Boom"], 3, "地雷", "Mine", "在道路上放置一枚地雷。", "Places a mine on a road."),
            ("IT00011", ITEM["IceBoom"], 3, "冰冻", "Freeze", "冻结时间，怪物停止前进。", "Freezes time: monsters stop."),
            ("IK00001", ITEM["None_"], 3, "芯片钥匙", "Chip Key", "打开芯片宝箱。", "Opens the chip box."),
            ("IK00002", ITEM["None_"], 4, "高级钥匙", "Grand Key", "打开高级宝箱。", "Opens the grand box."),
        ]
        rows = []
        for iid, itype, q, zh, en, zhd, end in base:
            t.add(f"Item_Name_{iid}", zh, en)
            t.add(f"Item_Desc_{iid}", zhd, end)
            rows.append(self.item(iid, itype, f"ItemIcon/{iid}.png", quality=q,
                                  icon=f"ItemIcon/{iid}_Key.png" if iid.startswith("IK") else ""))
        # Level reward boxes: each stands for draws from a piece pool.
        for iid, drop, q, zh, en in [("IB00001", "DROP_BOX_CHAPTER1", 3, "碎片宝箱", "Chip Chest"),
                                     ("IB00002", "DROP_BOX_CHAPTER2", 4, "高级碎片宝箱", "Grand Chip Chest")]:
            t.add(f"Item_Name_{iid}", zh, en)
            t.add(f"Item_Desc_{iid}", "打开后获得已拥有防御塔的碎片。", "Opens into chips of towers you own.")
            rows.append(self.item(iid, ITEM["None_"], f"ItemIcon/{iid}.png", quality=q, drop=drop))
        rows += piece_items
        # Tower items last: the item-locked towers are granted by these.
        for tw in self.tower_rows():
            iid = f"IW0{tw['id']}"
            t.add(f"Item_Name_{iid}", tw["zh"], tw["en"])
            t.add(f"Item_Desc_{iid}", f"获得后解锁{tw['zh']}。", f"Unlocks the {tw['en']}.")
            rows.append(self.item(iid, ITEM["Tower"], f"TowerCard/Tower_{tw['id']}.png",
                                  quality=tw["q"] + 1, tower=tw["id"]))
        return rows

    def build_drops(self):
        towers = self.tower_rows()
        start = [f"IP0{tw['id']}" for tw in towers if tw["ut"] == 0]
        rest = [f"IP0{tw['id']}" for tw in towers if tw["ut"] != 0]

        def piece_pool(start_w, rest_w):
            return start + rest, [start_w] * len(start) + [rest_w] * len(rest)

        drops = []
        for did, (pool, weights) in [
            ("DROP_PASS_C1", piece_pool(10, 3)), ("DROP_PASS_C2", piece_pool(8, 5)),
            ("DROP_BOX_CHAPTER1", piece_pool(10, 4)), ("DROP_BOX_CHAPTER2", piece_pool(8, 6)),
            ("DROP_ONLINE", piece_pool(10, 2)),
            ("DROP_BOX_LV1", piece_pool(12, 2)), ("DROP_BOX_LV2", piece_pool(10, 3)),
            ("DROP_BOX_LV3", piece_pool(9, 4)), ("DROP_BOX_LV4", piece_pool(8, 5)),
            ("DROP_BOX_LV5", piece_pool(7, 6)),
        ]:
            drops.append({"id": did, "pool": pool, "weights": weights})
        # Goods of the daily and gold shops (plain draws, any item).
        drops += [
            {"id": "DROP_SHOP_COIN", "pool": ["IN00001"], "weights": [1]},
            {"id": "DROP_SHOP_DIAMOND", "pool": ["IN00002"], "weights": [1]},
            {"id": "DROP_SHOP_STAMINA", "pool": ["IA00003"], "weights": [1]},
            {"id": "DROP_SHOP_TOOLS", "pool": ["IT00010", "IT00011"], "weights": [1, 1]},
            {"id": "DROP_SHOP_KEY", "pool": ["IK00001", "IK00002"], "weights": [4, 1]},
            {"id": "DROP_SHOP_PIECE", "pool": start + rest, "weights": [5] * len(start) + [2] * len(rest)},
            {"id": "DROP_SHOP_RARE_PIECE", "pool": rest, "weights": [1] * len(rest)},
            {"id": "DROP_SHOP_GEM", "pool": ["IN00006"], "weights": [1]},
        ]
        return drops

    # ------------------------------------------------------------------ battle cards and buffs
    # n, level, type, zh name, en name, zh desc, en desc
    GACHA_CARDS = [
        (1, 0, "TowerPropertyEventatk", "锋利箭头", "Sharp Tips", "所有防御塔攻击力+10%。", "All towers: attack +10%."),
        (2, 0, "TowerPropertyEventatks", "迅捷之风", "Swift Wind", "所有防御塔攻击速度+10%。", "All towers: attack speed +10%."),
        (3, 0, "AddCrystalEvent", "水晶补给", "Crystal Supply", "立即获得150水晶。", "Gain 150 crystals at once."),
        (4, 1, "ChangedHPEvent_1", "坚守阵地", "Hold the Line", "每失去1点生命，获得60水晶。", "Gain 60 crystals for every life lost."),
        (5, 1, "TowerAddHierarchyEvent", "紧急强化", "Field Upgrade", "随机一座防御塔提升1级合成等级。", "A random tower gains one merge level."),
        (6, 0, "HP", "加固城墙", "Reinforced Walls", "生命+2。", "Lives +2."),
        (7, 0, "TowerPropertyEvent_30", "新兵训练", "Recruit Drill", "1级防御塔攻击力+30%。", "Level-1 towers: attack +30%."),
        (8, 1, "TowerPropertyEvent_40", "老兵经验", "Veterans", "2级和3级防御塔攻击力+40%。", "Level-2 and level-3 towers: attack +40%."),
        (9, 1, "TowerNumberEvent_5_50", "以少胜多", "Few Against Many", "场上防御塔少于5座时，攻击力+50%。", "While fewer than 5 towers stand: attack +50%."),
        (10, 1, "TowerNumberEvent_0", "阵地扩张", "Wider Front", "场上每有防御塔，攻击范围+10%。", "While any tower stands: attack range +10%."),
        (11, 1, "RefreshThreeForOneEvent_20", "再来一次", "One More Pick", "立即进行一次额外的三选一。", "Make an extra three-for-one pick at once."),
        (12, 2, "TowerRandomAcquireEvent", "援军到来", "Reinforcements", "获得一座随机的携带防御塔。", "Gain a random carried tower."),
        (13, 2, "TowerCombineEvent", "幸运合成", "Lucky Merge", "合成时有20%概率额外提升1级。", "Merges have a 20% chance to gain one more level."),
        (14, 2, "TowerPropertyEvent_50", "精英部队", "Elite Corps", "4级防御塔攻击力+50%。", "Level-4 towers: attack +50%."),
        (15, 2, "TowerRandomAcquireEvent_3_60", "精锐支援", "Elite Support", "60%概率获得一座3级防御塔。", "60% chance to gain a level-3 tower."),
        (16, 2, "OneHierarchyTowerPropertyEvent", "人海战术", "Human Wave", "1级防御塔多于其他等级时，1级防御塔攻击力+60%。",
         "While level-1 towers outnumber the rest, they gain +60% attack."),
        (17, 2, "TowerHierarchyNumberEvent_4", "整齐划一", "In Formation", "场上有4座以上3级防御塔时，它们攻击力+40%。",
         "With 4 or more level-3 towers on the board, they gain +40% attack."),
        (18, 0, "DropRate", "丰收", "Rich Harvest", "击杀怪物获得的水晶+20%。", "Crystals from kills +20%."),
        (19, 3, "AddIntensifyBulletberEvent_1", "分裂弹", "Split Shot", "所有防御塔额外发射1发子弹。", "Every tower fires one extra bullet."),
        (20, 3, "AddIntensifyBulletberEvent_2", "弹幕风暴", "Bullet Storm", "所有防御塔额外发射2发子弹。", "Every tower fires two extra bullets."),
        (21, 3, "SellAllTowerEvent", "孤注一掷", "All In", "出售所有防御塔，换取一座同等价值的高级防御塔。",
         "Sell every tower for one stronger tower of the same total value."),
        (22, 3, "TowerRandomAcquireEvent_4_60", "传奇援军", "Legendary Aid", "60%概率获得一座4级防御塔。", "60% chance to gain a level-4 tower."),
        (23, 2, "TowerPropertyEventatk_1", "战神祝福", "War God's Blessing", "所有防御塔攻击力+25%。", "All towers: attack +25%."),
        (24, 2, "TowerPropertyEventatks_1", "狂热", "Frenzy", "所有防御塔攻击速度+25%。", "All towers: attack speed +25%."),
        (25, 1, "ChangedHPEvent_2", "完美防守", "Flawless Defence", "每波开始时若生命未损失，获得100水晶。",
         "At each wave start with no life lost, gain 100 crystals."),
        (26, 3, "RefreshThreeForOneEvent_160", "天命之选", "Chosen Fate", "立即进行一次只含高级卡牌的三选一。",
         "Make an extra pick among high-level cards at once."),
        (27, 1, "TowerPropertyEventatk", "战鼓", "War Drums", "所有防御塔攻击力+15%。", "All towers: attack +15%."),
        (28, 3, "HP", "不屈意志", "Iron Will", "生命+5。", "Lives +5."),
    ]
    USE_COUNT = {"HP": 3, "AddIntensifyBulletberEvent_1": 1, "AddIntensifyBulletberEvent_2": 1, "SellAllTowerEvent": 1,
                 "TowerCombineEvent": 2, "RefreshThreeForOneEvent_20": 2, "RefreshThreeForOneEvent_160": 1,
                 "TowerRandomAcquireEvent": 2, "TowerRandomAcquireEvent_3_60": 2, "TowerRandomAcquireEvent_4_60": 1,
                 "TowerAddHierarchyEvent": 3, "ChangedHPEvent_1": 1, "ChangedHPEvent_2": 1, "DropRate": 2}
    GACHA_LEVEL_WEIGHTS = [40, 30, 20, 10]

    def build_cards(self):
        t = self.t
        cards, types, weights, buffs = [], [], [], []
        for n, level, ctype, zh, en, zhd, end in self.GACHA_CARDS:
            cid = f"GC_{10000 + n}"
            buff = f"BFHW{10000 + n}"
            t.add(f"GachaCard_Name_{n}", zh, en)
            t.add(f"GachaCard_Desc_{n}", zhd, end)
            cards.append({"id": cid, "name": f"GachaCard_Name_{n}", "desc": f"GachaCard_Desc_{n}", "level": level,
                          "cardType": GT[ctype], "weight": 10, "buffId": buff, "showicon": True,
                          "icon": f"GachaCard/Icon_{n:02d}.png", "qualityBG": f"GachaCard/Frame_L{level}.png",
                          "colorGroup": level % 4})
            buffs.append(self.buff(10000 + n, buff, 0, en, 3, -1.0))
        for i, ctype in enumerate(GACHA_TYPES):
            types.append({"id": i + 1, "weight": 10, "cardType": i, "UseCount": self.USE_COUNT.get(ctype, 0)})
        for level, w in enumerate(self.GACHA_LEVEL_WEIGHTS):
            weights.append({"level": level, "weight": w})
        return cards, types, weights, buffs

    def buff(self, bid, key, allow, name, btype, duration, interval=0.0, max_layer=0):
        return {"id": bid, "key": key, "allowTargetTag": allow, "name": name, "popText": "", "description": name,
                "icon": f"BuffIcon/{key}.png", "actionId": f"Buffs/{key}.asset", "buffType": btype,
                "maxLayer": max_layer, "duration": float(duration), "triggerInterval": float(interval),
                "display": btype == 3}

    def build_buffs(self):
        return [
            self.buff(20001, "Buff_Burn", 0, "Burn", 2, 3.0, 0.5, 3),
            self.buff(20002, "Buff_Slow", 0, "Slow", 2, 2.0, 0.0, 1),
            self.buff(20003, "Buff_Poison", 0, "Poison", 2, 4.0, 1.0, 5),
            self.buff(20004, "Buff_Freeze", 0, "Freeze", 2, 1.0, 0.0, 1),
            self.buff(20005, "Buff_Shock", 0, "Shock", 2, 0.6, 0.0, 1),
            self.buff(30001, "Buff_BossArmor", TAG["Boss"], "Boss armour", 2, -1.0),
            self.buff(30002, "Buff_Regen", 0, "Regeneration", 2, -1.0, 1.0),
            self.buff(30003, "Buff_Swift", 0, "Swift", 2, -1.0),
            self.buff(30004, "Buff_ChainHead", 0, "Chain head", 2, -1.0),
            self.buff(40001, "Buff_GainAttack", 0, "Banner: attack", 2, -1.0),
            self.buff(40002, "Buff_GainBulletBurn", 0, "Totem: burning bullets", 2, -1.0),
            self.buff(40003, "Buff_HeroAura", 0, "Hero aura", 1, -1.0),
            self.buff(40004, "Buff_HeroCrit", 0, "Hero critical", 1, -1.0),
        ]

    def build_handbook(self):
        t = self.t
        cards, relics = [], []
        races = [("Human", "人类", "Human"), ("Mage", "法师", "Mage"), ("Demon", "恶魔", "Demon")]
        cid = 0
        for r, (race, zh, en) in enumerate(races):
            for k, (suffix, zhs, ens, unlock) in enumerate([("Base", "基础", "Basics", 1), ("Rally", "集结", "Rally", 3),
                                                            ("Fury", "狂怒", "Fury", 6), ("Legend", "传说", "Legend", 12)]):
                cid = (r + 1) * 1000 + k + 1
                key = f"Card_{race}_{suffix}"
                t.add(f"Card_Name_{cid}", f"{zh}{zhs}", f"{en} {ens}")
                t.add(f"Card_Desc_{cid}", f"{zh}阵营的{zhs}卡牌。", f"The {en.lower()} {ens.lower()} card.")
                unit_keys = [f"Tower_{tw['arch']}" for tw in self.tower_rows() if tw["race"] == race][:2]
                cards.append({"id": cid, "key": key, "tag": TAG[race] + TAG["Unit"], "lvMax": 5,
                              "Trigger": "OnDraw", "script": f"Card_{race}_{suffix}", "unitKeyList": unit_keys,
                              "piles": 1, "unitCountList": [1] * len(unit_keys), "weights": [10] * len(unit_keys),
                              "name": f"Card_Name_{cid}", "desc": f"Card_Desc_{cid}", "image": f"Card_{cid}",
                              "icon": f"Card_{cid}", "unlockLv": unlock})
        t.add("Card_Name_3202", "陨石术", "Meteor")
        t.add("Card_Desc_3202", "召唤陨石砸向敌人。", "Calls down a meteor on the enemy.")
        cards.append({"id": 3202, "key": "Card_3202", "tag": TAG["Demon"] + TAG["Spell"], "lvMax": 3,
                      "Trigger": "OnDraw", "script": "Card_Meteor", "unitKeyList": [], "piles": 0, "unitCountList": [],
                      "weights": [], "name": "Card_Name_3202", "desc": "Card_Desc_3202", "image": "Card_3202",
                      "icon": "Card_3202", "unlockLv": 9})
        relic_defs = [("Human", "王冠", "Crown", 2), ("Mage", "法典", "Grimoire", 4), ("Demon", "魔角", "Horn", 5),
                      ("All", "齿轮之心", "Gear Heart", 8), ("Human", "圣盾", "Holy Shield", 10),
                      ("Mage", "星辰法杖", "Star Staff", 14)]
        for n, (race, zh, en, unlock) in enumerate(relic_defs):
            rid = 5001 + n
            tag = (TAG["Human"] + TAG["Mage"] + TAG["Demon"]) if race == "All" else TAG[race]
            t.add(f"Relic_Name_{rid}", zh, en)
            t.add(f"Relic_Desc_{rid}", f"{zh}：提升防御塔的力量。", f"{en}: strengthens your towers.")
            relics.append({"id": rid, "key": f"Relic_{en.replace(' ', '')}", "tag": tag, "max": 1, "weight": 10,
                           "script": f"Relic_{rid}", "name": f"Relic_Name_{rid}", "desc": f"Relic_Desc_{rid}",
                           "image": f"Relic_{rid}", "unlockLv": unlock})
        piles = [{"id": f"Pile_{n + 1}", "group": n // 2 + 1, "unitId": key, "pileNum": 3 + n, "totalValue": 100 * (n + 1)}
                 for n, key in enumerate(["Monster_Slime", "Monster_Goblin", "Monster_Orc", "Monster_Golem"])]
        return cards, relics, piles

    # ------------------------------------------------------------------ weapon bullets, skills, effects
    def build_weapon_bullets(self):
        def bullet(bid, name, btype, aoe="", buffs=None, move=1, params=None):
            return {"id": bid, "name": name, "hitTimes": -1 if btype in (2, 3) else 1, "reflectTimes": 0,
                    "reflectParams": [], "AllowTargetTag": 0, "bulletType": btype,
                    "bulletTypeParams": [0.5] if btype == 3 else [], "bulletScale": 1.0, "movementType": move,
                    "specialMovementParams": params or [], "bulletDirType": 1, "bulletDirParams": [],
                    "moveDuration": 0.0, "moveSpeed": 12.0 if move else 0.0, "followAngle": 0.0,
                    "randomAngleOffset": 0.0, "checkObstacle": False, "iconPath": "", "trajactoryNum": 1,
                    "trajactoryAngle": 10.0, "trajactoryDist": 0.3, "trajactoryBulletNum": 1,
                    "trajactoryFireInterval": 0.0, "trajactoryFireAngleOffset": 0.0, "damageFactor": 1.0,
                    "damageHealthPercent": 0.0, "campFilter": 0, "buffList": buffs or [], "aoe": aoe,
                    "resPath": f"WeaponBullets/{bid}.prefab", "fireSound": "SFX/SFX_Fire_Weapon.mp3", "sound": "",
                    "hitActorFeedBack": [0, 1, 0], "hitFx_Ground": "Effects/Ground_Hit.prefab" if btype in (2, 3) else ""}
        return [bullet("WB_Arrow", "Arrow", 0, move=4), bullet("WB_Bomb", "Bomb", 0, aoe="WB_BombArea", move=2,
                                                                 params=[0.0, 45.0, 1.0, 0.9]),
                bullet("WB_BombArea", "Bomb area", 2, move=0), bullet("WB_FireField", "Fire field", 3,
                                                                       buffs=["Buff_Burn"], move=0)]

    def build_skills(self):
        return [{"id": sid, "name": name, "description": name, "skillId": sid, "damageFactor": f, "skillCd": cd,
                 "initCd": cd / 2, "skillDist": dist}
                for sid, name, f, cd, dist in [("Skill_BossStomp", "Stomp", 2.0, 12.0, 3.0),
                                               ("Skill_ShamanHeal", "Heal", 0.0, 8.0, 4.0),
                                               ("Skill_Summon", "Summon", 0.0, 20.0, 0.0)]]

    VFX = ["VFX_Hit_Arrow", "VFX_Hit_Explosion", "VFX_Hit_Fire", "VFX_Hit_Ice", "VFX_Hit_Lightning",
           "VFX_Hit_Poison", "VFX_Hit_Shadow", "VFX_Hit_Holy", "VFX_Buff_Burn", "VFX_Buff_Freeze", "VFX_Mine"]

    def build_vfx(self):
        return [{"key": k, "modelType": 1, "anchor": {"x": 0.5, "y": 0.5}, "offest": {"x": 0.0, "y": 0.3, "z": 0.0},
                 "layer": 2, "duration": 0.6 if k.startswith("VFX_Hit") else 2.0, "scale": 1.0,
                 "resPath": f"Effects/{k}.prefab"} for k in self.VFX]

    def build_audio(self):
        audio = [("10001", True, "BGM/BGM_MainMenu.mp3"), ("10002", True, "BGM/BGM_Battle.mp3"),
                 ("10003", True, "BGM/BGM_Boss.mp3"), ("20001", False, "SFX/SFX_Click.mp3"),
                 ("20002", False, "SFX/SFX_Merge.mp3"), ("20003", False, "SFX/SFX_Crystal.mp3"),
                 ("20004", False, "SFX/SFX_WeaponHit.mp3"), ("20005", False, "SFX/SFX_UnitDeath.mp3"),
                 ("20006", False, "SFX/SFX_BossWarning.mp3"), ("20007", False, "SFX/SFX_LevelUp.mp3"),
                 ("20008", False, "SFX/SFX_GachaCard.mp3"), ("20009", False, "SFX/SFX_Victory.mp3"),
                 ("20010", False, "SFX/SFX_Defeat.mp3"), ("20011", False, "SFX/SFX_Place.mp3")]
        fx = [("FX_Merge", "Effects/Merge.prefab", "SFX/SFX_Merge.mp3"),
              ("FX_Place", "Effects/Place.prefab", "SFX/SFX_Place.mp3"),
              ("FX_Mine", "Effects/VFX_Mine.prefab", "SFX/SFX_Explosion.mp3")]
        return ([{"id": i, "bgm": b, "resPath": p} for i, b, p in audio],
                [{"id": i, "fxPath": f, "audioPath": a} for i, f, a in fx])

    def build_gpu(self):
        rows = [("5143:6040", "5143", "Qualcomm", "6040", "Adreno 660", 90.0),
                ("5143:7030", "5143", "Qualcomm", "7030", "Adreno 730", 95.0),
                ("5143:6030", "5143", "Qualcomm", "6030", "Adreno 650", 85.0),
                ("13B5:92020010", "13B5", "ARM", "92020010", "Mali-G710", 88.0),
                ("13B5:90910010", "13B5", "ARM", "90910010", "Mali-G78", 82.0),
                ("10DE:2484", "10DE", "NVIDIA", "2484", "GeForce RTX 3070", 100.0),
                ("10DE:1F08", "10DE", "NVIDIA", "1F08", "GeForce RTX 2060", 96.0),
                ("1002:73BF", "1002", "AMD", "73BF", "Radeon RX 6800", 100.0),
                ("8086:A780", "8086", "Intel", "A780", "UHD Graphics 770", 80.0)]
        return [{"id": i, "deviceVendorID": v, "deviceVendor": vn, "deviceID": d, "deviceName": n, "point": p}
                for i, v, vn, d, n, p in rows]

    # ------------------------------------------------------------------ heroes
    HEROES = [(5001, "骑士队长", "Knight Captain", 0, 1), (5002, "大法师", "Archmage", 1, 6),
              (5003, "恶魔领主", "Demon Lord", 1, 12)]

    def build_heroes(self):
        t = self.t
        heroes, ups, skills = [], [], []
        for hid, zh, en, utype, param in self.HEROES:
            t.add(f"Hero_Name_{hid}", zh, en)
            t.add(f"Hero_Desc_{hid}", f"{zh}坐镇主塔，守护最后的防线。", f"The {en} holds the main tower, the last line of defence.")
            heroes.append({"id": hid, "name": f"Hero_Name_{hid}", "desc": f"Hero_Desc_{hid}",
                           "resPath": f"HeroCard/Hero_{hid}.png", "unlockType": utype, "unlockTip": "HeroUnlock_Level",
                           "unlockParam": param})
            for lv in range(1, 11):
                rid = hid * 100 + lv
                cost = [si("IN00001", self.price(500 * lv)), si("IN00003", 5 * lv)] if lv < 10 else []
                ups.append({"id": rid, "towerId": hid, "level": lv, "upgradeCost": cost,
                            "atkBonus": 50.0 if lv == 1 else 8.0 + lv, "rangeBonus": 4.0 if lv == 1 else 0.0,
                            "nextLevelId": rid + 1 if lv < 10 else 0})
            for k, (lv, buff) in enumerate([(1, 40003), (4, 40004), (8, 40003)]):
                sid = hid * 10 + k + 1
                t.add(f"HeroSkill_Desc_{sid}", f"{zh}技能{k + 1}：强化周围的防御塔。", f"{en} skill {k + 1}: empowers nearby towers.")
                t.add(f"HeroSkill_Lock_{sid}", f"英雄{lv}级解锁", f"Unlocks at hero level {lv}")
                skills.append({"id": sid, "towerId": hid, "level": lv, "skillIcon": f"HeroSkill/Skill_{sid}.png",
                               "desc": f"HeroSkill_Desc_{sid}", "lockDesc": f"HeroSkill_Lock_{sid}", "buffId": buff})
        return heroes, ups, skills

    # ------------------------------------------------------------------ shop
    def build_shop(self):
        t = self.t
        boxes = []
        for bid, btype, zh, en, key, count, price, icon in [
                ("SB_RoleBox", 1, "芯片宝箱", "Chip Box", "IK00001", 1, 150, "Box_Role"),
                ("SB_EquipBox", 0, "高级宝箱", "Grand Box", "IK00002", 1, 300, "Box_Equip"),
                ("SB_NormalRoleBox", 3, "普通芯片箱", "Small Chip Box", "IK00001", 1, 60, "Box_NormalRole"),
                ("SB_NormalEquipBox", 2, "普通宝箱", "Small Box", "", 0, 100, "Box_NormalEquip")]:
            t.add(f"ShopBox_Name_{bid}", zh, en)
            t.add(f"ShopBox_Desc_{bid}", f"打开{zh}获得防御塔碎片。", f"Open the {en.lower()} for tower chips.")
            boxes.append({"id": bid, "name": f"ShopBox_Name_{bid}", "des": f"ShopBox_Desc_{bid}", "boxType": btype,
                          "lockId": 0, "keyId": key, "count": count, "price": self.price(price), "factor": 1.0,
                          "rewards": [{"intValue": 1, "floatValue": 0.6}, {"intValue": 2, "floatValue": 0.3},
                                      {"intValue": 3, "floatValue": 0.1}],
                          "rewards1": [{"intValue": 5, "floatValue": 0.5}, {"intValue": 10, "floatValue": 0.35},
                                       {"intValue": 20, "floatValue": 0.15}],
                          "fullProbability": 1.0, "buyCountMax": 10, "rewardRange": {"x": 5.0, "y": 20.0},
                          "hasSafe": 1, "safeCount": 10, "safeQuality": 3, "shopIcon": f"Shop/{icon}_Icon.png",
                          "shopBg": f"Shop/{icon}_Bg.png", "boxIcon": f"Shop/{icon}", "safeTip": "ShopBox_SafeTip",
                          "TextBGColor": {"x": 255.0, "y": 200.0 - 30 * btype, "z": 80.0 + 40 * btype}})
        role_levels = []
        for lv, (exp, count) in enumerate([(5, 5), (10, 8), (20, 12), (40, 16), (999999, 20)], start=1):
            role_levels.append({"level": lv, "rewards": [{"intValue1": lv, "intValue2": count}], "exp": exp,
                                "rewardCount": count, "dropId": f"DROP_BOX_LV{lv}"})
        chapter = []
        for L in range(1, self.LEVELS + 1):
            chapter.append({"id": L, "name": f"Level_Name_{L}", "tipText": "ZJLBM10001", "boxType": 1, "lockId": L,
                            "rewards": [si("IN00001", self.r(300 + 60 * L)), si("IN00002", self.r(20 + 2 * L)),
                                        si("IB00001" if L <= 10 else "IB00002", 1)]})
        daily = []
        # Six slots; each slot's row names the row that refills it after a purchase.
        slots = [
            [("SD_101", 1, PAY_AD, "", 0, "DROP_SHOP_COIN", 500), ("SD_102", 1, PAY_AD, "", 0, "DROP_SHOP_COIN", 800)],
            [("SD_201", 2, PAY_AD, "", 0, "DROP_SHOP_DIAMOND", 20), ("SD_202", 2, PAY_AD, "", 0, "DROP_SHOP_DIAMOND", 30)],
            [("SD_301", 5, PAY_DIAMOND, "IN00002", 60, "DROP_SHOP_PIECE", 10),
             ("SD_302", 5, PAY_DIAMOND, "IN00002", 90, "DROP_SHOP_PIECE", 15)],
            [("SD_401", 5, PAY_COIN, "IN00001", 2000, "DROP_SHOP_PIECE", 5),
             ("SD_402", 5, PAY_COIN, "IN00001", 3000, "DROP_SHOP_PIECE", 8)],
            [("SD_501", 9, PAY_COIN, "IN00001", 1500, "DROP_SHOP_TOOLS", 1)],
            [("SD_601", 11, PAY_DIAMOND, "IN00002", 50, "DROP_SHOP_STAMINA", 10),
             ("SD_602", 5, PAY_DIAMOND, "IN00002", 200, "DROP_SHOP_RARE_PIECE", 10)],
        ]
        for slot in slots:
            for k, (sid, genre, pay, cur, count, drop, amount) in enumerate(slot):
                nxt = slot[k + 1][0] if k + 1 < len(slot) else ""
                daily.append({"id": sid, "FirstShow": 1 if k == 0 else 0, "ShopdailyGenre": genre, "CurrencyType": pay,
                              "CurrencyId": cur, "count": self.price(count) if count else 0,
                              "factor": {"x": 0, "y": 4} if pay != PAY_AD else {"x": 0, "y": 1},
                              "rewards": drop, "buyCountMax": self.r(amount), "shopBg": f"Shop/DailyBg_{genre}.png",
                              "UnlockTalentSystem": 0, "NextShop": nxt})
        gold = []
        for k, (gid, count, amount, nxt) in enumerate([("SG_1", 50, 1000, ""), ("SG_2", 200, 4500, ""),
                                                      ("SG_3", 500, 12000, "SG_4"), ("SG_4", 500, 12000, ""),
                                                      ("SG_5", 80, 5, "")]):
            drop = "DROP_SHOP_GEM" if gid == "SG_5" else "DROP_SHOP_COIN"
            gold.append({"id": gid, "FirstShow": 0 if gid == "SG_4" else 1, "ShopdailyGenre": 14 if gid == "SG_5" else 1,
                         "CurrencyType": PAY_DIAMOND, "CurrencyId": "IN00002", "count": self.price(count),
                         "factor": {"x": 0, "y": 3}, "rewards": drop, "buyCountMax": self.r(amount),
                         "shopBg": f"Shop/GoldBg_{k + 1}.png", "NextShop": nxt})
        return boxes, role_levels, chapter, daily, gold

    def build_cdkeys(self):
        return [
            {"id": "CDK_1", "cdkey": "GEARDEF2026", "takeType": 1,
             "rewards": [si("IN00002", 300), si("IN00001", 5000)]},
            {"id": "CDK_2", "cdkey": "DAILYGEAR", "takeType": 2, "rewards": [si("IA00003", 20)]},
            {"id": "CDK_3", "cdkey": "HOLYLIGHT", "takeType": 1, "rewards": [si("IW01009", 1), si("IP01009", 10)]},
            {"id": "CDK_4", "cdkey": "TESTNONE", "takeType": 0, "rewards": [si("IN00001", 1)]},
            {"id": "CDK_5", "cdkey": "TESTALL", "takeType": 1,
             "rewards": [si("IN00001", 100000), si("IN00002", 10000), si("IN00006", 1000), si("IA00003", 100),
                         si("IT00010", 20), si("IT00011", 20)]},
            {"id": "CDK_6", "cdkey": "geardef2026", "takeType": 1, "rewards": [si("IN00001", 10)]},
        ]

    # ------------------------------------------------------------------ tasks
    def build_tasks(self):
        t = self.t
        daily = []
        for tid, days, ttype, value, rewards, goto, ads, zh, en in [
            ("DT_101", 1, "DailyLogin", 1, [("IN00001", 300), ("IA00001", 10)], 0, False, "登录游戏", "Log in"),
            ("DT_102", 1, "LevelFinish", 2, [("IN00001", 500), ("IA00001", 20)], 1, False, "通关{0}次关卡", "Clear levels {0} times"),
            ("DT_103", 1, "KillMonster", 200, [("IN00001", 400), ("IA00001", 20)], 1, False, "击杀{0}只怪物", "Defeat {0} monsters"),
            ("DT_104", 1, "WatchAd", 3, [("IN00002", 30), ("IA00001", 20)], 0, True, "观看{0}次广告", "Watch {0} ads"),
            ("DT_105", 1, "TowerUp", 1, [("IN00001", 300), ("IA00001", 10)], 3, False, "升级{0}次防御塔", "Upgrade towers {0} time(s)"),
            ("DT_106", 1, "OpenTowerBox", 1, [("IN00002", 20), ("IA00001", 10)], 2, False, "打开{0}次宝箱", "Open {0} box(es)"),
            ("DT_107", 1, "BuyShop2", 2, [("IN00001", 300), ("IA00001", 10)], 2, False, "在每日商店购买{0}次", "Buy {0} times in the daily shop"),
            ("DT_108", 1, "MergeFourth", 3, [("IN00002", 20), ("IA00001", 10)], 1, False, "完成{0}次第四阶合成", "Make {0} fourth-level merges"),
            ("DT_109", 1, "RefreshDailyShop", 1, [("IN00001", 200), ("IA00001", 10)], 2, True, "刷新{0}次每日商店", "Refresh the daily shop {0} time(s)"),
            ("WT_201", 7, "DailyLogin", 5, [("IN00002", 100), ("IA00002", 40)], 0, False, "累计登录{0}天", "Log in on {0} days"),
            ("WT_202", 7, "LevelFinish", 15, [("IN00002", 100), ("IA00002", 40)], 1, False, "通关{0}次关卡", "Clear levels {0} times"),
            ("WT_203", 7, "KillMonster", 2000, [("IN00001", 3000), ("IA00002", 40)], 1, False, "击杀{0}只怪物", "Defeat {0} monsters"),
            ("WT_204", 7, "WatchAd", 15, [("IN00002", 150), ("IA00002", 40)], 0, True, "观看{0}次广告", "Watch {0} ads"),
            ("WT_205", 7, "TowerUp", 5, [("IN00006", 20), ("IA00002", 40)], 3, False, "升级{0}次防御塔", "Upgrade towers {0} times"),
            ("WT_206", 7, "TalentLevelUp", 3, [("IN00006", 20), ("IA00002", 40)], 4, False, "提升{0}次天赋", "Raise talents {0} times"),
        ]:
            key = f"Task_Desc_{tid}"
            t.add(key, zh.replace("{0}", str(value)), en.replace("{0}", str(value)))
            daily.append({"id": tid, "refreshDays": days, "description": key, "completeConditions": TASK[ttype],
                          "conditionValues": value, "rewardsList": [si(i, self.r(c)) for i, c in rewards], "goto": goto,
                          "adsFinish": ads})
        # The play-time tasks (their texts close the language table, screen_texts.py).
        for tid, minutes, rewards in PLAY_TIME_TASKS:
            daily.append({"id": tid, "refreshDays": 1, "description": f"Task_Desc_{tid}",
                          "completeConditions": TASK["DailyPlayTime"], "conditionValues": minutes,
                          "rewardsList": [si(i, self.r(c)) for i, c in rewards], "goto": 0, "adsFinish": False})
        activity = []
        for n, num in enumerate([20, 40, 60, 80, 100]):
            activity.append({"id": f"AT_D{n + 1}", "refreshDays": 1, "Item": ITEM["Activity"], "number": num,
                             "rewardsList": [si("IN00001", self.r(200 * (n + 1))), si("IN00002", self.r(10 * (n + 1)))]})
        for n, num in enumerate([80, 160, 240, 320, 400]):
            activity.append({"id": f"AT_W{n + 1}", "refreshDays": 7, "Item": ITEM["WeekActivity"], "number": num,
                             "rewardsList": [si("IN00002", self.r(50 * (n + 1))), si("IN00006", self.r(10 * (n + 1)))]})
        main = []
        for n in range(1, 11):
            key = f"MainTask_Desc_{n}"
            t.add(key, f"通关第{n * 2}关", f"Clear level {n * 2}")
            main.append({"id": f"MT_{n:03d}", "description": key, "completeConditions": TASK["LevelFinish"],
                         "conditionValues": n * 2, "conditionParamsStr": "", "conditionParamsInt": {"intValue1": n * 2,
                                                                                                      "intValue2": 0},
                         "rewardsList": [si("IN00002", 50 * n)], "goto": 1, "shareTaskProgress": False})
        carnival = []
        day_tasks = {
            1: [("CarnivalLoginDay", 1, "累计登录{0}天", "Log in on {0} day(s)"), ("CarnivalLevelFinish", 2, "解锁第{0}关", "Reach level {0}"),
                ("CarnivalKillMonster", 100, "累计击杀{0}只怪物", "Defeat {0} monsters in total"),
                ("CarnivalWatchAd", 1, "累计观看{0}次广告", "Watch {0} ad(s) in total")],
            2: [("CarnivalLoginDay", 2, "累计登录{0}天", "Log in on {0} days"), ("CarnivalLevelFinish", 3, "解锁第{0}关", "Reach level {0}"),
                ("CarnivalTowerUP", 2, "累计升级{0}次防御塔", "Upgrade towers {0} times in total"),
                ("CarnivalGetCoin", 5000, "累计获得{0}金币", "Earn {0} coins in total")],
            3: [("CarnivalLoginDay", 3, "累计登录{0}天", "Log in on {0} days"), ("CarnivalLevelFinish", 4, "解锁第{0}关", "Reach level {0}"),
                ("CarnivalBoxShopBuy", 2, "累计打开{0}次宝箱", "Open {0} boxes in total"),
                ("CarnivalKillMonster", 500, "累计击杀{0}只怪物", "Defeat {0} monsters in total")],
            4: [("CarnivalLoginDay", 4, "累计登录{0}天", "Log in on {0} days"), ("CarnivalLevelFinish", 6, "解锁第{0}关", "Reach level {0}"),
                ("CarnivalUseDiamond", 200, "累计消耗{0}钻石", "Spend {0} diamonds in total"),
                ("CarnivalDailyShopBuy", 3, "每日商店累计购买{0}次", "Buy {0} times in the daily shop in total")],
            5: [("CarnivalLoginDay", 5, "累计登录{0}天", "Log in on {0} days"), ("CarnivalLevelFinish", 7, "解锁第{0}关", "Reach level {0}"),
                ("CarnivalKillBoss", 1, "累计击杀{0}个首领", "Defeat {0} boss(es) in total"),
                ("CarnivalBuyPower", 1, "累计购买{0}次体力", "Buy stamina {0} time(s) in total")],
            6: [("CarnivalLoginDay", 6, "累计登录{0}天", "Log in on {0} days"), ("CarnivalLevelFinish", 9, "解锁第{0}关", "Reach level {0}"),
                ("CarnivalTowerUP", 8, "累计升级{0}次防御塔", "Upgrade towers {0} times in total"),
                ("CarnivalWatchAd", 8, "累计观看{0}次广告", "Watch {0} ads in total")],
            7: [("CarnivalLoginDay", 7, "累计登录{0}天", "Log in on {0} days"), ("CarnivalLevelFinish", 11, "解锁第{0}关", "Reach level {0}"),
                ("CarnivalKillBoss", 2, "累计击杀{0}个首领", "Defeat {0} bosses in total"),
                ("CarnivalGetCoin", 30000, "累计获得{0}金币", "Earn {0} coins in total")],
        }
        for day in range(1, 8):
            for k, (ttype, value, zh, en) in enumerate(day_tasks[day]):
                tid = f"CT_{day}{k + 1:02d}"
                key = f"Task_Desc_{tid}"
                t.add(key, zh.replace("{0}", str(value)), en.replace("{0}", str(value)))
                goto = {"CarnivalLevelFinish": 1, "CarnivalKillMonster": 1, "CarnivalKillBoss": 1, "CarnivalTowerUP": 3,
                        "CarnivalBoxShopBuy": 2, "CarnivalDailyShopBuy": 2, "CarnivalBuyPower": 2}.get(ttype, 0)
                carnival.append({"id": tid, "refreshDays": day, "description": key, "completeConditions": TASK[ttype],
                                 "conditionValues": value,
                                 "rewardsList": [si("IA00004", 10), si("IN00001" if k % 2 else "IN00002",
                                                                      self.r(1000 if k % 2 else 50))],
                                 "goto": goto, "adsFinish": ttype == "CarnivalWatchAd"})
        carnival_activity = []
        for n in range(1, 8):
            sup = n == 7
            rewards = [si("IW01008", 1), si("IP01008", 20)] if sup else \
                [si("IN00002", self.r(30 * n)), si("IP01001" if n % 2 else "IP01003", 5 * n)]
            carnival_activity.append({"id": f"CA_{n}", "Item": ITEM["CarnivalActivity"], "number": 40 * n,
                                      "isSuperReward": sup, "rewardsList": rewards})
        return daily, activity, main, carnival, carnival_activity

    # ------------------------------------------------------------------ sign-in, rewards wall
    def build_signin(self):
        t = self.t
        rows = []
        for d, items in enumerate([[("IN00001", 1000), ("IA00003", 10), ("IN00002", 20)],
                                   [("IN00001", 1500), ("IP01001", 10), ("IN00002", 30)],
                                   [("IN00001", 2000), ("IT00011", 2), ("IN00002", 40)],
                                   [("IN00001", 2500), ("IK00001", 2), ("IN00006", 20)],
                                   [("IW01009", 1), ("IP01009", 10), ("IN00002", 100)]], start=1):
            t.add(f"SignIn_Day{d}", f"第{d}天", f"Day {d}")
            rows.append({"ID": f"SignIn_{d}", "Items": [si(i, c if i.startswith(("IW", "IP", "IK", "IT")) else self.r(c))
                                                        for i, c in items]})
        wall = []
        for n, (items, ad) in enumerate([([("IN00001", 500)], False), ([("IN00002", 20)], True),
                                         ([("IA00003", 5)], False), ([("IP01003", 5), ("IN00001", 300)], True),
                                         ([("IT00010", 1)], False), ([("IN00006", 10)], True),
                                         ([("IN00001", 800)], False), ([("IK00001", 1)], True),
                                         ([("IP01006", 5)], False), ([("IN00002", 40), ("IA00003", 5)], True)],
                                        start=1):
            wall.append({"ID": n, "RewardList": [si(i, c) for i, c in items], "IsAD": ad})
        return rows, wall

    # ------------------------------------------------------------------ talents and player levels
    TALENT_CYCLE = [("Attack", 2.0), ("BaseHp", 1.0), ("AttackRate", 2.0), ("CritRate", 2.0), ("AttackRange", 1.5),
                    ("CritDamageRate", 5.0)]

    def build_talents(self):
        t = self.t
        chain = []
        for n in range(1, 41):
            prop, value = self.TALENT_CYCLE[(n - 1) % len(self.TALENT_CYCLE)]
            value = value * (1 + (n - 1) // 12)
            chain.append({"id": n, "PropertyType": PROP[prop], "Cost": self.price(200 + 150 * n), "Value": value,
                          "Desc": f"Talent_Desc_{prop}", "AccentLevel": (n - 1) // 4 + 1,
                          "icon": f"TalentIcon/{prop}.png"})
        for prop, _ in self.TALENT_CYCLE:
            zh = {"Attack": "攻击力", "BaseHp": "生命", "AttackRate": "攻击速度", "CritRate": "暴击率",
                  "AttackRange": "攻击范围", "CritDamageRate": "暴击伤害"}[prop]
            en = {"Attack": "attack", "BaseHp": "lives", "AttackRate": "attack speed", "CritRate": "critical rate",
                  "AttackRange": "attack range", "CritDamageRate": "critical damage"}[prop]
            t.add(f"Talent_Desc_{prop}", f"提升防御塔的{zh}。" if prop != "BaseHp" else "增加战斗开始时的生命。",
                  f"Raises the towers' {en}." if prop != "BaseHp" else "Adds lives at the start of a battle.")
        talent2 = []
        for n, (ptype, zh, en) in enumerate([(1, "幸运", "Lucky"), (2, "初始水晶", "Starting Crystals"),
                                             (3, "免费刷新", "Free Redraw"), (4, "商店免单", "Free Purchase"),
                                             (5, "免费锁定", "Free Lock"), (6, "超级幸运", "Super Lucky")], start=1):
            t.add(f"Talent2_Title_{n}", zh, en)
            t.add(f"Talent2_Desc_{n}", f"{zh}：战斗中获得额外优势。", f"{en}: an extra edge in battle.")
            talent2.append({"id": n, "PropertyType": ptype, "Player_id": f"P{n:03d}", "Cost": 500 * n,
                            "Params": [{"intValue": n, "floatValue": 0.05 * n}], "Value": n,
                            "Title": f"Talent2_Title_{n}", "Desc": f"Talent2_Desc_{n}", "Icon": f"Talent2/Icon_{n}.png"})
        tree = []
        kinds = [(0, 5, "武器强化", "Weapon Drill", "防御塔攻击力+{0}%", "Tower attack +{0}%"),
                 (1, 1, "冰封延时", "Long Freeze", "冰冻时间+{0}秒", "Freeze time +{0} s"),
                 (2, 1, "坚固壁垒", "Bulwark", "生命+{0}", "Lives +{0}")]
        for n in range(1, 16):
            kind, value, zh, en, zhd, end = kinds[(n - 1) % 3]
            tree.append({"id": n, "title": f"TalentTree_Title_{n}", "description": f"TalentTree_Desc_{n}",
                         "Icon": f"TalentTree/Icon_{kind}.png", "talentTreeType": kind, "value": value,
                         "costKey": "IN00006", "costValue": self.price(20 + 15 * n)})
            t.add(f"TalentTree_Title_{n}", f"{zh} {(n - 1) // 3 + 1}", f"{en} {(n - 1) // 3 + 1}")
            t.add(f"TalentTree_Desc_{n}", zhd.replace("{0}", str(value)), end.replace("{0}", str(value)))
        roll_levels = [{"id": n, "cost": [cs(CUR_COIN, self.price(800 * (n + 1)))] + ([cs(CUR_TOKEN, 5 * n)] if n >= 2 else [])}
                       for n in range(0, 6)]
        roll_props = []
        for prop, weight, value in [("Attack", 30, 5.0), ("AttackRange", 20, 3.0), ("AttackRate", 20, 4.0),
                                    ("CritRate", 15, 2.0), ("CritDamageRate", 15, 10.0), ("HealthSteal", 0, 1.0)]:
            roll_props.append({"PropertyType": PROP[prop], "Weight": weight, "Value": value,
                               "Cost": [cs(CUR_COIN, 100)], "Desc": f"Prop_{prop}"})
        player_levels = [{"id": 1, "exp": 0}] + [{"id": n, "exp": int(100 * (n - 1) ** 1.5)} for n in range(2, 31)]
        ladder = [{"id": n, "name": f"Ladder_Name_{n}", "level": n + 1, "description": f"Ladder_Name_{n}",
                   "icon": f"Ladder/Icon_{n}.png", "image": f"Ladder/Image_{n}.png", "star": 3 + n,
                   "starPeople": [100 * (10 - n)]} for n in range(10)]
        for n in range(10):
            zh = ["青铜", "白银", "黄金", "铂金", "钻石", "大师", "宗师", "王者", "传奇", "神话"][n]
            en = ["Bronze", "Silver", "Gold", "Platinum", "Diamond", "Master", "Grandmaster", "King", "Legend", "Myth"][n]
            t.add(f"Ladder_Name_{n}", zh, en)
        return chain, talent2, tree, roll_levels, roll_props, player_levels, ladder

    # ------------------------------------------------------------------ presentation and set-up
    def build_personal(self):
        t = self.t
        first = [("勇敢的", "Brave"), ("机智的", "Clever"), ("无畏的", "Fearless"), ("疾风", "Swift"), ("铁壁", "Iron"),
                 ("闪耀的", "Shining"), ("沉默的", "Silent"), ("狂野的", "Wild"), ("幸运的", "Lucky"), ("古老的", "Ancient"),
                 ("炽热的", "Blazing"), ("冰冷的", "Frosty")]
        second = [("齿轮", "Gear"), ("骑士", "Knight"), ("法师", "Wizard"), ("猎人", "Hunter"), ("守卫", "Warden"),
                  ("工匠", "Artisan"), ("游侠", "Ranger"), ("炮手", "Gunner"), ("船长", "Captain"), ("学徒", "Apprentice"),
                  ("领主", "Lord"), ("旅人", "Traveller")]
        fk, sk = [], []
        for n, (zh, en) in enumerate(first, start=1):
            t.add(f"Name_First_{n:02d}", zh, en)
            fk.append(f"Name_First_{n:02d}")
        for n, (zh, en) in enumerate(second, start=1):
            t.add(f"Name_Second_{n:02d}", zh, en)
            sk.append(f"Name_Second_{n:02d}")
        return [{"firstName": fk, "secondName": sk, "headIcon": [f"Head_{n:02d}" for n in range(1, 9)]}]

    def build_teach(self):
        # Forced battle tutorials first: the module queues rows in file order.
        # Tutorial 0 only marks level 1's pause button as shown: it finishes
        # once the first tower lesson has.
        rows = [(0, "Teach_PauseButton", False, 1, 0, 1, "Teach_00_PauseButton"),
                (1, "Teach_FirstTower", True, 1, 0, 1, "Teach_01_FirstTower"),
                (2, "Teach_Merge", True, 2, 0, 1, "Teach_02_Merge"),
                (3, "Teach_GachaCard", True, 2, 0, 1, "Teach_03_GachaCard"),
                (4, "Teach_GearWheel", False, 2, 0, 1, "Teach_04_GearWheel"),
                (5, "Teach_Mine", False, 2, 0, 1, "Teach_05_Mine"),
                (6, "Teach_TowerUpgrade", True, 1, 1, 1, "Teach_06_TowerUpgrade"),
                (7, "Teach_Talent", False, 1, 1, 1, "Teach_07_Talent"),
                (8, "Teach_Shop", False, 1, 1, 1, "Teach_08_Shop"),
                (9, "Teach_Freeze", False, 0, 0, 0, "Teach_09_Freeze"),
                (10, "Teach_FourthMerge", False, 0, 1, 0, "Teach_10_FourthMerge")]
        return [{"id": i, "key": k, "force": f, "resetType": r, "Mode": m, "checkType": c, "script": s}
                for i, k, f, r, m, c, s in rows]

    def build_triggers(self):
        return [{"key": "Trigger_AfterRemove", "timePoint": 1, "script": "Trigger_AfterRemove"},
                {"key": "Trigger_Phase", "timePoint": 2, "script": "Trigger_Phase"}]

    def build_quality(self):
        return [{"Quality": q + 1, "Weight": w, "BGPath": f"Quality/BG_{q + 1}.png"}
                for q, w in enumerate([50, 30, 15, 4, 1])]

    def build_currency(self):
        t = self.t
        rows = []
        for cur, name, zh, en in [(CUR_EXP, "Exp", "经验", "Experience"), (CUR_COIN, "Coin", "金币", "Coins"),
                                  (CUR_TOKEN, "Token", "代币", "Tokens")]:
            rows.append({"type": cur, "name": f"Currency_{name}", "description": f"Currency_Desc_{name}",
                         "icon": name})
            t.add(f"Currency_Desc_{name}", f"{zh}：成长所需的资源。", f"{en}: a resource for growth.")
        return rows

    def build_langnum(self):
        return [{"lang": "ZH_CN", "numList": [10000, 100000000], "textList": ["万", "亿"]},
                {"lang": "ZH_HK", "numList": [10000, 100000000], "textList": ["萬", "億"]},
                {"lang": "EN", "numList": [1000, 1000000, 1000000000], "textList": ["K", "M", "B"]}]

    def build_global(self):
        p = self.p
        g = {
            "talPairRate": 1.5, "talThreeRate": 2.0,
            "talRerollCost0": [cs(CUR_COIN, self.price(100))], "talRerollCost1": [cs(CUR_COIN, self.price(200))],
            "talRerollCost2": [cs(CUR_COIN, self.price(400)), cs(CUR_TOKEN, 1)],
            "UnitSearchRange": 8.0, "battleEndDestoyUnitDelay": 1.0,
            "unitScaleMap": [[0, 1.0], [2, 1.1], [4, 1.25]], "unitHudScaleRate": 1.0,
            "reviewModeHideUnits": [], "meleeRangedAtkRangeThreshold": 1.5, "pileValueTolerance": 10,
            "bomberSkillInterval": 3.0, "playerFormationStartPos": -4.0, "enemyFormationStartPos": 4.0,
            "enemySpawnPos": 8.0, "formationSize": [3.0, 3.0], "formationInterval": 1.0, "rangeCategory": [1.5, 4.0, 8.0],
            "squarePadding": 0.1, "battleStartDelay": 1.0, "demonTowerStartUnitNum": 3, "demonTowerNumAddByDead": 1,
            "demonTowerPerPileUnitNum": 2, "demonBaseSummonPerPileUnitNum": 2, "pileUnitAtkInterval": 1.0,
            "pileMoveFactor": 1.0, "pileMoveWaitFactor": 0.5,
            "SpawnCardEffectPath": "Effects/SpawnCard.prefab", "SpawnCardEffectTime": 0.5,
            "AddCardLevelEffectPath": "Effects/AddCardLevel.prefab", "AddCardLevelEffectTime": 0.5,
            "AddCardBuffEffectPath": "Effects/AddCardBuff.prefab", "AddCardBuffEffectTime": 0.5,
            "AddCardCountEffectPath": "Effects/AddCardCount.prefab", "AddCardCountEffectTime": 0.5,
            "ReduceCardCountEffectPath": "Effects/ReduceCardCount.prefab", "ReduceCardCountEffectTime": 0.5,
            "SpecialCardRules": [{"wave": 3, "targetTag": TAG["Boss"], "targetNum": 1},
                                 {"wave": 6, "targetTag": TAG["Spell"], "targetNum": 1}],
            "RaceUnlockLevel": [1, 5, 10], "RaceBaseKey": ["Card_Human_Base", "Card_Mage_Base", "Card_Demon_Base"],
            "RaceStartCard": [["Card_Human_Base", "Card_Human_Rally"], ["Card_Mage_Base", "Card_Mage_Rally"],
                              ["Card_Demon_Base", "Card_Demon_Rally"]],
            "GachaCardRate": [[0.6, 0.3, 0.1], [0.5, 0.35, 0.15], [0.4, 0.4, 0.2]],
            "startCurrency": [cs(CUR_EXP, 0), cs(CUR_COIN, self.r(2000)), cs(CUR_TOKEN, 5)],
            "PlayerLives": p["lives"], "FOVSize": 9.6, "gameSystemRefreshDate": 5,
            "DiamondDropShowCountList": [3, 5, 8, 12], "DiamondDropRealCountList": [10, 50, 200, 1000],
            "MinesDamage": 300.0, "MinesCritRate": 0.1, "MinesCritDamageFactor": 1.5, "MinesAdsorbDis": 1.5,
            "RankListRewards": [["IN00002", self.r(100)], ["IN00001", self.r(2000)]],
            "OnlineRewardTowers": [si("DROP_ONLINE", 3)],
            "OnlineRewards": [si("IN00001", self.r(500)), si("IN00002", self.r(20))],
            "SeeADInterval": 60.0, "SeeADGetCrystalFactor": 0.5, "ZumaRebackScale": 0.5,
            "CombineThreeHierarchyTowerRewards": False, "InitialStamina": 30, "StartGamePassStamina": p["stamina_cost"],
            "RecoveryStaminaInterval": 300, "RecoveryStaminaNumber": 1, "SeeADGetStaminaNumber": 10, "StaminaMax": 30,
            "DragingTimeScale": 0.3, "RewardWallRefreshInterval": 1, "RewardWallRefreshTime": [4, 0],
            "RefreshCrystal": 10, "RefreshCrystalfactor": 1.5, "RefreshType": "daily",
        }
        return [g]

    # ------------------------------------------------------------------ assemble
    def build(self):
        tb = {}
        (tb["TblTower"], tower_units, tb["TblTowerUp"], tb["TblFourthMerge"], tb["TblCombine"],
         tb["TblEmitterGroup"], bulletsx, pieces) = self.build_towers()
        monster_units, tb["TblUnitRewardsConfig"] = self.build_units()
        tb["TblUnit"] = tower_units + monster_units
        tb["TblBulletX"] = bulletsx + [{
            "id": "Bullet_Circle_300", "name": "Mine blast", "hitTimes": 0, "DeathCreateBullet": "",
            "CreateBulletEmitterConfig": "", "HitBuff": [], "AllowTargetTag": NORMAL_BULLET_TARGET, "radius": 3.0,
            "width": 3.0, "height": 3.0, "ModelScale": 1.0, "damageFactor": 1.0, "damageCD": 10.0,
            "resPath": "Bullets/Bullet_Bomb_dilei.prefab", "BirthVFX": "Effects/Mine_Birth.prefab", "HitVFX": "VFX_Mine",
            "OpenVFX": "", "DeathVFX": "Effects/Mine_Explosion.prefab", "FireSound": "SFX/SFX_Mine.mp3",
            "HitSound": "SFX/SFX_Explosion.mp3", "DamageType": 2}]
        (tb["TblPass"], tb["TblWave"], tb["TblGroup"], tb["TblLevel"], tb["TblLevelWave"],
         tb["TblChapterBox"]) = self.build_levels()
        tb["TblItem"] = self.build_items(pieces)
        tb["TblDrop"] = self.build_drops()
        tb["TblGachaCardConfig"], tb["TblGachaCardTypeConfig"], tb["TblGachaCardWeight"], card_buffs = self.build_cards()
        tb["TblBuff"] = card_buffs + self.build_buffs()
        tb["TblCard"], tb["TblRelic"], tb["TblPile"] = self.build_handbook()
        tb["TblBullet"] = self.build_weapon_bullets()
        tb["TblSkill"] = self.build_skills()
        tb["TblVFX"] = self.build_vfx()
        tb["TblAudio"], tb["TblFxAudio"] = self.build_audio()
        tb["TblGPUInfo"] = self.build_gpu()
        tb["TblHero"], tb["TblHeroUp"], tb["TblHeroSkill"] = self.build_heroes()
        (tb["TblShopBox"], tb["TblRoleBoxLevelConfig"], tb["TblShopChapterBoxConfig"], tb["TblShopDailyConfig"],
         tb["TblShopGoldConfig"]) = self.build_shop()
        tb["TblCdkeyConfig"] = self.build_cdkeys()
        (tb["TblDailyTaskConfig"], tb["TblActivityTaskConfig"], tb["TblMainTaskConfig"],
         tb["TblCarnivalDailyTaskConfig"], tb["TblCarnivalActivityTaskConfig"]) = self.build_tasks()
        tb["TblSignInConfig"], tb["TblRewardWallConfig"] = self.build_signin()
        (tb["TblTalent"], tb["TblTalent2"], tb["TblTalentTree"], tb["TblRollTalentLevel"], tb["TblRollTalentProp"],
         tb["TblPlayerLevel"], tb["TblLadderRank"]) = self.build_talents()
        tb["TblPersonalInfo"] = self.build_personal()
        tb["TblTeach"] = self.build_teach()
        tb["TblTrigger"] = self.build_triggers()
        tb["TblQualityConfig"] = self.build_quality()
        tb["TblCurrency"] = self.build_currency()
        tb["TblLangNum"] = self.build_langnum()
        tb["TblGlobal"] = self.build_global()
        self.t.add_ui_texts()
        tb["TblLanguage"] = self.t.rows()
        return tb


def asset_manifest(tb):
    """The designer assets and templates the tables name, by list and
    address, for the subsystems that author them."""
    emitters = {}
    for g in tb["TblEmitterGroup"]:
        for e in g["emitters"]:
            emitters.setdefault(e["EmitterId"], set()).add(e["bulletId"])
    for b in tb["TblBulletX"]:
        if b["CreateBulletEmitterConfig"]:
            emitters.setdefault(b["CreateBulletEmitterConfig"], set()).add(b["DeathCreateBullet"])
    emitters.setdefault("StayForever", set()).add("Bullet_Circle_300")
    lines = ["# Designer assets named by the tables", "",
             "Generated by tools/content/gen_tables.py; every name below is looked up at run time.", "",
             "## Buff behaviours (asset list \"Buffs\")", "", "| asset key | buff id | what it does |", "|---|---|---|"]
    cards = {c["buffId"]: c for c in tb["TblGachaCardConfig"]}
    lang = {r["Id"]: r for r in tb["TblLanguage"]}
    for b in tb["TblBuff"]:
        what = b["description"]
        if b["key"] in cards:
            what = f"card {cards[b['key']]['id']} ({GACHA_TYPES[cards[b['key']]['cardType']]}): " + \
                lang[cards[b["key"]]["desc"]]["EN"]
        lines.append(f"| {b['actionId']} | {b['id']} | {what} |")
    lines += ["", "## Emitter patterns (asset list \"Emitters\")", "", "| asset | bullets fired |", "|---|---|"]
    for name in sorted(emitters):
        lines.append(f"| Emitters/{name}.asset | {', '.join(sorted(emitters[name]))} |")
    lines += ["", "## Templates", "", "| address | used by |", "|---|---|"]
    for u in tb["TblUnit"]:
        lines.append(f"| {u['resPath']} | unit {u['id']} {u['key']} (action group {u['actionGroup']}) |")
    for p in tb["TblPass"]:
        roads = 1 if p["id"] <= 5 else 2
        lines.append(f"| {p['MapID']} | level {p['id']} map, {roads} road(s) |")
    for b in tb["TblBulletX"]:
        if b["resPath"]:
            lines.append(f"| {b['resPath']} | emitter bullet {b['id']} |")
    for v in tb["TblVFX"]:
        lines.append(f"| {v['resPath']} | effect {v['key']} |")
    lines += ["", "## Action files (label \"QXActions\")", "",
              "One file per action group under `Actions/`; a unit's skills are actions of its group.", "",
              "| file | units | skills |", "|---|---|---|"]
    groups = {}
    for u in tb["TblUnit"]:
        g = groups.setdefault(u["actionGroup"], ([], []))
        g[0].append(str(u["id"]))
        g[1].extend(s for s in u["skills"] if s not in g[1])
    for name in sorted(groups):
        units, skills = groups[name]
        lines.append(f"| Actions/{name}.json | {', '.join(units)} | {', '.join(skills) or '-'} |")
    lines += ["", "## Tutorial scripts (list \"ScriptConfig\")", ""]
    lines += [f"- {t['script']} (tutorial {t['id']} {t['key']})" for t in tb["TblTeach"]]
    lines += ["", "## Sounds", ""]
    lines += [f"- {a['id']}: {a['resPath']}" for a in tb["TblAudio"]]
    return "\n".join(lines) + "\n"


def size_note(tables, folders):
    counts = sorted(((len(tables[n]), n) for n in schema.TABLE_NAMES), reverse=True)
    total = sum(c for c, _ in counts)
    names = {"TblLanguage": "language", "TblGroup": "spawn groups", "TblCombine": "merge table",
             "TblEmitterGroup": "emitter groups", "TblWave": "waves", "TblLevelWave": "level waves",
             "TblBulletX": "emitter bullets", "TblTowerUp": "tower levels"}
    big = ", ".join(f"{names.get(n, n)} {c}" for c, n in counts[:8])
    return (f"{len(schema.TABLE_NAMES)} tables and {total} rows per folder ({total * folders} in all). "
            f"Largest: {big}.")


def with_size(readme, note):
    """The README's size paragraph between its markers, rewritten."""
    a, b = "<!-- size -->\n", "\n<!-- /size -->"
    i, j = readme.find(a), readme.find(b)
    if i < 0 or j < i:
        return readme

    return readme[:i + len(a)] + "\n".join(textwrap.wrap(note, 78)) + readme[j:]


def render(rows):
    """One row per line: diffs stay readable and the files stay small."""
    if not rows:
        return "[]\n"
    lines = [json.dumps(r, ensure_ascii=False, separators=(",", ":")) for r in rows]
    return "[\n" + ",\n".join(lines) + "\n]\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "..", "data")))
    ap.add_argument("--check", action="store_true", help="fail when the files on disk differ from the output")
    args = ap.parse_args()
    stale = []
    summary = []
    for folder, profile in PROFILES.items():
        tables = Gen(profile).build()
        missing = [n for n in schema.TABLE_NAMES if n not in tables]
        extra = [n for n in tables if n not in schema.TABLE_NAMES]
        if missing or extra:
            sys.exit(f"{folder}: tables missing {missing}, unknown {extra}")
        for name in schema.TABLE_NAMES:
            schema.check_table(name, tables[name])
        problems = links.check(tables)
        if problems:
            sys.exit(f"{folder}: {len(problems)} broken references:\n  " + "\n  ".join(problems))
        out_dir = os.path.join(args.out, folder)
        os.makedirs(out_dir, exist_ok=True)
        total = 0
        for name in schema.TABLE_NAMES:
            path = os.path.join(out_dir, schema.file_name(name) + ".json")
            text = render(tables[name])
            total += len(tables[name])
            if args.check:
                old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
                if old != text:
                    stale.append(path)
            else:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
        summary.append(f"{folder}: {len(schema.TABLE_NAMES)} tables, {total} rows")
        if folder == "Tables":
            readme = os.path.join(out_dir, "README.md")
            extra = [(os.path.join(out_dir, "ASSETS.md"), asset_manifest(tables))]
            if os.path.exists(readme):
                extra.append((readme, with_size(open(readme, encoding="utf-8").read(),
                                                size_note(tables, len(PROFILES)))))
            for path, text in extra:
                if args.check:
                    old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
                    if old != text:
                        stale.append(path)
                else:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
    print("\n".join(summary))
    if stale:
        sys.exit("out of date (run tools/content/gen_tables.py):\n  " + "\n  ".join(stale))


if __name__ == "__main__":
    main()
