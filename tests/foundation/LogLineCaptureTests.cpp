// The capture of logged lines at the call: no worker pass, the lines as the
// worker renders them, nesting, format failures and several producers.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "FoundationTestSupport.h"
#include "foundation/LogLineCapture.h"
#include "foundation/LogSystem.h"

using namespace Quarn;
using namespace foundation_test;

// Outside the anonymous namespace so their names are exported into traces.
[[gnu::noinline]] void CapturedCaller() { LogUtil::Error("captured {0}"); }

namespace {

// A logger that has no worker at all: nothing is written unless a pass is run.
class LogLineCaptureTest : public LoggerFixture {};

// Four lines take four routes into the logger, and the capture must hold them in call order. The
// fixture runs no worker, so whatever the capture returns was recorded during the calls
// themselves.
TEST_F(LogLineCaptureTest, LinesAreThereAtTheCallWithNoWorkerPass) {
    ASSERT_FALSE(QuarnLogging::Instance().HasWorker());
    LogLineCapture capture;
    CapturedCaller();
    LogUtil::Info(42);
    LogSystem::Warn("W", "careful");
    // The arguments are put into the pattern by the capture, so this reads as Get<Bullet>. The
    // final false asks for no stack trace, which makes this the one row below without one.
    QuarnLogging::Instance().PushLoggingMessageT(
        "ObjectPool", QuarnLogging::LogItemPool().GetLogItemFromCache("{0}<{1}>: 对象池为空", "Get", "Bullet"),
        QuarnLogLevel::Error, false);

    EXPECT_EQ(QuarnLogging::Instance().QueuedCount(), 0u) << "captured, not queued";
    EXPECT_EQ(console.Count(), 0u);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u);
    // text is the bare message, while head adds the tag and colour the worker would print. The
    // colour comes from the front ends: the direct push is also an Error, yet its head has no
    // colour. "captured {0}" keeps its braces because a front-end message is not treated as a
    // pattern.
    struct Want {
        QuarnLogLevel level;
        std::string tag, text, head;
        bool trace;
    } want[] = {
        {QuarnLogLevel::Error, "", "captured {0}", "<color=#FF0000>captured {0}</color>", true},
        {QuarnLogLevel::Info, "", "42", "42", true},
        {QuarnLogLevel::Warning, "W", "careful", "[W]<color=#FFEB04>careful</color>", true},
        {QuarnLogLevel::Error, "ObjectPool", "Get<Bullet>: 对象池为空", "[ObjectPool]Get<Bullet>: 对象池为空", false},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].level, want[i].level);
        EXPECT_EQ(lines[i].tag, want[i].tag);
        EXPECT_EQ(lines[i].text, want[i].text);
        EXPECT_EQ(lines[i].head, want[i].head);
        EXPECT_EQ(lines[i].HasTrace(), want[i].trace);
    }
    // The trace must reach the calling function but leave out the logger's own frames.
    const std::string trace = lines[0].TraceText();
    EXPECT_NE(trace.find("CapturedCaller"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("QuarnLogSystem"), std::string::npos) << trace;

    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"captured {0}", "42", "careful", "Get<Bullet>: 对象池为空"}));
    // HasError needs both the Error level and a matching part of the text: the pool message
    // matches by its ending, while "careful" fails because it is a Warning. Contains without a
    // level accepts the Info line "42".
    EXPECT_TRUE(capture.HasError("对象池为空"));
    EXPECT_FALSE(capture.HasError("careful"));
    EXPECT_TRUE(capture.Contains(QuarnLogLevel::Warning, "careful"));
    EXPECT_TRUE(capture.Contains("42"));
    EXPECT_EQ(capture.Count(QuarnLogLevel::Error), 2u);
    capture.Clear();
    EXPECT_EQ(capture.Count(), 0u);
}

