// The unit's action component on battle units with the shipped action files:
// cooldowns, releasing actions (default actions, the skill trigger, unknown
// names), monster skills that heal a friend, pursue and kill themselves, and
// the player dropped on release.
#include "tests/battle/BattleFixture.h"

#include "actions/ActionsStartup.h"
#include "actions/PropertyMgr.h"
#include "actions/battle/ActionsBattleInstall.h"
#include "actions/battle/AirplaneOwner.h"
#include "actions/battle/BattleEventKinds.h"
#include "battle/board/BattleDamage.h"
#include "battle/units/QXActionComp.h"

using namespace Tessary::ActionEngine;

namespace {

// Runs real battle units on the shipped actions, while the buff system is replaced by lists that a
// test fills and reads.
class ActionCompTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        // Reset first, then the kinds are registered and the battle parts installed, and only then
        // are the files loaded, because their events are built from those kinds.
        EventDataFactory::ResetForTests();
        PropertyMgr::ResetInstance();
        ActionsStartup::RegisterComponents();
        ActionsBattleInstall::Install();
        auto task = ActionsStartup::LoadActions();
        // The load needs frames to go on; the limit of 20 turns a stuck load into a failure.
        for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frame();
        ASSERT_TRUE(task.IsCompleted() && !task.IsFaulted());
        auto& n = BattleUnitsNeighbours::Get();
        // Only records the call. The buff is not put into `carried`, so hasBuff goes on answering
        // false for a unit that was just given one.
        n.addBuff = [this](BattleActor& u, const std::string& id, int layers) {
            buffed.push_back({&u, id});
            EXPECT_EQ(layers, 1);
        };
        // Answers from `carried` alone, so a test decides which unit counts as having a buff.
        n.hasBuff = [this](const BattleActor& u, const std::string& id) {
            for (auto& [who, what] : carried)
                if (who == &u && what == id) return true;
            return false;
        };
        // These three callbacks hold the fixture's address and are valid only as long as the test
        // is.
        n.onSkillRelease = [this](BattleActor&) { ++skillReleases; };
    }
    void TearDown() override {
        // Goes back to no player maker, the state WithoutAPlayerReleasingDoesNothing sets up for
        // itself.
        QXActionComp::SetPlayerMaker({});
        // A test's SpawnFx captures a local list by reference. That list is gone by now, so the
        // callback must go before the base TearDown can touch any unit.
        BattleVFX::SpawnFx = nullptr;
        BattleFixture::TearDown();
        EventDataFactory::ResetForTests();
        PropertyMgr::ResetInstance();
    }
    BattleActor* Spawn(const std::string& id, int camp, engine::Vector3 at) {
        BattleActor* u = SpawnNow(Args(id, camp, at)).Actor();
        // Doesn't stop the test; the unit may come back null, so callers check it before use.
        EXPECT_NE(u, nullptr) << id;
        return u;
    }
    // An empty text means no component, no player or no active action. Where the difference
    // matters, a test asks SkillRunning as well.
    static std::string Playing(BattleActor* u) {
        return u->actionCmpt && u->actionCmpt->ActionStatus() ? u->actionCmpt->ActionStatus()->ActiveActionName() : "";
    }

    // `buffed` is what the code under test gave out, `carried` what the test claims units already
    // have.
    std::vector<std::pair<BattleActor*, std::string>> buffed, carried;
    int skillReleases = 0;
};

