// Board input on the real level-1 map: the put-down, gain and swap checks, a
// tower drag (one at a time, the time scale restored, a cancel puts the tower
// back), the hand's prices, savings and discounts, and what the battle
// screen makes of a drop (place, merge, swap, sell, return).
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardDrag.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BACmpt_Price.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/BattleHand.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/UIGamePlayPage.h"
#include "config/records/UnitConfig.h"
#include "engine/render/Renderers.h"
#include "framework/core/GameModeConfig.h"
#include "player/save/ProgressNeighbours.h"
#include "battle/board/AtkPopText.h"
#include "battle/board/BACmpt_Duration.h"
#include "battle/board/CoolingTime.h"
#include "battle/board/BattleSys_GameView.h"
#include "battle/board/BoardNeighbours.h"
#include "tests/battle/flow/FlowFixture.h"

namespace {

using V = engine::Vector2Int;

class HandDragTest : public FlowFixture {
protected:
    void SetUp() override {
        FlowFixture::SetUp();
        DragNeighbours::Get().fourthMergeIndex = [this](int) { return fourthMerge; };
        DragNeighbours::Get().level5Merge = [this](int) { return level5; };
        DragNeighbours::Get().openAds = [this](const std::string& name, const std::string&, std::function<void(bool)> done) {
            ads.push_back(name);
            adAnswer = std::move(done);
        };
    }
    void TearDown() override {
        FlowFixture::TearDown();
    }

    BattleActor* Tower(int id, V cell, int level = 0) {
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        Grid* g = map ? map->GetGrid(cell) : nullptr;
        if (!g) {
            ADD_FAILURE() << "no cell " << cell.x << "," << cell.y;
            return nullptr;
        }
        BattleActor* out = nullptr;
        g->SetMode(E_GridMode::Reserve);
        BattleUtil::SpawnTower(g, id, [&out](BattleActorUnit u) { out = u.Actor(); }, "", 0, 0);
        for (int i = 0; i < 10 && !out; ++i) WorldFrame(1, kStep);
        if (!out) {
            ADD_FAILURE() << "tower " << id << " did not spawn";
            return nullptr;
        }
        SetLevel(*out, level);
        return out;
    }
    static void SetLevel(BattleActor& t, int level, int sub = 0) {
        BACmpt_Hierarchy* h = t.hierarchyCmpt;
        h->preHierarchy = h->hierarchy = level;
        h->subHierarchy = sub;
    }
    static int Crystals() { return GamePlayDatabase::Instance().CrystalNumber(); }

