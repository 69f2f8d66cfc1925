// Logging of the framework runtime.
// STAND-IN for the foundation library's LogUtil (Info / Error with a tag):
// until it is merged, lines go straight to the engine console. Replace the
// bodies in FrameworkLog.cpp with LogUtil calls then; callers do not change.
// Console() is for the few lines that go to the engine console by design
// ("GameModeConfig is Null", the device facts, ...), and stays.
#pragma once

#include <string_view>

namespace FrameworkLog {
void Info(std::string_view text);
void Error(std::string_view text);
void Console(std::string_view text);
void ConsoleError(std::string_view text);
}  // namespace FrameworkLog
