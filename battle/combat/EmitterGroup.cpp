/*
 * Plays emitter patterns as timed shots and decides when a tower's group of emitters may fire.
 * InitEmitterGroup binds patterns and bullet rows to the emitters Awake collected. From then on
 * UpdateFiring is the per-frame entry, which looks for a target, starts the emitters through
 * FireAll and passes updates on to them. Each shot goes back through the group for its target and
 * owner before a bullet is launched. Charge gates firing: a group must reach 1 to start, and it
 * either loses the charge when its play ends or drains it while it shoots.
 */
#include "battle/combat/EmitterGroup.h"

#include <cmath>
#include <string>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleUtil.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/combat/BulletActor.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/TowerModifierTypes.h"
#include "config/tables/Tables.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"

// ---- pattern player ----

float EmitterBase::Now() { return clock ? clock() : engine::Time::time(); }

void EmitterBase::Fire() {
    if (!config) return;
    loop = config->loop;
    loopTime = 0.0f;
    // Cleared here and not in ResetData, which also runs between cycles, so a pattern logs a
    // negative interval once per play rather than once per cycle.
    belowZeroLogged = false;
    ResetData();
    // A pattern without steps ends its play at once (its group charges again).
    running = !config->paramList.empty();
}

// Rewinds to the first shot of a cycle. The loop count stays untouched and, for a pattern with
// steps, so does loopTime, because OnUpdate sets the wait between cycles just before calling this.
// A fireTime of 0 makes the first shot due as soon as that wait is over.
void EmitterBase::ResetData() {
    if (!config) return;
    param = config->startParam;
    if (config->paramList.empty()) {
        loopTime = kStopped;
        running = false;
    }
    index = 0;
    count = 0;
    fireTime = 0.0f;
}

void EmitterBase::Stop() {
    loopTime = kStopped;
    running = false;
}

float EmitterBase::ShotWait() const {
    if (param.interval >= 0.0f) return param.interval;
    // Negative steps took the running interval below 0: the next shot comes
    // at once, as with 0 (a cycle per update still bounds the loop).
    if (config && !belowZeroLogged) {
        belowZeroLogged = true;
        LogUtil::Error("emitter pattern " + config->name + ": the running interval falls to " +
                       std::to_string(param.interval) + " below 0; it is held at 0");
    }
    return 0.0f;
}

// Fires every shot that is due. With an interval of 0 several shots leave in one update, at most
// up to the end of the cycle. The target is looked up once before them, not per shot.
void EmitterBase::OnUpdate(float) {
    const float now = Now();
    if (!running || !config || now < loopTime) return;
    if (now >= fireTime) LookAtTarget();
    while (running && fireTime <= now) {
        LaunchBullet();
        if (!running || !config) return;  // the launch stopped or cleared the emitter
        // The wait uses the interval the shot was fired with, since the step is added further
        // down. It counts from now rather than from the planned time, so a late frame delays the
        // following shots instead of bunching them.
        fireTime = now + ShotWait();
        ++count;
        // The count is raised before this test, so a step with an amount of 0 still fires one
        // shot.
        if (count >= config->paramList[static_cast<size_t>(index)].bulletAmount) {
            ++index;
            count = 0;
            if (static_cast<size_t>(index) >= config->paramList.size()) {
                // End of a cycle; the next one starts on a later update at the earliest.
                if (static_cast<uint32_t>(loop) >= 2u) {
                    // The unsigned comparison turns a negative loop count into a huge one, so such
                    // a pattern repeats until it is stopped. A loop of 3 plays three cycles (3, 2,
                    // 1), while 0 and 1 both play one.
                    --loop;
                    loopTime = now + config->loopInterval;
                    ResetData();
                } else {
                    loopTime = kStopped;
                    loop = 0;
                    running = false;
                }
                return;
            }
        }
        // Steps accumulate, and the first shot uses startParam alone. With a start angular of 0
        // and steps of 3 shots at 10 and 2 shots at -5, the five shots have angulars 0, 10, 20, 15
        // and 10.
        param = param + config->paramList[static_cast<size_t>(index)];
    }
}

