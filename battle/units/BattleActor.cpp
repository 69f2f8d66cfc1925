/*
 * Implements the battle unit and its guid handle: checking that a handle still means the same
 * unit, attaching components through a slot table, reading properties and choosing emitter groups.
 * Other libraries fill the slot table with Register, and InitComponent later walks it to fill the
 * unit's component fields. The value getters read through propertyCmpt or config and fall back to
 * 0 while those are unset. ResolveTemplateParts has to run before UpdateEmitter, which picks
 * groups by their index in emitterGroups.
 */
#include "battle/units/BattleActor.h"

#include <array>

#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "config/tables/Tables.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"

using cfg::E_PropertyType;

// ---- handle ----

BattleActorUnit::BattleActorUnit(BattleActor* unit) {
    // A null or destroyed unit leaves guid at 0 and the reference empty, so such a handle compares
    // equal to a default one.
    if (unit && !unit->IsDestroyed()) {
        guid = unit->GUID();
        actor = unit;
    }
}

bool BattleActorUnit::IsValid() const {
    BattleActor* a = actor.Get();
    // The guid comparison catches reuse of a pooled object: a handle made at guid 7 turns invalid
    // once the same object carries guid 12, although the reference still resolves.
    if (!a || !engine::IsAlive(a->gameObject()) || a->GUID() != guid) return false;
    BattleSys_Unit* registry = BattleSys_Unit::Instance();
    return registry && registry->IsEnable(guid);
}

// A registered unit whose HP has reached 0 is still valid but no longer alive.
bool BattleActorUnit::Alive() const { return IsValid() && GameUtils::IsAvailable(actor.Get()); }

BattleActor* BattleActorUnit::Actor() const { return IsValid() ? actor.Get() : nullptr; }

// ---- component slots ----

namespace {
// The table is a function-local static, so it is built on first use and exists even if a library
// registers during static initialisation. Its entries start as null, which Find returns for a slot
// nobody has filled.
std::array<BattleActorComponentSlots::Attach, static_cast<size_t>(E_UnitComponentSlot::Count)>& Slots() {
    static std::array<BattleActorComponentSlots::Attach, static_cast<size_t>(E_UnitComponentSlot::Count)> slots{};
    return slots;
}
size_t SlotIndex(E_UnitComponentSlot slot) { return static_cast<size_t>(slot); }
bool SlotInRange(E_UnitComponentSlot slot) {
    // Count itself is rejected: values 0 to 14 pass, while -1 and 15 fail and never index the
    // array.
    return static_cast<int32_t>(slot) >= 0 && slot < E_UnitComponentSlot::Count;
}
}  // namespace

void BattleActorComponentSlots::Register(E_UnitComponentSlot slot, Attach attach) {
    if (SlotInRange(slot)) Slots()[SlotIndex(slot)] = attach;
}
BattleActorComponentSlots::Attach BattleActorComponentSlots::Find(E_UnitComponentSlot slot) {
    return SlotInRange(slot) ? Slots()[SlotIndex(slot)] : nullptr;
}
void BattleActorComponentSlots::Unregister(E_UnitComponentSlot slot) {
    if (SlotInRange(slot)) Slots()[SlotIndex(slot)] = nullptr;
}

// ---- unit ----

void BattleActor::ReadFields(engine::FieldReader& reader) { reader.Read("actorMoveCollider2D", m_moveColliderPath); }

std::string BattleActor::ResolveTemplateParts() {
    engine::GameObject* go = gameObject();
    if (!go) return "the unit has no scene object";
    // Emptying the list first lets the method run again on the same instance without listing a
    // group twice.
    emitterGroups.clear();
    for (EmitterGroupBase* g : go->GetComponentsInChildren<EmitterGroupBase>(true)) emitterGroups.emplace_back(g);
    // Resetting before the lookups means that either error return below leaves no collider from an
    // earlier run.
    actorMoveCollider2D.Reset();
    engine::Transform* holder = m_moveColliderPath.empty() ? transform() : transform()->Find(m_moveColliderPath);
    if (!holder) return "field \"actorMoveCollider2D\" names no object below the unit: \"" + m_moveColliderPath + "\"";
    engine::Collider2D* collider = holder->gameObject()->GetComponent<engine::Collider2D>();
    if (!collider)
        return "field \"actorMoveCollider2D\": the object \"" + (m_moveColliderPath.empty() ? name() : m_moveColliderPath) +
               "\" carries no 2D collider";
    actorMoveCollider2D = collider;
    return {};
}

void BattleActor::InitComponent() {
    // Enum order is attach order: when slot 5 attaches, the registered slots among 0 to 4 have
    // already run, so reordering the enum changes which fields an attach function finds set.
    for (int32_t i = 0; i < static_cast<int32_t>(E_UnitComponentSlot::Count); ++i) {
        if (BattleActorComponentSlots::Attach attach = BattleActorComponentSlots::Find(static_cast<E_UnitComponentSlot>(i)))
            attach(*this);
    }
}

void BattleActor::OnInit() {
    if (engine::GameObject* go = gameObject())
        if (auto* relay = go->GetComponent<Collision2DBattleActor>()) relay->Init(this);
}

