// The action queues: processing passes, interval and per-pass limit, tick
// actions, cut-in, removal and clearing, sleeping, pooling by id, routines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "foundation_extras/patterns/ActionQueue.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace Quarn;

namespace {

// Runs action queues frame by frame and checks the order of the calls they make. The manager finds
// or creates a queue by its id; enqueued work waits there until a frame processes it, within the
// queue's interval and per-pass limit. This action writes its lifecycle calls to a shared log, and
// plain callbacks made by Note write there too, so a test can compare the whole sequence. Its two
// flags make it occupy the running slot or refuse to finish when aborted.
class Recorded : public IQueueAction {
public:
    Recorded(std::vector<std::string>* log, std::string name, bool tick = false, bool abortWorks = true)
        : log_(log), name_(std::move(name)), tick_(tick), abortWorks_(abortWorks) {}
    bool CanTick() const override { return tick_; }
    bool IsFinished() const override { return finished_; }
    void Init() override { log_->push_back(name_ + ".Init"); }
    void UnInit() override { log_->push_back(name_ + ".UnInit"); }
    void Start() override { log_->push_back(name_ + ".Start"); }
    void Tick() override { log_->push_back(name_ + ".Tick"); }
    // With abortWorks_ false the action stays unfinished after the call, which is how a test
    // provokes the queue's failed-abort message.
    void Abort() override {
        log_->push_back(name_ + ".Abort");
        if (abortWorks_) finished_ = true;
    }
    std::string ToString() const override { return name_; }

private:
    // Not owned. The log must outlive the action, which queues may hold through a shared pointer.
    std::vector<std::string>* log_;
    std::string name_;
    bool tick_, abortWorks_;
    bool finished_ = false;
};

class ActionQueueTest : public foundation_test::EngineFixture {
protected:
    // The engine is set up before the manager is fetched, because queues live on game objects.
    // TearDown goes the other way, so the manager is gone before the engine is taken down.
    void SetUp() override {
        EngineFixture::SetUp();
        mgr = ActionQueueManager::Instance();
    }
    void TearDown() override {
        ActionQueueManager::ResetInstance();
        EngineFixture::TearDown();
    }
    // The text is captured by value, since callers pass temporaries that are gone when the action
    // runs. The captured fixture outlives the queues, because TearDown resets the manager.
    std::function<void()> Note(const std::string& s) {
        return [this, s] { log.push_back(s); };
    }
    ActionQueueManager* mgr = nullptr;
    std::vector<std::string> log;
};

TEST_F(ActionQueueTest, OneShotRunsInTheFirstPassAndPerPassLimitHolds) {
    struct Case {
        int maxPerTick;
        std::vector<size_t> doneAfterFrame;  // actions run after frames 1, 2, 3
    };
    // Both cases use queue 7, which the first leaves empty. With a limit of 3 the three actions
    // run in the first frame; with a limit of 1 each needs its own frame. The order is the same
    // either way.
    for (Case c : {Case{3, {3, 3, 3}}, Case{1, {1, 2, 3}}}) {
        log.clear();
        mgr->SetQueueMaxActionsPerTick(7, c.maxPerTick);
        for (const char* n : {"a", "b", "c"}) mgr->EnqueueAction(Note(n), nullptr, 7);
        EXPECT_EQ(mgr->GetActionCount(7), 3);
        for (size_t f = 0; f < 3; ++f) {
            Frame();
            EXPECT_EQ(log.size(), c.doneAfterFrame[f]) << c.maxPerTick << " frame " << f;
        }
        EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(mgr->GetActionCount(7), 0);
    }
}

TEST_F(ActionQueueTest, TickActionEndsOnItsThirdTick) {
    struct Case {
        int maxPerTick;
        int passes;
    };
    // Each tick uses up one unit of the per-pass limit, so three ticks fit in one pass at limit 3
    // and take three passes at limit 1. Starting the action costs no extra pass.
    for (Case c : {Case{3, 1}, Case{1, 3}}) {
        int ticks = 0;
        mgr->SetQueueMaxActionsPerTick(1, c.maxPerTick);
        // The tick function returns true to carry on: the counts 1 and 2 do, and 3 ends the
        // action.
        mgr->EnqueueAction(Note("start"), [&] { return ++ticks < 3; }, 1);
        int passes = 0;
        // The bound of 10 turns an action that never ends into a failed test instead of a hang.
        while (mgr->GetActionCount(1) > 0 && passes < 10) {
            Frame();
            ++passes;
        }
        EXPECT_EQ(ticks, 3);
        EXPECT_EQ(passes, c.passes);
    }
}

TEST_F(ActionQueueTest, IntervalSpacesThePasses) {
    mgr->SetQueueInterval(2, 0.05f);
    std::vector<int64_t> frames;
    // The limit is left at its default of one action per pass, so the frame numbers recorded here
    // mark the passes.
    for (int i = 0; i < 3; ++i) mgr->EnqueueAction([&] { frames.push_back(engine::Time::frameCount()); }, nullptr, 2);
    Frames(12, 0.02f);
    // The checks below index into the vector, so the test must stop here if an action did not run.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1] - frames[0], 3);  // more than 0.05 s: three frames of 0.02 s
    EXPECT_EQ(frames[2] - frames[1], 3);
}

TEST_F(ActionQueueTest, CutInGoesAfterTheRunningAction) {
    mgr->EnqueueAction(Note("run"), [] { return true; }, 3);  // runs until removed
    // Makes "run" the running action. Without this frame it would still be waiting, and the cut-in
    // would have nothing to go behind.
    Frame();
    mgr->EnqueueAction(Note("w1"), nullptr, 3);
    auto cut = mgr->EnqueueAction(Note("cut"), nullptr, 3, true);
    // Index 0 is the running action, so the cut-in at index 1 stands ahead of w1, which was
    // enqueued before it.
    EXPECT_EQ(mgr->GetAction(3, 1), cut);
    EXPECT_TRUE(mgr->RemoveAction(3, 0));  // the running one
    Frame();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"run", "cut", "w1"}));
}

