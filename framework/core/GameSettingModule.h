// Classifies the device's performance once, at initialisation.
#pragma once

#include <functional>
#include <string>

#include "framework/core/BaseGameModule.h"

enum class E_DevicePerformance : int32_t { None = 0, Low = 1, Middle = 2, High = 3 };

struct DeviceFacts {
    int processorFrequency = 0;  // MHz
    int processorCount = 0;
    std::string processorType;
    int systemMemorySize = 0;    // MB
    int graphicsMemorySize = 0;  // MB
    std::string graphicsDeviceName;
    std::string graphicsDeviceType;
};

class GameSettingModule : public BaseGameModule<GameSettingModule> {
public:
    // Logs the device facts and classifies the device.
    void InitGameModule() override;
    void ReleaseGameModule() override {}

    // Fewer than 8 processors, under 2800 MHz or under 6144 MB of memory: Low;
    // otherwise High with at least 2048 MB of graphics memory, else Low.
    static E_DevicePerformance Classify(const DeviceFacts& facts);

    // The device facts: processor count and memory from the engine's device
    // information; the engine does not read the processor frequency or the
    // graphics memory, so those are 0 (which classifies the device Low).
    static std::function<DeviceFacts()>& FactsProvider();

    E_DevicePerformance devicePerformance = E_DevicePerformance::Low;
};
