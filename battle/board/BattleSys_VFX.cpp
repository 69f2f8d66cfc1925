/*
 * Spawns pooled effects, free in the world or worn by an actor, and holds the number of live ones
 * per type against a cap. A request runs from SpawnFx through the loader to OnPrefab, which places
 * a free effect itself and hands one with a parent to that actor's ActorCmpt_VFX. Taking an
 * instance raises its type's count; RecycleFx, at once or after a delay that Update runs down,
 * lowers it and returns the object to its pool. OnIniting must come first, since it makes the
 * loader and sets the caps.
 */
#include "battle/board/BattleSys_VFX.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "foundation/GameObjectPool.h"
#include "foundation/LogSystem.h"
#include "framework/core/World.h"

using QuarnCommon::GameObjectPoolUtility;

namespace {
// Takes an instance of the template from its pool and makes it one effect of `kind`.
Actor_VFX* TakeInstance(Actor_VFX* prefab, const VFXSpawnArgs& args) {
    engine::GameObject* go = GameObjectPoolUtility::GetFromPool(prefab->gameObject());
    if (!go) return nullptr;
    Actor_VFX* fx = go->GetOrAddComponent<Actor_VFX>();
    // Stamped on every take, as a reused instance may carry another type; RecycleFx reads it to
    // lower the right count.
    fx->vfxType = args.vfxType;
    go->transform()->SetLocalScale({args.Scale, args.Scale, args.Scale});
    return fx;
}
}  // namespace

// ---- ActorCmpt_VFX ----

namespace {
// A negative duration becomes -1, the mark for "no end". At time 12 a duration of 3 gives 15.
float EndTimeOf(float lastTime) { return lastTime >= 0.0f ? engine::Time::time() + lastTime : -1.0f; }
}  // namespace

// True means the key is already worn, even if its end did not move, so the caller must not add a
// second effect.
bool ActorCmpt_VFX::ExtendVFX(const std::string& key, float endTime) {
    for (VFXParam& p : vfxes) {
        if (p.key != key) continue;
        // Never shortened: an unlimited one stays, a later end moves it.
        if (p.endTime == -1.0f) return true;
        // With an end of 15, a request for 14 changes nothing and one for 18 moves it. The -1 is
        // tested first, since as a plain number it would count as earlier and an unlimited request
        // would be lost.
        if (endTime != -1.0f && endTime <= p.endTime) return true;
        p.endTime = endTime;
        return true;
    }
    return false;
}

void ActorCmpt_VFX::AddVFX(const std::string& key, Actor_VFX* prefab, const VFXSpawnArgs& args) {
    const float endTime = EndTimeOf(args.LastTime);
    // Comes before the template and system tests: extending needs neither and leaves the count
    // alone.
    if (ExtendVFX(key, endTime)) return;
    BattleSys_VFX* sys = BattleSys_VFX::Instance();
    if (!prefab || !sys) return;
    Actor_VFX* fx = TakeInstance(prefab, args);
    if (!fx) return;
    sys->AddVFXTypeNum(args.vfxType);
    engine::GameObject* go = fx->gameObject();
    // Parented first, because the local position below is relative to the unit.
    go->transform()->SetParent(Trans(), false);
    go->SetActive(true);
    go->transform()->SetLocalPosition(args.LocalPosition);
    go->transform()->SetEulerAngles(args.Euler);
    vfxes.push_back({key, endTime, fx});
}

void ActorCmpt_VFX::RemoveVFX(const std::string& key) {
    BattleSys_VFX* sys = BattleSys_VFX::Instance();
    // Runs from the back, so an erase shifts only entries already visited.
    for (size_t i = vfxes.size(); i-- > 0;) {
        if (vfxes[i].key != key) continue;
        Actor_VFX* fx = vfxes[i].actor.Get();
        vfxes.erase(vfxes.begin() + static_cast<std::ptrdiff_t>(i));
        if (fx && sys) sys->RecycleFx(fx, 0.0f);
    }
}

