// The battle camera follows the map's follow point and shakes by its sources;
// every shipped map and unit template loads.
#include <filesystem>

#include "battle/board/BattleBoardInstall.h"
#include "battle/board/CameraController.h"
#include "engine/render/RenderSystem.h"
#include "tests/battle/BattleFixture.h"

namespace {

// Runs the camera controller on a real camera object frame by frame, then loads the shipped
// templates from disk. In a frame the follow position reaches both the follow object and the
// camera's x and y, while the camera keeps its z. The base orthographic size comes from the
// screen's shape and ends up on the camera component.
class CameraTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleBoardInstall::Install();
        BattleFixture::SetUp();
    }
};

TEST_F(CameraTest, TheCameraFollowsItsPointTakesItsSizeAndShakesBySource) {
    auto* go = engine::GameObject::Create("BattleCamera");
    go->transform()->SetPosition({0, 0, -10});
    auto* cam = go->AddComponent<engine::Camera>();
    auto* ctl = go->AddComponent<CameraController>();
    ASSERT_EQ(CameraController::Instance(), ctl);
    ASSERT_TRUE(ctl->follow());
    // With a single source, index 0 is valid and -1 and 1 lie just outside the list.
    ctl->ShakeSources = {{0.3f, 0.5f}};
    ctl->baseOrthSize = CameraController::BaseOrthSizeFor(540, 960, 8.0f);
    ctl->followPosition = {1.5f, -2.0f, 0.0f};
    Frame();
    EXPECT_FLOAT_EQ(ctl->follow()->transform()->position().x, 1.5f);
    EXPECT_FLOAT_EQ(go->transform()->position().y, -2.0f);
    EXPECT_FLOAT_EQ(go->transform()->position().z, -10.0f);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 8.0f);  // 16:9 gives max(1, 0.9) = 1
    // 1200 / 500 is 2.4, which is 1.35 times 16:9; times 0.9 that gives 1.215, so the size grows
    // from 8 to 9.72.
    EXPECT_FLOAT_EQ(CameraController::BaseOrthSizeFor(500, 1200, 8.0f), 8.0f * (2.4f / (16.0f / 9.0f) * 0.9f));

    // The bad indexes go first, because a shake already running would hide whether they started
    // one.
    for (int index : {-1, 1}) {
        ctl->PlayerShake(index);
        EXPECT_FALSE(cam->view().IsShaking()) << index;
    }
    ctl->PlayerShake(0);
    EXPECT_TRUE(cam->view().IsShaking());

    // Without an active camera nothing moves.
    cam->SetEnabled(false);
    ctl->followPosition = {9, 9, 0};
    Frame();
    EXPECT_FLOAT_EQ(go->transform()->position().x, 1.5f);
}

TEST_F(CameraTest, EveryShippedMapAndUnitTemplateLoads) {
    namespace fs = std::filesystem;
    int count = 0;
    for (const char* folder : {"Maps", "Units"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(GAME_DATA_DIR) / folder)) {
            std::string file = entry.path().filename().string();
            const std::string ext = ".prefab.json";
            // The size test also keeps the subtraction after it from wrapping around on names
            // shorter than the suffix.
            if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0) continue;
            // Dropping the five characters of ".json" turns "X.prefab.json" in Maps into the
            // address "Maps/X.prefab".
            std::string address = std::string(folder) + "/" + file.substr(0, file.size() - 5);
            std::string error;
            auto tpl = engine::Assets::LoadNow<engine::Template>(address, &error);
            EXPECT_TRUE(tpl) << address << ": " << error;
            ++count;
        }
    }
    // Without a minimum count, empty folders would let the test pass with nothing loaded.
    EXPECT_GE(count, 3);
}

}  // namespace
