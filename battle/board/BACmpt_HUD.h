// The health display of a unit, placed on unit templates. At every spawn a
// monster that is not exactly a little one (Little or ZumaLittle alone) gets a
// pooled display from the battle view, in a mode chosen by its tags: a number
// for little ones with other tags, a bar for a boss or an obstacle (an
// obstacle also goes idle at once), nothing otherwise. Other units show their
// health on their template's "HPRoot": the number on its child "HP" (rounded
// up), and, where the template has one, a bar "HPRoot/Bar" whose fill "Fill"
// shrinks with the share of health, green to red. "HPRoot" sits on the unit's
// top body layer. The display goes back to its pool with the unit.
#pragma once

#include <optional>

#include "battle/units/BattleActor.h"
#include "engine/core/Object.h"
#include "engine/render/Renderers.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/IUpdate.h"

class UnitHUD;

class BACmpt_HUD : public ActorComponent<BattleActor>, public ILateUpdate {
public:
    BACmpt_HUD() = default;
    BACmpt_HUD(const BACmpt_HUD& o) : ActorComponent<BattleActor>(o) {}

    engine::WeakRef<UnitHUD> hud;              // while a display is attached
    engine::WeakRef<engine::Transform> HPRoot;  // "HPRoot" on the template
    engine::WeakRef<engine::TextRenderer> HPText;  // text on "HPRoot/HP"

    void OnIniting() override;
    void OnRelease() override;
    void OnLateUpdate(float delta) override;

    // The bar on "HPRoot" (template option): its fill and full width.
    engine::ShapeRenderer* HPBarFill() const { return m_barFill.Get(); }

private:
    void FindHPRoot();
    void UpdateHPRootBar(float share);
    // Where the display and "HPRoot" stand: only the picture reads it, so in
    // a headless run it is worked out just before a drawn frame.
    // The points they hang from are taken each frame, so a drawn frame shows
    // them where that frame would have put them (a paused battle too).
    void Place();
    bool m_placementOwed = false;
    std::optional<engine::Vector3> m_displayTop, m_rootTop;
    engine::WeakRef<engine::ShapeRenderer> m_barFill;
    float m_barWidth = 0.0f;
    // The bar's colour for the share m_barColorShare.
    engine::Color m_barColor;
    float m_barColorShare = 0.0f;
    bool m_barColorKnown = false;
    bool m_searched = false;
    // What the last frame showed: the number with the language it was
    // formatted in, and where "HPRoot" was put (with the versions of it and
    // its parent then, so an unchanged place is not set again).
    std::string m_shownText;
    int m_shownHealth = 0;
    uint64_t m_shownLanguage = 0;
    bool m_shownValid = false;
    engine::Vector3 m_rootAt;
    uint64_t m_rootVersion = 0;
    engine::Transform* m_rootParent = nullptr;
    uint64_t m_rootParentChain = 0;
    bool m_rootPlaced = false;
};
