// The platform object: the game's only door to the device and the channel.
// Platform::InitPlatform creates the one platform of the process for the
// channel configuration's platform type (1 or 2: debug, 3: test, 80:
// Osprindle, anything else: none) and initialises it; the ready callback runs
// before InitPlatform returns, and never when no platform exists.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/Singleton.h"
#include "framework/platform/AdAdapters.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/platform/PlatformSystems.h"

namespace Quarn::Channel {

class Platform : public Quarn::InstanceClass<Platform> {
public:
    ~Platform() override = default;

    bool inited() const { return m_inited; }
    void SetInited(bool v) { m_inited = v; }

    virtual E_PlatformType Type() const = 0;
    virtual RewardAdAdapter* RewardAd() = 0;
    virtual InsertAdAdapter* InsertAd() = 0;
    virtual bool IsTest() const = 0;
    // The channel record's guid, or the empty text.
    virtual std::string UserGUID() const;
    // The application's version text.
    virtual std::string version() const { return "1.0.0"; }
    virtual void ExitGame();
    virtual void RestartGame() {}
    // Sets inited, then calls onComplete (when given) at once.
    virtual void Init(const std::function<void()>& onComplete) {
        m_inited = true;
        if (onComplete) onComplete();
    }
    virtual CommonUseSystem* CommonUse() { return nullptr; }
    virtual PlayerPrefsSystem* SaveSystem() = 0;
    virtual SafeAreaSystem* SafeArea() = 0;
    virtual ShortcutSystem* Shortcut() = 0;
    virtual VibrationSystem* Vibration() = 0;

    static void InitPlatform(const std::function<void()>& onComplete);
    // The platform InitPlatform created (owned here for the process).
    static Platform* Current() { return Quarn::InstanceClass<Platform>::Instance(); }
    // Tests: drop the platform and its services.
    static void ResetForTests();

private:
    bool m_inited = false;
};

// The services every platform of this build shares.
struct PlatformParts {
    std::unique_ptr<RewardAdAdapter> rewardAd;
    std::unique_ptr<InsertAdAdapter> insertAd;
    std::unique_ptr<PlayerPrefsSystem> saveSystem;
    std::unique_ptr<ShortcutSystem> shortcut;
    std::unique_ptr<SafeAreaSystem> safeArea;
    std::unique_ptr<VibrationSystem> vibration;
};

// The services are made before the Platform base publishes the platform.
class PlatformWithParts : public Platform {
public:
    RewardAdAdapter* RewardAd() override { return m_parts.rewardAd.get(); }
    InsertAdAdapter* InsertAd() override { return m_parts.insertAd.get(); }
    PlayerPrefsSystem* SaveSystem() override { return m_parts.saveSystem.get(); }
    SafeAreaSystem* SafeArea() override { return m_parts.safeArea.get(); }
    ShortcutSystem* Shortcut() override { return m_parts.shortcut.get(); }
    VibrationSystem* Vibration() override { return m_parts.vibration.get(); }

protected:
    explicit PlatformWithParts(PlatformParts parts) : m_parts(std::move(parts)) {}

private:
    PlatformParts m_parts;
};

class DebugPlatform : public PlatformWithParts {
public:
    DebugPlatform();
    E_PlatformType Type() const override { return E_PlatformType::Debug; }
    bool IsTest() const override { return true; }
};

class TestPlatform : public PlatformWithParts {
public:
    TestPlatform();
    E_PlatformType Type() const override { return E_PlatformType::Test; }
    bool IsTest() const override { return true; }
};

// The desktop player's build: the debug advertisement page (no network
// exists here), no test mode, so the developer console needs its code.
class DesktopPlatform : public PlatformWithParts {
public:
    DesktopPlatform();
    E_PlatformType Type() const override { return E_PlatformType::Desktop; }
    bool IsTest() const override { return false; }
};

class OsprindlePlatform : public PlatformWithParts {
public:
    OsprindlePlatform();
    E_PlatformType Type() const override { return E_PlatformType::Osprindle; }
    // The publisher's answer (its configuration server's test mode).
    bool IsTest() const override { return OsprindleSdkBridge::Shared().testMode; }
    static constexpr const char* kPackageId = "com.quarn.geardefence";
};

}  // namespace Quarn::Channel
