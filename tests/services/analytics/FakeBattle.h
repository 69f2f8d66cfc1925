// A battle for the facades' tests: plain fields behind the battle door,
// opened by Open() and closed by Close() (or the destructor).
#pragma once

#include <cstdint>

#include "framework/core/BattleFactsDoor.h"

namespace analyticstest {

// The tests set the plain fields and the code under test reads them through the interface. In the
// other direction it raises ADCount and ipuCount, which the tests read back.
struct FakeBattle final : Quarn::IBattleFacts {
    bool battleModeRunning = false;
    bool hasBattleRecord = false;
    float roomTime = 0.0f;
    int32_t realWaveIndex = 0;
    int32_t playerLiveNumber = 0;
    int32_t crystalNumber = 0;
    int32_t ADCount = 0;
    int32_t ipuCount = 0;
    int32_t reviveCount = 0;

    ~FakeBattle() override { Close(); }
    // The door refers to this very object, so the fake has to stay alive and in place until
    // Close().
    void Open() { Quarn::BattleFactsDoor::Open(this); }
    void Close() {
        // Clears the door just if it still points here. The temporary in "battle = {}" is
        // destroyed without having been opened, and must not close the door for the fake that is
        // in use.
        if (&Quarn::BattleFactsDoor::Get() == this) Quarn::BattleFactsDoor::Open(nullptr);
    }

    bool BattleModeRunning() const override { return battleModeRunning; }
    bool HasBattleRecord() const override { return hasBattleRecord; }
    float RoomTimeSinceStartup() const override { return roomTime; }
    int32_t RealWaveIndex() const override { return realWaveIndex; }
    int32_t PlayerLiveNumber() const override { return playerLiveNumber; }
    int32_t CrystalNumber() const override { return crystalNumber; }
    void AddADCount() override { ++ADCount; }
    int32_t IpuCount() const override { return ipuCount; }
    void AddIpuCount() override { ++ipuCount; }
    int32_t ReviveCount() const override { return reviveCount; }
};

}  // namespace analyticstest
