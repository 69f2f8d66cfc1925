/*
 * Sends each log line to the installed sink, or to LogUtil when none is set.
 */
#include "config/tables/ConfigLog.h"

#include <mutex>

#include "foundation/LogSystem.h"

namespace cfg {
namespace {

std::mutex g_mutex;
ConfigLog::Sink g_sink;

void Write(ConfigLogLevel level, std::string_view text) {
    ConfigLog::Sink sink;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock and called outside it, so a sink may itself call SetSink without
        // deadlocking on g_mutex.
        sink = g_sink;
    }
    if (sink) {
        sink(level, text);
        return;
    }
    if (level == ConfigLogLevel::Error)
        LogUtil::Error(text);
    else
        LogUtil::Info(text);
}

}  // namespace

void ConfigLog::Info(std::string_view text) { Write(ConfigLogLevel::Info, text); }
void ConfigLog::Error(std::string_view text) { Write(ConfigLogLevel::Error, text); }

void ConfigLog::SetSink(Sink sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

}  // namespace cfg
