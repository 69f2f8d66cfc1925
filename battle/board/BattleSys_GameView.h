// The battle system that owns the canvas on which numbers float over units:
// elemental damage (and, when the feedback asset asks for it, every hit) pops
// up as a number over its target, and other parts pop "+" and a count at a
// point (crystals from a kill, an obstacle or a sold tower). Each pop-up type
// cycles through at most MaxNum texts of its template: the oldest is reused,
// even while it still plays. The canvas also holds the monsters' health
// displays, whose template the feedback asset names.
//
// Designer fields: "container" (path below the battle mode's object of the
// canvas rectangle; without one the view makes its own overlay canvas) and
// "config" (address of the CombatFeedbackConfig JSON asset).
#pragma once

#include <memory>
#include <string>

#include "battle/board/AtkPopText.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/CombatFeedbackConfig.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

class UnitHUD;

class BattleSys_GameView : public BattleSystemBase<BattleSys_GameView> {
public:
    static constexpr const char* kDefaultConfig = "Config/CombatFeedbackConfig";

    BattleSys_GameView() = default;
    BattleSys_GameView(const BattleSys_GameView& o)
        : BattleSystemBase<BattleSys_GameView>(o), m_containerPath(o.m_containerPath), m_configAddress(o.m_configAddress) {}

    engine::WeakRef<engine::RectTransform> container;
    std::unique_ptr<CombatFeedbackConfig> config;

    // DamageOrHeal handler.
    void ShowDamageText(BattleUtil::DamageInfo info);
    // "+" and count at a world point / at a point already on the canvas.
    void ShowPopupText(E_PopupTextType type, int count, engine::Vector3 worldPos);
    void ShowPopupTextByV2(E_PopupTextType type, int count, engine::Vector2 pos);
    // The next text of a type (none for a type without an entry); the caller
    // appends it again to the end of the type's cache.
    AtkPopText* GetPopupTextInst(E_PopupTextType type);
    void InternalPlayTextAnim(AtkPopText* text, BattleActor* target, float height, const std::string& value);
    void InternalPlayTextAnimWithPos(AtkPopText* text, engine::Vector3 worldPos, float height, const std::string& value);
    void InternalPlayTextAnimWithPosByV2(AtkPopText* text, engine::Vector2 pos, float height, const std::string& value);
    // Hides a text whose time is up (it stays in its cache).
    void Release(AtkPopText* text);
    void OnPropertyChange() {}
    void PlayCommonTips(const std::string&, BattleActor*, float) {}

    // The health-display template of monsters, or none.
    UnitHUD* MonsterHPBarPrefab();
    // A world point on the canvas (canvas world units).
    engine::Vector2 WorldToCanvas(engine::Vector3 world) const;
    // WorldToCanvas for `count` points, the canvas and cameras looked up once.
    void WorldToCanvas(const engine::Vector3* world, engine::Vector2* out, int count) const;
    engine::Canvas* canvas() const;
    // The texts a type keeps, oldest first (inspection).
    const CombatFeedbackConfig::PopupTextData* Entry(E_PopupTextType type) const;

    void OnIniting() override;
    void OnRelease() override;
    void ReadFields(engine::FieldReader& reader) override;

private:
    CombatFeedbackConfig::PopupTextData* FindEntry(E_PopupTextType type);
    void Append(AtkPopText* text);
    // GetPopupTextInst then Append.
    AtkPopText* NextText(E_PopupTextType type);
    void Subscribe(bool on);
    engine::RectTransform* MakeCanvas();
    void LoadConfig();

    std::string m_containerPath, m_configAddress = kDefaultConfig;
    engine::WeakRef<engine::GameObject> m_ownCanvas;
    bool m_subscribed = false;
};
