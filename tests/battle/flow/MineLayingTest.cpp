// A mine laid on the headless battle fixture, without a level started: the
// mode carries the bullet pools, the account holds mines, and the mine tool
// lays one on the nearest road point of the level-1 map, spending one from
// the account.
#include <filesystem>
#include <fstream>

#include "battle/board/BattleSys_Map.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/UIDragTool.h"
#include "config/records/BulletConfigX.h"
#include "engine/render/RenderSystem.h"
#include "tests/battle/BattleFixture.h"
#include "tests/battle/flow/LaidMines.h"

namespace {

using V3 = engine::Vector3;

class MineLayingTest : public BattleFixture {
protected:
    MineLayingTest() {
        startMode = false;
        bulletPools = true;
        nlohmann::json global = ShippedRows("tbl_tblglobal");
        global[0]["MinesAdsorbDis"] = 1.0;
        tableOverrides["tbl_tblglobal"] = global;
    }
    void SetUp() override {
        BattleFixture::SetUp();
        BattleFlowInstall::Install();
        StartMode();
        EmitterUtil::ClearForTests();
        std::ifstream e(std::filesystem::path(GAME_DATA_DIR) / "Emitters" / "Emitters.json");
        ASSERT_EQ(EmitterUtil::LoadList(nlohmann::json::parse(e), "Emitters/Emitters"), 0);
        auto tpl = engine::Assets::LoadNow<engine::Template>("Maps/Map_C01_01.prefab");
        ASSERT_TRUE(tpl);
        ASSERT_TRUE(tpl->Instantiate()->GetComponent<BattleSys_Map>());
        engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    }
    void TearDown() override {
        if (world) world->ClearActor();
        BattleFixture::TearDown();
        EmitterUtil::ClearForTests();
    }
    static engine::Vector2 Screen(V3 world) {
        const V3 s = engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
};

TEST_F(MineLayingTest, AMineFromTheAccountIsLaidOnTheRoad) {
    ASSERT_NE(BattleSys_BulletActor::Instance(), nullptr) << "the mode carries the bullet pools";
    MineItem(2);
    auto* root = engine::GameObject::Create("Tools");
    UIDragTool* tool = UIDragTool::Create(root, {80, 375}, nullptr);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->MinesNumber(), 2) << "the stock comes from the account";
    // The level-1 road runs down x = -3.5: a drop 0.8 beside it snaps onto it.
    tool->BeginDragAt({40, 180});
    tool->DropAt(Screen({-2.7f, 0.0f, 0}));
    std::vector<BulletActor*> laid = LaidMines();
    ASSERT_EQ(laid.size(), 1u);
    EXPECT_NEAR(laid[0]->transform()->position().x, -3.5f, 1e-3f);
    EXPECT_NEAR(laid[0]->transform()->position().y, 0.0f, 1e-3f);
    EXPECT_EQ(laid[0]->CampId(), 0);
    EXPECT_EQ(tool->MinesNumber(), 1);
    EXPECT_EQ(AccountUtil::GetAccountItemCount(cfg::E_ItemType::Boom), 1) << "spent from the account";
    engine::DestroyImmediate(root);
}

}  // namespace
