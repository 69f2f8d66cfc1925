// The game's buttons: TweenButtonBase (press tween, click on release over the
// press, click sound), UITweenButton (with a click event), QuarnButton (a
// repeating hold event, visual states, drags passed to the scroll view above)
// and UIButtonAnimation (press-scale effect).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TweenPlayer.h"
#include "engine/ui/UIEvent.h"

// Subclasses supply Click(), which OnPointerUp calls while press is still true. The pointer
// handlers stay the same for every kind of button.
class TweenButtonBase : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerExitHandler {
public:
    engine::Graphic* target = nullptr;
    engine::TweenPlayer* tweenPlayer = nullptr;
    bool interactable = true;
    // True from an accepted pointer down until the release or until the pointer leaves; coming
    // back without a new press does not restore it.
    bool press = false;

    void Awake() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    virtual void Click() = 0;

    bool Interactable() const { return interactable; }
    void Interactable(bool v) {
        if (v != interactable) interactable = v;
    }
    void ReadFields(engine::FieldReader& reader) override;

protected:
    TweenButtonBase() = default;
    // Takes over only interactable. The component pointers stay null so that Awake finds those of
    // the copy's own object, and a copy never starts out pressed.
    TweenButtonBase(const TweenButtonBase& o) : engine::Component(o), interactable(o.interactable) {}

private:
    void Cancel();
};

class UITweenButton : public TweenButtonBase {
public:
    UITweenButton() = default;
    // The listeners of m_OnClick are not taken over; a copy starts with an empty event and needs
    // its own.
    UITweenButton(const UITweenButton& o) : TweenButtonBase(o) {}
    engine::UIEvent<> m_OnClick;
    engine::UIEvent<>& onClick() { return m_OnClick; }
    void Click() override { m_OnClick.Invoke(); }
};

// One visual state of a QuarnButton. StateObjects follow the state both ways, while the other two
// lists are applied only when it becomes active.
struct ButtonState {
    int StateId = 0;
    std::vector<engine::WeakRef<engine::GameObject>> StateObjects;
    std::vector<engine::WeakRef<engine::GameObject>> StateToEnableObjects;
    std::vector<engine::WeakRef<engine::GameObject>> StateDisableObjects;
    void SetState(bool isOn);
};

// Hold and click are independent: onLongClick repeats while the pointer is down, and a release
// inside the rectangle invokes onClick even after repeats have fired.
class QuarnButton : public engine::Component,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IBeginDragHandler,
                    public engine::IDragHandler,
                    public engine::IEndDragHandler {
public:
    QuarnButton() = default;
    // Copies the settings only. Events, ButtonStates and the running hold start fresh, so
    // listeners and states have to be supplied to the copy.
    QuarnButton(const QuarnButton& o)
        : engine::Component(o), canDrag(o.canDrag), longClickPeriod(o.longClickPeriod), interactable(o.interactable) {}

    bool canDrag = true;
    // Seconds between two onLongClick calls; at 0 or below, a held button fires in every Update.
    float longClickPeriod = 0.5f;
    bool interactable = true;
    engine::UIEvent<> onLongClick;
    engine::UIEvent<> onClick;
    // Set while an accepted press is held, whether or not onLongClick has fired yet.
    bool isLongClick = false;
    float m_LastInvokeTime = 0.0f;
    std::vector<ButtonState> ButtonStates;
    int StateId = 0;

    // Starts in state 0 whatever StateId held before; entries added to ButtonStates later take
    // effect at the next ChangeButtonState.
    void Awake() override { ChangeButtonState(0); }
    void Update() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    // Ends the repeats of the current hold. The release can still invoke onClick, because
    // OnPointerUp does not look at isLongClick.
    void StopClick() {
        if (interactable) isLongClick = false;
    }
    void ChangeButtonState(int stateId);
    void ReadFields(engine::FieldReader& reader) override;
};

// Has no interactable flag of its own, so it also animates on a button that ignores clicks.
class UIButtonAnimation : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    UIButtonAnimation() = default;
    UIButtonAnimation(const UIButtonAnimation& o)
        : engine::Component(o), m_animTime(o.m_animTime), m_scaleOnClickDown(o.m_scaleOnClickDown) {}
    float m_animTime = 0.12f;
    // Absolute scale set on x, y and z alike, not a factor on the object's own scale; the release
    // goes to exactly 1.
    float m_scaleOnClickDown = 0.92f;
    void OnPointerDown(engine::PointerEventData& e) override { ScaleTo(m_scaleOnClickDown); }
    void OnPointerUp(engine::PointerEventData& e) override { ScaleTo(1.0f); }
    void OnDestroy() override;
    void ReadFields(engine::FieldReader& reader) override;

private:
    void ScaleTo(float scale);
};
