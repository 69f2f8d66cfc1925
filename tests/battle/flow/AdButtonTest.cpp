// The battle screen's advertisement button on its own: the status rules, the
// number and countdown it shows, its four clips (the flash queued behind a
// playing clip, the hide clip disabling the button) and its own click event.
#include <gtest/gtest.h>

#include "battle/flow/AdButton.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace {

using Status = AdButton::E_ADButtonStatus;

class AdButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ResetForTests();
        root = engine::GameObject::Create("Root");
        ad = AdButton::Create(root, {0, 0}, "钻");
        anim = ad->adAnimation.Get();
        ASSERT_TRUE(anim && ad->adBtn.Get() && ad->numberText.Get() && ad->countdownImage.Get());
    }
    void TearDown() override {
        if (root) engine::DestroyImmediate(root);
        engine::ResetForTests();
    }
    static void Seconds(float s) {
        for (float t = 0.0f; t < s; t += 0.05f) engine::Engine::Tick(0.05f);
    }
    engine::GameObject* root = nullptr;
    AdButton* ad = nullptr;
    engine::ClipAnimation* anim = nullptr;
};

TEST_F(AdButtonTest, TheStatusKeepsFlashAsHideAndPlaysTheIdleClipOnShow) {
    EXPECT_EQ(ad->Status(), Status::None);
    ad->SetStatus(Status::Flash);
    EXPECT_EQ(ad->Status(), Status::Hide);
    EXPECT_FALSE(anim->isPlaying());
    ad->SetStatus(Status::Show);
    EXPECT_EQ(ad->Status(), Status::Show);
    EXPECT_TRUE(anim->IsPlaying(AdButton::kIdleClip));
    anim->Stop();
    ad->SetStatus(Status::Show);  // unchanged: nothing plays
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AdButtonTest, TheAmountShowsTheNumberAndTheShareOfTheCountdown) {
    struct Case {
        float max, current, number;
        float fill;
        const char* text;
    } cases[] = {
        {10, 5, 20.7f, 0.5f, "20"}, {1, 1, 30, 1.0f, "30"}, {0, 5, 3, 0.0f, "3"}, {10, 0, 40, 0.0f, "40"}, {4, 1, 0, 0.25f, "0"},
    };
    for (const Case& c : cases) {
        ad->UpdateAmount(c.max, c.current, c.number);
        EXPECT_FLOAT_EQ(ad->countdownImage.Get()->fillAmount(), c.fill) << c.max << "," << c.current;
        EXPECT_EQ(ad->numberText.Get()->text(), c.text);
    }
}

TEST_F(AdButtonTest, TheClipsShowHideAndFlashTheButton) {
    ad->PlayShopShowAnimation();
    EXPECT_EQ(ad->Status(), Status::Show);
    EXPECT_TRUE(anim->IsPlaying(AdButton::kShowClip));
    // The flash waits for the show clip to end.
    ad->PlayShopFlashAnimation();
    EXPECT_EQ(ad->Status(), Status::Hide);
    EXPECT_TRUE(anim->IsPlaying(AdButton::kShowClip));
    Seconds(0.4f);
    EXPECT_TRUE(anim->IsPlaying(AdButton::kFlashClip));
    Seconds(0.7f);
    EXPECT_FALSE(anim->isPlaying());
    // With nothing playing it flashes at once.
    ad->PlayShopFlashAnimation();
    EXPECT_TRUE(anim->IsPlaying(AdButton::kFlashClip));
    anim->Stop();

    // The hide clip ends by disabling the button.
    ad->PlayShopHideAnimation();
    EXPECT_EQ(ad->Status(), Status::Hide);
    EXPECT_TRUE(ad->adBtn.Get()->enabled());
    Seconds(0.4f);
    EXPECT_FALSE(ad->adBtn.Get()->enabled());
    ad->PlayShopShowAnimation();
    EXPECT_TRUE(ad->adBtn.Get()->enabled());
    ad->StopAnimation();
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AdButtonTest, AClickGoesOutThroughTheWidgetsOwnEvent) {
    int clicks = 0;
    ad->onClick.AddListener([&] { ++clicks; });
    ad->adBtn.Get()->onClick.Invoke();
    EXPECT_EQ(clicks, 1);
    engine::Button* button = ad->adBtn.Get();
    engine::DestroyImmediate(ad);
    button->onClick.Invoke();
    EXPECT_EQ(clicks, 1) << "unbound when the widget goes";
}

}  // namespace
