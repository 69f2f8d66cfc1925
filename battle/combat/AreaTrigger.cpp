/*
 * Sorts the trigger contacts of an area's collider into units and bullets, entering or leaving.
 * Init prepares the tracker for a bullet row and must come before the contacts that are to count.
 * The callbacks only append to the enter and exit lists; the stay lists are merely emptied here.
 */
#include "battle/combat/AreaTrigger.h"

#include "battle/combat/ConfigBullet.h"
#include "config/records/BulletConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

void AreaTrigger::Init(const cfg::BulletConfig& config) {
    if (!collider) collider = gameObject()->GetComponent<engine::Collider2D>();
    SetColliderEnabled(true);
    _targetTags = static_cast<int32_t>(config.AllowTargetTag);
    stayActors.clear();
    enterActors.clear();
    exitActors.clear();
    stayBullets.clear();
    enterBullets.clear();
    exitBullets.clear();
}

void AreaTrigger::SetColliderEnabled(bool on) {
    if (engine::Collider2D* c = collider.Get()) c->SetEnabled(on);
}

bool AreaTrigger::ColliderEnabled() const {
    const engine::Collider2D* c = collider.Get();
    return c && c->enabled();
}

namespace {
template <class T>
T* OwnerOf(engine::Collider2D* other) {
    // The collider may sit on a child object, so the search climbs towards the root and the
    // nearest match wins.
    for (engine::Transform* t = other ? other->transform() : nullptr; t; t = t->parent())
        if (T* found = t->gameObject()->GetComponent<T>()) return found;
    return nullptr;
}
}  // namespace

void AreaTrigger::OnTriggerEnter2D(engine::Collider2D* other) {
    // Units are tried first: a bullet parented under a unit counts as that unit.
    if (BattleActor* u = OwnerOf<BattleActor>(other)) enterActors.emplace_back(u);
    else if (Actor_Bullet* b = OwnerOf<Actor_Bullet>(other)) enterBullets.emplace_back(b);
}

void AreaTrigger::OnTriggerExit2D(engine::Collider2D* other) {
    if (BattleActor* u = OwnerOf<BattleActor>(other)) exitActors.emplace_back(u);
    else if (Actor_Bullet* b = OwnerOf<Actor_Bullet>(other)) exitBullets.emplace_back(b);
}
