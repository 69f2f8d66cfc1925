// Emitter bullets: what a tower's emitters fire and the mine tool lays. A
// pooled actor of the world with a round contact area (or a beam), moved in
// the battle plane by one of six motions chosen from its pattern, damaging
// each unit of the other camp in contact at most once per damage cooldown,
// until its hit points, its lifetime or its track run out. When it ends it
// may burst into child bullets.
//
// Contacts come from the engine's 2D triggers after each fixed step; damage is
// applied in the bullet's own update, before its state moves it. A bullet is
// fully reset when it is taken from its pool and when it goes back.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/combat/BulletMotionMath.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/combat/InlineList.h"
#include "battle/units/ActorFsm.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/core/Math.h"
#include "engine/physics2d/Collider2D.h"
#include "foundation/PrefabPool.h"
#include "framework/core/Actor.h"
#include "framework/core/IUpdate.h"

namespace cfg {
class BulletConfigX;
}
namespace engine {
class Template;
}
class BulletActor;

// Damage cooldowns of one bullet by unit guid: a bullet meets a handful of
// units, so a flat list searched in place beats a hash map (no hashing, no
// node per entry), kept inside the bullet while it is short.
class GuidTimes {
public:
    using Entry = std::pair<int32_t, float>;
    using iterator = Entry*;
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    iterator find(int32_t guid) {
        return std::find_if(m_entries.begin(), m_entries.end(), [guid](const Entry& e) { return e.first == guid; });
    }
    float& operator[](int32_t guid) {
        auto it = find(guid);
        if (it != m_entries.end()) return it->second;
        return m_entries.emplace_back(guid, 0.0f).second;
    }
    // Sets the guid's time to `until`. A new guid takes the place of an entry
    // whose time is not after `now`: a cooldown that has run out reads the
    // same as none (the battle clock does not run back), and a long-lived
    // bullet that passes through many units keeps a short list.
    void Set(int32_t guid, float until, float now) {
        Entry* spare = nullptr;
        for (Entry& e : m_entries) {
            if (e.first == guid) {
                e.second = until;
                return;
            }
            if (!spare && e.second <= now) spare = &e;
        }
        if (spare) *spare = Entry{guid, until};
        else m_entries.emplace_back(guid, until);
    }
    void erase(int32_t guid) {
        auto it = find(guid);
        if (it == m_entries.end()) return;
        *it = m_entries.back();
        m_entries.pop_back();
    }
    void clear() { m_entries.clear(); }
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }

private:
    InlineList<Entry, 8> m_entries;
};

// Everything one launch needs.
struct LaunchBulletArgs {
    const EmitterConfig* emitterConfig = nullptr;
    const cfg::BulletConfigX* bulletConfig = nullptr;
    EmitterParam param;
    engine::WeakRef<engine::Transform> parent;
    engine::Vector3 startPos;
    engine::Quaternion rotation = engine::Quaternion::identity();
    BattleActorUnit owner;
    BattleActorUnit targetUnit;
    engine::Vector2 targetPoint;
    int32_t campId = 0;
    float damage = 0.0f;
    float critRate = 0.0f;
    float critDamageFactor = 1.0f;
    float height = 0.0f;
    int32_t throughNumber = 0;
    std::vector<std::string> customBuff;
};

// The receiver of a bullet collider's relayed trigger contacts.
class IEngineTrigger2D {
public:
    virtual ~IEngineTrigger2D() = default;
    virtual void OnEnter(engine::Collider2D* other) = 0;
    virtual void OnExit(engine::Collider2D* other) = 0;
    virtual void OnStay(engine::Collider2D* other) = 0;
};

// Relays the trigger contacts of its object's colliders to its target.
// Designer field "target": the path of the object below the template root
// that carries the target ("" for the root itself).
template <class T>
class Trigger2DTarget : public engine::Component, public engine::ITriggerReceiver2D {
public:
    void Init(T* target) {
        m_target = target;
        if constexpr (std::is_base_of_v<IEngineTrigger2D, T>) trigger = target;
        else trigger = dynamic_cast<IEngineTrigger2D*>(target);
    }
    T* Target() const { return m_target.Get(); }
    void OnEnable() override {
        if (!m_target) {
            engine::Transform* t = transform();
            while (t && !t->gameObject()->template GetComponent<T>()) t = t->parent();
            if (t) m_target = t->gameObject()->template GetComponent<T>();
        }
        if (T* t = m_target.Get()) Init(t);
    }
    void OnTriggerEnter2D(engine::Collider2D* other) override {
        if (trigger && m_target) trigger->OnEnter(other);
    }
    void OnTriggerExit2D(engine::Collider2D* other) override {
        if (trigger && m_target) trigger->OnExit(other);
    }
    void OnTriggerStay2D(engine::Collider2D* other) override {
        if (trigger && m_target) trigger->OnStay(other);
    }
    IEngineTrigger2D* trigger = nullptr;

protected:
    Trigger2DTarget() = default;
    Trigger2DTarget(const Trigger2DTarget& o) : engine::Component(o) {}

private:
    engine::WeakRef<T> m_target;
};

