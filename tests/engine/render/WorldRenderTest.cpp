// Scene cameras and world renderers, drawn through the Render phase.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/render/HeadlessBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteCatalog.h"

using namespace engine;

namespace {

// Drives whole engine ticks and checks what they draw, either as the text lines a recording
// backend keeps or as pixels read back from a PNG. Before each fixture test, the engine and its
// singletons are reset, and a 540x960 screen and one orthographic camera are set up, so world
// positions map to pixel numbers the tests can state exactly. Tests create renderers, call
// Engine::Tick and read the recorder; those that need real pixels swap it for an offscreen surface
// first. The screenshot and on-demand tests count frames, so the number of ticks between two
// checks matters. The skeleton listener test needs none of this and steps its state directly.
class WorldRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetForTests();
        Screen::SetSize(540, 960);
        // The reset comes before the data root is set, since the root is given to the instance in
        // use from here on.
        SpriteCatalog::ResetInstance();
        // No image is meant to be found under this root: the 128-pixel sprite rectangle expected
        // below is that of the placeholder.
        SpriteCatalog::Instance().SetDataRoot(std::filesystem::temp_directory_path() / "world-render-no-images");
        RenderSystem::Instance().SetBackend(&rec);
        RenderSystem::Instance().Install();
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camGo->transform()->SetPosition({0, 0, -10});
        cam = camGo->AddComponent<Camera>();
        // Half the view height in world units: 960 / (2 * 4.8) = 100. Pixel values throughout the
        // tests rest on this, with the world origin at pixel (270, 480).
        cam->orthographicSize = 4.8f;  // 100 pixels per unit on a 960-high screen
    }
    // Layers, catalog and screen size are process-wide, so they are put back here; layers added by
    // one test would otherwise still be there in the next.
    void TearDown() override {
        ResetForTests();
        SortingLayers::ResetInstance();
        SpriteCatalog::ResetInstance();
        Screen::ResetForTests();
    }
    // RenderSystem is given the address of this member, which lives from before SetUp until after
    // TearDown.
    HeadlessBackend rec{{540, 960}};
    Camera* cam = nullptr;
};

// The objects are created in a different order from the one they must be drawn in, so the expected
// lines can only come from sorting by layer first and by order within the layer.
TEST_F(WorldRenderTest, RenderersDrawByLayerAndOrderThroughTheCamera) {
    // The order of these two calls sets the draw order: Ground, added first, lies under Units.
    SortingLayers::Instance().Add("Ground");
    SortingLayers::Instance().Add("Units");
    auto* unit = GameObject::Create("Unit")->AddComponent<SpriteRenderer>();
    unit->sprite = "monster/slime";
    unit->sortingLayerName = "Units";
    unit->transform()->SetPosition({1, 2, 0});
    auto* ground = GameObject::Create("Ground")->AddComponent<ShapeRenderer>();
    ground->shape = ShapeRenderer::Shape::RoundedRect;
    ground->size = {2, 1};
    ground->radius = 0.1f;
    ground->sortingLayerName = "Ground";
    ground->color = Color::green();
    auto* range = GameObject::Create("Range")->AddComponent<ShapeRenderer>();
    range->shape = ShapeRenderer::Shape::Ring;
    range->radius = 1.5f;
    range->sortingLayerName = "Units";
    range->sortingOrder = -1;  // under the unit
    auto* label = GameObject::Create("Label")->AddComponent<TextRenderer>();
    label->text = "Lv.3";
    label->sortingLayerName = "Units";
    label->sortingOrder = 5;
    Engine::Tick(1.0f / 60);
    const auto& l = rec.Lines();
    ASSERT_EQ(l.size(), 7u) << rec.Record();
    EXPECT_EQ(l[0].rfind("frame", 0), 0u);
    EXPECT_EQ(l[1], "clip (0.00,0.00,540.00,960.00)");
    // The 2x1 shape is centred on the origin: 200x100 pixels with its top left corner at 270 - 100
    // = 170 and 480 - 50 = 430.
    EXPECT_EQ(l[2], "rrect (170.00,430.00,200.00,100.00) radius=10.00 color=#00FF00FF");
    EXPECT_EQ(l[3].rfind("ring c=(270.00,480.00) r=150.00", 0), 0u) << l[3];
    // 128 px placeholder at 100 px per unit... the sprite's own pixels per unit is 100: 1.28 units.
    EXPECT_EQ(l[4], "sprite \"monster/slime\" (306.00,216.00,128.00,128.00) tint=#FFFFFFFF");
    EXPECT_EQ(l[5].rfind("text \"Lv.3\"", 0), 0u);
    EXPECT_EQ(l[6], "clip none");

    // Disabled renderers and inactive objects draw nothing.
    unit->SetEnabled(false);
    label->gameObject()->SetActive(false);
    Engine::Tick(1.0f / 60);
    // The record covers the latest frame alone: the seven lines from before, less the sprite and
    // the text.
    EXPECT_EQ(rec.Lines().size(), 5u);
}

