/*
 * Turns a unit's state into text lines for developers, and turns the slots below a unit into
 * weapon actors that launch bullets. Awake collects the slots, InitWeapon builds one weapon on
 * each, and SpawnBulletWithWeapon joins a weapon's config row to its slot's transform to form the
 * launch arguments. Awake must come before InitWeapon, which sizes the weapon list by the slots
 * already found. Slots, weapons and flashes are held by weak reference, so they are resolved at
 * the point of use and may come back null.
 */
#include "battle/combat/UnitInspection.h"

#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/combat/ConfigBullet.h"
#include "battle/units/BACmpt_Property.h"
#include "config/records/BuffConfig.h"
#include "config/records/BulletConfig.h"
#include "config/tables/Tables.h"
#include "engine/assets/FieldReader.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/localisation/LanguageHelper.h"

using cfg::E_PropertyType;

namespace {
// Both ends are inclusive. PropertyInfo's loop and GM_AddLevel's check share them, so the
// properties listed are the ones that can be changed.
constexpr int kFirstInspected = 1;
constexpr int kLastInspected = 27;
}  // namespace

// ---- ActorCmpt_Debug ----

std::vector<std::string> ActorCmpt_Debug::DebugBuffList() const {
    std::vector<std::string> out;
    BattleActor* unit = Owner();
    // A missing unit or buff component gives the same empty list as a unit without buffs.
    if (!unit || !unit->buffCmpt) return out;
    // A buff without a config row keeps its place in the list: with three layers it reads "? 3".
    for (const Buff* b : unit->buffCmpt->RunningBuffs())
        out.push_back((b->config ? std::to_string(b->config->Id) : std::string("?")) + " " + std::to_string(b->curLayer));
    return out;
}

std::vector<std::string> ActorCmpt_Debug::PropertyInfo() const {
    std::vector<std::string> out;
    BattleActor* unit = Owner();
    if (!unit) return out;
    out.push_back("战斗力:" + std::to_string(PropertyUtil::GetFightingValue(unit)));
    for (int i = kFirstInspected; i <= kLastInspected; ++i) {
        const auto type = static_cast<E_PropertyType>(i);
        std::string label = LanguageHelper::GetPropKey(type);
        if (label.empty()) label = std::string(cfg::EnumName(type));
        // Without a property component each type prints 0, so a unit's list keeps its 28 lines:
        // the fighting value and 27 properties.
        const int value = unit->propertyCmpt ? unit->propertyCmpt->GetInt(type) : 0;
        out.push_back(label + ":" + std::to_string(value));
    }
    return out;
}

void ActorCmpt_Debug::GM_AddLevel(E_PropertyType propertyType, float fixedValue, float rateValue) {
    const int t = static_cast<int>(propertyType);
    if (t < kFirstInspected || t > kLastInspected) {
        LogUtil::Error("GM_AddLevel: property type " + std::to_string(t) + " out of range");
        return;
    }
    PropertyUtil::ChangeProperty(Owner(), propertyType, E_PropertyChangeType::Add, fixedValue, rateValue);
}

// ---- WeaponSlot ----

void WeaponSlot::ReadFields(engine::FieldReader& r) { r.Read("fireFlashFxs", flashPaths); }

void WeaponSlot::Awake() {
    // Clearing first lets a second call rebuild the list. Paths that find no object are skipped,
    // so Fire's index counts the flashes found: with paths A, B, C and no B, C has index 1.
    fireFlashFxs.clear();
    for (const std::string& p : flashPaths)
        if (engine::Transform* t = transform()->Find(p)) fireFlashFxs.emplace_back(t->gameObject());
}

void WeaponSlot::OnEnable() {
    for (auto& f : fireFlashFxs)
        if (engine::GameObject* go = f.Get()) go->SetActive(false);
}

void WeaponSlot::Fire(int idx) {
    if (idx < 0 || idx >= static_cast<int>(fireFlashFxs.size())) return;
    // Switching all flashes off leaves at most the one at idx lit, and gives it an off-to-on
    // change even if it still shows from the previous shot.
    for (auto& f : fireFlashFxs)
        if (engine::GameObject* go = f.Get()) go->SetActive(false);
    if (engine::GameObject* go = fireFlashFxs[idx].Get()) {
        go->SetActive(false);
        go->SetActive(true);
    }
}

// ---- ActorCmpt_Weapon ----

BattleActor* ActorCmpt_Weapon::Unit() const { return Owner() ? Owner() : gameObject()->GetComponent<BattleActor>(); }

void ActorCmpt_Weapon::Awake() {
    weaponSlots.clear();
    for (WeaponSlot* s : gameObject()->GetComponentsInChildren<WeaponSlot>(true)) weaponSlots.emplace_back(s);
}

