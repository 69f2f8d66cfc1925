// What the tutorial does to the battle: the pause counter of the battle world
// (PauseGame) and the board cells the drag-tower page marks, in canvas units
// of the UI canvas. The hand cards and the drag tool report the teach drop
// themselves (TeachSuccess / TeachFail after SetTeachTargetIndex).
//
// The battle binding of the scripts (script/battle) binds the running game's
// battle at start; unbound (this library's tests), no battle runs, PauseGame
// does nothing and the drag-tower page has no cell rectangles (its markers
// stay hidden while it waits for the drop).
#pragma once

#include <optional>

#include "engine/core/Math.h"
#include "framework/events/E_GameEvent.h"

class ITeachBattle {
public:
    virtual ~ITeachBattle() = default;
    // A battle runs (GameMode_GamePlay is the current mode).
    virtual bool InBattle() const = 0;
    // GameMode_GamePlay.Pause / Resume: raise or lower the world's pause counter.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // UITeachDragTowerPage.GetRect: the cell's rectangle in canvas units;
    // nothing for a cell that is not on the board.
    virtual std::optional<engine::Rect> CellRect(CellIndex cell) const = 0;
};

struct TeachBattle {
    // Not owned; null unbinds.
    static void Bind(ITeachBattle* battle) { s_battle = battle; }
    static ITeachBattle* Get() { return s_battle; }

private:
    static inline ITeachBattle* s_battle = nullptr;
};
