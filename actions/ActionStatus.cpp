/*
 * Advances the clock of one action and turns each step into calls on event data. Update converts
 * seconds to whole milliseconds for TickAction, which fires and runs events, then checks
 * interrupts, then handles the action's end. The last two lead back through ChangeAction, which
 * ticks the new action within the same call. Event code may call back into the player, so the
 * steps compare m_epoch after such calls and stop when it has moved. m_running holds raw pointers
 * into the active action, so running events must be exited before that action is let go.
 */
#include "actions/ActionStatus.h"

#include <cmath>
#include <limits>

#include "actions/EventDataKinds.h"
#include "actions/PropertyMgr.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Tessary::ActionEngine {

namespace {
// The clamp stays inside the int64_t range, because casting a larger double is undefined. A
// product that overflows to infinity gives 0.
int64_t TruncMillis(float seconds) {
    const double ms = static_cast<double>(seconds * 1000.0f);
    if (!std::isfinite(ms)) return 0;
    return static_cast<int64_t>(std::trunc(std::clamp(ms, -9.0e18, 9.0e18)));
}
}  // namespace

ActionStatus::ActionStatus(std::shared_ptr<Unit> owner) : m_owner(std::move(owner)) {}

ActionStatus::~ActionStatus() {
    // A player dropped without Dispose still owes its running events their exit.
    if (!m_disposed) ExitRunningEvents();
}

::Actor* ActionStatus::OwnerActor() const { return m_owner ? m_owner->GetActor() : nullptr; }

void ActionStatus::Update(float fTick) {
    if (!m_active || m_disposed) return;
    Entry entry(*this);
    const float old = m_totalTime;
    const float now = old + m_actionScale * fTick * m_timeScale;
    if (!std::isfinite(now)) return;
    m_totalTime = now;
    if (m_restrictFrozen) return;  // the frozen frame's time is lost, not made up later
    // Subtracting truncated clocks keeps the fractions: from 0.0165 s to 0.0335 s is 33 - 16 = 17
    // ms. A clock that runs backwards gives a step of 0.
    const int64_t step = TruncMillis(m_totalTime) - TruncMillis(old);
    TickAction(static_cast<int>(std::clamp<int64_t>(step, 0, std::numeric_limits<int>::max())));
}

void ActionStatus::TickAction(int deltaTime) {
    if (!m_active || m_disposed) return;
    Entry entry(*this);
    // Snapshot of the epoch; once it differs, m_active may be another action or null, so nothing
    // below may use it.
    const uint64_t epoch = m_epoch;
    int64_t dt = std::max(deltaTime, 0);
    int64_t t = static_cast<int64_t>(m_actionTime) + dt;
    if (t >= m_active->TotalTime) {
        m_actionFinish = true;
        t = m_active->TotalTime;
        // The last step is cut to what is left: at 490 of 500 ms a step of 16 becomes 10, and the
        // other 6 ms are not handed to the next action.
        dt = std::max<int64_t>(0, static_cast<int64_t>(m_active->TotalTime) - m_actionTime);
    }
    m_actionTime = static_cast<int>(t);
    if (!ProcessEvents(static_cast<int>(dt), epoch)) return;
    const bool fired = ProcessInterrupts(epoch);
    if (fired || epoch != m_epoch) return;
    if (m_actionFinish) ProcessActionFinish(static_cast<int>(dt));
}

