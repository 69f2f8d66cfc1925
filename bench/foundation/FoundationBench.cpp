// Speed of the foundation library's hot paths: logging from four producer
// threads, pool get and release, and the priority queue with 100,000 items.
#include <benchmark/benchmark.h>

#include <atomic>
#include <random>

#include "foundation/EngineBridge.h"
#include "foundation/LogSystem.h"
#include "foundation/ObjectPool.h"
#include "foundation/PriorityQueue.h"
#include "foundation/QuarnLogging.h"
#include "foundation/SimplePool.h"
#include "foundation/TimerMananger.h"

namespace {

// Atomic, so the console hook can count from whichever thread does the writing.
std::atomic<long> g_written{0};

// A logger without a worker: the producers' cost alone is timed; the queue is
// written to a counting console after each run.
void SetUpLogger(const benchmark::State& state, bool traces) {
    // The benchmark function runs once in every thread, but the hook, the logger and the trace
    // flag are global, so thread 0 alone sets them. The library holds all threads at the start of
    // the timed loop until each has arrived, so no producer's loop starts before this is done.
    if (state.thread_index() != 0) return;
    Quarn::Bridge::SetConsoleHook([](Quarn::Bridge::ConsoleEntry, std::string_view) { ++g_written; });
    Quarn::QuarnLogging::ResetForTests(false);
    Quarn::QuarnLogging::GlobalEnableStackTrace = traces;
}

void TearDownLogger(benchmark::State& state) {
    // The threads also wait for each other at the end of the loop, so the producers' loops are
    // over when thread 0 shuts the logger down.
    if (state.thread_index() != 0) return;
    Quarn::QuarnLogging::Instance().Shutdown();  // writes everything queued
    Quarn::QuarnLogging::GlobalEnableStackTrace = true;
    // Cleared last, because Shutdown still writes the queued lines through the hook.
    Quarn::Bridge::SetConsoleHook(nullptr);
}

void BM_LoggerFourProducers(benchmark::State& state) {
    SetUpLogger(state, false);
    for (auto _ : state) LogUtil::Info("a line of the battle log");
    // Counts this thread's lines only; the library adds up the threads.
    state.SetItemsProcessed(state.iterations());
    TearDownLogger(state);
}
// No pass runs during the loop, so the lines pile up until teardown and the fixed iteration count
// bounds the queue. Real time is used because the producers run in parallel.
BENCHMARK(BM_LoggerFourProducers)->Threads(4)->Iterations(100000)->UseRealTime();

void BM_LoggerFourProducersWithStackTraces(benchmark::State& state) {
    SetUpLogger(state, true);
    for (auto _ : state) LogUtil::Error("a line with the caller's stack");
    state.SetItemsProcessed(state.iterations());
    TearDownLogger(state);
}
BENCHMARK(BM_LoggerFourProducersWithStackTraces)->Threads(4)->Iterations(5000)->UseRealTime();

void BM_LoggerFormattedPoolMessage(benchmark::State& state) {
    SetUpLogger(state, false);
    auto& log = Quarn::QuarnLogging::Instance();
    for (auto _ : state) {
        log.PushLoggingMessageT("ObjectPool",
                                Quarn::QuarnLogging::LogItemPool().GetLogItemFromCache("{0}<{1}>: message", "Release", "T"),
                                Quarn::QuarnLogLevel::Error, false);
    }
    state.SetItemsProcessed(state.iterations());
    TearDownLogger(state);
}
BENCHMARK(BM_LoggerFormattedPoolMessage)->Threads(4)->Iterations(100000)->UseRealTime();

// The worker's side: rendering and writing one pass of 16 lines.
void BM_LoggerWorkerPass(benchmark::State& state) {
    SetUpLogger(state, false);
    auto& log = Quarn::QuarnLogging::Instance();
    auto& pool = Quarn::QuarnLogging::LogItemPool();
    for (auto _ : state) {
        state.PauseTiming();
        // Queues exactly one pass's worth of lines with the timer paused, so UpdateFrame has a
        // full pass to write and the item count below holds.
        for (int i = 0; i < Quarn::QuarnLogging::FRAME_PROCESS_COUNT_MAX; ++i)
            log.PushLoggingMessage(pool.GetLogItemFromCache("wave {0} spawned {1}", i, 12), false);
        state.ResumeTiming();
        log.UpdateFrame();
    }
    state.SetItemsProcessed(state.iterations() * Quarn::QuarnLogging::FRAME_PROCESS_COUNT_MAX);
    TearDownLogger(state);
}
BENCHMARK(BM_LoggerWorkerPass);

// One game line from one caller, traced and untraced in the same run: the
// caller's cost of a LogUtil line, with the stack a call `depth` frames below
// the benchmark loop has. The worker's writing is not timed: the queue is
// written out (pass after pass) with the timer paused every 2,048 lines.
[[gnu::noinline]] void LogAtDepth(int depth, bool error) {
    // Each level adds one stack frame: depth 0 logs from a single LogAtDepth frame, depth 24 from
    // 25 nested ones.
    if (depth > 0) {
        LogAtDepth(depth - 1, error);
        benchmark::ClobberMemory();  // keeps the frame: no tail call
        return;
    }
    if (error) {
        LogUtil::Error("a line of the battle log");
    } else {
        LogUtil::Info("a line of the battle log");
    }
}

void RunCallerLines(benchmark::State& state, bool traces) {
    SetUpLogger(state, traces);
    const int depth = static_cast<int>(state.range(0));
    auto& log = Quarn::QuarnLogging::Instance();
    int sinceDrain = 0;
    for (auto _ : state) {
        // Both the traced and the untraced runs log through Error, so the trace flag is the only
        // difference between them.
        LogAtDepth(depth, true);
        // Keeps the queue from growing with the iteration count. Lines after the last full group
        // are left for Shutdown: a run of 5,000 drains twice and leaves 904.
        if (++sinceDrain == 2048) {
            state.PauseTiming();
            while (log.UpdateFrame() > 0) {
            }
            sinceDrain = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    TearDownLogger(state);
}

void BM_LogLineUntraced(benchmark::State& state) { RunCallerLines(state, false); }
BENCHMARK(BM_LogLineUntraced)->Arg(0)->Arg(24);

void BM_LogLineTraced(benchmark::State& state) { RunCallerLines(state, true); }
BENCHMARK(BM_LogLineTraced)->Arg(0)->Arg(24);

// The worker's side of traced lines: turning 16 traces into text and writing
// them. The same call site each time, as a game's repeated lines are.
void BM_LoggerWorkerPassTraced(benchmark::State& state) {
    SetUpLogger(state, true);
    auto& log = Quarn::QuarnLogging::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        // Logging from nine nested LogAtDepth frames happens with the timer paused, so the
        // caller's share is left out.
        for (int i = 0; i < Quarn::QuarnLogging::FRAME_PROCESS_COUNT_MAX; ++i) LogAtDepth(8, false);
        state.ResumeTiming();
        log.UpdateFrame();
    }
    state.SetItemsProcessed(state.iterations() * Quarn::QuarnLogging::FRAME_PROCESS_COUNT_MAX);
    TearDownLogger(state);
}
BENCHMARK(BM_LoggerWorkerPassTraced);

struct Bullet {
    float x = 0, y = 0, speed = 0;
    int hits = 0;
};

QuarnCommon::ObjectPoolBase<Bullet>& SharedBulletPool() {
    // One pool for all threads and for both runs, so the four-thread run starts with whatever the
    // one-thread run left in it. Initialising a local static is thread-safe, so the threads may
    // race to the first call.
    static QuarnCommon::ObjectPoolBase<Bullet> pool(nullptr, [](Bullet* b) { *b = Bullet{}; });
    return pool;
}

void BM_LockedPoolGetRelease(benchmark::State& state) {
    auto& pool = SharedBulletPool();
    for (auto _ : state) {
        // Each thread holds one bullet at a time, so at most four are out at once.
        Bullet* b = pool.Get();
        benchmark::DoNotOptimize(b);
        pool.Release(b);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockedPoolGetRelease)->Threads(1)->Threads(4)->UseRealTime();

void BM_ListPoolGetRelease(benchmark::State& state) {
    for (auto _ : state) {
        auto* list = QuarnCommon::ListPool<int>::Get();
        // Adds an element so that the list does not go back empty.
        list->push_back(1);
        QuarnCommon::ListPool<int>::Release(list);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListPoolGetRelease);

void BM_StaticSimplePoolGetRelease(benchmark::State& state) {
    auto& pool = Quarn::StaticSimplePool::GetPool<Bullet>();
    for (auto _ : state) {
        auto b = pool.Get();
        benchmark::DoNotOptimize(b.get());
        // Ownership moves back to the pool here, so b must not be used after this line.
        Quarn::StaticSimplePool::Release(std::move(b));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StaticSimplePoolGetRelease);

void BM_PriorityQueuePushPop100k(benchmark::State& state) {
    constexpr int kItems = 100000;
    std::mt19937 rng(5);
    std::vector<float> priorities(kItems);
    // Priorities are steps of 0.01 from 0 to 999.99, for example 12345 becomes 123.45. Random
    // draws repeat, so the queue also has to order equal priorities. The fixed seed gives every
    // run the same input.
    for (float& p : priorities) p = static_cast<float>(rng() % 100000) * 0.01f;
    for (auto _ : state) {
        // Built anew each iteration, so growing from empty and freeing the queue are timed as
        // well.
        Quarn::PriorityQueue<uint32_t, int> q(0);
        for (uint32_t i = 0; i < kItems; ++i) q.TryAdd(priorities[i], i, static_cast<int>(i));
        float sum = 0;
        while (auto item = q.Pop()) sum += item->priority;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PriorityQueuePushPop100k)->Unit(benchmark::kMillisecond);

void BM_PriorityQueueRemoveByKey100k(benchmark::State& state) {
    constexpr int kItems = 100000;
    for (auto _ : state) {
        Quarn::PriorityQueue<uint32_t, int> q(0);
        // 7919 shares no factor with 100,000, so the products modulo kItems give every priority
        // from 0 to 99,999 exactly once, in scattered order: key 13 gets 102,947 % 100,000 =
        // 2,947. The largest product is about 792 million, which fits in 32 bits.
        for (uint32_t i = 0; i < kItems; ++i) q.TryAdd(static_cast<float>((i * 7919u) % kItems), i, 0);
        // Keys go in rising order while their priorities are scattered, so removals hit places all
        // over the queue and not just its top.
        for (uint32_t i = 0; i < kItems; ++i) q.Remove(i);
        benchmark::DoNotOptimize(q.Count());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PriorityQueueRemoveByKey100k)->Unit(benchmark::kMillisecond);

struct Ticker {
    int n = 0;
    void Tick() { ++n; }
};

void BM_TimersOneThousandRepeatingPerFrame(benchmark::State& state) {
    Quarn::TimerMananger<uint32_t> mgr;
    // Sized once and not resized afterwards: the timers are bound to the addresses of these
    // elements, which a reallocation would leave dangling.
    std::vector<Ticker> tickers(1000);
    // The intervals are one to four frames of 0.016, 250 timers each, so the work is spread
    // unevenly over the frames.
    for (uint32_t i = 0; i < tickers.size(); ++i)
        mgr.AddTimer(i, Quarn::Action::Bind(&tickers[i], &Ticker::Tick), 0.016f * static_cast<float>(1 + i % 4), 0);
    for (auto _ : state) mgr.RunTime(0.016f);
    // One item is a whole frame, not one timer.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimersOneThousandRepeatingPerFrame);

}  // namespace

BENCHMARK_MAIN();
