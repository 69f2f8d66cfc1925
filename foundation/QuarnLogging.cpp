/*
 * Carries log items from the pushing thread to the console. A push stamps the item with its trace,
 * colour, level and tag and hands it to Enqueue, which gives it to a sink if one is set and
 * otherwise queues it. UpdateFrame takes items off the queue, passes them to each output and
 * returns them to the pool; the worker, explicit callers and the drains all write through it under
 * one pass lock. Shutdown joins the worker before it raises the flag that makes later pushes drain
 * the queue themselves.
 */
#include "foundation/QuarnLogging.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string_view>

#include "foundation/EngineBridge.h"

namespace Quarn {

// Leaves the argument array empty, so RenderHead copies the text as it is and braces in it have no
// meaning.
QuarnLogItem QuarnLogItem::Create_Cacheable(std::string formatStr) {
    QuarnLogItem item;
    item.formatStr = std::move(formatStr);
    item.colorInfo = QuarnLogItemPool::DefaultColor;
    return item;
}

// ---- item pool ----

void QuarnLogItemPool::Refill(QuarnLogItem& item) {
    // Clears what the previous use left behind, so an old tag, level or trace cannot show up on a
    // new line. The text and the arguments are the caller's to set.
    item.colorInfo = DefaultColor;
    item.LogTag.clear();
    item.LogLevel = DefaultLevel;
    item.stackTrace.reset();
}

QuarnLogItem QuarnLogItemPool::GetLogItemFromCache(std::string str) {
    QuarnLogItem item;
    // Queue 0 receives the items returned without an argument array; when it is empty a new item
    // is made.
    if (m_CacheQueue[0].TryDequeue(item)) {
        item.formatStr = std::move(str);
        item.argsArray.reset();
        Refill(item);
        return item;
    }
    return QuarnLogItem::Create_Cacheable(std::move(str));
}

void QuarnLogItemPool::ReturnToPool(QuarnLogItem item) {
    size_t slot = 0;
    // The argument count is the queue number: an item with two arguments goes to queue 2, one
    // without an array to queue 0. There are four queues, so a count above 3 would index past the
    // end.
    if (item.argsArray) {
        size_t n = item.argsArray->size();
        if (n < 1 || n > 3) {
            Bridge::ConsoleWrite(Bridge::ConsoleEntry::Error,
                                 "[PushBackLogItem] itemToPush.argsArray.Length Unknown Exception:");
            return;
        }
        slot = n;
    }
    m_CacheQueue[slot].Enqueue(std::move(item));
}

// ---- default output ----

std::string ColorToHtmlRGB(const engine::Color& c) {
    // Out-of-range channels are clamped first, so each gives exactly two digits. For example 1,
    // 0.5, 0 becomes 255, 128, 0 and then "FF8000"; alpha is ignored.
    auto byte = [](float v) {
        float clamped = std::clamp(v, 0.0f, 1.0f);
        return static_cast<int>(std::nearbyint(clamped * 255.0f));
    };
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (float v : {c.r, c.g, c.b}) {
        int b = byte(v);
        out += hex[(b >> 4) & 15];
        out += hex[b & 15];
    }
    return out;
}

void QuarnLoggerDefault::Render(const QuarnLogItem& item, std::string& out) {
    RenderHead(item, out);
    RenderTrace(item, out);
}

void QuarnLoggerDefault::RenderTrace(const QuarnLogItem& item, std::string& out) {
    // Text() below does the costly symbol lookup on its first call, so an item without a trace
    // skips that work.
    if (!item.stackTrace) return;
    out += '\n';
    out += "堆栈信息:\n";
    out += item.stackTrace->Text();
    out += '\n';
}

// The tag stays outside the colour markup: tag "Net", pure red and text "a" give
// "[Net]<color=#FF0000>a</color>".
void QuarnLoggerDefault::RenderHead(const QuarnLogItem& item, std::string& out) {
    if (!item.LogTag.empty()) {
        out += '[';
        out += item.LogTag;
        out += ']';
    }
    // Only an alpha of exactly -1 means no colour; a fully transparent colour with alpha 0 still
    // gets its markup.
    const bool colored = item.colorInfo.a != -1.0f;
    if (colored) {
        out += "<color=#";
        out += ColorToHtmlRGB(item.colorInfo);
        out += '>';
    }
    if (item.argsArray) {
        AppendComposite(out, item.formatStr, *item.argsArray);
    } else {
        out += item.formatStr;
    }
    if (colored) out += "</color>";
}

void QuarnLoggerDefault::ProcessLogItem(const QuarnLogItem& item) {
    // The buffer is a member reused from line to line, which works only because UpdateFrame lets
    // one pass run at a time.
    theBuilder.clear();
    size_t head = 0;
    try {
        RenderHead(item, theBuilder);
        // Marks where the trace block starts, so the console call can tell the line itself from
        // what follows it.
        head = theBuilder.size();
        RenderTrace(item, theBuilder);
    } catch (const std::exception& e) {
        // Whatever was rendered before the failure stays in the buffer and is written with the
        // reason as an error. The rethrow then ends the current pass in UpdateFrame.
        theBuilder += "[QuarnLogger]输出时StringFromat异常: ";
        theBuilder += e.what();
        Bridge::ConsoleWrite(Bridge::ConsoleEntry::Error, theBuilder);
        throw;
    }
    // The trace block goes to the log file, not to the terminal: nobody reads
    // it there, and it would bury the lines themselves.
    switch (item.LogLevel) {
        case QuarnLogLevel::Info:
            Bridge::ConsoleWrite(Bridge::ConsoleEntry::Plain, theBuilder, head);
            break;
        case QuarnLogLevel::Error:
            Bridge::ConsoleWrite(Bridge::ConsoleEntry::Error, theBuilder, head);
            break;
        case QuarnLogLevel::Warning:
            Bridge::ConsoleWrite(Bridge::ConsoleEntry::Warning, theBuilder, head);
            break;
        default:
            break;  // unknown level: nothing is written
    }
}

// ---- logger ----

std::atomic<bool> QuarnLogging::GlobalEnableStackTrace{true};

namespace {

// Owns the logger, and publishes it through an atomic pointer so that Instance needs the mutex
// only while no logger is set.
struct LoggerHolder {
    std::mutex mutex;
    std::atomic<QuarnLogging*> instance{nullptr};
    std::unique_ptr<QuarnLogging> owned;
    ~LoggerHolder() {
        // Process exit: drain and join before the console goes away.
        QuarnLogging* p = instance.exchange(nullptr);
        if (p) p->Shutdown();
        owned.reset();
    }
};

LoggerHolder& Holder() {
    static LoggerHolder holder;
    return holder;
}

}  // namespace

QuarnLogItemPool& QuarnLogging::LogItemPool() {
    // Never destroyed: the logger's final drain at exit still returns items to it.
    static QuarnLogItemPool* pool = new QuarnLogItemPool();
    return *pool;
}

// Double-checked creation: the acquire load pairs with the release store below, so a thread that
// sees the pointer also sees a fully built logger.
QuarnLogging& QuarnLogging::Instance() {
    LoggerHolder& h = Holder();
    QuarnLogging* p = h.instance.load(std::memory_order_acquire);
    if (p) return *p;
    std::lock_guard lock(h.mutex);
    // Another thread may have built the logger while this one waited for the lock. The mutex
    // already gives the ordering, so a relaxed load is enough.
    p = h.instance.load(std::memory_order_relaxed);
    if (!p) {
        // Building the logger turns traces on, so a value stored in the switch before the first
        // use is overwritten.
        GlobalEnableStackTrace.store(true);
        h.owned.reset(new QuarnLogging(true));
        p = h.owned.get();
        h.instance.store(p, std::memory_order_release);
    }
    return *p;
}

// While the pointer is null, callers of Instance wait on the mutex and then get the new logger.
// References obtained earlier dangle once the old logger is destroyed, so none may be kept across
// this call.
void QuarnLogging::ResetForTests(bool startWorker) {
    LoggerHolder& h = Holder();
    std::lock_guard lock(h.mutex);
    if (h.owned) h.owned->Shutdown();
    h.instance.store(nullptr, std::memory_order_release);
    h.owned.reset();
    GlobalEnableStackTrace.store(true);
    h.owned.reset(new QuarnLogging(startWorker));
    h.instance.store(h.owned.get(), std::memory_order_release);
}

QuarnLogging::QuarnLogging(bool startWorker) {
    // The console and the item pool must exist before the worker runs and
    // must outlive the logger at exit.
    Bridge::EnsureConsole();
    (void)LogItemPool();
    m_QuarnLoggers.push_back(std::make_unique<QuarnLoggerDefault>());
    // The outputs must be complete before the thread starts, because passes walk this list without
    // a lock of its own.
    for (auto& logger : m_QuarnLoggers) logger->Initialize();
    if (startWorker) {
        m_HasWorker = true;
        m_Worker = std::thread([this] { WorkerLoop(); });
    }
}

// Destroying a thread that is still joinable ends the process, so the worker has to be joined
// first. After an earlier Shutdown this returns at once.
QuarnLogging::~QuarnLogging() { Shutdown(); }

void QuarnLogging::WriteQueued() {
    // Only a pass that takes nothing shows that the queue is empty: 40 queued items need passes of
    // 16, 16 and 8, then one of 0.
    while (UpdateFrame() > 0) {
    }
}

int QuarnLogging::UpdateFrame() {
    std::lock_guard pass(m_PassMutex);
    int taken = 0;
    try {
        for (auto& logger : m_QuarnLoggers) logger->Update();
        for (int i = 0; i < FRAME_PROCESS_COUNT_MAX; ++i) {
            QuarnLogItem item;
            if (!m_LogItemQueue.TryDequeue(item)) break;
            // Counted before the outputs run, so an item whose rendering throws still makes the
            // pass non-zero and the drain loops carry on with the items behind it.
            ++taken;
            for (auto& logger : m_QuarnLoggers) logger->ProcessLogItem(item);
            // Recycled only after each output has seen it, since the move empties the item.
            LogItemPool().ReturnToPool(std::move(item));
        }
    } catch (const std::exception& e) {
        // An exception leaving the worker's function would end the process. It is reported here
        // instead, and the items not yet taken wait for the next pass.
        Bridge::ConsoleWrite(Bridge::ConsoleEntry::Error,
                             std::string("[QuarnLogging] UpdateFrame: Log线程内部发生异常 :") + e.what());
    } catch (...) {
        Bridge::ConsoleWrite(Bridge::ConsoleEntry::Error, "[QuarnLogging] UpdateFrame: Log线程内部发生异常 :unknown");
    }
    return taken;
}

void QuarnLogging::WorkerLoop() {
    for (;;) {
        UpdateFrame();
        std::unique_lock lock(m_StopMutex);
        // Sleeps between passes but wakes at once on a stop. The predicate is checked under the
        // lock before waiting, so a stop signalled during the pass above is not missed.
        if (m_StopSignal.wait_for(lock, std::chrono::milliseconds(TICK_THREAD_SLEEP_TIME), [this] { return m_Stopping; })) {
            break;
        }
    }
    // Stopping: write what is still queued, pass after pass, without pausing.
    while (UpdateFrame() > 0) {
    }
}

// A second caller waits for the first to finish and then returns. It must not be called from the
// worker, which cannot join itself.
void QuarnLogging::Shutdown() {
    std::lock_guard once(m_ShutdownMutex);
    if (m_ShutDown.load()) return;
    {
        std::lock_guard lock(m_StopMutex);
        // Set under the mutex the worker waits with; otherwise the notification could fall between
        // its check and its sleep and be lost until the timeout.
        m_Stopping = true;
    }
    m_StopSignal.notify_all();
    if (m_Worker.joinable()) m_Worker.join();
    // Raised only after the join, then followed by a fence and a drain. Enqueue mirrors this by
    // queueing, fencing and then reading the flag, so for an item pushed during shutdown either
    // this drain finds it or its producer sees the flag and writes it.
    m_ShutDown.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    DrainLate();
}

void QuarnLogging::DrainLate() {
    // This mutex and the pass mutex are not recursive, so an output must not push a log item from
    // inside a pass run here.
    std::lock_guard lock(m_LateMutex);
    while (UpdateFrame() > 0) {
    }
}

std::atomic<IQuarnLogItemSink*> QuarnLogging::s_itemSink{nullptr};

// The sink is borrowed, not owned: it has to stay alive for as long as it is set.
IQuarnLogItemSink* QuarnLogging::SetItemSink(IQuarnLogItemSink* sink) { return s_itemSink.exchange(sink); }

void QuarnLogging::Enqueue(QuarnLogItem& item, bool enableStackTrace) {
    if (IQuarnLogItemSink* sink = s_itemSink.load(std::memory_order_acquire)) {
        // Returns before the queue and the shutdown flag are looked at, so a captured item is
        // never written by a pass.
        sink->Capture(std::move(item));
        return;
    }
    m_LogItemQueue.Enqueue(std::move(item));
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_ShutDown.load(std::memory_order_seq_cst)) DrainLate();
}

