/*
 * Carries out the configured effects of buffs when a buff's action group fires. Simple effects
 * only broadcast an event with their configured fields; unit effects resolve a target from the
 * execute arguments and change its buffs, flags, properties, hit points or effect objects. Running
 * state is not kept in the effects, whose methods are const, but in the Buff passed with the
 * arguments, as the damage-over-time shares show. The continuous effects work the other way round:
 * they change nothing and hand back a fixed and a rate addition on request. Parts above this layer
 * are reached through hooks that may be unbound, so each hook is tested before its call.
 */
#include "battle/buffs/Effects.h"

#include <algorithm>
#include <cmath>

#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BuffNeighbours.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleSys_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "config/records/BuffConfig.h"
#include "config/records/UnitConfig.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "framework/assets/SoundModule.h"
#include "framework/events/EventModule.h"
#include "framework/ui/GameHelpers.h"

using cfg::E_PropertyType;

// The two checks are complementary: a property type accepted here is rejected by the dynamic
// effects below, and the reverse. A new property therefore becomes available to exactly one of the
// two families, depending on IsBaseProperty.
bool EffectBase_ChangeProperty::Editor_PropertyTypeInvalid() const { return !PropertyUtil::IsBaseProperty(propertyType); }
bool DynamicPropertyEffectBase::Editor_PropertyTypeInvalid() const { return PropertyUtil::IsBaseProperty(propertyType); }

// ---- broadcasts ----
void SignalEffect_AddIntensifyBulletbEvent::Execute(ActionExecuteArgs&) const {
    // The broadcast effects ignore their arguments and resolve no unit. The asset's fields go out
    // unchanged, so their order in each call must match the parameters of the event.
    EventModule::BroadCast<E_GameEvent::AddIntensifyBulletEvent>(bulletNumber);
}
void SignalEffect_BulletDamageCDEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::BulletDamageCDEvent>(damageCD);
}
void SignalEffect_AddCrystalEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::AddCrystalEvent>(Delay, Crystal);
}
void SignalEffect_ChangedHPEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::PlayerLiveChangedEvent>(mode, hp, crystal);
}
void SignalEffect_AddHP::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(HPCount);
}
void SignalEffect_OneHierarchyTowerPropertyEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::OneHierarchyTowerPropertyEvent>(mode, property);
}
void SignalEffect_TowerCombineEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::TowerCombineEvent>(weights, addHierarch);
}
void SignalEffect_TowerDistanceEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::TowerDistanceEvent>(mode, property);
}
void SignalEffect_TowerHierarchyNumberEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::TowerHierarchyNumberEvent>(hierarchyNumber);
}
void SignalEffect_TowerNumberEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::TowerNumberEvent>(mode, Count, property);
}
void SignalEffect_TowerPropertyEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::TowerPropertyEvent>(property);
}
void SignalEffect_WaveEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::WaveEvent>(waveEventData);
}

// Sends Count twice: first as a positive change request, then together with the middle of the
// screen in pixels. A 1920 x 1080 screen gives (960, 540, 0).
void SignalEffect_AddDiamond::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(Count);
    const engine::Vector3 centre{static_cast<float>(engine::Screen::width()) * 0.5f,
                                 static_cast<float>(engine::Screen::height()) * 0.5f, 0.0f};
    EventModule::BroadCast<E_GameEvent::GetCrystal>(centre, Count, true);
    AudioUtil::PlayOneShot("SFX_GachaCard", 0.15f);
}

// The price is configured as a positive number and negated here, so 30 goes out as -30. The
// request is sent before the page opens, and its outcome is not waited for.
void SignalEffect_RefreshThreeForOneEvent::Execute(ActionExecuteArgs&) const {
    EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(-crystal);
    if (auto& open = BuffNeighbours::Get().openThreeForOne) open(minQuality, maxQuality);
}

void SignalEffect_TowerAddHierarchyEvent::Execute(ActionExecuteArgs&) const { BattleUtil::RandomAddHierarchy(hierarchy); }

void SignalEffect_TowerRandomAcquireEvent::Execute(ActionExecuteArgs&) const {
    // Without a board there is no map, and a null cell is passed on instead of one being looked
    // up.
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    std::vector<float> durations(durationList.begin(), durationList.end());
    ObstacleUtils::RandomAcquireCarryTower(weights, map ? map->GetRandomEmptyBuildGrid() : nullptr, &durations);
}

void SignalEffect_LogMsg::Execute(ActionExecuteArgs&) const { LogUtil::Info(msg); }

void SignalEffect_PlaySound::Execute(ActionExecuteArgs&) const {
    if (SoundModule* s = SoundModule::Instance()) s->PlayOneShot(resPath);
}

