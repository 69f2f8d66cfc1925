// A property panel for a tower: its level values counted up as they change,
// with level animations. Nothing in the battle drives it yet; its operations
// work on their own.
//
// Template fields: "popupDelay", "txtAnimDuration", "popupHeight",
// "propertyTxtContainer" and "perAddLevelTxt" (paths), "levelTweens" and
// "levelBallTweens" (paths of tween players).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TweenPlayer.h"

class BattleActor;

class HUD_PropertyInfo : public engine::Component {
public:
    HUD_PropertyInfo() = default;
    HUD_PropertyInfo(const HUD_PropertyInfo& o)
        : engine::Component(o),
          popupDelay(o.popupDelay),
          txtAnimDuration(o.txtAnimDuration),
          popupHeight(o.popupHeight),
          m_containerPath(o.m_containerPath),
          m_perAddPath(o.m_perAddPath),
          m_levelTweenPaths(o.m_levelTweenPaths),
          m_levelBallTweenPaths(o.m_levelBallTweenPaths) {}

    float popupDelay = 0.5f;
    float txtAnimDuration = 0.35f;
    float popupHeight = 0.6f;
    float _prevLevel = 0, _prevTmpAddLevel = -1, _prevPerAddLevel = -1, _prevTmpMultLevel = -1, _prevPerMultLevel = -1;
    engine::WeakRef<BattleActor> owner;

    engine::GameObject* propertyTxtContainer();
    engine::Text* perAddLevelTxt();

    // Shown for a unit of the player's side; the values start unknown (-1).
    void Init(BattleActor* unit);
    // Restarts every level tween player forward.
    void PlayLevelAnim();
    // After popupDelay, reads the level text ("UI_Game_Level" for a temporary
    // value, else "UI_Game_PerLevel"); shows nothing.
    void PlayPopupText(float addValue, bool bTemp, bool isRate);
    // Counts `text` from previous to current (sign text, then the value rounded
    // half to even); with checkHide the text shows only for a meaningful value.
    void SetValue(float& previous, float current, engine::TweenHandle& tween, engine::Text* text,
                  const std::string& signText, bool bRate, bool checkHide);
    void UpdateInfo() {}
    void OnDestroy() override;
    void ReadFields(engine::FieldReader& reader) override;

    engine::TweenHandle perAddTween;
    // Last level text PlayPopupText read (inspection).
    const std::string& lastPopupText() const { return m_lastPopupText; }

private:
    std::vector<engine::TweenPlayer*> Players(const std::vector<std::string>& paths);
    std::string m_containerPath = "Property", m_perAddPath = "Property/PerAdd";
    std::vector<std::string> m_levelTweenPaths, m_levelBallTweenPaths;
    std::vector<engine::TweenHandle> m_delays;
    std::string m_lastPopupText;
};
