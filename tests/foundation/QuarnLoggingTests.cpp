// The threaded logger: line rendering, passes of 16, the item pool, format
// failures, the stack-trace switch, the queue modes and shutdown draining.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "FoundationTestSupport.h"
#include "foundation/QuarnLogging.h"
#include "foundation/QuarnThreadSafeQueue.h"

using namespace Quarn;
using namespace foundation_test;

// A deep call chain, outside the anonymous namespace so its name is exported
// into the trace.
[[gnu::noinline]] void LogFromDepth(int depth) {
    // Each level adds a stack frame: a depth of 20 gives 21 frames of this function, and the
    // innermost one pushes the item with its trace requested.
    if (depth > 0) {
        LogFromDepth(depth - 1);
        asm volatile("");  // keeps the call from becoming a jump
        return;
    }
    QuarnLogging::Instance().PushLoggingMessage(QuarnLogItem::Create_Cacheable("deep"), true);
}

namespace {

// One input item and the console line expected from it. When written is false, entry and text are
// not looked at.
struct RenderCase {
    const char* name;
    QuarnLogItem item;
    bool written;
    ConsoleEntry entry;
    std::string text;
};

// Builds an item without format arguments. The default colour produces no colour markup, so a case
// names only what it is about.
QuarnLogItem Item(std::string fmt, std::string tag = {}, engine::Color c = QuarnLogItemPool::DefaultColor,
                  QuarnLogLevel level = QuarnLogLevel::Info) {
    QuarnLogItem i = QuarnLogItem::Create_Cacheable(std::move(fmt));
    i.LogTag = std::move(tag);
    i.colorInfo = c;
    i.LogLevel = level;
    return i;
}

class LoggingTest : public LoggerFixture {};

TEST_F(LoggingTest, RendersEachItemIntoOneConsoleEntry) {
    // 235 and 4 are EB and 04 in hexadecimal, which gives the FFEB04 expected below.
    const engine::Color warn{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
    const engine::Color red{1.0f, 0.0f, 0.0f, 1.0f};
    // In the clamping case 2.0 is cut to 1 and becomes FF, 0.5 * 255 = 127.5 rounds up to 128,
    // which is 80, and -1 is raised to 0. A colour whose alpha is -1 is left out altogether.
    std::vector<RenderCase> cases = {
        {"plain", Item("x"), true, ConsoleEntry::Plain, "x"},
        {"tag", Item("x", "T"), true, ConsoleEntry::Plain, "[T]x"},
        {"empty tag is no tag", Item("x", ""), true, ConsoleEntry::Plain, "x"},
        {"warning colour", Item("x", "", warn, QuarnLogLevel::Warning), true, ConsoleEntry::Warning,
         "<color=#FFEB04>x</color>"},
        {"error colour with tag", Item("x", "T", red, QuarnLogLevel::Error), true, ConsoleEntry::Error,
         "[T]<color=#FF0000>x</color>"},
        {"alpha -1 means no colour", Item("x", "", {1.0f, 0.5f, 0.0f, -1.0f}), true, ConsoleEntry::Plain, "x"},
        {"colour clamped and rounded", Item("x", "", {2.0f, 0.5f, -1.0f, 1.0f}), true, ConsoleEntry::Plain,
         "<color=#FF8000>x</color>"},
        {"format arguments", QuarnLogItem::Create_Cacheable("{0}<{1}>: 要释放的实例为null。操作已被忽略。", "Release", "Foo"),
         true, ConsoleEntry::Plain, "Release<Foo>: 要释放的实例为null。操作已被忽略。"},
        {"braces without arguments are literal", Item("{0} and {x}"), true, ConsoleEntry::Plain, "{0} and {x}"},
        {"unknown level writes nothing", Item("x", "", QuarnLogItemPool::DefaultColor, static_cast<QuarnLogLevel>(3)),
         false, ConsoleEntry::Plain, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The console keeps lines from earlier cases, so it is cleared for the count of one to
        // refer to this case alone.
        console.Clear();
        QuarnLogging::Instance().PushLoggingMessage(c.item, false);
        Flush();
        auto lines = console.Lines();
        if (!c.written) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].entry, c.entry);
        EXPECT_EQ(lines[0].text, c.text);
    }
}

TEST_F(LoggingTest, UnknownLevelStillReturnsItsArgumentsToThePool) {
    auto& pool = QuarnLogging::LogItemPool();
    QuarnLogItem item = pool.GetLogItemFromCache("{0}{1}", 1, 2);
    // Counted while the item still holds its two-argument array, so the array's return must raise
    // the number by exactly one, even though the unknown level writes nothing.
    size_t before = pool.CachedCount(2);
    item.LogLevel = static_cast<QuarnLogLevel>(3);
    QuarnLogging::Instance().PushLoggingMessage(item, false);
    Flush();
    EXPECT_EQ(pool.CachedCount(2), before + 1);
    EXPECT_EQ(console.Count(), 0u);
}

TEST_F(LoggingTest, FortyItemsAreWrittenInPassesOfSixteenInPushOrder) {
    // Nothing is written during these pushes. The pass sizes can be counted only because the test
    // itself runs each pass through UpdateFrame.
    for (int i = 0; i < 40; ++i) {
        QuarnLogging::Instance().PushLoggingMessage(QuarnLogging::LogItemPool().GetLogItemFromCache("line {0}", i), false);
    }
    std::vector<size_t> perPass;
    size_t seen = 0;
    while (QuarnLogging::Instance().QueuedCount() > 0) {
        QuarnLogging::Instance().UpdateFrame();
        // The console count is cumulative, so the lines of this pass are the difference to the
        // count before it: 16, 16 and then the remaining 8.
        perPass.push_back(console.Count() - seen);
        seen = console.Count();
    }
    EXPECT_EQ(perPass, (std::vector<size_t>{16, 16, 8}));
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)].text, "line " + std::to_string(i));
}

