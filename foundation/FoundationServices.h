// What the foundation's device, audio, web and delayed-call helpers reach of
// the libraries above it, as slots those libraries install (an unbound slot
// means "absent"): the sound slots by the sound module (SoundModule's
// InitGameModule), the vibration service by the platform (PlatformStartup),
// the settings record's vibration flag by the save data (SaveDataModule::
// Install). Nothing installs the table slots (sounds by table id, the
// high-performance graphics table) yet, so sounds by id stay silent.
// LevelEndEvent mirrors the bus's LevelEnd, which nothing sends in this game,
// so nothing bridges it; tests broadcast it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quarn {

struct FoundationServices {
    // Sound module.
    std::function<void(const std::string& clip)> playOneShot;
    std::function<void(const std::string& clip)> stopSound;
    std::function<void(const std::string& clip, float volume)> changeBgm;
    // Table module: ready once the tables are loaded.
    std::function<bool()> tablesReady;
    // The sound table's resource path of a sound id, or nothing when the table lacks it.
    std::function<std::optional<std::string>(const std::string& id)> audioResPath;
    // Whether the high-performance graphics table holds a "vendor:device" key.
    std::function<bool(const std::string& key)> gpuTableHasKey;
    // The graphics vendor and device ids of the platform (default: the engine's device facts).
    std::function<std::pair<int32_t, int32_t>()> gpuIds;
    // The settings record's vibration flag; nothing while the player or
    // settings record is not loaded.
    std::function<std::optional<bool>()> enableVibrate;
    // The platform's vibration service; unbound when there is none
    // (default: the engine's device vibration).
    std::function<void(bool isLong)> vibrate;

    static FoundationServices& Instance();
    // Back to the defaults (tests).
    static void ResetForTests();
};

// The event bus's LevelEnd event (payload isWin), for the delayed-call host.
class LevelEndEvent {
public:
    static void AddListener(const void* owner, std::function<void(bool isWin)> fn);
    static void RemoveListener(const void* owner);
    static void BroadCast(bool isWin);
    static size_t ListenerCount();
};

}  // namespace Quarn
