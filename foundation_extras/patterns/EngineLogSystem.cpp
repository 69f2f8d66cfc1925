/*
 * Forwards each message to the engine console in the calling thread, choosing the console entry
 * kind by level. Untagged text goes through unchanged; tagged text is first joined into one line
 * by a shared helper.
 */
#include "foundation_extras/patterns/EngineLogSystem.h"

#include <string>

#include "foundation/EngineBridge.h"

namespace Quarn {

namespace {
void Write(Bridge::ConsoleEntry entry, std::string_view tag, std::string_view content) {
    std::string line;
    // The 3 covers the two brackets and the space: tag "Net" with text "up" needs 3 + 2 + 3 = 8
    // characters, "[Net] up".
    line.reserve(tag.size() + content.size() + 3);
    line += '[';
    line += tag;
    line += "] ";
    line += content;
    Bridge::ConsoleWrite(entry, line);
}
}  // namespace

void EngineLogSystem::Info(std::string_view content) { Bridge::ConsoleWrite(Bridge::ConsoleEntry::Plain, content); }
void EngineLogSystem::Info(std::string_view tag, std::string_view content) {
    Write(Bridge::ConsoleEntry::Plain, tag, content);
}
void EngineLogSystem::Warn(std::string_view content) { Bridge::ConsoleWrite(Bridge::ConsoleEntry::Warning, content); }
void EngineLogSystem::Warn(std::string_view tag, std::string_view content) {
    Write(Bridge::ConsoleEntry::Warning, tag, content);
}
void EngineLogSystem::Error(std::string_view content) { Bridge::ConsoleWrite(Bridge::ConsoleEntry::Error, content); }
void EngineLogSystem::Error(std::string_view tag, std::string_view content) {
    Write(Bridge::ConsoleEntry::Error, tag, content);
}

}  // namespace Quarn
