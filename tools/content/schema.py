"""File format of the 60 configuration tables: for each table its file name,
its JSON keys in reading order with their value kinds, and its key fields.

Kinds: i int, f float, e enumeration (a number), s string, b bool,
[x] list or array of x, [[x]] array of arrays of x, {A:B} list of [key, value]
pairs, and the value records CS, SI, SII, II, IF, V2, V2I, V3, EP, EGP, SCR.
"""

VALUE_RECORDS = {
    "CS": [("id", "e"), ("count", "i")],
    "SI": [("id", "s"), ("intValue", "i")],
    "SII": [("id", "s"), ("intValue1", "i"), ("intValue2", "i")],
    "II": [("intValue1", "i"), ("intValue2", "i")],
    "IF": [("intValue", "i"), ("floatValue", "f")],
    "V2": [("x", "f"), ("y", "f")],
    "V2I": [("x", "i"), ("y", "i")],
    "V3": [("x", "f"), ("y", "f"), ("z", "f")],
    "EP": [("EmitterId", "s"), ("bulletId", "s"), ("slotIndex", "i")],
    "EGP": [("groupId", "s"), ("groupIndex", "i")],
    "SCR": [("wave", "i"), ("targetTag", "e"), ("targetNum", "i")],
}


def _fields(spec):
    out = []
    for item in spec.split():
        key, kind = item.split(":", 1)
        out.append((key, kind))
    return out


