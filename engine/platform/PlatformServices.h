// The one door to the device services for the layers above: the save store,
// HTTP, device facts, vibration, safe area and opening addresses. A process
// has one instance (static Instance), which tests reset.
//
// The app opens the store with the save path of its settings (--save) at
// start-up. Creating the instance registers the engine system
// "platform.http" in the Input phase of every frame, which runs Update()
// (HTTP completions), and a reset hook, so engine::ResetForTests() also
// resets the platform services.
#pragma once

#include <memory>
#include <optional>

#include "engine/platform/DeviceInfo.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/SafeArea.h"
#include "engine/platform/Status.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/Vibration.h"

namespace engine {

class PlatformServices {
public:
    static PlatformServices& Instance();
    // Drops the instance (pending HTTP requests without callbacks, the store
    // closed); the next Instance() starts clean.
    static void ResetInstance();
    // The instance if one exists, else null (never creates one).
    static PlatformServices* Current();

    static constexpr const char* kHttpSystemName = "platform.http";

    // Opens the save store; replaces (closes) a store opened earlier. On
    // failure no store is open and the error is returned.
    Status OpenStore(KeyValueStoreSettings settings);
    // The open store, or null before OpenStore succeeded.
    KeyValueStore* store() { return store_.get(); }
    void CloseStore() { store_.reset(); }

    HttpClient& http() { return http_; }
    Vibration& vibration() { return *vibration_; }
    SafeArea& safeArea() { return safeArea_; }
    UrlOpener& urlOpener() { return urlOpener_; }
    // Read from the system on first use.
    const DeviceInfo& device();

    // Headless runs (tests, --headless): addresses are logged, not opened.
    void SetHeadless(bool headless) { urlOpener_.SetLaunchEnabled(!headless); }

    // Per-frame work on the main thread: HTTP completions. Run by the frame
    // loop's system; a driver without the engine loop may call it itself.
    void Update() { http_.Poll(0); }

private:
    PlatformServices();

    std::unique_ptr<KeyValueStore> store_;
    HttpClient http_;
    std::unique_ptr<Vibration> vibration_;
    SafeArea safeArea_;
    UrlOpener urlOpener_;
    std::optional<DeviceInfo> device_;
};

}  // namespace engine
