// The one class of every unit on the battle board, its guid handle, and the
// small pieces that come with it: the hit record, the battle bookkeeping
// component, the collision relay and the base of the emitter groups.
//
// Camp 0 (the player's side) holds towers, source wheels and source axes;
// camp 1 holds monsters, chain heads and bodies, and obstacles. A unit is a
// pooled scene object made from a unit template; only BattleSys_Unit spawns
// and destroys it. Whatever keeps a unit beyond the current call keeps a
// BattleActorUnit and asks IsValid or Alive before each use: a plain pointer
// may point to a pooled object that has since become another unit.
//
// Components: InitComponent gets or adds fifteen component types in a fixed
// order. Each type is attached by the library that defines it through
// BattleActorComponentSlots (a slot nobody registered is skipped), so this
// library does not depend on the board, combat or view libraries.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "battle/units/BattleEnums.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "framework/core/Actor.h"
#include "framework/core/ActorComponent.h"

namespace cfg {
class UnitConfig;
class GroupConfig;
class EmitterGroupConfig;
enum class E_TagType : int32_t;
}  // namespace cfg

class BattleActor;
class BACmpt_Property;
class ActorCmpt_Battle;
class ActorCmpt_View;
class QXActionComp;
class ActorCmpt_Buff;
class UnitFsmMgr_cmpt;
class ActorCmpt_Debug;
class BACmpt_Hierarchy;
class BACmpt_Duration;
class BACmpt_Position;
class BACmpt_UpgradeAndCombine;
class ActorCmpt_VFX;
class BACmpt_Price;
class BACmpt_GainTower;
class BACmptGearWheel;

// The value handle of a unit: its guid at the time the handle was made, and
// the unit. Valid while the unit still carries that guid and the registry
// still registers it. Handles compare and hash by guid only.
struct BattleActorUnit {
    int32_t guid = 0;
    engine::WeakRef<BattleActor> actor;

    BattleActorUnit() = default;
    explicit BattleActorUnit(BattleActor* unit);

    bool IsValid() const;
    // IsValid and the unit has a property component with HP above 0.
    bool Alive() const;
    // The unit when valid, else none.
    BattleActor* Actor() const;

    bool Equals(const BattleActorUnit& other) const { return guid == other.guid; }
    friend bool operator==(const BattleActorUnit& a, const BattleActorUnit& b) { return a.guid == b.guid; }
};

template <>
struct std::hash<BattleActorUnit> {
    size_t operator()(const BattleActorUnit& u) const noexcept { return std::hash<int32_t>{}(u.guid); }
};

// The hit record of a unit. Nothing in the battle writes it yet.
class BattleActorHitState {
public:
    bool isHit2Die = false;
    bool isKillByBullet = false;
    engine::Vector3 HitDir;
    void ResetData() {
        isKillByBullet = false;
        HitDir = {};
    }
};

// The base of a tower's attack patterns (the emitter groups a unit template
// carries). The combat library defines the groups themselves.
class EmitterGroupBase : public engine::Component {
public:
    virtual void InitEmitterGroup(const cfg::EmitterGroupConfig& config) = 0;
    virtual void Clear() = 0;
    virtual void UpdateFiring(float delta) = 0;
    virtual void UpdateAddCharge(float delta) = 0;
    virtual bool firing() const = 0;
    virtual float charge() const { return 0.0f; }

protected:
    EmitterGroupBase() = default;
    EmitterGroupBase(const EmitterGroupBase& o) : engine::Component(o) {}
};

// The fifteen components of a unit, in the order InitComponent adds them.
enum class E_UnitComponentSlot : int32_t {
    BACmpt_Property = 0,
    ActorCmpt_Battle,
    ActorCmpt_View,
    QXActionComp,
    ActorCmpt_Buff,
    UnitFsmMgr_cmpt,
    ActorCmpt_Debug,
    BACmpt_Hierarchy,
    BACmpt_Duration,
    BACmpt_Position,
    BACmpt_UpgradeAndCombine,
    ActorCmpt_VFX,
    BACmpt_Price,
    BACmpt_GainTower,
    BACmptGearWheel,
    Count,
};

