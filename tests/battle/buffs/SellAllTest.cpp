// The sell-all card on the level-1 board: every tower traded for one new
// tower that carries their summed price and attack; checked before any tower
// goes, so a bad list or a full board costs the player nothing.
#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BuffNeighbours.h"
#include "battle/buffs/Effects.h"
#include "tests/battle/combat/CombatFixture.h"

namespace {

// Runs the sell-all effect on a board with two spawned towers and looks at what is left of them
// and at the tower that takes their place. SetUp fixes the buy price at 10 a tower and keeps the
// two units in towers; Sell fills in the effect, executes it and runs five frames. The tests then
// compare unit validity, the map's tower list and the new tower's base values.
class SellAllTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        BattleBuffsInstall::Install();
        BuffNeighbours::Get().buyPrice = [](const BattleActor&) { return 10; };
        std::vector<Grid*> cells = map->GetAllEmptyBuildGrid();
        ASSERT_GE(cells.size(), 2u);
        for (int i = 0; i < 2; ++i)
            BattleUtil::SpawnTower(cells[i], 1001, [this](BattleActorUnit u) { towers.push_back(u); }, "test", 0, 1);
        // Spawned units arrive through the callback, so frames are run before towers is counted.
        Step(5);
        ASSERT_EQ(towers.size(), 2u);
    }
    void Sell(std::vector<int32_t> uuids) {
        SignalEffect_SellAllTowerEvent e;
        e.uuids = std::move(uuids);
        e.ScaleATK = 2.0f;
        e.AttackRange = 4.0f;
        e.AttackSpeed = 1.5f;
        e.AttackInterval = 0.8f;
        ActionExecuteArgs args;
        e.Execute(args);
        Step(5);
    }
    std::vector<BattleActorUnit> towers;
};

TEST_F(SellAllTest, EveryTowerBecomesOneWithTheirSummedAttack) {
    // Read before the sale, because both units are invalid after it.
    const float atk = towers[0].Actor()->atk() + towers[1].Actor()->atk();
    int prices = -1;
    BoardNeighbours::Get().setBuyPrice = [&](BattleActor&, int p) { prices = p; };
    Sell({1009});
    EXPECT_FALSE(towers[0].IsValid());
    EXPECT_FALSE(towers[1].IsValid());
    std::vector<BattleActor*> now = map->GetAllTower();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->config->Id, 1009);
    // Two towers at 10 each.
    EXPECT_EQ(prices, 20);
    // The scale of 2 set in Sell is applied to the sum: towers with 5 attack each would give (5 +
    // 5) x 2 = 20. The other three values are taken over as they are.
    EXPECT_FLOAT_EQ(now[0]->propertyCmpt->Entry(cfg::E_PropertyType::Attack).baseValue, atk * 2.0f);
    EXPECT_FLOAT_EQ(now[0]->propertyCmpt->Entry(cfg::E_PropertyType::AttackRange).baseValue, 4.0f);
    EXPECT_FLOAT_EQ(now[0]->propertyCmpt->Entry(cfg::E_PropertyType::AttackRate).baseValue, 1.5f);
    EXPECT_FLOAT_EQ(now[0]->propertyCmpt->Entry(cfg::E_PropertyType::AttackInterval).baseValue, 0.8f);
}

TEST_F(SellAllTest, TheSourceWheelOnABuildCellIsNoTowerAndStays) {
    std::vector<Grid*> cells = map->GetAllEmptyBuildGrid();
    ASSERT_FALSE(cells.empty());
    // A unit the board marks as a source wheel, standing on a build cell.
    BattleActorUnit wheel;
    BattleUtil::SpawnTower(cells.back(), 1001, [&](BattleActorUnit u) { wheel = u; }, "test", 0, 1);
    Step(5);
    ASSERT_TRUE(wheel.IsValid());
    ASSERT_NE(ActorCmpt_View::Of(wheel.Actor()), nullptr);
    // Set after the spawn, as the view is reached through the spawned actor, and before the sale,
    // whose outcome depends on it.
    ActorCmpt_View::Of(wheel.Actor())->IsSourceWheel = true;
    Sell({1009});
    EXPECT_TRUE(wheel.IsValid()) << "the wheel drives the board: it is not traded";
    EXPECT_FALSE(towers[0].IsValid());
    EXPECT_FALSE(towers[1].IsValid());
}

TEST_F(SellAllTest, AnEmptyListSellsNothing) {
    BattleLogLines log;
    Sell({});
    EXPECT_TRUE(log.HasError("没有配置UID列表"));
    EXPECT_TRUE(towers[0].IsValid());
    EXPECT_TRUE(towers[1].IsValid());
    EXPECT_EQ(map->GetAllTower().size(), 2u);
}

}  // namespace
