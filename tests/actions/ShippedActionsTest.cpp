// Every shipped action file of "QXActions" loads, names what the unit tables
// and the other tables hold, and plays without leaving a view shown.
#include <fstream>
#include <set>

#include "actions/ActionViewEvent.h"
#include "actions/ActionsStartup.h"
#include "engine/render/Renderers.h"
#include "tests/actions/ActionsFixture.h"

using namespace actions_test;

namespace {

// Reads the table straight from the data directory, past the game's own loaders. A missing file
// leaves the parser with empty input, which throws and fails the test.
Json Table(const std::string& name) {
    std::ifstream in(std::string(GAME_DATA_DIR) + "/Tables/" + name + ".json");
    return Json::parse(in);
}

// Loads the real library anew for each test, so a test may play the actions without changing what
// the next one finds.
class ShippedActionsTest : public ActionsTest {
protected:
    // The order matters: the base SetUp resets the factory and the assets, so kinds, components
    // and root are set after it, and the load comes last because it needs them all.
    void SetUp() override {
        ActionsTest::SetUp();
        EventDataFactory::ResetForTests();  // the shipped kinds, no probes
        ActionsStartup::RegisterComponents();
        engine::RegisterRenderComponents();
        // The base SetUp has reset the assets, so the root is given again before anything is
        // loaded.
        engine::Assets::SetRoot(GAME_DATA_DIR);
        auto task = ActionsStartup::LoadActions();
        // The load goes on as the engine ticks. The limit of 10 ticks makes a load that never ends
        // fail at the check below and not hang the run.
        for (int i = 0; i < 10 && !task.IsCompleted(); ++i) engine::Engine::Tick(0.016f);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on a half-loaded library.
        ASSERT_TRUE(task.IsCompleted());
        ASSERT_FALSE(task.IsFaulted());
    }
};

}  // namespace

TEST_F(ShippedActionsTest, EveryFileLoadsAndEveryNameResolves) {
    PropertyMgr& lib = PropertyMgr::Instance();
    // The capture was started by the base SetUp, before the load, so these counts cover everything
    // the load reported.
    EXPECT_EQ(LogCount("action file dropped"), 0u);
    EXPECT_EQ(LogCount("duplicate action name"), 0u);
    EXPECT_EQ(LogCount("EventActionView加载失败"), 0u);
    EXPECT_EQ(LogCount("ActionView异常"), 0u);

    // Every action group and skill the unit table names.
    for (const Json& unit : Table("tbl_tblunit")) {
        const std::string group = unit["actionGroup"].get<std::string>();
        // Checked for the group first, so a missing group is named as such and not just as a row
        // of missing skills.
        EXPECT_TRUE(lib.HasGroup(group)) << "unit " << unit["id"] << " names the group " << group;
        for (const Json& skill : unit["skills"])
            EXPECT_TRUE(lib.HasAction(group, skill.get<std::string>())) << group << " lacks the skill " << skill;
    }

    // Gathered once as sets of keys, so each event below needs only a lookup. Buffs are matched by
    // "key", effects by "resPath".
    std::set<std::string> buffs, effects;
    for (const Json& b : Table("tbl_tblbuff")) buffs.insert(b["key"].get<std::string>());
    for (const Json& v : Table("tbl_tblvfx")) effects.insert(v["resPath"].get<std::string>());
    std::set<EEventDataType> kinds;
    for (const std::string& group : lib.GroupNames()) {
        for (const auto& action : lib.GroupActions(group)) {
            const std::string where = group + "/" + action->Name;
            // An empty default means that the action has none, so there is no name to look up.
            if (!action->DefaultAction.empty()) {
                EXPECT_TRUE(lib.HasAction(group, action->DefaultAction)) << where << " default " << action->DefaultAction;
            }
            EXPECT_GT(action->TotalTime, 0) << where << ": a zero-length action";
            // Starting from 0 also refuses a negative trigger time. Equal times are allowed: 0,
            // 200, 200 passes, 200, 100 doesn't.
            int last = 0;
            for (const auto& evt : action->EventList) {
                EXPECT_GE(evt->TriggerTime, last) << where << ": events are kept in time order";
                last = evt->TriggerTime;
                // Remembered for the last check of the test. Without it, the checks on buffs,
                // effects and views would pass silently if no action held such an event.
                kinds.insert(evt->EventType());
                // The cast gives null for event data of another kind, so each of the three blocks
                // acts on its own kind only.
                if (auto* b = dynamic_cast<SignalEvent_AddBuff*>(evt->EventData())) {
                    EXPECT_TRUE(buffs.count(b->BuffId)) << where << " adds the unknown buff " << b->BuffId;
                }
                if (auto* v = dynamic_cast<EventPlayVFX*>(evt->EventData())) {
                    EXPECT_TRUE(effects.count(v->VFXRes)) << where << " spawns the unknown effect " << v->VFXRes;
                }
                if (auto* v = dynamic_cast<EventActionView*>(evt->EventData())) {
                    EXPECT_TRUE(v->loaded()) << where << " shows " << v->ActionViewAsset;
                }
            }
            for (const auto& evt : action->InterruptList) {
                auto* interrupt = dynamic_cast<ActionInterrupt*>(evt->EventData());
                // Fatal because the pointer is used on the next line. It also means that the
                // interrupt list may hold nothing but interrupts.
                ASSERT_NE(interrupt, nullptr) << where;
                // The target has to be in the action's own group; the same name in another group
                // is not enough.
                EXPECT_TRUE(lib.HasAction(group, interrupt->ActionID)) << where << " interrupts to " << interrupt->ActionID;
            }
        }
    }
    // The monster skills pursue, kill themselves and add buffs.
    for (EEventDataType k : {EEventDataType::EET_PlayAnim, EEventDataType::EET_PlayEffect, EEventDataType::EET_SpawnBullet,
                             EEventDataType::EET_AddBuff, EEventDataType::EET_Pursue, EEventDataType::EET_KillSelf,
                             EEventDataType::EET_ActionView})
        EXPECT_TRUE(kinds.count(k)) << "no shipped action uses " << EnumName(k);
}

