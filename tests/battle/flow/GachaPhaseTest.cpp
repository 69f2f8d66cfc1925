// The turn-based draws: the weighted pool walk, the rules that zero weights,
// the card and relic phases' offers, and the relic system that counts a
// chosen relic and runs its script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/flow/GachaPhases.h"
#include "battle/flow/SettlementPage.h"
#include "battle/flow/UIGachaPages.h"
#include "config/records/CardConfig.h"
#include "config/records/RelicConfig.h"
#include "config/tables/Tables.h"
#include "engine/core/Random.h"
#include "framework/assets/BlockerDoor.h"
#include "framework/core/DataTableModule.h"
#include "player/save/SaveDataModule.h"
#include "script/ScriptConfig.h"
#include "script/battle/RelicScript.h"
#include "framework/localisation/LanguageUtil.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace {

// The relic system as the battle mode holds it once initialised.
struct RelicSystem : GamePlaySys_Relic {
    using GamePlaySys_Relic::BaseIniting;
    using GamePlaySys_Relic::BaseRelease;
};

// The pool holds pointers to these, so the checks below compare addresses, and equal keys in two
// items would still count as different picks.
struct Item {
    std::string Key;
};

// The walk takes r and goes through the keys in the order they were added, stopping at the first
// weight that is at least r and otherwise subtracting that weight. With weights 1, 0 and 3, r =
// 1.5 leaves 0.5 after a, passes b because 0 is less than 0.5, and stops at c. r = 1.0 still gives
// a, because the comparison includes equality.
TEST(RandomPoolTest, TheWalkReturnsTheFirstKeyWhoseWeightReachesWhatIsLeft) {
    Item a{"a"}, b{"b"}, c{"c"};
    RandomPool<const Item*> pool;
    pool.Add(&a, 1.0f);
    pool.Add(&b, 0.0f);
    pool.Add(&c, 3.0f);
    struct Case {
        float r;
        const Item* want;
    } cases[] = {{0.5f, &a}, {1.0f, &a}, {1.5f, &c}, {4.0f, &c}, {0.0f, &a}};
    // A queued number is used as r itself, in units of weight (the total is 4 here), not as a
    // fraction of the total: 0.5 scaled by 4 would be 2 and land on c, while the table expects a.
    engine::ScriptedRandom random;
    for (const Case& k : cases) {
        random.Queue(k.r);
        // Random returns a pointer to the stored key, so null means that nothing was drawn. It has
        // to be checked before the dereference.
        const Item* const* got = pool.Random();
        ASSERT_NE(got, nullptr) << k.r;
        EXPECT_EQ(*got, k.want) << k.r;
    }
    // A zero weight comes out only when r is 0 at its turn.
    RandomPool<const Item*> zeroFirst;
    zeroFirst.Add(&b, 0.0f);
    zeroFirst.Add(&a, 2.0f);
    random.Queue(0.0f);
    EXPECT_EQ(*zeroFirst.Random(), &b);
    // b's 0 is now less than r, so the walk moves on with 0.1 left and a's 2 takes it.
    random.Queue(0.1f);
    EXPECT_EQ(*zeroFirst.Random(), &a);
    // Copy and clear; an empty pool gives nothing.
    RandomPool<const Item*> copy;
    copy.Copy(pool);
    EXPECT_EQ(copy.keys, pool.keys);
    copy.Clear();
    // r = 0 gives the first key of a pool that has one, so the null below comes from the pool
    // being empty and not from the number drawn.
    random.Queue(0.0f);
    EXPECT_EQ(copy.Random(), nullptr);
    // Duplicates of what the offer holds are taken out.
    std::vector<const Item*> drawn{&c};
    // The rule works on the pool in place and sets c's weight from 3 to 0 without removing its
    // key, so keys and weights stay the same length and keep matching by index.
    EliminateDuplicates<const Item*>(&drawn).ApplyRule(pool);
    EXPECT_EQ(pool.weights, (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

// Fixture for the phases and pages over small made-up tables and a loaded save. The card and relic
// tests call StartWith before they build a phase, because Init fills the base pool from those rows
// and the saved race and level.
class GachaPhaseTest : public ledgertest::LedgerFixture {
protected:
    // Tags are bit masks, so one row can carry both: 32 | 4096. Each row below has the kHuman bit
    // and the saved race is kHuman, so only the unlock level can keep a card out.
    static constexpr int32_t kHuman = 32, kSpell = 4096;
    void StartWith(int playerLevel = 5) {
        using ledgertest::Row;
        nlohmann::json cards = nlohmann::json::array();
        struct C {
            int id;
            const char* key;
            int32_t tag;
            int unlock;
            std::vector<int> weights;
        } rows[] = {{1, "Card_A", kHuman, 1, {10, 0, 0, 10}}, {2, "Card_B", kHuman | kSpell, 1, {5, 0, 0, 5}},
                    {3, "Card_3202", kHuman | kSpell, 1, {5, 0, 0, 5}}, {4, "Card_C", kHuman, 1, {5, 0, 0, 5}},
                    {5, "Card_Late", kHuman, 9, {50, 0, 0, 50}}};
        int i = 0;
        for (const C& c : rows)
            cards.push_back(Row("tbl_tblcard", {{"id", c.id}, {"key", c.key}, {"tag", c.tag}, {"unlockLv", c.unlock}, {"weights", c.weights}}, i++));
        nlohmann::json relics = nlohmann::json::array();
        i = 0;
        // Relic 11 may be owned once and the others three times, which the limit check relies on.
        // Only relic 12 names a script, and the test that applies it registers a script under that
        // same name.
        for (int id : {11, 12, 13, 14})
            relics.push_back(Row("tbl_tblrelic", {{"id", id}, {"key", "Relic_" + std::to_string(id)}, {"tag", kHuman},
                                                  {"unlockLv", 1}, {"weight", 10}, {"max", id == 11 ? 1 : 3},
                                                  {"script", id == 12 ? "Relic_Test" : ""}}, i++));
        // The order matters: Start provides the tables and the module, the temp document is then
        // loaded, and only after that can race and wave be written into it.
        Start({{"tbl_tblcard", cards}, {"tbl_tblrelic", relics}});
        module->tempStrategy.LoadData();
        SaveDataModule::GameSave()->playerLevel = playerLevel;
        TempSaveData* temp = SaveDataModule::TempSave();
        temp->race = kHuman;
        temp->wave = 1;
    }
    // A null entry becomes "-", so an offer with a gap fails a comparison instead of crashing the
    // test.
    std::vector<std::string> Keys(const std::vector<const cfg::CardConfig*>& offer) {
        std::vector<std::string> out;
        for (const auto* c : offer) out.push_back(c ? c->Key : "-");
        return out;
    }
};

TEST_F(GachaPhaseTest, TheCardPoolFollowsTheRaceAndLevelAndTheSpellRuleKeepsOnlySpells) {
    StartWith();
    GachaCardPhase phase;
    phase.Init();
    ASSERT_EQ(phase.basePool.keys.size(), 4u) << "the card above the player's level stays out";
    EXPECT_EQ(phase.basePool.weights, (std::vector<float>{10, 5, 5, 5}));
    // Until the offer holds two cards on waves up to 3, only spells (and not Card_3202).
    SpecialCardTypeNum spells(&phase.offer, -3, kSpell, 2);
    // ApplyRule overwrites the weights it is given, so a check that follows a change starts from a
    // fresh copy of the base pool.
    RandomPool<const cfg::CardConfig*> pool;
    pool.Copy(phase.basePool);
    spells.ApplyRule(pool);
    EXPECT_EQ(pool.weights, (std::vector<float>{0, 5, 0, 0}));
    // From wave 4 on the rule no longer applies; nor once the offer holds two.
    SaveDataModule::TempSave()->wave = 4;
    pool.Copy(phase.basePool);
    spells.ApplyRule(pool);
    EXPECT_EQ(pool.weights, phase.basePool.weights);
    SaveDataModule::TempSave()->wave = 1;
    // The rule was built with a pointer to phase.offer, so it sees this new content. Card_A and
    // Card_C are not spells, which shows that the limit of two counts all cards in the offer and
    // not just spells.
    phase.offer = {phase.basePool.keys[0], phase.basePool.keys[3]};
    pool.Copy(phase.basePool);
    spells.ApplyRule(pool);
    EXPECT_EQ(pool.weights, phase.basePool.weights);
    // A positive wave applies from that wave on.
    SpecialCardTypeNum later(&phase.offer, 2, kSpell, 3);
    pool.Copy(phase.basePool);
    later.ApplyRule(pool);
    EXPECT_EQ(pool.weights, phase.basePool.weights);
    // The offer still holds two cards, but this rule's limit is 3, so only the wave decides: 1 is
    // below its 2 and left the pool alone, 2 reaches it. The pool needs no new copy because the
    // call before changed nothing.
    SaveDataModule::TempSave()->wave = 2;
    later.ApplyRule(pool);
    EXPECT_EQ(pool.weights, (std::vector<float>{0, 5, 0, 0}));
}

TEST_F(GachaPhaseTest, OffersDrawThreeDistinctCardsPresetsWinOnceAndTheLastOfferEndsThePhase) {
    StartWith();
    GachaCardPhase phase;
    phase.Init();
    phase.offersLeft = 2;
    // A preset is a card id by slot: 4 is Card_C. Making the offer uses it up and puts the slot
    // back to -1, so it cannot return in the next offer.
    phase.nextGachaCard[0] = 4;
    ASSERT_TRUE(phase.Offer());
    ASSERT_EQ(phase.offer.size(), 3u);
    EXPECT_EQ(phase.offer[0]->Key, "Card_C") << "a preset slot keeps its place (no shuffle)";
    EXPECT_EQ(phase.nextGachaCard[0], -1);
    std::vector<std::string> keys = Keys(phase.offer);
    // std::unique only finds equal neighbours, so the keys are sorted first; it returns end() when
    // nothing was repeated.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end()) << "no card twice in one offer";
    EXPECT_TRUE(phase.Offer());
    EXPECT_FALSE(phase.End);
    // Two offers were allowed, so this third call is the one that sets End. It still returns true;
    // false is the answer for an empty pool, as shown below.
    EXPECT_TRUE(phase.Offer());
    EXPECT_TRUE(phase.End);
    // With every weight at 0 the walk still gives the first key (r is 0 at
    // its turn); only an empty pool gives nothing, which ends the phase.
    GachaCardPhase poor;
    poor.Init();
    poor.basePool.weights = {0, 0, 0, 0};
    poor.offersLeft = 2;
    EXPECT_TRUE(poor.Offer());
    // Duplicates are kept out by setting weights to 0, which has no effect when each weight is 0
    // already, so the same first card fills all three slots.
    EXPECT_EQ(Keys(poor.offer), (std::vector<std::string>{"Card_A", "Card_A", "Card_A"}));
    // Only one of the two offers has been made, so the End that follows comes from the empty pool
    // and not from the count.
    poor.basePool.Clear();
    EXPECT_FALSE(poor.Offer());
    EXPECT_TRUE(poor.End);
}

// Phase and relic system are stepped by hand in turn. Choosing a relic raises the top blocker; the
// system's next update counts the relic and starts its script; the phase makes its next offer and
// lifts the blocker only once the script has finished.
TEST_F(GachaPhaseTest, AChosenRelicIsCountedItsScriptRunsAndTheNextOfferWaitsForIt) {
    StartWith();
    ScriptUtil::ScriptConfigs()["Relic_Test"] = ScriptConfig::Parse("Relic_Test\n1\nWaitTime 0.5\n");
    RelicScript script;
    RelicScriptDoor::Open(&script);
    auto* go = engine::GameObject::CreateUnactivated("Mode");
    auto* relics = go->AddComponent<RelicSystem>();
    go->FinishCreation();
    // BaseIniting comes before OnIniting, and Instance() is checked after both. The release calls
    // at the end have to be made by hand as well, since no battle mode owns this system.
    relics->BaseIniting();
    relics->OnIniting();
    ASSERT_EQ(GamePlaySys_Relic::Instance(), relics);
    GachaRelicPhase phase;
    phase.Init();
    ASSERT_EQ(phase.basePool.keys.size(), 4u);
    phase.offersLeft = 2;
    ASSERT_TRUE(phase.Offer());
    EXPECT_EQ(phase.offersLeft, 1);
    const cfg::RelicConfig* withScript = DataTableModule::Tables()->TblRelic.GetById(12);
    phase.OnSelectGachaRelic(withScript, "", "", "");
    EXPECT_TRUE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Top));
    // The relic system has not been updated since the choice, so nothing is counted or running
    // yet; the phase must already wait at this point.
    phase.Update(0.1f);
    EXPECT_EQ(phase.offersLeft, 1) << "waits while the relic is applied";
    relics->OnUpdate(0.1f);  // counted, script started
    EXPECT_EQ(GamePlaySys_Relic::GetRelicCount(12), 1);
    EXPECT_TRUE(relics->Running());
    phase.Update(0.1f);
    EXPECT_EQ(phase.offersLeft, 1);
    // Ten steps of 0.1 make one second, comfortably past the script's wait of 0.5.
    for (int i = 0; i < 10; ++i) relics->OnUpdate(0.1f);
    EXPECT_FALSE(relics->Running());
    phase.Update(0.1f);
    EXPECT_EQ(phase.offersLeft, 0) << "the next offer is made";
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Top));
    // A relic owned its maximum number of times leaves the pool.
    SaveDataModule::TempSave()->relic[11] = 1;
    RandomPool<const cfg::RelicConfig*> pool;
    pool.Copy(phase.basePool);
    RelicMaxLimit().ApplyRule(pool);
    // Relic 11 has a maximum of 1 and is owned once, so its weight drops to 0. Relic 12 was
    // counted once above but may be owned three times, so it keeps its 10.
    EXPECT_EQ(pool.weights[0], 0.0f);
    EXPECT_EQ(pool.weights[1], 10.0f);
    relics->OnRelease();
    relics->BaseRelease();
    engine::DestroyImmediate(go);
    // The door points at a local object, so it is closed before that object goes out of scope; the
    // script entry is erased because the map outlives this test.
    RelicScriptDoor::Open(nullptr);
    ScriptUtil::ScriptConfigs().erase("Relic_Test");
}

