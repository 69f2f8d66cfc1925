// The health display that follows a monster on the battle view's canvas: a
// number, a bar, both or neither (by its mode), moved every frame to the
// unit's top body layer. The bar (HUD_HealthView) eases its main fill and a
// trailing buffer fill to each new share of health; it shows only once the
// unit has lost at least one point (health below maximum - 1).
//
// UnitHUD template fields: "healthView", "numTxt", "txtRoot", "barRoot"
// (paths below the display). HUD_HealthView fields: "_healthImage",
// "_historyHealthImage", "ScaleTransRoot" (paths), the eases and times
// ("Ease_MainBar", "MainBarEase_Time", "Ease_BufferBar", "BufferBarEase_Time",
// "Ease_SelfScale", "SelfScaleEase_Time") and the punch strengths
// ("SelfScaleEase_XStrength", "SelfScaleEase_YStrength").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

class BattleActor;

class HUD_HealthView : public engine::Component {
public:
    HUD_HealthView() = default;
    HUD_HealthView(const HUD_HealthView& o)
        : engine::Component(o),
          Ease_MainBar(o.Ease_MainBar),
          MainBarEase_Time(o.MainBarEase_Time),
          Ease_BufferBar(o.Ease_BufferBar),
          BufferBarEase_Time(o.BufferBarEase_Time),
          Ease_SelfScale(o.Ease_SelfScale),
          SelfScaleEase_Time(o.SelfScaleEase_Time),
          SelfScaleEase_XStrength(o.SelfScaleEase_XStrength),
          SelfScaleEase_YStrength(o.SelfScaleEase_YStrength),
          fullHPShowBar(o.fullHPShowBar),
          m_healthPath(o.m_healthPath),
          m_historyPath(o.m_historyPath),
          m_scaleRootPath(o.m_scaleRootPath) {}

    engine::Ease Ease_MainBar = engine::Ease::InOutQuad;
    float MainBarEase_Time = 0.3f;
    engine::Ease Ease_BufferBar = engine::Ease::OutQuad;
    float BufferBarEase_Time = 1.0f;
    engine::Ease Ease_SelfScale = engine::Ease::InOutQuad;
    float SelfScaleEase_Time = 1.0f;
    float SelfScaleEase_XStrength = 1.2f;
    float SelfScaleEase_YStrength = 1.1f;
    bool fullHPShowBar = true;  // UpdateInfo: the bar shows at full health
    engine::TweenHandle m_EaseMainBarHandle, m_EaseBufferBarHandle;
    std::vector<engine::TweenHandle> m_MotionHandleList;
    float m_LastHP = -1.0f;

    engine::Image* _healthImage();
    engine::Image* _historyHealthImage();
    engine::Transform* ScaleTransRoot();

    // Uniform local scale HealthSize / 80.
    void Init(float HealthSize);
    void SetPosition(engine::Vector3 position, float y);
    // Shown at full health only with fullHPShowBar; passes a changed share on.
    void UpdateInfo(const BattleActor& owner);
    // Completes the running bar tweens, then eases both fills to v (the main
    // bar takes the colour of that share).
    void SetPercent(float v);
    // Cancels every tween it started that still runs, newest first.
    void OnRelease();
    void OnDestroy() override { OnRelease(); }
    void ReadFields(engine::FieldReader& reader) override;

    // Green at full health, through yellow at half, to red at none (clamped).
    static engine::Color ShareColor(float share);

private:
    void Keep(engine::TweenHandle h);
    std::string m_healthPath = "Health", m_historyPath = "History", m_scaleRootPath;
    engine::WeakRef<engine::Image> m_health, m_history;
    engine::WeakRef<engine::Transform> m_scaleRoot;
    engine::Vector3 m_restScale{1, 1, 1};
    bool m_restKnown = false;
    // The main fill's colour for the share m_colorShare.
    engine::Color m_color;
    float m_colorShare = 0.0f;
    bool m_colorKnown = false;
};

class UnitHUD : public engine::Component {
public:
    enum class E_Mode { None = 0, Text = 1, Bar = 2, All = 3 };

    UnitHUD() = default;
    UnitHUD(const UnitHUD& o)
        : engine::Component(o),
          txtRootHeight(o.txtRootHeight),
          barRootHeight(o.barRootHeight),
          m_healthViewPath(o.m_healthViewPath),
          m_numTxtPath(o.m_numTxtPath),
          m_txtRootPath(o.m_txtRootPath),
          m_barRootPath(o.m_barRootPath) {}

    engine::WeakRef<BattleActor> owner;
    E_Mode mode = E_Mode::None;
    float txtRootHeight = 0.1f;
    float barRootHeight = 0.8f;

    HUD_HealthView* healthView();
    engine::Text* numTxt();
    engine::GameObject* txtRoot();
    engine::GameObject* barRoot();
    engine::RectTransform* rectTransform();

    // Follows `unit` in `mode` on the battle view's canvas.
    void Init(BattleActor* unit, E_Mode m);
    // Number and bar roots on or off by the mode.
    void ShowHPRoot();
    // Every frame: the number, the bar and the position.
    void UpdateHPValueAndPosition();
    // The number and the bar (their eases run from the frame the value changed).
    void UpdateHPValue();
    // Where the display and its roots stand on the canvas, above the unit
    // (or above `top`, the unit's top as it stood when the place was due).
    void UpdatePosition();
    void UpdatePosition(engine::Vector3 top);
    // The point of the unit the display hangs from.
    engine::Vector3 Top() const;
    // Releases the bar's tweens and forgets the unit.
    void OnRelease();
    void ReadFields(engine::FieldReader& reader) override;

private:
    template <class T>
    T* Resolve(engine::WeakRef<T>& cache, const std::string& path);
    std::string m_healthViewPath = "BarRoot/Bar", m_numTxtPath = "TxtRoot/Num", m_txtRootPath = "TxtRoot",
                m_barRootPath = "BarRoot";
    engine::WeakRef<HUD_HealthView> m_healthView;
    engine::WeakRef<engine::Text> m_numTxt;
    engine::WeakRef<engine::Transform> m_txtRoot, m_barRoot;
    // The number last written to numTxt.
    std::string m_shownText;
    int m_shownHealth = 0;
    uint64_t m_shownLanguage = 0;
    bool m_shownValid = false;
};