// ---- stack traces ----

namespace {

// One frame of the platform's text ("/path/module(Function(args)+0x1a)
// [0x55d3...]") as the log keeps it: the function alone, or the module's
// name and offset for a frame without a symbol. The run's load addresses
// change every start (ASLR) and say nothing to a reader.
std::string ShortFrame(std::string_view line) {
    const size_t open = line.find('(');
    // The last ')' is used because argument lists hold parentheses too: "/bin/app(Foo(int)+0x1a)"
    // gives the inner part "Foo(int)+0x1a".
    const size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        const size_t bracket = line.find(" [0x");
        return std::string(line.substr(0, bracket));
    }
    std::string_view inner = line.substr(open + 1, close - open - 1);
    // The offset follows the last '+'; an earlier one may belong to the name, as in "operator+(A,
    // B)+0x1a".
    const size_t plus = inner.rfind('+');
    std::string_view name = plus == std::string_view::npos ? inner : inner.substr(0, plus);
    if (!name.empty()) return std::string(name);
    // No symbol: "/bin/app(+0x1a)" becomes "app+0x1a".
    std::string_view module = line.substr(0, open);
    if (const size_t slash = module.rfind('/'); slash != std::string_view::npos) module.remove_prefix(slash + 1);
    return std::string(module) + (plus == std::string_view::npos ? std::string() : std::string(inner.substr(plus)));
}