TEST(SmallPhasesTest, TurnStartEndsAtOnceAndTheMainPhaseEndsOnItsButton) {
    TurnStartPhase turn;
    turn.Start();
    EXPECT_TRUE(turn.End);
    MainPhase main;
    main.Start();
    EXPECT_FALSE(main.End);
    EventModule::BroadCast<E_GameEvent::EndMainPhase>();
    EXPECT_TRUE(main.End);
    // OnDestroy also sets End back to false, so the broadcast after it can show that the listener
    // is gone: a phase still listening would turn End true again.
    main.OnDestroy();
    EXPECT_FALSE(main.End);
    EventModule::BroadCast<E_GameEvent::EndMainPhase>();
    EXPECT_FALSE(main.End) << "no longer listening";
    EXPECT_EQ(LevelStartPhase().PhaseType(), E_Phase::LevelStart);
}

TEST_F(GachaPhaseTest, ThePagesShowTheOfferAndTellWhichWasTakenOnce) {
    StartWith();
    const cfg::Tables* t = DataTableModule::Tables();
    std::vector<std::string> got;
    EventModule::AddListener<E_GameEvent::SelectGachaCard>(GameEventDeliver<E_GameEvent::SelectGachaCard>::FromClosure(
        [&](const cfg::CardConfig* c, const std::string& a, const std::string& b, const std::string& d) {
            got.push_back(c->Key + ":" + a + "," + b + "," + d);
        }));
    auto* go = engine::GameObject::Create("UI_GachaPage");
    auto* page = go->AddComponent<UI_GachaPage>();
    page->OnOpen({t->TblCard.GetById(1), t->TblCard.GetById(4)});
    EXPECT_EQ(page->ShownSlots(), 2);
    EXPECT_EQ(page->TitleText(), LanguageUtil::GetText("UI_GachaCard_Title1"));
    // Only slots 0 and 1 are filled. Picking an empty slot must not use up the single choice, so
    // Select(1) still counts.
    page->Select(2);  // an empty slot
    page->Select(1);
    page->Select(0);  // a second choice is ignored
    page->OnClose();
    page->OnClose();
    // The text is the chosen key, then the three offered keys; the trailing comma is the empty
    // third slot. One entry in the list also shows that closing twice reports nothing more.
    EXPECT_EQ(got, std::vector<std::string>{"Card_C:Card_A,Card_C,"});
    engine::DestroyImmediate(go);

    std::vector<std::string> relics;
    EventModule::AddListener<E_GameEvent::SelectGachaRelic>(GameEventDeliver<E_GameEvent::SelectGachaRelic>::FromClosure(
        [&](const cfg::RelicConfig* r, const std::string& a, const std::string& b, const std::string& d) {
            relics.push_back(r->Key + ":" + a + "," + b + "," + d);
        }));
    auto* rgo = engine::GameObject::Create("UI_GachaRelicPage");
    auto* rpage = rgo->AddComponent<UI_GachaRelicPage>();
    rpage->OnOpen({t->TblRelic.GetById(11), t->TblRelic.GetById(12), t->TblRelic.GetById(13)});
    EXPECT_EQ(UI_GachaRelicPage::OfferedKeys(), (std::vector<std::string>{"Relic_11", "Relic_12", "Relic_13"}));
    rpage->Select(2);
    rpage->Select(0);
    // The page has not been closed here, so the choice is reported by Select itself.
    EXPECT_EQ(relics, std::vector<std::string>{"Relic_13:Relic_11,Relic_12,Relic_13"});
    engine::DestroyImmediate(rgo);
}