// ---- emitter ----

void Emitter::ReadFields(engine::FieldReader& reader) { reader.Read("playFireAnim", playFireAnim); }

void Emitter::InitEmitter(EmitterGroup* g, const EmitterConfig* c, const cfg::BulletConfigX* b) {
    group = g;
    config = c;
    bulletConfig = b;
}

void Emitter::LookAtTarget() {
    if (!group) return;
    group->CheckTarget();
    if (playFireAnim) group->PlayFireAnim();
}

// Unlike Stop, this also removes a live laser and unbinds the emitter, so Fire does nothing until
// InitEmitter is called again.
void Emitter::Clear() {
    running = false;
    loopTime = kStopped;
    config = nullptr;
    bulletConfig = nullptr;
    group = nullptr;
    if (BulletActor* l = laser.Get()) BulletUtil::RemoveBullet(l);
    laser.Reset();
    laserGuid = 0;
}

void Emitter::LaunchBullet() {
    if (!group || !config || !bulletConfig) return;
    BattleActor* tower = group->Owner();
    if (!tower) return;
    if (!bulletConfig->FireSound.empty()) AudioUtil::PlayOneShot(bulletConfig->FireSound, 0.02f);
    auto& n = TowerNeighbours::Get();
    if (config->bulletType == E_BulletColliderType::Laser) {
        World* world = World::Current();
        BulletActor* live = laser.Get();
        // A laser that is still out is renewed instead of launched again. The guid is checked
        // besides the reference, so the laser counts as live only while the world has that id
        // enabled.
        if (live && world && world->IsEnable(laserGuid)) {
            live->SetTargetUnit(group->targetUnit);
            // Only ever lengthens the life: with a pattern lifeCycle of 2, a value of 0.3 becomes
            // 2 and a value of 5 stays.
            live->SetLifeCycle(std::max(live->LifeCycle(), config->lifeCycle));
            return;
        }
    }
    BattleSys_BulletActor* bullets = BattleSys_BulletActor::Instance();
    if (!bullets) return;
    if (n.playAttackAnimation) n.playAttackAnimation(*tower);
    LaunchBulletArgs a;
    a.emitterConfig = config;
    a.bulletConfig = bulletConfig;
    a.param = param;
    a.parent = transform();
    a.startPos = transform()->position();
    a.rotation = transform()->rotation();
    a.owner = BattleActorUnit(tower);
    a.targetUnit = group->targetUnit;
    a.targetPoint = group->targetPoint;
    a.campId = tower->campId;
    a.damage = tower->atk();
    if (tower->propertyCmpt) {
        a.critRate = tower->propertyCmpt->GetExtra(cfg::E_PropertyType::CritRate, 0.0f);
        a.critDamageFactor = tower->propertyCmpt->GetExtra(cfg::E_PropertyType::CritDamageRate, 0.0f);
    }
    float bodyY = tower->hierarchyCmpt && tower->hierarchyCmpt->BodyRoot() ? tower->hierarchyCmpt->BodyRoot()->position().y
                                                                         : tower->Position().y;
    // Twice the group's height above the tower's body root, or above the tower itself without one:
    // a group at y 1.5 over a body at 1.0 gives 1.0.
    a.height = 2.0f * (group->transform()->position().y - bodyY);
    a.throughNumber = BattleSys_AddIntensifyBulletEvent::Current().throughNumber;
    if (n.bulletBuffIDList) a.customBuff = n.bulletBuffIDList(*tower);
    BulletActor* b = bullets->LaunchBullet(a);
    if (config->bulletType == E_BulletColliderType::Laser && b) {
        laser = b;
        laserGuid = b->GUID();
    }
}

// ---- group ----

void EmitterGroup::Awake() {
    // The order of this list defines the slots that SlotIndex in the group's row refers to.
    emitters.clear();
    for (Emitter* e : gameObject()->GetComponentsInChildren<Emitter>(true)) emitters.emplace_back(e);
    owner.Reset();
    for (engine::Transform* t = transform(); t; t = t->parent())
        if (BattleActor* a = t->gameObject()->GetComponent<BattleActor>()) {
            owner = a;
            break;
        }
}