TEST_F(LoggingTest, StackTraceBlockFollowsTheTextAndTheSwitchAffectsOnlyLaterItems) {
    QuarnLogging::Instance().PushLoggingMessage(Item("before"), true);
    // The switch is read when an item is pushed. "before" keeps its trace although the switch goes
    // off before it is written, and "after" stays without one although the switch is on again by
    // the flush.
    QuarnLogging::GlobalEnableStackTrace = false;
    QuarnLogging::Instance().PushLoggingMessage(Item("after"), true);
    // Back on before the last push, so "unrequested" lacks a trace because of its own false
    // argument. The flag is static and would otherwise stay off for later tests.
    QuarnLogging::GlobalEnableStackTrace = true;
    QuarnLogging::Instance().PushLoggingMessage(Item("unrequested"), false);
    Flush();
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string head = "before\n堆栈信息:\n";
    EXPECT_EQ(lines[0].text.substr(0, head.size()), head);
    // The + 1 accounts for the closing newline, so at least one character of real trace has to
    // follow the heading.
    EXPECT_GT(lines[0].text.size(), head.size() + 1);
    EXPECT_EQ(lines[0].text.back(), '\n');
    EXPECT_EQ(lines[1].text, "after");
    EXPECT_EQ(lines[2].text, "unrequested");
}

// The trace the log keeps is short and reads the same in every run (function
// names, no load addresses or module paths).
TEST_F(LoggingTest, TheTraceIsShortAndFreeOfLoadAddresses) {
    // The deep chain offers plenty of frames, so the limit on trace lines is really put to use.
    LogFromDepth(20);
    Flush();
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = "deep\n堆栈信息:\n";
    ASSERT_EQ(lines[0].text.substr(0, head.size()), head);
    const std::string trace = lines[0].text.substr(head.size());
    EXPECT_EQ(trace.find("[0x"), std::string::npos) << trace;
    EXPECT_EQ(trace.find('/'), std::string::npos) << trace;
    EXPECT_LE(std::count(trace.begin(), trace.end(), '\n'), QuarnStackTrace::kShownFrames + 1) << trace;
    EXPECT_NE(trace.find("LogFromDepth"), std::string::npos) << trace;
}

