/*
 * Delivers platform messages to one process-wide callback, or to stderr when none is set. Both
 * functions reach the callback under one mutex.
 */
#include "engine/platform/PlatformLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace engine {
namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

PlatformLogSink& Sink() {
    static PlatformLogSink sink;
    return sink;
}

}  // namespace

void SetPlatformLogSink(PlatformLogSink sink) {
    std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

void PlatformLog(PlatformLogLevel level, std::string_view message) {
    PlatformLogSink sink;
    {
        // The sink is copied under the lock and called after its release, so a sink may itself log
        // or replace the sink without deadlocking.
        std::lock_guard lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(level, message);
        return;
    }
    const char* tag = level == PlatformLogLevel::Error ? "error" : level == PlatformLogLevel::Warning ? "warning" : "info";
    std::fprintf(stderr, "[platform] %s: %.*s\n", tag, static_cast<int>(message.size()), message.data());
}

}  // namespace engine
