/*
 * Runs the camp and tag tests, the per-frame hit step of area bullets and the choice of a rebound
 * target. InitArea binds an area bullet to its AreaTrigger, CheckCollision steps it and EndArea
 * closes it; between steps the state sits in the bullet's timing and hit fields and in the
 * trigger's enter, stay and exit lists. CheckCollision damages the entered units first and then
 * calls FireTriggerEvent to empty those lists. Damage and triggers can end the bullet, so
 * CheckCollision tests it again after each such call.
 */
#include "battle/combat/BulletUtil.h"

#include <algorithm>
#include <cmath>

#include "battle/board/BattleDamage.h"
#include "battle/board/BattleUtil.h"
#include "battle/units/BattleConstants.h"
#include "config/records/BulletConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "foundation/LogSystem.h"
#include "framework/core/World.h"
#include "framework/ui/GameHelpers.h"

using engine::Vector3;

// ---------------------------------------------------------------- filters

bool BulletUtil::IsAOE(cfg::E_BulletType t) {
    return t == cfg::E_BulletType::AOE || t == cfg::E_BulletType::AOE_Interval;
}

bool BulletUtil::CheckCampAndTags(cfg::E_CampFilter campFilter, int selfCamp, int targetCamp, int32_t source,
                                  int32_t filter) {
    // A filter other than EnemyCamp or SelfCamp passes both camps on to the tag test.
    if (selfCamp == targetCamp && campFilter == cfg::E_CampFilter::EnemyCamp) return false;
    if (selfCamp != targetCamp && campFilter == cfg::E_CampFilter::SelfCamp) return false;
    return TagHelper::All(source, filter);
}

bool BulletUtil::CheckCampAndTags(const BattleActor&, const BattleActor&, int32_t spellTag, int32_t targetTag) {
    return TagHelper::All(spellTag, targetTag);
}

bool BulletUtil::CheckTags(const std::vector<cfg::E_TagType>& source, const std::vector<cfg::E_TagType>& filter) {
    if (filter.empty()) return true;
    for (cfg::E_TagType f : filter)
        if (std::find(source.begin(), source.end(), f) != source.end()) return true;
    return false;
}

bool BulletUtil::RayCastDamage(const Actor_Bullet&, Vector3, Vector3, float, float, Vector3& hitPos) {
    hitPos = {};
    return false;
}

// ---------------------------------------------------------------- area hits