    int fourthMerge = 0;
    bool level5 = true;
    std::vector<std::string> ads;
    std::function<void(bool)> adAnswer;
};

// The wheel of level 1 stands on 2,3 and the rock on 1,1.
TEST_F(HandDragTest, PutInChecksCellsPartnersLevelsAndFootprints) {
    ASSERT_TRUE(StartLevel(1, 3));
    BattleActor* a0 = Tower(1001, {0, 0});
    BattleActor* c0 = Tower(1002, {4, 0});
    BattleActor* a1 = Tower(1001, {0, 5}, 1);
    BattleActor* a2 = Tower(1001, {4, 5}, 2);
    BattleActor* dragged = Tower(1001, {0, 2});
    BattleActor* bubble = Tower(1001, {4, 2});
    ASSERT_TRUE(a0 && c0 && a1 && a2 && dragged && bubble);
    bubble->viewCmpt->SetIsAD(true);
    struct Case {
        const char* what;
        int level;
        V at;
        bool expected;
    };
    const std::vector<Case> cases{
        {"a free build cell", 0, {3, 0}, true},
        {"the wheel's cell", 0, {2, 3}, false},
        {"the rock's cell", 0, {1, 1}, false},
        {"off the board", 0, {-1, 0}, false},
        {"a level-0 archer: a merge partner", 0, {0, 0}, true},
        {"a level-0 cannon: another kind", 0, {4, 0}, false},
        {"a level-1 archer for a level-0 one", 0, {0, 5}, false},
        {"a level-2 partner for a level-2 one", 2, {4, 5}, true},
        {"a partner in an advertisement bubble", 0, {4, 2}, false},
    };
    for (const Case& c : cases) {
        SetLevel(*dragged, c.level);
        EXPECT_EQ(BattleUtil::CheckPutIn(*dragged, c.at), c.expected) << c.what;
    }
    // A partner shown at level 3 is never merged into.
    SetLevel(*a2, 3);
    SetLevel(*dragged, 3);
    EXPECT_FALSE(BattleUtil::CheckPutIn(*dragged, {4, 5})) << "partner at level 3";
    // Fourth-merge guard: one level below the top with no choice made.
    dragged->hierarchyCmpt->totalHierarchy = 4;
    fourthMerge = -1;
    EXPECT_FALSE(BattleUtil::CheckPutIn(*dragged, {3, 0})) << "refused even on a free cell";
    fourthMerge = 0;
    EXPECT_TRUE(BattleUtil::CheckPutIn(*dragged, {3, 0}));
    // A two-cell footprint: both free passes; one free, one a partner fails.
    SetLevel(*dragged, 0);
    dragged->positionCmpt->location.local = {{0, 0}, {1, 0}};
    EXPECT_TRUE(BattleUtil::CheckPutIn(*dragged, {2, 0}));
    EXPECT_FALSE(BattleUtil::CheckPutIn(*dragged, {3, 5})) << "3,5 free, 4,5 holds an archer";
    SetLevel(*a2, 0);
    EXPECT_FALSE(BattleUtil::CheckPutIn(*dragged, {3, 5}));
    dragged->positionCmpt->location.local.clear();
}

// Gain pairing: the carrier's list entry for its variant must name the gain
// tower, both level 3 with the level-5 merge; swaps need alike footprints.
TEST_F(HandDragTest, GainPairingAndSwapChecks) {
    ASSERT_TRUE(StartLevel(1, 3));
    BattleActor* archer = Tower(1001, {0, 0}, 3);  // AppendTowerIDList 1101, 1102, 1101
    BattleActor* gain = Tower(1101, {4, 0}, 3);
    BattleActor* other = Tower(1002, {0, 5}, 3);
    ASSERT_TRUE(archer && gain && other);
    struct Case {
        const char* what;
        int sub;
        bool level5;
        int gainLevel;
        bool expected;
    };
    const std::vector<Case> cases{
        {"variant 0 names 1101", 0, true, 3, true},
        {"variant 1 names 1102", 1, true, 3, false},
        {"variant beyond the list", 5, true, 3, false},
        {"no level-5 merge", 0, false, 3, false},
        {"gain tower below level 3", 0, true, 2, false},
    };
    for (const Case& c : cases) {
        SetLevel(*archer, 3, c.sub);
        SetLevel(*gain, c.gainLevel);
        level5 = c.level5;
        EXPECT_EQ(BattleUtil::CheckGain(*gain, *Cell({0, 0})), c.expected) << "gain dragged: " << c.what;
        EXPECT_EQ(BattleUtil::CheckGain(*archer, *Cell({4, 0})), c.expected) << "carrier dragged: " << c.what;
    }
    level5 = true;
    SetLevel(*archer, 3, 0);
    SetLevel(*gain, 3);
    EXPECT_FALSE(BattleUtil::CheckGain(*other, *Cell({0, 0}))) << "two ordinary towers";
    EXPECT_TRUE(BattleUtil::CheckPutIn(*gain, {0, 0})) << "the put-down check takes the pairing";

    EXPECT_TRUE(BattleUtil::CheckSwap(archer, other));
    EXPECT_FALSE(BattleUtil::CheckSwap(archer, nullptr));
    archer->positionCmpt->location.origin = {1, 0};
    EXPECT_FALSE(BattleUtil::CheckSwap(archer, other)) << "equal size, different origins";
    archer->positionCmpt->location.origin = {0, 0};
    other->viewCmpt->SetIsAD(true);
    EXPECT_FALSE(BattleUtil::CheckSwap(archer, other)) << "a bubble";
    other->viewCmpt->SetIsAD(false);
    BattleActor* wheel = Cell({2, 3})->Battle();
    ASSERT_TRUE(wheel);
    EXPECT_FALSE(BattleUtil::CheckSwap(wheel, other)) << "a source wheel";
    EXPECT_FALSE(BattleUtil::CheckPutIn(*archer, {2, 3})) << "the wheel's cell";
}

// One drag at a time; the drop or a cancel restores the time scale; the
// freeze keeps it; a cancel puts the tower back with no drop reported.
TEST_F(HandDragTest, TowerDragOneAtATimeAndTheTimeScaleComesBack) {
    ASSERT_TRUE(StartLevel(1, 3));
    BattleActor* a = Tower(1001, {0, 0});
    BattleActor* b = Tower(1001, {4, 0});
    ASSERT_TRUE(a && b);
    int ends = 0;
    bool lastCanUse = false;
    auto end = GameEventDeliver<E_GameEvent::EndDragBattleUnit>::FromClosure([&](BattleActor*, bool c) {
        ++ends;
        lastCanUse = c;
    });
    EventModule::AddListener<E_GameEvent::EndDragBattleUnit>(end);
    world->SetTimeScale(2.0f);
    BACmpt_Drag first, second;
    ASSERT_TRUE(first.OnBeginDrag(*a, a->Position()));
    EXPECT_FLOAT_EQ(world->TimeScale(), DataTableModule::Tables()->TblGlobal.DragingTimeScale());
    EXPECT_EQ(Cell({0, 0})->Battle(), nullptr) << "the tower left its cell";
    EXPECT_FALSE(second.OnBeginDrag(*b, b->Position())) << "a second drag is ignored";
    second.OnEndDrag();
    EXPECT_EQ(ends, 0);
    auto tint = [](V c) {
        const engine::SpriteRenderer* r = Cell(c)->spriteRenderer.Get();
        return r ? r->color : engine::Color::white();
    };
    first.OnDrag(Cell({1, 1})->transform()->position());
    EXPECT_FALSE(first.canUse) << "over the rock";
    EXPECT_EQ(tint({1, 1}), Cell({1, 1})->canNotUseColor);
    first.OnDrag(Cell({4, 0})->transform()->position());
    EXPECT_TRUE(first.canUse) << "over a level-0 archer";
    EXPECT_EQ(tint({1, 1}), engine::Color::white()) << "the last cell is reverted";
    EXPECT_EQ(tint({4, 0}), Cell({4, 0})->canUseColor);
    first.OnDrag(Cell({0, 0})->transform()->position());
    EXPECT_TRUE(first.canUse) << "its own cell keeps the last verdict";
    first.OnEndDrag();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(lastCanUse);
    EXPECT_EQ(tint({4, 0}), engine::Color::white()) << "reverted at the drop";
    EXPECT_FLOAT_EQ(world->TimeScale(), 2.0f);
    EXPECT_FALSE(BACmpt_Drag::s_SsDraging);
    Cell({0, 0})->SetBattle(a);

    EventModule::BroadCast<E_GameEvent::FreezingTime>(true);
    ASSERT_TRUE(first.OnBeginDrag(*a, a->Position()));
    EXPECT_FLOAT_EQ(world->TimeScale(), 2.0f) << "freezing time keeps the scale";
    world->SetTimeScale(0.5f);
    EventModule::BroadCast<E_GameEvent::CancelAllTouch>();
    EXPECT_FLOAT_EQ(world->TimeScale(), 2.0f) << "set back at the end";
    EXPECT_EQ(ends, 1) << "a cancel is no drop";
    EXPECT_EQ(Cell({0, 0})->Battle(), a) << "and puts the tower back";
    EXPECT_TRUE(a->Runing());
    EventModule::RemoveListener<E_GameEvent::EndDragBattleUnit>(end);
}

// Prices grow by OverflowFactor per purchase (charged truncated), savings are
// spent first, discounts change the current price once.
TEST_F(HandDragTest, HandPricesSavingsAndDiscounts) {
    nlohmann::json towers = ShippedRows("tbl_tbltower");
    for (auto& r : towers)
        if (r["id"] == 1001) {
            r["expendCount"] = 10;
            r["overflowFactor"] = 0.5;
        }
    tableOverrides["tbl_tbltower"] = towers;
    DataTableModule::SetTables(Tables(tableOverrides));
    ASSERT_TRUE(StartLevel(1, 3));
    OpenPage()->SetCrystalNumber(1000);
    UICard* card = Card(1001);
    std::vector<int> charged;
    int before = Crystals();
    for (V c : {V{0, 0}, V{1, 0}, V{2, 0}, V{3, 0}}) {
        card->DropOnCell(c);
        EXPECT_TRUE(Cell(c)->Mode() == E_GridMode::Reserve || Cell(c)->Battle())
            << "the cell is reserved until the spawn lands";
        WorldFrame(3, kStep);
        ASSERT_TRUE(Cell(c)->Battle());
        charged.push_back(before - Crystals());
        EXPECT_EQ(BACmpt_Price::Of(Cell(c)->Battle())->buyPrice, charged.back());
        before = Crystals();
    }
    EXPECT_EQ(charged, (std::vector<int>{10, 15, 22, 33}));
    EXPECT_EQ(card->buyCount, 4);
    // A drop on a level-0 archer merges it to level 1 and charges.
    BattleActor* t = Cell({0, 0})->Battle();
    card->DropOnCell({0, 0});
    EXPECT_EQ(t->hierarchyCmpt->Hierarchy(), 1);
    EXPECT_EQ(before - Crystals(), 50);
    before = Crystals();
    // Savings first, even with crystals to spare; the new tower costs the card's price.
    card->SetBuyTowerNumber(1);
    const int price = static_cast<int>(card->buyPrice);
    card->DropOnCell({4, 0});
    WorldFrame(3, kStep);
    ASSERT_TRUE(Cell({4, 0})->Battle());
    EXPECT_EQ(Crystals(), before);
    EXPECT_EQ(card->buyTowerNumber, 0);
    EXPECT_EQ(BACmpt_Price::Of(Cell({4, 0})->Battle())->buyPrice, price);
    // Another kind's tower, or a merged one: nothing placed, nothing paid.
    card->DropOnCell({0, 0});
    EXPECT_EQ(Crystals(), before);
    // Not affordable: the advertisement is asked for instead.
    page->SetCrystalNumber(0);
    EXPECT_FALSE(card->CanBuy());
    card->DropOnCell({0, 1});
    EXPECT_EQ(ads, (std::vector<std::string>{"ads_end_drag_tower"}));
    EXPECT_EQ(Cell({0, 1})->Battle(), nullptr);
    // Discounts: 50 % halves, 100 % or more gives 0, 0 or below changes nothing.
    card->SetBuyPrice(40);
    EventModule::BroadCast<E_GameEvent::DiscountPercent>(50.0f);
    EXPECT_FLOAT_EQ(card->buyPrice, 20);
    EventModule::BroadCast<E_GameEvent::DiscountPercent>(0.0f);
    EXPECT_FLOAT_EQ(card->buyPrice, 20);
    EventModule::BroadCast<E_GameEvent::DiscountPercent>(150.0f);
    EXPECT_FLOAT_EQ(card->buyPrice, 0);
}

// A card drag that is cancelled buys nothing; a second card drag is ignored
// while one runs and the scale comes back at the drop.
TEST_F(HandDragTest, CancelledCardDragBuysNothingAndSaysSo) {
    ASSERT_TRUE(StartLevel(1, 3));
    UIGamePlayPage* p = OpenPage();
    p->SetCrystalNumber(1000);
    UICard* card = Card(1001);
    std::vector<std::string> tips;
    auto oldTip = UICard::InterruptTip();
    UICard::InterruptTip() = [&](const std::string& key) { tips.push_back(key); };
    const size_t units = BattleSys_Unit::Instance()->Camp1.allUnits.size();
    world->SetTimeScale(1.0f);
    card->BeginDragAt({0, 0});
    EXPECT_TRUE(card->isDraging);
    EXPECT_FLOAT_EQ(world->TimeScale(), DataTableModule::Tables()->TblGlobal.DragingTimeScale());
    card->canUse = true;  // as if it had entered a free cell
    // A page opening over the battle: its blocker cancels every touch.
    EventModule::BroadCast<E_GameEvent::CancelAllTouch>();
    EXPECT_FALSE(card->isDraging);
    EXPECT_FLOAT_EQ(world->TimeScale(), 1.0f);
    EXPECT_EQ(tips, std::vector<std::string>{UICard::kInterruptedKey}) << "told once that the card went back";
    // The release that follows drops nothing.
    card->DropAt(p->CellScreenPosition({2, 0}));
    WorldFrame(3, kStep);
    EXPECT_EQ(Crystals(), 1000);
    EXPECT_EQ(BattleSys_Unit::Instance()->Camp1.allUnits.size(), units);
    // A drag that ends by itself says nothing.
    card->BeginDragAt({0, 0});
    card->CancelDrag();
    EXPECT_EQ(tips.size(), 1u);
    UICard::InterruptTip() = oldTip;
}

// What the battle screen makes of a board-tower drop.
TEST_F(HandDragTest, DropResolutionPlacesMergesSwapsSellsAndReturns) {
    ASSERT_TRUE(StartLevel(1, 3));
    UIGamePlayPage* p = OpenPage();
    p->SetCrystalNumber(0);
    BattleActor* a = Tower(1001, {0, 0});
    BattleActor* b = Tower(1001, {4, 0});
    BattleActor* c = Tower(1002, {0, 5});
    ASSERT_TRUE(a && b && c);
    BACmpt_Price::Of(a)->buyPrice = 10;
    BACmpt_Price::Of(b)->buyPrice = 15;
    auto lift = [](BattleActor* t) { Cell(t->positionCmpt->Index)->SetBattle(nullptr); };

    // Move to a free cell.
    lift(a);
    p->ResolveTowerDrop(*a, true, {1, 0});
    EXPECT_EQ(Cell({1, 0})->Battle(), a);
    EXPECT_EQ(Cell({0, 0})->Battle(), nullptr);
    // Return: its own cell, a road, the wheel.
    for (V at : {V{1, 0}, V{-3, 0}, V{2, 3}}) {
        lift(a);
        p->ResolveTowerDrop(*a, false, at);
        EXPECT_EQ(Cell({1, 0})->Battle(), a);
    }
    // Merge: 10 + 15 on the drop cell at level 1; the old cell is empty.
    lift(a);
    p->ResolveTowerDrop(*a, true, {4, 0});
    EXPECT_EQ(Cell({4, 0})->Battle(), a);
    EXPECT_EQ(Cell({1, 0})->Battle(), nullptr);
    EXPECT_EQ(a->hierarchyCmpt->Hierarchy(), 1);
    EXPECT_EQ(BACmpt_Price::Of(a)->buyPrice, 25);
    // Swap with a tower of another kind.
    lift(a);
    p->ResolveTowerDrop(*a, false, {0, 5});
    EXPECT_EQ(Cell({0, 5})->Battle(), a);
    EXPECT_EQ(Cell({4, 0})->Battle(), c);
    // Sale: the world waits for the answer; a cancel puts the tower back,
    // running; a confirm pays the recycle price (0.5 of 40) and removes it.
    BACmpt_Price::Of(c)->buyPrice = 40;
    lift(c);
    c->SetRuning(false);
    p->BeginSale(*c);
    EXPECT_TRUE(world->IsPause());
    p->AnswerSale(false);
    EXPECT_FALSE(world->IsPause());
    EXPECT_EQ(Cell({4, 0})->Battle(), c);
    EXPECT_TRUE(c->Runing());
    lift(c);
    const int guid = c->GUID();
    p->BeginSale(*c);
    p->AnswerSale(true);
    EXPECT_FALSE(world->IsPause());
    EXPECT_EQ(Crystals(), 20);
    EXPECT_EQ(BattleSys_Unit::Instance()->GetUnit(guid), nullptr);
    EXPECT_EQ(Cell({4, 0})->Battle(), nullptr);
    p->AnswerSale(true);
    EXPECT_EQ(Crystals(), 20) << "nothing pending: nothing paid";
}

// The drop lands where the pointer let go, not where the ghost was at the
// last frame: a quick drag that begins and ends between two frames, and a
// drag whose last move came with its release.
TEST_F(HandDragTest, ADropLandsWhereThePointerLetGoEvenBetweenFrames) {
    ASSERT_TRUE(StartLevel(1, 3));
    ASSERT_NE(OpenPage(), nullptr);
    BattleActor* a = Tower(1001, {0, 0});
    ASSERT_TRUE(a);
    BACmpt_Drag drag;
    // Begun and ended in one frame.
    ASSERT_TRUE(drag.OnBeginDrag(*a, a->Position()));
    drag.OnDrag(Cell({1, 0})->transform()->position());
    ASSERT_TRUE(drag.canUse);
    drag.OnEndDrag();
    EXPECT_EQ(Cell({1, 0})->Battle(), a);
    EXPECT_EQ(Cell({0, 0})->Battle(), nullptr);
    // Dragged over frames to one cell, then on to another with the release.
    Frame(2);
    ASSERT_TRUE(drag.OnBeginDrag(*a, a->Position()));
    drag.OnDrag(Cell({0, 0})->transform()->position());
    Frame(2);  // the ghost follows the tower to (0, 0)
    drag.OnDrag(Cell({3, 0})->transform()->position());
    ASSERT_TRUE(drag.canUse);
    drag.OnEndDrag();
    EXPECT_EQ(Cell({3, 0})->Battle(), a);
    EXPECT_EQ(Cell({0, 0})->Battle(), nullptr);
    EXPECT_EQ(Cell({1, 0})->Battle(), nullptr);
}

// A tower with a lifetime never merges, whatever its level: a card dropped
// on it, a board tower dropped on it and the ghost all pass it by. A sale
// pays the recycle share of the discounted price paid and pops it as
// crystals on the battle view.
TEST_F(HandDragTest, TimedTowersNeverMergeAndASalePopsItsRefund) {
    ASSERT_TRUE(StartLevel(1, 3));
    UIGamePlayPage* p = OpenPage();
    p->SetCrystalNumber(1000);
    BattleActor* timed = Tower(1001, {0, 0});
    BattleActor* other = Tower(1001, {4, 0});
    ASSERT_TRUE(timed && other);
    BoardNeighbours::Get().setDuration(*timed, 30.0f);
    timed->SetRuning(true);
    WorldFrame(1, kStep);
    // Its cooling bar is announced and placed under the screen's tips.
    CoolingTime* bar = timed->durationCmpt->coolingUI.Get();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->transform()->parent());
    EXPECT_EQ(bar->transform()->parent()->gameObject()->name(), "towerDurationTips");
    EXPECT_EQ(bar->transform()->parent()->parent(), p->transform());
    UICard* card = Card(1001);
    const int before = Crystals();
    card->DropOnCell({0, 0});
    EXPECT_EQ(timed->hierarchyCmpt->Hierarchy(), 0) << "a card does not merge into it";
    EXPECT_EQ(Crystals(), before) << "nor charges";
    // Dragged onto its equal, or its equal dragged onto it: no merge.
    auto lift = [](BattleActor* t) { Cell(t->positionCmpt->Index)->SetBattle(nullptr); };
    lift(timed);
    p->ResolveTowerDrop(*timed, true, {4, 0});
    EXPECT_TRUE(BattleActorUnit(other).IsValid());
    EXPECT_EQ(other->hierarchyCmpt->Hierarchy(), 0);
    EXPECT_EQ(timed->hierarchyCmpt->Hierarchy(), 0);
    UIDragTower& ghost = p->DragTower();
    ghost.sourceUnit = BattleActorUnit(other);
    ghost.Show();
    EXPECT_TRUE(std::find(ghost.canCombineTower.begin(), ghost.canCombineTower.end(), timed) ==
                ghost.canCombineTower.end());
    ghost.Hide();

