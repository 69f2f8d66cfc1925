// Forwards the foundation library's engine needs to engine/core.
#include "foundation/EngineBridge.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace Quarn::Bridge {
namespace {

// Plain has no case of its own and goes out as Info.
engine::LogLevel ToEngine(ConsoleEntry entry) {
    switch (entry) {
        case ConsoleEntry::Warning: return engine::LogLevel::Warning;
        case ConsoleEntry::Error: return engine::LogLevel::Error;
        default: return engine::LogLevel::Info;
    }
}

// Levels other than Warning and Error reach the hook as Plain.
ConsoleEntry FromEngine(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Warning: return ConsoleEntry::Warning;
        case engine::LogLevel::Error: return ConsoleEntry::Error;
        default: return ConsoleEntry::Plain;
    }
}

}  // namespace

// The engine console lives to the end of the process.
void EnsureConsole() {}

void ConsoleWrite(ConsoleEntry entry, std::string_view text) { engine::Log::Write(ToEngine(entry), text); }
void ConsoleWrite(ConsoleEntry entry, std::string_view text, size_t consoleLength) {
    engine::Log::Write(ToEngine(entry), text, consoleLength);
}

void SetConsoleHook(ConsoleHook hook) {
    // An empty hook must not be wrapped below: the lambda would count as a set sink and throw
    // std::bad_function_call at the first entry.
    if (!hook) {
        engine::Log::SetSink(nullptr);
        return;
    }
    // The sink owns the moved hook, so whatever the hook captured lives as long as the sink.
    engine::Log::SetSink([hook = std::move(hook)](engine::LogLevel level, std::string_view text) {
        hook(FromEngine(level), text);
    });
}

// One more frame than asked: this forwarding function.
std::string CaptureStackTrace(int skipFrames) { return engine::CaptureStackTrace(skipFrames + 1); }

// Takes no skip count, so the caller has to allow for the leading frames itself.
int CaptureStackFrames(void** frames, int max) { return engine::CaptureStackFrames(frames, max); }
std::string SymbolizeStackFrames(void* const* frames, int count) { return engine::SymbolizeStackFrames(frames, count); }

// The argument types pick the overload, and with it whether max is excluded; one int mixed with
// one float is ambiguous and does not compile.
int RandomRange(int min, int max) { return engine::Random::Instance().Range(min, max); }
float RandomRange(float min, float max) { return engine::Random::Instance().Range(min, max); }
float RandomValue() { return engine::Random::Instance().value(); }
void RandomSeed(uint64_t seed) { engine::Random::InitState(seed); }

// Stays a double because a float at 131072 seconds can only step by 1/64 second.
double RealtimeSinceStartup() { return engine::Time::realtimeSinceStartupAsDouble(); }
float GameTime() { return engine::Time::time(); }

}  // namespace Quarn::Bridge
