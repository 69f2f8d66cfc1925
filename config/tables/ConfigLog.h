#pragma once
// Where the configuration loader writes its log lines: by default the
// foundation logger (LogUtil.Info / LogUtil.Error); tests and tools may
// install their own sink. No other code of the configuration layer logs.
#include <functional>
#include <string_view>

namespace cfg {

enum class ConfigLogLevel { Info = 0, Error = 1 };

class ConfigLog {
public:
    using Sink = std::function<void(ConfigLogLevel, std::string_view)>;

    static void Info(std::string_view text);
    static void Error(std::string_view text);

    // Replaces the sink; an empty sink restores the default (LogUtil).
    static void SetSink(Sink sink);
    static void Reset() { SetSink({}); }
};

}  // namespace cfg