TEST_F(LoggingTest, PoolReusesTheArgumentArrayOfTheSameCount) {
    auto& pool = QuarnLogging::LogItemPool();
    QuarnLogItem first = pool.GetLogItemFromCache("{0}-{1}", "a", "b");
    first.LogTag = "old";
    first.LogLevel = QuarnLogLevel::Error;
    // The address is kept to recognise the same array when the pool hands it out again.
    std::vector<std::string>* array = first.argsArray.get();
    pool.ReturnToPool(first);
    // The two-argument array is reused with its strings overwritten. Tag, level and colour must
    // come back as defaults, or "old" and Error would leak into an unrelated message.
    QuarnLogItem second = pool.GetLogItemFromCache("{0}+{1}", 7, 8);
    EXPECT_EQ(second.argsArray.get(), array);
    EXPECT_EQ(*second.argsArray, (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(second.formatStr, "{0}+{1}");
    EXPECT_TRUE(second.LogTag.empty());
    EXPECT_EQ(second.LogLevel, QuarnLogLevel::Info);
    EXPECT_EQ(second.colorInfo.a, -1.0f);
    // A one-argument request does not take the two-argument array.
    QuarnLogItem third = pool.GetLogItemFromCache("{0}", 1);
    EXPECT_NE(third.argsArray.get(), array);
}

TEST_F(LoggingTest, ReturningAnArrayOfUnknownLengthIsReportedAtOnceAndDropped) {
    QuarnLogItem item = Item("x");
    // Four arguments is a length the pool does not store, so the array is reported and not kept.
    item.argsArray = std::make_shared<std::vector<std::string>>(4, "v");
    QuarnLogging::LogItemPool().ReturnToPool(item);
    // Read without a flush: this report goes straight to the console and does not pass through the
    // queue.
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].entry, ConsoleEntry::Error);
    EXPECT_EQ(lines[0].text, "[PushBackLogItem] itemToPush.argsArray.Length Unknown Exception:");
}

TEST_F(LoggingTest, FormatFailureSkipsTheRestOfThePassButNotLaterItems) {
    auto& pool = QuarnLogging::LogItemPool();
    QuarnLogging::Instance().PushLoggingMessage(pool.GetLogItemFromCache("ok {0}", 1), false);
    // Index {1} with a single argument cannot be filled in, so formatting this item fails.
    QuarnLogging::Instance().PushLoggingMessage(pool.GetLogItemFromCache("bad {1}", 1), false);
    QuarnLogging::Instance().PushLoggingMessage(pool.GetLogItemFromCache("later {0}", 2), false);
    QuarnLogging::Instance().UpdateFrame();
    auto lines = console.Lines();
    // The three lines are the good item, the format error and the report of the broken-off pass.
    // "later 2" has not been touched and is still queued, so the next pass writes it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "ok 1");
    EXPECT_EQ(lines[1].entry, ConsoleEntry::Error);
    EXPECT_EQ(lines[1].text.rfind("bad [QuarnLogger]输出时StringFromat异常: ", 0), 0u) << lines[1].text;
    EXPECT_EQ(lines[2].text.rfind("[QuarnLogging] UpdateFrame: Log线程内部发生异常 :", 0), 0u) << lines[2].text;
    EXPECT_EQ(QuarnLogging::Instance().QueuedCount(), 1u);
    QuarnLogging::Instance().UpdateFrame();
    EXPECT_EQ(console.Lines().back().text, "later 2");
}

