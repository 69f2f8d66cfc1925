// The engine console and stack capture.
#include "engine/core/Log.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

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
    LogLevel minimum = LogLevel::Info;
};
LogState& L() {
    static LogState* s = new LogState();  // never destroyed: logging works during static teardown
    return *s;
}
}  // namespace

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

void Log::DefaultSink(LogLevel level, std::string_view text) {
    LogState& s = L();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    const char* prefix = level == LogLevel::Error ? "[Error] " : level == LogLevel::Warning ? "[Warning] " : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    if (s.file.is_open()) {
        s.file << prefix << text << '\n';
        s.file.flush();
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
        if (path.empty()) return true;
        std::error_code ec;
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
        s.file.open(path, std::ios::app);
        if (s.file.is_open()) return true;
    }
    Warning("Cannot open the log file " + path + "; logging to the console only");
    return false;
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
    s.minimum = LogLevel::Info;
}

std::string CaptureStackTrace(int skipFrames) {
    try {
        constexpr int kMax = 64;
        void* frames[kMax];
        int n = backtrace(frames, kMax);
        char** symbols = backtrace_symbols(frames, n);
        std::string out;
        // Skip this function. Sanitizers may put their own frame above it, so look
        // for it among the first frames rather than assume it is frame 0.
        int self = 0;
        if (symbols)
            for (int i = 0; i < n && i < 4; ++i)
                if (std::strstr(symbols[i], "_ZN6engine17CaptureStackTrace")) {
                    self = i;
                    break;
                }
        int first = self + 1 + (skipFrames > 0 ? skipFrames : 0);
        for (int i = first; i < n; ++i) {
            std::string line = symbols ? symbols[i] : "?";
            // "module(mangled+0x12) [0x...]": demangle the part between '(' and '+'.
            size_t open = line.find('(');
            size_t plus = line.find('+', open == std::string::npos ? 0 : open);
            if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
                std::string mangled = line.substr(open + 1, plus - open - 1);
                int status = 0;
                char* dm = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
                if (status == 0 && dm) line = line.substr(0, open + 1) + dm + line.substr(plus);
                std::free(dm);
            }
            out += line;
            out += '\n';
        }
        std::free(symbols);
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
