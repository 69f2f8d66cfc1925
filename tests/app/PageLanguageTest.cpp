// Every page the game can open reads in the chosen language. The whole game
// starts in-process on a scratch save (a returning player with the lessons
// done), switches to the language under test as the settings page does, then
// opens each page of the page configuration in turn, the battle's pages in a
// running battle, and walks the page's whole text tree (hidden texts too:
// they show when the page changes state) once it has opened and shown its
// content. The rules, per language:
// - English: no CJK character (ideographs, CJK punctuation, full-width forms),
//   except a text that is one character alone: the glyph icons drawn as
//   placeholder art (弓, 齿, 钻, 雷, 冰).
// - Simplified and Traditional Chinese: no English word, that is no run of
//   two or more Latin letters; single letters (K and M of large numbers),
//   numbers and ids (x2, a player's short id 3a73dca142-1) and the level mark
//   Lv (LV.3, as Chinese games write it) are fair.
// - Any language: no text that is a language key itself (a key without its
//   row, or a label that was never looked up).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/EngineSetup.h"
#include "app/GameStartup.h"
#include "battle/flow/BattleSettlement.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/GameMode_MainMenu.h"
#include "battle/units/GamePlayDatabase.h"
#include "config/tables/Tables.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/PlatformServices.h"
#include "engine/render/Renderers.h"
#include "engine/render/RichText.h"
#include "engine/ui/Graphic.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/ui/E_UIPageType.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIModule.h"
#include "meta/settings/SettingsWidgets.h"
#include "player/widgets/ItemWidgets.h"
#include "player/save/SaveDataModule.h"
#include "script/tutorial/TeachPages.h"
#include "tests/app/ScratchGame.h"

namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ the rules

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}
bool IsLatinLetter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

// What a player reads of a text: without its markup and surrounding space.
std::u32string Visible(const std::string& text) {
    std::u32string s = engine::DecodeUtf8(engine::StripRichText(text));
    auto space = [](char32_t c) { return c == U' ' || c == U'\n' || c == U'\t' || c == U'\r' || c == 0x3000; };
    while (!s.empty() && space(s.front())) s.erase(s.begin());
    while (!s.empty() && space(s.back())) s.pop_back();
    return s;
}

enum class Lang { English, Simplified, Traditional };

// Why `text` is not fair in `lang`; empty when it is.
std::string Foreign(Lang lang, const std::string& text) {
    const std::u32string s = Visible(text);
    if (s.empty()) return {};
    if (lang == Lang::English) {
        if (s.size() == 1) return {};  // a glyph icon
        for (char32_t c : s)
            if (IsCjk(c)) return "CJK character in English";
        return {};
    }
    // Words: runs of Latin letters and digits. One with a digit is a number
    // or an id (x2, 1.5K, a player's short id), fair.
    std::u32string word;
    bool digit = false;
    for (size_t i = 0; i <= s.size(); ++i) {
        const char32_t c = i < s.size() ? s[i] : U' ';
        if (IsLatinLetter(c) || (c >= U'0' && c <= U'9')) {
            word += c;
            digit = digit || (c >= U'0' && c <= U'9');
            continue;
        }
        const bool level = word.size() == 2 && (word[0] == U'L' || word[0] == U'l') && (word[1] == U'v' || word[1] == U'V');
        if (word.size() >= 2 && !digit && !level) return "English word in Chinese";
        word.clear();
        digit = false;
    }
    return {};
}

// ------------------------------------------------------------------ the game

constexpr int kReadyFrames = 30;  // a page's open, show clip and first updates

cfg::Tables const* Tables() { return DataTableModule::Tables(); }

// The game of this process, started once on a scratch save: a returning
// player (three levels open, signed in today, every lesson done) whose saved
// language is not the one under test.
class Game {
public:
    // The game, started on the first call with a saved language other than
    // `underTest` (English for the Chinese ones, Simplified Chinese for
    // English), so that the switch to it changes every open page.
    static Game& Get(Lang underTest = Lang::English) {
        static Game game(underTest == Lang::English ? 40 : 10);
        return game;
    }
    const std::string& error() const { return error_; }

