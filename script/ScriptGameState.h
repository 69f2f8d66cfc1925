// The game values that script variables read from the battle: the battle
// mode's level, wave and group and the monsters' progress along their roads,
// bound by the battle binding of the scripts (script/battle) when the game
// starts; unbound (the script library's own tests) no battle runs, so
// CurLevel, CurWave and CurGroup read -1 and MaxMonsterProgress 0. Also the
// cells the battle records when a merge spawns a tutorial bubble tower
// (TeachCombineTower), which stay at (0, 0) until the battle's merge writes them.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/Math.h"

struct ScriptBattleProgress {
    int passID = 0;          // the level
    int realWaveIndex = 0;   // the wave
    int realGroupIndex = 0;  // the monster group within the wave
};

struct ScriptGameState {
    // The running battle's progress; nothing when no battle runs.
    std::function<std::optional<ScriptBattleProgress>()> battle;
    // The largest moveDistance / targetDistance over the live monsters (camp
    // 1); 0 when there is none or no battle runs.
    std::function<float()> maxMonsterProgress;

    static ScriptGameState& Get();
    static void Reset();
};

// The cells of the last merge that spawned a free tutorial tower: start is
// the merged tower's cell, end the free tower's. Both start at (0, 0) and go
// back to it when a battle level starts (the towers of an earlier battle are
// gone); otherwise they keep their last values.
struct TeachCombineTower {
    static inline engine::Vector2Int start{0, 0};
    static inline engine::Vector2Int end{0, 0};
    static void Reset() {
        start = {0, 0};
        end = {0, 0};
    }
};
