
/*
 * Advances the keyed timers by unscaled frame time and grades the device once at module
 * initialisation. InitGameModule takes the facts from a replaceable provider, logs them and stores
 * the grade that Classify derives from them.
 */
#include "engine/core/Time.h"
#include "engine/platform/PlatformServices.h"
#include "framework/core/FrameworkLog.h"
#include "framework/core/GameSettingModule.h"
#include "framework/core/TimerModule.h"

void TimerModule::Update() { timerMgr.RunTime(engine::Time::unscaledDeltaTime()); }

std::function<DeviceFacts()>& GameSettingModule::FactsProvider() {
    // Returned by reference, so assigning to it changes the source for later calls; to affect the
    // grade, do so before InitGameModule.
    static std::function<DeviceFacts()> provider = [] {
        DeviceFacts f;
        const engine::DeviceInfo& d = engine::PlatformServices::Instance().device();
        f.processorCount = d.processorCount;
        f.systemMemorySize = static_cast<int>(d.systemMemoryMB);
        f.processorType = "unknown";
        f.graphicsDeviceName = "unknown";
        f.graphicsDeviceType = "unknown";
        return f;
    };
    return provider;
}

E_DevicePerformance GameSettingModule::Classify(const DeviceFacts& f) {
    // The limits themselves pass: 8 processors, 2800 and 6144 go on to the graphics test, where
    // 2048 gives High and 2047 Low.
    if (f.processorCount < 8 || f.processorFrequency < 2800 || f.systemMemorySize < 6144)
        return E_DevicePerformance::Low;
    return f.graphicsMemorySize >= 2048 ? E_DevicePerformance::High : E_DevicePerformance::Low;
}

void GameSettingModule::InitGameModule() {
    // Calling an empty std::function throws, so a cleared provider yields default facts instead.
    DeviceFacts f = FactsProvider() ? FactsProvider()() : DeviceFacts{};
    FrameworkLog::Console("processorFrequency: " + std::to_string(f.processorFrequency));
    FrameworkLog::Console("processorCount: " + std::to_string(f.processorCount));
    FrameworkLog::Console("processorType: " + f.processorType);
    FrameworkLog::Console("systemMemorySize: " + std::to_string(f.systemMemorySize));
    FrameworkLog::Console("graphicsMemorySize: " + std::to_string(f.graphicsMemorySize));
    FrameworkLog::Console("graphicsDeviceName: " + f.graphicsDeviceName);
    FrameworkLog::Console("graphicsDeviceType: " + f.graphicsDeviceType);
    devicePerformance = Classify(f);
}
