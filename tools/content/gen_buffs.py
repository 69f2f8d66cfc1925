#!/usr/bin/env python3
"""Writes the designer list "Buffs" (data/Buffs/Buffs.json): the behaviour of
every buff the buff table names, as action groups with their trigger and
effects by kind. The layout is in data/Buffs/FORMAT.md.

Card buffs (BFHW100xx) act on every pick of their card (OnRefresh: a
battle-wide buff gets one refresh per card taken, its start only on the first)
and send the tower-modifier events, crystals or lives of their card; unit
buffs act on the unit that carries them. Designer property deltas are in hundredths.

    python3 tools/content/gen_buffs.py          # write
    python3 tools/content/gen_buffs.py --check  # fail when the file differs
"""
import json
import pathlib
import sys

import generated
ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "data"
OUT = DATA / "Buffs" / "Buffs.json"

TAG_HUMAN, TAG_BOSS = 32, 8192


def tp(attack=0.0, rng=0.0, speed=0.0, interval=0.0):
    return {"Attack": attack, "AttackRange": rng, "AttackSpeed": speed, "AttackInterval": interval}


def levels(**by_level):
    """A TowerProperty per merge level 0..4; by_level maps "l<level>" to a TowerProperty."""
    return [by_level.get(f"l{i}", tp()) for i in range(5)]


def every_level(p):
    return [p] * 5


def on(trigger, *effects):
    return {"triggerType": trigger, "actionList": list(effects)}


def fx(kind, **fields):
    return {"type": kind, **fields}


def vfx_address(key):
    """The effect address of a TblVFX row: buff effects name their effect by
    address, the one the table's row gives for that key."""
    rows = json.loads((DATA / "Tables" / "tbl_tblvfx.json").read_text(encoding="utf-8"))
    for r in rows:
        if r["key"] == key:
            return r["resPath"]
    raise SystemExit(f"gen_buffs.py: TblVFX has no row '{key}' for a buff effect")


def with_vfx(key):
    """Attach the effect at the buff's start and take it off at its end."""
    address = vfx_address(key)
    return fx("SignalEffect_AddVFX", VFXRes=address), on("OnEnd", fx("SignalEffect_RemoveVFX", VFXRes=address))


def asset(key, *groups):
    return {"name": f"Buffs/{key}.asset", "actionGroups": list(groups)}


def cards():
    # Every pick of a card acts, the first included.
    start = lambda *e: on("OnRefresh", *e)  # noqa: E731
    tower_property = lambda props: fx("SignalEffect_TowerPropertyEvent", property=props)  # noqa: E731
    return [
        asset("BFHW10001", start(tower_property(every_level(tp(attack=0.10))))),
        asset("BFHW10002", start(tower_property(every_level(tp(speed=0.10))))),
        asset("BFHW10003", start(fx("SignalEffect_AddCrystalEvent", Delay=0.0, Crystal=150))),
        # A negative interval pays on losses: 60 crystals for each life lost.
        asset("BFHW10004", start(fx("SignalEffect_ChangedHPEvent", mode="ChangedInterval", hp=-1, crystal=60))),
        asset("BFHW10005", start(fx("SignalEffect_TowerAddHierarchyEvent", hierarchy=1))),
        asset("BFHW10006", start(fx("SignalEffect_AddHP", HPCount=2))),
        # Merge level 0 is the player's level 1.
        asset("BFHW10007", start(tower_property(levels(l0=tp(attack=0.30))))),
        asset("BFHW10008", start(tower_property(levels(l1=tp(attack=0.40), l2=tp(attack=0.40))))),
        asset("BFHW10009", start(fx("SignalEffect_TowerNumberEvent", mode="Less", Count=5, property=tp(attack=0.50)))),
        asset("BFHW10010", start(fx("SignalEffect_TowerNumberEvent", mode="Greater", Count=0, property=tp(rng=0.10)))),
        asset("BFHW10011", start(fx("SignalEffect_RefreshThreeForOneEvent", crystal=20, minQuality=0, maxQuality=3))),
        asset("BFHW10012", start(fx("SignalEffect_TowerRandomAcquireEvent", weights=[0.0, 0.1, 0.2, 0.7, 0.0],
                                    durationList=[0, 0, 0, 0, 0]))),
        asset("BFHW10013", start(fx("SignalEffect_TowerCombineEvent", weights=[0.2] * 5, addHierarch=[1] * 5))),
        asset("BFHW10014", start(tower_property(levels(l3=tp(attack=0.50))))),
        # 60 % a level-3 tower, else a level-1 one.
        asset("BFHW10015", start(fx("SignalEffect_TowerRandomAcquireEvent", weights=[0.4, 0.0, 0.6, 0.0, 0.0],
                                    durationList=[0, 0, 0, 0, 0]))),
        asset("BFHW10016", start(fx("SignalEffect_OneHierarchyTowerPropertyEvent", mode="Greater",
                                    property=tp(attack=0.60)))),
        asset("BFHW10017", start(fx("SignalEffect_TowerHierarchyNumberEvent", hierarchyNumber={
            "mode": "Greater", "target": "CurrentHierarch", "hierarch": 2, "number": 3, "property": tp(attack=0.40)}))),
        asset("BFHW10018", start(fx("SignalEffect_ChangeLevelProperty", propertyType="DropPercent",
                                    propertyChangeType="Add", rateDeltaValue=20.0))),
        asset("BFHW10019", start(fx("SignalEffect_AddIntensifyBulletbEvent", bulletNumber={"number": 1}))),
        asset("BFHW10020", start(fx("SignalEffect_AddIntensifyBulletbEvent", bulletNumber={"number": 2}))),
        # The new tower: one of the strongest kinds, with the summed attack raised by half and a
        # reach over most of a board, so that one tower can stand for the many it replaces.
        asset("BFHW10021", start(fx("SignalEffect_SellAllTowerEvent", uuids=[1005, 1008, 1009], ScaleATK=1.5,
                                    AttackRange=7.0, AttackSpeed=1.0, AttackInterval=1.0))),
        asset("BFHW10022", start(fx("SignalEffect_TowerRandomAcquireEvent", weights=[0.4, 0.0, 0.0, 0.6, 0.0],
                                    durationList=[0, 0, 0, 0, 0]))),
        asset("BFHW10023", start(tower_property(every_level(tp(attack=0.25))))),
        asset("BFHW10024", start(tower_property(every_level(tp(speed=0.25))))),
        asset("BFHW10025", start(fx("SignalEffect_ChangedHPEvent", mode="Equal", hp=0, crystal=100))),
        asset("BFHW10026", start(fx("SignalEffect_RefreshThreeForOneEvent", crystal=160, minQuality=2, maxQuality=3))),
        asset("BFHW10027", start(tower_property(every_level(tp(attack=0.15))))),
        asset("BFHW10028", start(fx("SignalEffect_AddHP", HPCount=5))),
    ]


