// The action player: plays the actions of one owner, one at a time, in whole
// milliseconds. A floating clock in seconds is turned into millisecond steps
// (the difference of the truncated running clock, so fractions carry over);
// each step fires the action's events whose times have passed, runs the
// duration events until their span is over, checks the interrupts and, at the
// end, starts the default action.
//
// Guarantees beyond the bare algorithm:
//  - every duration event that entered gets its Exit: on its end, on an
//    interrupt, on the action's end, on a change of action, on StopAction,
//    Reset and Dispose (so pooled views never leak);
//  - an event operation may change, stop, reset or dispose the player (a unit
//    that kills itself is released inside the call): the step then ends at
//    once and touches nothing of the old action again;
//  - an interrupt whose target action does not exist is logged once and does
//    not fire; the later interrupts are still checked;
//  - at most kMaxSwitchesPerStep action changes happen within one outer call,
//    so zero-length actions that lead into each other (default actions,
//    interrupts armed at time 0) cannot hang the frame; the cut is logged.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actions/Action.h"
#include "actions/Unit.h"

namespace Tessary::ActionEngine {

// Hold the player in a shared_ptr: its entry points keep it alive while they
// run, so an owner may drop it from inside an event operation.
class ActionStatus : public std::enable_shared_from_this<ActionStatus> {
public:
    static constexpr int kMaxSwitchesPerStep = 32;

    explicit ActionStatus(std::shared_ptr<Unit> owner);
    ~ActionStatus();
    ActionStatus(const ActionStatus&) = delete;
    ActionStatus& operator=(const ActionStatus&) = delete;

    // Advances by fTick seconds of the owner's frame time.
    void Update(float fTick);
    // Advances the current action by deltaTime milliseconds.
    void TickAction(int deltaTime);
    bool ChangeAction(const std::string& id, int deltaTime = 0, bool interrupt = false, float animCrossFadeDuration = 0.0f);
    // Ends the current action as if it had reached its end.
    void ProcessActionFinish(int deltaTime = 0);
    void Reset();
    void StopAction();
    bool HasAction(const std::string& id) const;
    void EnableActionInterrupt(int statusIdx, bool enabled);
    bool GetInterruptEnabled(int idx) const;
    void Dispose();

    void SetRestrictFrozen(bool value);
    void SetRestrictMove(bool value);
    void SetRestrictHit(bool value);
    bool RestrictFrozen() const { return m_restrictFrozen; }

    const std::string& ActionGroup() const { return m_actionGroup; }
    void SetActionGroup(std::string group) { m_actionGroup = std::move(group); }
    const Action* ActiveAction() const { return m_active.get(); }
    bool ActionIsEmpty() const { return !m_active; }
    const std::string& lastActionID() const { return m_lastActionID; }
    float TotalTime() const { return m_totalTime; }
    float TimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale; }
    int CurrentActionTime() const { return m_actionTime; }
    bool ActionFinish() const { return m_actionFinish; }
    const std::vector<ActionEvent*>& RunningEvents() const { return m_running; }
    Unit* Owner() const { return m_owner.get(); }
    bool Disposed() const { return m_disposed; }

    bool CanMove = false, CanRotate = false, CanHurt = false, CanHit = false, IgnoreGravity = false,
         FaceTarget = false, IsGod = false;

private:
    // Counts the nesting of public entry points; the outermost one starts a
    // fresh budget of action changes.
    struct Entry {
        explicit Entry(ActionStatus& s) : s(s), keep(s.weak_from_this().lock()), owner(s.m_owner) {
            if (s.m_depth++ == 0) s.m_switches = 0;
        }
        ~Entry() { --s.m_depth; }
        ActionStatus& s;
        std::shared_ptr<ActionStatus> keep;
        std::shared_ptr<Unit> owner;
    };

    ::Actor* OwnerActor() const;
    // False when the step must end: the player changed action, was reset or disposed.
    bool ProcessEvents(int dt, uint64_t epoch);
    void FireEvent(ActionEvent& evt);
    // True when an interrupt fired (or the player changed under it).
    bool ProcessInterrupts(uint64_t epoch);
    bool CheckActionInterrupt(ActionInterrupt& interrupt);
    void FireInterrupt(ActionInterrupt& interrupt);
    // Exits every running event (in firing order) and empties the list.
    void ExitRunningEvents();
    void ReleaseProgress(Action& action);
    void SetBit(int idx, bool on);

    std::shared_ptr<Unit> m_owner;
    std::string m_actionGroup;
    std::shared_ptr<Action> m_active;
    std::string m_lastActionID;
    float m_totalTime = 0.0f;
    int m_actionTime = 0;
    size_t m_nextEvent = 0;
    bool m_actionFinish = false;
    float m_actionScale = 1.0f;
    float m_timeScale = 1.0f;
    std::vector<ActionEvent*> m_running;
    std::vector<ActionEvent*> m_ended;
    uint32_t m_interruptMask = 0;
    float m_crossFade = 0.0f;
    bool m_restrictFrozen = false;
    bool m_disposed = false;

    uint64_t m_epoch = 0;  // moves on every change, reset and dispose
    int m_depth = 0;
    int m_switches = 0;
    std::set<const ActionInterrupt*> m_missingTargetLogged;
    std::set<std::string> m_chainCutLogged;
};

}  // namespace Tessary::ActionEngine