class BattleActorComponentSlots {
public:
    // Gets the slot's component on the unit's object, or adds one, and stores
    // it in the unit's field.
    using Attach = void (*)(BattleActor& unit);
    // Registering again replaces the slot's function (idempotent for the same one).
    static void Register(E_UnitComponentSlot slot, Attach attach);
    static Attach Find(E_UnitComponentSlot slot);
    // Tests: forget a slot.
    static void Unregister(E_UnitComponentSlot slot);
};

// The attach function of a slot whose field is `Field`.
template <class T, T* BattleActor::*Field>
void AttachUnitComponent(BattleActor& unit);

class BattleActor final : public Pawn {
public:
    BattleActor() = default;
    // A copy (a pooled instance of a template) keeps the designer fields only.
    BattleActor(const BattleActor& o) : Pawn(o), m_moveColliderPath(o.m_moveColliderPath) {}

    static constexpr float kNoFormationSpeed = std::numeric_limits<float>::max();

    // ---- fields ----
    const cfg::UnitConfig* config = nullptr;
    const cfg::GroupConfig* group = nullptr;
    bool run = false;
    int32_t campId = 0;
    bool moving = false;
    engine::WeakRef<BattleActor> attackTarget;
    BattleActorUnit attackTargetUnit;
    BACmpt_Property* propertyCmpt = nullptr;
    ActorCmpt_Buff* buffCmpt = nullptr;
    ActorCmpt_Battle* battleCmpt = nullptr;
    ActorCmpt_View* viewCmpt = nullptr;
    QXActionComp* actionCmpt = nullptr;
    ActorCmpt_Debug* debugCmpt = nullptr;
    UnitFsmMgr_cmpt* fsmMgrCmpt = nullptr;
    BACmpt_Price* priceCmpt = nullptr;
    BACmpt_GainTower* gainTowerCmpt = nullptr;
    // Every emitter group the template carries, in template order.
    std::vector<engine::WeakRef<EmitterGroupBase>> emitterGroups;
    // The groups of the current merge level, in row order.
    std::vector<engine::WeakRef<EmitterGroupBase>> activeEmitterGroups;
    BACmpt_Hierarchy* hierarchyCmpt = nullptr;
    BACmpt_Duration* durationCmpt = nullptr;
    BACmpt_Position* positionCmpt = nullptr;
    BACmpt_UpgradeAndCombine* upgradeAndCombineCmpt = nullptr;
    BACmptGearWheel* gearWheelCmpt = nullptr;
    // The movement collider named by the template (key of the registry's collider map).
    engine::WeakRef<engine::Collider2D> actorMoveCollider2D;
    ActorCmpt_VFX* vfxCmpt = nullptr;
    E_PropertyChangeReason deathReson = E_PropertyChangeReason::None;
    BattleActorHitState HitState;
    float attackTime = 0.0f;
    float moveDistance = 0.0f;
    float targetDistance = 0.0f;
    float formationSpeed = kNoFormationSpeed;

    // ---- Actor slots ----
    // The registry adds a unit to the world itself, once its components and
    // camp are set; the first activation of a pooled object must not add it early.
    bool AutoAddToWorld() const override { return false; }
    bool Runing() const override { return run; }
    void SetRuning(bool value) override { run = value; }
    void OnInit() override;
    void OnRelease() override;
    float MoveSpeed() const override;
    // None of the passes has work of the unit's own (its components have
    // theirs): a tower with no late-pass component is not walked by that pass.
    uint8_t OwnPasses() const override { return OwnPassesOf<BattleActor>(); }

    // ---- read-only values ----
    float MaxHealth() const;
    float Health() const;
    float atk() const;
    float attackRange() const;
    float attackInterval() const;
    float attackSpeed() const;
    float searchRange() const;
    int32_t Tags() const;
    float hpBarHeight() const;
    bool IsPlayer() const { return campId == 0; }
    float EndDistance() const { return targetDistance - moveDistance; }
    int Facing() const;
    engine::Vector3 AimPos() const;
    // Inline: target searches and the walk ask it for every unit every frame.
    engine::Vector3 Position() const { return transform()->position(); }