// ---- unit effects ----
void SignalEffect_AddBuff::Execute(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnit(args);
    // A target that does not resolve, or has no buff component, is skipped without a log entry;
    // the effects below treat a missing component the same way.
    if (unit && unit->buffCmpt) unit->buffCmpt->AddBuff(bufffId, 1, 0);
}

void SignalEffect_RemoveBuff::Execute(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnit(args);
    if (unit && unit->buffCmpt) unit->buffCmpt->RemoveBuff(bufffId, 1);
}

void SignalEffect_AddVFX::Execute(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnit(args, true);
    if (!unit) return;
    auto& spawn = BuffNeighbours::Get().spawnFx;
    // An unbound hook yields no object. Without a buff in the arguments the object is registered
    // nowhere, and only KillTime limits its life.
    engine::Object* fx = spawn ? spawn(*unit, VFXRes, KillTime) : nullptr;
    // The effect goes back to its pool with the buff.
    if (fx && args.buff) args.buff->RegisitVFX(fx);
}

void SignalEffect_RemoveVFX::Execute(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnit(args, true);
    if (!unit) return;
    // Removal goes by resource name, not by the object AddVFX received, so it needs no record of
    // who spawned the effect.
    if (auto& remove = BuffNeighbours::Get().removeVfx) remove(*unit, VFXRes);
}

void SignalEffect_BattleFlag::Execute(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnit(args);
    if (unit && unit->propertyCmpt) unit->propertyCmpt->ChangeBattleFlag(BattleFlagType, ChangeType);
}

void SignalEffect_ChangeFlag::Execute(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnit(args);
    if (unit && unit->propertyCmpt) unit->propertyCmpt->ChangeBattleFlag(battleFlag, changeType);
}

// Undoes Execute by applying the opposite change: Add becomes Sub, and anything else becomes Add.
// The target is resolved afresh, because the effect stores no unit between the two calls. With
// autoRemove off the flag outlives the buff.
void SignalEffect_ChangeFlag::OnBuffRemove(ActionExecuteArgs& args) const {
    if (!autoRemove) return;
    BattleActor* unit = ResolveUnit(args);
    if (!unit || !unit->propertyCmpt) return;
    unit->propertyCmpt->ChangeBattleFlag(
        battleFlag, changeType == E_PropertyChangeType::Add ? E_PropertyChangeType::Sub : E_PropertyChangeType::Add);
}

void SignalEffect_ChangeLevelProperty::Execute(ActionExecuteArgs&) const {
    BattleSys_Property* sys = BattleSys_Property::Instance();
    if (!sys) return;
    // The discount takes its own route: only rateDeltaValue is sent, while the change type and the
    // fixed value are ignored. The check for the property system above still applies to it.
    if (propertyType == E_LevelPropertyType::DiscountPercent) {
        EventModule::BroadCast<E_GameEvent::DiscountPercent>(rateDeltaValue);
        return;
    }
    sys->ChangeLevelProperty(propertyType, propertyChangeType, fixedDeltaValue, rateDeltaValue);
}

void SignalEffect_ChangeProperty::Execute(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnit(args);
    if (!unit || !unit->propertyCmpt) return;
    const float before = unit->propertyCmpt->Get(propertyType);
    // The handle must be taken before the change, since it is what tells afterwards whether the
    // unit still exists.
    BattleActorUnit handle(unit);
    PropertyUtil::ChangeProperty(unit, propertyType, propertyChangeType, fixedDeltaValue, rateDeltaValue);
    if (propertyType != E_PropertyType::HP) return;
    // A lethal change released the unit: it reports the hit points it had.
    const float after = handle.IsValid() && unit->propertyCmpt ? unit->propertyCmpt->Get(propertyType) : 0.0f;
    // The amount is the loss, so healing comes out negative: 30 to 50 hit points reports -20, and
    // a lethal change from 30 reports 30.
    EventModule::BroadCast<E_GameEvent::DamageOrHeal>(
        BattleUtil::DamageInfo(unit, nullptr, before - after, false, cfg::E_DamageType::Normal));
}

void SignalEffect_Damaged::Execute(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnit(args);
    if (!unit) return;
    // Damage grows with the stack: a factor of 12.5 at 3 layers deals 37.5. Without a buff the
    // layer count is 0, and a hit of 0 is still passed on.
    const int layers = args.buff ? args.buff->curLayer : 0;
    BattleUtil::DamageF(unit, nullptr, damageFactor * static_cast<float>(layers), E_PropertyChangeReason::Damage,
                        damageType, false);
}

