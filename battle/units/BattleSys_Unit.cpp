/*
 * Turns spawn requests into pooled units and takes units apart again, keeping the camp lists, the
 * guid table, the movement-collider map and the world's actors in step. A request looks up its row
 * and waits in the loader for its template; InternalSpawnBattleActor or OnSpawnDropped then takes
 * it off the pending count. Single and mass removals both go through DestroyBattleActor. OnIniting
 * creates the loader, so it has to run before a spawn or a warmup.
 */
#include "battle/units/BattleSys_Unit.h"


#include <algorithm>

#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "config/tables/Tables.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "foundation/GameObjectPool.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/loading/LoadingNeighbours.h"

namespace {
constexpr const char* kUninit = "GameModeCmpt_MonsterSpawn Uninit";

const cfg::UnitConfig* UnitRow(const std::string& key) {
    const cfg::Tables* tables = DataTableModule::Tables();
    return tables ? tables->TblUnit.GetByKey(key) : nullptr;
}
}  // namespace

void BattleSys_Unit::OnIniting() {
    // Units' colliders pair with bullets only (the body, not the movement
    // collider): a unit's contact relay forwards nothing, and the road walk
    // finds the units ahead by casting, which the pair rules do not affect.
    // Left on, every queue of monsters and every cell under them would pay
    // for pairs nobody hears.
    const int unit = ColliderLayerDefine::Unit(), move = ColliderLayerDefine::UnitMove();
    const int bullet = ColliderLayerDefine::Bullet();
    // Without both unit layers the pair rules stay as they were, because a negative number is no
    // layer. The loop runs over the engine's 32 layers.
    if (unit >= 0 && move >= 0)
        for (int l = 0; l < 32; ++l) {
            engine::Physics2D::IgnoreLayerCollision(unit, l, l != bullet);
            engine::Physics2D::IgnoreLayerCollision(move, l, true);
        }
    EventModule::AddListener<E_GameEvent::RequestDestroyAllBattleActor, &BattleSys_Unit::DestroyAllBattleActor>(this);
    EventModule::AddListener<E_GameEvent::RequestDestroyAllMonsterBattleActor,
                             &BattleSys_Unit::DestroyAllMonsterBattleActor>(this);
    // The loader answers through these callbacks: template ready, spawn dropped, template failed.
    // The first two capture this, so the loader must not outlive the system; OnRelease disposes of
    // it.
    _actorSpawnLoader = std::make_unique<ActorSpawnLoader<BattleActor, UnitSpawnArgs>>(
        [this](BattleActor* prefab, const UnitSpawnArgs& args) { InternalSpawnBattleActor(prefab, args); },
        [this](const std::string& path, const UnitSpawnArgs& args) { OnSpawnDropped(path, args); },
        [](const std::string& path) {
            if (auto& failed = BattleUnitsNeighbours::Get().templateFailed) failed(path);
        });
}

void BattleSys_Unit::OnRelease() {
    EventModule::RemoveListener<E_GameEvent::RequestDestroyAllBattleActor, &BattleSys_Unit::DestroyAllBattleActor>(this);
    EventModule::RemoveListener<E_GameEvent::RequestDestroyAllMonsterBattleActor,
                                &BattleSys_Unit::DestroyAllMonsterBattleActor>(this);
    // Instance is cleared before the units go, so every handle is invalid
    // during the final destruction.
    BaseRelease();
    // The loader goes before the units, so that no late template adds a unit while the camps are
    // being emptied.
    if (_actorSpawnLoader) _actorSpawnLoader->Dispose();
    _actorSpawnLoader.reset();
    _pendingActorCnt = 0;
    DestroyAllBattleActor();
    firstSearchEnemy = BattleActorUnit{};
}

// Needs an initialised system and a known row; otherwise it logs and returns, with nothing counted
// and no callback made.
void BattleSys_Unit::SpawnUnit(const UnitSpawnArgs& spawnArgs) {
    if (!_actorSpawnLoader) {
        LogUtil::Error(kUninit);
        return;
    }
    const cfg::UnitConfig* row = UnitRow(spawnArgs.Id);
    if (!row) {
        LogUtil::Error("Monster config null id=" + spawnArgs.Id);
        return;
    }
    std::string path = row->ResPath;
    if (RemoteConfig::ReviewMode && GameUtils::NeedReviewModeHide(path)) path = GameConstants::k_ReviewModeUnitPlaceHolder;
    _actorSpawnLoader->Spawn(path, spawnArgs);
    // When the template is already loaded, the spawn finishes inside the call above and lowers the
    // count first, so the count runs 0, -1, 0. A waiting request leaves it at 1 until the template
    // arrives or fails.
    ++_pendingActorCnt;
}

