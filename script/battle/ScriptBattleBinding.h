// Binds the scripts and the tutorial to the battle: the level, wave, group
// and monster progress that script variables read (ScriptGameState), and the
// battle the tutorial pauses and whose cells the drag-tower page marks
// (TeachBattle). Main thread only.
#pragma once

#include <optional>

#include "engine/core/Math.h"
#include "script/tutorial/TeachBattle.h"

class GameplayTeachBattle : public ITeachBattle {
public:
    bool InBattle() const override;
    void Pause() override;
    void Resume() override;
    // The cell's box on screen, in canvas units of the UI canvas (from its
    // lower-left corner); nothing off the board or outside a battle.
    std::optional<engine::Rect> CellRect(CellIndex cell) const override;
};

namespace ScriptBattleBinding {
void Install();
}  // namespace ScriptBattleBinding
