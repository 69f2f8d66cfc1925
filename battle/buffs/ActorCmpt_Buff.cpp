/*
 * Keeps the buffs of one carrier: it creates them from a table row and a shared asset, fires their
 * action groups on triggers, and turns their property effects into changes of the unit's property
 * store. ActorCmpt_Buff decides what happens to a buff, while its BuffList owns the pooled Buff
 * objects and runs their groups. A buff can end while its own effects run, so code that goes on
 * after a trigger tests running first, and an ended buff is parked until no trigger is running.
 * Removal keeps an order: OnEnd, unhook, recalculate, unlist, event, retire.
 */
#include "battle/buffs/ActorCmpt_Buff.h"

#include <algorithm>
#include <limits>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/buffs/BuffNeighbours.h"
#include "battle/buffs/Effects.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleDigest.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/TowerModifierTypes.h"
#include "config/records/BuffConfig.h"
#include "config/tables/Tables.h"
#include "engine/core/Time.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "framework/ui/GameHelpers.h"

// Each run of a buff takes a new id, which also tells a reused pool object from its earlier run.
int Buff::BlackboardScopeIdCounter = 0;

namespace {
// The bit of a trigger type in Buff::triggerMask; 0 for a value outside the
// enumeration (such a type is looked up in the groups themselves).
uint32_t TriggerBit(E_ActionTriggerType type) {
    // Packs three ranges of values into bits without gaps: 0 to 4 take bits 0 to 4, 101 to 107
    // bits 5 to 11, and 201 to 205 bits 12 to 16. So 103 gives bit 103 - 101 + 5 = 7. A range that
    // grows must move the ones after it, or two types would share a bit.
    const int v = static_cast<int>(type);
    if (v >= 0 && v <= 4) return 1u << v;
    if (v >= 101 && v <= 107) return 1u << (v - 101 + 5);
    if (v >= 201 && v <= 205) return 1u << (v - 201 + 12);
    return 0;
}
}  // namespace

float Buff::TriggerInterval() const {
    const float configured = config ? config->TriggerInterval : 0.0f;
    float cd = 0.0f;
    if (auto* sys = BattleSys_AddIntensifyBulletEvent::Instance()) cd = sys->buffDamageCD.DamageCD;
    return std::clamp(configured - cd, 0.0f, std::numeric_limits<float>::max());
}

// Only a buff with cooldownDot gets the shortened interval, and kMinInterval is its floor however
// large the reduction is.
float Buff::TickInterval() const {
    const float configured = config ? config->TriggerInterval : 0.0f;
    if (!cooldownDot) return configured;
    return std::max(TriggerInterval(), SignalEffect_DamagedTotalDot::kMinInterval);
}

// A MaxLayer of 0 or less means no cap: 7 layers become 5 with MaxLayer 5 and stay 7 with MaxLayer
// 0.
int Buff::CapLayers(int layers) const {
    return config && config->MaxLayer > 0 ? std::min(layers, config->MaxLayer) : layers;
}

bool Buff::HasInterval() const { return config && config->TriggerInterval > 0.0f; }
// A Duration of 0 still counts as a duration; a negative one does not.
bool Buff::HasDuration() const { return config && config->Duration >= 0.0f; }

// Attached objects go to the recycle hook before their list is cleared; an entry whose object is
// gone is skipped.
void Buff::OnRelease() {
    auto& recycle = BuffNeighbours::Get().recycleFx;
    for (auto& fx : AttachVFXObj)
        if (engine::Object* o = fx.Get(); o && recycle) recycle(o);
    AttachVFXObj.clear();
    curLayer = 0;
    totalDamage = 0;
    lastDamageTime = 0.0f;
    // A pooled buff is fully reset: nothing of its last life leaks into the next.
    owner = nullptr;
    config = nullptr;
    durationTimer = intervalTimer = 0.0f;
    actionGroups = nullptr;
    triggerMask = 0;
    triggerMaskOf = nullptr;
    alreadyExecuteActions.clear();
    running = false;
    cooldownDot = false;
    frameDelta = 0.0f;
}