// Every action gets a player and an actor of its own, and all of them play side by side through
// the same frames.
TEST_F(ShippedActionsTest, EveryActionPlaysAndLeavesNoViewShown) {
    PropertyMgr& lib = PropertyMgr::Instance();
    std::vector<std::shared_ptr<ActionStatus>> players;
    for (const std::string& group : lib.GroupNames()) {
        for (const auto& action : lib.GroupActions(group)) {
            // The actor is named after group and action, which tells the many objects in the scene
            // apart.
            auto p = MakePlayer(group, nullptr, group + "/" + action->Name);
            // Stops at the first action that won't start; playing on would only hide it.
            ASSERT_TRUE(p->ChangeAction(action->Name)) << group << "/" << action->Name;
            players.push_back(p);
        }
    }
    // 300 frames of 1/60 s are 5 seconds of play. The players move first in each frame, then the
    // engine.
    for (int frame = 0; frame < 300; ++frame) {
        for (auto& p : players) p->Update(1.0f / 60.0f);
        engine::Engine::Tick(1.0f / 60.0f);
    }
    for (auto& p : players) {
        // Asked before StopAction: after five seconds a player must still have an action, also
        // where the one it started with was shorter.
        EXPECT_FALSE(p->ActionIsEmpty());
        // Ends whatever is still running, such as a duration event that the five seconds cut
        // through; the running list must be empty right after.
        p->StopAction();
        EXPECT_TRUE(p->RunningEvents().empty());
    }
    // Looks at the library's own event data, and only once all players have stopped, since a
    // player still in the middle of an action could rightly have a view shown.
    for (const std::string& group : lib.GroupNames())
        for (const auto& action : lib.GroupActions(group))
            for (const auto& evt : action->EventList)
                if (auto* v = dynamic_cast<EventActionView*>(evt->EventData())) {
                    EXPECT_EQ(v->ShownCount(), 0u) << group << "/" << action->Name << " left a view shown";
                }
}