# (table class, kind, key fields, fields)
TABLES = [
    ("TblCard", "list", ["key", "id"], _fields(
        "id:i key:s tag:e lvMax:i Trigger:s script:s unitKeyList:[s] piles:i unitCountList:[i] "
        "weights:[i] name:s desc:s image:s icon:s unlockLv:i")),
    ("TblRelic", "list", ["key", "id"], _fields(
        "id:i key:s tag:e max:i weight:i script:s name:s desc:s image:s unlockLv:i")),
    ("TblTrigger", "map", ["key"], _fields("key:s timePoint:e script:s")),
    ("TblTeach", "list", ["key", "id"], _fields(
        "id:i key:s force:b resetType:e Mode:e checkType:e script:s")),
    ("TblBullet", "map", ["id"], _fields(
        "id:s name:s hitTimes:i reflectTimes:i reflectParams:[f] AllowTargetTag:e bulletType:e "
        "bulletTypeParams:[f] bulletScale:f movementType:e specialMovementParams:[f] bulletDirType:e "
        "bulletDirParams:[f] moveDuration:f moveSpeed:f followAngle:f randomAngleOffset:f checkObstacle:b "
        "iconPath:s trajactoryNum:i trajactoryAngle:f trajactoryDist:f trajactoryBulletNum:i "
        "trajactoryFireInterval:f trajactoryFireAngleOffset:f damageFactor:f damageHealthPercent:f "
        "campFilter:e buffList:[s] aoe:s resPath:s fireSound:s sound:s hitActorFeedBack:[f] hitFx_Ground:s")),
    ("TblBulletX", "map", ["id"], _fields(
        "id:s name:s hitTimes:i DeathCreateBullet:s CreateBulletEmitterConfig:s HitBuff:[s] "
        "AllowTargetTag:e radius:f width:f height:f ModelScale:f damageFactor:f damageCD:f resPath:s "
        "BirthVFX:s HitVFX:s OpenVFX:s DeathVFX:s FireSound:s HitSound:s DamageType:e")),
    ("TblEmitterGroup", "map", ["id"], _fields(
        "id:s AllowTargetTag:e charge:f cost:f range:f searchMode:e searchMoment:e emitters:[EP]")),
    ("TblUnit", "list", ["key", "id"], _fields(
        "id:i key:s tag:e name:s atk:i atkInterval:f hpMax:i moveSpeed:f atkRange:f recover:f "
        "lifeSteal:f targetNum:i secondTargetDmgFactor:f originLevel:i levelAddProperties:{e:f} exp:i "
        "coin:i atkDelay:f hpBarHeight:f hpBarLen:f bullets:[s] buffs:[s] actionGroup:s skills:[s] "
        "deadVFXPath:s resPath:s")),
    ("TblGlobal", "one", [], _fields(
        "talPairRate:f talThreeRate:f talRerollCost0:[CS] talRerollCost1:[CS] talRerollCost2:[CS] "
        "UnitSearchRange:f battleEndDestoyUnitDelay:f unitScaleMap:{i:f} unitHudScaleRate:f "
        "reviewModeHideUnits:[s] meleeRangedAtkRangeThreshold:f pileValueTolerance:i bomberSkillInterval:f "
        "playerFormationStartPos:f enemyFormationStartPos:f enemySpawnPos:f formationSize:[f] "
        "formationInterval:f rangeCategory:[f] squarePadding:f battleStartDelay:f demonTowerStartUnitNum:i "
        "demonTowerNumAddByDead:i demonTowerPerPileUnitNum:i demonBaseSummonPerPileUnitNum:i "
        "pileUnitAtkInterval:f pileMoveFactor:f pileMoveWaitFactor:f SpawnCardEffectPath:s "
        "SpawnCardEffectTime:f AddCardLevelEffectPath:s AddCardLevelEffectTime:f AddCardBuffEffectPath:s "
        "AddCardBuffEffectTime:f AddCardCountEffectPath:s AddCardCountEffectTime:f "
        "ReduceCardCountEffectPath:s ReduceCardCountEffectTime:f SpecialCardRules:[SCR] RaceUnlockLevel:[i] "
        "RaceBaseKey:[s] RaceStartCard:[[s]] GachaCardRate:[[f]] startCurrency:[CS] PlayerLives:i FOVSize:f "
        "gameSystemRefreshDate:i DiamondDropShowCountList:[i] DiamondDropRealCountList:[i] MinesDamage:f "
        "MinesCritRate:f MinesCritDamageFactor:f MinesAdsorbDis:f RankListRewards:{s:i} "
        "OnlineRewardTowers:[SI] OnlineRewards:[SI] SeeADInterval:f SeeADGetCrystalFactor:f "
        "ZumaRebackScale:f CombineThreeHierarchyTowerRewards:b InitialStamina:i StartGamePassStamina:i "
        "RecoveryStaminaInterval:i RecoveryStaminaNumber:i SeeADGetStaminaNumber:i StaminaMax:i "
        "DragingTimeScale:f RewardWallRefreshInterval:i RewardWallRefreshTime:[i] RefreshCrystal:i "
        "RefreshCrystalfactor:f RefreshType:s")),
    ("TblSkill", "map", ["id"], _fields(
        "id:s name:s description:s skillId:s damageFactor:f skillCd:f initCd:f skillDist:f")),
    ("TblBuff", "list", ["key", "id"], _fields(
        "id:i key:s allowTargetTag:e name:s popText:s description:s icon:s actionId:s buffType:e "
        "maxLayer:i duration:f triggerInterval:f display:b")),
    ("TblLanguage", "map", ["Id"], _fields("Id:s ZH_CN:s ZH_HK:s EN:s")),
    ("TblLangNum", "map", ["lang"], _fields("lang:s numList:[i] textList:[s]")),
    ("TblAudio", "map", ["id"], _fields("id:s bgm:b resPath:s")),
    ("TblFxAudio", "map", ["id"], _fields("id:s fxPath:s audioPath:s")),
    ("TblRollTalentProp", "map", ["PropertyType"], _fields(
        "PropertyType:e Weight:i Value:f Cost:[CS] Desc:s")),
    ("TblRollTalentLevel", "map", ["id"], _fields("id:i cost:[CS]")),
    ("TblGPUInfo", "map", ["id"], _fields(
        "id:s deviceVendorID:s deviceVendor:s deviceID:s deviceName:s point:f")),
    ("TblLevel", "map", ["id"], _fields(
        "id:i lvName:s LoseCount:i waveList:[s] expFactor:f coinFactor:f canGetExp:s canGetCoin:s icon:s "
        "charaName:s bg:s nineSliced:s gridColor:s lvImage:s")),
    ("TblLevelWave", "map", ["id"], _fields(
        "id:s gachaRelicCount:i gachaCardCount:i group:[i] totalValue:i unitLevel:i unitList:[SII]")),
    ("TblLadderRank", "map", ["id"], _fields(
        "id:i name:s level:i description:s icon:s image:s star:i starPeople:[i]")),
    ("TblPlayerLevel", "map", ["id"], _fields("id:i exp:i")),
    ("TblPersonalInfo", "one", [], _fields("firstName:[s] secondName:[s] headIcon:[s]")),
    ("TblCurrency", "map", ["type"], _fields("type:e name:s description:s icon:s")),
    ("TblPile", "map", ["id"], _fields("id:s group:i unitId:s pileNum:i totalValue:i")),
    ("TblTalent", "map", ["id"], _fields(
        "id:i PropertyType:e Cost:i Value:f Desc:s AccentLevel:i icon:s")),
    ("TblTalent2", "map", ["id"], _fields(
        "id:i PropertyType:e Player_id:s Cost:i Params:[IF] Value:i Title:s Desc:s Icon:s")),
    ("TblItem", "map", ["id"], _fields(
        "id:s name:s description:s itemQuality:i itemType:e dropId:s TowerId:i pickupBeforeWin:b "
        "buffId:[s] resPath:s qualityPath:s icon:s Price:i shake:b")),
    ("TblDrop", "map", ["id"], _fields("id:s pool:[s] weights:[i]")),
    ("TblChapterBox", "map", ["id"], _fields("id:i condition:e rewards:[SI]")),
    ("TblWave", "map", ["id"], _fields(
        "id:i Count:b ShowGacha:i RestartMode:e Interval:f AcquiredCarryUnlockTower:b AcquiredLockTower:b "
        "ObstacleIds:[i] ObstacleDisplayTime:[f] ObstacleDuration:[f] ADUIStartTime:f ADUIDisplayTime:f "
        "ADUICrystalNumber:i Groups:[i] WaveTip:s")),
    ("TblGroup", "map", ["id"], _fields(
        "id:i Path:i RefreshCondition:e Delay:f ZumaMonsterId:s ZumaNumber:i ZumaMonsterList:[s] "
        "ZumaNumberList:[i] MonsterId:s Interval:f Number:i")),
    ("TblPass", "map", ["id"], _fields(
        "id:i HPFactor:f MapID:s CrystalNumber:i WaveIDArray:[i] CoinCount:i GamCount:i Drop:[SI] lvImage:i "
        "SeeADBuyMaxCount:i PowerTips:s")),
    ("TblTower", "map", ["id"], _fields(
        "id:i name:s desc:s resPath:s layoutPath:s unlockType:e unlockTip:s unlockParam:i Quality:i "
        "IsGainTower:b AppendTowerIDList:[i] expendCount:i overflowFactor:f recycleFactor:f pieceId:s "
        "unlockIcon:s unlockBg:s IsBagDisplay:b")),
    ("TblHero", "map", ["id"], _fields(
        "id:i name:s desc:s resPath:s unlockType:e unlockTip:s unlockParam:i")),
    ("TblFourthMerge", "map", ["id"], _fields(
        "id:i towerId:i desc:s bgPath:s skillBGPath:s resPath:s UnlockFunc:e unlockLevel:i")),
    ("TblQualityConfig", "map", ["Quality"], _fields("Quality:i Weight:i BGPath:s")),
    ("TblTowerUp", "map", ["id"], _fields(
        "id:i towerId:i level:i upgradeCost:[SI] atkBonus:f rangeBonus:f nextLevelId:i")),
    ("TblHeroUp", "map", ["id"], _fields(
        "id:i towerId:i level:i upgradeCost:[SI] atkBonus:f rangeBonus:f nextLevelId:i")),
    ("TblHeroSkill", "map", ["id"], _fields(
        "id:i towerId:i level:i skillIcon:s desc:s lockDesc:s buffId:i")),
    ("TblCombine", "union", ["TowerId", "Hierarchy", "SubHierarchy", "AddBulletNumber"], _fields(
        "TowerId:i Hierarchy:i SubHierarchy:i AddBulletNumber:i CommonFactor:f ResPath:s "
        "EmitterGroupList:[EGP]")),
    ("TblShopBox", "map", ["id"], _fields(
        "id:s name:s des:s boxType:e lockId:i keyId:s count:i price:i factor:f rewards:[IF] rewards1:[IF] "
        "fullProbability:f buyCountMax:i rewardRange:V2 hasSafe:i safeCount:i safeQuality:i shopIcon:s "
        "shopBg:s boxIcon:s safeTip:s TextBGColor:V3")),
    ("TblShopDailyConfig", "map", ["id"], _fields(
        "id:s FirstShow:i ShopdailyGenre:e CurrencyType:e CurrencyId:s count:i factor:V2I rewards:s "
        "buyCountMax:i shopBg:s UnlockTalentSystem:i NextShop:s")),
    ("TblShopGoldConfig", "map", ["id"], _fields(
        "id:s FirstShow:i ShopdailyGenre:e CurrencyType:e CurrencyId:s count:i factor:V2I rewards:s "
        "buyCountMax:i shopBg:s NextShop:s")),
    ("TblRoleBoxLevelConfig", "map", ["level"], _fields(
        "level:i rewards:[II] exp:i rewardCount:i dropId:s")),
    ("TblShopChapterBoxConfig", "map", ["id"], _fields(
        "id:i name:s tipText:s boxType:e lockId:i rewards:[SI]")),
    ("TblDailyTaskConfig", "map", ["id"], _fields(
        "id:s refreshDays:i description:s completeConditions:e conditionValues:i rewardsList:[SI] goto:i "
        "adsFinish:b")),
    ("TblMainTaskConfig", "map", ["id"], _fields(
        "id:s description:s completeConditions:e conditionValues:i conditionParamsStr:s "
        "conditionParamsInt:II rewardsList:[SI] goto:i shareTaskProgress:b")),
    ("TblActivityTaskConfig", "map", ["id"], _fields(
        "id:s refreshDays:i Item:e number:i rewardsList:[SI]")),
    ("TblGachaCardConfig", "map", ["id"], _fields(
        "id:s name:s desc:s level:i cardType:e weight:i buffId:s showicon:b icon:s qualityBG:s "
        "colorGroup:e")),
    ("TblUnitRewardsConfig", "map", ["ObstacleID"], _fields(
        "ObstacleID:i BirthORDeath:b CleanMode:e WeightList:[f] CrystalNumber:[i] TowerIDWeight:[f]")),
    ("TblVFX", "map", ["key"], _fields(
        "key:s modelType:e anchor:V2 offest:V3 layer:e duration:f scale:f resPath:s")),
    ("TblGachaCardTypeConfig", "list", ["id", "cardType"], _fields(
        "id:i weight:i cardType:e UseCount:i")),
    ("TblGachaCardWeight", "map", ["level"], _fields("level:i weight:i")),
    ("TblCdkeyConfig", "list", ["cdkey", "id"], _fields("id:s cdkey:s takeType:e rewards:[SI]")),
    ("TblSignInConfig", "map", ["ID"], _fields("ID:s Items:[SI]")),
    ("TblRewardWallConfig", "map", ["ID"], _fields("ID:i RewardList:[SI] IsAD:b")),
    ("TblCarnivalDailyTaskConfig", "map", ["id"], _fields(
        "id:s refreshDays:i description:s completeConditions:e conditionValues:i rewardsList:[SI] goto:i "
        "adsFinish:b")),
    ("TblCarnivalActivityTaskConfig", "map", ["id"], _fields(
        "id:s Item:e number:i isSuperReward:b rewardsList:[SI]")),
    ("TblTalentTree", "map", ["id"], _fields(
        "id:i title:s description:s Icon:s talentTreeType:e value:i costKey:s costValue:i")),
]

