#include "battle/board/BACmpt_Duration.h"

#include "battle/board/BattleViewTemplates.h"
#include "battle/board/CoolingTime.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/assets/FieldReader.h"
#include "foundation/GameObjectPool.h"
#include "framework/events/EventModule.h"

bool BACmpt_Duration::NeedDurationUI() const {
    const BattleActor* unit = Owner();
    return duration > 0 && unit && unit->IsPlayer();
}

// An equal value returns first, so storing the same time again cannot request a second
// destruction. The limit is exclusive: with duration 10, a time of 10.0 lives on and 10.01 ends
// the unit.
void BACmpt_Duration::SetCurrentTime(float value) {
    if (value == currentTime) return;
    currentTime = value;
    if (duration > 0 && currentTime > static_cast<float>(duration)) {
        BattleActor* unit = Owner();
        if (BattleSys_Unit* units = BattleSys_Unit::Instance(); units && unit) units->DestroyBattleActor(unit);
    }
}

void BACmpt_Duration::OnUpdate(float delta) {
    BattleActor* unit = Owner();
    // Ages only while the unit runs.
    if (!unit || !unit->Runing()) return;
    const float now = currentTime + delta;
    // Most units live without a duration and never showed a bar: they only age.
    if (duration <= 0 && !coolingUI.WasSet()) {
        currentTime = now;
        return;
    }
    // A unit that does not age out this frame and shows no bar has nothing
    // more to do (most units live without a duration).
    if (!(duration > 0 && now > static_cast<float>(duration)) && !NeedDurationUI() && !coolingUI.WasSet()) {
        SetCurrentTime(now);
        return;
    }
    // Ageing may destroy the unit: nothing of it is touched after that.
    const BattleActorUnit handle(unit);
    SetCurrentTime(now);
    if (!handle.IsValid() || !Inited()) return;
    if (NeedDurationUI() && !coolingUI.Get() && !OutTime()) ShowCooling();
    if (CoolingTime* bar = coolingUI.Get(); bar && duration > 0)
        bar->SetFillAmount(currentTime / static_cast<float>(duration));
}

// When no prototype or pooled bar is available coolingUI stays empty, so OnUpdate tries again on a
// later frame.
void BACmpt_Duration::ShowCooling() {
    CoolingTime* prototype = BattleViewTemplates::Prototype<CoolingTime>(coolingPrefab);
    if (!prototype) return;
    CoolingTime* bar = QuarnCommon::GameObjectPoolUtility::GetFromPool(prototype);
    if (!bar) return;
    coolingUI = bar;
    bar->Show();
    bar->Follow(Owner() ? Owner()->transform() : nullptr, kCoolingHeight);
    EventModule::BroadCast<E_GameEvent::ShowCooling>(bar);
}

void BACmpt_Duration::ResetLifetime() {
    if (CoolingTime* bar = coolingUI.Get()) {
        bar->Follow(nullptr, 0.0f);
        bar->Hide();
        QuarnCommon::GameObjectPoolUtility::ReleaseToPool(bar);
    }
    coolingUI.Reset();
    currentTime = 0.0f;
    duration = 0;
}

void BACmpt_Duration::OnIniting() { ResetLifetime(); }

void BACmpt_Duration::OnRelease() { ResetLifetime(); }

void BACmpt_Duration::ReadFields(engine::FieldReader& r) { r.Read("coolingPrefab", coolingPrefab); }
