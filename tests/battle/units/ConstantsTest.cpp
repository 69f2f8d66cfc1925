// Review-mode hiding, the blackboard vectors and the layer definitions.
#include "battle/units/BattleConstants.h"
#include "engine/physics2d/Layers.h"
#include "tests/battle/BattleFixture.h"

namespace {

// Runs battle helpers against the fixture's tables and freshly spawned actors, and compares the
// answers with values written out here. Only the vector test depends on order: it spawns two
// actors at distinct positions, stores a vector in a blackboard scope, reads it back and then
// removes that scope.
class ConstantsTest : public BattleFixture {};

TEST_F(ConstantsTest, AnEmptyHideListHidesNothingAndTheUiVariantIsNamed) {
    EXPECT_TRUE(DataTableModule::Tables()->TblGlobal.ReviewModeHideUnits().empty());
    EXPECT_FALSE(GameUtils::NeedReviewModeHide("Units/Monster_Slime.prefab"));
    const cfg::UnitConfig* row = DataTableModule::Tables()->TblUnit.GetByKey("Tower_Archer");
    ASSERT_TRUE(row);
    EXPECT_EQ(GameUtils::GetUnitUIPrefab(*row), "Units/Tower_1001_ForUI.prefab");
}

TEST_F(ConstantsTest, BlackboardVectorsComeFromTheActorsOrTheBuffsScope) {
    BattleActor* tower = SpawnNow(Args("Tower_Archer", 0, {1, 2, 3})).Actor();
    BattleActor* monster = SpawnNow(Args("Monster_Slime", 1, {4, 5, 6})).Actor();
    ASSERT_TRUE(tower && monster);
    using E = E_VariableType_Vector3;
    auto get = [&](E type, int scope = 7) { return GlobalBlackBoardUtil::GetVector3Value(tower, monster, scope, type); };
    // A tower is no bullet.
    EXPECT_FLOAT_EQ(get(E::BulletPos).x, 0.0f);
    // The tower stands at y 2, so 0 shows that the owner lookup does not fall back on the tower's
    // own position.
    EXPECT_FLOAT_EQ(get(E::OwnerPos).y, 0.0f);
    EXPECT_FLOAT_EQ(get(E::SelfPos).z, 3.0f);
    EXPECT_FLOAT_EQ(get(E::TargetPos).y, 5.0f);
    // The hit position a bullet stored in the buff's scope.
    GlobalBlackBoard::Instance().RegisitVector3(7, static_cast<int>(E::HitPos), {8, 9, 10});
    EXPECT_FLOAT_EQ(get(E::HitPos).y, 9.0f);
    EXPECT_FLOAT_EQ(get(E::HitPos, 8).y, 0.0f);
    GlobalBlackBoard::Instance().RemoveScope(7);
    EXPECT_FLOAT_EQ(get(E::HitPos).y, 0.0f);
}

TEST_F(ConstantsTest, LayersResolveByName) {
    EXPECT_EQ(ColliderLayerDefine::Unit(), engine::LayerMask::NameToLayer("Unit"));
    // Unit() above is a bare layer index, while these two are masks with 1 shifted by the index,
    // so the two forms are not interchangeable.
    EXPECT_EQ(ColliderLayerDefine::UnitMoveFlag(), 1 << engine::LayerMask::NameToLayer("UnitMove"));
    EXPECT_EQ(ColliderLayerDefine::Player(), 1 << engine::LayerMask::NameToLayer("Leader"));
}

}  // namespace