TEST_F(ActionQueueTest, IndexingRemovalAndClear) {
    auto running = std::make_shared<Recorded>(&log, "r", true);
    auto waiting = std::make_shared<Recorded>(&log, "w");
    auto stubborn = std::make_shared<Recorded>(&log, "s", false, false);
    mgr->EnqueueAction(running, 4);
    // Starts the first action, which can tick and does not finish, so it keeps the running slot
    // while the others line up behind it.
    Frame();
    mgr->EnqueueAction(waiting, 4);
    mgr->EnqueueAction(stubborn, 4);
    mgr->EnqueueAction(std::make_shared<Recorded>(&log, "x"), 4);
    EXPECT_EQ(mgr->GetAction(4, 0), running);
    EXPECT_EQ(mgr->GetAction(4, 1), waiting);
    EXPECT_EQ(mgr->GetAction(4, 9), nullptr);
    EXPECT_TRUE(mgr->RemoveAction(4, 3));  // never started: no UnInit
    // The removal left three entries, indices 0 to 2, so the same index is now out of range and
    // the call reports false.
    EXPECT_FALSE(mgr->RemoveAction(4, 3));
    log.clear();
    // With false only the waiting actions are cleared. They get Abort and then UnInit, in queue
    // order, and the running one stays untouched.
    mgr->ClearQueue(4, false);
    EXPECT_EQ(log, (std::vector<std::string>{"w.Abort", "w.UnInit", "s.Abort", "s.UnInit"}));
    Flush();
    // The action is still unfinished after Abort. The queue reports that but clears it all the
    // same, and UnInit is still called.
    EXPECT_TRUE(console.Contains("ActionQueue: Clear: Failed to abort action 's'"));
    EXPECT_EQ(mgr->GetCurrentAction(4), running);
    log.clear();
    // With true the running action is aborted too, which empties the queue.
    mgr->ClearQueue(4, true);
    EXPECT_EQ(log, (std::vector<std::string>{"r.Abort", "r.UnInit"}));
    EXPECT_EQ(mgr->GetActionCount(4), 0);
    mgr->EnqueueAction(running, 5);
    EXPECT_EQ(mgr->GetAction(5, 0), running);  // no running one: index 0 is the first waiting
}

TEST_F(ActionQueueTest, IdleQueueSleepsAndWakesOnWork) {
    mgr->EnqueueAction(Note("a"), nullptr, 6);
    Frame(0.125f);  // the step loop runs; binary-exact steps keep the sums exact
    ActionQueue* q = mgr->FindQueue(6);
    ASSERT_NE(q, nullptr);
    // 23 steps of 0.125 make 2.875 seconds. One more step gives exactly 3, and the one after it,
    // at 3.125, is the first past the limit.
    Frames(23, 0.125f);  // 2.875 s later
    EXPECT_FALSE(q->ShouldSleep());
    int more = 0;
    while (!q->ShouldSleep() && more < 10) {
        Frame(0.125f);
        ++more;
    }
    EXPECT_EQ(more, 2);  // exactly 3 s is not enough: strictly more
    EXPECT_TRUE(q->gameObject()->activeSelf());
    // ShouldSleep only reports that the queue is due to sleep; the object is switched off during
    // the next frame.
    Frame(0.125f);
    EXPECT_FALSE(q->gameObject()->activeSelf());
    mgr->EnqueueAction(Note("b"), nullptr, 6);
    // Enqueueing wakes the object at once, before a frame has run, so the next frame can already
    // process the action.
    EXPECT_TRUE(q->gameObject()->activeSelf());
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ActionQueueTest, RemovedQueuesAreReusedReset) {
    // Setting a property of an unknown id creates the queue, so no action has to be enqueued
    // first.
    mgr->SetQueueInterval(5, 2.0f);
    ActionQueue* q = mgr->FindQueue(5);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->gameObject()->name(), "ActionQueue[5]");
    EXPECT_TRUE(mgr->IsQueueActive(5));
    mgr->SetQueueMaxActionsPerTick(5, 4);
    mgr->RemoveQueue(5);
    EXPECT_EQ(q->gameObject()->name(), "ActionQueue[In-Pool]");
    EXPECT_FALSE(mgr->IsQueueActive(5));
    // A new id takes the pooled object, hence the same pointer under a new name.
    mgr->SetQueueActive(9, true);
    EXPECT_EQ(mgr->FindQueue(9), q);
    EXPECT_EQ(q->gameObject()->name(), "ActionQueue[9]");
    EXPECT_TRUE(q->Enabled());
    // The interval of 2 and the limit of 4 set under the old id must not leak into the new one;
    // both are back at their defaults.
    EXPECT_EQ(q->ProcessInterval(), 0.0f);
    EXPECT_EQ(q->MaxActionsPerTick(), 1);
}