// Cuts the next share from the buff's remaining total and books it, so it must run exactly once
// per tick. The share is the tick's part of the time left: with a total of 101, 2 seconds left and
// a 1 second tick, f is 0.5 and 50 is dealt; the next tick has f = 1 and deals the remaining 51.
// Normal damage uses the configured interval, other types the buff's current one.
int SignalEffect_DamagedTotalDot::NextShare(Buff& buff, cfg::E_DamageType damageType) {
    const float configured = buff.config ? buff.config->TriggerInterval : 0.0f;
    float i = configured;
    if (damageType != cfg::E_DamageType::Normal) i = buff.TickInterval();
    float f;
    if (buff.lastDamageTime <= 0.0f) {
        f = 1.0f;
    } else {
        f = std::clamp(i / buff.lastDamageTime, 0.0f, 1.0f);
        // A NaN passes through clamp unchanged, and converting it to int would be undefined, so it
        // counts as no share.
        if (std::isnan(f)) f = 0.0f;
    }
    // A cooldown card shortens the ticks, never the total: the share after
    // which no further tick comes before the buff runs out deals what remains
    // (the buff runs out in this frame, or its next tick falls after that).
    if (damageType != cfg::E_DamageType::Normal && buff.config && buff.config->Duration >= 0.0f) {
        // Example: durationTimer 0.5 and frameDelta 0.1 leave 0.4 seconds. With intervalTimer at 0
        // and a tick of 0.5 the next tick would come too late, so this one takes everything. A
        // negative Duration skips this test.
        const float remaining = buff.durationTimer - buff.frameDelta;
        const float untilNext = buff.intervalTimer + buff.TickInterval();
        if (remaining <= 0.0f || untilNext > remaining) f = 1.0f;
    }
    buff.lastDamageTime -= i;
    // The cast drops the fraction, but nothing is lost: the undealt part stays in totalDamage and
    // is spread over later ticks.
    int share = static_cast<int>(f * static_cast<float>(buff.totalDamage));
    // With a cooldown card the total is cut into more, smaller shares; none
    // of them becomes zero by that.
    if (share == 0 && buff.totalDamage > 0 && damageType != cfg::E_DamageType::Normal &&
        buff.TriggerInterval() < configured)
        share = 1;
    buff.totalDamage -= share;
    return share;
}

void SignalEffect_DamagedTotalDot::Execute(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnit(args);
    if (!unit || !args.buff) return;
    const bool shortened = damageType != cfg::E_DamageType::Normal && args.buff->config &&
                           args.buff->TriggerInterval() < args.buff->config->TriggerInterval;
    // The share is booked before the hit goes out, and the buff is not touched after DamageF.
    const int share = NextShare(*args.buff, damageType);
    // Shortened ticks that find the total spent deal no empty hits.
    if (shortened && share <= 0) return;
    BattleUtil::DamageF(unit, nullptr, damageFactor * static_cast<float>(share), E_PropertyChangeReason::Damage,
                        damageType, false);
}

// Trades all towers for one random tower from uuids that inherits their summed attack and price.
// The order matters: check, add up, destroy, then spawn.
void SignalEffect_SellAllTowerEvent::Execute(ActionExecuteArgs&) const {
    // Checked before any tower goes: a list and a cell for the new tower.
    if (uuids.empty()) {
        LogUtil::Error("没有配置UID列表");
        return;
    }
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    if (!map || !units) {
        LogUtil::Error("SellAllTowerEvent: no board");
        return;
    }
    // Only towers are traded: the source wheels and axes that stand on build
    // cells drive the board and stay.
    std::vector<BattleActor*> towers;
    for (BattleActor* t : map->GetAllTower()) {
        const ActorCmpt_View* v = ActorCmpt_View::Of(t);
        if (v && (v->IsSourceWheel || v->IsSourceAxis)) continue;
        towers.push_back(t);
    }
    // With towers to sell, their own cells are counted on for the new one; only when there are
    // none must a cell already be free.
    if (towers.empty() && !map->GetRandomEmptyBuildGrid()) {
        LogUtil::Error("SellAllTowerEvent: no free cell for the new tower");
        return;
    }
    float atk = 0.0f;
    int price = 0;
    auto& buyPrice = BuffNeighbours::Get().buyPrice;
    // Handles rather than raw pointers, so a tower that disappears while another is being
    // destroyed is skipped in the loop below.
    std::vector<BattleActorUnit> handles;
    for (BattleActor* t : towers) {
        atk += t->atk();
        if (buyPrice) price += buyPrice(*t);
        handles.emplace_back(t);
    }
    for (auto& h : handles)
        if (BattleActor* t = h.Actor()) units->DestroyBattleActor(t);
    // Range has to exclude its upper bound: three ids give the indices 0 to 2.
    const int32_t id = uuids[static_cast<size_t>(engine::Random::Instance().Range(0, static_cast<int32_t>(uuids.size())))];
    // Picked only after the sale, so that the cells just vacated can be chosen too.
    Grid* cell = map->GetRandomEmptyBuildGrid();
    // Copied into locals because [=] would otherwise capture the effect's this pointer instead of
    // the values.
    const float scaleAtk = ScaleATK, range = AttackRange, interval = AttackInterval, speed = AttackSpeed;
    BattleUtil::SpawnTower(
        cell, id,
        [=](BattleActorUnit u) {
            BattleActor* t = u.Actor();
            if (!t || !t->propertyCmpt) return;
            auto& board = BoardNeighbours::Get();
            if (board.setBuyPrice) board.setBuyPrice(*t, price);
            if (board.setHierarchy && t->hierarchyCmpt) board.setHierarchy(*t, t->hierarchyCmpt->totalHierarchy, true);
            // The hooks above run outside code that may release the unit, so the handle is checked
            // again before its properties are written.
            if (!u.IsValid()) return;
            auto* p = t->propertyCmpt;
            // Base values come after the hierarchy hook, so they replace whatever it set. Sold
            // towers with attack 100 and 50 and a ScaleATK of 1.5 give 225.
            p->SetBaseValue(E_PropertyType::Attack, atk * scaleAtk, E_PropertyChangeReason::None);
            p->SetBaseValue(E_PropertyType::AttackRange, range, E_PropertyChangeReason::None);
            p->SetBaseValue(E_PropertyType::AttackInterval, interval, E_PropertyChangeReason::None);
            p->SetBaseValue(E_PropertyType::AttackRate, speed, E_PropertyChangeReason::None);
        },
        "SellAllTower_GetTower", price, 1);
}

