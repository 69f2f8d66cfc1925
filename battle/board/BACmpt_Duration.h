// A tower's limited lifetime: seconds lived against its duration (0: a
// permanent tower). While the unit runs it ages; a tower of the player's side
// with a lifetime shows a cooling bar (announced with ShowCooling so that the
// battle screen places it), and the tower is destroyed on the first frame its
// lived time exceeds the duration. A tower with a lifetime never merges. A
// tower inside an advertisement bubble does not run, so it does not age.
//
// Every release leaves the component clean (no lifetime, no lived time, no
// bar), so a pooled object never carries a lifetime into its next spawn.
#pragma once

#include <string>

#include "battle/units/BattleActor.h"
#include "engine/core/Object.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/IUpdate.h"

class CoolingTime;

class BACmpt_Duration : public ActorComponent<BattleActor>, public IUpdate {
public:
    static constexpr const char* kDefaultCoolingPrefab = "UI/BattleView/CoolingTime";
    // Height of the cooling bar above the tower, in world units.
    static constexpr float kCoolingHeight = 0.62f;

    BACmpt_Duration() = default;
    BACmpt_Duration(const BACmpt_Duration& o) : ActorComponent<BattleActor>(o), coolingPrefab(o.coolingPrefab) {}

    int duration = 0;           // seconds; 0 = unlimited
    float currentTime = 0.0f;   // seconds lived
    std::string coolingPrefab = kDefaultCoolingPrefab;  // CoolingTime template address
    engine::WeakRef<CoolingTime> coolingUI;             // while shown

    int Duration() const { return duration; }
    void SetDuration(int value) {
        if (value != duration) duration = value;
    }
    float CurrentTime() const { return currentTime; }
    // Stores a changed value; past a positive duration the unit is destroyed
    // at once (nothing of it may be used after this call then).
    void SetCurrentTime(float value);
    bool OutTime() const { return duration > 0 && currentTime > static_cast<float>(duration); }
    bool NeedDurationUI() const;
    bool CanCombine() const { return duration == 0; }

    // Ages only while the unit runs.
    void OnUpdate(float delta) override;
    void OnIniting() override;
    void OnRelease() override;
    void ReadFields(engine::FieldReader& reader) override;

    static BACmpt_Duration* Of(const BattleActor* unit) { return unit ? unit->durationCmpt : nullptr; }
    // Whether the unit may merge: no lifetime (a unit without the component may).
    static bool CanMerge(const BattleActor* unit) {
        const BACmpt_Duration* d = Of(unit);
        return !d || d->CanCombine();
    }

private:
    void ShowCooling();
    void ResetLifetime();
};
