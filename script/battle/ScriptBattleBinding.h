// Binds the scripts and the tutorial to the battle: the level, wave, group
// and monster progress that script variables read (ScriptGameState), the
// battle the tutorial pauses and whose cells the drag-tower page marks
// (TeachBattle), and, the other way, the tutorial the battle asks about and
// tells of its merges (BattleTeach). Main thread only.
#pragma once

#include <optional>

#include "engine/core/Math.h"
#include "battle/flow/BattleTeach.h"
#include "script/TeachBattle.h"

class GameplayTeachBattle : public ITeachBattle {
public:
    bool InBattle() const override;
    void Pause() override;
    void Resume() override;
    // The cell's box on screen, in canvas units of the UI canvas (from its
    // lower-left corner); nothing off the board or outside a battle.
    std::optional<engine::Rect> CellRect(CellIndex cell) const override;
};

// The tutorial's answers to the battle: the forced battle tutorial flag
// (TeachModule.GameTeach) and the merge lesson's cells (TeachCombineTower).
class TutorialBattleTeach : public IBattleTeach {
public:
    bool GameTeach() const override;
    void OnTeachCombine(engine::Vector2Int start, engine::Vector2Int end) override;
    void OnLevelStart() override;
};

namespace ScriptBattleBinding {
void Install();
}  // namespace ScriptBattleBinding
