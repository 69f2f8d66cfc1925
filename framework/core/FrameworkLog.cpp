/*
 * Forwards Info and Error to LogUtil, while the two console functions bypass it and differ only in
 * the entry kind they hand to the bridge.
 */
#include "framework/core/FrameworkLog.h"

#include "foundation/EngineBridge.h"
#include "foundation/LogSystem.h"

void FrameworkLog::Info(std::string_view text) { LogUtil::Info(text); }
void FrameworkLog::Error(std::string_view text) { LogUtil::Error(text); }
void FrameworkLog::Console(std::string_view text) {
    Quarn::Bridge::ConsoleWrite(Quarn::Bridge::ConsoleEntry::Plain, text);
}
void FrameworkLog::ConsoleError(std::string_view text) {
    Quarn::Bridge::ConsoleWrite(Quarn::Bridge::ConsoleEntry::Error, text);
}