void BattleSys_Unit::OnSpawnDropped(const std::string& resPath, const UnitSpawnArgs& spawnArgs) {
    // A dropped request must leave the count too, or HasEnemy would go on answering true for a
    // unit that never comes.
    --_pendingActorCnt;
    LogUtil::Error("spawn of unit " + spawnArgs.Id + " dropped: template \"" + resPath + "\" did not load");
    if (auto& dropped = BattleUnitsNeighbours::Get().spawnDropped) dropped(spawnArgs.Id, spawnArgs.CampId, resPath);
}

void BattleSys_Unit::InternalSpawnBattleActor(BattleActor* prefab, const UnitSpawnArgs& spawnArgs) {
    // Counted off before anything can fail, so the early returns below also end the request.
    --_pendingActorCnt;
    BattleActor* unit = QuarnCommon::GameObjectPoolUtility::GetFromPool(prefab);
    if (!unit) {
        LogUtil::Error("no pooled instance for unit " + spawnArgs.Id);
        return;
    }
    World* world = World::Current();
    if (!world) {
        LogUtil::Error("no world to spawn unit " + spawnArgs.Id + " into");
        QuarnCommon::GameObjectPoolUtility::ReleaseToPool(unit);
        return;
    }
    engine::Transform* t = unit->transform();
    // Detached from its parent first, so the local scale of 1 set below is also the world scale.
    t->SetParent(nullptr, true);
    t->SetPosition(spawnArgs.SpawnPos);
    t->SetLocalScale(engine::Vector3{1.0f, 1.0f, 1.0f});
    // DestroyBattleActor leaves this flag set on the object it pools. Without the reset, a reused
    // unit could not be destroyed again.
    unit->m_destroying = false;
    // A pooled object starts clean: nothing of the unit it was before stays.
    unit->group = nullptr;
    unit->deathReson = E_PropertyChangeReason::None;
    unit->HitState = BattleActorHitState{};
    unit->attackTime = 0.0f;
    unit->activeEmitterGroups.clear();
    unit->gameObject()->SetActive(!spawnArgs.defaultInactive);

    unit->campId = spawnArgs.CampId;
    if (const cfg::UnitConfig* row = UnitRow(spawnArgs.Id)) unit->config = row;
    std::string problem = unit->ResolveTemplateParts();
    // A template problem is logged, but the spawn goes on.
    if (!problem.empty()) LogUtil::Error("unit " + spawnArgs.Id + ": " + problem);
    unit->InitComponent();
    (unit->campId != 0 ? Camp2 : Camp1).allUnits.push_back(unit);

    world->AddActor(unit);

    const int32_t guid = unit->GUID();
    // The unit is entered in its camp, the world and both lookups before InitData, so code that
    // runs from there on can already find it.
    if (!activeUnits.Insert(guid, unit)) LogUtil::Error("unit guid registered twice: " + std::to_string(guid));
    if (engine::Collider2D* c = unit->actorMoveCollider2D.Get()) dictMoveColliderUnits[c] = unit;
    unit->InitData();

    if (unit->propertyCmpt && unit->config) {
        // A requested level of 3 is used as it is; 0 or -1 falls back to the row's OriginLevel.
        float level = static_cast<float>(spawnArgs.Level > 0 ? spawnArgs.Level : unit->config->OriginLevel);
        unit->propertyCmpt->SetBaseValue(cfg::E_PropertyType::Level, level, E_PropertyChangeReason::None);
    }
    auto& addBuff = BattleUnitsNeighbours::Get().addBuff;
    for (const auto& [buffId, layers] : spawnArgs.Buffs)
        if (addBuff) addBuff(*unit, buffId, layers);

    // A listener may destroy the unit; nothing uses it after that.
    BattleActorUnit handle(unit);
    EventModule::BroadCast<E_GameEvent::BattleActorCreate>(unit);
    // The handle is tested again because a Create listener may have destroyed the unit. The
    // callback below runs in either case, so its receiver has to check the handle.
    if (handle.IsValid()) EventModule::BroadCast<E_GameEvent::BattleActorBirth>(unit);
    if (spawnArgs.callback) spawnArgs.callback(handle);
}