TEST_F(LoggingTest, PushFormsSetOnlyTheFieldsTheyGive) {
    auto& log = QuarnLogging::Instance();
    const engine::Color red{1, 0, 0, 1};
    log.PushLoggingMessageT("A", Item("1"), QuarnLogLevel::Warning, false);
    // Two tags are given, and the later one, "B", replaces "A".
    log.PushLoggingMessageT("A", Item("2"), red, QuarnLogLevel::Error, "B", false);
    // This form passes no tag, so the item's own tag is kept.
    log.PushLoggingMessage(Item("3", "keep"), false);
    // Only the colour is given, so the level stays Info and the line is a plain entry.
    log.PushLoggingMessage(Item("4"), red, false);
    Flush();
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].entry, ConsoleEntry::Warning);
    EXPECT_EQ(lines[0].text, "[A]1");
    EXPECT_EQ(lines[1].entry, ConsoleEntry::Error);
    EXPECT_EQ(lines[1].text, "[B]<color=#FF0000>2</color>");
    EXPECT_EQ(lines[2].text, "[keep]3");
    EXPECT_EQ(lines[3].entry, ConsoleEntry::Plain);
    EXPECT_EQ(lines[3].text, "<color=#FF0000>4</color>");
}

TEST(QuarnThreadSafeQueueTest, EveryModeIsFirstInFirstOut) {
    for (auto mode : {QuarnThreadQueueType::Lock, QuarnThreadQueueType::SpinLock, QuarnThreadQueueType::ConcurrentQueue}) {
        SCOPED_TRACE(static_cast<int>(mode));
        QuarnThreadSafeQueue<int> q(mode);
        // Starts at a nonzero value so that a failed dequeue visibly resets it to 0.
        int out = 42;
        EXPECT_FALSE(q.TryDequeue(out));
        EXPECT_EQ(out, 0);  // the empty value
        for (int i = 1; i <= 3; ++i) q.Enqueue(i);
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(q.TryDequeue(out));
            EXPECT_EQ(out, i);
        }
        EXPECT_FALSE(q.TryDequeue(out));
        q.Enqueue(9);  // the spin flag was released on the empty path
        ASSERT_TRUE(q.TryDequeue(out));
        EXPECT_EQ(out, 9);
    }
    // A mode outside the enumeration stores nothing: the enqueued 1 is lost, and the dequeue fails
    // with the empty value.
    QuarnThreadSafeQueue<int> none(static_cast<QuarnThreadQueueType>(7));
    none.Enqueue(1);
    int out = 5;
    EXPECT_FALSE(none.TryDequeue(out));
    EXPECT_EQ(out, 0);
}

TEST(QuarnThreadSafeQueueTest, SpinModeLosesNothingUnderContention) {
    QuarnThreadSafeQueue<int> q(QuarnThreadQueueType::SpinLock);
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> threads;
    // Only the enqueues compete. Draining starts after the joins, and just the total of 4 * 2000 =
    // 8000 is checked, as the threads' items may interleave in any order.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&] {
        for (int i = 0; i < kEach; ++i) q.Enqueue(i);
    });
    for (auto& t : threads) t.join();
    int n = 0, v = 0;
    while (q.TryDequeue(v)) ++n;
    EXPECT_EQ(n, kThreads * kEach);
}

// With the real worker: shutdown writes everything still queued and joins.
TEST(QuarnLoggingWorkerTest, ShutdownDrainsTheQueueBeforeJoining) {
    // This test does not use the logger fixture, so it sets up its own capture and chooses the
    // worker itself.
    ConsoleCapture console;
    QuarnLogging::ResetForTests(true);
    ASSERT_TRUE(QuarnLogging::Instance().HasWorker());
    for (int i = 0; i < 100; ++i) {
        QuarnLogging::Instance().PushLoggingMessage(QuarnLogging::LogItemPool().GetLogItemFromCache("n{0}", i), false);
    }
    // Shutdown returns only after the worker has written the queue and ended, so the console is
    // complete without a flush.
    QuarnLogging::Instance().Shutdown();
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)].text, "n" + std::to_string(i));
    // After shutdown a push is written on the pushing thread.
    QuarnLogging::Instance().PushLoggingMessage(QuarnLogItem::Create_Cacheable("late"), false);
    EXPECT_EQ(console.Lines().back().text, "late");
    // Puts the logger back into its form without a worker, since the instance is shared with later
    // tests.
    QuarnLogging::ResetForTests(false);
}

}  // namespace
