// The one place where the foundation library meets the engine core: the
// console, stack capture, the shared random source and the clocks of the
// frame loop, all forwarded to engine/core.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Quarn::Bridge {

// The three kinds of entry of the engine console.
enum class ConsoleEntry { Plain, Warning, Error };

// Writes one entry to the engine console; safe from any thread.
void ConsoleWrite(ConsoleEntry entry, std::string_view text);
// The same, with the text past `consoleLength` bytes (a stack trace) kept
// for the log file: the terminal shows the first part only.
void ConsoleWrite(ConsoleEntry entry, std::string_view text, size_t consoleLength);

// Replaces where console entries go (tests capture them); an empty hook
// restores the default sink. Safe from any thread.
using ConsoleHook = std::function<void(ConsoleEntry, std::string_view)>;
void SetConsoleHook(ConsoleHook hook);

// Makes sure the console's state exists (the logger calls it before it
// starts its worker, so the console outlives the logger at exit).
void EnsureConsole();

// Captures the calling thread's stack, leaving out `skipFrames` frames above
// the caller; one frame a line.
std::string CaptureStackTrace(int skipFrames);

// The two halves of a stack capture: the raw return addresses (cheap, on the
// calling thread; this forwarding frame is among them) and, later, their text
// as CaptureStackTrace would give it (the costly symbol lookup).
int CaptureStackFrames(void** frames, int max);
std::string SymbolizeStackFrames(void* const* frames, int count);

// The engine's shared seeded random source: integers over [min, max) (an
// empty range yields min), floats over [min, max], unit floats over [0, 1].
int RandomRange(int min, int max);
float RandomRange(float min, float max);
float RandomValue();
void RandomSeed(uint64_t seed);

// Clocks of the frame loop: real seconds since the application started,
// and seconds of scaled game time.
double RealtimeSinceStartup();
float GameTime();

}  // namespace Quarn::Bridge
