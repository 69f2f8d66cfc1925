/*
 * Implements string storage, the debug shortcut and vibration over the engine's services. Each
 * EnginePlayerPrefs operation first goes through Store, which finds, opens or replaces the
 * underlying store, and a failed engine status becomes an exception. The task-returning methods
 * wrap these blocking calls, so no work is left when they return.
 */
#include "framework/platform/PlatformSystems.h"

#include <stdexcept>

#include "engine/core/EngineSettings.h"
#include "engine/platform/PlatformServices.h"
#include "foundation/MotionUtil.h"

namespace Quarn::Channel {

// GetString runs right here; what it throws is kept in the task and surfaces when the task's
// result is taken.
engine::Task<std::string> PlayerPrefsSystem::GetStringAsyns(const std::string& key) {
    try {
        return engine::Task<std::string>::FromResult(GetString(key));
    } catch (...) {
        return engine::Task<std::string>::FromException(std::current_exception());
    }
}

engine::Task<bool> PlayerPrefsSystem::HasKeyAsyns(const std::string& key) {
    try {
        return engine::Task<bool>::FromResult(HasKey(key));
    } catch (...) {
        return engine::Task<bool>::FromException(std::current_exception());
    }
}

engine::Task<> PlayerPrefsSystem::SetStringAsyns(const std::string& key, const std::string& str) {
    SetString(key, str);
    return engine::Task<>::CompletedTask();
}

namespace {
void Check(const engine::Status& s) {
    if (!s.ok()) throw std::runtime_error(s.message());
}
}  // namespace

engine::KeyValueStore& EnginePlayerPrefs::Store() {
    // A store given to the constructor is used as it is; the file check and the opening below
    // apply only to the shared one.
    if (m_store) return *m_store;
    engine::PlatformServices& ps = engine::PlatformServices::Instance();
    if (ps.store() && ps.store()->FileGone()) {
        // The save file was deleted (or replaced) under the running game: its
        // writes would go nowhere. A new store is started at the path and the
        // failure reported, so the save module writes every document again.
        engine::KeyValueStoreSettings settings;
        settings.path = ps.store()->path();
        Check(ps.OpenStore(settings));
        // Thrown although the new store has opened: the read or write that led here is not carried
        // out, and the caller must repeat it.
        throw std::runtime_error("the save file " + settings.path +
                                 " was deleted or replaced while the game ran; a new one is started and every "
                                 "document is written again");
    }
    if (!ps.store()) {
        engine::KeyValueStoreSettings settings;
        settings.path = engine::EngineSettings::Instance().savePath;
        Check(ps.OpenStore(settings));
    }
    if (!ps.store()) throw std::runtime_error("no key-value store is open");
    return *ps.store();
}

std::string EnginePlayerPrefs::GetString(const std::string& key) {
    auto r = Store().Get(key);
    if (!r.ok()) throw std::runtime_error(r.message());
    // An absent key and a stored empty text look the same here; HasKey tells them apart.
    return r->value_or(std::string());
}

void EnginePlayerPrefs::SetString(const std::string& key, const std::string& str) { Check(Store().Set(key, str)); }

bool EnginePlayerPrefs::HasKey(const std::string& key) {
    auto r = Store().Has(key);
    if (!r.ok()) throw std::runtime_error(r.message());
    return *r;
}

// The pairs are gathered first and written by a single call, so one failure stands for the whole
// set. An empty list still reaches the store.
void EnginePlayerPrefs::SetStrings(const Pairs& pairs) {
    engine::KeyValueBatch batch;
    for (const auto& [k, v] : pairs) batch.Set(k, v);
    Check(Store().Write(batch));
}

void EnginePlayerPrefs::MoveString(const std::string& from, const std::string& to) { Check(Store().Rename(from, to)); }

std::vector<std::string> EnginePlayerPrefs::KeysWithPrefix(const std::string& prefix) {
    auto r = Store().KeysWithPrefix(prefix);
    if (!r.ok()) throw std::runtime_error(r.message());
    return std::move(r).value();
}

// The answer comes after the call has returned, unlike the base class's immediate one, so whatever
// the callback refers to must live that long. The lambda holds its own copy of the callback, and
// an empty one is tolerated.
void DebugShortcut::ShortcutExist(Callback cb) {
    MotionUtil::SetTimeOut([cb] { if (cb) cb(false); }, 0.2f);
}

void DebugShortcut::CreateShortcut(Callback cb) {
    MotionUtil::SetTimeOut([cb] { if (cb) cb(true); }, 0.5f);
}

void EnginePhoneVibration::Vibrate(bool isLong) {
    engine::PlatformServices::Instance().vibration().Vibrate(isLong ? engine::VibrationStyle::Standard
                                                                     : engine::VibrationStyle::Short);
}

}  // namespace Quarn::Channel
