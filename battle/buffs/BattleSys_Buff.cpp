/*
 * Runs the battle-wide buffs and keeps a separate registry of layer counts that it copies onto
 * units. Battle buffs go through CreateBuff into the shared BuffList, which fires their triggers
 * with this system's owner as the agent and ticks them each frame until RemoveBuff takes the last
 * layer. The registry changes through the add and remove events; each add is pushed to the present
 * units, and newborn units receive the current counts. The two sets are independent: a registry
 * entry starts no battle buff, and a battle buff makes no registry entry.
 */
#include "battle/buffs/BattleSys_Buff.h"

#include <algorithm>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/buffs/Effects.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleDigest.h"
#include "battle/units/BattleSys_Unit.h"
#include "config/records/BuffConfig.h"
#include "config/tables/Tables.h"
#include "engine/core/Time.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "player/save/ProgressSaveData.h"

namespace {
// Handles of every unit: a buff's effects may release units (back to their
// pool, where the object may become another unit) during the walk.
std::vector<BattleActorUnit> Handles(const BattleSys_Unit& units) {
    std::vector<BattleActorUnit> out;
    for (BattleActor* u : units.AllUnits())
        if (u) out.emplace_back(u);
    return out;
}
}  // namespace

Actor* BattleSys_Buff::Agent() const { return Owner(); }

// ---------------------------------------------------------------- life cycle

void BattleSys_Buff::OnIniting() {
    GlobalBuff.clear();
    GlobalBuff.reserve(BUFF_LIST_INIT_LENGTH);
    Subscribe(true);
}

// Only the battle's own buffs come back here; the registry stays as OnIniting left it, empty.
void BattleSys_Buff::OnInitEnd() {
    if (!ProgressHelper::IsValid()) return;
    for (const ProgressBuff& saved : ProgressHelper::SavedBuffs()) RestoreGlobalBuff(saved.key, saved.layers);
}

// Unsubscribes first, so that no event can add to the registry or the buffs while they are being
// dropped.
void BattleSys_Buff::OnRelease() {
    Subscribe(false);
    ClearBuff();
    GlobalBuff.clear();
}

// The flag makes a repeated call with the same value do nothing, so each handler is attached and
// detached once per change.
void BattleSys_Buff::Subscribe(bool on) {
    if (on == m_subscribed) return;
    m_subscribed = on;
    using S = BattleSys_Buff;
    EventModule::SetListener<E_GameEvent::BattleActorBirth, &S::OnBattleActorBirth>(this, on);
    EventModule::SetListener<E_GameEvent::AddGlobalBuff, &S::OnAddGlobalBuffEvent>(this, on);
    EventModule::SetListener<E_GameEvent::RemoveGlobalBuff, &S::OnRemoveGlobalBuffEvent>(this, on);
    EventModule::SetListener<E_GameEvent::JumpToLevel, &S::OnJumpToLevel>(this, on);
    EventModule::SetListener<E_GameEvent::RestartLevel, &S::OnRestartLevel>(this, on);
}

// ---------------------------------------------------------------- battle buffs

std::vector<Buff*> BattleSys_Buff::Buffs() const { return _buffs.Running(); }

Buff* BattleSys_Buff::GetBuff(const std::string& buffId) const { return _buffs.Find(buffId); }

// A null result has two meanings, told apart by `running`: set, the key already runs and the
// caller must refresh or restack it; null, the row or the asset was not found. A new buff starts
// with no owner unit, no dot damage and a last damage time of 0.
Buff* BattleSys_Buff::CreateBuff(const std::string& buffId, int originLayer, Buff*& running) {
    running = nullptr;
    const cfg::BuffConfig* row = BuffList::Row(buffId);
    if (!row) return nullptr;
    // The assignment inside the condition is intended: it hands the running buff to the caller.
    if ((running = GetBuff(buffId))) return nullptr;
    const BuffConfigSO* so = BuffUtil::GetBuffConfigSO(row->ActionId);
    if (!so) return nullptr;
    return _buffs.Start(*row, *so, nullptr, originLayer, 0, 0.0f, Agent());
}

void BattleSys_Buff::AddGlobalBuff(const std::string& buffId, int originLayer) {
    Buff* running = nullptr;
    Buff* buff = CreateBuff(buffId, originLayer, running);
    if (running) {
        AddBuff(running, originLayer);
        return;
    }
    if (!buff) return;
    ActiveTrigger(buff, E_ActionTriggerType::OnStart, false);
    // Counts the requested layers, not the capped ones: 3 layers on a row with MaxLayer 2 still
    // fire OnRefresh three times. Adding 3 layers to a running buff fires it once, through
    // AddBuff.
    for (int i = 0; i < originLayer && buff->running; ++i) ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, false);
}

void BattleSys_Buff::RestoreGlobalBuff(const std::string& buffId, int layers) {
    if (layers <= 0) return;
    Buff* running = nullptr;
    Buff* buff = CreateBuff(buffId, layers, running);
    if (running) {
        // The same key twice in a save: its layers add up, nothing runs again.
        running->curLayer = running->CapLayers(running->curLayer + layers);
        return;
    }
    if (!buff) return;
    // Passes the restoring flag to the effects, which lets them tell a restored buff from a fresh
    // pick. The refresh loop below carries it too.
    ActiveTrigger(buff, E_ActionTriggerType::OnStart, true);
    for (int i = 0; i < layers && buff->running; ++i) ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, true);
}