bool ActionStatus::ProcessEvents(int dt, uint64_t epoch) {
    // Firing, in stored order: an event placed after a later one waits for it.
    const auto& events = m_active->EventList;
    // The index moves on before the event fires, so each event fires once per play. As the action
    // time is capped at TotalTime, an event placed later than that does not fire.
    while (m_nextEvent < events.size() && events[m_nextEvent]->TriggerTime <= m_actionTime) {
        ActionEvent& evt = *events[m_nextEvent++];
        FireEvent(evt);
        if (epoch != m_epoch) return false;
    }
    // Running: the events fired in this step get the whole step too.
    m_ended.clear();
    ::Actor* actor = OwnerActor();
    for (size_t i = 0; i < m_running.size(); ++i) {
        ActionEvent* evt = m_running[i];
        evt->UpdateActorEventState(actor, dt);
        // An event with Duration 30 stepped by 16 ms runs at 16 and ends at 32. Without an actor
        // GetState returns zeros, so a Duration of 0 or more does not run out and Exit comes with
        // the action's end.
        if (evt->GetState(actor).CurTime <= evt->Duration) {
            if (IEventData* data = evt->EventData()) data->Update(m_owner.get(), dt);
            if (epoch != m_epoch) return false;
        } else {
            m_ended.push_back(evt);
        }
    }
    // Ending: each leaves the running list before its Exit, so a change or
    // reset from inside an Exit exits the rest exactly once (and ends the step).
    for (size_t i = 0; i < m_ended.size(); ++i) {
        ActionEvent* evt = m_ended[i];
        auto it = std::find(m_running.begin(), m_running.end(), evt);
        // No longer in the list means its Exit has already been called.
        if (it == m_running.end()) continue;
        m_running.erase(it);
        if (IEventData* data = evt->EventData()) data->Exit(m_owner.get());
        if (epoch != m_epoch) return false;
    }
    m_ended.clear();
    return true;
}

void ActionStatus::FireEvent(ActionEvent& evt) {
    IEventData* data = evt.EventData();
    // The fade must be in place before Enter or Execute starts the animation. It is 0 unless
    // ChangeAction was called with interrupt set.
    if (auto* anim = dynamic_cast<EventPlayAnim*>(data)) anim->AnimCrossFadeDuration = m_crossFade;
    // Progress must exist before the event joins m_running, since each later update looks it up by
    // actor.
    evt.InitActorState(OwnerActor());
    if (data) data->OnInitActorState(evt);
    if (evt.TriggerType == ETriggerType::Duration) {
        // Joins the running list before Enter: an Enter that ends the action
        // still gets its Exit.
        m_running.push_back(&evt);
        if (data) data->Enter(m_owner.get());
    } else if (data) {
        data->Execute(m_owner.get());
    }
}

bool ActionStatus::ProcessInterrupts(uint64_t epoch) {
    int bit = 0;
    const auto& list = m_active->InterruptList;
    for (size_t i = 0; i < list.size(); ++i) {
        ActionEvent& evt = *list[i];
        auto* interrupt = dynamic_cast<ActionInterrupt*>(evt.EventData());
        if (!interrupt) {
            engine::Log::Error("[QX] 动作打断类型错误");
            continue;
        }
        if (!interrupt->Enabled) continue;
        // Only enabled interrupts take a bit, numbered as in Reset. The 33rd shares bit 0 with the
        // first, which still reads correctly here because each bit is rewritten from the action
        // time just before it is tested.
        const int b = bit++ % 32;
        SetBit(b, m_actionTime >= evt.TriggerTime);
        if (!GetInterruptEnabled(b)) continue;
        const bool passed = CheckActionInterrupt(*interrupt);
        // A condition check may itself have changed the player; returning true makes TickAction
        // stop.
        if (epoch != m_epoch) return true;
        if (!passed) continue;
        const std::string& target = interrupt->GetJumpToActionId();
        if (!HasAction(target)) {
            if (m_missingTargetLogged.insert(interrupt).second)
                engine::Log::Error("[QX] 动作打断目标不存在 InterruptID: " + interrupt->InterruptName + " 目标:\"" + target +
                                   "\" 当前动作:" + m_active->Name + " 动作组:" + m_actionGroup);
            continue;
        }
        FireInterrupt(*interrupt);
        return true;
    }
    return false;
}

// The checks stop at the first condition that settles the result. An empty list passes when all
// conditions are required and fails when one is enough.
bool ActionStatus::CheckActionInterrupt(ActionInterrupt& interrupt) {
    interrupt.Init(OwnerActor());
    bool passed;
    if (interrupt.CheckAllCondition) {
        passed = true;
        for (const auto& c : interrupt.ConditionList) {
            if (!c->CheckInterrupt(m_owner.get())) {
                passed = false;
                break;
            }
        }
    } else {
        passed = false;
        for (const auto& c : interrupt.ConditionList) {
            if (c->CheckInterrupt(m_owner.get())) {
                passed = true;
                break;
            }
        }
    }
    if (passed && interrupt.BindActiveSkillReleaseId) return interrupt.CheckActiveSkillRelease();
    return passed;
}

