// What the battle asks of the tutorial, and what it tells it. The tutorial
// (a higher layer) binds an IBattleTeach when it is installed; unbound, no
// tutorial runs: the flag reads false and merges are not reported.
//
// - GameTeach: a forced in-battle tutorial is unfinished. The hand cards
//   then show their tutorial hint and never their advertisement badge.
// - The merge lesson: the first merge of a battle while GameTeach holds
//   gives a free tutorial tower, of the merged tower's kind and level, on a
//   free build cell next to it; once it stands, the battle reports the two
//   cells (the merged tower's, the free tower's), which the lesson shows as
//   the drag that merges them. A merge that finds no free cell beside the
//   tower gives nothing, and the next merge tries again.
// - The pause button of level 1 waits until tutorial 0 has finished.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

class BattleActor;

class IBattleTeach {
public:
    virtual ~IBattleTeach() = default;
    // TeachModule.GameTeach.
    virtual bool GameTeach() const = 0;
    // A merge gave the free tutorial tower: `start` is the merged tower's cell,
    // `end` the free tower's.
    virtual void OnTeachCombine(engine::Vector2Int start, engine::Vector2Int end) = 0;
    // A battle level started: an earlier battle's merge no longer stands.
    virtual void OnLevelStart() = 0;
};

struct BattleTeach {
    // The tutorial whose finished state shows the pause button of level 1
    // (the data's tutorial 0 finishes with the first tower lesson).
    static constexpr int32_t kPauseButtonTeachId = 0;

    // Not owned; null unbinds.
    static void Bind(IBattleTeach* teach) { s_teach = teach; }
    static IBattleTeach* Get() { return s_teach; }

    static bool GameTeach() { return s_teach && s_teach->GameTeach(); }
    // The pause button rule: shown outside pass 1, and in pass 1 once
    // tutorial 0 has finished (state 100 or more).
    static bool ShowPauseButton(int32_t passId, int32_t pauseTeachState);

    // Called by the battle mode when a level starts: the next merge may give
    // the free tower again.
    static void LevelStarted();
    // Called after a merge raised `tower` (on the board) to its new level.
    static void OnMerged(BattleActor& tower);
    // A free tower was given in this battle.
    static bool GiftGiven() { return s_giftGiven; }

private:
    static inline IBattleTeach* s_teach = nullptr;
    static inline bool s_giftGiven = false;
};