std::string ShortTrace(std::string_view trace) {
    std::string out;
    int frames = 0;
    size_t pos = 0;
    while (pos < trace.size() && frames < QuarnStackTrace::kShownFrames) {
        size_t end = trace.find('\n', pos);
        if (end == std::string_view::npos) end = trace.size();
        const std::string frame = ShortFrame(trace.substr(pos, end - pos));
        pos = end + 1;
        // Blank lines do not use up the limit on shown frames.
        if (frame.empty()) continue;
        out += frame;
        out += '\n';
        ++frames;
        // Below the frame loop there is only the program's start.
        if (frame.rfind("engine::App::Run(", 0) == 0) break;
    }
    return out;
}

}  // namespace

std::shared_ptr<const QuarnStackTrace> QuarnStackTrace::Capture() {
    auto trace = std::make_shared<QuarnStackTrace>();
    // The object is filled before it is shared as const, so other threads only read the frames.
    trace->m_count = Bridge::CaptureStackFrames(trace->m_frames, kMaxFrames);
    return trace;
}

const std::string& QuarnStackTrace::Text() const {
    // Outputs asking at the same time wait for a single lookup; afterwards the text no longer
    // changes, and the returned reference lives as long as the trace.
    std::call_once(m_once, [this] {
        // Leaves out the logger's own frames (the capture, the push operation
        // and the log system adapter), found by name so inlining cannot shift them.
        std::string trace = Bridge::SymbolizeStackFrames(m_frames, m_count);
        static constexpr std::string_view kInternal[] = {"Quarn::Bridge::", "engine::CaptureStack",
                                                         "Quarn::QuarnStackTrace::", "Quarn::QuarnLogging::",
                                                         "Quarn::QuarnLogSystem::"};
        size_t pos = 0;
        while (pos < trace.size()) {
            size_t end = trace.find('\n', pos);
            if (end == std::string::npos) end = trace.size();
            std::string_view line(trace.data() + pos, end - pos);
            bool internal = false;
            for (std::string_view k : kInternal) internal = internal || line.find(k) != std::string_view::npos;
            // Only the leading run of logger frames is dropped. A matching frame further out, past
            // the first foreign one, stays.
            if (!internal) break;
            pos = end + 1;
        }
        // When the last line has no newline and is dropped, pos ends one past the size, and substr
        // would throw without the clamp.
        m_text = ShortTrace(std::string_view(trace).substr(std::min(pos, trace.size())));
    });
    return m_text;
}

