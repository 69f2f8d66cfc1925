"""The language table: every text the game shows, in Simplified Chinese,
Traditional Chinese and English.

Texts are written in Simplified Chinese and English; the Traditional Chinese
column comes from zh_hant_texts.py (each text converted whole) and, for texts
added since, character by character through zh_hant_map.py. Regenerate both
with make_hant_map.sh after changing texts.
"""

from page_texts import PAGE_TEXTS
from screen_texts import SCREEN_TEXTS
from zh_hant_map import HANT
from zh_hant_texts import HANT_TEXTS

# Texts the code asks for by key (pages, tips, dialogs, labels). Placeholders
# {0} and {1} are filled by the formatted lookups.
UI_TEXTS = [
    # Shared dialogs and buttons
    ("Title_Tips", "提示", "Notice"),
    ("UI_Btn_Confirm", "确定", "OK"),
    ("UI_Btn_Cancel", "取消", "Cancel"),
    ("ZYJZTS_1001", "网络异常", "Connection Lost"),
    ("ZYJZTS_1002", "网络连接已断开，请检查网络后重试。", "The network connection was lost. Check your connection and try again."),
    ("ZYJZTS_1003", "重试", "Retry"),
    ("ZYJZTS_1004", "取消", "Cancel"),
    ("Loading_Failed", "加载失败：{0}", "Loading failed: {0}"),
    ("Loading_Retry", "重新加载", "Retry"),
    ("Loading_Tip", "正在加载……", "Loading..."),
    ("Config_Not_Exist", "配置不存在", "No such configuration"),
    ("active gm success", "开发者模式已激活", "Developer mode activated"),
    ("can not parse group number!!!", "用户组须为整数", "The user group must be a whole number"),
    ("can not parse number!!!", "请输入整数", "Enter a whole number"),
    ("Menu_05", "敬请期待", "Coming soon"),
    ("Tips_LevelLock", "关卡尚未解锁", "This level is still locked"),
    # Advertisements
    ("ads_load_fail", "广告加载失败，请稍后再试", "The ad failed to load, try again later"),
    # Stamina
    ("TL_001", "体力不足", "Not enough stamina"),
    ("TL_Title", "获取体力", "Get Stamina"),
    ("TL_Text", "观看广告可获得{0}点体力。", "Watch an ad to get {0} stamina."),
    ("TL_OKText", "观看", "Watch"),
    ("TL_Cancel", "取消", "Cancel"),
    # Start page, level carousel, chapter boxes
    ("ZJM1017", "进度：第{0}/{1}波", "Progress: wave {0}/{1}"),
    ("ZJM1018", "已通关", "Cleared"),
    ("ZJM1021", "第{0}关", "Level {0}"),
    ("ZJM1023", "已添加到桌面", "Added to the home screen"),
    ("ZJM1024", "添加到桌面失败", "Could not add to the home screen"),
    ("ZJM1025", "已添加到常用", "Added to favourites"),
    ("ZJM1026", "添加到常用失败", "Could not add to favourites"),
    ("ZJM1010", "一星通关可领取", "Clear with one star to claim"),
    ("ZJM1011", "二星通关可领取", "Clear with two stars to claim"),
    ("ZJM1012", "三星通关可领取", "Clear with three stars to claim"),
    ("Page_StartGame", "开始游戏", "Play"),
    ("Page_Chapter_1", "第一章 齿轮平原", "Chapter 1: Gear Plains"),
    ("Page_Chapter_2", "第二章 熔岩要塞", "Chapter 2: Lava Fortress"),
    # Battle screen
    ("ZD10001", "第{0}/{1}波", "Wave {0}/{1}"),
    ("ShopTips", "本波可多次选择卡牌", "Several picks this wave"),
    ("UI_GachaCard_Title1", "三选一", "Pick One"),
    ("UI_GachaCard_Title2", "选择卡牌", "Pick Your Cards"),
    ("SXY10004", "{0}/{1}", "{0}/{1}"),
    ("SeeAdsGetDiamondCD", "广告冷却中，请稍后再试", "The ad is cooling down, try again later"),
    ("SellTower_Title", "出售防御塔", "Sell Tower"),
    ("SellTower_Text", "确定出售这座防御塔吗？", "Sell this tower?"),
    ("SellTower_Confirm", "出售", "Sell"),
    ("SellTower_Cancel", "取消", "Cancel"),
    ("SellAllTower_GetTower", "孤注一掷", "All In"),
    ("UI_Game_Level", "等级+{0}", "Level +{0}"),
    ("UI_Game_PerLevel", "每级+{0}", "+{0} per level"),
    ("UI_1009", "请把防御塔放到指定位置", "Place the tower on the marked cell"),
    ("Battle_Victory", "胜利", "Victory"),
    ("Battle_Defeat", "失败", "Defeat"),
    ("Battle_Revive", "复活", "Revive"),
    ("Battle_ReviveText", "观看广告复活并清除场上的怪物？", "Watch an ad to revive and clear the monsters?"),
    ("Battle_NextLevel", "下一关", "Next Level"),
    ("Battle_Home", "返回主页", "Home"),
    ("Battle_Speed", "加速", "Speed"),
    ("Battle_Mine", "地雷", "Mine"),
    ("Battle_Freeze", "冰冻", "Freeze"),
    ("Battle_Lives", "生命", "Lives"),
    ("Battle_Crystal", "水晶", "Crystals"),
    ("Battle_BossComing", "首领来袭！", "The boss is coming!"),
    ("Battle_Resume", "检测到未完成的战斗，是否继续？", "An unfinished battle was found. Continue it?"),
    # Shop
    ("SHOPW1001", "货币不足", "Not enough currency"),
    ("R2004", "今日次数已用完", "None left today"),
    ("R2006", "{0}后刷新", "Refreshes in {0}"),
    ("1125", "{0}后刷新", "Refreshes in {0}"),
    ("MRSD10002", "剩余刷新次数：{0}", "Refreshes left: {0}"),
    ("ZJLBN10001", "章节奖励", "Chapter Reward"),
    ("ZJLBM10001", "通关第{0}关后可领取", "Claimable after clearing level {0}"),
    ("UI_1020", "{0}折", "Price {0}0%"),
    ("QY10002", "宝箱等级{0}", "Box level {0}"),
    ("ShopBox_SafeTip", "再开{0}次必得高品质碎片", "A high-quality chip within {0} openings"),
    ("Page_Shop", "商店", "Shop"),
    ("Shop_Daily", "每日商店", "Daily Shop"),
    ("Shop_Gold", "金币商店", "Gold Shop"),
    ("Shop_Box", "宝箱", "Boxes"),
    ("Shop_Free", "免费", "Free"),
    ("Shop_Sold", "已售罄", "Sold out"),
    # Towers and collection
    ("Tower_Tip1", "防御塔{0}级解锁", "Unlocks at tower level {0}"),
    ("Up_Tip_1", "金币不足", "Not enough coins"),
    ("Up_Tip_2", "碎片不足", "Not enough chips"),
    ("TowerUnlock_None", "已解锁", "Unlocked"),
    ("TowerUnlock_Level", "通关第{0}关解锁", "Unlocks after clearing level {0}"),
    ("TowerUnlock_Active", "通过活动获得", "Obtained from events"),
    ("HeroUnlock_Level", "通关第{0}关解锁", "Unlocks after clearing level {0}"),
    ("UI_100007", "解锁", "unlocks"),
    ("Page_Tower", "防御塔", "Towers"),
    ("Page_Hero", "英雄", "Heroes"),
    ("Page_Collection", "图鉴", "Handbook"),
    ("Collection_Cards", "防御塔卡", "Tower cards"),
    ("Collection_Relics", "遗物", "Relics"),
    ("Collection_General", "通用", "All races"),
    ("UI_Btn_Close", "关闭", "Close"),
    ("Tower_Upgrade", "升级", "Upgrade"),
    ("Tower_Use", "使用", "Use"),
    ("Tower_NewTower", "获得新防御塔", "New Tower"),
    # Talents
    ("Tips_NotEnoughRes", "{0}不足", "Not enough {0}"),
    ("Page_Talent", "天赋", "Talents"),
    ("Page_TalentTree", "天赋树", "Talent Tree"),
    ("Page_TalentRoll", "天赋城堡", "Talent Castle"),
    ("Talent_Reroll", "重新随机", "Reroll"),
    ("Talent_Lock", "锁定", "Lock"),
    ("Talent_Unlock", "解锁", "Unlock"),
    # Sign-in, rewards wall, online rewards, reward popup
    ("QD_Claimed", "已领取", "Claimed"),
    ("QD_Unclaimable", "暂时无法领取", "Not claimable yet"),
    ("JLQ_Unclaimable", "请先领取前面的奖励", "Claim the earlier reward first"),
    ("Page_SignIn", "签到", "Sign-in"),
    ("Page_RewardWall", "奖励墙", "Rewards Wall"),
    ("Page_OnlineReward", "在线奖励", "Online Reward"),
    ("Page_RewardGot", "恭喜获得", "You Got"),
    ("Reward_Claim", "领取", "Claim"),
    ("Reward_Double", "双倍领取", "Claim x2"),
    # Tasks and the seven-day event
    ("Page_Task", "任务", "Tasks"),
    ("Task_Daily", "每日任务", "Daily"),
    ("Task_Weekly", "每周任务", "Weekly"),
    ("Task_Goto", "前往", "Go"),
    ("Task_Claim", "领取", "Claim"),
    ("Task_Done", "已完成", "Done"),
    ("Page_Carnival", "七日狂欢", "Seven-Day Carnival"),
    ("JNH_10001", "该天的任务尚未开启", "This day's tasks are not open yet"),
    ("CTKJM1003", "第1天", "Day 1"),
    ("CTKJM1004", "第2天", "Day 2"),
    ("CTKJM1005", "第3天", "Day 3"),
    ("CTKJM1006", "第4天", "Day 4"),
    ("CTKJM1007", "第5天", "Day 5"),
    ("CTKJM1008", "第6天", "Day 6"),
    ("CTKJM1009", "第7天", "Day 7"),
    # Gift codes, report form, settings
    ("Page_Cdkey", "兑换码", "Gift Code"),
    ("UI_1016", "兑换码无效", "Invalid gift code"),
    ("UI_1017", "今日已领取过该兑换码", "This code was already claimed today"),
    ("UI_1018", "该兑换码已被领取", "This code has already been claimed"),
    ("Page_Report", "问题反馈", "Report a Problem"),
    ("UI_1035", "感谢您的反馈！", "Thank you for your feedback!"),
    ("UI_1036", "请选择原因或填写内容", "Choose a reason or write a message"),
    ("Page_Settings", "设置", "Settings"),
    ("Setting_Music", "音乐", "Music"),
    ("Setting_Sound", "音效", "Sound"),
    ("Setting_Vibrate", "振动", "Vibration"),
    ("Setting_Language", "语言", "Language"),
    ("Setting_Exit", "返回主菜单", "Back to Main Menu"),
    ("Setting_User", "用户协议", "User Agreement"),
    ("Setting_Privacy", "隐私政策", "Privacy Policy"),
    ("Report_Reason1", "游戏卡顿", "The game lags"),
    ("Report_Reason2", "画面显示异常", "Something looks wrong"),
    ("Report_Reason3", "内容不当", "Inappropriate content"),
    ("Report_Reason4", "其他问题", "Another problem"),
    ("Report_Placeholder", "请描述您遇到的问题", "Describe the problem"),
    ("Report_Submit", "提交", "Submit"),
    ("Report_Open", "反馈", "Report"),
    ("Lang_ChineseSimplified", "简体中文", "简体中文"),
    ("Lang_ChineseTraditional", "繁體中文", "繁體中文"),
    ("Lang_Chinese", "中文", "中文"),
    ("Lang_English", "English", "English"),
    ("Page_Rating", "给我们评分", "Rate Us"),
    ("Rating_Text", "喜欢这个游戏吗？给我们五星好评吧！", "Enjoying the game? Give us five stars!"),
    ("Player_Level", "等级{0}", "Level {0}"),
    ("UserName", "玩家", "Player"),
    # Countdown units (days, hours, minutes, seconds) and the LanguageHelper keys
    ("196", "天", "d "),
    ("197", "时", "h "),
    ("198", "分", "m "),
    ("199", "秒", "s"),
    ("UI_Start_TotalWinCount", "累计胜利：{0}", "Total wins: {0}"),
    ("UI_Gacha_DeckCount", "牌库：{0}", "Deck: {0}"),
    ("UI_Gacha_Tips", "选择一张卡牌", "Choose a card"),
    ("UI_GachaCard_Tips", "点击卡牌选择", "Tap a card to choose it"),
    ("UI_Gameplay_Stage", "第{0}关", "Level {0}"),
    ("UI_Game_GetItem", "获得物品", "Item obtained"),
    ("UI_Game_NameXCount", "{0} x{1}", "{0} x{1}"),
    ("UI_ContinueTips", "点击任意位置继续", "Tap anywhere to continue"),
    ("BattleStart", "战斗开始！", "Battle start!"),
    # Run currencies
    ("Currency_None", "无", "None"),
    ("Currency_Exp", "经验", "Experience"),
    ("Currency_Coin", "金币", "Coins"),
    ("Currency_Token", "代币", "Tokens"),
]

