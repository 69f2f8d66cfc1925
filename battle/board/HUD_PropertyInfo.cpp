/*
 * Shows a tower's level values on a panel, with tweens that count numbers up and animations that
 * restart on demand. Init binds the unit and resets the remembered values, and SetValue then
 * compares each new value with its remembered one to decide whether to count. Child objects are
 * looked up by path at each use, so a path that finds nothing skips that part. Delayed calls and
 * tweens reach their objects through weak references, and OnDestroy kills the delayed calls and
 * perAddTween.
 */
#include "battle/board/HUD_PropertyInfo.h"

#include <cmath>

#include "battle/units/BattleActor.h"
#include "config/records/UnitConfig.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "framework/localisation/LanguageUtil.h"

engine::GameObject* HUD_PropertyInfo::propertyTxtContainer() {
    engine::Transform* t = transform()->Find(m_containerPath);
    return t ? t->gameObject() : nullptr;
}

engine::Text* HUD_PropertyInfo::perAddLevelTxt() {
    engine::Transform* t = transform()->Find(m_perAddPath);
    return t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
}

// A null unit is accepted: it hides the container and leaves the starting level at 0, as does a
// unit without a config.
void HUD_PropertyInfo::Init(BattleActor* unit) {
    owner = unit;
    if (engine::GameObject* c = propertyTxtContainer()) c->SetActive(unit && unit->IsPlayer());
    _prevTmpAddLevel = _prevPerAddLevel = _prevTmpMultLevel = _prevPerMultLevel = -1.0f;
    _prevLevel = unit && unit->config ? static_cast<float>(unit->config->OriginLevel) : 0.0f;
}

// Paths without an object or a TweenPlayer are dropped, so the result can be shorter than the list
// and its indices need not match.
std::vector<engine::TweenPlayer*> HUD_PropertyInfo::Players(const std::vector<std::string>& paths) {
    std::vector<engine::TweenPlayer*> out;
    for (const std::string& p : paths)
        if (engine::Transform* t = transform()->Find(p))
            if (auto* player = t->gameObject()->GetComponent<engine::TweenPlayer>()) out.push_back(player);
    return out;
}

void HUD_PropertyInfo::PlayLevelAnim() {
    for (engine::TweenPlayer* p : Players(m_levelTweenPaths)) p->Restart();
}

void HUD_PropertyInfo::PlayPopupText(float addValue, bool bTemp, bool isRate) {
    // A factor of 1 or an addition of 0 changes nothing, so neither schedules a text.
    const float neutral = isRate ? 1.0f : 0.0f;
    if (addValue == neutral) return;
    engine::WeakRef<HUD_PropertyInfo> self(this);
    m_delays.push_back(engine::TweenManager::Instance()
                           .DelayedCall(popupDelay,
                                        [self, bTemp] {
                                            if (HUD_PropertyInfo* me = self.Get())
                                                me->m_lastPopupText =
                                                    LanguageUtil::GetText(bTemp ? "UI_Game_Level" : "UI_Game_PerLevel");
                                        })
                           .SetLink(gameObject()));
}

void HUD_PropertyInfo::SetValue(float& previous, float current, engine::TweenHandle& tween, engine::Text* text,
                                const std::string& signText, bool bRate, bool checkHide) {
    if (current != previous) {
        if (tween.IsActive()) tween.Kill(true);
        // The tween runs on after this call, so it holds the text weakly and its own copy of the
        // sign.
        engine::WeakRef<engine::Text> w(text);
        tween = engine::TweenManager::Instance().To<float>(previous, current, txtAnimDuration, [w, signText](float v) {
            if (engine::Text* t = w.Get())
                t->SetText(signText + std::to_string(static_cast<long long>(std::nearbyint(v))));
        });
        if (text) tween.SetLink(text->gameObject());
        previous = current;
    }
    // A rate is hidden at exactly 1 and an added value at 0 or below, so a rate of 0.5 shows while
    // an addition of -1 does not.
    if (checkHide && text) text->gameObject()->SetActive(bRate ? current != 1.0f : current > 0.0f);
}

void HUD_PropertyInfo::OnDestroy() {
    for (auto& d : m_delays) d.Kill();
    m_delays.clear();
    perAddTween.Kill();
}

// These same seven fields are listed by hand in the copy constructor; a new one must be added
// there too, or copies fall back to its default.
void HUD_PropertyInfo::ReadFields(engine::FieldReader& r) {
    r.Read("popupDelay", popupDelay);
    r.Read("txtAnimDuration", txtAnimDuration);
    r.Read("popupHeight", popupHeight);
    r.Read("propertyTxtContainer", m_containerPath);
    r.Read("perAddLevelTxt", m_perAddPath);
    r.Read("levelTweens", m_levelTweenPaths);
    r.Read("levelBallTweens", m_levelBallTweenPaths);
}
