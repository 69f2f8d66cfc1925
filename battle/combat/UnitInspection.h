// Inspection of a battle unit and the weapon-slot firing path.
//
// ActorCmpt_Debug, added to every unit, gives a developer read-outs of the
// unit's buffs and properties and a property change. ActorCmpt_Weapon fires
// config bullets from named slots of a unit (WeaponSlot objects on its
// template); the towers fire through their emitter groups instead, so no
// shipped unit carries it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "config/records/Enums.h"
#include "engine/core/Component.h"
#include "framework/core/Actor.h"
#include "framework/core/ActorComponent.h"

namespace cfg {
class BulletConfig;
}
class WeaponSlot;

class ActorCmpt_Debug : public ActorComponent<BattleActor> {
public:
    ActorCmpt_Debug() = default;
    ActorCmpt_Debug(const ActorCmpt_Debug& o) : ActorComponent<BattleActor>(o) {}

    std::string debugStr;

    // "<buff row id> <layers>" per running buff, in the container's order.
    std::vector<std::string> DebugBuffList() const;
    // "战斗力:<fighting value>", then "<label>:<integer value>" for every
    // property type 1 to 27.
    std::vector<std::string> PropertyInfo() const;
    // Adds to one property (fixed and rate parts); a type outside 1 to 27 is
    // refused with a log line.
    void GM_AddLevel(cfg::E_PropertyType propertyType, float fixedValue, float rateValue);
};

// The template script of a slot: where a weapon fires from, with its muzzle flashes.
class WeaponSlot : public engine::Component {
public:
    WeaponSlot() = default;
    WeaponSlot(const WeaponSlot& o) : engine::Component(o), flashPaths(o.flashPaths) {}

    std::vector<engine::WeakRef<engine::GameObject>> fireFlashFxs;

    void OnEnable() override;
    // Restarts the flash at idx (off, then on); nothing for an index out of range.
    void Fire(int idx);
    // Designer field: "fireFlashFxs", the paths of the flash objects below the slot.
    void ReadFields(engine::FieldReader& reader) override;
    void Awake() override;

private:
    std::vector<std::string> flashPaths;
};

// One firing actor per slot.
class Actor_Weapon : public Actor {
public:
    Actor_Weapon() = default;
    Actor_Weapon(const Actor_Weapon& o) : Actor(o) {}
    bool AutoAddToWorld() const override { return false; }

    std::string bulletId;
    const cfg::BulletConfig* config = nullptr;
    int32_t weaponIdx = 0;
    engine::WeakRef<WeaponSlot> weaponSlot;
    int32_t curBulletIdx = 0;
};

class ActorCmpt_Weapon : public ActorComponent<BattleActor> {
public:
    ActorCmpt_Weapon() = default;
    ActorCmpt_Weapon(const ActorCmpt_Weapon& o) : ActorComponent<BattleActor>(o) {}

    std::vector<engine::WeakRef<WeaponSlot>> weaponSlots;  // in template order
    std::vector<engine::WeakRef<Actor_Weapon>> weapons;

    void InitWeapon(const std::vector<std::string>& bulletIds);
    engine::Transform* GetWeaponSlot(int idx) const;
    Actor_Weapon* GetWeapon(int idx) const;
    void SpawnBulletWithWeapon(Actor_Weapon* weapon, BattleActor* target);

    // The slots are the WeaponSlot components below the unit, in tree order.
    void Awake() override;
    void OnRelease() override;

private:
    // The unit on this object (also for a component added after the unit started).
    BattleActor* Unit() const;
};
