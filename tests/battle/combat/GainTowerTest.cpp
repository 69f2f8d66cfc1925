// Gain towers on the level-1 board: a tower beside a banner (tower gain) or a
// totem (bullet gain) holds the gain while it stands there; moves, merges,
// advertisement bubbles and releases recompute exactly the towers concerned;
// cells off the board, empty cells and obstacles are skipped; the component
// adds and removes one layer per gain received.
#include <fstream>

#include "battle/board/BACmpt_GainTower.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BoardDrag.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/combat/BattleSys_GainTower.h"
#include "tests/battle/combat/CombatFixture.h"

namespace {

using V2 = engine::Vector2Int;
using Ids = std::vector<std::string>;

const GainTowerBuff kAttack{EGainTarge::Tower, "Buff_GainAttack"};
const GainTowerBuff kBurn{EGainTarge::Bullet, "Buff_GainBulletBurn"};

class GainTowerTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        BattleBuffsInstall::Install();  // after the fixture's reset of the unit hooks
        BuffUtil::ClearForTests();
        std::ifstream in(std::string(GAME_DATA_DIR) + "/Buffs/Buffs.json");
        ASSERT_EQ(BuffUtil::LoadList(nlohmann::json::parse(in), "Buffs/Buffs.json"), 0);
        // The gain-tower system rides on its own mode object beside the fixture's.
        auto* go = engine::GameObject::CreateUnactivated("GainMode");
        gainMode = go->AddComponent<TestBattleMode>();
        go->AddComponent<BattleSys_GainTower>();
        go->FinishCreation();
        world->AddActor(gainMode);
        ASSERT_NE(Gains(), nullptr);
    }
    void TearDown() override {
        if (gainMode) {
            world->RemoveActor(gainMode);
            engine::DestroyImmediate(gainMode->gameObject());
        }
        BuffUtil::ClearForTests();
        CombatFixture::TearDown();
    }
    static BattleSys_GainTower* Gains() { return BattleSys_GainTower::Instance(); }
    static BACmpt_GainTower& G(BattleActor* u) { return *BACmpt_GainTower::Of(u); }
    static int Layers(BattleActor* u, const std::string& buff) {
        Buff* b = u->buffCmpt ? u->buffCmpt->GetBuff(buff) : nullptr;
        return b ? b->curLayer : 0;
    }
    // Moves a placed unit to another cell, as a drop on the board does.
    void MoveTo(BattleActor* u, V2 index) {
        Grid* cell = map->GetGrid(index);
        ASSERT_TRUE(cell);
        u->positionCmpt->UnBindPosition();
        cell->SetBattle(u);
    }
    // The gains of the ordinary tower as (tower ids, bullet ids).
    static std::pair<Ids, Ids> Held(BattleActor* u) { return {G(u).towerBuffIDList, G(u).bulletBuffIDList}; }

    TestBattleMode* gainMode = nullptr;
};

TEST_F(GainTowerTest, ATowerDroppedBesideAGainTowerHoldsItsGainUntilItMovesAway) {
    BattleActor* banner = Place("Tower_Banner", {1, 1});
    BattleActor* tower = Place("Tower_Archer", {1, 2});
    ASSERT_TRUE(banner && tower);
    EXPECT_TRUE(G(banner).IsGainTower());
    EXPECT_FALSE(G(tower).IsGainTower());
    EXPECT_EQ(Held(tower), (std::pair<Ids, Ids>{{"Buff_GainAttack"}, {}})) << "as soon as the board reports it";
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 1);
    EXPECT_TRUE(Held(banner).first.empty()) << "a gain tower receives nothing";
    ASSERT_EQ(Gains()->GainTowerList.size(), 1u);
    EXPECT_EQ(Gains()->GainTowerList[0].Get(), banner);

    MoveTo(tower, {4, 0});
    EXPECT_EQ(Held(tower), (std::pair<Ids, Ids>{}));
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 0) << "the buff left the tower";
    MoveTo(tower, {0, 1});
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 1) << "beside the banner again, on its other side";
    Step(5);
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 1) << "a lasting buff: it stays while the tower stays";
}

TEST_F(GainTowerTest, AMovedGainTowerRecomputesItsOldAndNewNeighbours) {
    BattleActor* totem = Place("Tower_Totem", {1, 1});
    BattleActor* oldSide = Place("Tower_Archer", {1, 0});
    BattleActor* newSide = Place("Tower_Cannon", {4, 1});
    ASSERT_TRUE(totem && oldSide && newSide);
    EXPECT_EQ(Held(oldSide), (std::pair<Ids, Ids>{{}, {"Buff_GainBulletBurn"}}));
    EXPECT_EQ(TowerNeighbours::Get().bulletBuffIDList(*oldSide), Ids{"Buff_GainBulletBurn"})
        << "what the tower's bullets carry";
    EXPECT_TRUE(Held(newSide).second.empty());

    MoveTo(totem, {4, 2});
    EXPECT_EQ(totem->positionCmpt->PreIndex, (V2{1, 1}));
    EXPECT_TRUE(Held(oldSide).second.empty()) << "the old cell's neighbours lose it";
    EXPECT_EQ(Held(newSide).second, Ids{"Buff_GainBulletBurn"}) << "the new cell's neighbours receive it";
    EXPECT_TRUE(TowerNeighbours::Get().bulletBuffIDList(*oldSide).empty());
}

