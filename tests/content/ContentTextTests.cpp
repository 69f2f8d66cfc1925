// Every text the game shows: each language key that a table names or the
// code asks for has a row with all three languages, placeholders agree
// between the languages, and the number formats and random names exist.
#include <regex>
#include <set>
#include <string>

#include "tests/content/ContentFixture.h"

using namespace cfg;
using content::ContentTest;
using content::Links;
using content::V;

namespace {

// Keys the code asks for by name: page titles, tips, dialogs, labels.
const char* const kCodeKeys[] = {
    "Title_Tips", "UI_Btn_Confirm", "UI_Btn_Cancel", "ZYJZTS_1001", "ZYJZTS_1002", "ZYJZTS_1003", "ZYJZTS_1004",
    "Config_Not_Exist", "active gm success", "Menu_05", "Tips_LevelLock", "TL_001", "TL_Title", "TL_Text", "TL_OKText",
    "TL_Cancel", "ZJM1017", "ZJM1018", "ZJM1021", "ZJM1023", "ZJM1024", "ZJM1025", "ZJM1026", "ZJM1010", "ZJM1011",
    "ZJM1012", "ZD10001", "ShopTips", "UI_GachaCard_Title1", "UI_GachaCard_Title2", "SXY10004", "SeeAdsGetDiamondCD",
    "SellTower_Title", "SellTower_Text", "SellTower_Confirm", "SellTower_Cancel", "UI_Game_Level", "UI_Game_PerLevel",
    "UI_1009", "SHOPW1001", "R2004", "R2006", "1125", "MRSD10002", "ZJLBN10001", "ZJLBM10001", "UI_1020", "QY10002",
    "Tower_Tip1", "Up_Tip_1", "Up_Tip_2", "UI_100007", "Tips_NotEnoughRes", "QD_Claimed", "QD_Unclaimable",
    "JLQ_Unclaimable", "JNH_10001", "CTKJM1003", "CTKJM1004", "CTKJM1005", "CTKJM1006", "CTKJM1007", "CTKJM1008",
    "CTKJM1009", "UI_1016", "UI_1017", "UI_1018", "UI_1035", "UI_1036", "Lang_ChineseSimplified", "Lang_English",
    "Lang_ChineseTraditional", "Currency_Exp", "Currency_Coin", "Currency_Token", "SellAllTower_GetTower",
    "196", "197", "198", "199", "UI_Start_TotalWinCount", "UI_Gacha_DeckCount", "UI_Gacha_Tips", "UI_GachaCard_Tips",
    "UI_Gameplay_Stage", "UI_Game_GetItem", "UI_Game_NameXCount", "UI_ContinueTips", "BattleStart",
    "Quality_Common", "Quality_Uncommon", "Quality_Rare", "Quality_Epic", "Quality_Legend", "CardTag_Human",
    "CardTag_Mage", "CardTag_Demon", "UserName",
    // The pages' labels and buttons, the battle screen and its result pages.
    "Page_Settings", "Page_Task", "Menu_Carnival", "Page_Shop", "Page_Tower", "Menu_Start", "Page_Talent",
    "Page_Collection", "Menu_SideBar", "Menu_Shortcut", "Menu_CommonUse", "UI_AdMark", "Game_Title", "Loading_Tip",
    "Loading_Retry", "Loading_Failed", "Talent_Btn_Upgrade", "Talent_Btn_NoCoins", "TalentTree_Owned",
    "TalentTree_Available", "TalentTree_Locked", "Debug_Tag", "Debug_RewardAd", "Debug_RewardAdTips",
    "Debug_InsertAd", "Debug_InsertAdBody", "Debug_Share", "Debug_ShareTips", "Debug_Success", "Debug_Fail",
    "Battle_Lives", "Battle_Crystal", "Battle_Wave", "Battle_Mine", "Battle_Freeze", "Battle_Frozen",
    "Battle_Victory", "Battle_Defeat", "Battle_YouWin", "Battle_YouLose", "Battle_OutOfLives", "Battle_ReviveHint",
    "Battle_ReviveAd", "Battle_GiveUp", "Battle_DoubleAd", "Battle_Collect", "Battle_NextLevel", "Battle_Replay",
    "Battle_Menu", "Setting_Exit", "Gacha_Hint", "Gacha_Redraw", "Gacha_TakeAll", "Gacha_AdNote", "Gacha_RelicTitle",
    "Tower_MergeTip4", "Save_Failed", "Save_Recovered", "网络已连接", "精粹不足",
    "Quit_Title", "Quit_Text", "Quit_Confirm", "Doc_UserAgreement", "Doc_Privacy", "Report_NotSent",
    "Drag_Interrupted",
};

// Keys that take arguments, with how many the code passes.
const std::pair<const char*, int> kFormatKeys[] = {
    {"TL_Text", 1}, {"ZJM1017", 2}, {"ZJM1021", 1}, {"ZD10001", 2}, {"SXY10004", 2}, {"R2006", 1}, {"1125", 1},
    {"MRSD10002", 1}, {"ZJLBM10001", 1}, {"UI_1020", 1}, {"QY10002", 1}, {"Tower_Tip1", 1}, {"Tips_NotEnoughRes", 1},
    {"ShopBox_SafeTip", 1}, {"TowerUnlock_Level", 1}, {"HeroUnlock_Level", 1}, {"Loading_Failed", 1},
    {"Debug_RewardAdTips", 1}, {"Debug_ShareTips", 1},
};

// Collects the argument numbers a text uses, dropping any format suffix: "{0:N2} of {1}" gives the
// set {0, 1}. A set ignores order and repeats, so a translation may move a placeholder or use it
// twice and still agree. Braces that do not begin with a digit are not counted.
std::set<std::string> Placeholders(const std::string& text) {
    // Compiled on the first call and kept, since this runs for each language of each row.
    static const std::regex re(R"(\{(\d+)[^}]*\})");
    std::set<std::string> out;
    // A default-built sregex_iterator is the end marker. The iterator refers into text, which
    // therefore has to outlive the loop. Group 1 of a match holds the digits without the braces.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1].str());
    return out;
}

}  // namespace