// Resets the per-life state so that none of it carries over to the next use of the pooled object.
// Clearing walks emitterGroups rather than the active list, so groups outside the current merge
// level are cleared too.
void BattleActor::OnRelease() {
    for (auto& g : emitterGroups)
        if (EmitterGroupBase* group = g.Get()) group->Clear();
    moving = false;
    attackTarget.Reset();
    attackTargetUnit = BattleActorUnit{};
    targetDistance = 0.0f;
    formationSpeed = kNoFormationSpeed;
    moveDistance = 0.0f;
    Pawn::OnRelease();
}

namespace {
// Without a property component every property reads as 0, so Health and MaxHealth are 0 until that
// slot has been attached.
float PropertyOf(const BattleActor& unit, E_PropertyType type) {
    return unit.propertyCmpt ? unit.propertyCmpt->Get(type) : 0.0f;
}
}  // namespace

float BattleActor::MoveSpeed() const { return PropertyOf(*this, E_PropertyType::MoveSpeed); }
float BattleActor::MaxHealth() const { return PropertyOf(*this, E_PropertyType::HPMax); }
float BattleActor::Health() const { return PropertyOf(*this, E_PropertyType::HP); }
float BattleActor::atk() const { return PropertyOf(*this, E_PropertyType::Attack); }
float BattleActor::attackRange() const { return PropertyOf(*this, E_PropertyType::AttackRange); }
float BattleActor::attackInterval() const { return PropertyOf(*this, E_PropertyType::AttackInterval); }
float BattleActor::attackSpeed() const { return PropertyOf(*this, E_PropertyType::AttackRate); }
float BattleActor::searchRange() const { return PropertyOf(*this, E_PropertyType::SearchRange); }
int32_t BattleActor::Tags() const { return config ? static_cast<int32_t>(config->Tag) : 0; }
float BattleActor::hpBarHeight() const { return config ? config->HpBarHeight : 0.0f; }

int BattleActor::Facing() const {
    // This is the local scale, so a flip applied by a parent does not count. A scale of -0.5 gives
    // -1, and exactly 0 gives 0.
    float x = transform()->localScale().x;
    return x > 0.0f ? 1 : (x < 0.0f ? -1 : 0);
}

engine::Vector3 BattleActor::AimPos() const {
    engine::Vector3 pos = Position();
    const auto& n = BattleUnitsNeighbours::Get();
    bool hasView = n.hasView && n.hasView(*this);
    if (!hasView || !propertyCmpt) return pos;
    // The aim point rises by half the level scale: at scale 1.2 a unit at (3, 1, 0) is aimed at
    // (3, 1.6, 0). Without the scale hook the rise is 0.5.
    float s = n.getScaleByLevel ? n.getScaleByLevel(*this, propertyCmpt->GetInt(E_PropertyType::Level)) : 1.0f;
    return pos + engine::Vector3{0.0f, 0.5f * s, 0.0f};
}

void BattleActor::OnDead() {
    auto& hook = BattleUnitsNeighbours::Get().playDeath;
    if (hook) hook(*this);
}

void BattleActor::UpdateEmitter(int hierarchy, int subHierarchy, int addBulletNumber) {
    // The old groups are cleared and dropped before any lookup, so every early return below leaves
    // the unit with no active group instead of the previous level's.
    for (auto& g : activeEmitterGroups)
        if (EmitterGroupBase* group = g.Get()) group->Clear();
    activeEmitterGroups.clear();
    // A unit without guns (a source axis standing in the wheel chain as a
    // tower) fires nothing: it has no merge row to look up.
    if (emitterGroups.empty()) return;
    const cfg::Tables* tables = DataTableModule::Tables();
    if (!tables || !config) return;
    const cfg::CombineConfig* row = tables->TblCombine.Get(config->Id, hierarchy, subHierarchy, addBulletNumber);
    if (!row) {
        // A tower level the merge table does not cover fires nothing.
        LogUtil::Error("combine config is null: tower=" + std::to_string(config->Id) + " hierarchy=" +
                       std::to_string(hierarchy) + " sub=" + std::to_string(subHierarchy) +
                       " addBullet=" + std::to_string(addBulletNumber));
        return;
    }
    for (const cfg::EmitterGroupParam& p : row->EmitterGroupList) {
        const cfg::EmitterGroupConfig* groupRow = tables->TblEmitterGroup.GetOrDefault(p.GroupId);
        if (!groupRow) {
            LogUtil::Error("emitter group config is null: " + p.GroupId);
            // Only this entry is dropped; the remaining entries of the row are still applied.
            continue;
        }
        // With three groups on the unit, indices 0 to 2 pass, while -1 and 3 are logged and
        // skipped.
        if (p.GroupIndex < 0 || static_cast<size_t>(p.GroupIndex) >= emitterGroups.size()) {
            LogUtil::Error("emitter group index " + std::to_string(p.GroupIndex) + " outside the " +
                           std::to_string(emitterGroups.size()) + " groups of unit " + config->Key);
            continue;
        }
        EmitterGroupBase* group = emitterGroups[static_cast<size_t>(p.GroupIndex)].Get();
        if (!group) continue;
        // The group gets its table row before it joins the active list, because UpdateFiring and
        // UpdateCharge step whatever that list holds.
        group->InitEmitterGroup(*groupRow);
        activeEmitterGroups.emplace_back(group);
    }
}
