#pragma once
// Where the configuration loader writes its log lines.
//
// Stand-in for the foundation logger (LogUtil): until that logger exists
// the lines go to a replaceable sink, by default standard error. When it
// lands, install a sink that forwards to LogUtil.Info / LogUtil.Error; no
// other code of the configuration layer logs by itself.
#include <functional>
#include <string_view>

namespace cfg {

enum class ConfigLogLevel { Info = 0, Error = 1 };

class ConfigLog {
public:
    using Sink = std::function<void(ConfigLogLevel, std::string_view)>;

    static void Info(std::string_view text);
    static void Error(std::string_view text);

    // Replaces the sink; an empty sink restores the default (standard error).
    static void SetSink(Sink sink);
    static void Reset() { SetSink({}); }
};

}  // namespace cfg
