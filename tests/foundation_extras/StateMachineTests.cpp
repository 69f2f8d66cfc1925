// Controller-and-state pairs, the callback machine and the trigger pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation_extras/patterns/StateMachines.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace Quarn;

namespace {

// Idle is 0, the value-initialized S, which is why a machine without a current state reports Idle.
enum class S { Idle = 0, Walk = 1, Run = 2 };

// Writes its name and a mark to a shared log: ">" for enter, "<" for leave, "~" for update. One
// log for all states also shows the order between them.
struct Logged : FsmStateBase<S> {
    Logged(S s, FsmControllerBase<S>* c, std::vector<std::string>* log, std::string name)
        : FsmStateBase(s, c), log(log), name(std::move(name)) {}
    void Enter() override { log->push_back(name + ">"); }
    void Leave() override { log->push_back(name + "<"); }
    void Update() override { log->push_back(name + "~"); }
    // Not owned: the vector has to outlive the state.
    std::vector<std::string>* log;
    std::string name;
};

struct Controller : FsmControllerBase<S> {};

class FsmTest : public foundation_test::LoggerFixture {};

TEST_F(FsmTest, PlainControllerTransitions) {
    std::vector<std::string> log;
    Controller c;
    // States can only be added once InitState has run.
    EXPECT_THROW(c.AddState(S::Idle, nullptr), QuarnCommon::InvalidOperationException);
    c.InitState();
    auto s1 = std::make_shared<Logged>(S::Walk, &c, &log, "w1");
    c.AddState(S::Walk, s1);
    // The key is already taken, so this add is ignored and w1 stays, as the lookup below confirms.
    c.AddState(S::Walk, std::make_shared<Logged>(S::Walk, &c, &log, "w2"));
    c.AddState(S::Run, std::make_shared<Logged>(S::Run, &c, &log, "r"));
    EXPECT_EQ(c.GetState(S::Walk), s1.get());
    EXPECT_EQ(c.GetState(S::Idle), nullptr);
    EXPECT_EQ(c.GetCurrentStateType(), S::Idle);  // none: the default
    c.SwitchState(S::Walk);
    c.SwitchState(S::Walk);  // leaves and re-enters
    c.UpdateState();
    c.SwitchState(S::Run);
    // The target is looked up before the current state is left, so Run stays current and the log
    // gets no "r<" here.
    c.SwitchState(S::Idle);  // no state: logged, nothing left or entered
    EXPECT_EQ(c.GetCurrentStateType(), S::Run);
    // Stopping leaves the current state, which gives the final "r<". The update after it finds no
    // state and logs nothing.
    c.StopStateManager();
    c.UpdateState();
    EXPECT_EQ(log, (std::vector<std::string>{"w1>", "w1<", "w1>", "w1~", "w1<", "r>", "r<"}));
    EXPECT_EQ(c.GetCurrentState(), nullptr);
    // Logged text has to be flushed before the console is checked.
    Flush();
    // Without registered names the message shows the number. After the registration below, the
    // same switch shows "Idle".
    EXPECT_TRUE(console.Contains("无目标状态:0"));
    QuarnCommon::EnumInfo<S>::Register({{S::Idle, "Idle", {}}, {S::Walk, "Walk", {}}, {S::Run, "Run", {}}});
    // Drops the first message, so the next check can only match the second one.
    console.Clear();
    c.SwitchState(S::Idle);
    Flush();
    EXPECT_TRUE(console.Contains("无目标状态:Idle"));
}

// Logs the number of its state in place of a name, so Walk appears as 1.
struct CompState : FsmStateComponentBase<S> {
    CompState(S s, std::vector<std::string>* log) : FsmStateComponentBase(s, nullptr), log(log) {}
    void Enter() override { log->push_back(std::to_string(static_cast<int>(stateType)) + ">"); }
    void Leave() override { log->push_back(std::to_string(static_cast<int>(stateType)) + "<"); }
    std::vector<std::string>* log;
};

struct CompController : FsmControllerBaseComponent<S> {
    // Writes straight into the state map through a pointer, so InitState has to come first, as in
    // the test below.
    void Put(S s, CompState* st) { (*allStates)[s] = st; }
};

class FsmComponentTest : public foundation_test::EngineFixture {};

TEST_F(FsmComponentTest, MissingStatesThrowAfterTheOldOneLeft) {
    std::vector<std::string> log;
    auto* go = engine::GameObject::Create("fsm");
    auto* c = go->AddComponent<CompController>();
    c->InitState();
    auto* walk = go->AddComponent<CompState>(S::Walk, &log);
    c->Put(S::Walk, walk);
    c->SwitchState(S::Walk);
    // Unlike the plain controller, which returns null for a missing state, this one throws.
    EXPECT_THROW(c->GetState(S::Run), QuarnCommon::KeyNotFoundException);
    EXPECT_THROW(c->SwitchState(S::Run), QuarnCommon::KeyNotFoundException);
    // The failed switch had already left Walk, hence the "1<", but Walk is still recorded as the
    // current state.
    EXPECT_EQ(log, (std::vector<std::string>{"1>", "1<"}));
    EXPECT_EQ(c->GetCurrentState(), walk);
    engine::DestroyImmediate(walk);
    EXPECT_EQ(c->GetCurrrentStateType(), S::Idle);  // destroyed counts as none
    // Must pass without throwing although the state it would update is destroyed.
    c->UpdateState();
}

TEST(SimpleStateMachineTest, CallbackTransitions) {
    std::vector<std::string> log;
    SimpleStateMachine<S> m;
    // The callbacks copy the name because the reference may point to a temporary that is gone once
    // this call returns. The log is captured by reference and outlives them.
    auto add = [&](S s, const std::string& n, bool withUpdate) {
        m.AddState(
            s, [&, n] { log.push_back(n + ">"); }, [&, n] { log.push_back(n + "<"); },
            withUpdate ? SimpleStateMachine<S>::DeltaCallback([&, n](float d) { log.push_back(n + std::to_string(static_cast<int>(d))); })
                       : nullptr);
    };
    add(S::Idle, "i", true);
    add(S::Walk, "w", false);
    EXPECT_THROW(add(S::Walk, "w", false), QuarnCommon::ArgumentException);
    m.ChangeState(S::Walk);  // exits the never-entered default state first
    m.OnUpdate(1);           // no update callback: nothing
    m.ChangeState(S::Run);   // no such state: nothing
    m.ChangeState(S::Walk);  // same key: exit and enter again
    // The first switch gives "i<" and "w>", the switch to the missing Run adds nothing, and the
    // repeated Walk gives "w<" and "w>".
    EXPECT_EQ(log, (std::vector<std::string>{"i<", "w>", "w<", "w>"}));
    log.clear();
    m.RemoveState(S::Walk);
    // The current state was just removed, so there is nothing to update.
    m.OnUpdate(1);
    m.ChangeState(S::Idle);  // the removed current state is not exited
    m.OnUpdate(3);
    m.OnFixedUpdate(3);
    // No "w<" appears, since the removed state's exit callback is gone. The delta 3 is logged as
    // "i3", and the fixed update has no callback to run.
    EXPECT_EQ(log, (std::vector<std::string>{"i>", "i3"}));
    m.Clear();
    EXPECT_EQ(m.CurrentState(), S::Idle);
}

struct Info {
    int time;
    int TimePoint() const { return time; }
};

// Counts how often it is asked and how often it acts, which shows how far each Emit got. Only time
// points 1 and 3 are listed.
struct Handle : TriggerHandleBase<int, Info> {
    int checks = 0, actions = 0;
    bool allow = true;
    std::vector<int> TimePoints() const override { return {1, 3}; }
    // Counts before answering, so refusals are included.
    bool CheckCondition(const Info&) override {
        ++checks;
        return allow;
    }
    void DoAction(const Info&) override { ++actions; }
};

struct Trigger : TriggerBase<int, Info> {
    using TriggerBase::TriggerBase;
    // True only for 99, a time the test never emits, so a successful Emit cannot come from here.
    bool Contains(const int& t) const override { return t == 99; }
};

TEST(TriggerTest, HandleDecidesUnlessTheTriggerIsDisabled) {
    auto h = std::make_shared<Handle>();
    Trigger t(h);
    EXPECT_EQ(t.Priority(), 0);
    EXPECT_FALSE(t.Emit(Info{2}));  // time point not listed
    EXPECT_EQ(h->checks, 0);
    EXPECT_TRUE(t.Emit(Info{3}));   // its own Contains is not asked
    h->allow = false;
    EXPECT_FALSE(t.Emit(Info{1}));
    t.Enable = false;
    h->allow = true;
    EXPECT_FALSE(t.Emit(Info{1}));
    // Only Emit(3) and the refused Emit(1) reached the condition. The unlisted time and the
    // disabled trigger stopped earlier, and only the first of the two led to an action.
    EXPECT_EQ(h->checks, 2);
    EXPECT_EQ(h->actions, 1);
}

}  // namespace