std::unique_ptr<Buff> Buff::Take() { return Quarn::StaticSimplePool::GetPool<Buff>().Get(); }
void Buff::Return(std::unique_ptr<Buff> buff) { Quarn::StaticSimplePool::GetPool<Buff>().Release(std::move(buff)); }

// ---------------------------------------------------------------- BuffList

BuffList::~BuffList() {
    _firing = 0;
    for (auto& b : _running) Buff::Return(std::move(b));
    for (auto& b : _retired) Buff::Return(std::move(b));
}

const cfg::BuffConfig* BuffList::Row(const std::string& buffId) {
    const cfg::Tables* tables = DataTableModule::Tables();
    const cfg::BuffConfig* row = tables ? tables->TblBuff.GetByKey(buffId) : nullptr;
    if (!row) LogUtil::Error("buff config is null: " + buffId);
    return row;
}

// A copy of the pointers, so the list may change while the caller walks it; an entry may have
// ended by then.
std::vector<Buff*> BuffList::Running() const {
    std::vector<Buff*> out;
    out.reserve(_running.size());
    for (auto& b : _running) out.push_back(b.get());
    return out;
}

Buff* BuffList::Find(const std::string& buffId) const {
    for (auto& b : _running)
        if (b->config && b->config->Key == buffId) return b.get();
    return nullptr;
}

// row and asset are kept by address and must outlive the buff. No trigger is fired here: AddBuff
// fires OnStart itself, and RestoreBuff can bring a buff back without it.
Buff* BuffList::Start(const cfg::BuffConfig& row, const BuffConfigSO& asset, BattleActor* owner, int originLayer,
                      int dotDamage, float lastDamageTime, Actor* hookAgent) {
    std::unique_ptr<Buff> owned = Buff::Take();
    Buff* buff = owned.get();
    buff->owner = owner;
    buff->ResetFromPool();
    buff->blackboardScopeId = Buff::BlackboardScopeIdCounter++;
    buff->alreadyExecuteActions.clear();
    buff->actionGroups = &asset.actionGroups;
    buff->triggerMask = 0;
    for (const ActionGroup& g : asset.actionGroups) buff->triggerMask |= TriggerBit(g.triggerType);
    // Remembers which groups the mask was built from; Handles uses the mask only while this still
    // matches actionGroups, and otherwise searches the groups.
    buff->triggerMaskOf = &asset.actionGroups;
    buff->config = &row;
    buff->curLayer = buff->CapLayers(originLayer);
    buff->totalDamage = dotDamage;
    buff->durationTimer = row.Duration;
    buff->intervalTimer = row.TriggerInterval;
    buff->lastDamageTime = lastDamageTime;
    buff->running = true;
    buff->cooldownDot = asset.hasCooldownDot;
    // Listed before the hooks run, so an OnBuffAdd that looks into the container already finds the
    // buff.
    _running.push_back(std::move(owned));

    ActionExecuteArgs hookArgs{hookAgent, nullptr, nullptr, nullptr};
    for (const ActionGroup& g : asset.actionGroups)
        for (const auto& e : g.actionList) {
            e->OnBuffAdd(hookArgs);
            if (auto* tag = dynamic_cast<const TagEffectBase*>(e.get())) _tagEffects.push_back(tag);
            if (auto* d = dynamic_cast<const DynamicPropertyEffectBase*>(e.get())) _dynamicEffects.emplace_back(buff, d);
        }
    return buff;
}