// Layer, order and position are the same for all dots, so only the order of joining can decide who
// is drawn first. The radius serves as an identity: dot i is drawn i + 1 pixels wide from its
// centre, which lets the record be read back into indices.
TEST_F(WorldRenderTest, RenderersOfOneSortKeyDrawInTheOrderTheyCameInAfterManyLeave) {
    // Enough to leave many holes in the list, so it is closed while running.
    constexpr int kCount = 600;
    const size_t before = RenderSystem::Instance().rendererCount();
    std::vector<ShapeRenderer*> rs;
    for (int i = 0; i < kCount; ++i) {
        auto* r = GameObject::Create("Dot")->AddComponent<ShapeRenderer>();
        r->radius = 0.01f * static_cast<float>(i + 1);  // r = i + 1 pixels
        rs.push_back(r);
    }
    for (int i = 0; i < kCount; ++i)
        if (i % 3 != 0) rs[static_cast<size_t>(i)]->SetEnabled(false);
    rs[1]->SetEnabled(true);                   // back in: drawn last
    rs[3]->gameObject()->SetActive(false);     // out
    rs[3]->gameObject()->SetActive(true);      // back in after rs[1]
    // Disabling leaves the 200 dots whose index divides by 3; dot 1 comes back as the extra one,
    // and dot 3 leaves and returns, which changes nothing in the count.
    EXPECT_EQ(RenderSystem::Instance().rendererCount(), before + kCount / 3 + 1);
    Engine::Tick(1.0f / 60);
    std::vector<int> drawn;
    for (const std::string& line : rec.Lines()) {
        // Takes the whole pixels after " r=" and subtracts 1 to get the index: "r=7.00" is dot 6.
        // Lines that are not circles, such as frame and clip, are passed over.
        const size_t at = line.find(" r=");
        if (line.rfind("circle", 0) == 0 && at != std::string::npos) drawn.push_back(std::stoi(line.substr(at + 3)) - 1);
    }
    std::vector<int> expected;
    // The untouched dots keep their old order 0, 6, 9 and so on up to 597. Dots 1 and 3 follow at
    // the end in the order they came back, so re-enabling must not restore a former place.
    for (int i = 0; i < kCount; i += 3)
        if (i != 3) expected.push_back(i);
    expected.push_back(1);
    expected.push_back(3);
    EXPECT_EQ(drawn, expected);
}

TEST_F(WorldRenderTest, MainCameraConversionsAndShake) {
    EXPECT_EQ(Camera::main(), cam);
    // Screen points have y running upward, unlike the recorded draw lines: 480 + 2 * 100 = 680
    // here, where the recorder would show 280.
    Vector3 s = cam->WorldToScreenPoint({1, 2, 0});
    EXPECT_NEAR(s.x, 370, 1e-3);
    EXPECT_NEAR(s.y, 680, 1e-3);
    // The z of 10 is the distance from the camera at z = -10 to the plane z = 0.
    Vector3 w = cam->ScreenToWorldPoint({370, 680, 10});
    EXPECT_NEAR(w.x, 1, 1e-4);
    EXPECT_NEAR(w.y, 2, 1e-4);
    cam->Shake(0.3f, 0.5f, 20);
    auto* dot = GameObject::Create("Dot")->AddComponent<ShapeRenderer>();
    dot->radius = 0.1f;
    Engine::Tick(1.0f / 60);
    Engine::Tick(1.0f / 60);
    EXPECT_NE(rec.Lines()[2].substr(0, 30), "circle c=(270.00,480.00) r=10");
    // With the two ticks above this makes 32, about 0.53 s, by which time the shake must be over
    // and the dot back at the exact centre.
    for (int i = 0; i < 30; ++i) Engine::Tick(1.0f / 60);
    EXPECT_EQ(rec.Lines()[2], "circle c=(270.00,480.00) r=10.00 color=#FFFFFFFF");
    EXPECT_EQ(cam->transform()->position(), (Vector3{0, 0, -10}));
}