std::shared_ptr<const QuarnStackTrace> QuarnLogging::CaptureTrace(bool enableStackTrace) {
    // Both the caller's request and the global switch must be on. Must run on the pushing thread,
    // since the worker's stack would say nothing about the caller.
    if (!enableStackTrace || !GlobalEnableStackTrace.load(std::memory_order_relaxed)) return nullptr;
    return QuarnStackTrace::Capture();
}

// The overloads here and below differ only in which fields they overwrite; a field without a
// parameter keeps what the item already carries. The trace is always replaced, even by nothing.
void QuarnLogging::PushLoggingMessage(QuarnLogItem item, bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    Enqueue(item, enableStackTrace);
}
void QuarnLogging::PushLoggingMessage(QuarnLogItem item, engine::Color theColor, bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    item.colorInfo = theColor;
    Enqueue(item, enableStackTrace);
}
void QuarnLogging::PushLoggingMessage(QuarnLogItem item, engine::Color theColor, QuarnLogLevel logLevel,
                                      bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    item.colorInfo = theColor;
    item.LogLevel = logLevel;
    Enqueue(item, enableStackTrace);
}
void QuarnLogging::PushLoggingMessage(QuarnLogItem item, QuarnLogLevel logLevel, bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    item.LogLevel = logLevel;
    Enqueue(item, enableStackTrace);
}
void QuarnLogging::PushLoggingMessage(QuarnLogItem item, engine::Color theColor, QuarnLogLevel logLevel,
                                      std::string_view logTag, bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    item.colorInfo = theColor;
    item.LogLevel = logLevel;
    // Copied, because the view need only last for this call while the item may be written later on
    // another thread.
    item.LogTag = std::string(logTag);
    Enqueue(item, enableStackTrace);
}

