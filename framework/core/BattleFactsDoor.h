// The door through which the services above the battle (the analytics and
// advertisement facades) read the running battle and raise its advertisement
// counters. The battle flow opens it at start-up with the battle mode, its
// record and its level-wide properties behind it; while it is closed no
// battle runs: every read answers none or 0 and the counters go nowhere.
// Main thread only.
#pragma once

#include <cstdint>

namespace Quarn {

// Every operation answers "no battle" here; the battle overrides them all.
class IBattleFacts {
public:
    virtual ~IBattleFacts() = default;

    // The world's current game mode is the battle mode.
    virtual bool BattleModeRunning() const { return false; }
    // The battle record (GamePlayDatabase) exists.
    virtual bool HasBattleRecord() const { return false; }

    // Of the battle mode: seconds since its start, the wave announced last
    // (0-based, -1 before the first) and the lives left.
    virtual float RoomTimeSinceStartup() const { return 0.0f; }
    virtual int32_t RealWaveIndex() const { return 0; }
    virtual int32_t PlayerLiveNumber() const { return 0; }

    // Of the battle record: the crystals held, and one more rewarded
    // advertisement watched to its reward.
    virtual int32_t CrystalNumber() const { return 0; }
    virtual void AddADCount() {}

    // Of the level-wide properties: advertisement impressions of this battle
    // and the revives used in it.
    virtual int32_t IpuCount() const { return 0; }
    virtual void AddIpuCount() {}
    virtual int32_t ReviveCount() const { return 0; }
};

class BattleFactsDoor {
public:
    // The battle behind the door (a closed door: no battle).
    static IBattleFacts& Get();
    // Opens the door on `facts` (kept, not owned); null closes it.
    static void Open(IBattleFacts* facts);
    static bool IsOpen();
};

}  // namespace Quarn
