// The engine console and stack capture.
#include "engine/core/Log.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace engine {

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "Info";
        case LogLevel::Warning: return "Warning";
        case LogLevel::Error: return "Error";
    }
    return "?";
}

namespace {
struct LogState {
    std::recursive_mutex lock;  // a sink may log again (re-entrant on one thread)
    Log::Sink sink;
    std::ofstream file;
    std::string path;       // of the open file
    uintmax_t written = 0;  // bytes in the open file
    uintmax_t limit = Log::kDefaultFileLimit;
    size_t consoleLength = std::string_view::npos;  // of the entry being written
    LogLevel minimum = LogLevel::Info;
};
LogState& L() {
    static LogState* s = new LogState();  // never destroyed: logging works during static teardown
    return *s;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text, size_t consoleLength) {
    LogState& s = L();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    const size_t before = s.consoleLength;
    s.consoleLength = consoleLength;
    Write(level, text);
    s.consoleLength = before;
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = L();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (static_cast<int>(level) < static_cast<int>(s.minimum)) return;
    if (s.sink) {
        try {
            s.sink(level, text);
        } catch (...) {
            // A failing sink must not take the caller down.
        }
    } else {
        DefaultSink(level, text);
    }
}

namespace {
// Keeps the open file as "<path>.1" and starts a new one (lock held).
void TurnOver(LogState& s) {
    s.file.close();
    std::error_code ec;
    std::filesystem::rename(s.path, s.path + ".1", ec);
    s.file.open(s.path, std::ios::trunc);
    s.written = 0;
}
}  // namespace

void Log::DefaultSink(LogLevel level, std::string_view text) {
    LogState& s = L();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    const char* prefix = level == LogLevel::Error ? "[Error] " : level == LogLevel::Warning ? "[Warning] " : "";
    // What follows the console part (a stack trace) is for the file only.
    std::string_view shown = text.substr(0, std::min(text.size(), s.consoleLength));
    while (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(shown.size()), shown.data());
    if (s.file.is_open()) {
        s.file << prefix << text << '\n';
        s.file.flush();
        s.written += std::strlen(prefix) + text.size() + 1;
        if (s.written >= s.limit) TurnOver(s);
    }
}

Log::Sink Log::SetSink(Sink sink) {
    LogState& s = L();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    Sink previous = std::move(s.sink);
    s.sink = std::move(sink);
    return previous;
}

bool Log::SetLogFile(const std::string& path) {
    LogState& s = L();
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        if (s.file.is_open()) s.file.close();
        s.path = path;
        s.written = 0;
        if (path.empty()) return true;
        std::error_code ec;
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
        const uintmax_t size = std::filesystem::file_size(p, ec);
        if (!ec && size >= s.limit) std::filesystem::rename(p, path + ".1", ec);
        s.file.open(path, std::ios::app);
        if (s.file.is_open()) {
            std::error_code sizeError;
            const uintmax_t now = std::filesystem::file_size(p, sizeError);
            s.written = sizeError ? 0 : now;
            return true;
        }
    }
    Warning("Cannot open the log file " + path + "; logging to the console only");
    return false;
}

void Log::SetLogFileLimit(uintmax_t bytes) {
    std::lock_guard<std::recursive_mutex> guard(L().lock);
    L().limit = bytes > 0 ? bytes : kDefaultFileLimit;
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard<std::recursive_mutex> guard(L().lock);
    L().minimum = level;
}

void Log::ResetForTests() {
    LogState& s = L();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.sink = nullptr;
    if (s.file.is_open()) s.file.close();
    s.path.clear();
    s.written = 0;
    s.limit = Log::kDefaultFileLimit;
    s.minimum = LogLevel::Info;
}

namespace {

// "module(mangled+0x12) [0x...]": the part between '(' and '+' demangled.
std::string DemangledLine(const char* symbol) {
    std::string line = symbol ? symbol : "?";
    size_t open = line.find('(');
    size_t plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
        std::string mangled = line.substr(open + 1, plus - open - 1);
        int status = 0;
        char* dm = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
        if (status == 0 && dm) line = line.substr(0, open + 1) + dm + line.substr(plus);
        std::free(dm);
    }
    return line;
}

// The index of the first frame after the capturing function `mangledSelf`.
// Sanitizers may put their own frame above it, so it is looked for among the
// first frames rather than assumed to be frame 0.
int FirstFrameAfter(char** symbols, int n, const char* mangledSelf) {
    if (symbols)
        for (int i = 0; i < n && i < 4; ++i)
            if (symbols[i] && std::strstr(symbols[i], mangledSelf)) return i + 1;
    return 1;
}

// Frame lines by return address, filled as traces are turned into text. The
// program never unloads code, so an address keeps its line; bounded anyway.
struct SymbolCache {
    std::mutex lock;
    std::unordered_map<void*, std::string> lines;
};
SymbolCache& Symbols() {
    static SymbolCache* c = new SymbolCache();  // never destroyed: traces render during teardown
    return *c;
}
constexpr size_t kSymbolCacheMax = 1 << 16;

}  // namespace