# The tutorial tips (data/Scripts/Teach_*.txt name them).
TEACH_TEXTS = [
    # (key, Simplified Chinese, English, Traditional Chinese written out: the
    # character map gets some of these words wrong)
    ("Teach_Tip_FirstTower", "把手牌拖到发光的格子上，放下你的第一座防御塔",
     "Drag a hand card onto the glowing cell to place your first tower", "把手牌拖到發光的格子上，放下你的第一座防禦塔"),
    ("Teach_Tip_Merge", "合成成功！送你一座同样的防御塔，把它拖到你的防御塔上再合成一次",
     "Merged! Here is a free matching tower: drag it onto your tower to merge again",
     "合成成功！送你一座同樣的防禦塔，把它拖到你的防禦塔上再合成一次"),
    ("Teach_Tip_GachaCard", "三选一：点击一张卡牌加入本局",
     "Pick one of three: tap a card to add it to this run", "三選一：點擊一張卡牌加入本局"),
    ("Teach_Tip_GearWheel", "齿轮转动时会带动相邻的防御塔",
     "Turning gear wheels drive the towers beside them", "齒輪轉動時會帶動相鄰的防禦塔"),
    ("Teach_Tip_Mine", "怪物已经走了一半的路！点击地雷，把它放在路上",
     "The monsters are halfway! Tap the mine and lay it on the road", "怪物已經走了一半的路！點擊地雷，把它放在路上"),
    ("Teach_Tip_TowerUpgrade", "点击防御塔卡牌，花费金币升级它",
     "Tap a tower card and spend coins to upgrade it", "點擊防禦塔卡牌，花費金幣升級它"),
    ("Teach_Tip_Talent", "天赋会永久强化你的防御塔",
     "Talents strengthen your towers for good", "天賦會永久強化你的防禦塔"),
    ("Teach_Tip_Shop", "商店每天刷新，记得常来看看",
     "The shop refreshes every day, come back often", "商店每天刷新，記得常來看看"),
    ("Teach_Tip_Freeze", "点击冰冻，冻住路上的怪物",
     "Tap the freeze to stop the monsters on the road", "點擊冰凍，凍住路上的怪物"),
    ("Teach_Tip_FourthMerge", "第四次合成可以选择一种强化",
     "The fourth merge lets you choose an upgrade", "第四次合成可以選擇一種強化"),
    ("Teach_Tip_Mine_Drag", "怪物已经走了一半的路！把地雷拖到路上标出的格子",
     "The monsters are halfway! Drag the mine onto the marked cell of the road",
     "怪物已經走了一半的路！把地雷拖到路上標出的格子"),
    ("Teach_Tip_TowerUpgrade_Here", "收集碎片和金币，就能在这里升级防御塔，让它更强",
     "Collect chips and coins to upgrade the tower here and make it stronger",
     "收集碎片和金幣，就能在這裡升級防禦塔，讓它更強"),
    # Under every tip that a tap closes, and its button.
    ("Teach_TapToContinue", "点击继续", "Tap to continue", "點擊繼續"),
    ("Teach_OK", "确定", "OK", "確定"),
]

