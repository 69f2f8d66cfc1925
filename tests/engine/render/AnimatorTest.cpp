// The animation-controller stand-in: triggers enter the state of their name,
// a state's pose is applied to its target relative to the rest pose, an
// ended state goes on to its next state and tells its listeners, and bad
// designer data names the field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldReader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"

using namespace engine;

namespace {

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetForTests();
        root = GameObject::CreateUnactivated("Unit");
        body = GameObject::Create("Body", root->transform());
        body->transform()->SetLocalScale({2, 2, 1});
        anim = root->AddComponent<Animator>();
        Read(R"({"target": "Body", "defaultState": "Idle", "states": [
            {"name": "Idle", "length": 1, "loop": true},
            {"name": "Attack", "length": 0.2, "scale": [[0, 1], [0.1, 1.5], [0.2, 1]]},
            {"name": "Death", "length": 0.3, "scale": [[0, 1], [0.3, 0]], "next": "-"}]})");
        root->FinishCreation();
    }
    void TearDown() override { ResetForTests(); }
    void Read(const char* text) {
        nlohmann::json j = nlohmann::json::parse(text);
        FieldReader r(j, "template \"Unit\", component \"Animator\"");
        anim->ReadFields(r);
    }
    GameObject* root = nullptr;
    GameObject* body = nullptr;
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, ATriggerPlaysItsStateAndTheDefaultFollows) {
    EXPECT_EQ(anim->currentState(), "Idle");
    std::vector<std::string> ended;
    anim->AddStateEndListener([&](const std::string& s) { ended.push_back(s); });
    anim->SetTrigger("Attack");
    anim->SetTrigger("Unknown");
    anim->Step(0.1f);
    EXPECT_EQ(anim->currentState(), "Attack");
    EXPECT_FLOAT_EQ(body->transform()->localScale().x, 3.0f) << "the pose scales the rest scale";
    EXPECT_FALSE(anim->IsTriggerSet("Attack")) << "consumed";
    EXPECT_TRUE(anim->IsTriggerSet("Unknown")) << "no state of its name: kept until reset";
    anim->Step(0.15f);
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_EQ(ended, std::vector<std::string>{"Attack"});
    EXPECT_FLOAT_EQ(body->transform()->localScale().x, 2.0f);

    // A state whose next is "-" holds its last pose.
    EXPECT_TRUE(anim->Play("Death"));
    anim->Step(1.0f);
    anim->Step(1.0f);
    EXPECT_EQ(anim->currentState(), "Death");
    EXPECT_FLOAT_EQ(body->transform()->localScale().x, 0.0f);
    EXPECT_EQ(ended.size(), 2u) << "ended once";
    EXPECT_FALSE(anim->Play("Missing"));

    // Enabled again (a pooled object reused) it starts over at rest.
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_FLOAT_EQ(body->transform()->localScale().x, 2.0f);
    EXPECT_FALSE(anim->IsTriggerSet("Unknown"));
}

TEST_F(AnimatorTest, ParametersKeepTheirValues) {
    anim->SetBool("Run", true);
    anim->SetInteger("Hits", 3);
    anim->SetFloat("Speed", 0.5f);
    EXPECT_TRUE(anim->GetBool("Run"));
    EXPECT_FALSE(anim->GetBool("Other"));
    EXPECT_EQ(anim->GetInteger("Hits"), 3);
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 0.5f);
}

TEST_F(AnimatorTest, BadStatesNameTheField) {
    for (const char* bad : {R"({"states": {}})", R"({"states": [{"length": 1}]})",
                            R"({"states": [{"name": "A", "scale": [[0]]}]})",
                            R"({"states": [{"name": "A", "length": "long"}]})"}) {
        try {
            Read(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Animator"), std::string::npos) << e.what();
        }
    }
}

}  // namespace

