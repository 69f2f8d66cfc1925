// Emitter groups and patterns: the target check on every 6th call, the normal
// and drain paths, cycles and endless loops, and a pattern without steps.
#include <cmath>
#include <memory>

#include "config/records/EmitterGroupConfig.h"
#include "tests/battle/combat/CombatFixture.h"

namespace {

float g_now = 0.0f;

class EmitterTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        g_now = 100.0f;
        EmitterBase::clock = [] { return g_now; };
        // Patterns whose bullets stay where they are launched, so launches can be counted.
        auto stay = [](const char* name, nlohmann::json steps, int loop = 1, float loopInterval = 0.0f) {
            return nlohmann::json{{"name", name},         {"lifeCycle", -1.0}, {"targetType", "NoTarget"},
                                  {"loop", loop},         {"loopInterval", loopInterval}, {"paramList", steps}};
        };
        nlohmann::json list = {
            {"emitters",
             {stay("T_One", {{{"bulletAmount", 1}}}),
              stay("T_Three", {{{"bulletAmount", 3}, {"interval", 0.5}}}),
              stay("T_Loop3", {{{"bulletAmount", 2}, {"interval", 0.0}}}, 3, 1.0f),
              stay("T_Endless", {{{"bulletAmount", 2}, {"interval", 0.0}}}, -1, 0.0f),
              stay("T_Empty", nlohmann::json::array()), Falling()}}};
        ASSERT_EQ(EmitterUtil::LoadList(list, "test"), 0);
        tower = Place("Tower_Archer", {0, 0});
        ASSERT_TRUE(tower);
        group = dynamic_cast<EmitterGroup*>(tower->emitterGroups[0].Get());
        ASSERT_TRUE(group);
        group->Clear();
        // Keep the gear wheel from driving the group between our calls.
        tower->gearWheelCmpt->SetMode(E_GearWhellMode::None);
    }

    // Steps that lower the running interval below 0 and raise it again:
    // 0.5 from the start, then -0.25 twice, -0.5 twice, +0.75 three times.
    static nlohmann::json Falling() {
        return {{"name", "T_Falling"},
                {"lifeCycle", -1.0},
                {"targetType", "NoTarget"},
                {"startParam", {{"interval", 0.5}}},
                {"paramList",
                 {{{"bulletAmount", 1}},
                  {{"bulletAmount", 2}, {"interval", -0.25}},
                  {{"bulletAmount", 2}, {"interval", -0.5}},
                  {{"bulletAmount", 3}, {"interval", 0.75}}}}};
    }
    // Plays `e` for `updates` updates `step` seconds apart: the bullets each launched.
    std::vector<int> ShotsPerUpdate(Emitter* e, int updates, float step) {
        std::vector<int> shots;
        for (int i = 0; i < updates; ++i) {
            const int before = LiveBullets();
            e->OnUpdate(0.0f);
            shots.push_back(LiveBullets() - before);
            g_now += step;
        }
        return shots;
    }
    void Bind(const std::string& pattern, float cost = 0.0f) {
        nlohmann::json row = {{"id", "EG_Test"},      {"AllowTargetTag", 33579008}, {"charge", 1.0},
                              {"cost", cost},         {"range", 3.0},              {"searchMode", 1},
                              {"searchMoment", 2},
                              {"emitters", {{{"EmitterId", pattern}, {"bulletId", "BX_Archer_H0"}, {"slotIndex", 0}}}}};
        config = std::make_unique<cfg::EmitterGroupConfig>(row);
        group->Clear();
        group->InitEmitterGroup(*config);
    }
    BattleActor* Near() {
        engine::Vector3 p = tower->Position();
        return Monster({p.x + 1.0f, p.y, p.z});
    }
    void Calls(int n, float delta = 0.0f) {
        for (int i = 0; i < n; ++i) group->UpdateFiring(delta);
    }

    BattleActor* tower = nullptr;
    EmitterGroup* group = nullptr;
    std::unique_ptr<cfg::EmitterGroupConfig> config;
};