// Takes back what Start registered. It needs the buff's groups and config, so it has to run before
// the buff is retired.
void BuffList::Unhook(Buff* buff, Actor* hookAgent) {
    ActionExecuteArgs hookArgs{hookAgent, nullptr, nullptr, nullptr};
    if (buff->actionGroups)
        for (const ActionGroup& g : *buff->actionGroups)
            for (const auto& e : g.actionList) {
                e->OnBuffRemove(hookArgs);
                if (auto* tag = dynamic_cast<const TagEffectBase*>(e.get())) {
                    // Effects belong to the shared asset, so one pointer can be listed more than
                    // once; a single entry is taken out for each effect.
                    auto it = std::find(_tagEffects.begin(), _tagEffects.end(), tag);
                    if (it != _tagEffects.end()) _tagEffects.erase(it);
                }
            }
    // Entries are matched by config Id, not by buff object. Walking downwards keeps the remaining
    // indexes right after an erase.
    for (int i = static_cast<int>(_dynamicEffects.size()) - 1; i >= 0; --i) {
        const Buff* b = _dynamicEffects[i].first;
        if (b->config && buff->config && b->config->Id == buff->config->Id)
            _dynamicEffects.erase(_dynamicEffects.begin() + i);
    }
}

// Hands ownership to the caller, or gives null when the buff is no longer listed, for example
// after Clear.
std::unique_ptr<Buff> BuffList::Unlist(Buff* buff) {
    auto it = std::find_if(_running.begin(), _running.end(), [&](auto& b) { return b.get() == buff; });
    if (it == _running.end()) return nullptr;
    std::unique_ptr<Buff> owned = std::move(*it);
    _running.erase(it);
    owned->running = false;
    return owned;
}

void BuffList::Retire(std::unique_ptr<Buff> buff) {
    // Read first, because the buff is moved away below. While a trigger runs, the object is
    // parked, since callers further up the stack still hold its pointer; its blackboard variables
    // go at once either way.
    const int scope = buff->blackboardScopeId;
    if (_firing > 0)
        _retired.push_back(std::move(buff));
    else
        Buff::Return(std::move(buff));
    GlobalBlackBoard::Instance().RemoveScope(scope);
}

void BuffList::FlushRetired() {
    if (_firing > 0 || _retired.empty()) return;
    // Moved out first, so a buff retired during the returns does not disturb this loop.
    auto list = std::move(_retired);
    _retired.clear();
    for (auto& b : list) Buff::Return(std::move(b));
}

void BuffList::Clear() {
    // Drops the buffs without OnEnd, OnBuffRemove or an event. The list is emptied first, so a
    // RemoveBuff further up the stack finds nothing to unlist and stops.
    auto running = std::move(_running);
    _running.clear();
    for (auto& b : running) {
        b->running = false;
        // The variables of a dropped buff go with it.
        Retire(std::move(b));
    }
    _dynamicEffects.clear();
    _tagEffects.clear();
}

void BuffList::Fire(Buff* buff, E_ActionTriggerType triggerType, ActionExecuteArgs args) {
    if (!buff || !buff->actionGroups) return;
    // Keeps the buff out of the pool while its groups run, so running and actionGroups can still
    // be read after an effect has ended it.
    Firing hold(*this);
    for (const ActionGroup& g : *buff->actionGroups) {
        if (!buff->running) break;
        if (g.triggerType == triggerType) g.Execute(args);
    }
}

// ---------------------------------------------------------------- ActorCmpt_Buff

ActorCmpt_Buff::ActorCmpt_Buff() = default;
// Only the base is copied: a cloned component starts without buffs.
ActorCmpt_Buff::ActorCmpt_Buff(const ActorCmpt_Buff& o) : ActorComponent<BattleActor>(o) {}
ActorCmpt_Buff::~ActorCmpt_Buff() = default;

BattleActor* ActorCmpt_Buff::Unit() const { return Owner(); }

void ActorCmpt_Buff::EnsureTables() {
    // Slot i belongs to property type i, which lets CalculateBuffEffect use the enumeration value
    // as index. Tables already filled are left alone and keep their totals.
    if (dynamicProperty.Count() == kPropertyTypeCount) return;
    preDynamicProperty.Clear();
    dynamicProperty.Clear();
    for (int i = 0; i < kPropertyTypeCount; ++i) {
        for (auto* t : {&preDynamicProperty, &dynamicProperty}) {
            t->property.push_back(static_cast<cfg::E_PropertyType>(i));
            t->fixedValue.push_back(0.0f);
            t->rateValue.push_back(0.0f);
        }
    }
}

