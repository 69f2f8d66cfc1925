/*
 * The base class drops requests while disabled and counts the others before handing them to the
 * backend's Play, which here writes a log line.
 */
#include "engine/platform/Vibration.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {

void Vibration::Vibrate(VibrationStyle style) {
    if (!enabled_) return;
    ++played_;
    Play(style);
}

void LogVibration::Play(VibrationStyle style) {
    Log::Info(style == VibrationStyle::Standard ? std::string("vibrate: standard")
                                                : "vibrate: short (" + std::to_string(kShortVibrationMs) + " ms)");
}

}  // namespace engine