TABLE_NAMES = [t[0] for t in TABLES]
TABLE_BY_NAME = {t[0]: t for t in TABLES}


def file_name(table):
    return "tbl_" + table.lower()


INT32_MIN, INT32_MAX = -(2 ** 31), 2 ** 31 - 1


class SchemaError(Exception):
    pass


def _check_value(kind, value, where):
    if kind in ("i", "e"):
        if isinstance(value, bool) or not isinstance(value, int):
            raise SchemaError(f"{where}: expected an integer, got {value!r}")
        if not INT32_MIN <= value <= INT32_MAX:
            raise SchemaError(f"{where}: {value} does not fit a 32-bit int")
    elif kind == "f":
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise SchemaError(f"{where}: expected a number, got {value!r}")
    elif kind == "s":
        if not isinstance(value, str):
            raise SchemaError(f"{where}: expected a string, got {value!r}")
    elif kind == "b":
        if not isinstance(value, bool):
            raise SchemaError(f"{where}: expected true or false, got {value!r}")
    elif kind.startswith("[["):
        inner = kind[2:-2]
        if not isinstance(value, list):
            raise SchemaError(f"{where}: expected an array")
        for n, row in enumerate(value):
            _check_value("[" + inner + "]", row, f"{where}[{n}]")
    elif kind.startswith("["):
        inner = kind[1:-1]
        if not isinstance(value, list):
            raise SchemaError(f"{where}: expected an array")
        for n, element in enumerate(value):
            _check_value(inner, element, f"{where}[{n}]")
    elif kind.startswith("{"):
        k_kind, v_kind = kind[1:-1].split(":")
        if not isinstance(value, list):
            raise SchemaError(f"{where}: expected an array of pairs")
        seen = set()
        for n, pair in enumerate(value):
            if not isinstance(pair, list) or len(pair) != 2:
                raise SchemaError(f"{where}[{n}]: expected a [key, value] pair")
            _check_value(k_kind, pair[0], f"{where}[{n}][0]")
            _check_value(v_kind, pair[1], f"{where}[{n}][1]")
            if pair[0] in seen:
                raise SchemaError(f"{where}[{n}]: key {pair[0]!r} repeated")
            seen.add(pair[0])
    elif kind in VALUE_RECORDS:
        if not isinstance(value, dict):
            raise SchemaError(f"{where}: expected an object")
        fields = VALUE_RECORDS[kind]
        if list(value.keys()) != [k for k, _ in fields]:
            raise SchemaError(f"{where}: keys {list(value.keys())} differ from {[k for k, _ in fields]}")
        for k, kk in fields:
            _check_value(kk, value[k], f"{where}.{k}")
    else:
        raise SchemaError(f"{where}: unknown kind {kind}")