Buff* ActorCmpt_Buff::GetBuff(const std::string& buffId) const { return _buffs.Find(buffId); }

// Has three outcomes: the new buff; null with running set, when the buff is already there and the
// caller has to refresh it; or null with running null, when it is refused for want of a row,
// fitting tags or an asset.
Buff* ActorCmpt_Buff::CreateBuff(const std::string& buffId, int originLayer, int dotDamage, Buff*& running) {
    running = nullptr;
    const cfg::BuffConfig* row = BuffList::Row(buffId);
    if (!row) return nullptr;
    BattleActor* unit = Unit();
    if (unit && !TagHelper::All(unit->Tags(), static_cast<int32_t>(row->AllowTargetTag))) return nullptr;
    if ((running = GetBuff(buffId))) return nullptr;
    const BuffConfigSO* so = BuffUtil::GetBuffConfigSO(row->ActionId);
    if (!so) return nullptr;
    EnsureTables();

    Buff* buff = _buffs.Start(*row, *so, unit, originLayer, dotDamage, row->Duration, unit);
    // Update goes to sleep once the list is empty, so a new buff has to wake it.
    SetUpdateAwake(true);
    // Done before the event, so listeners see the properties with the new buff counted in.
    CalculateBuffEffect();
    EventModule::BroadCast<E_GameEvent::AddBuff>(unit, buff);
    return buff;
}

void ActorCmpt_Buff::AddBuff(const std::string& buffId, int originLayer, int dotDamage) {
    Buff* running = nullptr;
    Buff* buff = CreateBuff(buffId, originLayer, dotDamage, running);
    if (running) {
        AddBuff(running, originLayer, dotDamage);
        return;
    }
    if (!buff) return;
    // A new buff of 3 layers gets OnStart and then three OnRefresh, while 3 layers added to a
    // running buff give one OnRefresh. The loop stops when an effect ends the buff.
    ActiveTrigger(buff, E_ActionTriggerType::OnStart, nullptr, nullptr);
    for (int i = 0; i < originLayer && buff->running; ++i)
        ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, nullptr, nullptr);
}

// Fires neither OnStart nor OnRefresh, though the OnBuffAdd hooks and the property sums do run for
// a new buff. A buff already running has its layers set, not added to, and keeps its timers.
void ActorCmpt_Buff::RestoreBuff(const std::string& buffId, int layers) {
    if (layers <= 0) return;
    Buff* running = nullptr;
    CreateBuff(buffId, layers, 0, running);
    if (!running || !running->config) return;
    running->curLayer = running->CapLayers(layers);
}

void ActorCmpt_Buff::AddBuff(Buff* buff, int originLayer, int dotDamage) {
    if (!buff || !buff->config) return;
    const cfg::BuffConfig& c = *buff->config;
    // Restarts the duration but leaves intervalTimer alone, so a refresh does not put off the next
    // interval trigger. Layers add up to the cap: 4 plus 3 with MaxLayer 5 gives 5.
    buff->durationTimer = c.Duration;
    buff->curLayer = buff->CapLayers(buff->curLayer + originLayer);
    buff->lastDamageTime = c.Duration;
    buff->totalDamage += dotDamage;
    ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, nullptr, nullptr);
}

void ActorCmpt_Buff::RemoveBuff(const std::string& buffId, int removeLayer) {
    if (Buff* b = GetBuff(buffId)) RemoveBuff(b, removeLayer);
}

