// STAND-IN for the engine core's console sink, stack capture, random source
// and clock (see EngineBridge.h). Replaced by forwards once engine/core lands.
#include "foundation/EngineBridge.h"

#include <execinfo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

namespace Quarn::Bridge {
namespace {

struct ConsoleState {
    std::mutex mutex;
    ConsoleHook hook;
};

ConsoleState& Console() {
    static ConsoleState state;
    return state;
}

void DefaultWrite(ConsoleEntry entry, std::string_view text) {
    const char* prefix = entry == ConsoleEntry::Error ? "[error] " : entry == ConsoleEntry::Warning ? "[warn] " : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

struct RandomState {
    std::mutex mutex;
    std::mt19937_64 engine{0x5eedu};
};

RandomState& Rng() {
    static RandomState state;
    return state;
}

const auto kStart = std::chrono::steady_clock::now();
std::atomic<double> g_realOverride{-1.0};
std::atomic<float> g_gameOverride{-1.0f};

}  // namespace

void EnsureConsole() { (void)Console(); }

void ConsoleWrite(ConsoleEntry entry, std::string_view text) {
    ConsoleState& c = Console();
    std::lock_guard lock(c.mutex);
    if (c.hook) {
        c.hook(entry, text);
    } else {
        DefaultWrite(entry, text);
    }
}

void SetConsoleHook(ConsoleHook hook) {
    ConsoleState& c = Console();
    std::lock_guard lock(c.mutex);
    c.hook = std::move(hook);
}

std::string CaptureStackTrace(int skipFrames) {
    constexpr int kMax = 64;
    void* frames[kMax];
    int n = backtrace(frames, kMax);
    char** symbols = backtrace_symbols(frames, n);
    std::string out;
    // Frame 0 is this function.
    for (int i = 1 + (skipFrames > 0 ? skipFrames : 0); i < n; ++i) {
        out += symbols ? symbols[i] : "?";
        out += '\n';
    }
    std::free(symbols);
    return out;
}

int RandomRange(int min, int max) {
    if (max <= min) return min;
    RandomState& r = Rng();
    std::lock_guard lock(r.mutex);
    std::uniform_int_distribution<int64_t> d(min, static_cast<int64_t>(max) - 1);
    return static_cast<int>(d(r.engine));
}

float RandomRange(float min, float max) {
    RandomState& r = Rng();
    std::lock_guard lock(r.mutex);
    // Closed range: a unit draw over [0, 1] scaled onto [min, max].
    double u = static_cast<double>(r.engine() >> 11) / static_cast<double>((1ull << 53) - 1);
    return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

float RandomValue() { return RandomRange(0.0f, 1.0f); }

void RandomSeed(uint64_t seed) {
    RandomState& r = Rng();
    std::lock_guard lock(r.mutex);
    r.engine.seed(seed);
}

double RealtimeSinceStartup() {
    double o = g_realOverride.load(std::memory_order_relaxed);
    if (o >= 0.0) return o;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kStart).count();
}

float GameTime() {
    float o = g_gameOverride.load(std::memory_order_relaxed);
    if (o >= 0.0f) return o;
    return static_cast<float>(RealtimeSinceStartup());
}

void SetRealtimeOverride(double seconds) { g_realOverride.store(seconds, std::memory_order_relaxed); }
void SetGameTimeOverride(float seconds) { g_gameOverride.store(seconds, std::memory_order_relaxed); }

}  // namespace Quarn::Bridge
