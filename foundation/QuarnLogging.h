// The process-wide threaded logger. Producers on any thread take a log item
// from the item pool, fill it and push it; one background worker writes at
// most FRAME_PROCESS_COUNT_MAX items a pass to the engine console and sleeps
// TICK_THREAD_SLEEP_TIME milliseconds between passes. At shutdown the worker
// drains the queue and is joined, so nothing queued is lost.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Math.h"
#include "foundation/CompositeFormat.h"
#include "foundation/QuarnThreadSafeQueue.h"

namespace Quarn {

enum class QuarnLogLevel : int32_t { Info = 0, Error = 1, Warning = 2 };

// Format arguments of an item; shared by the copies of one item and reused by
// the item pool for the next item with as many arguments.
using QuarnLogArgs = std::shared_ptr<std::vector<std::string>>;

// The stack trace of one log call. Capture takes only the raw return
// addresses, on the calling thread at the call; the symbol lookup that turns
// them into text waits until the line is written (on the worker), and runs
// once however many outputs or copies of the item ask.
class QuarnStackTrace {
public:
    static constexpr int kMaxFrames = 62;
    // Frames the text shows: the innermost ones, down to the frame loop at most.
    static constexpr int kShownFrames = 8;

    // The calling thread's frames.
    static std::shared_ptr<const QuarnStackTrace> Capture();

    // One frame a line, innermost first, starting at the first frame outside
    // the logger (its push operations and the log-system adapter): the
    // function's name (a module and offset where there is none), without the
    // run's load addresses; at most kShownFrames, none below the frame loop.
    const std::string& Text() const;
    int FrameCount() const { return m_count; }

    QuarnStackTrace() = default;
    QuarnStackTrace(const QuarnStackTrace&) = delete;
    QuarnStackTrace& operator=(const QuarnStackTrace&) = delete;

private:
    void* m_frames[kMaxFrames];
    int m_count = 0;
    mutable std::once_flag m_once;
    mutable std::string m_text;
};

struct QuarnLogItem {
    std::string formatStr;
    QuarnLogArgs argsArray;                         // none: the text is written literally
    engine::Color colorInfo{-1.0f, -1.0f, -1.0f, -1.0f};  // alpha -1: no colour
    std::string LogTag;                             // empty: no tag
    QuarnLogLevel LogLevel = QuarnLogLevel::Info;
    std::shared_ptr<const QuarnStackTrace> stackTrace;  // none: no trace

    static QuarnLogItem Create_Cacheable(std::string formatStr);
    template <class... A>
        requires(sizeof...(A) >= 1 && sizeof...(A) <= 3)
    static QuarnLogItem Create_Cacheable(std::string formatStr, const A&... args) {
        QuarnLogItem item = Create_Cacheable(std::move(formatStr));
        item.argsArray = std::make_shared<std::vector<std::string>>(std::vector<std::string>{ToText(args)...});
        return item;
    }
};

// Recycles log items by their argument count (0 to 3); no size limit.
class QuarnLogItemPool {
public:
    static constexpr engine::Color DefaultColor{-1.0f, -1.0f, -1.0f, -1.0f};
    static constexpr QuarnLogLevel DefaultLevel = QuarnLogLevel::Info;

    QuarnLogItem GetLogItemFromCache(std::string str);
    template <class... A>
        requires(sizeof...(A) >= 1 && sizeof...(A) <= 3)
    QuarnLogItem GetLogItemFromCache(std::string str, const A&... args) {
        constexpr size_t n = sizeof...(A);
        QuarnLogItem item;
        if (m_CacheQueue[n].TryDequeue(item) && item.argsArray && item.argsArray->size() == n) {
            item.formatStr = std::move(str);
            size_t i = 0;
            (((*item.argsArray)[i++] = ToText(args)), ...);
            Refill(item);
            return item;
        }
        return QuarnLogItem::Create_Cacheable(std::move(str), args...);
    }

    // Gives an item back for reuse; an argument array of a length other than
    // none, 1, 2 or 3 is reported on the console and the item dropped.
    void ReturnToPool(QuarnLogItem item);

    size_t CachedCount(size_t argCount) { return argCount < 4 ? m_CacheQueue[argCount].Count() : 0; }

private:
    static void Refill(QuarnLogItem& item);
    std::array<QuarnThreadSafeQueue<QuarnLogItem>, 4> m_CacheQueue;  // m_CacheQueueArg0..3
};

// One output of the logger; called only from the worker.
class IQuarnLogger {
public:
    virtual ~IQuarnLogger() = default;
    virtual void Initialize() = 0;
    virtual void Update() = 0;
    virtual void SetLoggerEnabled(bool state) = 0;
    virtual void ProcessLogItem(const QuarnLogItem& item) = 0;
};

// Renders an item into one line and writes it to the engine console.
class QuarnLoggerDefault : public IQuarnLogger {
public:
    void Initialize() override {}
    void Update() override {}
    void SetLoggerEnabled(bool) override {}
    void ProcessLogItem(const QuarnLogItem& item) override;