void ActorCmpt_VFX::OnUpdate(float) {
    // Most units wear no effect: nothing to look up.
    if (!vfxes.empty()) RecycleExpired();
}

void ActorCmpt_VFX::RecycleExpired() {
    BattleSys_VFX* sys = BattleSys_VFX::Instance();
    const float now = engine::Time::time();
    for (size_t i = vfxes.size(); i-- > 0;) {
        // Unlimited entries are skipped. The comparison is strict: an end of 15 survives an update
        // at exactly 15 and goes at the first later one.
        if (vfxes[i].endTime < 0.0f || vfxes[i].endTime >= now) continue;
        Actor_VFX* fx = vfxes[i].actor.Get();
        vfxes.erase(vfxes.begin() + static_cast<std::ptrdiff_t>(i));
        if (fx && sys) sys->RecycleFx(fx, 0.0f);
    }
}

void ActorCmpt_VFX::OnRelease() {
    BattleSys_VFX* sys = BattleSys_VFX::Instance();
    std::vector<VFXParam> held;
    // Empties the holder before the effects are handed back, so none can be recycled twice through
    // it.
    held.swap(vfxes);
    for (VFXParam& p : held) {
        Actor_VFX* fx = p.actor.Get();
        if (!fx) continue;
        if (sys) {
            sys->RecycleFx(fx, 0.0f);
        } else {
            // Without the system there is no count to lower, but the object still goes back to its
            // pool.
            GameObjectPoolUtility::ReleaseToPool(fx->gameObject());
        }
    }
}

// ---- BattleSys_VFX ----

void BattleSys_VFX::OnIniting() {
    _loader = std::make_unique<ActorSpawnLoader<Actor_VFX, VFXSpawnArgs>>(
        [this](Actor_VFX* prefab, const VFXSpawnArgs& args) { OnPrefab(prefab, args); });
    _delayRecycleVFXs.clear();
    _curVFXTypeNums.fill(0);
    // Caps in the order of Index(type). The first is the largest 32-bit int, in effect no cap; a
    // cap of 8 accepts a request at 7 live effects and drops it at 8.
    _maxVFXTypeNums = {2147483647, 8, 8, 8, 8, 5, 10};
}

void BattleSys_VFX::OnRelease() {
    std::vector<VFXDelayRecycleData> waiting;
    // Effects still waiting for their delay are returned now. Their counts fall even if the object
    // is already gone.
    waiting.swap(_delayRecycleVFXs);
    for (VFXDelayRecycleData& d : waiting) {
        LowerCount(d.FxType);
        if (Actor_VFX* fx = d.VFX.Get()) GameObjectPoolUtility::ReleaseToPool(fx->gameObject());
    }
    if (_loader) _loader->Dispose();
}

void BattleSys_VFX::SpawnFx(const VFXSpawnArgs& args) {
    const size_t k = Index(args.vfxType);
    if (!_loader || args.ResPath.empty() || _curVFXTypeNums[k] >= _maxVFXTypeNums[k]) return;
    _loader->Spawn(args.ResPath, args);
}

// Prolongs a worn effect without a spawn request. The path serves as key because OnPrefab passes
// ResPath as the key to AddVFX; false means nothing was extended.
bool BattleSys_VFX::ExtendOnUnit(BattleActor& unit, const std::string& resPath, float lastTime, E_VFXType type) {
    // The checks SpawnFx and OnPrefab make before they reach the holder.
    const size_t k = Index(type);
    if (!_loader || resPath.empty() || _curVFXTypeNums[k] >= _maxVFXTypeNums[k]) return false;
    ActorCmpt_VFX* holder = unit.vfxCmpt;
    if (!holder || holder->vfxes.empty() || unit.GUID() <= 0) return false;
    World* world = World::Current();
    if (!world || world->GetActor(unit.GUID()) != &unit || !_loader->CheckPrefabLoad(resPath)) return false;
    return holder->ExtendVFX(resPath, EndTimeOf(lastTime));
}