void BulletUtil::CheckCollision(Actor_Bullet& bullet) {
    if (!bullet.checkCollision) return;
    const cfg::BulletConfig* row = bullet.bulletConfig;
    AreaTrigger* area = bullet.areaTrigger;
    if (!row || !area || !IsAOE(row->BulletType)) return;
    // Hits and triggers below may destroy the bullet; this reference is tested before the bullet
    // is touched again.
    const engine::WeakRef<Actor_Bullet> self(&bullet);
    // An interval area is live for one physics step per interval.
    if (row->BulletType == cfg::E_BulletType::AOE_Interval) {
        const float now = engine::Time::time();
        // A row without parameters gets interval 0 and pulses whenever the clock has moved on
        // since the last pulse.
        const float every = row->BulletTypeParams.empty() ? 0.0f : row->BulletTypeParams[0];
        // With an interval of 0.5, a pulse at 10.0 is followed by the next once the clock passes
        // 10.5. InitArea sets lastActiveTime to 0, so the first pulse comes as soon as the clock
        // itself exceeds the interval.
        if (now - bullet.lastActiveTime > every) {
            area->SetColliderEnabled(true);
            bullet.lastActiveTime = now;
            bullet.bDelaySetInactive = true;
            // The collider goes off only when the physics step counter has passed this value, so
            // several frames within one step cannot close it before physics has seen it.
            bullet.activeFixedFrameCount = static_cast<float>(BattleSys_Bullet::fixedFrameCount);
        } else if (bullet.bDelaySetInactive &&
                   static_cast<float>(BattleSys_Bullet::fixedFrameCount) > bullet.activeFixedFrameCount) {
            area->SetColliderEnabled(false);
            bullet.bDelaySetInactive = false;
        }
    }
    // Filled once before the loop, so every unit of this step takes the same values even if a
    // trigger alters the bullet in between.
    const BattleUtil::ConfigBulletHit hit{bullet.owner.Actor(), bullet.damage, bullet.damageFactor, bullet.critRate,
                                          bullet.critDamgeRate};
    bool outOfHits = false;
    // A copy: a hit may kill a unit and so change the area's contacts.
    const std::vector<BattleActorUnit> entered = area->enterActors;
    for (const BattleActorUnit& u : entered) {
        BattleActor* unit = u.Actor();
        if (!unit || !unit->config) continue;
        const int32_t tag = unit->Tags();
        if (!CheckCampAndTags(row->CampFilter, bullet.camp, unit->campId, tag, static_cast<int32_t>(row->AllowTargetTag)))
            continue;
        // Units of the bullet's own camp take no damage whatever the camp filter says, and they
        // use up no hit; FireTriggerEvent still reports them.
        if (unit->campId == bullet.camp) continue;
        if ((row->HitTimes == -1 || bullet.hitTimes >= 1) && GameUtils::IsAvailable(unit)) {
            BattleUtil::Damage(unit, hit);
            if (!self || !bullet.isActive) return;  // the hit's triggers ended the bullet
            bullet.FireOnHit(u.Actor());  // none when the hit killed it
            if (!self || !bullet.isActive) return;  // its own buffs ended it
            // A plain area stops collecting contacts after its first hit, but the loop runs on
            // over the copied list, so units that entered together are all hit.
            if (row->BulletType == cfg::E_BulletType::AOE) area->SetColliderEnabled(false);
        }
        // Each unit that passed the filters spends one hit, including one that IsAvailable
        // refused. With 2 hits left and three such units, the second ends the loop and the third
        // takes no damage.
        if (row->HitTimes != -1) {
            --bullet.hitTimes;
            if (bullet.hitTimes < 1) {
                outOfHits = true;
                break;
            }
        }
    }
    // Works on the area's own lists, not the copy, so units beyond the hit limit get their enter
    // trigger too.
    FireTriggerEvent(bullet);
    if (outOfHits && self && bullet.isActive) {
        bullet.FireOnHit(nullptr);
        if (self && bullet.isActive)
            if (BattleSys_Bullet* sys = BattleSys_Bullet::Instance()) sys->DestroyBullet(&bullet);
    }
}

void BulletUtil::FireTriggerEvent(Actor_Bullet& bullet) {
    AreaTrigger* area = bullet.areaTrigger;
    if (!area) return;
    // Each list is taken before its triggers run: a trigger may add contacts
    // for the next step.
    std::vector<BattleActorUnit> units = std::move(area->enterActors);
    // A moved-from vector has no guaranteed content, so it is cleared before triggers can add to
    // it.
    area->enterActors.clear();
    for (const BattleActorUnit& u : units) {
        if (!u.IsValid()) continue;
        bullet.FireTrigger(E_ActionTriggerType::OnUnitEnter, u.Actor(), nullptr);
        // An interval area's pulse lets a unit that stayed inside enter again.
        if (std::find(area->stayActors.begin(), area->stayActors.end(), u) == area->stayActors.end())
            area->stayActors.push_back(u);
    }
    // Exits run after enters, so a unit found in both lists is added to the stay list and then
    // removed, ending up outside.
    units = std::move(area->exitActors);
    area->exitActors.clear();
    for (const BattleActorUnit& u : units) {
        bullet.FireTrigger(E_ActionTriggerType::OnUnitExit, u.Actor(), nullptr);
        std::erase(area->stayActors, u);
    }
    std::vector<engine::WeakRef<Actor_Bullet>> bullets = std::move(area->enterBullets);
    area->enterBullets.clear();
    for (const auto& b : bullets) {
        if (!b) continue;
        bullet.FireTrigger(E_ActionTriggerType::OnBulletEnter, nullptr, b.Get());
        if (std::none_of(area->stayBullets.begin(), area->stayBullets.end(),
                         [&b](const engine::WeakRef<Actor_Bullet>& s) { return s.Get() == b.Get(); }))
            area->stayBullets.push_back(b);
    }
    bullets = std::move(area->exitBullets);
    area->exitBullets.clear();
    for (const auto& b : bullets) {
        bullet.FireTrigger(E_ActionTriggerType::OnBulletExit, nullptr, b.Get());
        std::erase_if(area->stayBullets, [&b](const engine::WeakRef<Actor_Bullet>& s) { return s.Get() == b.Get(); });
    }
}

