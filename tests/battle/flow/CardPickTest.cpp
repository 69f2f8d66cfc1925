// The three-for-one pick page over the real level-1 battle: taking a card,
// redrawing by advertisement (spent counters grey the button), taking all,
// the card views refilled on the next opening; and a battle saved between
// waves that comes back with its battle-wide buffs at their layer counts
// without running their one-shot effects again.
#include <map>
#include <set>

#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BattleSys_Buff.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/buffs/BuffNeighbours.h"
#include "battle/combat/BattleSys_Gacha.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/UIGamePlayPage.h"
#include "battle/flow/UI_GachaPage_ThreeForOne.h"
#include "battle/units/TowerModifierTypes.h"
#include "config/records/BuffConfig.h"
#include "config/records/GachaCardConfig.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/core/GameModeConfig.h"
#include "player/save/PlayerPrefsSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveDataModule.h"
#include "tests/battle/flow/FlowFixture.h"

namespace {


class CardPickTest : public FlowFixture {
protected:
    void SetUp() override {
        FlowFixture::SetUp();
        // The shipped buff behaviours (the loading step's list).
        BuffUtil::ClearForTests();
        std::ifstream list(std::string(GAME_DATA_DIR) + "/" + BuffUtil::kListAddress);
        ASSERT_EQ(BuffUtil::LoadList(nlohmann::json::parse(list), BuffUtil::kListAddress), 0);
        closed = GameEventDeliver<E_GameEvent::CloseGachePage>::FromClosure([this] { ++closes; });
        EventModule::AddListener<E_GameEvent::CloseGachePage>(closed);
    }
    void TearDown() override {
        if (pick) engine::DestroyImmediate(pick->gameObject());
        FlowFixture::TearDown();
        BuffUtil::ClearForTests();
    }

    // The page, opened and shown by hand (the tests run without a page manager).
    UI_GachaPage_ThreeForOne* Open(int minQuality = 0, int maxQuality = 2147483647) {
        if (!pick) {
            pick = engine::GameObject::Create("UI_GachaPage_ThreeForOne")->AddComponent<UI_GachaPage_ThreeForOne>();
        } else {
            pick->gameObject()->SetActive(true);
        }
        pick->OnOpen(minQuality, maxQuality);
        pick->OnShow();
        return pick;
    }
    // Engine frames until the page's close step ran (at most two seconds).
    bool WaitForClose() {
        const int before = closes;
        for (int i = 0; i < 120 && closes == before; ++i) Frame(1, 1.0f / 60.0f);
        return closes > before;
    }
    static BattleSys_Buff* Buffs() { return BattleSys_Buff::Instance(); }
    static BattleSys_Gacha* Gacha() { return BattleSys_Gacha::Instance(); }
    static int Layers(const std::string& id) {
        Buff* b = Buffs() ? Buffs()->GetBuff(id) : nullptr;
        return b ? b->curLayer : 0;
    }
    static int TypeCount(cfg::E_GachaCardType t) {
        auto& m = Gacha()->m_GachaCardTypeCountMap;
        auto it = m.find(t);
        return it == m.end() ? 0 : it->second;
    }
    std::vector<std::pair<std::string, int>> BuffLayers() const {
        std::vector<std::pair<std::string, int>> out;
        for (const Buff* b : Buffs()->Buffs()) out.emplace_back(b->config->Key, b->curLayer);
        return out;
    }

