/*
 * Passes log calls to the threaded logger as pooled items and chooses the system behind the
 * LogSystem facade. A null facade pointer stands for the silent system, until the first LogUtil
 * call installs the shared one. The flag and mutex make that installation happen once, whichever
 * thread comes first.
 */
#include "foundation/LogSystem.h"

#include <mutex>

#include "foundation/QuarnLogging.h"

namespace Quarn {
namespace {

DefaultLogSystem& SilentSystem() {
    static DefaultLogSystem s;
    return s;
}

QuarnLogSystem& SharedSystem() {
    static QuarnLogSystem s;
    return s;
}

std::atomic<bool> g_logUtilSetUp{false};
std::mutex g_setUpMutex;

}  // namespace

void QuarnLogSystem::Push(std::string_view tag, std::string_view content, engine::Color color, QuarnLogLevel level) {
    // The item gets its own string, since the caller's view may be gone by the time the queued
    // item is written.
    QuarnLogItem item = QuarnLogging::LogItemPool().GetLogItemFromCache(std::string(content));
    QuarnLogging::Instance().PushLoggingMessage(std::move(item), color, level, tag, true);
}

std::atomic<ILogSystem*> LogSystem::s_system{nullptr};

ILogSystem* LogSystem::System() {
    ILogSystem* s = s_system.load(std::memory_order_acquire);
    return s ? s : &SilentSystem();
}

void LogSystem::System(ILogSystem* system) { s_system.store(system, std::memory_order_release); }

// The flag must be cleared along with the pointer; otherwise the next LogUtil call would skip the
// installation and leave the facade silent.
void LogSystem::ResetForTests() {
    std::lock_guard lock(g_setUpMutex);
    g_logUtilSetUp.store(false, std::memory_order_release);
    s_system.store(nullptr, std::memory_order_release);
}

void QuarnLogSystem::Info(std::string_view content) { Push({}, content, QuarnLogItemPool::DefaultColor, QuarnLogLevel::Info); }
void QuarnLogSystem::Info(std::string_view tag, std::string_view content) {
    Push(tag, content, QuarnLogItemPool::DefaultColor, QuarnLogLevel::Info);
}
void QuarnLogSystem::Warn(std::string_view content) { Push({}, content, kWarningColor, QuarnLogLevel::Warning); }
void QuarnLogSystem::Warn(std::string_view tag, std::string_view content) {
    Push(tag, content, kWarningColor, QuarnLogLevel::Warning);
}
void QuarnLogSystem::Error(std::string_view content) { Push({}, content, kErrorColor, QuarnLogLevel::Error); }
void QuarnLogSystem::Error(std::string_view tag, std::string_view content) {
    Push(tag, content, kErrorColor, QuarnLogLevel::Error);
}

}  // namespace Quarn

// Returns the shared system even if the facade has been given another. The first call overwrites a
// system installed on the facade earlier; one installed afterwards stays.
Quarn::ILogSystem* LogUtil::system() {
    using namespace Quarn;
    if (!g_logUtilSetUp.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_setUpMutex);
        // Checked again because another thread may have finished the set-up while this one waited
        // for the mutex.
        if (!g_logUtilSetUp.load(std::memory_order_relaxed)) {
            LogSystem::System(&SharedSystem());
            g_logUtilSetUp.store(true, std::memory_order_release);
        }
    }
    return &SharedSystem();
}