// The older result page: its texts, backdrop and sound by result, the bar of
// the starting experience, and the level-up fill of 3 seconds a level up to
// the player's level now.
TEST_F(GachaPhaseTest, TheOlderSettlementPageShowsTheResultAndFillsLevelByLevel) {
    using ledgertest::Row;
    nlohmann::json levels = nlohmann::json::array();
    // NeedExp(n) gives the exp of the row for level n + 1 as it stands, not the difference between
    // rows: NeedExp(2) is 300, not 200.
    const int exps[] = {0, 100, 300, 600};
    for (int i = 0; i < 4; ++i) levels.push_back(Row("tbl_tblplayerlevel", {{"id", i + 1}, {"exp", exps[i]}}, i));
    Start({{"tbl_tblplayerlevel", levels}});
    SaveDataModule::GameSave()->playerLevel = 3;
    ASSERT_EQ(SettlementPage::NeedExp(1), 100);
    ASSERT_EQ(SettlementPage::NeedExp(2), 300);
    auto* go = engine::GameObject::Create("UI_SettlementPage");
    auto* page = go->AddComponent<SettlementPage>();
    const int need1 = SettlementPage::NeedExp(1);
    // Opens at level 1 with 50 of the 100 needed, so the bar starts at 0.5. The 45 gained is only
    // shown as text; the fill runs towards the saved player level, 3.
    page->OnOpen(true, 120, 45, 1, need1 / 2);
    EXPECT_EQ(page->TitleText(), LanguageUtil::GetText("Battle_YouWin"));
    EXPECT_FALSE(page->DefeatBackgroundShown());
    EXPECT_EQ(page->CoinText(), LanguageUtil::GetText("Currency_Coin") + " +120");
    EXPECT_EQ(page->ExpText(), LanguageUtil::GetText("Currency_Exp") + " +45");
    EXPECT_EQ(page->LevelText(), "LV.1");
    EXPECT_NEAR(page->BarFill(), float(need1 / 2) / float(need1), 1e-4f);
    // Half of the first level's 3 seconds: half way from the start to full.
    page->Tick(1.5f);
    EXPECT_EQ(page->LevelText(), "LV.1");
    // The time covers what is left of the bar, not the whole of it: from 0.5, half of the 3
    // seconds gives 0.75.
    EXPECT_NEAR(page->BarFill(), (float(need1 / 2) / float(need1) + 1.0f) / 2.0f, 1e-3f);
    // The rest of level 1 and a third of level 2 in one frame.
    page->Tick(2.5f);
    EXPECT_EQ(page->LevelText(), "LV.2");
    // Of the 2.5 seconds, 1.5 finish level 1 and the other 1.0 carries over into level 2, which
    // starts from an empty bar: 1.0 / 3.
    EXPECT_NEAR(page->BarFill(), 1.0f / 3.0f, 1e-3f);
    // At the player's level (3) the bar stops.
    page->Tick(10.0f);
    // Level 2 needs only 2 more seconds; the remaining 8 are dropped because the shown level never
    // passes the player's.
    EXPECT_EQ(page->ShownLevel(), 3);
    const float stopped = page->BarFill();
    page->Tick(5.0f);
    EXPECT_EQ(page->ShownLevel(), 3);
    EXPECT_FLOAT_EQ(page->BarFill(), stopped);

    // A defeat with no level gained: its title and backdrop, the bar stays.
    page->OnOpen(false, 0, 10, 3, 0);
    EXPECT_EQ(page->TitleText(), LanguageUtil::GetText("Battle_YouLose"));
    EXPECT_TRUE(page->DefeatBackgroundShown());
    // The page was opened again at level 3, already the player's level, so a full level's worth of
    // time leaves the bar at 0.
    page->Tick(3.0f);
    EXPECT_EQ(page->LevelText(), "LV.3");
    EXPECT_FLOAT_EQ(page->BarFill(), 0.0f);
    engine::DestroyImmediate(go);
}

}  // namespace
