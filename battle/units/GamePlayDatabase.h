// The process-wide record of the battle being played: the pass, the crystals,
// the wave reached, the lives the battle screen shows and a few flags. It
// outlives the battle game mode, so a level start can fill it before the mode
// exists. Changing the crystals announces the difference
// (RespondCrystalNumberChanged). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/Singleton.h"

class GamePlayDatabase : public QuarnCommon::SingletonPlain<GamePlayDatabase> {
public:
    int32_t WaveIndex() const { return waveIndex; }
    void SetWaveIndex(int32_t v) { waveIndex = v; }
    int32_t PassID() const { return passID; }
    // A new pass id also sets the crystals to the pass's starting amount (0
    // without a pass row); the same id changes nothing.
    void SetPassID(int32_t value);
    int32_t PlayerLiveNumber() const { return playerLiveNumber; }
    void SetPlayerLiveNumber(int32_t v) { playerLiveNumber = v; }
    bool IsExitGame() const { return isExitGame; }
    void SetIsExitGame(bool v) { isExitGame = v; }
    int32_t CrystalNumber() const { return crystalNumber; }
    // Stores a different count and broadcasts the difference.
    void SetCrystalNumber(int32_t value);

    int32_t ADCount = 0;
    int32_t CombineTowerCount = 0;

private:
    int32_t waveIndex = 0;
    int32_t passID = 0;
    int32_t playerLiveNumber = 0;
    bool isExitGame = false;
    int32_t crystalNumber = 0;
};