TEST_F(GainTowerTest, ATowerBetweenGainTowersHoldsEveryGainOnceEach) {
    struct Case {
        const char* left;
        const char* right;
        Ids towers, bullets;
        int attackLayers;
        std::pair<Ids, Ids> withoutLeft;  // once the left one is gone
    } cases[] = {
        {"Tower_Banner", "Tower_Totem", {"Buff_GainAttack"}, {"Buff_GainBulletBurn"}, 1, {{}, {"Buff_GainBulletBurn"}}},
        {"Tower_Banner", "Tower_Banner", {"Buff_GainAttack", "Buff_GainAttack"}, {}, 2, {{"Buff_GainAttack"}, {}}},
        {"Tower_Totem", "Tower_Totem", {}, {"Buff_GainBulletBurn", "Buff_GainBulletBurn"}, 0, {{}, {"Buff_GainBulletBurn"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " | " + c.right);
        BattleActor* left = Place(c.left, {0, 1});
        BattleActor* right = Place(c.right, {2, 1});
        BattleActor* tower = Place("Tower_Archer", {1, 1});
        ASSERT_TRUE(left && right && tower);
        EXPECT_EQ(Held(tower), (std::pair<Ids, Ids>{c.towers, c.bullets}));
        EXPECT_EQ(Layers(tower, "Buff_GainAttack"), c.attackLayers);
        // A recomputation (a move onto the same cell) gives nothing twice.
        tower->positionCmpt->BindPosition(map->GetGrid(V2{1, 1})->TowerSuggestPosition(), {1, 1}, {1, 4});
        EXPECT_EQ(Held(tower), (std::pair<Ids, Ids>{c.towers, c.bullets}));
        EXPECT_EQ(Layers(tower, "Buff_GainAttack"), c.attackLayers);
        // A released gain tower stops giving; the other one's gain stays.
        Units()->DestroyBattleActor(left);
        EXPECT_EQ(Held(tower), c.withoutLeft);
        EXPECT_EQ(Layers(tower, "Buff_GainAttack"), int(c.withoutLeft.first.size()));
        for (BattleActor* u : {right, tower}) Units()->DestroyBattleActor(u);
        EXPECT_TRUE(Gains()->GainTowerList.empty()) << "released gain towers leave the list";
    }
}

TEST_F(GainTowerTest, AdvertisementBubblesNeitherGiveNorReceive) {
    BattleActor* banner = Place("Tower_Banner", {1, 1});
    BattleActor* totem = Place("Tower_Totem", {1, 3});
    BattleActor* tower = Place("Tower_Archer", {1, 2});
    ASSERT_TRUE(banner && totem && tower);
    ASSERT_EQ(Held(tower), (std::pair<Ids, Ids>{{"Buff_GainAttack"}, {"Buff_GainBulletBurn"}}));

    // A gain tower that turns into a bubble stops giving at once; the other gain stays.
    banner->viewCmpt->SetIsAD(true);
    EXPECT_EQ(Held(tower), (std::pair<Ids, Ids>{{}, {"Buff_GainBulletBurn"}}));
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 0);
    // Leaving the bubble, its neighbours are recomputed.
    banner->viewCmpt->SetIsAD(false);
    EXPECT_EQ(Held(tower), (std::pair<Ids, Ids>{{"Buff_GainAttack"}, {"Buff_GainBulletBurn"}}));
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 1);

    // A tower inside a bubble is left alone; it takes its gains when it leaves it.
    BattleActor* bubbled = Place("Tower_Cannon", {3, 0});
    bubbled->viewCmpt->SetIsAD(true);
    MoveTo(bubbled, {2, 1});
    EXPECT_EQ(Held(bubbled), (std::pair<Ids, Ids>{})) << "beside the banner, but in its bubble";
    bubbled->viewCmpt->SetIsAD(false);
    EXPECT_EQ(Held(bubbled), (std::pair<Ids, Ids>{{"Buff_GainAttack"}, {}}));
}