class Trigger2DBullet final : public Trigger2DTarget<BulletActor> {
public:
    Trigger2DBullet() = default;
    Trigger2DBullet(const Trigger2DBullet& o) : Trigger2DTarget<BulletActor>(o) {}
};

class BulletFsmMgr_cmpt : public ActorFsmMgr_cmpt<BulletActor> {
public:
    BulletFsmMgr_cmpt() = default;
    BulletFsmMgr_cmpt(const BulletFsmMgr_cmpt& o) : ActorFsmMgr_cmpt<BulletActor>(o) {}
};

class BulletActor final : public Actor, public IEngineTrigger2D {
public:
    BulletActor();
    BulletActor(const BulletActor& o);
    ~BulletActor() override;

    // What every bullet reads every frame (its motion, contacts and lifetime)
    // comes first and together, ahead of the launch arguments (whose pattern
    // pointer leads them): a frame over a thousand bullets touches a line or
    // two of each.
    float linearVelocity = 0.0f;
    float angularVelocity = 0.0f;
    float angle = 0.0f;

private:
    // The angle's bits Heading() last saw (not a float compare: -0 and +0
    // give different directions) and its direction; a NaN pattern at first.
    mutable uint32_t m_headingBits = 0xFFFFFFFFu;
    mutable engine::Vector2 m_heading;
    // Its own transform, set when it joins the world: the motions read it
    // every frame, and through the object it is one more line to load.
    engine::Transform* m_trans = nullptr;

public:
    int32_t hitPoint = 1;
    float lifeCycle = 0.0f;
    // The units in contact (by guid, in the order met) and the damage
    // cooldowns by unit, read by every update of a bullet in contact.
    InlineList<int32_t, 8> stayUnit;
    GuidTimes lastDamageTime;
    LaunchBulletArgs args;
    std::vector<std::string> CustomBuff;
    static inline int Count = 0;
    BulletFsmMgr_cmpt* fsmMgr = nullptr;
    engine::WeakRef<engine::GameObject> model;  // from the template pool of modelPath
    std::string modelPath;
    // The pool the model came from and the template pools' generation then
    // (a ticket: the model goes back without a search while it stands).
    PrefabPool<engine::Transform>* modelPool = nullptr;
    uint64_t modelPoolGeneration = 0;
    engine::WeakRef<engine::CircleCollider2D> circleCollider;
    // The pool the bullet came from; empty once the bullet system has gone.
    std::weak_ptr<PrefabPool<BulletActor>> pool;

    // ---- Actor ----
    bool AutoAddToWorld() const override { return false; }
    void ReleaseSelf() override;
    void OnInit() override;
    void OnRelease() override;
    void OnUpdate(float delta) override;
    // Only the update pass: a thousand bullets need not be walked by the others.
    uint8_t OwnPasses() const override { return OwnPassesOf<BulletActor>(); }

    // ---- contacts ----
    void OnEnter(engine::Collider2D* other) override;
    void OnExit(engine::Collider2D* other) override;
    void OnStay(engine::Collider2D*) override {}

    const EmitterConfig* GetEmitterConfig() const { return args.emitterConfig; }
    const cfg::BulletConfigX* BulletConfig() const { return args.bulletConfig; }
    const EmitterParam& Param() const { return args.param; }
    const BattleActorUnit& Owner() const { return args.owner; }
    const BattleActorUnit& TargetUnit() const { return args.targetUnit; }
    void SetTargetUnit(const BattleActorUnit& unit);
    engine::Vector2 TargetPoint() const { return args.targetPoint; }
    engine::Transform* Parent() const { return args.parent.Get(); }
    int32_t CampId() const { return args.campId; }
    float Damage() const { return args.damage; }
    float CritRate() const { return args.critRate; }
    float CritDamageFactor() const { return args.critDamageFactor; }
    float LifeCycle() const { return lifeCycle; }
    void SetLifeCycle(float v) { lifeCycle = v; }
    PrefabPool<BulletActor>* Pool() const { return pool.lock().get(); }
    void SetPool(const std::shared_ptr<PrefabPool<BulletActor>>& p) { pool = p; }

    void Init(const LaunchBulletArgs& launch);
    void AddStayUnit(int32_t guid);
    // Applies the hits of this frame; true when the bullet removed itself.
    // Most bullets touch no unit in most frames: that test stays inline, out
    // of the call that works the contacts.
    bool UpdateDamage() { return !stayUnit.empty() && ApplyContacts(); }
    void RemoveSelf();

    // The heading as a rotation about z.
    void ApplyAngle();
    engine::Vector3 Up() const;
    // Its transform, kept from when it joined the world.
    engine::Transform* Trans() const { return m_trans ? m_trans : transform(); }
    // The unit direction of `angle`, worked out again only when the angle has
    // changed since the last call (most bullets fly straight).
    engine::Vector2 Heading() const {
        const uint32_t bits = std::bit_cast<uint32_t>(angle);
        if (bits != m_headingBits) {
            m_heading = BulletMotionMath::UpOf(angle);
            m_headingBits = bits;
        }
        return m_heading;
    }

private:
    // UpdateDamage over a non-empty contact list.
    bool ApplyContacts();
    void InitMotions();
    void InitModel();
    void AttachModel(engine::Transform* model);
    void InitFSM();
    void ResetState();

