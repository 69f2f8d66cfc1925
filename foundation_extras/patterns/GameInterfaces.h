// The generic game interfaces and expression holders of the library's game
// layer (namespace Quarn::Game). Nothing in the game derives from them.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "foundation_extras/patterns/PlayerConfig.h"

namespace Quarn::Game {

class IId {
public:
    virtual ~IId() = default;
    virtual int Id() const = 0;
};
class IUuid {
public:
    virtual ~IUuid() = default;
    virtual std::string Uuid() const = 0;
};
class IEnable {
public:
    virtual ~IEnable() = default;
    virtual bool Enable() const = 0;
    virtual void Enable(bool value) = 0;
};
class IPlayer {
public:
    virtual ~IPlayer() = default;
    virtual E_Player Player() const = 0;
    virtual void Player(E_Player value) = 0;
};
class IPosition {
public:
    virtual ~IPosition() = default;
    virtual engine::Vector3 Position() const = 0;
    virtual void Position(engine::Vector3 value) = 0;
};
// The virtual base matters when a class also derives from IUnit or Actor: they then share one
// IPlayer, so there is a single Player() to override and converting to IPlayer is not ambiguous.
class IActor : public virtual IPlayer {};
class IAlive {
public:
    virtual ~IAlive() = default;
    virtual bool Alive() const = 0;
};
class IMoveActor {
public:
    virtual ~IMoveActor() = default;
    virtual void Move() = 0;
    virtual void MoveTo(engine::Vector3 position) = 0;
};
class IModelActor {
public:
    virtual ~IModelActor() = default;
    virtual engine::Vector3 Forward() const = 0;
    virtual void Forward(engine::Vector3 value) = 0;
};
template <class T>
class IActorCmpt {
public:
    virtual ~IActorCmpt() = default;
    virtual T* Actor() const = 0;
};
class IAreaTrigger {
public:
    virtual ~IAreaTrigger() = default;
};
class IUnitTrigger {
public:
    virtual ~IUnitTrigger() = default;
};
class IUnitFSM {
public:
    virtual ~IUnitFSM() = default;
    virtual void Start() = 0;
    virtual void Reset() = 0;
    virtual void OnUpdate() = 0;
};
class IBuff {
public:
    virtual ~IBuff() = default;
    virtual float remainTime() const = 0;
    virtual void remainTime(float value) = 0;
    virtual float GetProp(int id) = 0;
    virtual void OnAdd() = 0;
    virtual void OnRefresh() = 0;
    virtual void OnRemove() = 0;
    virtual void OnUpdate() = 0;
};

// A unit: its tag combined with its relation to another player.
class IUnit : public virtual IPlayer {
public:
    virtual int Tag() const = 0;
    // The unit's own player goes first and the other player second. The relation is OR-ed in as
    // bits: if Tag() is 4 and the relation's value is 2, the result is 6. A relation bit already
    // set in Tag() leaves no trace in the result.
    int GetTagWithPlayer(E_Player player) const {
        return Tag() | static_cast<int>(PlayerConfig::GetRelation(Player(), player));
    }
    // 1 for the unit itself, else the tag against `player`.
    int GetTagByNullableActor(const IPlayer* actor, E_Player player) const {
        // A null actor counts as not being this unit and falls through. For another unit the
        // `player` argument decides, and the actor's own player is not consulted.
        if (actor && IsSelf(actor)) return 1;
        return GetTagWithPlayer(player);
    }
    // Takes the player from the actor itself, so it needs no separate argument and has no null
    // case. For the unit itself neither Tag() nor the relation is read.
    int GetTagByActor(const IPlayer& actor) const {
        if (IsSelf(&actor)) return 1;
        return GetTagWithPlayer(actor.Player());
    }

private:
    // Compares object identity, not players, so two units of one player are still different. The
    // cast is needed because a virtual base can sit at another address than the IUnit part.
    bool IsSelf(const IPlayer* actor) const { return actor == static_cast<const IPlayer*>(this); }
};

class IArea {
public:
    virtual ~IArea() = default;
    // Returned by value, so the caller may change the vector without touching the area; the
    // pointers in it still refer to the units themselves.
    virtual std::vector<IUnit*> GetAllUnitInArea() = 0;
    virtual void OnUnitEnter(IUnit* unit) = 0;
    virtual void OnUnitExit(IUnit* unit) = 0;
};

class IBullet {
public:
    virtual ~IBullet() = default;
    virtual IUnit* Owner() const = 0;
    virtual void Owner(IUnit* value) = 0;
    virtual bool CheckCanHitTarget(IUnit* target) = 0;
    virtual void HitUnit(IUnit* unit) = 0;
    // The check must come before the hit, since a hit can change what the check reads, as the
    // cool-down of IStarBullet does. The target is handed on without a null test, so the overrides
    // must cope with whatever callers pass.
    static void BulletCollisionUnit(IBullet& bullet, IUnit* target) {
        if (bullet.CheckCanHitTarget(target)) bullet.HitUnit(target);
    }
};

// A bullet that hits each unit again after its own cool-down.
class IStarBullet : public IBullet {
public:
    virtual int TargetTag() const = 0;
    virtual float GetHitCd(IUnit* unit) = 0;
    virtual void ResetHitCd(IUnit* unit) = 0;
    virtual void OnHitUnit(IUnit* unit) = 0;
    // Zero already allows a hit: with 0.2 left the unit is refused, with 0.0 or less it is hit.
    bool CheckCanHitTarget(IUnit* target) override { return GetHitCd(target) <= 0.0f; }
    void HitUnit(IUnit* unit) override {
        // Restarting the cool-down first means that code run from OnHitUnit already finds it
        // reset, and that it stays reset if OnHitUnit throws.
        ResetHitCd(unit);
        OnHitUnit(unit);
    }
};

class IBulletManager {
public:
    virtual ~IBulletManager() = default;
    virtual void CheckCollision(IBullet* bullet) = 0;
};
class IStarBulletManager {
public:
    virtual ~IStarBulletManager() = default;
    // Does nothing by default, so a subclass that forgets to override it still compiles, unlike
    // one of IBulletManager.
    virtual void CheckCollision(IStarBullet* bullet) {}
};

// A scene component with a player; its position is its object's local one.
// Id, Uuid and Enable are not implemented and throw.
class Actor : public engine::Component, public IId, public IUuid, public IEnable, public virtual IPlayer, public IPosition {
public:
    E_Player Player() const override { return m_player; }
    void Player(E_Player value) override { m_player = value; }
    engine::Vector3 Position() const override;
    void Position(engine::Vector3 value) override;
    int Id() const override { throw std::logic_error("The method or operation is not implemented."); }
    std::string Uuid() const override { throw std::logic_error("The method or operation is not implemented."); }
    bool Enable() const override { throw std::logic_error("The method or operation is not implemented."); }
    void Enable(bool) override { throw std::logic_error("The method or operation is not implemented."); }

protected:
    // Stays P0 until the setter is called or a subclass assigns it.
    E_Player m_player = E_Player::P0;
};

// Expressions: values computed on demand, optionally from an input.
class Expression {
public:
    virtual ~Expression() = default;
};
template <class T, class TInput = void>
class ExpressionT : public Expression {
public:
    virtual T GetValue(const TInput& in) = 0;
};
// Needed as a separate case because a `const void&` parameter cannot be formed; this version
// simply takes no input.
template <class T>
class ExpressionT<T, void> : public Expression {
public:
    virtual T GetValue() = 0;
    // Nothing is cached, so each call evaluates the expression again.
    T Value() { return GetValue(); }
};

class ExpressionContainer {
public:
    virtual ~ExpressionContainer() = default;
    // Shared ownership lets several containers use one expression. The base type accepts any
    // expression here; whether it fits is found out only in GetValue.
    std::shared_ptr<Expression> expression;
};
// The expression's value when one is set, else the fixed value.
template <class T, class TInput = void>
class ExpressionContainerT : public ExpressionContainer {
public:
    T value{};
    T GetValue(const TInput& in) {
        // The cast succeeds only for the same T and TInput. An ExpressionT<int, X> placed in a
        // container of float is not converted but passed over without an error, and the fixed
        // value is returned, just as for an empty pointer.
        if (auto* e = dynamic_cast<ExpressionT<T, TInput>*>(expression.get())) return e->GetValue(in);
        return value;
    }
};
template <class T>
class ExpressionContainerT<T, void> : public ExpressionContainer {
public:
    // Value-initialised, so a number reads 0 until someone sets it.
    T value{};
    T GetValue() {
        if (auto* e = dynamic_cast<ExpressionT<T>*>(expression.get())) return e->GetValue();
        return value;
    }
    T Value() { return GetValue(); }
};

class ActionResult {
public:
    // The object is created on the first call and then shared: every caller gets a reference to
    // the same one and must not delete it. Initialisation of the local static is thread-safe.
    static ActionResult& emptyResult() {
        static ActionResult r;
        return r;
    }
};

}  // namespace Quarn::Game