TEST_F(WorldRenderTest, SkeletonStandInPlaysNamedAnimationsOnTracks) {
    auto* sk = GameObject::Create("Hero")->AddComponent<SkeletonAnimation>();
    sk->state.skeletonDataAddress = "spine/hero";
    SkeletonTrack& t = sk->state.SetAnimation(0, "idle", true);
    EXPECT_EQ(t.animation, "idle");
    sk->state.SetAnimation(1, "hit", false);
    for (int i = 0; i < 90; ++i) Engine::Tick(1.0f / 60);  // 1.5 s
    // A finished track stays current: track 1 can still be read after its end, and only clearing
    // or emptying a track makes GetCurrent return null.
    ASSERT_NE(sk->state.GetCurrent(0), nullptr);
    EXPECT_FALSE(sk->state.GetCurrent(0)->complete);  // looping
    EXPECT_TRUE(sk->state.GetCurrent(1)->complete);   // one second, then done
    sk->state.SetEmptyAnimation(0, 0);
    EXPECT_EQ(sk->state.GetCurrent(0), nullptr);
    // With track 0 empty, the name comes from the track that is left.
    EXPECT_EQ(sk->state.CurrentAnimationName(), "hit");
    sk->state.material = SkeletonState::kGreyMaterial;
    Engine::Tick(1.0f / 60);
    bool greySprite = false, label = false;
    for (const auto& line : rec.Lines()) {
        if (line.find("sprite \"spine/hero\"") == 0 && line.find("tint=#8C8C8CFF") != std::string::npos) greySprite = true;
        if (line.find("text \"hit\"") == 0) label = true;
    }
    EXPECT_TRUE(greySprite) << rec.Record();
    EXPECT_TRUE(label) << rec.Record();
    sk->state.ClearTracks();
    EXPECT_EQ(sk->state.CurrentAnimationName(), "");
}

