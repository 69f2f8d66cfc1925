#include "framework/core/FrameworkLog.h"

#include "engine/core/Log.h"

void FrameworkLog::Info(std::string_view text) { engine::Log::Info(text); }
void FrameworkLog::Error(std::string_view text) { engine::Log::Error(text); }
void FrameworkLog::Console(std::string_view text) { engine::Log::Info(text); }
void FrameworkLog::ConsoleError(std::string_view text) { engine::Log::Error(text); }