    // A discounted purchase, then its sale: half of what was paid comes back.
    EventModule::BroadCast<E_GameEvent::DiscountPercent>(50.0f);
    const int price = static_cast<int>(card->buyPrice);
    const int paid0 = Crystals();
    card->DropOnCell({1, 5});
    WorldFrame(3, kStep);
    BattleActor* bought = Cell({1, 5})->Battle();
    ASSERT_TRUE(bought);
    EXPECT_EQ(paid0 - Crystals(), price);
    EXPECT_EQ(BACmpt_Price::Of(bought)->buyPrice, price);
    const int refund = BACmpt_Price::Of(bought)->RecyclePrice();
    EXPECT_EQ(refund, price / 2);
    BattleSys_GameView* view = BattleSys_GameView::Instance();
    ASSERT_TRUE(view) << "the battle mode carries the view";
    const int sold0 = Crystals();
    lift(bought);
    p->BeginSale(*bought);
    p->AnswerSale(true);
    EXPECT_EQ(Crystals() - sold0, refund);
    bool popped = false;
    if (const auto* e = view->Entry(E_PopupTextType::CommonTips))
        for (const auto& w : e->CachedPopTexts)
            if (AtkPopText* t = w.Get(); t && t->Timing() && t->AtkText()->text() == "+" + std::to_string(refund))
                popped = true;
    EXPECT_TRUE(popped) << "the refund pops over the board";
}