TEST_F(ActionQueueTest, NullActionsAndUninitedQueues) {
    // An empty callback, an empty routine and a null action each return null and log their own
    // message, instead of failing later when the queue processes them.
    EXPECT_EQ(mgr->EnqueueAction(std::function<void()>{}, nullptr, 0), nullptr);
    EXPECT_EQ(mgr->EnqueueAction(engine::Routine{}, 0), nullptr);
    EXPECT_EQ(mgr->EnqueueAction(QueueActionPtr{}, 3), nullptr);
    Flush();
    EXPECT_TRUE(console.Contains("[ActionQueueManager]EnqueueAction: Try to enqueue null action. Ignoring."));
    EXPECT_TRUE(console.Contains("[ActionQueueManager]EnqueueAction: Try to enqueue null coroutine. Ignoring."));
    EXPECT_TRUE(console.Contains("EnqueueAction: Try to enqueue null action. Ignoring , Queue id is 3"));
    console.Clear();
    auto* go = engine::GameObject::Create("bare");
    // This queue was added directly and not set up through the manager, so it ignores the action
    // and its count stays at 0.
    auto* q = go->AddComponent<ActionQueue>();
    q->EnqueueAction(std::make_shared<Recorded>(&log, "x"), false);
    EXPECT_EQ(q->ActionCount(), 0);
    mgr->Init();  // second init
    Flush();
    EXPECT_TRUE(console.Contains("Trying to init more than once. Ignoring."));
}

TEST_F(ActionQueueTest, ErrorsInActionsAreContained) {
    mgr->SetQueueMaxActionsPerTick(8, 1);
    mgr->EnqueueAction([] { throw std::runtime_error("bad action"); }, nullptr, 8);
    mgr->EnqueueAction(Note("after"), nullptr, 8);
    Frame();
    Flush();
    EXPECT_TRUE(console.Contains("TickCoroutine: Error occured while processing action queue ActionQueue[8]"));
    EXPECT_TRUE(console.Contains("bad action"));
    // The failed action is gone and does not block the queue. One action is left, because the
    // limit of 1 held it back for the next frame.
    EXPECT_EQ(mgr->GetActionCount(8), 1);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
}

TEST_F(ActionQueueTest, RoutineActionsAndDelays) {
    int calls = 0;
    auto r = ActionQueueHelper::DelayCoroutine([&] { ++calls; }, 0);
    mgr->StartCoroutine(std::move(r));
    // With no delay the callback runs inside StartCoroutine, before a frame passes.
    EXPECT_EQ(calls, 1);  // on its first step
    mgr->EnqueueAction(ActionQueueHelper::DelayCoroutine([&] { log.push_back("late"); }, 2), 11);
    // Waits until the delayed routine has ended, although it could run at once by itself. A
    // routine holds the running slot like any other action.
    mgr->EnqueueAction(Note("next"), nullptr, 11);
    for (int i = 0; i < 8 && log.size() < 2; ++i) Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "next"}));
    // A missing callback is allowed: the routine waits, calls nothing and ends normally.
    auto none = ActionQueueHelper::DelayCoroutine(nullptr, 2);
    auto h = mgr->StartCoroutine(std::move(none));
    Frames(3);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(ActionQueueTest, ClearingARunningRoutineStopsIt) {
    int steps = 0;
    // The lambda's captures live in the closure object, not in the coroutine frame, so the closure
    // must outlive the routine. Keeping it in a named local does that.
    auto forever = [&]() -> engine::Routine {
        for (;;) {
            ++steps;
            co_yield nullptr;
        }
    };
    auto action = mgr->EnqueueAction(forever(), 12);
    Frames(3);
    EXPECT_GT(steps, 0);
    EXPECT_FALSE(action->IsFinished());
    // Aborting the action has to stop the routine itself. If it were merely dropped from the
    // queue, the loop would go on counting, which the comparison of steps below would show.
    mgr->ClearQueue(12, true);
    EXPECT_TRUE(action->IsFinished());
    const int at = steps;
    Frames(3);
    EXPECT_EQ(steps, at);  // stopped through the manager
    EXPECT_EQ(mgr->GetActionCount(12), 0);
    Flush();
    // The abort marked the action as finished, so the queue has no failure to report.
    EXPECT_FALSE(console.Contains("Failed to abort"));
}

}  // namespace
