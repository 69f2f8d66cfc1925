// The device and channel services the platform hands out: the key-value
// store of strings, the safe area, the home-screen shortcut, the common-use
// entry and vibration. Main thread only; answers that can come at once are
// given before the call returns.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Task.h"

namespace engine {
class KeyValueStore;
}

namespace Quarn::Channel {

// The key-value store in which the save documents live.
class PlayerPrefsSystem {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    virtual ~PlayerPrefsSystem() = default;

    // The stored text, or the empty text when the key is absent (never null).
    virtual std::string GetString(const std::string& key) = 0;
    // Stores the text, replacing any earlier value; committed when it returns.
    virtual void SetString(const std::string& key, const std::string& str) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    // Beyond the six slots, for safe saves: several documents in one
    // transaction, moving a value aside, listing keys by prefix.
    virtual void SetStrings(const Pairs& pairs) = 0;
    virtual void MoveString(const std::string& from, const std::string& to) = 0;
    virtual std::vector<std::string> KeysWithPrefix(const std::string& prefix) = 0;

    // Complete before they return; an error faults the task.
    engine::Task<std::string> GetStringAsyns(const std::string& key);
    engine::Task<bool> HasKeyAsyns(const std::string& key);
    // SetString at once; an error escapes to the caller directly.
    engine::Task<> SetStringAsyns(const std::string& key, const std::string& str);
};

// Over the engine's SQLite store: the one the platform services have open,
// opened at the engine settings' save path on first use when none is.
// Errors of the store are thrown as std::runtime_error with its message.
class EnginePlayerPrefs : public PlayerPrefsSystem {
public:
    // Null: the platform services' store.
    explicit EnginePlayerPrefs(engine::KeyValueStore* store = nullptr) : m_store(store) {}
    std::string GetString(const std::string& key) override;
    void SetString(const std::string& key, const std::string& str) override;
    bool HasKey(const std::string& key) override;
    void SetStrings(const Pairs& pairs) override;
    void MoveString(const std::string& from, const std::string& to) override;
    std::vector<std::string> KeysWithPrefix(const std::string& prefix) override;

private:
    engine::KeyValueStore& Store();
    engine::KeyValueStore* m_store;
};

// A rectangle in screen units normalised to 0..1, x from the left, y from the bottom.
struct SafeRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SafeRect&) const = default;
};

class SafeAreaSystem {
public:
    virtual ~SafeAreaSystem() = default;
    virtual SafeRect GetSafeArea() = 0;
    // No menu button: an empty rectangle at the top-right corner.
    virtual SafeRect GetMenuButtonBoundingClientRect() { return {1, 1, 0, 0}; }
};

// The top 5 % kept clear; the menu button the top-right tenth.
class EngineSafeArea : public SafeAreaSystem {
public:
    SafeRect GetSafeArea() override { return {0.0f, -0.05f, 1.0f, 1.0f}; }
    SafeRect GetMenuButtonBoundingClientRect() override { return {0.9f, 0.9f, 0.1f, 0.1f}; }
};

// Not supported: every answer at once.
class ShortcutSystem {
public:
    using Callback = std::function<void(bool)>;
    virtual ~ShortcutSystem() = default;
    virtual void IsSupport(Callback cb) { if (cb) cb(false); }
    virtual void ShortcutExist(Callback cb) { if (cb) cb(true); }
    virtual void CreateShortcut(Callback cb) { if (cb) cb(false); }
};

// Supported; "not there yet" after 0.2 s and "created" after 0.5 s of unscaled time.
class DebugShortcut : public ShortcutSystem {
public:
    void IsSupport(Callback cb) override { if (cb) cb(true); }
    void ShortcutExist(Callback cb) override;
    void CreateShortcut(Callback cb) override;
};

class CommonUseSystem {
public:
    using Callback = std::function<void(bool)>;
    virtual ~CommonUseSystem() = default;
    virtual void IsSupport(Callback cb) { if (cb) cb(false); }
    virtual void CommonUseExist(Callback cb) { if (cb) cb(true); }
    virtual void CreateCommonUse(Callback cb) { if (cb) cb(false); }
};

class VibrationSystem {
public:
    virtual ~VibrationSystem() = default;
    virtual void Vibrate(bool isLong) = 0;
};

// The device's standard vibration, or a short 40 ms pulse.
class EnginePhoneVibration : public VibrationSystem {
public:
    void Vibrate(bool isLong) override;
};

}  // namespace Quarn::Channel
