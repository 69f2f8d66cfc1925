// The three-for-one draw: the weighted level walk as the table states it,
// the use limits per card type, the four situational cards, offers of three
// distinct cards, and the failure after 101 misses.
#include <set>

#include "battle/combat/BattleCombatInstall.h"
#include "battle/combat/BattleSys_Gacha.h"
#include "config/records/GachaCardConfig.h"
#include "config/tables/Tables.h"
#include "tests/battle/BattleFixture.h"

namespace {

using json = nlohmann::json;
using CardType = cfg::E_GachaCardType;

json Card(const std::string& id, int level, int type, const std::string& buff) {
    return {{"id", id},   {"name", "N_" + id}, {"desc", "D_" + id}, {"level", level}, {"cardType", type},
            {"weight", 10}, {"buffId", buff}, {"showicon", true},  {"icon", ""},       {"qualityBG", ""},
            {"colorGroup", 0}};
}

class GachaDrawTest : public BattleFixture {
protected:
    GachaDrawTest() {
        startMode = false;
        tableOverrides["tbl_tblgachacardweight"] = json::array(
            {{{"level", 0}, {"weight", 40}}, {{"level", 1}, {"weight", 10}}, {{"level", 2}, {"weight", 30}},
             {{"level", 3}, {"weight", 20}}, {{"level", 4}, {"weight", 10}}});
        // Type 0 may be taken once, 1 (and the situational cards' types) without limit; type 5 has no row.
        json types = json::array();
        int id = 1;
        for (auto [type, uses] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 0}, {4, 0}, {9, 0}, {11, 0}})
            types.push_back({{"id", id++}, {"weight", 10}, {"cardType", type}, {"UseCount", uses}});
        tableOverrides["tbl_tblgachacardtypeconfig"] = types;
        tableOverrides["tbl_tblgachacardconfig"] = json::array({
            Card("A", 1, 0, "BFX_A"), Card("B", 1, 1, "BFX_B"), Card("Live", 1, 2, "BFHW10004"),
            Card("Up", 1, 4, "BFHW10005"), Card("Early", 1, 9, "BFHW10012"), Card("Late", 1, 11, "BFHW10018"),
            Card("Typeless", 1, 5, "BFX_T"),
            Card("D", 2, 1, "BFX_D"), Card("E", 2, 1, "BFX_E"), Card("F", 2, 1, "BFX_F"),
            // Level 3 has no cards; level 4 only two.
            Card("G", 4, 1, "BFX_G"), Card("H", 4, 1, "BFX_H"),
        });
        // Pass 1 with eight waves; a draw shows at positions 1, 2, 4, 5, 6 and 7.
        json pass = ShippedRows("tbl_tblpass");
        json waves = ShippedRows("tbl_tblwave");
        const int show[] = {0, 1, 1, 0, 1, 1, 1, 1};
        json ids = json::array();
        for (int i = 0; i < 8; ++i) {
            json w = waves[0];
            w["id"] = 9100 + i;
            w["ShowGacha"] = show[i];
            waves.push_back(w);
            ids.push_back(9100 + i);
        }
        pass[0]["WaveIDArray"] = ids;
        tableOverrides["tbl_tblpass"] = pass;
        tableOverrides["tbl_tblwave"] = waves;
    }
    void SetUp() override {
        BattleFixture::SetUp();
        BattleCombatInstall::Install();
        log = std::make_unique<BattleLogLines>();
        auto* go = engine::GameObject::CreateUnactivated("BattleMode");
        mode = go->AddComponent<TestBattleMode>();
        go->AddComponent<BattleSys_Unit>();
        go->AddComponent<BattleSys_Gacha>();
        go->FinishCreation();
        world->AddActor(mode);
        ASSERT_NE(Gacha(), nullptr);
    }
    void TearDown() override {
        log.reset();
        BattleFixture::TearDown();
    }
    static BattleSys_Gacha* Gacha() { return BattleSys_Gacha::Instance(); }
    static const cfg::GachaCardConfig& Row(const std::string& id) {
        return DataTableModule::Tables()->TblGachaCardConfig.Get(id);
    }
    static bool Allowed(const std::string& id) { return Gacha()->Allowed(Row(id)); }
    static GamePlayDatabase& Db() { return GamePlayDatabase::Instance(); }

    std::unique_ptr<BattleLogLines> log;
};