// The history keeps the last states entered, oldest first, across the point
// where its ring wraps, and is read again after more states are entered.
TEST_F(AnimatorTest, TheHistoryKeepsTheLastStatesOldestFirst) {
    std::vector<std::string> entered = anim->history();
    ASSERT_EQ(entered, std::vector<std::string>{"Idle"}) << "the default state is entered at the start";
    const char* names[] = {"Attack", "Death", "Idle"};
    for (size_t i = 0; i < Animator::kHistory + 5; ++i) {
        ASSERT_TRUE(anim->Play(names[i % 3]));
        entered.push_back(names[i % 3]);
        const size_t from = entered.size() > Animator::kHistory ? entered.size() - Animator::kHistory : 0;
        ASSERT_EQ(anim->history(), std::vector<std::string>(entered.begin() + static_cast<std::ptrdiff_t>(from), entered.end()))
            << "after " << entered.size() << " states";
    }
}

// A pose that moves one value (a walk's bob) leaves the others as they were,
// and puts back whatever another writer changed on the target since the last
// step: scale, place and turn alike.
TEST_F(AnimatorTest, EachStepLeavesTheTargetInItsPose) {
    Read(R"({"target": "Body", "defaultState": "Walk", "states": [
        {"name": "Walk", "length": 0.5, "loop": true, "offsetY": [[0, 0], [0.25, 0.5], [0.5, 0]]},
        {"name": "Turn", "length": 1, "loop": true, "rotation": [[0, 0], [1, 90]]}]})");
    ASSERT_TRUE(anim->Play("Walk"));
    Transform* t = body->transform();
    t->SetLocalEulerAngles({0, 0, 30});
    t->SetLocalPosition({0.25f, 0, 0});
    anim->Awake();  // the rest pose: scale 2, at (0.25, 0), turned 30 degrees
    auto turn = [t] { return t->localEulerAngles().z; };
    for (int i = 0; i < 4; ++i) {
        anim->Step(0.125f);
        EXPECT_FLOAT_EQ(t->localPosition().y, 0.5f * std::min(0.125f * (i + 1), 0.5f - 0.125f * (i + 1)) / 0.25f)
            << "step " << i;
        EXPECT_FLOAT_EQ(t->localPosition().x, 0.25f);
        EXPECT_FLOAT_EQ(t->localScale().x, 2.0f);
        EXPECT_NEAR(turn(), 30.0f, 1e-3f);
    }
    // Changed by another writer between two steps: the next step puts its pose back.
    t->SetLocalScale({5, 5, 5});
    t->SetLocalRotation(Quaternion::identity());
    t->SetLocalPosition({9, 9, 9});
    const uint64_t before = t->version();
    anim->Step(0.125f);
    EXPECT_FLOAT_EQ(t->localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(t->localScale().z, 1.0f);
    EXPECT_NEAR(turn(), 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.25f);
    EXPECT_FLOAT_EQ(t->localPosition().z, 0.0f);
    EXPECT_GT(t->version(), before);
    // A turning state turns from the rest angle, and back at Walk the rest turn returns.
    ASSERT_TRUE(anim->Play("Turn"));
    anim->Step(0.5f);
    EXPECT_NEAR(turn(), 75.0f, 1e-3f);
    ASSERT_TRUE(anim->Play("Walk"));
    EXPECT_NEAR(turn(), 30.0f, 1e-3f);
}

namespace {

// An idle loop without curves holds the rest pose: its steps set nothing
// while the target is untouched, and put the rest pose back after another
// writer changed it.
TEST_F(AnimatorTest, AnIdleLoopSetsItsRestPoseOnlyWhenTheTargetWasTouched) {
    Transform* t = body->transform();
    anim->Step(0.1f);
    const uint64_t rested = t->version();
    for (int i = 0; i < 5; ++i) anim->Step(0.1f);
    EXPECT_EQ(t->version(), rested) << "nothing set again";
    EXPECT_FLOAT_EQ(t->localScale().x, 2.0f);
    t->SetLocalScale({4, 4, 1});
    t->SetLocalPosition({1, 1, 0});
    anim->Step(0.1f);
    EXPECT_FLOAT_EQ(t->localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.0f);
}

}  // namespace