TEST_F(ActionCompTest, CooldownsCountDownWithTheWorldAndAnswerTheirRate) {
    BattleActor* tower = Spawn("Tower_Archer", 0, {0, 0, 0});
    ASSERT_NE(tower, nullptr);
    QXActionComp* c = tower->actionCmpt;
    ASSERT_TRUE(c && c->SkillRunning());
    EXPECT_EQ(c->actionGroup(), "Tower_Common");
    // -1 is the answer for a cooldown that was never set, for the timer and for its rate.
    EXPECT_EQ(c->GetSkillCdTimer("Never"), -1.0f);
    EXPECT_EQ(c->GetSkillCdTimerRate("Never"), -1.0f);
    c->SetSkillCdTimer("S", 5.0f);
    // Ten frames of 0.1 s take 1 second off: 5 - 1 = 4, and 4 / 5 is the rate of 0.8.
    WorldFrame(10, 0.1f);
    EXPECT_NEAR(c->GetSkillCdTimer("S"), 4.0f, 1e-4f);
    EXPECT_NEAR(c->GetSkillCdTimerRate("S"), 0.8f, 1e-4f);
    WorldFrame(50, 0.1f);
    // Another 5 seconds bring 4 down to -1, the same number an unset timer answers. The rate tells
    // them apart: it stops at 0 here and is -1 for an unset one.
    EXPECT_NEAR(c->GetSkillCdTimer("S"), -1.0f, 1e-4f) << "timers keep falling below 0";
    EXPECT_EQ(c->GetSkillCdTimerRate("S"), 0.0f);
}

TEST_F(ActionCompTest, ReleasingFinishesTheActiveActionFiresTheSkillTriggerAndRefusesUnknownNames) {
    BattleActor* slime = Spawn("Monster_Slime", 1, {0, 0, 0});
    ASSERT_NE(slime, nullptr);
    QXActionComp* c = slime->actionCmpt;
    EXPECT_EQ(Playing(slime), "") << "the player starts idle";
    // Starts from idle, so there is no active action to finish first, unlike the second release
    // below.
    EXPECT_TRUE(c->ReleaseAction("BeHit"));
    EXPECT_EQ(Playing(slime), "BeHit");
    EXPECT_EQ(skillReleases, 1);
    // An unknown name: the active action finished into its default action,
    // which keeps playing; the trigger fired all the same.
    EXPECT_FALSE(c->ReleaseAction("NoSuchAction"));
    EXPECT_EQ(Playing(slime), "Move");
    EXPECT_EQ(skillReleases, 2);
    // Three seconds of world time, to see that the default action isn't dropped when it reaches
    // its end.
    WorldFrame(30, 0.1f);
    EXPECT_EQ(Playing(slime), "Move") << "the default action loops";
}

TEST_F(ActionCompTest, WithoutAPlayerReleasingDoesNothing) {
    // A unit made while no player maker is bound has no player, as before Init.
    QXActionComp::SetPlayerMaker({});
    // The maker has to be taken out before the spawn, because a unit gets its player when it is
    // made.
    BattleActor* slime = Spawn("Monster_Slime", 1, {0, 0, 0});
    ASSERT_NE(slime, nullptr);
    ASSERT_FALSE(slime->actionCmpt->SkillRunning());
    EXPECT_FALSE(slime->actionCmpt->ReleaseAction("BeHit"));
    // Compare the unknown name in the test above, which also returns false but does fire the
    // trigger.
    EXPECT_EQ(skillReleases, 0) << "no skill trigger without a player";
}

TEST_F(ActionCompTest, TheShamanHealsTheFirstFriendInRangeThatLacksTheBuffOnceItsCooldownIsOver) {
    // All stand on one line: the shaman at 0, the friend to be healed at 1, the enemy tower at 2
    // and a friend too far away at 9.
    BattleActor* shaman = Spawn("Monster_Shaman", 1, {0, 0, 0});
    BattleActor* near = Spawn("Monster_Slime", 1, {1, 0, 0});
    Spawn("Monster_Slime", 1, {9, 0, 0});  // out of the heal's range
    BattleActor* tower = Spawn("Tower_Archer", 0, {2, 0, 0});
    ASSERT_TRUE(shaman && near && tower);
    // Without this the shaman itself would lack the buff and could be the one chosen.
    carried.push_back({shaman, "Buff_Regen"});  // the shaman carries it already
    buffed.clear();                             // the rows' own buffs, given at spawn
    ASSERT_EQ(shaman->actionCmpt->Skills().size(), 1u);
    EXPECT_NEAR(shaman->actionCmpt->GetSkillCdTimer("Skill_ShamanHeal"), 4.0f, 1e-4f) << "its initial cooldown";
    // 3.5 seconds, short of the initial cooldown of 4; the ten frames that follow reach 4.5, so
    // the cast falls in between.
    WorldFrame(35, 0.1f);
    EXPECT_EQ(Playing(shaman), "") << "still cooling down";
    WorldFrame(10, 0.1f);
    EXPECT_EQ(Playing(shaman), "Skill_ShamanHeal");
    EXPECT_EQ(shaman->attackTarget.Get(), tower) << "the nearest enemy becomes its target";
    // The cooldown of 8 began with the cast, up to about half a second ago, so a value near 7.5 is
    // expected and the tolerance has to be wide.
    EXPECT_NEAR(shaman->actionCmpt->GetSkillCdTimer("Skill_ShamanHeal"), 8.0f, 0.6f);
    WorldFrame(6, 0.1f);  // past the add-buff event at 500 ms
    ASSERT_EQ(buffed.size(), 1u);
    EXPECT_EQ(buffed[0].first, near);
    EXPECT_EQ(buffed[0].second, "Buff_Regen");
    // About 7.1 seconds in all. The next cast could come only around 12, and since the friend
    // still counts as lacking the buff, the cooldown alone holds it back.
    WorldFrame(20, 0.1f);
    EXPECT_EQ(Playing(shaman), "Move") << "the skill ends in its default action";
    EXPECT_EQ(buffed.size(), 1u) << "no second cast within the cooldown";
}

