// The start-up preloads of the designer lists "Buffs" and "Emitters": after
// them every buff a table row names and every pattern an emitter group or a
// bullet names is found by its key; a list that does not load fails the
// loading step with its name instead of letting the start-up go on without it;
// a missing buff id is named in the log.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/combat/BattleCombatInstall.h"
#include "battle/combat/EmitterConfig.h"
#include "config/records/BuffConfig.h"
#include "config/records/BulletConfigX.h"
#include "config/records/EmitterGroupConfig.h"
#include "tests/battle/BattleFixture.h"

namespace {

// Fills the buff and emitter registries in two ways, through the loading slots or by handing JSON
// straight to the loaders, and then looks entries up by key. RunSlots serves the first two tests:
// it starts the slots, runs frames until both have answered and returns the answers. The last two
// tests skip slots and files and check reading, registering and summing directly. Both registries
// are static, so they are emptied before and after each test.
class PreloadTest : public BattleFixture {
protected:
    PreloadTest() { startMode = false; }
    void SetUp() override {
        BattleFixture::SetUp();
        BattleCombatInstall::Install();
        BattleBuffsInstall::Install();
        // Comes after the installs, so a lookup can find only what the test itself has loaded.
        BuffUtil::ClearForTests();
        EmitterUtil::ClearForTests();
    }
    void TearDown() override {
        BuffUtil::ClearForTests();
        EmitterUtil::ClearForTests();
        BattleFixture::TearDown();
    }
    // Runs both loading slots as the loading step does; what they answered.
    struct Outcome {
        int done = 0;
        std::vector<std::string> failed;
    };
    // Ends on two answers of either kind: one done and one failure make 1 + 1 = 2 and stop the
    // loop just as two successes do.
    Outcome RunSlots() {
        Outcome o;
        auto& n = LoadingNeighbours::Get();
        // Failures are kept in the order they come in, and the list test below compares them by
        // position, buffs first.
        for (auto* slot : {&n.prewarmBuffs, &n.prewarmEmitters})
            (*slot)([&o] { ++o.done; }, [&o](const std::string& what) { o.failed.push_back(what); });
        // A slot may answer within its own call, so no frame may be needed at all. The limit of 30
        // keeps a slot that does not answer from hanging the test; the sum then stays below 2.
        for (int i = 0; i < 30 && o.done + int(o.failed.size()) < 2; ++i) Frame();
        return o;
    }
};

TEST_F(PreloadTest, EveryBuffAndPatternTheTablesNameIsFoundByKey) {
    BattleLogLines log;
    const Outcome o = RunSlots();
    EXPECT_EQ(o.done, 2);
    EXPECT_TRUE(o.failed.empty());
    const cfg::Tables& t = *DataTableModule::Tables();
    for (const auto& row : t.TblBuff.DataList()) {
        SCOPED_TRACE(row.Key);
        const BuffConfigSO* so = BuffUtil::GetBuffConfigSO(row.ActionId);
        // Stops on a null here, because the next comparison would also hold if both lookups
        // returned null.
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(BuffUtil::GetBuffConfigSO(BuffUtil::GetBuffResPath(row.Key)), so) << "key made from the asset's name";
        EXPECT_EQ(BuffUtil::GetBuffConfigSO(row.Key), nullptr) << "the bare name is no key";
    }
    for (const auto& g : t.TblEmitterGroup.DataList())
        for (const auto& e : g.Emitters) EXPECT_NE(EmitterUtil::GetConfigSO(e.EmitterId), nullptr) << g.Id << " " << e.EmitterId;
    // A bullet row may leave its emitter name empty; only rows that fill it in are looked up.
    for (const auto& b : t.TblBulletX.DataList())
        if (!b.CreateBulletEmitterConfig.empty()) {
            EXPECT_NE(EmitterUtil::GetConfigSO(b.CreateBulletEmitterConfig), nullptr) << b.Id;
        }
    EXPECT_NE(EmitterUtil::GetConfigSO("StayForever"), nullptr) << "the mines' pattern";
    EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(PreloadTest, AListThatDoesNotLoadFailsItsStepWithItsName) {
    // Null text leaves the file unwritten, which fails as "not loaded"; JSON of the wrong shape is
    // read but fails as "holds no list". An empty list is valid, so the last case expects no
    // failure.
    struct Case {
        const char* buffs;     // text of Buffs/Buffs.json, or none
        const char* emitters;  // text of Emitters/Emitters.json, or none
        std::vector<std::string> failures;
    } cases[] = {
        {nullptr, nullptr, {"buff list Buffs/Buffs.json not loaded", "emitter list Emitters/Emitters not loaded"}},
        {"{\"buffs\": 3}", "[1, 2]", {"buff list Buffs/Buffs.json holds no list \"buffs\"",
                                      "emitter list Emitters/Emitters holds no list \"emitters\""}},
        {"{\"buffs\": []}", "{\"emitters\": []}", {}},
    };
    const auto root = std::filesystem::temp_directory_path() / ("gd_preload_" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures.empty() ? "empty lists" : c.failures[0]);
        // The first case writes no file, so it needs an empty tree even if an earlier run with the
        // same process id left one behind.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Buffs");
        std::filesystem::create_directories(root / "Emitters");
        // The stream is a temporary and is closed at the end of the statement, so the text is
        // written out before the slots read it.
        if (c.buffs) std::ofstream(root / "Buffs" / "Buffs.json") << c.buffs;
        if (c.emitters) std::ofstream(root / "Emitters" / "Emitters.json") << c.emitters;
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(root.string());
        BattleLogLines log;
        const Outcome o = RunSlots();
        EXPECT_EQ(o.done, 2 - int(c.failures.size())) << "a failed list never reports done";
        ASSERT_EQ(o.failed.size(), c.failures.size());
        for (size_t i = 0; i < c.failures.size(); ++i) {
            // rfind with start position 0 can match only at the front, so this tests for a prefix
            // and lets the message go on with further detail.
            EXPECT_EQ(o.failed[i].rfind(c.failures[i], 0), 0u) << o.failed[i];
            EXPECT_TRUE(log.HasError(c.failures[i]));
        }
    }
    std::filesystem::remove_all(root);
}

TEST_F(PreloadTest, PropertyAdditionsSumByPropertyAndAMissingIdIsNamed) {
    BattleLogLines log;
    auto prop = [](const char* p, float fixed, float rate) {
        return nlohmann::json{{"type", "DynamicProperty_ChangeProperty"}, {"propertyType", p},
                              {"fixedDeltaValue", fixed}, {"rateDeltaValue", rate}};
    };
    const nlohmann::json list = {
        {"buffs",
         {{{"name", "Buffs/P_A.asset"},
           {"actionGroups", {{{"triggerType", "OnStart"}, {"actionList", {prop("Attack", 0, 50), prop("AttackRange", 2, 0)}}}}}},
          {{"name", "Buffs/P_B.asset"},
           {"actionGroups",
            {{{"triggerType", "OnStart"},
              {"actionList",
               {prop("Attack", 0, 30),
                {{"type", "DynamicProperty_AddPropertyByTag"}, {"propertyType", "Attack"}, {"rateDeltaValue", 90}}}}}}}}}}};
    ASSERT_EQ(BuffUtil::LoadList(list, "test"), 0);
    // The unknown id sits in the middle to show that the sum goes on after it. Attack's rate is
    // (50 + 30) / 100 = 0.8; counting the by-tag action's 90 as well would give 1.7.
    const auto sum = BuffUtil::GetBuffPropertyAddition({"P_A", "Nope", "P_B"});
    ASSERT_EQ(sum.size(), 2u) << "only the properties that occur";
    EXPECT_FLOAT_EQ(sum.at(cfg::E_PropertyType::Attack).x, 0.0f);
    EXPECT_FLOAT_EQ(sum.at(cfg::E_PropertyType::Attack).y, 0.8f) << "rates in hundredths, other kinds ignored";
    EXPECT_FLOAT_EQ(sum.at(cfg::E_PropertyType::AttackRange).x, 2.0f);
    EXPECT_TRUE(log.HasError("buff id not exist:Nope"));
    EXPECT_TRUE(BuffUtil::GetCharacterAllBuff("Tower_Archer").empty());
}

TEST_F(PreloadTest, ListsKeepTheirOrderAndALaterLoadReplacesAKey) {
    auto asset = [](const char* name, const char* trigger) {
        return nlohmann::json{{"name", name}, {"actionGroups", {{{"triggerType", trigger}, {"actionList", nlohmann::json::array()}}}}};
    };
    // Starts at -1, so the 0 below shows that ReadList wrote the count.
    int errors = -1;
    const BuffSoList list = BuffUtil::ReadList(
        nlohmann::json{{"buffs", {asset("Buffs/L_B.asset", "OnStart"), asset("Buffs/L_A.asset", "OnEnd")}}}, "test", errors);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(list.list.size(), 2u);
    EXPECT_EQ(list.list[0]->name, "Buffs/L_B.asset") << "in list order";
    EXPECT_STREQ(list.MenuEntry(), "QuarnGame/AssetList/BuffSoList");
    EXPECT_STREQ(list.FileName(), "BuffSoList");
    EXPECT_EQ(BuffUtil::GetBuffConfigSO("Buffs/L_B.asset"), nullptr) << "read, not registered";
    // Register shares the objects with the list rather than copying them, as the pointer
    // comparison below shows.
    BuffUtil::Register(list);
    EXPECT_EQ(BuffUtil::GetBuffConfigSO("Buffs/L_B.asset"), list.list[0].get());
    // A list loaded again (a retried start-up step) replaces what it held.
    ASSERT_EQ(BuffUtil::LoadList(nlohmann::json{{"buffs", {asset("Buffs/L_B.asset", "OnEnd")}}}, "test"), 0);
    const BuffConfigSO* again = BuffUtil::GetBuffConfigSO("Buffs/L_B.asset");
    ASSERT_NE(again, nullptr);
    // The const list still holds the first object, so the new one cannot have been given the same
    // address and unequal pointers do mean a replacement.
    EXPECT_NE(again, list.list[0].get());
    EXPECT_EQ(again->actionGroups[0].triggerType, E_ActionTriggerType::OnEnd);

    // P2 stands before P1, so a sorted result would be noticed.
    const EmitterSoList patterns = EmitterUtil::ReadList(
        nlohmann::json{{"emitters", {{{"name", "P2"}}, {{"name", "P1"}}}}}, "test", errors);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(patterns.list.size(), 2u);
    EXPECT_EQ(patterns.list[0]->name, "P2");
    EXPECT_STREQ(patterns.MenuEntry(), "QuarnGame/AssetList/EmitterSoList");
    EXPECT_EQ(EmitterUtil::GetConfigSO("P2"), nullptr);
}

}  // namespace