// The same items captured and written by a worker pass give the same entries.
TEST_F(LogLineCaptureTest, ACapturedLineReadsAsTheWorkerWritesIt) {
    auto logSome = [] {
        LogUtil::Error("bad {x}");
        LogSystem::Info("T", "plain");
        QuarnLogging::Instance().PushLoggingMessage(QuarnLogging::LogItemPool().GetLogItemFromCache("wave {0}", 3),
                                                    QuarnLogLevel::Warning, true);
    };
    std::vector<LogLineCapture::Line> captured;
    {
        // The capture must end before logSome runs again, or the second set would be captured too
        // and Flush would have nothing to write. The lines are copied out first and are still used
        // after the capture is gone.
        LogLineCapture capture;
        logSome();
        captured = capture.Lines();
    }
    logSome();
    Flush();
    auto written = console.Lines();
    ASSERT_EQ(captured.size(), 3u);
    ASSERT_EQ(written.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The two runs are separate calls with traces of their own, so equality is checked on the
        // part before the trace.
        EXPECT_EQ(captured[i].head, WithoutTrace(written[i].text));
        const std::string full = captured[i].Full();
        const std::string block = captured[i].head + "\n堆栈信息:\n";
        EXPECT_EQ(full.substr(0, block.size()), block);
        EXPECT_EQ(full.back(), '\n');
    }
    // Without traces the whole entry is the same text.
    QuarnLogging::GlobalEnableStackTrace = false;
    console.Clear();
    // With the global switch off, even LogUtil::Error, which otherwise carries a trace, yields an
    // entry that is just its head.
    LogLineCapture capture;
    LogUtil::Error("bad {x}");
    EXPECT_FALSE(capture.Lines()[0].HasTrace());
    EXPECT_EQ(capture.Lines()[0].Full(), "<color=#FF0000>bad {x}</color>");
}

TEST_F(LogLineCaptureTest, CapturesNestAndAFormatFailureReadsAsTheWorkersErrorLine) {
    std::string failure;
    // No capture exists yet, so this line waits in the queue. Starting the outer capture writes it
    // to the console without a Flush.
    LogUtil::Error("before the capture");
    {
        LogLineCapture outer;
        // What was queued before is written out, not captured.
        EXPECT_EQ(outer.Count(), 0u);
        ASSERT_EQ(console.Count(), 1u);
        EXPECT_EQ(WithoutTrace(console.Lines()[0].text), "<color=#FF0000>before the capture</color>");
        console.Clear();
        {
            // The innermost capture takes the line. The outer one must end up with two lines,
            // neither of them "inner".
            LogLineCapture inner;
            LogUtil::Info("inner");
            EXPECT_EQ(inner.Texts(), std::vector<std::string>{"inner"});
        }
        LogUtil::Info("outer");
        // The pattern needs two arguments and gets one. The failure does not reach the caller as
        // an exception; it becomes an Error line in place of the message.
        QuarnLogging::Instance().PushLoggingMessage(QuarnLogging::LogItemPool().GetLogItemFromCache("ok {0} bad {1}", 1),
                                                    false);
        auto lines = outer.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "outer");
        EXPECT_EQ(lines[1].level, QuarnLogLevel::Error);
        EXPECT_NE(lines[1].head.find("[QuarnLogger]输出时StringFromat异常: "), std::string::npos) << lines[1].head;
        failure = lines[1].head;
    }
    // The worker writes the same failure line.
    QuarnLogging::Instance().PushLoggingMessage(QuarnLogging::LogItemPool().GetLogItemFromCache("ok {0} bad {1}", 1), false);
    Flush();
    ASSERT_GE(console.Count(), 1u);
    // The item was pushed without a trace, so the whole entry can be compared directly with the
    // captured head.
    EXPECT_EQ(console.Lines()[0].text, failure);
    console.Clear();
    // No capture left: lines go to the queue again.
    LogUtil::Info("queued");
    EXPECT_EQ(QuarnLogging::Instance().QueuedCount(), 1u);
    Flush();
    ASSERT_EQ(console.Count(), 1u);
    EXPECT_EQ(WithoutTrace(console.Lines()[0].text), "queued");
}

// The capture is created on the test's thread but must also receive lines logged by other threads.
TEST_F(LogLineCaptureTest, ProducersOnManyThreadsAreAllCapturedInTheirOrder) {
    LogLineCapture capture;
    constexpr int kThreads = 4, kEach = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) LogUtil::Error(std::to_string(t) + " " + std::to_string(i));
        });
    // Joining first ensures that all 600 lines have been logged before they are read.
    for (auto& th : threads) th.join();
    auto texts = capture.Texts();
    ASSERT_EQ(texts.size(), static_cast<size_t>(kThreads * kEach));
    // A missing key starts at 0, so a thread's first line must be number 0. Threads may interleave
    // freely, but a lost, repeated or reordered line breaks that thread's count.
    std::map<int, int> next;
    for (const std::string& text : texts) {
        int t = std::stoi(text.substr(0, text.find(' ')));
        int i = std::stoi(text.substr(text.find(' ') + 1));
        EXPECT_EQ(i, next[t]) << "thread " << t;
        // Continuing from the number just seen means one gap is reported once, not again for the
        // lines after it.
        next[t] = i + 1;
    }
}

}  // namespace