// Builds a weapon for each slot, not for each id. With 3 slots and 2 ids the last weapon has no
// bullet and only logs when fired; with 2 slots and 3 ids the last id goes unused after the error.
void ActorCmpt_Weapon::InitWeapon(const std::vector<std::string>& bulletIds) {
    // Releasing the earlier weapons first makes a repeated call replace them instead of adding a
    // second set.
    OnRelease();
    const std::string unitName = gameObject()->name();
    if (weaponSlots.size() < bulletIds.size()) LogUtil::Error("武器槽位少于配置的子弹数量:" + unitName);
    const cfg::Tables* tables = DataTableModule::Tables();
    World* world = World::Current();
    for (size_t i = 0; i < weaponSlots.size(); ++i) {
        auto* go = engine::GameObject::CreateUnactivated("Weapon_" + std::to_string(i));
        auto* w = go->AddComponent<Actor_Weapon>();
        go->FinishCreation();
        if (i < bulletIds.size()) {
            w->bulletId = bulletIds[i];
            w->config = tables ? tables->TblBullet.GetOrDefault(bulletIds[i]) : nullptr;
            if (!w->config) LogUtil::Error("Bullet id not exist:" + bulletIds[i]);
        }
        w->weaponIdx = static_cast<int32_t>(i);
        w->weaponSlot = weaponSlots[i];
        // Actor_Weapon switches AutoAddToWorld off, so the AddActor call below is what registers
        // it. Without a world the weapon is still created and parented to the unit.
        weapons.emplace_back(w);
        // The world takes its actors under its own node: parent to the unit afterwards.
        if (world) world->AddActor(w);
        go->transform()->SetParent(transform(), false);
    }
}

engine::Transform* ActorCmpt_Weapon::GetWeaponSlot(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(weaponSlots.size())) return nullptr;
    WeaponSlot* s = weaponSlots[idx].Get();
    return s ? s->transform() : nullptr;
}

Actor_Weapon* ActorCmpt_Weapon::GetWeapon(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(weapons.size())) return nullptr;
    return weapons[idx].Get();
}

// Launches one bullet, or logs and gives up when the slot, row or direction type is missing. For
// LocalSpace with the slot at z 90, a first parameter of 15, an angle offset of 5 and curBulletIdx
// 2, the heading is 90 + 15 + 10 = 115.
void ActorCmpt_Weapon::SpawnBulletWithWeapon(Actor_Weapon* weapon, BattleActor* target) {
    if (!weapon) return;
    WeaponSlot* slot = weapon->weaponSlot.Get();
    const std::string unitName = gameObject()->name();
    if (!slot) {
        LogUtil::Error("武器发射点未配置：" + unitName);
        return;
    }
    const cfg::BulletConfig* row = weapon->config;
    if (!row) {
        LogUtil::Error("Bullet id not exist:" + weapon->bulletId);
        return;
    }
    // No direction parameter counts as 0: heading 0 in world space, the slot's own heading in
    // local space.
    const float first = row->BulletDirParams.empty() ? 0.0f : row->BulletDirParams[0];
    engine::Vector3 rot;
    switch (row->BulletDirType) {
        // The heading in the battle plane is the z angle (the launch keeps z only).
        case cfg::E_BulletDirType::WorldSpace: rot = {0.0f, 0.0f, first}; break;
        case cfg::E_BulletDirType::LocalSpace:
            rot = slot->transform()->eulerAngles();
            rot.z += first;
            break;
        default: LogUtil::Error("子弹发射方向未配置：" + weapon->bulletId); return;
    }
    // Spreads successive bullets by index. curBulletIdx is only read here, so repeated calls keep
    // the same angle unless the caller changes it.
    rot.z += row->TrajactoryFireAngleOffset * static_cast<float>(weapon->curBulletIdx);
    BattleSys_Bullet* sys = BattleSys_Bullet::Instance();
    if (!sys) return;
    BulletLaunchArgs a;
    a.Id = weapon->bulletId;
    a.LaunchPos = slot->transform()->position();
    a.LaunchRot = rot;
    a.Attacker = Unit() ? BattleActorUnit(Unit()) : BattleActorUnit{};
    // A null target is allowed and launches with an empty target unit.
    a.Target = target ? BattleActorUnit(target) : BattleActorUnit{};
    a.WeaponIdx = weapon->weaponIdx;
    a.DamageFactor = 1.0f;
    sys->LaunchBullet(a);
}

void ActorCmpt_Weapon::OnRelease() {
    // Weapons go back through the world that registered them, or are destroyed directly when there
    // is none. The list is then cleared, so a second release finds nothing to do.
    World* world = World::Current();
    for (auto& w : weapons)
        if (Actor_Weapon* a = w.Get()) {
            if (world)
                world->DestoryActor(a);
            else
                engine::Destroy(a->gameObject());
        }
    weapons.clear();
}
