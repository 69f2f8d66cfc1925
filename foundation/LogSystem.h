// The logging front ends. Game code logs through LogUtil; the facade
// Quarn::LogSystem adds warnings and can replace its own system. Both share
// one QuarnLogSystem, which queues items on the threaded logger.
//
// Debug-only operations exist only where DEBUG_MODE is defined. They are the
// macros LOGUTIL_DEBUG, LOGUTIL_DEBUG_ERROR, LOGSYSTEM_ASSERT, LOGSYSTEM_DEBUG
// and LOGSYSTEM_DEBUG_ERROR; without DEBUG_MODE they expand to nothing and
// their arguments are never evaluated.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "foundation/CompositeFormat.h"

namespace Quarn {

enum class QuarnLogLevel : int32_t;

// An empty statement the compiler must keep after a front end's call into the
// log system. Without it a caller whose last act is a log line tail-calls
// (jumps) into the logger in optimised builds, its frame is gone, and the
// stack trace no longer shows who logged.
inline void KeepCallerFrame() {
#if defined(__GNUC__) || defined(__clang__)
    asm volatile("");
#endif
}

class ILogSystem {
public:
    virtual ~ILogSystem() = default;
    virtual void Info(std::string_view content) = 0;
    virtual void Info(std::string_view tag, std::string_view content) = 0;
    virtual void Warn(std::string_view content) = 0;
    virtual void Warn(std::string_view tag, std::string_view content) = 0;
    virtual void Error(std::string_view content) = 0;
    virtual void Error(std::string_view tag, std::string_view content) = 0;
};

// Turns each message into a pooled log item (no format expansion) and pushes
// it, with a stack trace, to the threaded logger.
class QuarnLogSystem : public ILogSystem {
public:
    static constexpr engine::Color kWarningColor{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
    static constexpr engine::Color kErrorColor{1.0f, 0.0f, 0.0f, 1.0f};

    void Info(std::string_view content) override;
    void Info(std::string_view tag, std::string_view content) override;
    void Warn(std::string_view content) override;
    void Warn(std::string_view tag, std::string_view content) override;
    void Error(std::string_view content) override;
    void Error(std::string_view tag, std::string_view content) override;

private:
    static void Push(std::string_view tag, std::string_view content, engine::Color color, QuarnLogLevel level);
};

// Writes nothing.
class DefaultLogSystem : public ILogSystem {
public:
    void Info(std::string_view) override {}
    void Info(std::string_view, std::string_view) override {}
    void Warn(std::string_view) override {}
    void Warn(std::string_view, std::string_view) override {}
    void Error(std::string_view) override {}
    void Error(std::string_view, std::string_view) override {}
};

// The facade with warnings. Its system is a silent DefaultLogSystem until
// LogUtil is first used, then the shared QuarnLogSystem. Replace it only while
// the game is set up; the caller keeps ownership of a system it installs.
class LogSystem {
public:
    static ILogSystem* System();
    static void System(ILogSystem* system);

    static void Info(std::string_view content) {
        System()->Info(content);
        KeepCallerFrame();
    }
    static void Info(std::string_view tag, std::string_view content) {
        System()->Info(tag, content);
        KeepCallerFrame();
    }
    static void Warn(std::string_view content) {
        System()->Warn(content);
        KeepCallerFrame();
    }
    static void Warn(std::string_view tag, std::string_view content) {
        System()->Warn(tag, content);
        KeepCallerFrame();
    }
    static void Error(std::string_view content) {
        System()->Error(content);
        KeepCallerFrame();
    }
    static void Error(std::string_view tag, std::string_view content) {
        System()->Error(tag, content);
        KeepCallerFrame();
    }

    // Back to the state before LogUtil's first use (tests).
    static void ResetForTests();

    // Implementations behind the debug-only macros.
    static void DebugAssertImpl(bool condition, std::string_view content) {
        if (!condition) System()->Error(content);
        KeepCallerFrame();
    }
    static void DebugImpl(std::string_view content) {
        System()->Info(content);
        KeepCallerFrame();
    }
    static void DebugImpl(std::string_view tag, std::string_view content) {
        System()->Info(tag, content);
        KeepCallerFrame();
    }
    static void DebugErrorImpl(std::string_view content) {
        System()->Error(content);
        KeepCallerFrame();
    }

private:
    static std::atomic<ILogSystem*> s_system;
};

}  // namespace Quarn

// The logging front end of all game code; any thread.
class LogUtil {
public:
    static void Info(std::string_view text) {
        system()->Info(text);
        Quarn::KeepCallerFrame();
    }
    template <class T>
        requires(!std::is_convertible_v<const T&, std::string_view>)
    static void Info(const T& value) {
        system()->Info(Quarn::ToText(value));
        Quarn::KeepCallerFrame();
    }
    static void Error(std::string_view text) {
        system()->Error(text);
        Quarn::KeepCallerFrame();
    }
    // A false condition logs an error and nothing else.
    static void Assert(bool condition, std::string_view text) {
        if (!condition) system()->Error(text);
        Quarn::KeepCallerFrame();
    }

    // Implementations behind LOGUTIL_DEBUG and LOGUTIL_DEBUG_ERROR.
    static void DebugImpl(std::string_view text) {
        system()->Info(text);
        Quarn::KeepCallerFrame();
    }
    static void DebugImpl(std::string_view tag, std::string_view text) {
        std::string line;
        line.reserve(tag.size() + text.size() + 3);
        line += '[';
        line += tag;
        line += "] ";
        line += text;
        system()->Info(line);
        Quarn::KeepCallerFrame();
    }
    template <class T>
        requires(!std::is_convertible_v<const T&, std::string_view>)
    static void DebugImpl(const T& value) {
        system()->Info(Quarn::ToText(value));
        Quarn::KeepCallerFrame();
    }
    static void DebugErrorImpl(std::string_view text) {
        system()->Error(text);
        Quarn::KeepCallerFrame();
    }
    template <class T>
        requires(!std::is_convertible_v<const T&, std::string_view>)
    static void DebugErrorImpl(const T& value) {
        system()->Error(Quarn::ToText(value));
        Quarn::KeepCallerFrame();
    }

    // The shared system; the first call installs it as LogSystem's too.
    static Quarn::ILogSystem* system();
};

#ifdef DEBUG_MODE
#define LOGUTIL_DEBUG(...) ::LogUtil::DebugImpl(__VA_ARGS__)
#define LOGUTIL_DEBUG_ERROR(...) ::LogUtil::DebugErrorImpl(__VA_ARGS__)
#define LOGSYSTEM_ASSERT(condition, content) ::Quarn::LogSystem::DebugAssertImpl((condition), (content))
#define LOGSYSTEM_DEBUG(...) ::Quarn::LogSystem::DebugImpl(__VA_ARGS__)
#define LOGSYSTEM_DEBUG_ERROR(content) ::Quarn::LogSystem::DebugErrorImpl(content)
#else
#define LOGUTIL_DEBUG(...) ((void)0)
#define LOGUTIL_DEBUG_ERROR(...) ((void)0)
#define LOGSYSTEM_ASSERT(condition, content) ((void)0)
#define LOGSYSTEM_DEBUG(...) ((void)0)
#define LOGSYSTEM_DEBUG_ERROR(content) ((void)0)
#endif
