#include "battle/buffs/BattleSys_Buff.h"

#include <algorithm>

#include "actions/blackboard/GlobalBlackBoard.h"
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

BattleSys_Buff::~BattleSys_Buff() {
    _firing = 0;
    for (auto& b : _runningBuffs) Buff::Return(std::move(b));
    for (auto& b : _retired) Buff::Return(std::move(b));
}

Actor* BattleSys_Buff::Agent() const { return Owner(); }

// ---------------------------------------------------------------- life cycle

void BattleSys_Buff::OnIniting() {
    GlobalBuff.clear();
    GlobalBuff.reserve(BUFF_LIST_INIT_LENGTH);
    Subscribe(true);
}

void BattleSys_Buff::OnInitEnd() {
    if (!ProgressHelper::IsValid()) return;
    for (const ProgressBuff& saved : ProgressHelper::SavedBuffs()) RestoreGlobalBuff(saved.key, saved.layers);
}

void BattleSys_Buff::OnRelease() {
    Subscribe(false);
    ClearBuff();
    GlobalBuff.clear();
}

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

std::vector<Buff*> BattleSys_Buff::Buffs() const {
    std::vector<Buff*> out;
    out.reserve(_runningBuffs.size());
    for (auto& b : _runningBuffs) out.push_back(b.get());
    return out;
}

Buff* BattleSys_Buff::GetBuff(const std::string& buffId) const {
    for (auto& b : _runningBuffs)
        if (b->config && b->config->Key == buffId) return b.get();
    return nullptr;
}

Buff* BattleSys_Buff::CreateBuff(const std::string& buffId, int originLayer, Buff*& running) {
    running = nullptr;
    const cfg::Tables* tables = DataTableModule::Tables();
    const cfg::BuffConfig* row = tables ? tables->TblBuff.GetByKey(buffId) : nullptr;
    if (!row) {
        LogUtil::Error("buff config is null: " + buffId);
        return nullptr;
    }
    if ((running = GetBuff(buffId))) return nullptr;
    const BuffConfigSO* so = BuffUtil::GetBuffConfigSO(row->ActionId);
    if (!so) return nullptr;

    std::unique_ptr<Buff> owned = Buff::Take();
    Buff* buff = owned.get();
    buff->owner = nullptr;
    buff->ResetFromPool();
    buff->blackboardScopeId = Buff::BlackboardScopeIdCounter++;
    buff->alreadyExecuteActions.clear();
    buff->actionGroups = &so->actionGroups;
    buff->config = row;
    buff->curLayer = row->MaxLayer > 0 ? std::min(originLayer, row->MaxLayer) : originLayer;
    buff->totalDamage = 0;
    buff->durationTimer = row->Duration;
    buff->intervalTimer = row->TriggerInterval;
    buff->lastDamageTime = 0.0f;
    buff->running = true;
    buff->cooldownDot = so->hasCooldownDot;
    _runningBuffs.push_back(std::move(owned));

    ActionExecuteArgs hookArgs{Agent(), nullptr, nullptr, nullptr};
    for (const ActionGroup& g : so->actionGroups)
        for (const auto& e : g.actionList) {
            e->OnBuffAdd(hookArgs);
            if (auto* tag = dynamic_cast<const TagEffectBase*>(e.get())) _tagEffects.push_back(tag);
            if (auto* d = dynamic_cast<const DynamicPropertyEffectBase*>(e.get()))
                _dynamicPropertyEffects.emplace_back(buff, d);
        }
    return buff;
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
    for (int i = 0; i < originLayer && buff->running; ++i) ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, false);
}

void BattleSys_Buff::RestoreGlobalBuff(const std::string& buffId, int layers) {
    if (layers <= 0) return;
    Buff* running = nullptr;
    Buff* buff = CreateBuff(buffId, layers, running);
    if (running) {
        // The same key twice in a save: its layers add up, nothing runs again.
        running->curLayer += layers;
        if (running->config->MaxLayer > 0) running->curLayer = std::min(running->curLayer, running->config->MaxLayer);
        return;
    }
    if (!buff) return;
    ActiveTrigger(buff, E_ActionTriggerType::OnStart, true);
    for (int i = 0; i < layers && buff->running; ++i) ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, true);
}

void BattleSys_Buff::AddBuff(Buff* buff, int originLayer) {
    if (!buff || !buff->config || !buff->running) return;
    const cfg::BuffConfig& c = *buff->config;
    buff->durationTimer = c.Duration;
    buff->curLayer += originLayer;
    if (c.MaxLayer > 0) buff->curLayer = std::min(buff->curLayer, c.MaxLayer);
    ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, false);
}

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
    ActionExecuteArgs hookArgs{Agent(), nullptr, nullptr, nullptr};
    if (buff->actionGroups)
        for (const ActionGroup& g : *buff->actionGroups)
            for (const auto& e : g.actionList) {
                e->OnBuffRemove(hookArgs);
                if (auto* tag = dynamic_cast<const TagEffectBase*>(e.get())) {
                    auto it = std::find(_tagEffects.begin(), _tagEffects.end(), tag);
                    if (it != _tagEffects.end()) _tagEffects.erase(it);
                }
            }
    for (int i = static_cast<int>(_dynamicPropertyEffects.size()) - 1; i >= 0; --i) {
        const Buff* b = _dynamicPropertyEffects[i].first;
        if (b->config && buff->config && b->config->Id == buff->config->Id)
            _dynamicPropertyEffects.erase(_dynamicPropertyEffects.begin() + i);
    }
    auto it = std::find_if(_runningBuffs.begin(), _runningBuffs.end(), [&](auto& b) { return b.get() == buff; });
    if (it == _runningBuffs.end()) return;
    std::unique_ptr<Buff> owned = std::move(*it);
    _runningBuffs.erase(it);
    owned->running = false;
    const int scope = owned->blackboardScopeId;
    Retire(std::move(owned));
    GlobalBlackBoard::Instance().RemoveScope(scope);
}