    // ---- operations ----
    // Gets or adds the fifteen components in their order (registered slots only).
    void InitComponent();
    void InitData() {}
    // The view's death feedback, then its death animation.
    void OnDead();
    // Selects the emitter groups of a merge level from the merge table.
    void UpdateEmitter(int hierarchy, int subHierarchy, int addBulletNumber);
    // Inline: the gear wheel calls them for every tower every frame.
    void UpdateFiring(float delta) {
        for (size_t i = 0; i < activeEmitterGroups.size(); ++i)
            if (EmitterGroupBase* g = activeEmitterGroups[i].Get()) g->UpdateFiring(delta);
    }
    void UpdateCharge(float delta) {
        for (size_t i = 0; i < activeEmitterGroups.size(); ++i)
            if (EmitterGroupBase* g = activeEmitterGroups[i].Get()) g->UpdateAddCharge(delta);
    }
    bool CheckFire() const {
        for (const auto& w : activeEmitterGroups)
            if (const EmitterGroupBase* g = w.Get(); g && g->firing()) return true;
        return false;
    }

    // Finds the template's parts on this instance: the movement collider named
    // by the designer field and the emitter groups in the tree. Empty text
    // when fine, else the problem (naming the field).
    std::string ResolveTemplateParts();
    const std::string& moveColliderPath() const { return m_moveColliderPath; }

    // Designer field: "actorMoveCollider2D", the path of the object below the
    // unit that carries the movement collider ("" for the unit's own object).
    void ReadFields(engine::FieldReader& reader) override;

private:
    friend class BattleSys_Unit;
    std::string m_moveColliderPath;
    bool m_destroying = false;  // the registry is destroying it
};

template <class T, T* BattleActor::*Field>
void AttachUnitComponent(BattleActor& unit) {
    unit.*Field = unit.gameObject()->template GetOrAddComponent<T>();
}

// Battle bookkeeping of a unit.
class ActorCmpt_Battle : public ActorComponent<Pawn> {
public:
    ActorCmpt_Battle() = default;
    ActorCmpt_Battle(const ActorCmpt_Battle& o) : ActorComponent<Pawn>(o) {}
    bool playDeadFx = true;
    float causeTotalDmg = 0.0f;
    float firstCauseDmgTime = 0.0f;
    void OnIniting() override {
        playDeadFx = true;
        causeTotalDmg = 0.0f;
        firstCauseDmgTime = 0.0f;
    }
};

// A component without data.
class ActorColliderComp : public ActorComponent<> {
public:
    ActorColliderComp() = default;
    ActorColliderComp(const ActorColliderComp& o) : ActorComponent<>(o) {}
};

// The receiver of a relayed collision contact.
class IEngineCollision2D {
public:
    virtual ~IEngineCollision2D() = default;
    virtual void OnEnter(engine::Collider2D* other) = 0;
    virtual void OnExit(engine::Collider2D* other) = 0;
    virtual void OnStay(engine::Collider2D* other) = 0;
};

// Relays the contacts of its object's colliders to its target when the target
// is a receiver. BattleActor is none, so for units it forwards nothing.
template <class T>
class Collision2DTarget : public engine::Component, public engine::ITriggerReceiver2D {
public:
    void Init(T* target) {
        m_target = target;
        collision = dynamic_cast<IEngineCollision2D*>(target);
    }
    T* Target() const { return m_target.Get(); }

    void OnEnable() override {
        if (T* t = m_target.Get()) Init(t);
    }
    void OnTriggerEnter2D(engine::Collider2D* other) override {
        if (collision && m_target) collision->OnEnter(other);
    }
    void OnTriggerExit2D(engine::Collider2D* other) override {
        if (collision && m_target) collision->OnExit(other);
    }
    void OnTriggerStay2D(engine::Collider2D* other) override {
        if (collision && m_target) collision->OnStay(other);
    }

    IEngineCollision2D* collision = nullptr;

protected:
    Collision2DTarget() = default;
    Collision2DTarget(const Collision2DTarget& o) : engine::Component(o) {}

private:
    engine::WeakRef<T> m_target;
};

class Collision2DBattleActor final : public Collision2DTarget<BattleActor> {
public:
    Collision2DBattleActor() = default;
    Collision2DBattleActor(const Collision2DBattleActor& o) : Collision2DTarget<BattleActor>(o) {}
};