def units():
    flag = lambda f: fx("SignalEffect_ChangeFlag", battleFlag=f, changeType="Add", autoRemove=True)  # noqa: E731
    prop = lambda p, fixed=0.0, rate=0.0: fx("DynamicProperty_ChangeProperty", propertyType=p,  # noqa: E731
                                             fixedDeltaValue=fixed, rateDeltaValue=rate)
    burn_on, burn_off = with_vfx("VFX_Buff_Burn")
    freeze_on, freeze_off = with_vfx("VFX_Buff_Freeze")
    return [
        # Hits give the total; it is spread over the buff's time, refreshed by every new hit.
        asset("Buff_Burn", on("OnStart", burn_on),
              on("OnInterval", fx("SignalEffect_DamagedTotalDot", damageType="Fire")), burn_off),
        asset("Buff_Slow", on("OnStart", prop("MoveSpeed", rate=-30.0))),
        asset("Buff_Poison", on("OnInterval", fx("SignalEffect_DamagedTotalDot", damageType="Poison"))),
        asset("Buff_Freeze", on("OnStart", flag("Dizziness"), prop("MoveSpeed", rate=-100.0), freeze_on),
              freeze_off),
        asset("Buff_Shock", on("OnStart", flag("Dizziness"))),
        # Bosses shrug off stuns and dodge one hit in ten.
        asset("Buff_BossArmor", on("OnStart", flag("SuperArmor"), prop("MissingRate", fixed=10.0))),
        # Two hundredths of full health a second while hurt.
        asset("Buff_Regen", on("OnInterval", fx("SignalEffect_ChangeProperty", propertyType="HP",
                                                 propertyChangeType="Add", rateDeltaValue=0.02,
                                                 condition={"type": "Condition_CheckHP", "targetType": "Self",
                                                            "min": 0.0, "max": 0.999}))),
        asset("Buff_Swift", on("OnStart", prop("MoveSpeed", rate=20.0))),
        # A chain head is not stopped by stuns, so the chain keeps closing up.
        asset("Buff_ChainHead", on("OnStart", flag("SuperArmor"))),
        asset("Buff_GainAttack", on("OnStart", prop("Attack", rate=10.0))),
        asset("Buff_GainBulletBurn", on("CauseAttack", fx("SignalEffect_AddBuff", targetType="Other",
                                                          bufffId="Buff_Burn"))),
        asset("Buff_HeroAura", on("OnStart", fx("DynamicProperty_AddPropertyByTag", propertyType="Attack",
                                               tag=TAG_HUMAN, rateDeltaValue=15.0))),
        asset("Buff_HeroCrit", on("OnStart", prop("CritRate", fixed=10.0),
                                  fx("TagEffect_ChangeDmgByTag", tag=TAG_BOSS, rateAdditionDamage=20.0))),
    ]


def build():
    return {OUT: {"buffs": cards() + units()}}


def main():
    return generated.write_or_check(build().items(), "gen_buffs.py")


if __name__ == "__main__":
    sys.exit(main())