std::string CaptureStackTrace(int skipFrames) {
    try {
        constexpr int kMax = 64;
        void* frames[kMax];
        int n = backtrace(frames, kMax);
        char** symbols = backtrace_symbols(frames, n);
        std::string out;
        int first = FirstFrameAfter(symbols, n, "_ZN6engine17CaptureStackTrace") + (skipFrames > 0 ? skipFrames : 0);
        for (int i = first; i < n; ++i) {
            out += DemangledLine(symbols ? symbols[i] : nullptr);
            out += '\n';
        }
        std::free(symbols);
        return out;
    } catch (...) {
        return {};
    }
}

#if (defined(__x86_64__) || defined(__aarch64__)) && defined(__linux__)
#define ENGINE_FRAME_POINTER_WALK 1
namespace {
// The highest address of the calling thread's stack, looked up once a thread.
uintptr_t StackTop() {
    thread_local uintptr_t top = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t{0};
        void* base = nullptr;
        size_t size = 0;
        uintptr_t t = pthread_attr_getstack(&attr, &base, &size) == 0 ? reinterpret_cast<uintptr_t>(base) + size : 0;
        pthread_attr_destroy(&attr);
        return t;
    }();
    return top;
}
}  // namespace
#endif

// Every target of the game is built with frame pointers (see engine/core's
// CMakeLists.txt), so the chain of saved frame pointers is walked: a few
// nanoseconds a frame where the unwinder's table lookups cost a few hundred.
// The walk reads only the stack between this frame and the thread's stack
// top, and stops at the first link that does not climb it (code built
// without frame pointers: the outermost frames of the C library or a
// prebuilt library).
#ifdef ENGINE_FRAME_POINTER_WALK
__attribute__((no_sanitize_address))
#endif
int CaptureStackFrames(void** frames, int max) {
    if (!frames || max <= 0) return 0;
#ifdef ENGINE_FRAME_POINTER_WALK
    const uintptr_t top = StackTop();
    if (top != 0) {
        int n = 0;
        // Frame 0: a return address inside this function (names it in the text).
        frames[n++] = reinterpret_cast<void*>(&CaptureStackFrames);
        auto* fp = static_cast<uintptr_t*>(__builtin_frame_address(0));
        while (n < max) {
            const uintptr_t here = reinterpret_cast<uintptr_t>(fp);
            if (here == 0 || (here & (sizeof(void*) - 1)) != 0 || here + 2 * sizeof(void*) > top) break;
            void* ret = reinterpret_cast<void*>(fp[1]);
            if (ret == nullptr) break;
            frames[n++] = ret;
            const uintptr_t next = fp[0];
            if (next <= here || next >= top) break;
            fp = reinterpret_cast<uintptr_t*>(next);
        }
        return n;
    }
#endif
    return backtrace(frames, max);
}

std::string SymbolizeStackFrames(void* const* frames, int count) {
    if (!frames || count <= 0) return {};
    try {
        SymbolCache& cache = Symbols();
        std::vector<std::string> lines(static_cast<size_t>(count));
        std::vector<void*> missing;
        {
            std::lock_guard<std::mutex> g(cache.lock);
            for (int i = 0; i < count; ++i) {
                auto it = cache.lines.find(frames[i]);
                if (it != cache.lines.end()) {
                    lines[static_cast<size_t>(i)] = it->second;
                } else {
                    missing.push_back(frames[i]);
                }
            }
        }
        if (!missing.empty()) {
            char** symbols = backtrace_symbols(missing.data(), static_cast<int>(missing.size()));
            std::lock_guard<std::mutex> g(cache.lock);
            if (cache.lines.size() + missing.size() > kSymbolCacheMax) cache.lines.clear();
            for (size_t k = 0; k < missing.size(); ++k)
                cache.lines.emplace(missing[k], DemangledLine(symbols ? symbols[k] : nullptr));
            std::free(symbols);
            for (int i = 0; i < count; ++i)
                if (lines[static_cast<size_t>(i)].empty()) lines[static_cast<size_t>(i)] = cache.lines[frames[i]];
        }
        // Leave out CaptureStackFrames itself (and a sanitizer's frame above it).
        int first = 1;
        for (int i = 0; i < count && i < 4; ++i)
            if (lines[static_cast<size_t>(i)].find("engine::CaptureStackFrames") != std::string::npos) {
                first = i + 1;
                break;
            }
        std::string out;
        for (int i = first; i < count; ++i) {
            out += lines[static_cast<size_t>(i)];
            out += '\n';
        }
        return out;
    } catch (...) {
        return {};
    }
}

struct LogCapture::Shared {
    std::mutex lock;
    std::vector<Entry> entries;
};

LogCapture::LogCapture() : m_shared(std::make_shared<Shared>()) {
    auto shared = m_shared;
    m_previous = Log::SetSink([shared](LogLevel level, std::string_view text) {
        std::lock_guard<std::mutex> g(shared->lock);
        shared->entries.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(m_previous)); }

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard<std::mutex> g(m_shared->lock);
    return m_shared->entries;
}

bool LogCapture::Contains(std::string_view needle) const {
    std::lock_guard<std::mutex> g(m_shared->lock);
    for (auto& e : m_shared->entries)
        if (e.text.find(needle) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view needle) const {
    std::lock_guard<std::mutex> g(m_shared->lock);
    for (auto& e : m_shared->entries)
        if (e.level == level && e.text.find(needle) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard<std::mutex> g(m_shared->lock);
    size_t n = 0;
    for (auto& e : m_shared->entries)
        if (e.level == level) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> g(m_shared->lock);
    m_shared->entries.clear();
}

}  // namespace engine
