// Where the platform services report what they do not return to a caller
// (a launch that failed after the fork, a vibration on a desktop).
//
// Stand-in for the engine's log sink: until the platform layer forwards to
// engine/core's log, messages go to a replaceable callback (stderr by default).
#pragma once

#include <functional>
#include <string_view>

namespace engine {

enum class PlatformLogLevel { Info, Warning, Error };

using PlatformLogSink = std::function<void(PlatformLogLevel, std::string_view)>;

// Replaces the sink; an empty function restores the stderr default.
void SetPlatformLogSink(PlatformLogSink sink);
void PlatformLog(PlatformLogLevel level, std::string_view message);

}  // namespace engine
