// The order queue and state machine: interrupt priorities, death, the order
// flow across frames, pooled orders and the freezing-time rule.
#include "battle/units/UnitFsm.h"
#include "tests/battle/BattleFixture.h"

namespace {

using Mgr = ActorFsmMgr_cmpt<BattleActor>;
// Drives a unit's state machine with scripted states and checks its behaviour through a shared
// journal. A TestState appends a tagged line when it starts, steps and ends, so a test can compare
// whole sequences instead of probing the manager. Tests change states or queue orders directly,
// then read the result at once or advance the world frame by frame and read what was added. The
// journal is global to the states, so it is emptied in SetUp and again before a stretch that is to
// be measured.
std::vector<std::string> g_journal;

// A state of a given priority that finishes after `steps` updates (never when 0).
class TestState : public ActorFSM<BattleActor> {
public:
    TestState() = default;
    TestState(std::string name, E_FsmInterruptPriority p, int steps = 0) : name(std::move(name)), prio(p), steps(steps) {}
    std::string name;
    E_FsmInterruptPriority prio = E_FsmInterruptPriority::Always;
    int steps = 0;
    int done = 0;
    E_FsmInterruptPriority InterruptPriorityType() const override { return prio; }
    void Start(Mgr&) override { g_journal.push_back("start:" + name); }
    bool Update(Mgr&, float) override {
        g_journal.push_back("step:" + name);
        // With steps 0 the left side is false, so the state runs until it is replaced or removed.
        // With steps 2 the first update brings done to 1 and returns false, the second brings it
        // to 2 and returns true.
        return steps > 0 && ++done >= steps;
    }
    void OnDestroy(Mgr&) override { g_journal.push_back("end:" + name); }
};

// Ownership passes to the manager with the pointer, so tests find the state again through FSM().
std::unique_ptr<ActorFSM<BattleActor>> State(const std::string& name, E_FsmInterruptPriority p, int steps = 0) {
    return std::make_unique<TestState>(name, p, steps);
}

class UnitFsmTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        g_journal.clear();
    }
    BattleActor* Spawn(const char* id, int camp) { return SpawnNow(Args(id, camp)).Actor(); }
};

TEST_F(UnitFsmTest, AStateIsReplacedOnlyByARequestOfAtLeastItsPriority) {
    using P = E_FsmInterruptPriority;
    struct Case {
        P current, request;
        bool accepted;
    } cases[] = {
        {P::Always, P::Always, true}, {P::Force, P::Self, false}, {P::Force, P::Force, true},
        {P::Death, P::Death, true},   {P::Death, P::Always, false}, {P::Never, P::Death, false},
    };
    BattleActor* u = Spawn("Monster_Slime", 1);
    ASSERT_TRUE(u);
    UnitFsmMgr_cmpt* mgr = u->fsmMgrCmpt;
    for (const Case& c : cases) {
        mgr->ChangeFSM(State("cur", c.current), P::Always);
        // Drops the "start:cur" entry, so the comparison below sees just what the request caused.
        g_journal.clear();
        bool ok = mgr->ChangeFSM(State("new", c.request), c.request);
        EXPECT_EQ(ok, c.accepted) << int(c.current) << " <- " << int(c.request);
        auto* now = dynamic_cast<TestState*>(mgr->FSM());
        ASSERT_TRUE(now);
        EXPECT_EQ(now->name, c.accepted ? "new" : "cur");
        // A refused state is neither started nor ended; an accepted one ends the old first.
        const std::vector<std::string> expected =
            c.accepted ? std::vector<std::string>{"end:cur", "start:new"} : std::vector<std::string>{};
        EXPECT_EQ(g_journal, expected);
        // The slot must be empty before the next row. The fifth row leaves a Death state in place,
        // which by that same row would refuse the Always request that installs the next "cur".
        mgr->RemoveCurFsm();
    }
}

TEST_F(UnitFsmTest, NothingReplacesDeathAndTheDyingUnitLeavesInsideTheChange) {
    BattleActor* u = Spawn("Monster_Slime", 1);
    ASSERT_TRUE(u);
    std::vector<bool> accepted;
    auto tryReplace = QVEventDeliver<BattleActor*>::FromClosure([&](BattleActor* dying) {
        // The table above lets a Death request replace an ordinary state of Death priority.
        // UnitDeathFSM has to refuse even that.
        accepted.push_back(dying->fsmMgrCmpt->ChangeFSM(State("late", E_FsmInterruptPriority::Death),
                                                        E_FsmInterruptPriority::Death));
    });
    EventModule::AddListener<E_GameEvent::BattleActorDead>(tryReplace);
    EventModule::AddListener<E_GameEvent::BattleActorDestroy>(tryReplace);
    BattleActorUnit h(u);
    // The dead and destroy events are both sent before this call returns, so the listener has run
    // twice and the checks follow without a frame in between.
    u->fsmMgrCmpt->ChangeFSM(std::make_unique<UnitDeathFSM>(), E_FsmInterruptPriority::Death);
    EXPECT_EQ(accepted, (std::vector<bool>{false, false}));
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(u->fsmMgrCmpt->FSM(), nullptr);
    EXPECT_TRUE(Units()->Camp2.allUnits.empty());
}