TEST_F(ActionCompTest, AnExplodingMonsterPursuesAndKillsItselfOnlyNearItsTarget) {
    struct Case {
        float towerX;
        bool dies;
    };
    // At 0.5 the slime is close enough to kill itself, at 3 it isn't and has to survive with the
    // tower as its target.
    for (const Case& k : {Case{0.5f, true}, Case{3.0f, false}}) {
        SCOPED_TRACE(k.towerX);
        BattleActor* slime = Spawn("Monster_Slime", 1, {0, 0, 0});
        BattleActor* tower = Spawn("Tower_Archer", 0, {k.towerX, 0, 0});
        ASSERT_TRUE(slime && tower);
        // Taken while the slime lives, so that Alive can be asked after it may have killed itself.
        const BattleActorUnit handle(slime);
        ASSERT_TRUE(slime->actionCmpt->ReleaseAction("Skill_Explode"));
        WorldFrame(3, 0.1f);
        const bool alive = handle.Alive();
        EXPECT_EQ(!alive, k.dies);
        if (alive) {
            EXPECT_EQ(slime->attackTarget.Get(), tower) << "pursuing keeps a target";
            // Kills the survivor by hand, so the check below on the dropped player covers both
            // ways of dying.
            BattleUtil::Kill(slime, false);
        }
        EXPECT_FALSE(slime->actionCmpt->SkillRunning()) << "a released unit drops its player";
        // The tower goes too, or the second round's slime could take the first round's tower at
        // 0.5 as its target.
        BattleUtil::Kill(tower, false);
        Frame(2);
    }
}

TEST_F(ActionCompTest, AnEffectEventSpawnsAtTheUnitWithItsTimedRemoval) {
    std::vector<VFXSpawnArgs> spawned;
    // Set before the action starts and only recording, so no effect object is made and the
    // arguments can be compared as they were passed.
    BattleVFX::SpawnFx = [&](const VFXSpawnArgs& a) { spawned.push_back(a); };
    BattleActor* slime = Spawn("Monster_Slime", 1, {3, 4, 0});
    ASSERT_NE(slime, nullptr);
    ASSERT_TRUE(slime->actionCmpt->ReleaseAction("BeHit"));
    // A single short frame of 0.05 s is enough, so the effect sits at the very start of the action
    // and must be spawned once.
    WorldFrame(1, 0.05f);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].ResPath, "Effects/VFX_Hit_Arrow.prefab");
    // The position is the one the unit was spawned at, 3 and 4; two different numbers would show
    // swapped axes.
    EXPECT_EQ(spawned[0].Position.x, 3.0f);
    EXPECT_EQ(spawned[0].Position.y, 4.0f);
    EXPECT_TRUE(spawned[0].AutoRecycle);
    EXPECT_FLOAT_EQ(spawned[0].LastTime, 0.3f);
}

}  // namespace
