// The engine console: plain, warning and error entries from any thread, sent to
// one replaceable sink. The default sink writes to stderr and, once a file is
// set, appends to that file as well. Engine code reports bad data and failed
// loads here; the game's logger routes its lines here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

class Log {
public:
    // Called with every entry; may be called from any thread (the console
    // serialises calls, so a sink needs no lock of its own).
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Write(LogLevel level, std::string_view text);
    // An entry whose text goes on past `consoleLength` bytes with detail for
    // the log file only (a stack trace): the default sink shows the first
    // `consoleLength` bytes on stderr and the whole text in the file; a
    // replaced sink gets the whole text.
    static void Write(LogLevel level, std::string_view text, size_t consoleLength);
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    // Replaces the sink and returns the previous one; an empty sink restores the default.
    static Sink SetSink(Sink sink);
    // The default sink: stderr plus the log file when one is open.
    static void DefaultSink(LogLevel level, std::string_view text);
    // Opens (appending, creating parent folders) the file the default sink copies to.
    // Returns false and logs a warning when the file cannot be opened. Empty path closes it.
    // The file is bounded: one already over the limit when it is opened, or
    // growing past it while written, is kept as "<path>.1" (replacing the
    // one kept before) and a new file started.
    static bool SetLogFile(const std::string& path);
    static constexpr uintmax_t kDefaultFileLimit = 4u << 20;
    // The size past which the log file is turned over (tests use a small one).
    static void SetLogFileLimit(uintmax_t bytes);
    // Entries below this level are dropped before reaching the sink (default Info).
    static void SetMinimumLevel(LogLevel level);
    // Default sink, no file, minimum level Info.
    static void ResetForTests();
};

// The calling thread's stack as text, one frame per line, innermost first,
// skipping `skipFrames` frames above the caller of this function. Symbol names
// are demangled where possible. Never throws.
std::string CaptureStackTrace(int skipFrames = 0);

// The cheap half of a stack capture: the calling thread's return addresses,
// innermost first, into `frames` (at most `max`), with no symbol lookup;
// returns how many were taken. This function's own frame is among them;
// SymbolizeStackFrames leaves it out. Never throws.
int CaptureStackFrames(void** frames, int max);
// The text CaptureStackTrace gives for frames taken by CaptureStackFrames:
// one frame a line, innermost first, from the caller of CaptureStackFrames
// on, names demangled. The costly half (symbol lookup), so do it away from
// hot paths; lines already looked up are remembered. Never throws.
std::string SymbolizeStackFrames(void* const* frames, int count);

// Collects entries in memory while alive (tests); restores the previous sink on destruction.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries() const;
    // Whether any entry of `level` (or any level when `anyLevel`) contains `needle`.
    bool Contains(std::string_view needle) const;
    bool Contains(LogLevel level, std::string_view needle) const;
    size_t Count(LogLevel level) const;
    void Clear();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    Log::Sink m_previous;
};

}  // namespace engine