    // The bullet's own components, found on its first flight: a pooled bullet
    // keeps them, so later flights look again only when one has gone.
    engine::WeakRef<BulletFsmMgr_cmpt> m_fsmMgrFound;
    engine::WeakRef<Trigger2DBullet> m_relay;
    bool m_partsFound = false;
};

// The battle's bullet system: the two pools and the only door to launch one.
class BattleSys_BulletActor : public BattleSystemBase<BattleSys_BulletActor> {
public:
    static constexpr int kPoolSize = 1000;

    BattleSys_BulletActor() = default;
    BattleSys_BulletActor(const BattleSys_BulletActor& o)
        : BattleSystemBase<BattleSys_BulletActor>(o), pfCirclePath(o.pfCirclePath), pfNonePath(o.pfNonePath) {}

    std::string pfCirclePath = "Bullets/BulletActor_Circle";
    std::string pfNonePath = "Bullets/BulletActor_None";
    engine::WeakRef<BulletActor> pfCircle, pfNone;
    std::shared_ptr<PrefabPool<BulletActor>> poolCircle, poolNone;

    BulletActor* LaunchBullet(const LaunchBulletArgs& args);

    void OnIniting() override;
    void OnRelease() override;
    // Designer fields: "pfCircle", "pfNone" (template addresses).
    void ReadFields(engine::FieldReader& reader) override;

private:
    BulletActor* MakePrototype(const std::string& address);
};

namespace BulletUtil {
// The bullet may hit the unit: another camp, and every bit of the unit's
// tag within the allowed mask.
bool CheckCampAndTags(const BulletActor& speller, const BattleActor& target, int32_t spellTag, int32_t targetTag);
// Removes the bullet from the world when the world still holds it (a second
// removal does nothing).
void RemoveBullet(BulletActor* bullet);
// Every emitter bullet of the world; mines ("Bullet_Circle_300") only when asked.
void RemoveAllBullect(bool includeLandmine);
}  // namespace BulletUtil

// ---- the six motions ----

using BulletFsm = ActorFSM<BulletActor>;

// A pooled stand for a shared, data-free motion: the manager owns what it is
// given, so each bullet holds one of these and the behaviour lives in the one
// shared instance of S.
template <class S>
class SharedBulletFsm : public BulletFsm, public Quarn::IOnRelease {
public:
    void Start(ActorFsmMgr_cmpt<BulletActor>& m) override;
    bool Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) override;
    void OnDestroy(ActorFsmMgr_cmpt<BulletActor>& m) override;
    void OnRelease() override {}
};

class BulletMoveDirectionTargetFsm : public BulletFsm {
public:
    bool Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) override;
};
class BulletMoveUnitTargetFsm : public BulletFsm {
public:
    bool Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) override;
};
class BulletMovePointTargetFsm : public BulletFsm {
public:
    bool Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) override;
};
class BulletLaserUnitTargetFsm : public BulletFsm {
public:
    void Start(ActorFsmMgr_cmpt<BulletActor>& m) override;
    bool Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) override;
    static void Lay(BulletActor& b);
};
class BulletParabolaMovePointTargetFsm : public BulletFsm, public Quarn::IOnRelease {
public:
    float a = 0.0f, b = 0.0f, startZ = 0.0f, endZ = 0.0f;
    engine::Vector2 start, sub;
    float mag = 0.0f, x = 0.0f;
    // False when the arc has no solution (a and b are left as they were).
    bool Init(BulletActor& bullet);
    void Start(ActorFsmMgr_cmpt<BulletActor>& m) override;
    bool Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) override;
    float Z(float at) const { return startZ + b * at + a * at * at; }
    void OnRelease() override { *this = BulletParabolaMovePointTargetFsm{}; }
};
class BulletEllipseMovePointTargetFsm : public BulletFsm, public Quarn::IOnRelease {
public:
    engine::Vector2 center;
    float a = 0.0f, b = 0.0f, x = 0.0f, l = 0.0f;
    int dir = 1;
    engine::Quaternion tranforms = engine::Quaternion::identity();
    void Init(BulletActor& bullet);
    bool Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) override;
    void OnRelease() override { *this = BulletEllipseMovePointTargetFsm{}; }
};
// Removes the bullet and is done.
class BulletDestroyOrder : public ActorOrder<BulletActor> {
public:
    bool Update(ActorFsmMgr_cmpt<BulletActor>& m) override;
};
class SharedBulletDestroyOrder : public ActorOrder<BulletActor>, public Quarn::IOnRelease {
public:
    bool Update(ActorFsmMgr_cmpt<BulletActor>& m) override;
    void OnRelease() override {}
};