TEST_F(GainTowerTest, AMergeChangesTheGainItsNeighboursHold) {
    BattleActor* banner = Place("Tower_Banner", {1, 1});
    BattleActor* tower = Place("Tower_Archer", {1, 2});
    BattleActor* otherBanner = Place("Tower_Banner", {0, 1});
    ASSERT_TRUE(banner && tower && otherBanner);
    // This banner hands out burning bullets at level 1 and nothing at level 2.
    G(banner).gainBuff[1] = kBurn;
    G(banner).gainBuff[2] = GainTowerBuff{};
    ASSERT_EQ(Held(tower), (std::pair<Ids, Ids>{{"Buff_GainAttack"}, {}}));
    auto& setLevel = BoardNeighbours::Get().setHierarchy;

    setLevel(*banner, 1, false);
    EXPECT_EQ(G(banner).GainBuff(), kBurn);
    EXPECT_EQ(Held(tower), (std::pair<Ids, Ids>{{}, {"Buff_GainBulletBurn"}})) << "the new level's gain";
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 0);

    // At a level without a gain it is an ordinary tower: it gives nothing and
    // takes the gain of the banner beside it.
    setLevel(*banner, 2, false);
    EXPECT_FALSE(G(banner).IsGainTower());
    EXPECT_EQ(Held(tower), (std::pair<Ids, Ids>{}));
    EXPECT_EQ(Held(banner), (std::pair<Ids, Ids>{{"Buff_GainAttack"}, {}}));
    EXPECT_EQ(Layers(banner, "Buff_GainAttack"), 1);

    // Back to a gain level, it gives back what it held.
    setLevel(*banner, 1, true);
    EXPECT_EQ(Held(banner), (std::pair<Ids, Ids>{}));
    EXPECT_EQ(Layers(banner, "Buff_GainAttack"), 0);
    EXPECT_EQ(Held(tower).second, Ids{"Buff_GainBulletBurn"});
}

TEST_F(GainTowerTest, CellsOffTheBoardEmptyCellsAndObstaclesAreSkipped) {
    BattleLogLines log;
    // The corner: two of its neighbours lie off the board; one is empty, one
    // holds an enemy obstacle.
    BattleActor* banner = Place("Tower_Banner", {0, 0});
    const int w = map->Width();
    ASSERT_GT(w, 1);
    BattleActor* obstacle = Place("Tower_Archer", {1, 0}, /*camp=*/1);
    ASSERT_TRUE(banner && obstacle);
    EXPECT_EQ(Layers(obstacle, "Buff_GainAttack"), 0) << "an enemy unit on the board takes no gain";
    EXPECT_TRUE(Held(obstacle).first.empty());
    // A gain tower at the far corner, moved along the edge, touches only board cells.
    BattleActor* far = Place("Tower_Totem", {w - 1, map->Height() - 1});
    MoveTo(far, {w - 1, 0});
    BattleSys_GainTower::CalculateTowerGain(V2{-1, -1});
    BattleSys_GainTower::AddGainTower({-5, 99}, obstacle);
    BattleSys_GainTower::AddGainTower({0, 0}, nullptr);
    EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(GainTowerTest, TheComponentAddsAndRemovesOneLayerPerGain) {
    BattleActor* tower = Place("Tower_Archer", {4, 5});
    ASSERT_TRUE(tower);
    BACmpt_GainTower& g = G(tower);
    g.AddBuff(kAttack);
    g.AddBuff(kAttack);
    g.AddBuff(kBurn);
    g.AddBuff(GainTowerBuff{});
    EXPECT_EQ(g.TowerBuffIDList(), (Ids{"Buff_GainAttack", "Buff_GainAttack"}));
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 2);
    g.RemoveBuff(kAttack);
    EXPECT_EQ(g.TowerBuffIDList(), Ids{"Buff_GainAttack"}) << "received twice, removed once: one left";
    EXPECT_EQ(g.towerbuffConfigList.size(), 1u);
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 1);
    // Removing a gain never received takes no layer of a buff from elsewhere.
    tower->buffCmpt->AddBuff("Buff_Swift", 1, 0);
    g.RemoveBuff(GainTowerBuff{EGainTarge::Tower, "Buff_Swift"});
    EXPECT_EQ(Layers(tower, "Buff_Swift"), 1);
    g.RemoveAllBuff();
    EXPECT_TRUE(g.TowerBuffIDList().empty());
    EXPECT_TRUE(g.BulletBuffIDList().empty());
    EXPECT_EQ(Layers(tower, "Buff_GainAttack"), 0);
    // Entry 0 stands for a level out of range; a template with no gain is no gain tower.
    EXPECT_FALSE(g.HasAnyGain());
    EXPECT_EQ(g.GainBuff(), GainTowerBuff{});
}