# Property names ("Prop_" + member name of the property kind).
PROPERTY_TEXTS = [
    ("None", "无", "None"), ("MoveSpeed", "移动速度", "Move speed"), ("HPMax", "生命上限", "Max HP"),
    ("HP", "生命", "HP"), ("HPRecover", "生命恢复", "HP recovery"), ("Attack", "攻击力", "Attack"),
    ("AttackRange", "攻击范围", "Attack range"), ("AttackInterval", "攻击间隔", "Attack interval"),
    ("AttackRate", "攻击速度", "Attack speed"), ("AtkTargetNum", "攻击目标数", "Targets"),
    ("HealthSteal", "吸血", "Life steal"), ("SecondTargetDmgFactor", "溅射伤害", "Splash damage"),
    ("SearchRange", "索敌范围", "Search range"), ("SkillCdRate", "技能冷却", "Skill cooldown"),
    ("MissingRate", "闪避率", "Dodge rate"), ("CritRate", "暴击率", "Critical rate"),
    ("CritDamageRate", "暴击伤害", "Critical damage"), ("ExtraBullet", "额外子弹", "Extra bullets"),
    ("Shield", "护盾", "Shield"), ("WeakMonsterKillRate", "斩杀率", "Execute rate"),
    ("ExtraTrajectory", "额外弹道", "Extra trajectories"), ("ExtraHitTimes", "额外命中", "Extra hits"),
    ("ExtraDamageRange", "伤害范围", "Damage area"), ("ExtraRebound_Wall", "墙面反弹", "Wall rebounds"),
    ("ExtraRebound_Unit", "目标弹射", "Target rebounds"), ("ExtraRecover", "额外恢复", "Extra recovery"),
    ("Level", "等级", "Level"), ("ReflectDmg", "反伤", "Reflected damage"), ("Count", "数量", "Count"),
    ("BaseHp", "基础生命", "Base lives"),
]