void BattleSys_Buff::ActiveTrigger(Buff* buff, E_ActionTriggerType triggerType, Actor* target, Actor* castObj) {
    if (!buff || !buff->actionGroups) return;
    ++_firing;
    ActionExecuteArgs args{Agent(), buff, target, castObj};
    for (const ActionGroup& g : *buff->actionGroups) {
        if (!buff->running) break;
        if (g.triggerType == triggerType) g.Execute(args);
    }
    --_firing;
    FlushRetired();
}

void BattleSys_Buff::ActiveTrigger(Buff* buff, E_ActionTriggerType triggerType, bool restoring) {
    if (!buff || !buff->actionGroups) return;
    ++_firing;
    ActionExecuteArgs args{Agent(), buff, nullptr, nullptr};
    args.restoring = restoring;
    for (const ActionGroup& g : *buff->actionGroups) {
        if (!buff->running) break;
        if (g.triggerType == triggerType) g.Execute(args);
    }
    --_firing;
    FlushRetired();
}

void BattleSys_Buff::Update() { Tick(engine::Time::deltaTime()); }

void BattleSys_Buff::Tick(float dt) {
    ++_firing;
    for (int i = static_cast<int>(_runningBuffs.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(_runningBuffs.size())) break;
        Buff* buff = _runningBuffs[i].get();
        buff->frameDelta = dt;
        ActiveTrigger(buff, E_ActionTriggerType::OnFrameUpdate, false);
        if (!buff->running) continue;
        const cfg::BuffConfig& c = *buff->config;
        if (c.TriggerInterval > 0.0f) {
            buff->intervalTimer -= dt;
            if (buff->intervalTimer <= 0.0f) {
                ActiveTrigger(buff, E_ActionTriggerType::OnInterval, false);
                buff->intervalTimer += buff->TickInterval();
            }
        }
        if (!buff->running) continue;
        if (c.Duration >= 0.0f) {
            buff->durationTimer -= dt;
            if (buff->durationTimer <= 0.0f) RemoveBuff(buff, 1);
        }
        if (buff->running) buff->frameDelta = 0.0f;
    }
    --_firing;
    FlushRetired();
}

void BattleSys_Buff::Retire(std::unique_ptr<Buff> buff) {
    RetireBuff(std::move(buff), _firing, _retired);
}

void BattleSys_Buff::FlushRetired() {
    FlushRetiredBuffs(_firing, _retired);
}

void BattleSys_Buff::ClearBuff() {
    auto running = std::move(_runningBuffs);
    _runningBuffs.clear();
    for (auto& b : running) {
        b->running = false;
        GlobalBlackBoard::Instance().RemoveScope(b->blackboardScopeId);
        Retire(std::move(b));
    }
    _dynamicPropertyEffects.clear();
    _tagEffects.clear();
}

// ---------------------------------------------------------------- registry

const GainInfo* BattleSys_Buff::FindGain(const std::string& buffId) const {
    for (const GainInfo& g : GlobalBuff)
        if (g.BuffID == buffId) return &g;
    return nullptr;
}

void BattleSys_Buff::OnAddGlobalBuffEvent(std::string buffId) {
    auto it = std::find_if(GlobalBuff.begin(), GlobalBuff.end(), [&](const GainInfo& g) { return g.BuffID == buffId; });
    if (it != GlobalBuff.end())
        ++it->GainLayer;
    else
        GlobalBuff.push_back(GainInfo{buffId, 1});
    RefreshAllUnitBuff(buffId, true);
}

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
    const int layers = gain->GainLayer;
    for (const BattleActorUnit& h : Handles(*units))
        if (BattleActor* u = h.Actor(); u && u->buffCmpt) u->buffCmpt->SetBuffLayer(buffID, layers, resetDurationTimer);
}

void BattleSys_Buff::OnBattleActorBirth(BattleActor* unit) {
    if (!unit) return;
    const std::vector<GainInfo> entries = GlobalBuff;  // effects may change the registry
    for (const GainInfo& g : entries)
        if (unit->buffCmpt) unit->buffCmpt->SetBuffLayer(g.BuffID, g.GainLayer, false);
}

void BattleSys_Buff::OnJumpToLevel(int) { ClearBuff(); }
void BattleSys_Buff::OnRestartLevel() { ClearBuff(); }

void BattleSys_Buff::AddToDigest(BattleDigestHasher& hasher) const {
    hasher.AddInt(static_cast<int64_t>(GlobalBuff.size()));
    for (const GainInfo& g : GlobalBuff) {
        hasher.AddText(g.BuffID);
        hasher.AddInt(g.GainLayer);
    }
    AddBuffsToDigest(hasher, _runningBuffs);
}
