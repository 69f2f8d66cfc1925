// View models: one load per address change, the latest address wins, tracks
// and the grey material of skeletal views, pooled visuals.
#include <map>

#include "UIKitFixture.h"
#include "framework/ui/ViewModels.h"

namespace {

// Replaces the asset loader of the view models with one that only records, so a load finishes when
// the test calls Complete and not before. That makes the time between request and arrival
// testable: changed addresses, destroyed targets, and settings made too early. The list of
// requests keeps growing and shows how many loads were started, while the pending list holds just
// those still unanswered.
class ViewModelTest : public UIKitFixture {
protected:
    void SetUp() override {
        UIKitFixture::SetUp();
        // Installed after the base SetUp. The lambda captures this fixture, so TearDown has to
        // remove it before the fixture is gone.
        ViewModelAssets::Current() = [this](ViewAssetKind kind, const std::string& address, ViewModelAssets::Done done) {
            requests.push_back(address);
            pending.push_back({address, std::move(done)});
        };
    }
    void TearDown() override {
        ViewModelAssets::Reset();
        UIKitFixture::TearDown();
    }
    // Completes the pending load of `address`.
    void Complete(const std::string& address, std::shared_ptr<engine::Template> tmpl = nullptr) {
        // Takes the oldest match, so two loads of one address complete in the order they were
        // asked for.
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if (it->first == address) {
                // The callback is copied and its entry erased before the call, because the
                // callback may start another load. That would push to the vector and make the
                // iterator invalid.
                auto done = it->second;
                pending.erase(it);
                done(address, tmpl);
                return;
            }
        // A wrong address, or a load that was never started, fails the test here instead of
        // passing unnoticed.
        ADD_FAILURE() << "no pending load of " << address;
    }
    std::vector<std::string> requests;
    std::vector<std::pair<std::string, ViewModelAssets::Done>> pending;
};

TEST_F(ViewModelTest, TheSameAddressTwiceLoadsOnceAndAnEmptyOneClearsAtOnce) {
    auto* image = engine::GameObject::Create("Icon")->AddComponent<engine::Image>();
    ImageModel model(image);
    model.ResPath("CurrencyIcon/Gold.png");
    // Asked again while the first load is still pending, so the model has to compare with the
    // address requested and not with the sprite shown.
    model.ResPath("CurrencyIcon/Gold.png");
    EXPECT_EQ(requests.size(), 1u);
    Complete("CurrencyIcon/Gold.png");
    EXPECT_EQ(image->sprite, "CurrencyIcon/Gold.png");
    model.ResPath("");
    EXPECT_EQ(image->sprite, "");
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(ViewModelTest, TheLatestAddressWinsWhateverOrderTheLoadsComplete) {
    // With bFirst the outdated A arrives last and must be dropped; without it A arrives first and
    // B must still replace it.
    for (bool bFirst : {false, true}) {
        auto* image = engine::GameObject::Create("Icon")->AddComponent<engine::Image>();
        ImageModel model(image);
        model.ResPath("A");
        model.ResPath("B");
        if (bFirst) {
            Complete("B");
            Complete("A");
        } else {
            Complete("A");
            Complete("B");
        }
        EXPECT_EQ(image->sprite, "B") << bFirst;
    }
}

TEST_F(ViewModelTest, ALateCompletionLeavesADestroyedImageAlone) {
    auto* go = engine::GameObject::Create("Icon");
    ImageModel model(go->AddComponent<engine::Image>());
    model.ResPath("A");
    // Destroys at once and not at the end of the frame, so the image is already gone when the load
    // completes. The model itself is still alive and receives the callback.
    engine::DestroyImmediate(go);
    Complete("A");  // must not touch the destroyed image
    SUCCEED();
}

TEST_F(ViewModelTest, SkeletonAnimationsGoOnTracksAndAnEmptyNameClearsTheTrack) {
    auto* graphic = engine::GameObject::Create("Skel")->AddComponent<engine::SkeletonGraphic>();
    UISkeletonModel model(graphic);
    model.SetAnimation({1, "idle", true});  // before the data: applied by the load
    model.ResPath("Spine/Hero");
    EXPECT_EQ(graphic->state.skeletonDataAddress, "");
    Complete("Spine/Hero");
    EXPECT_EQ(graphic->state.skeletonDataAddress, "Spine/Hero");
    const engine::SkeletonTrack* track = graphic->state.GetCurrent(1);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->animation, "idle");
    EXPECT_TRUE(track->loop);
    model.SetAnimation({1, "", false});
    track = graphic->state.GetCurrent(1);
    // Both forms of a cleared track are accepted: none at all, or one without an animation.
    EXPECT_TRUE(track == nullptr || track->animation.empty());
    model.Gray(true);
    EXPECT_EQ(graphic->material, "res/mat/SkGray");
    model.Gray(false);
    EXPECT_EQ(graphic->material, "");
}

TEST_F(ViewModelTest, APrefabModelGreysItsSkeletonOnceTheTemplateArrives) {
    auto* parent = engine::GameObject::Create("Slot");
    UISkeletonPrefabModel model(parent->transform());
    model.ResPath("Units/Hero_ForUI.prefab");
    // Grey and animation are both set while there is no skeleton yet, so the model has to remember
    // them and apply them to the clone.
    model.Gray(true);
    model.SetAnimation({0, "attack", false});
    // The skeleton sits on a child of the template's root, so the model has to search below the
    // clone's root.
    nlohmann::json tree = {{"name", "Hero"},
                           {"children", {{{"name", "View"}, {"components", {{{"type", "SkeletonGraphic"}}}}}}}};
    Complete("Units/Hero_ForUI.prefab", std::make_shared<engine::Template>("Units/Hero_ForUI.prefab", tree));
    ASSERT_NE(model.Skeleton(), nullptr);
    EXPECT_EQ(model.Skeleton()->material, "res/mat/SkGray");
    EXPECT_EQ(model.Skeleton()->state.GetCurrent(0)->animation, "attack");
    EXPECT_EQ(parent->transform()->childCount(), 1);
    // A new address resets the animation and removes the old clone (at the end of the frame).
    model.ResPath("Units/Other_ForUI.prefab");
    // The skeleton is given up at once, although the old clone remains a child until the frame
    // ends.
    EXPECT_EQ(model.Skeleton(), nullptr);
    EXPECT_TRUE(model.AnimParam().animationName.empty());
    Frame();
    // The second load is still pending, so no new clone has taken the old one's place.
    EXPECT_EQ(parent->transform()->childCount(), 0);
}

TEST_F(ViewModelTest, APrefabModelSearchesItsPartsOnceAndResetsThemOnEveryShow) {
    auto* root = engine::GameObject::Create("BulletVisual");
    auto* model = root->AddComponent<PrefabModel>();
    auto* trail = engine::GameObject::Create("Trail", root->transform())->AddComponent<TrailModel>();
    root->SetActive(false);
    model->Show();
    EXPECT_TRUE(root->activeSelf());
    // Hiding and showing again stands for a visual reused from a pool: the parts found the first
    // time are kept, but the trail is cleared on both shows.
    root->SetActive(false);
    model->Show();
    EXPECT_EQ(model->searches, 1);
    EXPECT_EQ(trail->clears, 2);
}

}  // namespace