def check_table(table, rows):
    """Checks every row against the file format: exactly the declared keys in
    order, each value of its kind, unique keys and indexes."""
    name, kind, keys, fields = TABLE_BY_NAME[table]
    fname = file_name(table)
    if not isinstance(rows, list):
        raise SchemaError(f"{fname}: not an array")
    if kind == "one" and len(rows) != 1:
        raise SchemaError(f"{fname}: a one-row table needs exactly one row")
    expected = [k for k, _ in fields]
    seen = {k: set() for k in keys} if kind != "union" else {"union": set()}
    for n, row in enumerate(rows):
        where = f"{fname} row {n}"
        if not isinstance(row, dict):
            raise SchemaError(f"{where}: not an object")
        if list(row.keys()) != expected:
            missing = [k for k in expected if k not in row]
            extra = [k for k in row if k not in expected]
            raise SchemaError(f"{where}: keys differ (missing {missing}, extra {extra})")
        for k, kk in fields:
            _check_value(kk, row[k], f"{where} field {k}")
        if kind == "union":
            tup = tuple(row[k] for k in keys)
            if tup in seen["union"]:
                raise SchemaError(f"{where}: merge key {tup} repeated")
            seen["union"].add(tup)
        else:
            for k in keys:
                if row[k] in seen[k]:
                    raise SchemaError(f"{where}: {k} {row[k]!r} repeated")
                seen[k].add(row[k])
