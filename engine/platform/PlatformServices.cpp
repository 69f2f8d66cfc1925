#include "engine/platform/PlatformServices.h"

namespace engine {
namespace {

std::unique_ptr<PlatformServices>& Slot() {
    static std::unique_ptr<PlatformServices> instance;
    return instance;
}

}  // namespace

PlatformServices::PlatformServices() : vibration_(std::make_unique<LogVibration>()) {}

PlatformServices& PlatformServices::Instance() {
    auto& slot = Slot();
    if (!slot) slot.reset(new PlatformServices());
    return *slot;
}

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