# Where the character map's choice is wrong for the words the game uses.
HANT_FIXES = {"签": "簽"}


# Tag names: "Quality_" + member for the quality bits, "CardTag_" + member otherwise.
TAG_TEXTS = [
    ("Quality_Common", "普通", "Common"), ("Quality_Uncommon", "优秀", "Uncommon"), ("Quality_Rare", "稀有", "Rare"),
    ("Quality_Epic", "史诗", "Epic"), ("Quality_Legend", "传说", "Legendary"),
    ("CardTag_Human", "人类", "Human"), ("CardTag_Mage", "法师", "Mage"), ("CardTag_Demon", "恶魔", "Demon"),
    ("CardTag_Unit", "单位", "Unit"), ("CardTag_Building", "建筑", "Building"), ("CardTag_Spell", "法术", "Spell"),
    ("CardTag_Boss", "首领", "Boss"), ("CardTag_Little", "小怪", "Minion"), ("CardTag_MainTower", "主塔", "Main tower"),
    ("CardTag_AuxiliaryTower", "辅助塔", "Support tower"), ("CardTag_Tower", "防御塔", "Tower"),
    ("CardTag_Ground", "地面", "Ground"), ("CardTag_Air", "空中", "Air"), ("CardTag_Summons", "召唤物", "Summon"),
    ("CardTag_Ranged", "远程", "Ranged"), ("CardTag_Obstacle", "障碍物", "Obstacle"),
    ("CardTag_ZumaLittle", "蛇节", "Chain segment"),
]