void ActionStatus::FireInterrupt(ActionInterrupt& interrupt) {
    const std::string target = interrupt.GetJumpToActionId();
    engine::Log::Info("[QX] 动作打断触发 InterruptID: " + interrupt.InterruptName + " 当前动作:" + m_active->Name +
                      " @Frame:" + std::to_string(engine::Time::frameCount()));
    const uint64_t epoch = m_epoch;
    // Keeps the old action and its ExitList alive while the exit operations run, even if one of
    // them replaces m_active.
    std::shared_ptr<Action> action = m_active;
    ExitRunningEvents();
    if (epoch != m_epoch) return;
    for (const auto& exitEvt : action->ExitList) {
        // Exit events run at once through Execute; their trigger time and type play no part.
        if (IEventData* data = exitEvt->EventData()) data->Execute(m_owner.get());
        if (epoch != m_epoch) return;
    }
    ChangeAction(target, 0, true, 0.0f);
}

void ActionStatus::ProcessActionFinish(int) {
    if (!m_active || m_disposed) return;
    Entry entry(*this);
    const uint64_t epoch = m_epoch;
    std::shared_ptr<Action> action = m_active;
    ExitRunningEvents();
    if (epoch != m_epoch) return;
    // Without a default action the finished one stays active: later ticks have a length of 0 but
    // still check its interrupts, so it can wait there to be interrupted.
    if (!action->DefaultAction.empty()) ChangeAction(action->DefaultAction, 0, false, 0.0f);
}

// An unknown id or a spent budget returns false before anything is touched, so the current action
// plays on. True means the action was started, though its first tick may already have led to
// another.
bool ActionStatus::ChangeAction(const std::string& id, int deltaTime, bool interrupt, float animCrossFadeDuration) {
    if (m_disposed) return false;
    Entry entry(*this);
    std::shared_ptr<Action> next = PropertyMgr::Instance().GetAction(m_actionGroup, id);
    if (!next) {
        LogMgr::Instance().Logf(ELogType::ELT_ERROR, "Action", "the action of \"{0}\" is not exist!!!", {id});
        return false;
    }
    // The count restarts with each outermost call, so the 33rd change within one call is refused.
    if (++m_switches > kMaxSwitchesPerStep) {
        if (m_chainCutLogged.insert(m_actionGroup + "/" + id).second)
            engine::Log::Error("[QX] 动作切换过多 more than " + std::to_string(kMaxSwitchesPerStep) +
                               " action changes in one step (zero-length actions leading into each other?): group " +
                               m_actionGroup + ", stopped before \"" + id + "\"");
        return false;
    }
    // The old action's running events end with it.
    const uint64_t epoch = m_epoch;
    ExitRunningEvents();
    if (epoch != m_epoch || m_disposed) return false;
    if (m_active) {
        m_lastActionID = m_active->ID;
        // When an action restarts itself, Reset clears its progress instead.
        if (m_active != next) ReleaseProgress(*m_active);
    }
    m_active = std::move(next);
    Reset();
    // Must follow Reset, which sets the fade to 0.
    if (interrupt) m_crossFade = animCrossFadeDuration;
    // A step of 0 already fires the events at time 0; a negative value leaves them for the next
    // tick.
    if (deltaTime >= 0) TickAction(deltaTime);
    return true;
}

