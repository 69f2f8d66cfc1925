/*
 * Keeps two process-wide objects, both built on first use: the table of service slots, with
 * graphics ids and vibration bound to the engine, and the list of level-end listeners. Neither is
 * locked.
 */
#include "foundation/FoundationServices.h"

#include "engine/platform/PlatformServices.h"

namespace Quarn {
namespace {

FoundationServices Defaults() {
    FoundationServices s;
    // Asks the platform at each call, so device facts are not frozen when the defaults are built.
    s.gpuIds = [] {
        const engine::DeviceInfo& d = engine::PlatformServices::Instance().device();
        return std::pair<int32_t, int32_t>{d.gpuVendorId, d.gpuDeviceId};
    };
    s.vibrate = [](bool isLong) {
        engine::PlatformServices::Instance().vibration().Vibrate(isLong ? engine::VibrationStyle::Standard
                                                                        : engine::VibrationStyle::Short);
    };
    return s;
}

struct LevelEndListeners {
    std::vector<std::pair<const void*, std::function<void(bool)>>> list;
};
LevelEndListeners& Listeners() {
    static LevelEndListeners l;
    return l;
}

}  // namespace

FoundationServices& FoundationServices::Instance() {
    static FoundationServices s = Defaults();
    return s;
}

void FoundationServices::ResetForTests() {
    // Assigns in place, so references from Instance() stay valid.
    Instance() = Defaults();
    Listeners().list.clear();
}

void LevelEndEvent::AddListener(const void* owner, std::function<void(bool)> fn) {
    Listeners().list.emplace_back(owner, std::move(fn));
}
// Drops all entries of the owner, which serves only as a key.
void LevelEndEvent::RemoveListener(const void* owner) {
    std::erase_if(Listeners().list, [&](const auto& e) { return e.first == owner; });
}
void LevelEndEvent::BroadCast(bool isWin) {
    // Iterates a copy so listeners may add or remove entries; one removed during the broadcast is
    // still called this time.
    auto copy = Listeners().list;
    for (auto& [owner, fn] : copy) fn(isWin);
}
size_t LevelEndEvent::ListenerCount() { return Listeners().list.size(); }

}  // namespace Quarn