TEST_F(GainTowerTest, ALevelJumpEmptiesTheListAndReleaseLeavesNoListener) {
    Place("Tower_Banner", {1, 1});
    ASSERT_EQ(Gains()->GainTowerList.size(), 1u);
    EventModule::BroadCast<E_GameEvent::JumpToLevel>(2);
    EXPECT_TRUE(Gains()->GainTowerList.empty());
    Place("Tower_Banner", {3, 1});
    EventModule::BroadCast<E_GameEvent::RestartLevel>();
    EXPECT_TRUE(Gains()->GainTowerList.empty());

    const int moves = EventModule::ListenerCount(E_GameEvent::MoveTower);
    const int restarts = EventModule::ListenerCount(E_GameEvent::RestartLevel);
    world->RemoveActor(gainMode);
    engine::DestroyImmediate(gainMode->gameObject());
    gainMode = nullptr;
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::MoveTower), moves - 1);
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::RestartLevel), restarts - 1);
}

TEST_F(GainTowerTest, BadGainEntriesInATemplateAreNamed) {
    const std::pair<nlohmann::json, std::string> cases[] = {
        {nlohmann::json::array({{{"targe", "Wall"}, {"Config", "Buff_GainAttack"}}}), "gainBuff[0].targe"},
        {nlohmann::json::array({{{"targe", "Tower"}}}), "gainBuff[0].Config"},
        {nlohmann::json::array({nullptr, {{"targe", "Bullet"}, {"Config", 3}}}), "gainBuff[1].Config"},
        {nlohmann::json::array({{}, {}, {}, {}, {}, {}}), "more than 5"},
        {nlohmann::json::object(), "must be a list"},
    };
    for (const auto& [gains, where] : cases) {
        SCOPED_TRACE(gains.dump());
        BACmpt_GainTower g;
        const nlohmann::json fields{{"gainBuff", gains}};
        engine::FieldReader r(fields, "template \"T\"");
        try {
            g.ReadFields(r);
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
}

// The drag checks read "is a gain tower" from the gain part at the tower's
// current level, as the gain-tower system does, not from the tower table:
// here the table calls the banner an ordinary tower.
class GainPairingTest : public GainTowerTest {
protected:
    void SetUp() override {
        nlohmann::json towers = ShippedRows("tbl_tbltower");
        for (auto& r : towers)
            if (r["id"] == 1101) r["IsGainTower"] = false;
        tableOverrides["tbl_tbltower"] = towers;
        GainTowerTest::SetUp();
        DragNeighbours::Get().level5Merge = [](int) { return true; };
    }
    void TearDown() override {
        DragNeighbours::Reset();
        GainTowerTest::TearDown();
    }
    static void AtLevel3(BattleActor* u) {
        u->hierarchyCmpt->preHierarchy = u->hierarchyCmpt->hierarchy = 3;
        u->hierarchyCmpt->subHierarchy = 0;
    }
};

TEST_F(GainPairingTest, AGainTowerByItsGainPartPairsWhateverTheTableSays) {
    BattleActor* archer = Place("Tower_Archer", {0, 0});  // variant 0 pairs with 1101
    BattleActor* banner = Place("Tower_Banner", {4, 0});  // 1101, no gain tower by the table
    BattleActor* cannon = Place("Tower_Cannon", {0, 5});  // variant 0 pairs with 1102
    BattleActor* totem = Place("Tower_Totem", {4, 5});    // 1102, a gain tower by the table
    ASSERT_TRUE(archer && banner && cannon && totem);
    for (BattleActor* u : {archer, banner, cannon, totem}) AtLevel3(u);
    ASSERT_FALSE(DataTableModule::Tables()->TblTower.GetOrDefault(1101)->IsGainTower);
    G(banner).gainBuff[3] = kAttack;
    G(totem).gainBuff[3] = kBurn;
    ASSERT_TRUE(G(banner).IsGainTower());

    EXPECT_TRUE(BattleUtil::CheckGain(*banner, *map->GetGrid(V2{0, 0}))) << "gain tower dragged onto its carrier";
    EXPECT_TRUE(BattleUtil::CheckGain(*archer, *map->GetGrid(V2{4, 0}))) << "carrier dragged onto the gain tower";
    EXPECT_TRUE(BattleUtil::CheckPutIn(*banner, {0, 0})) << "the put-down takes the pairing";
    EXPECT_TRUE(BattleUtil::CheckGain(*totem, *map->GetGrid(V2{0, 5})));

    // Without a gain at its level the totem is an ordinary tower there, and
    // two ordinary towers never pair.
    G(totem).gainBuff[3] = GainTowerBuff{};
    EXPECT_FALSE(BattleUtil::CheckGain(*totem, *map->GetGrid(V2{0, 5})));
    EXPECT_FALSE(BattleUtil::CheckGain(*cannon, *map->GetGrid(V2{4, 5})));
    EXPECT_FALSE(BattleUtil::CheckPutIn(*totem, {0, 5}));
    // Two gain towers never pair either.
    G(totem).gainBuff[3] = kBurn;
    EXPECT_FALSE(BattleUtil::CheckGain(*banner, *map->GetGrid(V2{4, 5})));
}

}  // namespace
