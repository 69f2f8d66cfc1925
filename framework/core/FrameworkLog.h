// Logging of the framework runtime: Info and Error through LogUtil; Console
// lines go straight to the engine console by design ("GameModeConfig is
// Null", the device facts, "Game System Module Data Table Loaded").
#pragma once

#include <string_view>

namespace FrameworkLog {
void Info(std::string_view text);
void Error(std::string_view text);
void Console(std::string_view text);
void ConsoleError(std::string_view text);
}  // namespace FrameworkLog