// Removal does not keep the order: taking B from A, B, C, D leaves A, D, C. A unit that is not in
// the list changes nothing.
void BattleSys_Unit::RemoveFromCamp(BattleCamp& camp, BattleActor* unit) {
    auto& list = camp.allUnits;
    auto it = std::find(list.begin(), list.end(), unit);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

void BattleSys_Unit::DestroyBattleActor(BattleActor* actor) {
    // The flag stops a second destruction started by a listener of the event below. The guid test
    // rejects an actor that is not the one registered under its number.
    if (!actor || actor->m_destroying) return;
    const int32_t guid = actor->GUID();
    if (activeUnits.Find(guid) != actor) return;
    actor->m_destroying = true;
    // Announced while the unit is still in its camp and in both lookups, so listeners can still
    // find it.
    EventModule::BroadCast<E_GameEvent::BattleActorDestroy>(actor);
    if (World* world = World::Current()) world->RemoveActor(actor);
    // The collider and the side are read before the actor goes back to the pool; the clean-up
    // after that works from these copies.
    const engine::Collider2D* collider = actor->actorMoveCollider2D.Get();
    const bool player = actor->IsPlayer();
    QuarnCommon::GameObjectPoolUtility::ReleaseToPool(actor);
    RemoveFromCamp(player ? Camp1 : Camp2, actor);
    activeUnits.Erase(guid);
    if (collider) {
        // Erased only while the entry still points to this actor, so a collider registered to
        // another unit keeps its entry.
        auto c = dictMoveColliderUnits.find(collider);
        if (c != dictMoveColliderUnits.end() && c->second == actor) dictMoveColliderUnits.erase(c);
    }
}

void BattleSys_Unit::DestroyCamp(BattleSys_Unit& self, BattleCamp& camp) {
    // From the last unit down, re-reading the list: a destruction may take
    // other units with it.
    auto& list = camp.allUnits;
    // Each pass must shorten the list. DestroyBattleActor returns early for a unit it does not
    // know or is already destroying, and the pop below then keeps the loop from running forever.
    while (!list.empty()) {
        BattleActor* u = list.back();
        self.DestroyBattleActor(u);
        if (!list.empty() && list.back() == u) list.pop_back();  // not registered: drop it
    }
}

void BattleSys_Unit::DestroyAllBattleActor() {
    // A listener that asks for the same clearing during the destruction returns here.
    if (destroyingAll) return;
    destroyingAll = true;
    DestroyCamp(*this, Camp1);
    DestroyCamp(*this, Camp2);
    if (auto& hook = BattleUnitsNeighbours::Get().removeAllBullets) hook(true);
    destroyingAll = false;
}

void BattleSys_Unit::DestroyAllMonsterBattleActor() {
    if (destroyingAllMonster) return;
    destroyingAllMonster = true;
    const auto& n = BattleUnitsNeighbours::Get();
    const int32_t zumaLittle = static_cast<int32_t>(cfg::E_TagType::ZumaLittle);
    const int32_t chainHead = static_cast<int32_t>(cfg::E_TagType::CanNotTarget | cfg::E_TagType::Boss);
    auto& list = Camp2.allUnits;
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        // Going down suits the swap removal: destroying index 2 of 5 moves index 4 into its place,
        // and that unit was already visited. If one destruction takes several units, say from 6
        // down to 2, i = 4 is past the end; it is set to 2 and the loop continues at 1.
        if (i >= static_cast<int>(list.size())) {
            i = static_cast<int>(list.size());
            continue;
        }
        BattleActor* u = list[static_cast<size_t>(i)];
        // Tags are compared as a whole, not as a mask: a unit with ZumaLittle and a further tag is
        // not spared here. The same holds for the chain head, which is pulled back and stays
        // alive.
        if ((n.isObstacle && n.isObstacle(*u)) || (n.isSourceWheel && n.isSourceWheel(*u)) ||
            (n.isSourceAxis && n.isSourceAxis(*u)) || u->Tags() == zumaLittle)
            continue;
        if (u->Tags() == chainHead) {
            if (n.resetZuma) n.resetZuma(*u, 0.5f);
        } else {
            DestroyBattleActor(u);
        }
    }
    if (n.removeAllBullets) n.removeAllBullets(false);
    destroyingAllMonster = false;
}

void BattleSys_Unit::Warmup(const std::string& id) {
    if (!_actorSpawnLoader) {
        LogUtil::Error(kUninit);
        return;
    }
    const cfg::UnitConfig* row = UnitRow(id);
    if (!row) {
        LogUtil::Error("Monster config null id=" + id);
        return;
    }
    // Only loads the template: nothing is added to the pending count, so HasEnemy is not affected.
    _actorSpawnLoader->LoadPrefab(row->ResPath);
}

bool BattleSys_Unit::CheckPrefabLoad(const std::string& resPath) const {
    return _actorSpawnLoader && _actorSpawnLoader->CheckPrefabLoad(resPath);
}

BattleActor* BattleSys_Unit::GetUnit(int32_t guid) const {
    return activeUnits.Find(guid);
}

// Null for a collider that belongs to no registered unit, such as one whose unit has been
// destroyed.
BattleActor* BattleSys_Unit::GetUnitByMoveCollider(const engine::Collider2D* collider) const {
    auto it = dictMoveColliderUnits.find(collider);
    return it == dictMoveColliderUnits.end() ? nullptr : it->second;
}

std::vector<BattleActor*> BattleSys_Unit::AllUnits() const {
    std::vector<BattleActor*> out;
    out.reserve(Camp1.allUnits.size() + Camp2.allUnits.size());
    ForEachUnit([&out](BattleActor* u) { out.push_back(u); });
    return out;
}
