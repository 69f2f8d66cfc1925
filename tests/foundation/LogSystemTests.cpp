// The logging front ends: LogUtil and LogSystem over the shared QuarnLogSystem,
// the silent system before LogUtil's first use, the debug-only operations
// compiled out, and producers on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "FoundationTestSupport.h"
#include "foundation/LogLineCapture.h"
#include "foundation/LogSystem.h"
#include "foundation/ObjectPool.h"

using namespace Quarn;
using namespace foundation_test;

// Outside the anonymous namespace so its name is exported into the trace. The
// log line is its last act: optimised builds would turn the call into a jump
// (and drop this frame) if the front end did not keep the caller's frame.
[[gnu::noinline]] void CallerOfTheLog() { LogUtil::Info("traced"); }
[[gnu::noinline]] void CallerOnAnotherThread() { LogUtil::Error("from a thread"); }

namespace {

class LogSystemTest : public LoggerFixture {};

TEST_F(LogSystemTest, LogUtilLinesCarryColourLevelAndTheCallersStack) {
    LogUtil::Info("hello {0}");
    LogUtil::Error("bad {x}");
    LogUtil::Info(42);
    Flush();
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].entry, ConsoleEntry::Plain);
    EXPECT_EQ(WithoutTrace(lines[0].text), "hello {0}");
    EXPECT_EQ(lines[1].entry, ConsoleEntry::Error);
    EXPECT_EQ(WithoutTrace(lines[1].text), "<color=#FF0000>bad {x}</color>");
    EXPECT_EQ(WithoutTrace(lines[2].text), "42");
    for (auto& l : lines) {
        EXPECT_NE(l.text.find("\n堆栈信息:\n"), std::string::npos);
        EXPECT_EQ(l.text.back(), '\n');
    }
}