    // The line an item renders to (without writing it); throws
    // FormatException when its format does not match its arguments.
    static void Render(const QuarnLogItem& item, std::string& out);
    // The same line up to its stack-trace block (tag, colour, text).
    static void RenderHead(const QuarnLogItem& item, std::string& out);
    // The stack-trace block: a line break, "堆栈信息:", a line break, the
    // trace and a line break; nothing for an item without a trace.
    static void RenderTrace(const QuarnLogItem& item, std::string& out);

private:
    std::string theBuilder;
};

// Six upper-case hexadecimal digits of a colour's red, green and blue.
std::string ColorToHtmlRGB(const engine::Color& c);

// Where pushed items go instead of the logger's queue while a test holds a
// capture (LogLineCapture); called on the pushing thread.
class IQuarnLogItemSink {
public:
    virtual ~IQuarnLogItemSink() = default;
    virtual void Capture(QuarnLogItem&& item) = 0;
};

class QuarnLogging {
public:
    static constexpr int TICK_THREAD_SLEEP_TIME = 33;
    static constexpr int FRAME_PROCESS_COUNT_MAX = 16;

    // The logger, set up on first use; the set-up starts the worker.
    static QuarnLogging& Instance();
    static QuarnLogItemPool& LogItemPool();
    static std::atomic<bool> GlobalEnableStackTrace;

    ~QuarnLogging();
    QuarnLogging(const QuarnLogging&) = delete;
    QuarnLogging& operator=(const QuarnLogging&) = delete;

    void PushLoggingMessage(QuarnLogItem item, bool enableStackTrace);
    void PushLoggingMessage(QuarnLogItem item, engine::Color theColor, bool enableStackTrace);
    void PushLoggingMessage(QuarnLogItem item, engine::Color theColor, QuarnLogLevel logLevel, bool enableStackTrace);
    void PushLoggingMessage(QuarnLogItem item, QuarnLogLevel logLevel, bool enableStackTrace);
    void PushLoggingMessage(QuarnLogItem item, engine::Color theColor, QuarnLogLevel logLevel, std::string_view logTag,
                            bool enableStackTrace);

    void PushLoggingMessageT(std::string_view tag, QuarnLogItem item, bool enableStackTrace);
    void PushLoggingMessageT(std::string_view tag, QuarnLogItem item, engine::Color theColor, bool enableStackTrace);
    void PushLoggingMessageT(std::string_view tag, QuarnLogItem item, engine::Color theColor, QuarnLogLevel logLevel,
                             bool enableStackTrace);
    void PushLoggingMessageT(std::string_view tag, QuarnLogItem item, QuarnLogLevel logLevel, bool enableStackTrace);
    void PushLoggingMessageT(std::string_view tag, QuarnLogItem item, engine::Color theColor, QuarnLogLevel logLevel,
                             std::string_view logTag, bool enableStackTrace);

    // One pass of the worker: updates the outputs and writes at most
    // FRAME_PROCESS_COUNT_MAX items. Returns how many items it took. Passes
    // from different threads take turns.
    int UpdateFrame();
    // Writes every queued item now, on the calling thread, pass after pass.
    void WriteQueued();

    // Stops the worker after it has written every queued item, and joins it.
    // Items pushed afterwards are written on the pushing thread.
    void Shutdown();

    size_t QueuedCount() { return m_LogItemQueue.Count(); }
    bool HasWorker() const { return m_HasWorker; }

    // Replaces the logger with a fresh one (the old one is shut down first).
    // Without a worker the queue is written only by explicit UpdateFrame
    // calls, so tests can step passes.
    static void ResetForTests(bool startWorker);

    // The calling thread's stack (its raw frames; the logger's own frames are
    // left out of its text); nothing when the switch or the request is off.
    static std::shared_ptr<const QuarnStackTrace> CaptureTrace(bool enableStackTrace);

    // Test seam: while a sink is set, every pushed item (trace taken as
    // usual) goes to it on the pushing thread instead of the queue, so no
    // worker pass is needed. Returns the sink set before; nullptr restores
    // the queue.
    static IQuarnLogItemSink* SetItemSink(IQuarnLogItemSink* sink);

private:
    explicit QuarnLogging(bool startWorker);
    void Enqueue(QuarnLogItem& item, bool enableStackTrace);
    void WorkerLoop();
    void DrainLate();

    QuarnThreadSafeQueue<QuarnLogItem> m_LogItemQueue{QuarnThreadQueueType::Lock};
    std::vector<std::unique_ptr<IQuarnLogger>> m_QuarnLoggers;

    bool m_HasWorker = false;
    std::thread m_Worker;
    std::mutex m_StopMutex;
    std::condition_variable m_StopSignal;
    bool m_Stopping = false;
    std::mutex m_ShutdownMutex;
    std::atomic<bool> m_ShutDown{false};
    std::mutex m_LateMutex;  // serialises writes made after shutdown
    std::mutex m_PassMutex;  // one pass at a time (the outputs' builders)
    static std::atomic<IQuarnLogItemSink*> s_itemSink;
};

}  // namespace Quarn