// ---- continuous additions ----
void DurationEffect_LackHpAddProperty::GetPropertyAddition(const BattleActor& target, float& outFixed,
                                                           float& outRate) const {
    // Cleared first, so that every early return below means no addition.
    outFixed = 0.0f;
    outRate = 0.0f;
    if (lackHpPercent <= 0.0f) {
        LogUtil::Error("参数配置错误:lackHpPercent:" + std::to_string(lackHpPercent));
        return;
    }
    const BACmpt_Property* p = target.propertyCmpt;
    if (!p) return;
    const float r = p->Get(E_PropertyType::HP) / p->Get(E_PropertyType::HPMax);
    // Counts whole steps of lost hit points: 35 of 100 with lackHpPercent 10 is 65 percent lost,
    // so 6 steps, and a fixedDeltaValue of 5 adds 30. Negative hit points count as 100 percent
    // lost, and more than the maximum as none.
    const float lost = r < 0.0f ? 100.0f : 100.0f - std::min(r, 1.0f) * 100.0f;
    // Hit points and maximum both at 0 make the ratio NaN, which min lets through; the addition
    // then stays zero.
    if (std::isnan(lost)) return;
    const int steps = static_cast<int>(std::floor(lost / lackHpPercent));
    outFixed = static_cast<float>(steps) * fixedDeltaValue;
    outRate = static_cast<float>(steps) * rateDeltaValue;
}

void DynamicProperty_ChangeProperty::GetPropertyAddition(const BattleActor&, float& outFixed, float& outRate) const {
    outFixed = fixedDeltaValue;
    outRate = rateDeltaValue;
}

void DynamicProperty_AddPropertyByTag::GetPropertyAddition(const BattleActor& target, float& outFixed,
                                                           float& outRate) const {
    // A target without a config counts as not matching. Both outputs are written either way, so no
    // old value of the caller remains.
    const bool has = target.config && TagHelper::All(static_cast<int32_t>(target.config->Tag), tag);
    outFixed = has ? fixedDeltaValue : 0.0f;
    outRate = has ? rateDeltaValue : 0.0f;
}

// ---- actions ----
void Action_DestroyBullet::Execute(ActionExecuteArgs& args) const {
    Actor* o = args.GetObject(targetType);
    if (!o) {
        LogUtil::Error("动作对象为空：" + std::string(ActionName()) + " " + std::string(EnumName(targetType)));
        return;
    }
    // Ends here on success, because the object is gone and must not be read for the message below.
    // An unbound hook counts as a mismatch and is logged.
    if (auto& destroy = BuffNeighbours::Get().destroyBullet; destroy && destroy(*o)) return;
    LogUtil::Error("动作对象类型不匹配，需要【子弹】类型，实际" + ClassNameOf(o));
}

void Action_SpawnMonster::Execute(ActionExecuteArgs& args) const {
    if (!args.GetObject(targetType))
        LogUtil::Error("动作对象为空：" + std::string(ActionName()) + " " + std::string(EnumName(targetType)));
}