TEST_F(EmitterTest, TheTargetIsCheckedOnEverySixthCall) {
    Bind("T_One");
    EXPECT_FLOAT_EQ(group->Charge(), 1.0f) << "a bound group starts charged";
    Calls(6);
    EXPECT_FALSE(group->Firing()) << "no target";
    BattleActor* m = Near();
    ASSERT_TRUE(m);
    Calls(5);
    EXPECT_FALSE(group->Firing());
    EXPECT_FALSE(group->TargetUnit().IsValid());
    Calls(1);
    EXPECT_TRUE(group->Firing());
    EXPECT_EQ(group->TargetUnit().guid, m->GUID());
    EXPECT_FLOAT_EQ(group->TargetPoint().x, m->Position().x);
    // The group turned its up axis to the target.
    engine::Vector3 up = group->transform()->up();
    engine::Vector3 d = m->Position() - group->transform()->position();
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    EXPECT_NEAR(up.x, d.x / len, 1e-4f);
    EXPECT_NEAR(up.y, d.y / len, 1e-4f);
}

// A group still charging checks its target on the same 6th call, and only
// counts on the five calls between.
TEST_F(EmitterTest, AChargingGroupChecksItsTargetOnEverySixthCallToo) {
    Bind("T_One");
    group->chargeValue = 0.5f;
    BattleActor* m = Near();
    ASSERT_TRUE(m);
    for (int round = 0; round < 2; ++round) {
        group->targetUnit = BattleActorUnit{};
        for (int i = 1; i <= 5; ++i) {
            Calls(1);
            EXPECT_EQ(group->count, i) << "round " << round;
            EXPECT_FALSE(group->TargetUnit().IsValid()) << "round " << round << ", call " << i;
        }
        Calls(1);
        EXPECT_EQ(group->count, 0);
        EXPECT_EQ(group->TargetUnit().guid, m->GUID()) << "round " << round;
        EXPECT_FALSE(group->Firing()) << "not charged";
    }
    // A count already past the 6th (never reached in play) checks at once, as before.
    group->targetUnit = BattleActorUnit{};
    group->count = 9;
    Calls(1);
    EXPECT_EQ(group->count, 0);
    EXPECT_EQ(group->TargetUnit().guid, m->GUID());
}

TEST_F(EmitterTest, NormalPathBuysOnePlayAndLosingTheTargetEmptiesTheCharge) {
    Bind("T_Three");
    BattleActor* m = Near();
    Calls(6);
    ASSERT_TRUE(group->Firing());
    // The first shot uses the start parameters (interval 0), so the second
    // follows in the same update; the third comes 0.5 s later.
    Calls(1);
    EXPECT_EQ(LiveBullets(), 2);
    g_now += 0.25f;
    Calls(1);
    EXPECT_EQ(LiveBullets(), 2);
    g_now += 0.25f;
    Calls(1);
    EXPECT_EQ(LiveBullets(), 3);
    EXPECT_FALSE(group->Firing()) << "the pattern ended";
    EXPECT_FLOAT_EQ(group->Charge(), 0.0f);
    group->UpdateAddCharge(0.4f);
    EXPECT_FLOAT_EQ(group->Charge(), 0.4f);
    group->UpdateAddCharge(0.9f);
    EXPECT_FLOAT_EQ(group->Charge(), 1.0f);

    // A new play loses its target half way: all emitters stop, the charge is gone.
    group->count = 0;
    Calls(6);
    ASSERT_TRUE(group->Firing());
    Calls(1);
    Units()->DestroyBattleActor(m);
    Calls(5);
    EXPECT_FALSE(group->Firing());
    EXPECT_FLOAT_EQ(group->Charge(), 0.0f);
}

TEST_F(EmitterTest, DrainPathFiresWhileTheChargeLastsAndKeepsItWhenTheTargetGoes) {
    Bind("T_Endless", 2.0f);  // a full charge lasts 2 s of firing
    BattleActor* m = Near();
    Calls(6, 0.1f);
    ASSERT_TRUE(group->Firing());
    Calls(5, 0.1f);
    EXPECT_NEAR(group->Charge(), 0.75f, 1e-5f);
    EXPECT_TRUE(group->Firing()) << "drain-path groups keep firing while charge lasts";
    Units()->DestroyBattleActor(m);
    Calls(6, 0.1f);
    EXPECT_FALSE(group->Firing());
    EXPECT_GT(group->Charge(), 0.4f) << "the remaining charge is kept";
    EXPECT_LT(group->Charge(), 0.75f);
    // It waits until it is full again before firing.
    Near();
    Calls(12, 0.1f);
    EXPECT_FALSE(group->Firing());
    group->UpdateAddCharge(1.0f);
    Calls(6, 0.1f);
    EXPECT_TRUE(group->Firing());
}