void BattleSys_VFX::OnPrefab(Actor_VFX* prefab, const VFXSpawnArgs& args) {
    if (args.parentGUID <= 0) {
        // The cap is checked again: requests that waited for the template
        // are counted only now.
        const size_t k = Index(args.vfxType);
        if (_curVFXTypeNums[k] >= _maxVFXTypeNums[k]) return;
        Actor_VFX* fx = TakeInstance(prefab, args);
        if (!fx) return;
        AddVFXTypeNum(args.vfxType);
        engine::GameObject* go = fx->gameObject();
        go->transform()->SetParent(nullptr, true);
        go->SetActive(true);
        go->transform()->SetPosition(args.Position);
        go->transform()->SetEulerAngles(args.Euler);
        // Here a LastTime of 0 or below recycles the effect at once, unlike on a holder, where a
        // negative one means no end.
        if (args.AutoRecycle) RecycleFx(fx, args.LastTime);
        return;
    }
    World* world = World::Current();
    Actor* parent = world ? world->GetActor(args.parentGUID) : nullptr;
    // A unit keeps its effect holder at hand; other actors are searched.
    ActorCmpt_VFX* holder = nullptr;
    if (BattleActor* unit = parent ? engine::ComponentCast<BattleActor>(parent) : nullptr) holder = unit->vfxCmpt;
    if (!holder && parent) holder = parent->gameObject()->GetComponent<ActorCmpt_VFX>();
    // The parent may have left while the template loaded; the request is then dropped before
    // anything is taken or counted.
    if (!holder) return;
    holder->AddVFX(args.ResPath, prefab, args);
}

void BattleSys_VFX::AddVFXTypeNum(E_VFXType type) { ++_curVFXTypeNums[Index(type)]; }

void BattleSys_VFX::LowerCount(E_VFXType type) {
    int& n = _curVFXTypeNums[Index(type)];
    // Stops at 0, since a count of -1 would let one effect more than the cap through.
    if (n > 0) --n;
}

void BattleSys_VFX::RecycleFx(Actor_VFX* fx, float delayTime) {
    if (!fx) return;
    if (delayTime <= 0.0f) {
        LowerCount(fx->vfxType);
        GameObjectPoolUtility::ReleaseToPool(fx->gameObject());
        return;
    }
    // The type and name are copied, so the count can be lowered and the error can name the effect
    // even if its object is destroyed meanwhile. Until then it still counts against the cap.
    _delayRecycleVFXs.push_back({fx, delayTime, fx->vfxType, fx->gameObject()->name()});
}

void BattleSys_VFX::Update() { StepDelayed(engine::Time::deltaTime()); }

void BattleSys_VFX::StepDelayed(float delta) {
    for (size_t i = _delayRecycleVFXs.size(); i-- > 0;) {
        VFXDelayRecycleData& d = _delayRecycleVFXs[i];
        d.RestTime -= delta;
        if (d.RestTime > 0.0f) continue;
        VFXDelayRecycleData done = std::move(d);
        // The last entry fills the gap. Going backwards, it has already been stepped in this pass:
        // if entry 0 of 3 ends, entry 2 moves to 0 and isn't reduced twice. The test avoids moving
        // an entry onto itself.
        if (i + 1 != _delayRecycleVFXs.size()) _delayRecycleVFXs[i] = std::move(_delayRecycleVFXs.back());
        _delayRecycleVFXs.pop_back();
        LowerCount(done.FxType);
        if (Actor_VFX* fx = done.VFX.Get()) {
            GameObjectPoolUtility::ReleaseToPool(fx->gameObject());
        } else {
            LogUtil::Error(std::string(kDestroyedEarly) + done.FxNameForDebug);
        }
    }
}
