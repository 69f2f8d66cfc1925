/*
 * Runs the press, hold and drag behaviour of the UI buttons. In TweenButtonBase the press flag
 * carries one press from pointer down to release: leaving the button clears it through Cancel, so
 * a release counts as a click only while it is still set. QuarnButton keeps its own hold flag,
 * which Update polls to repeat onLongClick, and hands drags to a scroll view above it.
 * UIButtonAnimation works apart from both and only tweens the scale.
 */
#include "framework/ui/UIButtons.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/AudioUtil.h"

void TweenButtonBase::Awake() {
    // References assigned before Awake are kept; the lookup on the own object fills only the empty
    // ones.
    if (!target) target = GetComponent<engine::Graphic>();
    if (!tweenPlayer) tweenPlayer = GetComponent<engine::TweenPlayer>();
}

void TweenButtonBase::ReadFields(engine::FieldReader& reader) { reader.Read("interactable", interactable); }

void TweenButtonBase::OnPointerDown(engine::PointerEventData&) {
    if (!interactable) return;
    press = true;
    if (tweenPlayer) tweenPlayer->Restart();
}

void TweenButtonBase::OnPointerUp(engine::PointerEventData&) {
    // If the button was disabled during the press, the click and its sound are dropped, but Cancel
    // still plays the tween back.
    if (press && interactable) {
        Click();
        AudioUtil::PlayOneShot("SFX_Btn", 0.15f);
    }
    Cancel();
}

void TweenButtonBase::OnPointerExit(engine::PointerEventData&) { Cancel(); }

void TweenButtonBase::Cancel() {
    // Without an active press there is nothing to reverse, so a pointer that merely passes over
    // the button does not start the tween.
    if (!press) return;
    press = false;
    if (tweenPlayer) tweenPlayer->PlayBackward();
}

void ButtonState::SetState(bool isOn) {
    for (auto& w : StateObjects)
        if (auto* go = w.Get()) go->SetActive(isOn);
    // Switching a state off hides only its StateObjects; the other two lists keep whatever the
    // last activated state gave them.
    if (!isOn) return;
    for (auto& w : StateToEnableObjects)
        if (auto* go = w.Get()) go->SetActive(true);
    for (auto& w : StateDisableObjects)
        if (auto* go = w.Get()) go->SetActive(false);
}

void QuarnButton::ReadFields(engine::FieldReader& reader) {
    reader.Read("canDrag", canDrag);
    reader.Read("longClickPeriod", longClickPeriod);
    reader.Read("interactable", interactable);
}

void QuarnButton::Update() {
    if (!interactable || !isLongClick) return;
    float now = engine::Time::time();
    // The period is the smallest gap between two invocations: with 0.5 and a last call at 10.0,
    // the next comes in the first frame at or after 10.5.
    if (now - m_LastInvokeTime >= longClickPeriod) {
        onLongClick.Invoke();
        m_LastInvokeTime = now;
    }
}

void QuarnButton::OnPointerDown(engine::PointerEventData&) {
    if (interactable) isLongClick = true;
}

void QuarnButton::OnPointerUp(engine::PointerEventData& e) {
    // Cleared before the interactable test, so a button disabled during a hold does not resume
    // repeating when it is enabled again.
    isLongClick = false;
    if (!interactable) return;
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    if (rect && engine::RectTransformUtility::RectangleContainsScreenPoint(rect, e.position, nullptr)) onClick.Invoke();
}

namespace {
engine::ScrollRect* ParentScroll(engine::Component* self) {
    // The search starts at the parent, so a ScrollRect on the button's own object is not
    // considered.
    engine::Transform* p = self->transform()->parent();
    return p ? p->gameObject()->GetComponentInParent<engine::ScrollRect>() : nullptr;
}
}  // namespace

void QuarnButton::OnBeginDrag(engine::PointerEventData& e) {
    if (canDrag)
        if (auto* s = ParentScroll(this)) s->OnBeginDrag(e);
}
void QuarnButton::OnDrag(engine::PointerEventData& e) {
    if (canDrag)
        if (auto* s = ParentScroll(this)) s->OnDrag(e);
}
void QuarnButton::OnEndDrag(engine::PointerEventData& e) {
    if (canDrag)
        if (auto* s = ParentScroll(this)) s->OnEndDrag(e);
}

void QuarnButton::ChangeButtonState(int stateId) {
    StateId = stateId;
    // Runs in list order, so an object in the StateObjects of several entries ends as the last of
    // them sets it. An id that matches no entry hides the StateObjects of them all.
    for (ButtonState& s : ButtonStates) s.SetState(s.StateId == stateId);
}

void UIButtonAnimation::ReadFields(engine::FieldReader& reader) {
    reader.Read("m_animTime", m_animTime);
    reader.Read("m_scaleOnClickDown", m_scaleOnClickDown);
}

void UIButtonAnimation::ScaleTo(float scale) {
    // Ends the tween still running for this component, so that press and release never drive the
    // scale together. The new one starts from the current scale: released at 0.96, it goes from
    // 0.96 to 1.
    engine::TweenManager::Instance().Kill(this);
    engine::WeakRef<engine::Transform> t = transform();
    float from = transform()->localScale().x;
    engine::TweenManager::Instance()
        .To<float>(from, scale, m_animTime,
                   [t](float v) {
                       if (auto* tr = t.Get()) tr->SetLocalScale({v, v, v});
                   })
        .SetTarget(this);
}

void UIButtonAnimation::OnDestroy() { engine::TweenManager::Instance().Kill(this); }