// Taps: a monster becomes the focus target and is cleared by a second tap;
// a tower in a bubble is freed by a completed advertisement, and an answer
// that comes after the tower is gone touches nothing.
TEST_F(HandDragTest, TapsToggleTheFocusAndFreeBubbledTowers) {
    ASSERT_TRUE(StartLevel(1, 3));
    BattleActorUnit monster = SpawnNow(Args("Monster_Slime", 1, {0, 0, 0}));
    ASSERT_TRUE(monster.Actor());
    BACmpt_Click::OnClick(*monster.Actor());
    EXPECT_EQ(Units()->firstSearchEnemy.Actor(), monster.Actor());
    BACmpt_Click::OnClick(*monster.Actor());
    EXPECT_EQ(Units()->firstSearchEnemy.Actor(), nullptr);

    BattleActor* t = Tower(1001, {0, 0});
    ASSERT_TRUE(t);
    BACmpt_Click::OnClick(*t);
    EXPECT_TRUE(ads.empty()) << "a tower without a bubble ignores taps";
    t->viewCmpt->SetIsAD(true);
    t->SetRuning(false);
    BACmpt_Click::OnClick(*t);
    ASSERT_EQ(ads, (std::vector<std::string>{"ads_tower"}));
    adAnswer(false);
    EXPECT_TRUE(t->viewCmpt->IsAD()) << "a failed advertisement changes nothing";
    BACmpt_Click::OnClick(*t);
    adAnswer(true);
    EXPECT_FALSE(t->viewCmpt->IsAD());
    EXPECT_TRUE(t->Runing());

    t->viewCmpt->SetIsAD(true);
    BACmpt_Click::OnClick(*t);
    Units()->DestroyBattleActor(t);
    WorldFrame(2, kStep);
    BattleActor* next = Tower(1001, {1, 0});  // may reuse the pooled object
    ASSERT_TRUE(next);
    next->viewCmpt->SetIsAD(true);
    adAnswer(true);
    EXPECT_TRUE(next->viewCmpt->IsAD()) << "the answer was for the tower that is gone";
}