TEST_F(EmitterTest, CyclesPlayTheirCountAndAnEndlessLoopFiresOneCyclePerUpdate) {
    Emitter* e = group->emitters[0].Get();
    ASSERT_TRUE(e);
    Bind("T_Loop3");
    Near();
    Calls(6);
    ASSERT_TRUE(group->Firing());
    const std::vector<int> perUpdate = ShotsPerUpdate(e, 8, 0.5f);
    // Two shots per cycle, cycles 1 s apart, three cycles in all.
    EXPECT_EQ(perUpdate, (std::vector<int>{2, 0, 2, 0, 2, 0, 0, 0}));
    EXPECT_FALSE(e->Running());

    // Zero interval, zero pause, endless: every update fires exactly one cycle.
    Bind("T_Endless");
    group->count = 0;
    Calls(6);
    for (int i = 0; i < 3; ++i) {
        int before = LiveBullets();
        e->OnUpdate(0.0f);
        EXPECT_EQ(LiveBullets() - before, 2);
        EXPECT_TRUE(e->Running());
    }
}

TEST_F(EmitterTest, StepsMayLowerTheIntervalAndOneBelowZeroWaitsNothing) {
    BattleLogLines log;
    Emitter* e = group->emitters[0].Get();
    ASSERT_TRUE(e);
    Bind("T_Falling");
    Near();
    Calls(6);
    ASSERT_TRUE(group->Firing());
    const std::vector<int> perUpdate = ShotsPerUpdate(e, 7, 0.25f);
    // Waits after each shot: 0.5, 0.25, 0 (the sum), then -0.5, -1 and -0.25
    // held at 0, then 0.5: the running sum goes on from its own value, so the
    // eighth shot comes 0.5 s after the seventh.
    EXPECT_EQ(perUpdate, (std::vector<int>{1, 0, 1, 5, 0, 1, 0}));
    EXPECT_FALSE(e->Running());
    EXPECT_TRUE(log.HasError("emitter pattern T_Falling: the running interval falls to -0.5"));
    EXPECT_TRUE(log.HasError("it is held at 0"));
}

TEST_F(EmitterTest, APatternWithoutStepsEndsAtOnceAndTheGroupChargesAgain) {
    Bind("T_Empty");
    Near();
    Calls(6);
    EXPECT_FALSE(group->Firing());
    EXPECT_FLOAT_EQ(group->Charge(), 0.0f);
    EXPECT_EQ(LiveBullets(), 0);
    group->UpdateAddCharge(1.0f);
    EXPECT_FLOAT_EQ(group->Charge(), 1.0f);
}

TEST_F(EmitterTest, BadPatternsAreReportedByNameAndField) {
    BattleLogLines log;
    nlohmann::json list = {{"emitters",
                            {{{"name", "Bad_Kind"}, {"targetType", "Sideways"}},
                             {{"name", "Bad_Step"}, {"paramList", {{{"bulletAmount", "two"}}}}},
                             {{"name", "Good"}, {"paramList", {{{"bulletAmount", 1}}}}}}}};
    EXPECT_EQ(EmitterUtil::LoadList(list, "Emitters/Test"), 2);
    EXPECT_TRUE(log.HasError("Emitters/Test, pattern Bad_Kind: field \"targetType\""));
    EXPECT_TRUE(log.HasError("pattern Bad_Step: field \"paramList[0].bulletAmount\""));
    EXPECT_TRUE(EmitterUtil::GetConfigSO("Good"));
    EXPECT_FALSE(EmitterUtil::GetConfigSO("Bad_Kind"));
}

}  // namespace