TEST_P(ContentTest, EveryLanguageKeyTheTablesNameHasARow) {
    const auto& t = T();
    Links l = MakeLinks();
    // Looks up one key and names the table, row and field that asked for it when there is no row.
    // A blank key is looked up like any other, so an optional field has to be tested for empty
    // before it gets here, as PowerTips is below.
    auto need = [&](const std::string& key, const std::string& where) {
        l.Need(t.TblLanguage.GetOrDefault(key) != nullptr, where + ": language key '" + key + "' has no row");
    };
    for (const auto& r : t.TblTower.DataList()) {
        const std::string w = "TblTower " + std::to_string(r.Id);
        need(r.Name, w + " name");
        need(r.Desc, w + " desc");
        need(r.UnlockTip, w + " unlockTip");
    }
    // A fourth-merge form is checked for its description alone, because no name field of it is
    // read here.
    for (const auto& r : t.TblFourthMerge.DataList()) need(r.Desc, "TblFourthMerge " + std::to_string(r.Id) + " desc");
    for (const auto& r : t.TblHero.DataList()) {
        need(r.Name, "TblHero " + std::to_string(r.Id) + " name");
        need(r.Desc, "TblHero " + std::to_string(r.Id) + " desc");
        need(r.UnlockTip, "TblHero " + std::to_string(r.Id) + " unlockTip");
    }
    for (const auto& r : t.TblHeroSkill.DataList()) {
        need(r.Desc, "TblHeroSkill " + std::to_string(r.Id) + " desc");
        need(r.LockDesc, "TblHeroSkill " + std::to_string(r.Id) + " lockDesc");
    }
    for (const auto& r : t.TblItem.DataList()) {
        need(r.Name, "TblItem " + r.Id + " name");
        need(r.Description, "TblItem " + r.Id + " description");
    }
    for (const auto& r : t.TblGachaCardConfig.DataList()) {
        need(r.Name, "TblGachaCardConfig " + r.Id + " name");
        need(r.Desc, "TblGachaCardConfig " + r.Id + " desc");
    }
    for (const auto& r : t.TblCard.DataList()) need(r.Name, "TblCard " + std::to_string(r.Id) + " name");
    for (const auto& r : t.TblRelic.DataList()) {
        need(r.Name, "TblRelic " + std::to_string(r.Id) + " name");
        need(r.Desc, "TblRelic " + std::to_string(r.Id) + " desc");
    }
    // PowerTips may be left blank, in which case there is no key to look up. The other fields in
    // this test have no such exception.
    for (const auto& r : t.TblPass.DataList())
        if (!r.PowerTips.empty()) need(r.PowerTips, "TblPass " + std::to_string(r.Id) + " PowerTips");
    for (const auto& r : t.TblLevel.DataList()) need(r.LvName, "TblLevel " + std::to_string(r.Id) + " lvName");
    for (const auto& r : t.TblShopBox.DataList()) {
        need(r.Name, "TblShopBox " + r.Id + " name");
        need(r.Des, "TblShopBox " + r.Id + " des");
        need(r.SafeTip, "TblShopBox " + r.Id + " safeTip");
    }
    for (const auto& r : t.TblDailyTaskConfig.DataList()) need(r.Description, "TblDailyTaskConfig " + r.Id);
    for (const auto& r : t.TblCarnivalDailyTaskConfig.DataList()) need(r.Description, "TblCarnivalDailyTaskConfig " + r.Id);
    for (const auto& r : t.TblMainTaskConfig.DataList()) need(r.Description, "TblMainTaskConfig " + r.Id);
    for (const auto& r : t.TblTalent.DataList()) need(r.Desc, "TblTalent " + std::to_string(r.Id) + " Desc");
    for (const auto& r : t.TblTalentTree.DataList()) {
        need(r.Title, "TblTalentTree " + std::to_string(r.Id) + " title");
        need(r.Description, "TblTalentTree " + std::to_string(r.Id) + " description");
    }
    // Talent steps and roll slots show their property's name ("Prop_" + member name).
    for (const auto& r : t.TblTalent.DataList())
        need("Prop_" + std::string(EnumName(r.PropertyType)), "TblTalent " + std::to_string(r.Id) + " property");
    for (const auto& r : t.TblRollTalentProp.DataList())
        need("Prop_" + std::string(EnumName(r.PropertyType)), "TblRollTalentProp property");
    // The name lists hold language keys and not the names themselves, so each entry needs its row
    // like a title or a tip.
    for (const auto& k : t.TblPersonalInfo.FirstName()) need(k, "TblPersonalInfo firstName");
    for (const auto& k : t.TblPersonalInfo.SecondName()) need(k, "TblPersonalInfo secondName");
    // The keys in kCodeKeys appear in no table column checked above, so a renamed or deleted row
    // would otherwise go unnoticed here. A key newly asked for in code has to be added to that
    // list to be covered.
    for (const char* k : kCodeKeys) need(k, "asked for by the game");
    EXPECT_LINKS_OK(l);
}