def to_hant(text):
    if text in HANT_TEXTS:
        return HANT_TEXTS[text]
    return "".join(HANT_FIXES.get(ch) or HANT.get(ch, ch) for ch in text)


class Texts:
    def __init__(self):
        self._rows = {}

    def add(self, key, zh, en, hk=None):
        if key in self._rows:
            old = self._rows[key]
            if (old["ZH_CN"], old["EN"]) != (zh, en):
                raise ValueError(f"language key {key} defined twice with different texts")
            return
        self._rows[key] = {"Id": key, "ZH_CN": zh, "ZH_HK": hk if hk is not None else to_hant(zh), "EN": en}

    def add_ui_texts(self):
        for key, zh, en in UI_TEXTS:
            hk = zh if key.startswith("Lang_") else None
            self.add(key, zh, en, hk)
        for key, zh, en in TAG_TEXTS:
            self.add(key, zh, en)
        for name, zh, en in PROPERTY_TEXTS:
            self.add(f"Prop_{name}", zh, en)
        for key, zh, en, hk in TEACH_TEXTS:
            self.add(key, zh, en, hk)
        for key, zh, en, hk in PAGE_TEXTS:
            self.add(key, zh, en, hk)
        for key, zh, en, *hk in SCREEN_TEXTS:
            self.add(key, zh, en, hk[0] if hk else None)

    def has(self, key):
        return key in self._rows

    def rows(self):
        return list(self._rows.values())