    static void Frame() { engine::Engine::Tick(1.0f / 60.0f); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Steps frames until `done` holds (at most `limit`); whether it did.
    static bool Until(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

private:
    explicit Game(int savedLanguage) {
        dir_ = scratchgame::Prepare("gd-page-language", 11);
        if (dir_.empty()) {
            error_ = "no scratch folder";
            return;
        }
        if (SetupEngineServices(AppSetupOptions{}) != 0) {
            error_ = "the engine services did not start";
            return;
        }
        if (!Seed(savedLanguage)) {
            error_ = "the scratch save could not be written";
            return;
        }
        scratchgame::StartLikeTheExecutable();
        if (!Until([] { return GameMode_MainMenu::Instance() && OpenedPage(E_UIPageType::UI_StartPage); }, 1200))
            error_ = "the main menu did not open";
        else
            Frames(kReadyFrames);
    }
    ~Game() {
        ShutdownEngineServices(0);
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    bool Seed(int savedLanguage) {
        engine::KeyValueStore* store = engine::PlatformServices::Instance().store();
        if (!store) return false;
        std::ifstream in(fs::path(GAME_DATA_DIR) / "Tables" / "tbl_tblteach.json");
        nlohmann::json teach = {{"states", nlohmann::json::object()}};
        for (const auto& row : nlohmann::json::parse(in, nullptr, false))
            teach["states"][std::to_string(row.value("id", 0))] = 100;
        const std::map<std::string, nlohmann::json> docs = {
            {"GameData", {{"playerUnlockedLv", 3}, {"playerSelectedLv", 2}, {"levelStars", {3, 2}}}},
            {"TeachData", teach},
            {"SignInSaveData", {{"signInDays", 5}, {"lastSgnInDay", 1}}},
            {"SettingData", {{"enableSound", false}, {"enableMusic", false}, {"enableVibrate", false},
                             {"selectedLanguage", savedLanguage}}},
        };
        for (const auto& [key, value] : docs)
            if (!store->Set(key, value.dump())) return false;
        return true;
    }

public:
    static UIModule::Page* OpenedPage(E_UIPageType t) {
        UIModule* ui = UIModule::Instance();
        return ui ? ui->FindOpenedPage(t) : nullptr;
    }

private:
    std::string dir_;
    std::string error_;
};

// Switches the language as the settings page does: stored, then set.
void ChooseLanguage(Lang lang) {
    const SystemLanguage value = lang == Lang::English      ? SystemLanguage::English
                                 : lang == Lang::Simplified ? SystemLanguage::ChineseSimplified
                                                            : SystemLanguage::ChineseTraditional;
    if (SettingSaveData* s = SaveDataModule::SettingSave()) {
        s->selectedLanguage = static_cast<int32_t>(value);
        s->SaveData();
    }
    LanguageUtil::SetCurLanguage(value);
}

std::string PathOf(const engine::GameObject* go) {
    std::string path;
    for (const engine::Transform* t = go->transform(); t; t = t->parent())
        path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
    return path;
}

// The language key of the object's label, "" without one.
std::string LabelKey(const engine::GameObject* go) {
    if (const auto* label = go->GetComponent<UILanguageLabel>()) return label->key;
    if (const auto* label = go->GetComponent<UILangText>()) return label->key;
    return {};
}

// What a text shows once its object is shown: a label's key looked up (a
// hidden label refreshes when it shows), else the text as it stands.
std::string Shown(const engine::GameObject* go, const std::string& text) {
    const std::string key = LabelKey(go);
    return key.empty() ? text : LanguageUtil::GetText(key);
}

// Every text below `root` (hidden ones too) that does not read in `lang`.
std::vector<std::string> ForeignTextsBelow(const engine::GameObject* root, Lang lang) {
    std::vector<std::string> bad;
    const cfg::Tables* t = Tables();
    auto check = [&](const engine::GameObject* go, const std::string& raw) {
        const std::string text = Shown(go, raw);
        std::string why = Foreign(lang, text);
        if (why.empty() && t && t->TblLanguage.GetOrDefault(text)) why = "a language key";
        if (const std::string key = LabelKey(go); !key.empty() && t && !t->TblLanguage.GetOrDefault(key))
            why = "the label's key " + key + " has no row";
        if (!why.empty())
            bad.push_back(PathOf(go) + (go->activeInHierarchy() ? "" : " (hidden)") + ": \"" + text + "\" (" + why + ")");
    };
    for (const engine::Text* text : root->GetComponentsInChildren<engine::Text>(true)) check(text->gameObject(), text->text());
    for (const engine::TextRenderer* text : root->GetComponentsInChildren<engine::TextRenderer>(true))
        check(text->gameObject(), text->text);
    return bad;
}

// The lines, each once, with how often it came.
std::string Lines(const std::vector<std::string>& lines) {
    std::map<std::string, int> count;
    std::vector<std::string> order;
    for (const std::string& l : lines)
        if (count[l]++ == 0) order.push_back(l);
    std::string out;
    for (const std::string& l : order) out += "  " + l + (count[l] > 1 ? " (x" + std::to_string(count[l]) + ")" : "") + "\n";
    return out;
}

// How each page is opened: with the argument its callers pass, or none.
using Opener = std::function<void(UIModule&)>;

template <class... A>
Opener With(E_UIPageType t, A... args) {
    return [=](UIModule& ui) { ui.OpenPage<A...>(t, true, args...).Forget(); };
}
Opener Plain(E_UIPageType t) {
    return [=](UIModule& ui) { ui.OpenPage(t, true).Forget(); };
}

UICommonConfirmPage::InitParam ConfirmParam() {
    UICommonConfirmPage::InitParam p;
    p.title = LanguageUtil::GetText("SellTower_Title");
    p.text = LanguageUtil::GetText("SellTower_Text");
    p.textConfirm = LanguageUtil::GetText("SellTower_Confirm");
    p.textCancel = LanguageUtil::GetText("SellTower_Cancel");
    p.onConfirm = [] {};
    p.onCancel = [] {};
    return p;
}

TowerData FirstCarriedTower() {
    const TowerSaveData* s = SaveDataModule::TowerSave();
    return s && !s->CarryTowerDatas.empty() ? s->CarryTowerDatas.front() : TowerData{};
}

// The pages of the main menu (the start page and the two bars stay open).
std::map<E_UIPageType, Opener> MenuPages() {
    using P = E_UIPageType;
    const cfg::Tables* t = Tables();
    std::map<P, Opener> pages;
    for (P p : {P::UI_SettingPage, P::UI_TalentTreePage, P::UI_ByteSideBar, P::UI_KuaiShouSideBar,
                P::UI_DebugRewardAdPage, P::UI_DebugInsertAdPage, P::UI_DebugSharePage, P::UI_StartPage,
                P::UI_RollTalentPage, P::UI_TalentPage, P::UI_CollectionPage, P::UI_BackGround, P::UI_MainBottomMenu,
                P::UI_MainTopMenu, P::UI_RewardGotPage, P::UI_TowerPage, P::UI_HeroPage, P::UI_ShopPage,
                P::UI_DailyTaskPage, P::UI_FakeReportPage, P::UI_ProgressPage, P::UI_SignInPage,
                P::UI_RewardWallPage, P::UI_CarnivalTaskPage, P::UI_GameMode_Loading})
        pages[p] = Plain(p);
    pages[P::UI_CommonSystemConfirmPage] = With(P::UI_CommonSystemConfirmPage, ConfirmParam());
    pages[P::UI_CommonConfirmPage] = With(P::UI_CommonConfirmPage, ConfirmParam());
    pages[P::UI_CardInfoPage] = [t](UIModule& ui) {
        const cfg::CardConfig* card = t && !t->TblCard.DataList().empty() ? &t->TblCard.DataList().front() : nullptr;
        ui.OpenPage<const cfg::CardConfig*>(P::UI_CardInfoPage, true, card).Forget();
    };
    pages[P::UI_CardInfo] = [](UIModule& ui) { ui.OpenPage<TowerData>(P::UI_CardInfo, true, FirstCarriedTower()).Forget(); };
    pages[P::UI_HeroInfo] = [t](UIModule& ui) {
        TowerData hero;
        hero.TowerId = t && !t->TblHero.DataList().empty() ? t->TblHero.DataList().front().Id : 0;
        hero.TowerLevel = 1;
        ui.OpenPage<TowerData>(P::UI_HeroInfo, true, hero).Forget();
    };
    pages[P::UI_CommonTipPage] = [](UIModule& ui) {
        OpenTipPageArgs a;
        a.NameText = LanguageUtil::GetText("Item_Name_IP01001");
        a.DescText = LanguageUtil::GetText("Item_Desc_IP01001");
        ui.OpenPage<OpenTipPageArgs>(P::UI_CommonTipPage, true, a).Forget();
    };
    pages[P::UI_NewTowerTip] = With(P::UI_NewTowerTip, 1002);
    pages[P::UI_CdkeyPage] = With(P::UI_CdkeyPage, std::string());
    pages[P::UI_TeachMask] = [](UIModule& ui) {
        TeachMaskParam m;
        m.type = TeachMaskParam::Type::Pos;
        m.width = m.height = 100;
        ui.OpenPage<TeachMaskParam>(P::UI_TeachMask, true, m).Forget();
    };
    pages[P::UI_TeachTip] = [](UIModule& ui) {
        TeachTipsParam tip;
        tip.content = "Teach_Tip_Talent";
        ui.OpenPage<TeachTipsParam>(P::UI_TeachTip, true, tip).Forget();
    };
    return pages;
}

// The pages of a battle (the battle screen stays open).
std::map<E_UIPageType, Opener> BattlePages() {
    using P = E_UIPageType;
    const cfg::Tables* t = Tables();
    std::map<P, Opener> pages;
    for (P p : {P::UI_GamePlayPage, P::UI_PhaseBanner, P::UI_RevivePage, P::UI_ScorePage}) pages[p] = Plain(p);
    pages[P::UI_GachaPage_ThreeForOne] = With(P::UI_GachaPage_ThreeForOne, 1, 5);
    pages[P::UI_GachaPage] = [t](UIModule& ui) {
        std::vector<const cfg::CardConfig*> cards;
        for (size_t i = 0; t && i < t->TblCard.DataList().size() && i < 3; ++i) cards.push_back(&t->TblCard.DataList()[i]);
        ui.OpenPage<std::vector<const cfg::CardConfig*>>(P::UI_GachaPage, true, cards).Forget();
    };
    pages[P::UI_GachaRelicPage] = [t](UIModule& ui) {
        std::vector<const cfg::RelicConfig*> relics;
        for (size_t i = 0; t && i < t->TblRelic.DataList().size() && i < 3; ++i) relics.push_back(&t->TblRelic.DataList()[i]);
        ui.OpenPage<std::vector<const cfg::RelicConfig*>>(P::UI_GachaRelicPage, true, relics).Forget();
    };
    pages[P::UI_SettlementPage] = With(P::UI_SettlementPage, true, 100, 20, 2, 3);
    pages[P::UI_QZSettlementPage] = [](UIModule& ui) {
        SettlementPageArgs a;
        a.PassID = 1;
        a.WaveId = 6;
        a.MaxWave = 6;
        a.IsWin = true;
        a.Stars = 3;
        a.Rewards = {{"IN00001", 120}, {"IN00006", 6}, {"IT00011", 1}, {"IP01001", 3}};
        ui.OpenPage<SettlementPageArgs>(P::UI_QZSettlementPage, true, a).Forget();
    };
    pages[P::UI_TeachDragTower] = [](UIModule& ui) {
        TeachDragParam d;
        d.startPos = {1, 2};
        d.endPos = {2, 2};
        ui.OpenPage<TeachDragParam>(P::UI_TeachDragTower, true, d).Forget();
    };
    return pages;
}

// Opens the page (unless it is open already), lets it show its content, and
// returns what of its text tree does not read in `lang`; closes it again
// unless `keep`.
std::vector<std::string> Walk(E_UIPageType t, const Opener& open, Lang lang, bool keep) {
    UIModule& ui = *UIModule::Instance();
    bool opened = false;
    if (!Game::OpenedPage(t)) {
        open(ui);
        opened = true;
    }
    if (!Game::Until([t] { return Game::OpenedPage(t) != nullptr; }, 120))
        return {std::string(UIPageTypes::Name(t)) + ": did not open"};
    Game::Frames(kReadyFrames);
    UIModule::Page* page = Game::OpenedPage(t);
    if (!page) return {};  // a page that closes itself once shown (the phase banner)
    std::vector<std::string> bad = ForeignTextsBelow(page->gameObject(), lang);
    for (std::string& b : bad) b = std::string(UIPageTypes::Name(t)) + " " + b;
    if (opened && !keep) {
        ui.ClosePage(t);
        Game::Frames(5);
    }
    return bad;
}

class PageLanguage : public ::testing::TestWithParam<Lang> {
protected:
    void SetUp() override {
        ASSERT_EQ(Game::Get(GetParam()).error(), "");
        ChooseLanguage(GetParam());
        Game::Frames(2);
    }
};

std::string LangName(const ::testing::TestParamInfo<Lang>& info) {
    return info.param == Lang::English ? "English" : info.param == Lang::Simplified ? "Simplified" : "Traditional";
}

TEST(PageLanguageRules, GlyphsNamesAndNumbersAreFairWordsOfTheOtherLanguageAreNot) {
    struct Case {
        Lang lang;
        const char* text;
        bool fair;
    } cases[] = {
        {Lang::English, "Lives 10    Crystals 320", true},
        {Lang::English, "冰", true},             // a glyph icon
        {Lang::English, " <b>钻</b>\n", true},   // a glyph icon with markup and space
        {Lang::English, "钻 +72", false},        // a glyph inside a label
        {Lang::English, "生命 Lives", false},
        {Lang::English, "Level 3：Gear Plains", false},  // a full-width colon
        {Lang::English, "x2 ★☆☆ 1.5K", true},
        {Lang::Simplified, "生命 10    水晶 320", true},
        {Lang::Simplified, "x2", true},
        {Lang::Simplified, "1.5K", true},
        {Lang::Simplified, "领取 Collect", false},
        {Lang::Simplified, "LV.4 解锁", true},
        {Lang::Simplified, "Lv.12", true},
        {Lang::Simplified, "AD", false},
        {Lang::Simplified, "3a73dca142-1", true},  // an id
        {Lang::Simplified, "<color=#FF0000>升级</color>", true},  // markup is not read
        {Lang::Traditional, "升級 Up", false},
        {Lang::Traditional, "第1/6波", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Foreign(c.lang, c.text).empty(), c.fair) << c.text;
}

// Every page id of the page configuration is walked by one of the two tests
// below (or has no page a player reads: the game modes stand for pages of
// their own).
TEST(PageLanguageRules, EveryConfiguredPageIsWalked) {
    ASSERT_EQ(Game::Get().error(), "");
    std::set<E_UIPageType> walked;
    for (const auto& [t, open] : MenuPages()) walked.insert(t);
    for (const auto& [t, open] : BattlePages()) walked.insert(t);
    for (const UIConfigInfo& info : UIModule::Instance()->GetUIConfig()->Configs())
        EXPECT_TRUE(walked.count(info.m_uiPageType)) << UIPageTypes::Name(info.m_uiPageType) << " is walked by no test";
}

TEST_P(PageLanguage, EveryMainMenuPageReadsInTheLanguage) {
    std::vector<std::string> bad;
    // The two bars and the start page were open before the switch: they follow
    // it (a page that is open already is walked as it is).
    for (const auto& [t, open] : MenuPages())
        for (std::string& b : Walk(t, open, GetParam(), false)) bad.push_back(b);
    EXPECT_TRUE(bad.empty()) << bad.size() << " texts do not read in the language:\n" << Lines(bad);
}

TEST_P(PageLanguage, EveryBattlePageReadsInTheLanguage) {
    GamePlayDatabase::Instance().SetPassID(1);
    World::Current()->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
    ASSERT_TRUE(Game::Until([] {
        const GameMode_GamePlay* m = GameMode_GamePlay::Instance();
        return m && m->isInit && Game::OpenedPage(E_UIPageType::UI_GamePlayPage);
    }, 1200));
    Game::Frames(120);  // the first monsters are on the road
    std::vector<std::string> bad;
    // The board's units and their marks (the advertisement bubble's) in the scenes.
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
        for (engine::GameObject* root : engine::SceneManager::GetSceneAt(i)->GetRootGameObjects())
            for (std::string& b : ForeignTextsBelow(root, GetParam()))
                if (b.rfind("MenuCanvas", 0) != 0) bad.push_back("scene " + b);
    for (const auto& [t, open] : BattlePages())
        for (std::string& b : Walk(t, open, GetParam(), t == E_UIPageType::UI_GamePlayPage)) bad.push_back(b);
    EXPECT_TRUE(bad.empty()) << bad.size() << " texts do not read in the language:\n" << Lines(bad);
}

INSTANTIATE_TEST_SUITE_P(Languages, PageLanguage,
                         ::testing::Values(Lang::English, Lang::Simplified, Lang::Traditional), LangName);

}  // namespace