// Moving the epoch first tells a step that is still on the stack to stop. The flags are then taken
// afresh from the active action, or all cleared when there is none.
void ActionStatus::Reset() {
    ++m_epoch;
    m_actionScale = 1.0f;
    m_interruptMask = 0;
    m_actionTime = 0;
    m_nextEvent = 0;
    m_actionFinish = false;
    m_crossFade = 0.0f;
    if (m_active) {
        IgnoreGravity = m_active->IgnoreGravity;
        CanHurt = m_active->CanHurt;
        CanHit = m_active->CanHit;
        IsGod = m_active->IsGod;
        FaceTarget = m_active->FaceTarget;
        CanMove = m_restrictFrozen ? false : m_active->CanMove;
        CanRotate = m_restrictFrozen ? false : m_active->CanRotate;
    } else {
        CanMove = CanRotate = CanHurt = CanHit = IgnoreGravity = FaceTarget = IsGod = false;
    }
    ExitRunningEvents();
    m_ended.clear();
    if (m_active) {
        // Old entries must go before the action replays, or InitActorState would find them and
        // keep the old times.
        ReleaseProgress(*m_active);
        int bit = 0;
        for (const auto& evt : m_active->InterruptList) {
            auto* interrupt = dynamic_cast<ActionInterrupt*>(evt->EventData());
            if (!interrupt || !interrupt->Enabled) continue;
            SetBit(bit++ % 32, true);
        }
    }
}

void ActionStatus::StopAction() {
    if (m_active) m_lastActionID = m_active->ID;
    // Exit comes first, while the action still owns the events and their progress exists.
    ExitRunningEvents();
    if (m_active) ReleaseProgress(*m_active);
    m_active.reset();
    Reset();
}

bool ActionStatus::HasAction(const std::string& id) const { return PropertyMgr::Instance().HasAction(m_actionGroup, id); }

void ActionStatus::SetBit(int idx, bool on) {
    const uint32_t bit = 1u << (static_cast<unsigned>(idx) % 32u);
    if (on) m_interruptMask |= bit;
    else m_interruptMask &= ~bit;
}

// Wraps any index into 0..31, negative ones too: -1 becomes 31.
void ActionStatus::EnableActionInterrupt(int statusIdx, bool enabled) { SetBit(((statusIdx % 32) + 32) % 32, enabled); }

bool ActionStatus::GetInterruptEnabled(int idx) const {
    return (m_interruptMask & (1u << static_cast<unsigned>(((idx % 32) + 32) % 32))) != 0;
}

void ActionStatus::ExitRunningEvents() {
    if (m_running.empty()) return;
    std::vector<ActionEvent*> running;
    // Emptying the member list first means a nested call from inside an Exit finds nothing and
    // cannot exit an event twice.
    running.swap(m_running);
    for (ActionEvent* evt : running)
        if (IEventData* data = evt->EventData()) data->Exit(m_owner.get());
}

void ActionStatus::ReleaseProgress(Action& action) {
    ::Actor* actor = OwnerActor();
    if (!actor) return;
    // Only EventList is released, because interrupts and exit events are never given progress by
    // the player.
    for (const auto& evt : action.EventList) evt->ReleaseActorState(actor);
}

void ActionStatus::Dispose() {
    if (m_disposed) return;
    // Entry holds its own reference to the owner, which keeps the owner alive past the reset of
    // m_owner below.
    Entry entry(*this);
    ExitRunningEvents();
    if (m_active) ReleaseProgress(*m_active);
    // Set only after the exits, so they still receive the owner, but before the owner's Dispose,
    // so a call back into this method returns.
    m_disposed = true;
    ++m_epoch;
    if (m_owner) m_owner->Dispose();
    m_owner.reset();
}

// Lifting the freeze restores the action's own flags. Reset consults m_restrictFrozen, so a change
// of action does not unfreeze the unit.
void ActionStatus::SetRestrictFrozen(bool value) {
    if (value) {
        CanMove = false;
        CanRotate = false;
    } else if (m_active) {
        CanMove = m_active->CanMove;
        CanRotate = m_active->CanRotate;
    }
    m_restrictFrozen = value;
}

// The restriction is not stored: the next Reset takes CanMove from the action again, and the same
// holds for CanHit below.
void ActionStatus::SetRestrictMove(bool value) { CanMove = !value && m_active && m_active->CanMove; }
void ActionStatus::SetRestrictHit(bool value) { CanHit = !value && m_active && m_active->CanHit; }

}  // namespace Tessary::ActionEngine
