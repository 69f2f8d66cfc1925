// Keyed timers on unscaled time: they keep running while the world is paused
// and while the time scale is 0.
#pragma once

#include "framework/core/BaseGameModule.h"
#include "foundation/TimerMananger.h"

class TimerModule : public BaseGameModule<TimerModule> {
public:
    using Action = Quarn::Action;

    TimerModule() = default;
    // A copy (template instance) starts without timers.
    TimerModule(const TimerModule& o) : BaseGameModule<TimerModule>(o) {}

    void InitGameModule() override {}
    void ReleaseGameModule() override {}

    // Keyed by the action itself; a second timer for an equal action is refused.
    bool AddTimer(const Action& action, float interval, int loop) { return timerMgr.AddTimer(action, interval, loop); }
    void StopTimer(const Action& action) { timerMgr.StopTimer(action); }

    // Its own frame callback, not a pass: advances by the unscaled frame time.
    void Update() override;

    Quarn::ActionTimerMananger timerMgr;
};

// A module without behaviour.
class CheatModule : public BaseGameModule<CheatModule> {
public:
    void InitGameModule() override {}
    void ReleaseGameModule() override {}
};