TEST_F(UnitFsmTest, OrdersRunFirstInFirstOutAndTheNextOneStartsTheFrameAfterArrival) {
    BattleActor* u = Spawn("Monster_Slime", 1);
    ASSERT_TRUE(u);
    for (int i = 1; i <= 3; ++i) {
        auto order = Quarn::StaticSimplePool::GetPool<ActorChangeFSMOrder<BattleActor>>().Get();
        order->Init(State("walk" + std::to_string(i), E_FsmInterruptPriority::Always, 2));
        // On an idle unit the order runs inside this call and its object returns to the pool. The
        // second Get therefore takes that object again and the third creates one more, so two
        // objects serve three orders.
        u->fsmMgrCmpt->AddOrder(std::move(order));
    }
    // The first order ran at once: its state started, and the others wait.
    EXPECT_EQ(g_journal, std::vector<std::string>{"start:walk1"});
    EXPECT_EQ(u->fsmMgrCmpt->OrderCount(), 2u);
    std::vector<std::vector<std::string>> frames;
    // With two steps per walk, a state starts and steps in one frame, then steps and ends in the
    // next. The following order waits for the frame after that, so five frames stop just after
    // walk3 has begun.
    for (int f = 0; f < 5; ++f) {
        g_journal.clear();
        WorldFrame();
        frames.push_back(g_journal);
    }
    using V = std::vector<std::string>;
    EXPECT_EQ(frames[0], V{"step:walk1"});
    EXPECT_EQ(frames[1], (V{"step:walk1", "end:walk1"}));
    EXPECT_EQ(frames[2], (V{"start:walk2", "step:walk2"}));
    EXPECT_EQ(frames[3], (V{"step:walk2", "end:walk2"}));
    EXPECT_EQ(frames[4], (V{"start:walk3", "step:walk3"}));
    // Finished orders went back to their pool: the second reused the first's object.
    EXPECT_EQ(Quarn::StaticSimplePool::GetPool<ActorChangeFSMOrder<BattleActor>>().Count(), 2);
}

TEST_F(UnitFsmTest, AnOrderThatDestroysItsUnitEndsTheRestOfTheQueue) {
    BattleActor* u = Spawn("Monster_Slime", 1);
    ASSERT_TRUE(u);
    auto& pool = Quarn::StaticSimplePool::GetPool<ActorCallbackOrder<BattleActor>>();
    const int before = pool.Count();
    // Keeps the unit busy for one update so that both orders are queued together. On an idle unit
    // the kill would run inside AddOrder, before the second order was added.
    u->fsmMgrCmpt->SetFSM(State("busy", E_FsmInterruptPriority::Always, 1));
    auto kill = pool.Get();
    kill->Init([u] { Units()->DestroyBattleActor(u); });
    u->fsmMgrCmpt->AddOrder(std::move(kill));
    auto after = pool.Get();
    int ran = 0;
    after->Init([&ran] { ++ran; });
    u->fsmMgrCmpt->AddOrder(std::move(after));
    WorldFrame(3);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(Units()->Camp2.allUnits.empty());
    EXPECT_EQ(u->fsmMgrCmpt->OrderCount(), 0u);
    // Both orders went back to their pool, their callbacks dropped.
    EXPECT_EQ(before, 0);
    EXPECT_EQ(pool.Count(), 2);
    auto reused = pool.Get();
    // An order that kept its callback while pooled would also keep whatever that callback had
    // captured.
    EXPECT_FALSE(reused->action);
}