void ActorCmpt_Buff::RemoveBuff(Buff* buff, int removeLayer) {
    if (!buff || !buff->running) return;
    // -1 stands for all layers. Removing 0 layers from a buff that has some just fires OnRefresh,
    // which SetBuffLayer relies on.
    if (removeLayer == -1) removeLayer = buff->curLayer;
    buff->curLayer -= removeLayer;
    if (buff->curLayer > 0) {
        ActiveTrigger(buff, E_ActionTriggerType::OnRefresh, nullptr, nullptr);
        return;
    }
    ActiveTrigger(buff, E_ActionTriggerType::OnEnd, nullptr, nullptr);
    // OnEnd may itself have ended the buff (an effect removing it again).
    if (!buff->running) return;
    BattleActor* unit = Unit();
    // Unhooked before the recalculation, or the ended buff's property effects would be summed in
    // again.
    _buffs.Unhook(buff, unit);
    CalculateBuffEffect();
    std::unique_ptr<Buff> owned = _buffs.Unlist(buff);
    if (!owned) return;  // cleared meanwhile (the unit was released)
    // Listeners still get the buff with its fields intact, which is why it is retired only
    // afterwards.
    EventModule::BroadCast<E_GameEvent::RemoveBuff>(unit, buff);
    _buffs.Retire(std::move(owned));
}

void ActorCmpt_Buff::SetBuffLayer(const std::string& buffID, int layer, bool resetDurationTimer) {
    Buff* buff = GetBuff(buffID);
    if (!buff) {
        AddBuff(buffID, layer, 0);
        return;
    }
    if (layer <= 0) {
        RemoveBuff(buff, buff->curLayer);
        return;
    }
    buff->curLayer = layer;
    // Both ways fire OnRefresh; AddBuff with 0 layers also restarts the duration, while RemoveBuff
    // with 0 leaves the timers as they are.
    if (resetDurationTimer)
        AddBuff(buff, 0, 0);
    else
        RemoveBuff(buff, 0);
}

namespace {
// Whether a trigger runs anything of the buff: most buffs have groups for a
// trigger or two, while every frame fires OnFrameUpdate at every buff and
// every hit fires the attack triggers at every buff of both units.
bool Handles(const Buff& buff, E_ActionTriggerType triggerType) {
    if (!buff.actionGroups) return false;
    if (const uint32_t bit = TriggerBit(triggerType); bit && buff.triggerMaskOf == buff.actionGroups)
        return (buff.triggerMask & bit) != 0;
    for (const ActionGroup& g : *buff.actionGroups)
        if (g.triggerType == triggerType) return true;
    return false;
}
}  // namespace

void ActorCmpt_Buff::ActiveTrigger(Buff* buff, E_ActionTriggerType triggerType, Actor* target, Actor* castObj) {
    if (!buff || !Handles(*buff, triggerType)) return;
    // A container on a configuration bullet has no unit: the bullet is the
    // agent. Any other carrier without a unit (a battle-wide container) has none.
    Actor* agent = Unit();
    if (!agent && OwnerActor()) {
        const auto& placement = BattleUnitsNeighbours::Get().bulletPlacement;
        if (placement && placement(*OwnerActor())) agent = OwnerActor();
    }
    _buffs.Fire(buff, triggerType, ActionExecuteArgs{agent, buff, target, castObj});
}

void ActorCmpt_Buff::ActiveTrigger(E_ActionTriggerType triggerType, Actor* target, Actor* castObj) {
    // A snapshot: effects may add or remove buffs of this container. A buff
    // that ended meanwhile is skipped; one added meanwhile waits for the next trigger.
    // Nothing to run (and so nothing to snapshot) when no buff has a group for it.
    if (std::none_of(_buffs.Owned().begin(), _buffs.Owned().end(),
                     [triggerType](const std::unique_ptr<Buff>& b) { return Handles(*b, triggerType); }))
        return;
    std::vector<std::pair<Buff*, int>> snapshot;
    snapshot.reserve(_buffs.Owned().size());
    for (auto& b : _buffs.Owned()) snapshot.emplace_back(b.get(), b->blackboardScopeId);
    // Held over the whole walk and not only within each Fire, so a snapshot entry ended by an
    // earlier buff's effects can still be read when its turn comes.
    BuffList::Firing hold(_buffs);
    for (auto [buff, scope] : snapshot)
        if (buff->running && buff->blackboardScopeId == scope) ActiveTrigger(buff, triggerType, target, castObj);
}

