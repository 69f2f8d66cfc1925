/*
 * Wires the battle's view side into the board. Install registers the component types, puts the
 * price and lifetime components into their unit slots, then fills three BoardNeighbours hooks
 * through which board code reaches these components and the view without including them. The hooks
 * look up their component or view when called, so a unit without one, or a board without a view,
 * drops the request.
 */
#include "battle/board/BattleHudInstall.h"

#include <algorithm>
#include <cmath>

#include "battle/board/AtkPopText.h"
#include "battle/board/BACmpt_Duration.h"
#include "battle/board/BACmpt_HUD.h"
#include "battle/board/BACmpt_Price.h"
#include "battle/board/BattleSys_GameView.h"
#include "battle/board/BattleViewTemplates.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/CoolingTime.h"
#include "battle/board/HUD_PropertyInfo.h"
#include "battle/board/UnitHUD.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/ui/UIComponents.h"

void BattleHudInstall::Install() {
    // The flag keeps the reset hook from being added twice; the registrations below it run again
    // on every call.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        engine::Engine::AddResetHook("battle_hud", [] { BattleViewTemplates::ResetForTests(); });
    }
    // The floating widgets are UI objects.
    engine::RegisterUIComponents();
    using engine::RegisterComponentType;
    RegisterComponentType<BACmpt_Price>("BACmpt_Price");
    RegisterComponentType<BACmpt_Duration>("BACmpt_Duration");
    RegisterComponentType<BACmpt_HUD>("BACmpt_HUD");
    RegisterComponentType<BattleSys_GameView>("BattleSys_GameView");
    RegisterComponentType<UnitHUD>("UnitHUD");
    RegisterComponentType<HUD_HealthView>("HUD_HealthView");
    RegisterComponentType<AtkPopText>("AtkPopText");
    RegisterComponentType<CoolingTime>("CoolingTime");
    RegisterComponentType<HUD_PropertyInfo>("HUD_PropertyInfo");
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmpt_Price,
                                        &AttachUnitComponent<BACmpt_Price, &BattleActor::priceCmpt>);
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmpt_Duration,
                                        &AttachUnitComponent<BACmpt_Duration, &BattleActor::durationCmpt>);
    auto& b = BoardNeighbours::Get();
    b.setBuyPrice = [](BattleActor& u, int price) {
        if (u.priceCmpt) u.priceCmpt->SetBuyPrice(price);
    };
    b.setDuration = [](BattleActor& u, float duration) {
        // Whole seconds, as the lifetime counts them; a positive lifetime
        // never rounds down to a permanent tower.
        if (!u.durationCmpt) return;
        // The cap at 1e6 keeps the rounded value inside int. 0.3 rounds to 0 and is raised to 1,
        // 2.5 becomes 3, and zero, negative, infinite or NaN durations all give 0.
        const int seconds = std::isfinite(duration) && duration > 0.0f
                                ? std::max(1, static_cast<int>(std::lround(std::min(duration, 1.0e6f))))
                                : 0;
        u.durationCmpt->SetDuration(seconds);
    };
    b.showPopupText = [](engine::Vector3 position, int value) {
        if (BattleSys_GameView* view = BattleSys_GameView::Instance())
            view->ShowPopupText(E_PopupTextType::CommonTips, value, position);
    };
}