// The ghost draws one line per merge partner, collected when it is shown;
// lines are reused from drag to drag. The page's lives follow a wave restart.
TEST_F(HandDragTest, GhostLinesFollowThePartnersAndLivesFollowARestart) {
    ASSERT_TRUE(StartLevel(1, 3));
    UIGamePlayPage* p = OpenPage();
    BattleActor* dragged = Tower(1001, {0, 0});
    for (V c : {V{4, 0}, V{0, 5}, V{4, 5}}) ASSERT_TRUE(Tower(1001, c));
    ASSERT_TRUE(Tower(1002, {1, 0}));
    UIDragTower& ghost = p->DragTower();
    ghost.sourceUnit = BattleActorUnit(dragged);
    ghost.Show();
    EXPECT_EQ(ghost.canCombineTower.size(), 3u) << "the three other level-0 archers, not the cannon";
    EXPECT_EQ(ghost.ShownLines(), 3);
    ghost.Hide();
    EXPECT_EQ(ghost.ShownLines(), 0);
    SetLevel(*Cell({4, 0})->Battle(), 1);
    SetLevel(*Cell({0, 5})->Battle(), 1);
    ghost.sourceUnit = BattleActorUnit(dragged);
    ghost.Show();
    EXPECT_EQ(ghost.ShownLines(), 1);
    ghost.Hide();
    SetLevel(*dragged, 4);
    dragged->hierarchyCmpt->totalHierarchy = 4;
    ghost.sourceUnit = BattleActorUnit(dragged);
    ghost.Show();
    EXPECT_EQ(ghost.ShownLines(), 0) << "nothing to merge with";
    ghost.Hide();

    EventModule::BroadCast<E_GameEvent::RestartWave>();
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(7);
    EXPECT_EQ(p->PlayerLiveNumber(), 7);
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-20);
    EXPECT_EQ(p->PlayerLiveNumber(), 0) << "never below 0";
}

}  // namespace