// Binds each valid entry and skips bad ones, so one wrong entry does not silence the others.
// Entries are appended to activeEmitters, so a group that is bound again needs Clear first.
void EmitterGroup::InitEmitterGroup(const cfg::EmitterGroupConfig& c) {
    config = &c;
    const cfg::Tables* tables = DataTableModule::Tables();
    for (const cfg::EmitterParam& e : c.Emitters) {
        const EmitterConfig* pattern = EmitterUtil::GetConfigSO(e.EmitterId);
        const cfg::BulletConfigX* row = tables ? tables->TblBulletX.GetOrDefault(e.BulletId) : nullptr;
        if (e.SlotIndex < 0 || static_cast<size_t>(e.SlotIndex) >= emitters.size()) {
            LogUtil::Error("emitter group " + c.Id + ": slot " + std::to_string(e.SlotIndex) + " outside its " +
                           std::to_string(emitters.size()) + " emitters");
            continue;
        }
        // An unknown pattern or bullet binds nothing: the slot would fire nothing.
        if (!pattern) {
            LogUtil::Error("emitter group " + c.Id + ": emitter pattern not registered: " + e.EmitterId);
            continue;
        }
        if (!row) {
            LogUtil::Error("emitter group " + c.Id + ": bullet config is null: " + e.BulletId);
            continue;
        }
        Emitter* slot = emitters[static_cast<size_t>(e.SlotIndex)].Get();
        if (!slot) continue;
        activeEmitters.emplace_back(slot);
        slot->InitEmitter(this, pattern, row);
    }
    // A Cost of 4 drains 0.25 per unit of delta, emptying a full charge in 4. A Cost of 0 or less
    // stores -1, the mark UpdateFiring tests to choose the mode without drain.
    costSpeed = c.Cost > 0.0f ? 1.0f / c.Cost : -1.0f;
    chargeValue = 1.0f;
}

void EmitterGroup::UpdateAddCharge(float delta) {
    if (!isFiring) chargeValue = std::min(chargeValue + delta, 1.0f);
}

// Adds charge even while the group fires, which UpdateAddCharge does not.
void EmitterGroup::AddCharge(float delta) { chargeValue = std::min(chargeValue + delta, 1.0f); }

bool EmitterGroup::CycleCheckTarget(float, bool defaultValue) {
    if (++count < 6) return defaultValue;
    count = 0;
    return CheckTarget();
}

// Keeps the current target while it is alive and in range; the search mode matters only when a new
// one is needed. When none is found the unit is cleared, but targetPoint and the rotation keep
// their last values.
bool EmitterGroup::CheckTarget() {
    BattleActor* tower = Owner();
    if (!tower || !config) return false;
    const engine::Vector3 p = tower->Position();
    const float r = tower->attackRange();
    if (BattleSys_Unit* units = BattleSys_Unit::Instance()) {
        const BattleActorUnit& focus = units->firstSearchEnemy;
        // A living focus enemy replaces the current target, but it must still pass the range test
        // below.
        if (focus.Alive() && focus.guid != targetUnit.guid) targetUnit = focus;
    }
    BattleActor* target = targetUnit.Alive() ? targetUnit.Actor() : nullptr;
    if (!target || !BattleUtil::ActorInRange(p, *target, r)) {
        targetUnit = BattleActorUnit{};
        const auto& enemies = BattleUtil::GetEnemyUnits(*tower);
        const int32_t tags = static_cast<int32_t>(config->AllowTargetTag);
        switch (config->SearchMode) {
            case cfg::E_SearchTargetMode::End: target = BattleUtil::FindEndEnemy(p, r, enemies, tags); break;
            case cfg::E_SearchTargetMode::Random: target = BattleUtil::FindRandomEnemy(p, r, enemies, tags); break;
            default: target = BattleUtil::FindNearestEnemy(p, r, enemies, tags); break;
        }
        if (!target) return false;
        targetUnit = BattleActorUnit(target);
    }
    const engine::Vector3 from = transform()->position();
    const engine::Vector3 to = target->Position();
    const float dx = to.x - from.x, dy = to.y - from.y;
    // Turns the group's up axis to the target: one straight above gives 0 degrees, one to the
    // right atan2(-1, 0), which is -90. A target at the same spot leaves the rotation alone, as it
    // has no direction.
    if (dx != 0.0f || dy != 0.0f)
        transform()->SetRotation(engine::Quaternion::Euler(0.0f, 0.0f, std::atan2(-dx, dy) * engine::kRad2Deg));
    targetPoint = {to.x, to.y};
    return true;
}

