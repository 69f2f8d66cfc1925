// The key-value store of strings in which the save documents live, and the
// door through which the save module reaches it.
//
// STAND-IN for the platform layer's PlayerPrefsSystem, EnginePlayerPrefs and
// Platform.SaveSystem (the next framework issue owns them): the abstract store
// with its six slots, one implementation over the engine's SQLite store, and
// PlayerPrefsDoor for the platform's store. Beyond the six slots it offers
// what safe saves need: several documents in one transaction (SetStrings),
// moving a value aside under another key (MoveString) and a prefix listing.
//
// Errors of the engine store are thrown as std::runtime_error with the
// store's message. The *Asyns reads complete before they return, faulted on
// an error; SetStringAsyns lets an error escape to the caller directly.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Task.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/PlatformServices.h"

class PlayerPrefsSystem {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    virtual ~PlayerPrefsSystem() = default;
    // The stored text, or the empty text when the key is absent.
    virtual std::string GetString(const std::string& key) = 0;
    // Stores and commits the text under the key.
    virtual void SetString(const std::string& key, const std::string& str) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    // Every pair in one transaction: all are stored or none.
    virtual void SetStrings(const Pairs& pairs) = 0;
    // Moves the value of `from` to `to` (replacing it) in one transaction.
    virtual void MoveString(const std::string& from, const std::string& to) = 0;
    virtual std::vector<std::string> KeysWithPrefix(const std::string& prefix) = 0;

    engine::Task<std::string> GetStringAsyns(const std::string& key) {
        try {
            return engine::Task<std::string>::FromResult(GetString(key));
        } catch (...) {
            return engine::Task<std::string>::FromException(std::current_exception());
        }
    }
    engine::Task<bool> HasKeyAsyns(const std::string& key) {
        try {
            return engine::Task<bool>::FromResult(HasKey(key));
        } catch (...) {
            return engine::Task<bool>::FromException(std::current_exception());
        }
    }
    engine::Task<> SetStringAsyns(const std::string& key, const std::string& str) {
        SetString(key, str);
        return engine::Task<>::CompletedTask();
    }
};

// Over an engine store (not owned). Every write is committed when it returns.
class EnginePlayerPrefs : public PlayerPrefsSystem {
public:
    explicit EnginePlayerPrefs(engine::KeyValueStore* store) : m_store(store) {}
    engine::KeyValueStore* store() const { return m_store; }

    std::string GetString(const std::string& key) override {
        auto r = Store().Get(key);
        if (!r.ok()) throw std::runtime_error(r.message());
        return r->value_or(std::string());
    }
    void SetString(const std::string& key, const std::string& str) override {
        Check(Store().Set(key, str));
    }
    bool HasKey(const std::string& key) override {
        auto r = Store().Has(key);
        if (!r.ok()) throw std::runtime_error(r.message());
        return *r;
    }
    void SetStrings(const Pairs& pairs) override {
        engine::KeyValueBatch batch;
        for (const auto& [k, v] : pairs) batch.Set(k, v);
        Check(Store().Write(batch));
    }
    void MoveString(const std::string& from, const std::string& to) override { Check(Store().Rename(from, to)); }
    std::vector<std::string> KeysWithPrefix(const std::string& prefix) override {
        auto r = Store().KeysWithPrefix(prefix);
        if (!r.ok()) throw std::runtime_error(r.message());
        return std::move(r).value();
    }

private:
    engine::KeyValueStore& Store() const {
        if (m_store == nullptr) throw std::runtime_error("no key-value store is open");
        return *m_store;
    }
    static void Check(const engine::Status& s) {
        if (!s.ok()) throw std::runtime_error(s.message());
    }
    engine::KeyValueStore* m_store;
};

// Platform.SaveSystem: the installed store, else one over the store that the
// platform services have open; null when there is none.
class PlayerPrefsDoor {
public:
    static PlayerPrefsSystem* SaveSystem() {
        State& s = Get();
        if (s.installed) return s.installed;
        engine::PlatformServices* ps = engine::PlatformServices::Current();
        engine::KeyValueStore* store = ps ? ps->store() : nullptr;
        if (store == nullptr) return nullptr;
        if (!s.platform || s.platform->store() != store) s.platform = std::make_unique<EnginePlayerPrefs>(store);
        return s.platform.get();
    }
    // Installs a store (kept by the caller); null returns to the platform's.
    static void Install(PlayerPrefsSystem* system) { Get().installed = system; }
    static void Reset() {
        Get().installed = nullptr;
        Get().platform.reset();
    }

private:
    struct State {
        PlayerPrefsSystem* installed = nullptr;
        std::unique_ptr<EnginePlayerPrefs> platform;
    };
    static State& Get() {
        static State s;
        return s;
    }
};
