#include "engine/platform/PlatformServices.h"

#include "engine/core/Engine.h"

namespace engine {
namespace {

std::unique_ptr<PlatformServices>& Slot() {
    static std::unique_ptr<PlatformServices> instance;
    return instance;
}

}  // namespace

PlatformServices::PlatformServices() : vibration_(std::make_unique<LogVibration>()) {}

// Systems and reset hooks outlive engine resets, so they are added once per
// process and look the instance up when they run.
static void RegisterWithEngine() {
    if (Engine::HasSystem(PlatformServices::kHttpSystemName)) return;
    // After the input systems (order 0), before the frame's scripts: HTTP
    // callbacks run where the game's per-frame code can react in the same frame.
    Engine::AddSystem(FramePhase::Input, PlatformServices::kHttpSystemName, [] {
        if (PlatformServices* services = PlatformServices::Current()) services->Update();
    }, 100);
    Engine::AddResetHook("platform", [] { PlatformServices::ResetInstance(); });
}

PlatformServices& PlatformServices::Instance() {
    auto& slot = Slot();
    if (!slot) {
        slot.reset(new PlatformServices());
        RegisterWithEngine();
    }
    return *slot;
}

PlatformServices* PlatformServices::Current() { return Slot().get(); }

void PlatformServices::ResetInstance() { Slot().reset(); }

Status PlatformServices::OpenStore(KeyValueStoreSettings settings) {
    store_.reset();  // one connection per file at a time from this process
    auto opened = KeyValueStore::Open(std::move(settings));
    if (!opened.ok()) return opened.status();
    store_ = std::move(opened).value();
    return Status::Ok();
}

const DeviceInfo& PlatformServices::device() {
    if (!device_) device_ = ReadDeviceInfo();
    return *device_;
}

}  // namespace engine