// ---------------------------------------------------------------- rebounds

BattleActor* BulletUtil::GetReflectTarget(const Actor_Bullet& bullet, float radius, float coneAngle) {
    const BattleActor* owner = bullet.owner.Actor();
    if (!owner) return nullptr;
    const Vector3 at = bullet.Position();
    BattleUtil::ExcludeSet exclude;
    // The current target is left out, so the bullet cannot bounce straight back to the unit it was
    // aimed at.
    if (BattleActor* t = bullet.target.Actor()) exclude.insert(t);
    BattleUtil::UnitList candidates;
    BattleUtil::FindNearestEnemyListInRange(*owner, at, radius, &exclude, candidates);
    const float dirAngle = std::atan2(bullet.launchDir.y, bullet.launchDir.x);
    for (BattleActor* c : candidates) {
        const Vector3 p = c->Position();
        const float dx = p.x - at.x, dy = p.y - at.y;
        if (dx == 0.0f && dy == 0.0f) return c;  // on the bullet: no direction to miss
        float off = (std::atan2(dy, dx) - dirAngle) * 57.29578f;
        // Brings the difference into -180 to 180. With the launch at 170 degrees and a candidate
        // at -170, the raw -340 becomes 20, which a cone of 60 accepts because 20 is below 30.
        off = std::fmod(off, 360.0f);
        if (off > 180.0f) off -= 360.0f;
        if (off < -180.0f) off += 360.0f;
        if (std::fabs(off) < coneAngle * 0.5f) return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------- area life

void BulletUtil::InitArea(Actor_Bullet& bullet) {
    // Cleared first, so each early return leaves the bullet without an area from an earlier
    // launch.
    bullet.areaTrigger = nullptr;
    const cfg::BulletConfig* row = bullet.bulletConfig;
    if (!row || !IsAOE(row->BulletType)) return;
    AreaTrigger* area = bullet.gameObject()->GetComponent<AreaTrigger>();
    if (!area) return;
    bullet.areaTrigger = area;
    bullet.lastActiveTime = 0.0f;
    bullet.activeFixedFrameCount = 0.0f;
    bullet.bDelaySetInactive = false;
    area->Init(*row);
}

void BulletUtil::EndArea(Actor_Bullet& bullet) {
    AreaTrigger* area = bullet.areaTrigger;
    if (!area) return;
    // The lists are taken and emptied before any trigger runs, so triggers see an area without
    // contacts. What still waits in the enter lists is dropped without a trigger of its own.
    const std::vector<BattleActorUnit> units = std::move(area->stayActors);
    const std::vector<engine::WeakRef<Actor_Bullet>> bullets = std::move(area->stayBullets);
    area->stayActors.clear();
    area->stayBullets.clear();
    area->enterActors.clear();
    area->exitActors.clear();
    area->enterBullets.clear();
    area->exitBullets.clear();
    for (const BattleActorUnit& u : units) bullet.FireTrigger(E_ActionTriggerType::OnUnitExit, u.Actor(), nullptr);
    for (const auto& b : bullets) bullet.FireTrigger(E_ActionTriggerType::OnBulletExit, nullptr, b.Get());
}