TEST(SkeletonStateTest, CompletionListenersHearEachEndAndMayRemoveThemselves) {
    SkeletonState s;
    std::vector<std::string> heard;
    int looping = 0;
    const int once = s.AddCompleteListener([&](int track, const SkeletonTrack& e) {
        heard.push_back(std::to_string(track) + ":" + e.animation);
    });
    // Declared before the listener is added because the lambda captures it by reference and reads
    // the id only when called, after the assignment has been made.
    int selfRemoving = 0;
    selfRemoving = s.AddCompleteListener([&](int, const SkeletonTrack&) {
        ++looping;
        s.RemoveCompleteListener(selfRemoving);  // first completion only
    });
    s.SetAnimation(0, "animation", true);
    s.SetAnimation(1, "hit", false);
    s.Update(0.5f);
    EXPECT_TRUE(heard.empty());
    s.Update(0.6f);  // 1.1 s: the loop ended once, the single play ended
    EXPECT_EQ(heard, (std::vector<std::string>{"0:animation", "1:hit"}));
    // Two tracks completed within that one Update, yet the listener counted once: removing itself
    // takes effect at once, even while completions are being reported.
    EXPECT_EQ(looping, 1);
    s.Update(2.0f);  // 3.1 s: two more loop ends; the finished track stays quiet
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(looping, 1);
    EXPECT_EQ(s.completeListenerCount(), 1u);
    // A copy (a cloned object) does not call the original's listeners.
    SkeletonState copy = s;
    EXPECT_EQ(copy.completeListenerCount(), 0u);
    copy.Update(1.0f);
    EXPECT_EQ(heard.size(), 4u);
    s.RemoveCompleteListener(once);
    // Takes the loop from 3.1 s to 4.1 s, past another end at 4 s, so the unchanged count shows
    // that the listener is really gone.
    s.Update(1.0f);
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(WorldRenderTest, ScheduledScreenshotNeedsAPixelBackendAndReportsWhy) {
    auto file = std::filesystem::temp_directory_path() / "world_render_shot.png";
    // A file left from an earlier run would satisfy the exists check below.
    std::filesystem::remove(file);
    // The second argument is a frame number, not a delay: 3 is reached by the third tick after
    // SetUp, and the later call adds 1 to the current frame count for the same reason.
    RenderSystem::Instance().ScheduleScreenshot(file, 3);
    Engine::Tick(1.0f / 60);
    EXPECT_FALSE(RenderSystem::Instance().screenshotResult().has_value());  // not yet
    Engine::Tick(1.0f / 60);
    Engine::Tick(1.0f / 60);
    ASSERT_TRUE(RenderSystem::Instance().screenshotResult().has_value());
    EXPECT_NE(*RenderSystem::Instance().screenshotResult(), "ok");  // the recorder has no pixels

    ASSERT_TRUE(RenderSystem::Instance().AttachOffscreen(540, 960));
    GameObject::Create("Dot")->AddComponent<ShapeRenderer>()->radius = 1;
    RenderSystem::Instance().ScheduleScreenshot(file, Time::frameCount() + 1);
    Engine::Tick(1.0f / 60);
    Engine::Tick(1.0f / 60);
    EXPECT_EQ(RenderSystem::Instance().screenshotResult().value_or(""), "ok");
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

// Work that only feeds the picture waits in a headless run and is settled
// once, just before the next frame that is drawn; a gone owner's is dropped,
// and a run that never draws does not pile up the gone owners' entries.
TEST_F(WorldRenderTest, WorkOwedToThePictureRunsOnceBeforeTheNextDrawnFrame) {
    auto& rs = RenderSystem::Instance();
    rs.SetDrawOnDemand(true);
    EXPECT_FALSE(rs.frameShown());
    GameObject* kept = GameObject::Create("Kept");
    GameObject* gone = GameObject::Create("Gone");
    // drawnBefore starts at -1 so that the 0 expected later proves the callback ran, and ran
    // before the recorder had seen a frame.
    int keptRuns = 0, goneRuns = 0, drawnBefore = -1;
    rs.BeforeNextDraw(kept, [&] {
        ++keptRuns;
        drawnBefore = static_cast<int>(rec.FrameCount());
    });
    rs.BeforeNextDraw(gone, [&] { ++goneRuns; });
    DestroyImmediate(gone);
    for (int i = 0; i < 5; ++i) Engine::Tick(1.0f / 60);
    EXPECT_EQ(keptRuns, 0) << "no frame was drawn";

    rs.SetDrawOnDemand(false);
    EXPECT_TRUE(rs.frameShown());
    Engine::Tick(1.0f / 60);
    EXPECT_EQ(keptRuns, 1);
    EXPECT_EQ(drawnBefore, 0) << "settled before the frame is drawn";
    EXPECT_EQ(goneRuns, 0);
    Engine::Tick(1.0f / 60);
    EXPECT_EQ(keptRuns, 1) << "once";

    rs.SetDrawOnDemand(true);
    for (int i = 0; i < 1000; ++i) {
        GameObject* brief = GameObject::Create("Brief");
        rs.BeforeNextDraw(brief, [&] { ++goneRuns; });
        DestroyImmediate(brief);
    }
    // Nothing is drawn during the loop, so entries of destroyed owners have to be cleared out as
    // new ones are added. The bound leaves room for doing that in batches rather than on each
    // call.
    EXPECT_LT(rs.pendingBeforeDraw(), 200u);
    rs.SetDrawOnDemand(false);
    Engine::Tick(1.0f / 60);
    EXPECT_EQ(goneRuns, 0);
    EXPECT_EQ(rs.pendingBeforeDraw(), 0u);
}

// Headless runs draw on demand: frames without a screenshot due reach no
// backend (no rasterising, no draw record), and the screenshot frame is drawn
// whole, the same as a frame drawn every time.
TEST_F(WorldRenderTest, DrawOnDemandRasterisesOnlyTheScreenshotFrame) {
    auto& rs = RenderSystem::Instance();
    auto* dot = GameObject::Create("Dot")->AddComponent<ShapeRenderer>();
    dot->radius = 1;  // 100 pixels around the screen's centre
    dot->color = Color::FromBytes(220, 30, 30);
    cam->backgroundColor = Color::FromBytes(20, 90, 40);

    // The recorder: nothing recorded while nothing is due.
    rs.SetDrawOnDemand(true);
    for (int i = 0; i < 5; ++i) Engine::Tick(1.0f / 60);
    EXPECT_EQ(rec.FrameCount(), 0);
    EXPECT_EQ(rs.framesDrawn(), 0);
    rs.SetDrawOnDemand(false);
    Engine::Tick(1.0f / 60);
    EXPECT_EQ(rec.FrameCount(), 1);  // tests reading the record keep it every frame

    // Converting to RGBA32 fixes the byte order to red, green, blue, alpha whatever format the PNG
    // loads as. Returns null when loading or converting fails; otherwise the caller frees the
    // surface.
    auto read = [](const std::filesystem::path& file) {
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        SDL_Surface* img = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (loaded) SDL_FreeSurface(loaded);
        return img;
    };
    // Rows are stepped by pitch, which is in bytes and may include padding, and pixels by 4 bytes.
    // y counts down from the top.
    auto at = [](SDL_Surface* img, int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(img->pixels) + y * img->pitch + x * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto bg = std::array<int, 3>{20, 90, 40}, red = std::array<int, 3>{220, 30, 30};

    ASSERT_TRUE(rs.AttachOffscreen(540, 960));
    rs.SetDrawOnDemand(true);
    for (int i = 0; i < 5; ++i) Engine::Tick(1.0f / 60);
    // One frame went to the recorder earlier, so this 0 also expects the count to have started
    // again since then.
    EXPECT_EQ(rs.framesDrawn(), 0);
    // The surface was never drawn into: no background, no dot.
    auto untouched = std::filesystem::temp_directory_path() / "world_render_untouched.png";
    ASSERT_TRUE(rs.SaveScreenshot(untouched));
    SDL_Surface* blank = read(untouched);
    ASSERT_NE(blank, nullptr) << IMG_GetError();
    EXPECT_NE(at(blank, 5, 5), bg);
    EXPECT_NE(at(blank, 270, 480), red);
    SDL_FreeSurface(blank);
    std::filesystem::remove(untouched);

    auto file = std::filesystem::temp_directory_path() / "world_render_on_demand.png";
    std::filesystem::remove(file);
    // Due on the second tick from here, so the first one must still draw nothing.
    rs.ScheduleScreenshot(file, Time::frameCount() + 2);
    Engine::Tick(1.0f / 60);
    EXPECT_EQ(rs.framesDrawn(), 0);  // not due yet
    Engine::Tick(1.0f / 60);
    EXPECT_EQ(rs.screenshotResult().value_or(""), "ok");
    EXPECT_EQ(rs.framesDrawn(), 1);
    SDL_Surface* shot = read(file);
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    EXPECT_EQ(at(shot, 5, 5), bg);
    EXPECT_EQ(at(shot, 270, 480), red);
    // The dot's radius is 100 pixels: 90 above the centre is inside it, 110 is already background.
    EXPECT_EQ(at(shot, 270, 480 - 90), red);
    EXPECT_EQ(at(shot, 270, 480 - 110), bg);
    SDL_FreeSurface(shot);
    // Later frames are not drawn again.
    for (int i = 0; i < 3; ++i) Engine::Tick(1.0f / 60);
    EXPECT_EQ(rs.framesDrawn(), 1);
    std::filesystem::remove(file);
}

}  // namespace