void ActorCmpt_Buff::Update() {
    // Runs before the test for an empty list, since a tick may end the last buff.
    Tick(engine::Time::deltaTime());
    // Most units never carry a buff: the engine's pass then passes them over.
    if (_buffs.Owned().empty()) SetUpdateAwake(false);
}

// The last callback takes off one layer, not the whole buff: a buff of 3 layers needs three such
// calls to end.
void ActorCmpt_Buff::Tick(float dt) {
    // Most buffs have no group for the frame trigger: asked here, not in a call.
    _buffs.Tick(
        dt,
        [&](Buff* buff, E_ActionTriggerType trigger) {
            if (Handles(*buff, trigger)) ActiveTrigger(buff, trigger, nullptr, nullptr);
        },
        [&](Buff* buff) { RemoveBuff(buff, 1); });
}

// Sums the effects anew and sends the store only the difference from the previous sums, scaled by
// percent, because the store still holds what it was given before. A fixed total going from 10 to
// 15 sends 5 times percent, and an unchanged one sends 0, so calling this again does no harm.
void ActorCmpt_Buff::CalculateBuffEffect() {
    EnsureTables();
    for (int i = 0; i < kPropertyTypeCount; ++i) {
        preDynamicProperty.fixedValue[i] = dynamicProperty.fixedValue[i];
        preDynamicProperty.rateValue[i] = dynamicProperty.rateValue[i];
        dynamicProperty.fixedValue[i] = 0.0f;
        dynamicProperty.rateValue[i] = 0.0f;
    }
    BattleActor* unit = Unit();
    for (auto& [buff, effect] : _buffs.DynamicPropertyEffects()) {
        float fixed = 0.0f, rate = 0.0f;
        if (unit) effect->GetPropertyAddition(*unit, fixed, rate);
        const int at = static_cast<int>(effect->propertyType);
        // A property type outside the tables adds nothing; without the test it would index past
        // their ends.
        if (at < 0 || at >= kPropertyTypeCount) continue;
        dynamicProperty.fixedValue[at] += fixed;
        dynamicProperty.rateValue[at] += rate;
    }
    BACmpt_Property* store = unit ? unit->propertyCmpt : nullptr;
    if (!store) return;
    for (int i = 0; i < kPropertyTypeCount; ++i)
        store->ChangeProperty(dynamicProperty.property[i], E_PropertyChangeType::Add,
                              (dynamicProperty.fixedValue[i] - preDynamicProperty.fixedValue[i]) * percent,
                              (dynamicProperty.rateValue[i] - preDynamicProperty.rateValue[i]) * percent);
}

// No trigger, hook or event runs, and the property sums are not recalculated.
void ActorCmpt_Buff::ClearBuff() { _buffs.Clear(); }

void ActorCmpt_Buff::AddToDigest(BattleDigestHasher& hasher) const { AddBuffsToDigest(hasher, _buffs.Owned()); }

void AddBuffsToDigest(BattleDigestHasher& hasher, const std::vector<std::unique_ptr<Buff>>& running) {
    // The count goes in first, then the same seven values for each buff in list order, with an
    // empty text where the config is missing. Of the effects already executed only the number
    // counts.
    hasher.AddInt(static_cast<int64_t>(running.size()));
    for (const auto& b : running) {
        hasher.AddText(b->config ? b->config->Key : std::string());
        hasher.AddInt(b->curLayer);
        hasher.AddFloat(b->durationTimer);
        hasher.AddFloat(b->intervalTimer);
        hasher.AddInt(b->totalDamage);
        hasher.AddFloat(b->lastDamageTime);
        hasher.AddInt(static_cast<int64_t>(b->alreadyExecuteActions.size()));
    }
}

void ActorCmpt_Buff::OnIniting() { EnsureTables(); }

void ActorCmpt_Buff::OnRelease() {
    ClearBuff();
    // Emptied so that the next life does not take its differences from old totals; OnIniting fills
    // the tables with zeros again.
    preDynamicProperty.Clear();
    dynamicProperty.Clear();
}