TEST_F(LogSystemTest, TheTraceStartsAtTheFrontEndAndShowsTheCaller) {
    CallerOfTheLog();
    Flush();
    ASSERT_EQ(console.Count(), 1u);
    std::string text = console.Lines()[0].text;
    std::string trace = text.substr(text.find("堆栈信息:\n") + std::string("堆栈信息:\n").size());
    EXPECT_NE(trace.find("CallerOfTheLog"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("PushLoggingMessage"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("QuarnLogSystem"), std::string::npos) << trace;
}

// The caller's thread takes only the frames; the text is made when the line
// is written, elsewhere and later, and still names that thread's caller.
TEST_F(LogSystemTest, TheTraceTakenAtTheCallIsWrittenLaterByAnotherThread) {
    std::thread producer(CallerOnAnotherThread);
    producer.join();  // gone before its line is written
    ASSERT_EQ(QuarnLogging::Instance().QueuedCount(), 1u);
    Flush();
    ASSERT_EQ(console.Count(), 1u);
    const std::string text = console.Lines()[0].text;
    const std::string head = "<color=#FF0000>from a thread</color>\n堆栈信息:\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::string trace = text.substr(head.size());
    EXPECT_NE(trace.find("CallerOnAnotherThread"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("CaptureStack"), std::string::npos) << trace;
    EXPECT_EQ(text.back(), '\n');

    // An item holds raw frames; their text is made once, however often asked.
    LogLineCapture capture;
    CallerOfTheLog();
    auto line = capture.Lines().at(0);
    ASSERT_TRUE(line.HasTrace());
    EXPECT_GT(line.trace->FrameCount(), 3);
    const std::string& once = line.trace->Text();
    EXPECT_EQ(&once, &line.trace->Text());
    EXPECT_NE(once.find("CallerOfTheLog"), std::string::npos) << once;
}

TEST_F(LogSystemTest, AssertLogsOnlyAFalseConditionAndGoesOn) {
    LogUtil::Assert(true, "never");
    LogUtil::Assert(false, "broken");
    Flush();
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].entry, ConsoleEntry::Error);
    EXPECT_EQ(WithoutTrace(lines[0].text), "<color=#FF0000>broken</color>");
}

TEST_F(LogSystemTest, LogSystemIsSilentUntilLogUtilIsFirstUsed) {
    LogSystem::Info("a");
    LogSystem::Warn("b");
    LogSystem::Error("T", "c");
    Flush();
    EXPECT_EQ(console.Count(), 0u);
    LogUtil::system();  // first use of LogUtil
    LogSystem::Info("a");
    LogSystem::Warn("b");
    LogSystem::Error("T", "c");
    Flush();
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(WithoutTrace(lines[0].text), "a");
    EXPECT_EQ(lines[1].entry, ConsoleEntry::Warning);
    EXPECT_EQ(WithoutTrace(lines[1].text), "<color=#FFEB04>b</color>");
    EXPECT_EQ(WithoutTrace(lines[2].text), "[T]<color=#FF0000>c</color>");
}

TEST_F(LogSystemTest, ReplacingLogSystemsSystemLeavesLogUtilAlone) {
    struct Counting : DefaultLogSystem {
        int infos = 0;
        void Info(std::string_view) override { ++infos; }
    } counting;
    LogUtil::system();
    LogSystem::System(&counting);
    LogSystem::Info("to the counter");
    LogUtil::Info("to the logger");
    Flush();
    EXPECT_EQ(counting.infos, 1);
    ASSERT_EQ(console.Count(), 1u);
    EXPECT_EQ(WithoutTrace(console.Lines()[0].text), "to the logger");
    LogSystem::ResetForTests();
}

int g_costly = 0;
[[maybe_unused]] std::string Costly() {
    ++g_costly;
    return "costly";
}

TEST_F(LogSystemTest, DebugOperationsDoNotExistWithoutDebugMode) {
#ifndef DEBUG_MODE
    g_costly = 0;
    LOGUTIL_DEBUG(Costly());
    LOGUTIL_DEBUG("tag", Costly());
    LOGUTIL_DEBUG_ERROR(Costly());
    LOGSYSTEM_DEBUG(Costly());
    LOGSYSTEM_ASSERT(false, Costly());
    LOGSYSTEM_DEBUG_ERROR(Costly());
    Flush();
    EXPECT_EQ(g_costly, 0);
    EXPECT_EQ(console.Count(), 0u);
#else
    GTEST_SKIP() << "built with DEBUG_MODE";
#endif
}

// Several producers, on their own threads, log and use the locked pools at
// once with the real worker running: every line arrives, each thread's lines
// in their call order, and worker-thread lines read like main-thread ones.
TEST(LoggingConcurrencyTest, ProducersOnManyThreadsLoseNothing) {
    ConsoleCapture console;
    QuarnLogging::ResetForTests(true);
    LogSystem::ResetForTests();
    QuarnLogging::GlobalEnableStackTrace = false;
    constexpr int kThreads = 4, kEach = 600;
    std::atomic<int> pooled{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &pooled] {
            for (int i = 0; i < kEach; ++i) {
                std::string text = "t" + std::to_string(t) + " " + std::to_string(i);
                if (i % 3 == 0) {
                    LogUtil::Error(text);
                } else if (i % 3 == 1) {
                    LogSystem::Warn(text);
                } else {
                    LogUtil::Info(text);
                }
                auto* list = QuarnCommon::ListPool<int>::Get();
                list->push_back(i);
                pooled += static_cast<int>(list->size());
                QuarnCommon::ListPool<int>::Release(list);
            }
        });
    }
    for (auto& th : threads) th.join();
    QuarnLogging::Instance().Shutdown();
    QuarnLogging::GlobalEnableStackTrace = true;

    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(pooled.load(), kThreads * kEach);  // every list came back empty
    std::map<int, int> next;
    for (auto& l : lines) {
        std::string text = l.text;
        if (text.rfind("<color=#", 0) == 0) text = text.substr(15, text.size() - 15 - 8);
        int t = std::stoi(text.substr(1, text.find(' ') - 1));
        int i = std::stoi(text.substr(text.find(' ') + 1));
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
        ConsoleEntry expected = i % 3 == 0 ? ConsoleEntry::Error : i % 3 == 1 ? ConsoleEntry::Warning : ConsoleEntry::Plain;
        EXPECT_EQ(l.entry, expected);
    }
    QuarnLogging::ResetForTests(false);
    LogSystem::ResetForTests();
}

}  // namespace