TEST_F(GachaDrawTest, TheLevelWalkKeepsItsStatedRule) {
    // Levels 1 and 2 with weights 10 and 30: a draw equal to a running sum
    // still takes the earlier level, so level 1 wins 11 of the 40 draws.
    struct Case {
        int min, max, r, level;
    } cases[] = {{1, 2, 0, 1}, {1, 2, 10, 1}, {1, 2, 11, 2}, {1, 2, 39, 2},
                 {0, 3, 0, 0}, {0, 3, 40, 0}, {0, 3, 41, 1}, {0, 3, 80, 2}, {0, 3, 81, 3},
                 {3, 100, 0, 3}, {-5, 0, 39, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BattleSys_Gacha::LevelForDraw(c.min, c.max, c.r), c.level) << c.min << ".." << c.max << " r=" << c.r;
    int total = 0, first = 0;
    BattleSys_Gacha::LevelForDraw(1, 2, 0, &total);
    EXPECT_EQ(total, 40);
    for (int r = 0; r < total; ++r) first += BattleSys_Gacha::LevelForDraw(1, 2, r) == 1;
    EXPECT_EQ(first, 11);
    // Keys past the row count are no candidates, whatever rows exist.
    try {
        BattleSys_Gacha::GetLevel(5, 9);
        ADD_FAILURE() << "a range without weight rows drew a level";
    } catch (const GachaDrawError& e) {
        EXPECT_STREQ(e.what(), "找不到等级在5和9之间的品质");
    }
}

TEST_F(GachaDrawTest, UseLimitsHoldForTheLifeOfTheSystem) {
    EXPECT_TRUE(Allowed("A"));
    EventModule::BroadCast<E_GameEvent::AddGachaCardTypeCount>(CardType::DropRate);
    EXPECT_FALSE(Allowed("A"));
    EXPECT_EQ(Gacha()->m_GachaCardTypeCountMap[CardType::DropRate], 1);
    // A level jump resets the page's counters, not the limits.
    Gacha()->RefreshCount = 4;
    Gacha()->GetAllCount = 0;
    EventModule::BroadCast<E_GameEvent::JumpToLevel>(2);
    EXPECT_FALSE(Allowed("A"));
    EXPECT_EQ(Gacha()->RefreshCount, 10);
    EXPECT_EQ(Gacha()->GetAllCount, 3);
    // UseCount 0 is unlimited.
    for (int i = 0; i < 5; ++i) EventModule::BroadCast<E_GameEvent::AddGachaCardTypeCount>(CardType::HP);
    EXPECT_TRUE(Allowed("B"));
    // A card whose type has no row is never offered, and said once.
    EXPECT_FALSE(Allowed("Typeless"));
    EXPECT_FALSE(Allowed("Typeless"));
    int said = 0;
    log->Drain();
    for (const auto& l : log->lines) said += l.error && l.text.find("Typeless") != std::string::npos;
    EXPECT_EQ(said, 1);
    // Offers of level 1 never hold the used-up card.
    for (int i = 0; i < 20; ++i)
        for (const cfg::GachaCardConfig* c : Gacha()->GetGachaCard(1, 1)) EXPECT_NE(c->Id, "A");
}

TEST_F(GachaDrawTest, TheFourSituationalCardsFollowTheBattle) {
    Db().SetPlayerLiveNumber(5);
    Db().SetWaveIndex(0);
    EventModule::BroadCast<E_GameEvent::WaveStart>(1, 0);  // the first wave: history and wave lists
    EXPECT_EQ(Gacha()->PlayerHistoryLiveMaxNumber(), 5);
    EXPECT_EQ(Gacha()->beforeWaveIndex, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(Gacha()->afterWaveIndex, (std::vector<int>{7, 6, 5}));
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumber>(3);  // the larger is kept
    EXPECT_EQ(Gacha()->PlayerHistoryLiveMaxNumber(), 5);

    struct Case {
        const char* card;
        int lives, wave, upTowers;
        bool offered;
    } cases[] = {
        {"Live", 3, 1, 0, true},   {"Live", 2, 1, 0, false},  // at least half of 5 lives
        {"Up", 3, 1, 0, false},    {"Up", 3, 1, 2, true},     // a tower that can still grow
        {"Early", 3, 2, 0, true},  {"Early", 3, 4, 0, true},  {"Early", 3, 5, 0, false}, {"Early", 3, 0, 0, false},
        {"Late", 3, 4, 0, true},   {"Late", 3, 5, 0, false},  {"Late", 3, 7, 0, false},  {"Late", 3, 0, 0, true},
    };
    for (const Case& c : cases) {
        Db().SetPlayerLiveNumber(c.lives);
        Db().SetWaveIndex(c.wave);
        Gacha()->upTowerCount = c.upTowers;
        EXPECT_EQ(Allowed(c.card), c.offered) << c.card << " lives " << c.lives << " wave " << c.wave;
    }
    // A card priced above the crystals left is not offered.
    BattleSys_Gacha::crystalPrice = [](const std::string& buff) { return buff == "BFHW10012" ? 160 : 0; };
    Db().SetWaveIndex(1);
    for (auto [crystals, offered] : std::vector<std::pair<int, bool>>{{159, false}, {160, true}}) {
        Db().SetCrystalNumber(crystals);
        EXPECT_EQ(Allowed("Early"), offered) << crystals;
    }
    EXPECT_TRUE(Allowed("Live"));
    BattleSys_Gacha::crystalPrice = nullptr;
    // Later waves keep the lists; the next pass's first wave rebuilds them.
    EventModule::BroadCast<E_GameEvent::WaveStart>(2, 3);
    EXPECT_EQ(Gacha()->beforeWaveIndex, (std::vector<int>{1, 2, 4}));
    EventModule::BroadCast<E_GameEvent::WaveStart>(2, 0);
    EXPECT_EQ(Gacha()->beforeWaveIndex, (std::vector<int>{1, 3, 5}));  // pass 2 as shipped
}

TEST_F(GachaDrawTest, AnOfferHoldsThreeDistinctCardsInOneReusedList) {
    const auto& first = Gacha()->GetGachaCard(2, 2);
    std::set<std::string> ids;
    for (const cfg::GachaCardConfig* c : first) ids.insert(c->Id);
    EXPECT_EQ(ids, (std::set<std::string>{"D", "E", "F"}));
    const auto* kept = &first;
    const auto& second = Gacha()->GetGachaCard(0, 2147483647);
    EXPECT_EQ(&second, kept);  // a caller keeping the first offer sees it replaced
    EXPECT_EQ(second.size(), 3u);
    ids.clear();
    for (const cfg::GachaCardConfig* c : second) ids.insert(c->Id);
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(GachaDrawTest, ADrawThatMisses101TimesFailsWithTheCardsDrawnSoFar) {
    struct Case {
        int level;
        size_t held;
    } cases[] = {{3, 0}, {4, 2}};  // a level without cards; one with only two
    for (const Case& c : cases) {
        try {
            Gacha()->GetGachaCard(c.level, c.level);
            ADD_FAILURE() << "level " << c.level << " made a full offer";
        } catch (const GachaDrawError& e) {
            EXPECT_STREQ(e.what(), "101次都没有刷新出卡牌,死循环啦-> 策划检查三选一限制问题去");
        }
        EXPECT_EQ(Gacha()->m_CurGachaCards.size(), c.held) << c.level;
    }
}

}  // namespace