TEST_P(ContentTest, TextsExistInAllLanguagesWithTheSamePlaceholders) {
    const auto& t = T();
    Links l = MakeLinks();
    for (const auto& r : t.TblLanguage.DataList()) {
        const std::string w = "TblLanguage " + r.Id;
        l.Need(!r.ZHCN.empty() && !r.ZHHK.empty() && !r.EN.empty(), w + ": a language text is empty");
        // Simplified Chinese is the reference the other two are compared with. If its own text has
        // the wrong placeholders, the messages name the other languages, so look at all three
        // before editing one.
        const auto p = Placeholders(r.ZHCN);
        l.Need(Placeholders(r.ZHHK) == p, w + ": ZH_HK placeholders differ from ZH_CN");
        l.Need(Placeholders(r.EN) == p, w + ": EN placeholders differ from ZH_CN");
    }
    // Agreement between the languages says nothing about the caller, so this loop compares the
    // texts with the number of arguments passed. The entries in kFormatKeys have to follow the
    // calls: a call that gains or loses an argument needs its number changed there.
    for (const auto& [key, args] : kFormatKeys) {
        const LanguageConfig* r = t.TblLanguage.GetOrDefault(key);
        l.Need(r != nullptr, std::string("TblLanguage: format key '") + key + "' missing");
        // The missing row is already reported, and the lines below would read through a null
        // pointer.
        if (!r) continue;
        // Testing the Chinese text is enough, because the loop above requires the other two to
        // have the same set. Placeholders count from 0: with one argument {0} passes and {1} is
        // reported, since 1 < 1 is false. A text that uses fewer placeholders than it is given
        // arguments passes.
        for (const auto& p : Placeholders(r->ZHCN))
            l.Need(std::stoi(p) < args, std::string("TblLanguage ") + key + ": placeholder {" + p + "} gets no argument");
    }
    EXPECT_LINKS_OK(l);
}

TEST_P(ContentTest, NumberFormatsAndRandomNamesExist) {
    const auto& t = T();
    Links l = MakeLinks();
    // These are the row keys of TblLangNum, one per language, and the table needs all three.
    for (const char* lang : {"ZH_CN", "ZH_HK", "EN"}) {
        const LangNumConfig* r = t.TblLangNum.GetOrDefault(lang);
        l.Need(r != nullptr, std::string("TblLangNum: row '") + lang + "' missing");
        if (!r) continue;
        l.Need(!r->NumList.empty(), std::string("TblLangNum ") + lang + ": no thresholds");
        // Each threshold needs a unit text at the same index. Extra texts at the end are allowed,
        // so the test is "at least as many" and not "equal".
        l.Need(r->TextList.size() >= r->NumList.size(), std::string("TblLangNum ") + lang + ": fewer unit texts than thresholds");
        for (std::size_t i = 0; i < r->NumList.size(); ++i) {
            l.Need(r->NumList[i] > 0, std::string("TblLangNum ") + lang + ": threshold not positive");
            // The first threshold has no predecessor, hence the test on i. The comparison is
            // strict: 1000 followed by 1000 is reported just as 1000 followed by 10 is, because
            // two equal thresholds leave no range between them.
            if (i) l.Need(r->NumList[i] > r->NumList[i - 1], std::string("TblLangNum ") + lang + ": thresholds not ascending");
        }
    }
    // EveryLanguageKeyTheTablesNameHasARow loops over the two name lists and would pass on empty
    // ones, so their presence is tested here.
    l.Need(!t.TblPersonalInfo.FirstName().empty(), "TblPersonalInfo: no first names");
    l.Need(!t.TblPersonalInfo.SecondName().empty(), "TblPersonalInfo: no second names");
    l.Need(!t.TblPersonalInfo.HeadIcon().empty(), "TblPersonalInfo: no head icons");
    EXPECT_LINKS_OK(l);
}