// An idle manager (no state, no orders) sleeps in the world's pass; a state
// or an order wakes it, and it steps that state in the same frames as a
// manager that never slept.
TEST_F(UnitFsmTest, AnIdleManagerSleepsAndAStateOrAnOrderWakesIt) {
    BattleActor* tower = Spawn("Tower_Archer", 0);
    ASSERT_TRUE(tower);
    Mgr* mgr = tower->fsmMgrCmpt;
    WorldFrame();
    ASSERT_TRUE(mgr->FSM() == nullptr && mgr->OrderCount() == 0);
    EXPECT_TRUE(mgr->PassAsleep());
    EXPECT_TRUE(mgr->Enabled());
    // A state: stepped from the next frame on, and it ends where it would have.
    mgr->SetFSM(State("aim", E_FsmInterruptPriority::Always, 2));
    EXPECT_FALSE(mgr->PassAsleep());
    g_journal.clear();
    WorldFrame(3);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"step:aim", "step:aim", "end:aim"}));
    EXPECT_TRUE(mgr->PassAsleep());
    // An order queued while asleep runs at once and its state steps next frame.
    auto order = Quarn::StaticSimplePool::GetPool<ActorChangeFSMOrder<BattleActor>>().Get();
    order->Init(State("walk", E_FsmInterruptPriority::Always, 1));
    g_journal.clear();
    mgr->AddOrder(std::move(order));
    EXPECT_EQ(g_journal, std::vector<std::string>{"start:walk"});
    WorldFrame(2);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"start:walk", "step:walk", "end:walk"}));
    // A state set by another part during the pass, before the manager's turn, is stepped in that frame.
    WorldFrame();
    ASSERT_TRUE(mgr->PassAsleep());
    g_journal.clear();
    BattleActor* other = Spawn("Monster_Slime", 1);
    ASSERT_TRUE(other);
    struct Setter : ActorFSM<BattleActor> {
        Mgr* target = nullptr;
        bool Update(Mgr&, float) override {
            if (target) target->SetFSM(State("late", E_FsmInterruptPriority::Always));
            target = nullptr;
            return false;
        }
    };
    // The tower comes first in the world's list, so its manager's turn is before the monster's: the
    // monster's state wakes it after its turn, and it steps from the next frame, as an awake one would.
    auto setter = std::make_unique<Setter>();
    setter->target = mgr;
    other->fsmMgrCmpt->SetFSM(std::move(setter));
    WorldFrame();
    EXPECT_EQ(g_journal, std::vector<std::string>{"start:late"});
    WorldFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"start:late", "step:late"}));
}

// The inert state never ends and does nothing: once stepped (and named) its
// manager sleeps; a frozen enemy's manager waits to be stepped first.
TEST_F(UnitFsmTest, AManagerInTheInertStateSleepsOnceItHasSteppedIt) {
    BattleActor* u = Spawn("Monster_Slime", 1);
    ASSERT_TRUE(u);
    Mgr* mgr = u->fsmMgrCmpt;
    EventModule::BroadCast<E_GameEvent::FreezingTime>(true);
    mgr->ChangeFSM(Quarn::StaticSimplePool::GetPool<UnitNoneFSM>().Get(), E_FsmInterruptPriority::Force);
    WorldFrame(2);
    EXPECT_FALSE(mgr->PassAsleep());
    EXPECT_NE(mgr->state, "UnitNoneFSM");
    EventModule::BroadCast<E_GameEvent::FreezingTime>(false);
    WorldFrame();
    EXPECT_EQ(mgr->state, "UnitNoneFSM");
    EXPECT_TRUE(mgr->PassAsleep());
    // Replaced (death overrides it), it is awake and steps the new state.
    g_journal.clear();
    EXPECT_TRUE(mgr->ChangeFSM(State("hold", E_FsmInterruptPriority::Never), E_FsmInterruptPriority::Death));
    EXPECT_FALSE(mgr->PassAsleep());
    WorldFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"start:hold", "step:hold"}));
    EXPECT_EQ(mgr->state, "TestState");
}

TEST_F(UnitFsmTest, FreezingTimeHoldsTheEnemySideOnly) {
    BattleActor* monster = Spawn("Monster_Slime", 1);
    BattleActor* tower = Spawn("Tower_Archer", 0);
    ASSERT_TRUE(monster && tower);
    // Neither state ends by itself, so the step counts below equal the number of frames in which
    // the unit was updated.
    monster->fsmMgrCmpt->SetFSM(State("walk", E_FsmInterruptPriority::Always));
    tower->fsmMgrCmpt->SetFSM(State("turn", E_FsmInterruptPriority::Always));
    EventModule::BroadCast<E_GameEvent::FreezingTime>(true);
    // A monster that appears during the freeze starts unheld.
    BattleActor* late = Spawn("Monster_Slime", 1);
    ASSERT_TRUE(late);
    late->fsmMgrCmpt->SetFSM(State("late", E_FsmInterruptPriority::Always));
    g_journal.clear();
    WorldFrame(2);
    EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "step:walk"), 0);
    EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "step:turn"), 2);
    EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "step:late"), 2);
    // The held state is untouched and resumes when the freeze ends.
    EXPECT_EQ(dynamic_cast<TestState*>(monster->fsmMgrCmpt->FSM())->name, "walk");
    EventModule::BroadCast<E_GameEvent::FreezingTime>(false);
    g_journal.clear();
    WorldFrame();
    EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "step:walk"), 1);
    // The manager's state text is the class name, not the "walk" given to this object.
    EXPECT_EQ(monster->fsmMgrCmpt->state, "TestState");
}

}  // namespace