    UI_GachaPage_ThreeForOne* pick = nullptr;
    int closes = 0;
    GameEventDeliver<E_GameEvent::CloseGachePage> closed;
};

TEST_F(CardPickTest, TakingACardAppliesItsBuffOnceAndClosesAfterItsSelectClip) {
    ASSERT_TRUE(StartLevel(1));
    ASSERT_TRUE(Buffs() && Gacha());
    const int pauses = world->PauseCount();
    UI_GachaPage_ThreeForOne* p = Open();
    EXPECT_EQ(world->PauseCount(), pauses + 1);
    ASSERT_EQ(p->m_GachaCards.size(), 3u);
    std::set<std::string> offered;
    for (UI_GachaCard* v : p->m_GachaCards) {
        ASSERT_TRUE(v->Config());
        EXPECT_TRUE(v->gameObject()->activeSelf());
        EXPECT_FALSE(v->NameText->text().empty());
        offered.insert(v->Config()->Id);
    }
    EXPECT_EQ(offered.size(), 3u);

    const cfg::GachaCardConfig* chosen = p->m_GachaCards[1]->Config();
    const int typesBefore = TypeCount(chosen->CardType);
    p->m_GachaCards[1]->OnCardBtnClick();
    p->m_GachaCards[0]->OnCardBtnClick();  // a second tap while the choice plays takes nothing
    EXPECT_EQ(Layers(chosen->BuffId), 1);
    EXPECT_EQ(Layers(p->m_GachaCards[0]->Config()->BuffId), 0);
    EXPECT_EQ(Buffs()->Buffs().size(), 1u);
    EXPECT_EQ(TypeCount(chosen->CardType), typesBefore + 1);
    EXPECT_TRUE(p->CardAnims[1]->IsPlaying(UI_GachaPage_ThreeForOne::kSelectClip));
    EXPECT_TRUE(p->CardAnims[0]->IsPlaying(UI_GachaPage_ThreeForOne::kHideClip));
    EXPECT_EQ(world->PauseCount(), pauses + 1);

    ASSERT_TRUE(WaitForClose());
    EXPECT_EQ(world->PauseCount(), pauses);
    for (UI_GachaCard* v : p->m_GachaCards) EXPECT_FALSE(v->gameObject()->activeSelf());
    EXPECT_EQ(p->minQuality, 0);
}

TEST_F(CardPickTest, RedrawAndTakeAllSpendTheirCountersAndGreyWhenSpent) {
    ASSERT_TRUE(StartLevel(1));
    UI_GachaPage_ThreeForOne* p = Open();
    const std::vector<UI_GachaCard*> views = p->m_GachaCards;
    // A failed advertisement changes nothing.
    p->AdsRefreshBtn(false);
    EXPECT_EQ(Gacha()->RefreshCount, 10);
    // A redraw offers quality 2 and up from then on.
    for (int i = 0; i < 3; ++i) {
        p->AdsRefreshBtn(true);
        for (UI_GachaCard* v : p->m_GachaCards) EXPECT_GE(v->Config()->Level, 2);
    }
    EXPECT_EQ(Gacha()->RefreshCount, 7);
    EXPECT_EQ(p->minQuality, 2);
    EXPECT_TRUE(p->RefreshBtn->interactable());
    EXPECT_EQ(p->RefreshImg->material, "");
    Gacha()->RefreshCount = 1;
    p->AdsRefreshBtn(true);
    EXPECT_EQ(Gacha()->RefreshCount, 0);
    EXPECT_FALSE(p->RefreshBtn->interactable());
    EXPECT_EQ(p->RefreshImg->material, UI_GachaPage_ThreeForOne::kGreyMaterial);
    const cfg::GachaCardConfig* first = p->m_GachaCards[0]->Config();
    p->AdsRefreshBtn(true);  // a late answer for a spent counter draws nothing
    EXPECT_EQ(Gacha()->RefreshCount, 0);
    EXPECT_EQ(p->m_GachaCards[0]->Config(), first);
    EXPECT_TRUE(Buffs()->Buffs().empty());

    // Taking all applies every offered card, one layer each.
    Gacha()->GetAllCount = 1;
    std::vector<const cfg::GachaCardConfig*> offer = p->m_GachaCardConfigs;
    p->AdsGetAllBtn(true);
    EXPECT_EQ(Gacha()->GetAllCount, 0);
    EXPECT_FALSE(p->GetAllBtn->interactable());
    EXPECT_EQ(p->GetAllImg->material, UI_GachaPage_ThreeForOne::kGreyMaterial);
    ASSERT_EQ(offer.size(), 3u);
    for (const cfg::GachaCardConfig* c : offer) EXPECT_EQ(Layers(c->BuffId), 1) << c->Id;
    ASSERT_TRUE(WaitForClose());
    EXPECT_EQ(p->minQuality, 0);  // the range is reset at the close

    // The next opening refills the same card views.
    Open();
    EXPECT_EQ(p->m_GachaCards, views);
    for (UI_GachaCard* v : p->m_GachaCards) EXPECT_TRUE(v->gameObject()->activeSelf());
    EXPECT_FALSE(p->RefreshBtn->interactable());
}

TEST_F(CardPickTest, AnExtraPickAskedForWhileThePageIsOpenWaitsForItsClose) {
    ASSERT_TRUE(StartLevel(1));
    BattleLogLines log;
    UI_GachaPage_ThreeForOne* p = Open();
    EXPECT_TRUE(UI_GachaPage_ThreeForOne::IsOpen());
    // A card's effect asks for another pick (the hook its buffs call).
    BuffNeighbours::Get().openThreeForOne(0, 3);
    EXPECT_EQ(UI_GachaPage_ThreeForOne::PendingOpens(), 1u);
    p->m_GachaCards[0]->OnCardBtnClick();
    ASSERT_TRUE(WaitForClose());
    EXPECT_FALSE(UI_GachaPage_ThreeForOne::IsOpen());
    Frame(2);
    // Asked again once the page has gone (here without a page manager to open it).
    EXPECT_EQ(UI_GachaPage_ThreeForOne::PendingOpens(), 0u);
    log.Drain();
    int asked = 0;
    for (const auto& l : log.lines) asked += l.text.find("the pick page is not opened") != std::string::npos;
    EXPECT_EQ(asked, 1);
}

// Crystal requests have no lower bound: a card's crystal price above what is
// held leaves the count below zero, and the hand cannot buy until enough is
// earned back.
TEST_F(CardPickTest, ACardPricedAboveTheCrystalsLeftLeavesThemBelowZero) {
    ASSERT_TRUE(StartLevel(1));
    UIGamePlayPage* screen = OpenPage();
    screen->SetCrystalNumber(100);
    UICard* card = Card(1001);
    card->SetBuyPrice(50.0f);
    card->RefreshCanBuy();
    ASSERT_TRUE(card->CanBuy());
    std::vector<int> told;
    auto changed = GameEventDeliver<E_GameEvent::RespondCrystalNumberChanged>::FromClosure([&](int d) { told.push_back(d); });
    EventModule::AddListener<E_GameEvent::RespondCrystalNumberChanged>(changed);
    Buffs()->AddGlobalBuff("BFHW10026", 1);  // an extra pick of high-level cards for 160 crystals
    EXPECT_EQ(GamePlayDatabase::Instance().CrystalNumber(), -60);
    EXPECT_EQ(screen->CrystalNumber(), -60);
    EXPECT_FALSE(card->CanBuy());
    EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(80);
    EXPECT_EQ(GamePlayDatabase::Instance().CrystalNumber(), 20);
    EXPECT_FALSE(card->CanBuy());
    EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(30);
    EXPECT_TRUE(card->CanBuy());
    EXPECT_EQ(told, (std::vector<int>{-160, 80, 30}));
    EventModule::RemoveListener<E_GameEvent::RespondCrystalNumberChanged>(changed);
}

TEST_F(CardPickTest, ABattleSavedBetweenWavesComesBackWithItsBuffLayersAndNoOneShotAgain) {
    StartSaves();
    ASSERT_TRUE(StartLevel(1));
    int modifiers = 0, crystals = 0, lives = 0;
    auto onModifier = GameEventDeliver<E_GameEvent::TowerPropertyEvent>::FromClosure(
        [&](std::vector<TowerProperty>) { ++modifiers; });
    auto onCrystal = GameEventDeliver<E_GameEvent::AddCrystalEvent>::FromClosure([&](float, int) { ++crystals; });
    auto onLives = GameEventDeliver<E_GameEvent::PlayerLiveNumberChanged>::FromClosure([&](int) { ++lives; });
    EventModule::AddListener<E_GameEvent::TowerPropertyEvent>(onModifier);
    EventModule::AddListener<E_GameEvent::AddCrystalEvent>(onCrystal);
    EventModule::AddListener<E_GameEvent::PlayerLiveNumberChanged>(onLives);

    // Attack +10 % taken twice, 150 crystals, 2 lives.
    for (const char* id : {"BFHW10001", "BFHW10003", "BFHW10001", "BFHW10006"}) Buffs()->AddGlobalBuff(id, 1);
    const std::vector<std::pair<std::string, int>> picked = {{"BFHW10001", 2}, {"BFHW10003", 1}, {"BFHW10006", 1}};
    EXPECT_EQ(BuffLayers(), picked);
    EXPECT_EQ(modifiers, 2);
    EXPECT_EQ(crystals, 1);
    EXPECT_EQ(lives, 1);
    const std::vector<ProgressBuff> reported = BattleFlowInstall::ProgressBattle().RunningBuffs();
    EXPECT_EQ(reported, (std::vector<ProgressBuff>{{"BFHW10001", 2}, {"BFHW10003", 1}, {"BFHW10006", 1}}));

    // The save at the start of the second wave.
    GamePlayDatabase::Instance().SetWaveIndex(1);
    ProgressHelper::SaveData();
    ASSERT_TRUE(ProgressHelper::IsValid());
    EXPECT_EQ(ProgressHelper::Data()->buffs,
              (std::vector<std::string>{"BFHW10001", "BFHW10001", "BFHW10003", "BFHW10006"}));
    EXPECT_NE(prefs.GetString("ProgressData").find("BFHW10006"), std::string::npos);

    // The battle is entered again and resumed from the save.
    modifiers = crystals = lives = 0;
    ASSERT_TRUE(StartLevel(1, 0, true));
    ASSERT_NE(Buffs(), nullptr);
    EXPECT_EQ(BuffLayers(), picked);
    EXPECT_EQ(BattleFlowInstall::ProgressBattle().RunningBuffs(), reported);
    EXPECT_EQ(modifiers, 2);  // the modifier sums are rebuilt, once per layer
    EXPECT_EQ(crystals, 0);   // no crystals again
    EXPECT_EQ(lives, 0);      // no lives again
    EventModule::RemoveListener<E_GameEvent::TowerPropertyEvent>(onModifier);
    EventModule::RemoveListener<E_GameEvent::AddCrystalEvent>(onCrystal);
    EventModule::RemoveListener<E_GameEvent::PlayerLiveNumberChanged>(onLives);
}

}  // namespace
