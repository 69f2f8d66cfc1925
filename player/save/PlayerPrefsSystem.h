// The key-value store of strings in which the save documents live, and the
// door through which the save module reaches it. The store classes are the
// platform layer's; the door picks the installed store, else one over the
// store that the platform services have open.
#pragma once

#include <memory>

#include "engine/platform/KeyValueStore.h"
#include "engine/platform/PlatformServices.h"
#include "framework/platform/PlatformSystems.h"

using PlayerPrefsSystem = Quarn::Channel::PlayerPrefsSystem;
using EnginePlayerPrefs = Quarn::Channel::EnginePlayerPrefs;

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
        if (!s.platform || s.platformStore != store) {
            s.platform = std::make_unique<EnginePlayerPrefs>(store);
            s.platformStore = store;
        }
        return s.platform.get();
    }
    // Installs a store (kept by the caller); null returns to the platform's.
    static void Install(PlayerPrefsSystem* system) { Get().installed = system; }
    static void Reset() {
        Get().installed = nullptr;
        Get().platform.reset();
        Get().platformStore = nullptr;
    }

private:
    struct State {
        PlayerPrefsSystem* installed = nullptr;
        std::unique_ptr<EnginePlayerPrefs> platform;
        engine::KeyValueStore* platformStore = nullptr;
    };
    static State& Get() {
        static State s;
        return s;
    }
};