// Refills the duration but leaves the interval timer alone, so a refresh doesn't shift the next
// interval tick. With MaxLayer 3, adding 2 layers to 2 gives 3.
void BattleSys_Buff::AddBuff(Buff* buff, int originLayer) {
    if (!buff || !buff->config || !buff->running) return;
    const cfg::BuffConfig& c = *buff->config;
    buff->durationTimer = c.Duration;
    buff->curLayer = buff->CapLayers(buff->curLayer + originLayer);
    ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, false);
}

// With 3 layers, removing 1 leaves 2 and fires OnRefresh; removing 3 or -1 fires OnEnd. OnEnd runs
// while the buff is still listed and hooked, so its effects can still find it; only then is it
// unhooked, unlisted and retired.
void BattleSys_Buff::RemoveBuff(Buff* buff, int removeLayer) {
    if (!buff || !buff->running) return;
    if (removeLayer == -1) removeLayer = buff->curLayer;
    buff->curLayer -= removeLayer;
    if (buff->curLayer > 0) {
        ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, false);
        return;
    }
    ActiveTrigger(buff, E_ActionTriggerType::OnEnd, false);
    if (!buff->running) return;  // OnEnd ended it already
    _buffs.Unhook(buff, Agent());
    if (std::unique_ptr<Buff> owned = _buffs.Unlist(buff)) _buffs.Retire(std::move(owned));
}

void BattleSys_Buff::ActiveTrigger(Buff* buff, E_ActionTriggerType triggerType, Actor* target, Actor* castObj) {
    _buffs.Fire(buff, triggerType, ActionExecuteArgs{Agent(), buff, target, castObj});
}

void BattleSys_Buff::ActiveTrigger(Buff* buff, E_ActionTriggerType triggerType, bool restoring) {
    ActionExecuteArgs args{Agent(), buff, nullptr, nullptr};
    args.restoring = restoring;
    _buffs.Fire(buff, triggerType, args);
}

void BattleSys_Buff::Update() { Tick(engine::Time::deltaTime()); }

// Hands the list two callbacks: one fires a trigger as a normal, non-restoring run, the other
// takes a single layer when the duration runs out.
void BattleSys_Buff::Tick(float dt) {
    _buffs.Tick(
        dt, [&](Buff* buff, E_ActionTriggerType trigger) { ActiveTrigger(buff, trigger, false); },
        [&](Buff* buff) { RemoveBuff(buff, 1); });
}

void BattleSys_Buff::ClearBuff() { _buffs.Clear(); }

// ---------------------------------------------------------------- registry

const GainInfo* BattleSys_Buff::FindGain(const std::string& buffId) const {
    for (const GainInfo& g : GlobalBuff)
        if (g.BuffID == buffId) return &g;
    return nullptr;
}

// Raises the count or makes an entry of 1, then sets that total on every unit and restarts the
// duration there.
void BattleSys_Buff::OnAddGlobalBuffEvent(std::string buffId) {
    auto it = std::find_if(GlobalBuff.begin(), GlobalBuff.end(), [&](const GainInfo& g) { return g.BuffID == buffId; });
    if (it != GlobalBuff.end())
        ++it->GainLayer;
    else
        GlobalBuff.push_back(GainInfo{buffId, 1});
    RefreshAllUnitBuff(buffId, true);
}

// Units are touched only when the count reaches 0. From 2, the first event leaves 1 and returns;
// the second erases the entry and strips all layers of the buff from each unit.
void BattleSys_Buff::OnRemoveGlobalBuffEvent(std::string buffId) {
    auto it = std::find_if(GlobalBuff.begin(), GlobalBuff.end(), [&](const GainInfo& g) { return g.BuffID == buffId; });
    if (it == GlobalBuff.end()) return;
    if (--it->GainLayer > 0) return;
    GlobalBuff.erase(it);
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    if (!units) return;
    for (const BattleActorUnit& h : Handles(*units))
        if (BattleActor* u = h.Actor(); u && u->buffCmpt) u->buffCmpt->RemoveBuff(buffId, -1);
}

void BattleSys_Buff::RefreshAllUnitBuff(const std::string& buffID, bool resetDurationTimer) {
    const GainInfo* gain = FindGain(buffID);
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    if (!gain || !units) return;
    // Copied out because `gain` points into GlobalBuff, and effects run by SetBuffLayer may change
    // that vector and invalidate the pointer.
    const int layers = gain->GainLayer;
    for (const BattleActorUnit& h : Handles(*units))
        if (BattleActor* u = h.Actor(); u && u->buffCmpt) u->buffCmpt->SetBuffLayer(buffID, layers, resetDurationTimer);
}

// Gives a newborn unit the full registered count at once, without asking for a duration reset.
void BattleSys_Buff::OnBattleActorBirth(BattleActor* unit) {
    if (!unit) return;
    const std::vector<GainInfo> entries = GlobalBuff;  // effects may change the registry
    for (const GainInfo& g : entries)
        if (unit->buffCmpt) unit->buffCmpt->SetBuffLayer(g.BuffID, g.GainLayer, false);
}

// Only the running battle buffs are dropped; the registry and the event subscriptions stay.
void BattleSys_Buff::OnJumpToLevel(int) { ClearBuff(); }
void BattleSys_Buff::OnRestartLevel() { ClearBuff(); }

void BattleSys_Buff::AddToDigest(BattleDigestHasher& hasher) const {
    hasher.AddInt(static_cast<int64_t>(GlobalBuff.size()));
    for (const GainInfo& g : GlobalBuff) {
        hasher.AddText(g.BuffID);
        hasher.AddInt(g.GainLayer);
    }
    AddBuffsToDigest(hasher, _buffs.Owned());
}