void QuarnLogging::PushLoggingMessageT(std::string_view tag, QuarnLogItem item, bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    item.LogTag = std::string(tag);
    Enqueue(item, enableStackTrace);
}
void QuarnLogging::PushLoggingMessageT(std::string_view tag, QuarnLogItem item, engine::Color theColor,
                                       bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    item.LogTag = std::string(tag);
    item.colorInfo = theColor;
    Enqueue(item, enableStackTrace);
}
void QuarnLogging::PushLoggingMessageT(std::string_view tag, QuarnLogItem item, engine::Color theColor,
                                       QuarnLogLevel logLevel, bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    item.LogTag = std::string(tag);
    item.colorInfo = theColor;
    item.LogLevel = logLevel;
    Enqueue(item, enableStackTrace);
}
void QuarnLogging::PushLoggingMessageT(std::string_view tag, QuarnLogItem item, QuarnLogLevel logLevel,
                                       bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    item.LogTag = std::string(tag);
    item.LogLevel = logLevel;
    Enqueue(item, enableStackTrace);
}
// The first tag is ignored even when logTag is empty; the line then has no tag at all.
void QuarnLogging::PushLoggingMessageT(std::string_view, QuarnLogItem item, engine::Color theColor,
                                       QuarnLogLevel logLevel, std::string_view logTag, bool enableStackTrace) {
    item.stackTrace = CaptureTrace(enableStackTrace);
    item.LogTag = std::string(logTag);  // replaces the leading tag
    item.colorInfo = theColor;
    item.LogLevel = logLevel;
    Enqueue(item, enableStackTrace);
}

}  // namespace Quarn