// Only arms the emitters; their first shots come with the next update that reaches OnUpdate.
void EmitterGroup::FireAll() {
    isFiring = true;
    for (size_t i = 0; i < activeEmitters.size(); ++i)
        if (Emitter* e = activeEmitters[i].Get()) e->Fire();
}

// An emitter waiting between two cycles still counts as running.
bool EmitterGroup::AnyRunning() const {
    for (const auto& w : activeEmitters)
        if (const Emitter* e = w.Get(); e && e->Running()) return true;
    return false;
}

// Leaves the charge to the caller, because the two firing modes treat it differently.
void EmitterGroup::Stop() {
    if (!isFiring) return;
    for (auto& w : activeEmitters)
        if (Emitter* e = w.Get()) e->Stop();
    isFiring = false;
}

void EmitterGroup::Clear() {
    for (auto& w : activeEmitters)
        if (Emitter* e = w.Get()) e->Clear();
    activeEmitters.clear();
    targetUnit = BattleActorUnit{};
    chargeValue = 0.0f;
    isFiring = false;
    count = 0;
    config = nullptr;
    fireAnimPlays = 0;
}

void EmitterGroup::UpdateFiring(float delta) {
    if (costSpeed != -1.0f) {
        UpdateDrain(delta);
        return;
    }
    // A group that is charging or waiting to fire only counts to its next
    // target check on five frames of six.
    if ((chargeValue < 1.0f || !isFiring) && count < 5) {
        // Stops at 5 so that the sixth frame reaches UpdateNormal, whose own increment makes 6 and
        // triggers the check. The two limits have to change together.
        ++count;
        return;
    }
    UpdateNormal();
}

void EmitterGroup::UpdateNormal() {
    if (chargeValue < 1.0f) {
        if (++count >= 6) {
            count = 0;
            // The result is not needed here; the call keeps the group turned to a target while it
            // charges.
            CheckTarget();
        }
        return;
    }
    if (!isFiring) {
        if (++count < 6) return;
        count = 0;
        if (!CheckTarget()) return;
        FireAll();
        if (!AnyRunning()) {
            Stop();
            chargeValue = 0.0f;
        }
        return;
    }
    if (++count >= 6) {
        count = 0;
        if (!CheckTarget()) {
            Stop();
            chargeValue = 0.0f;
            return;
        }
    }
    // Walked by index because a launch may clear the group, which empties this list during the
    // loop.
    for (size_t i = 0; i < activeEmitters.size(); ++i)
        if (Emitter* e = activeEmitters[i].Get()) e->OnUpdate(0.0f);
    if (!AnyRunning()) {
        Stop();
        chargeValue = 0.0f;
    }
}

// Charge falls while the group fires, whether or not its patterns still have shots left. Losing
// the target keeps the remaining charge, but firing again still needs a full 1.
void EmitterGroup::UpdateDrain(float delta) {
    if (isFiring) {
        chargeValue = std::max(chargeValue - costSpeed * delta, 0.0f);
        if (chargeValue <= 0.0f) {
            Stop();
            return;
        }
        if (++count >= 6) {
            count = 0;
            if (!CheckTarget()) {
                Stop();
                return;
            }
        }
        for (size_t i = 0; i < activeEmitters.size(); ++i)
            if (Emitter* e = activeEmitters[i].Get()) e->OnUpdate(0.0f);
        return;
    }
    if (++count < 6) return;
    count = 0;
    // Checked before the charge test so that the group also follows targets while charging.
    bool found = CheckTarget();
    if (chargeValue < 1.0f || !found) return;
    FireAll();
}
