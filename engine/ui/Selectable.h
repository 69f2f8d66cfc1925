// Interactive controls: buttons and toggles with colour-tint feedback.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Graphic;

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor = Color::FromBytes(245, 245, 245);
    Color pressedColor = Color::FromBytes(200, 200, 200);
    Color disabledColor = Color::FromBytes(200, 200, 200, 128);
    float colorMultiplier = 1.0f;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerCancelHandler {
public:
    enum class Transition { None, ColorTint };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    WeakRef<Graphic> targetGraphic;  // empty: the graphic on this object
    std::string targetGraphicPath;   // template reference: a path below this object

    bool interactable() const { return m_interactable; }
    void SetInteractable(bool v);
    // Interactable and not inside a non-interactable canvas group.
    bool IsInteractable() const;
    bool isPressed() const { return m_pressed; }

    void Awake() override;
    void OnCloned(const Component& original) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerCancel(PointerEventData& e) override;
    void OnDisable() override;
    void ReadFields(FieldReader& reader) override;

protected:
    void UpdateVisual();

private:
    bool m_interactable = true;
    bool m_pressed = false;
    bool m_hover = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    UIEvent<> onClick;
    void OnPointerClick(PointerEventData& e) override;
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    WeakRef<Graphic> graphic;  // the check mark, shown while on
    std::string graphicPath;   // template reference: a path below this object
    std::string groupPath;     // template reference to the ToggleGroup: a path from this object's parent ("" none)
    UIEvent<bool> onValueChanged;

    bool isOn() const { return m_isOn; }
    void SetIsOn(bool on);                   // sends onValueChanged when it changes
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return m_group.Get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(PointerEventData& e) override;
    void Awake() override;
    void OnCloned(const Component& original) override;
    void OnEnable() override;
    void OnDestroy() override;
    void ReadFields(FieldReader& reader) override;

private:
    void Set(bool on, bool notify);
    void ApplyGraphic();
    bool m_isOn = false;
    WeakRef<ToggleGroup> m_group;
    // A clone finds the group where its original's group stood relative to it
    // (a copied tab bar gets its own group); else it joins the original's group.
    int m_cloneGroupUps = -1;
    std::string m_cloneGroupPath;
    WeakRef<ToggleGroup> m_cloneGroupFallback;
};

// At most one toggle of the group is on; with allowSwitchOff false, exactly one once any is on.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle* t);
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff();
    void ReadFields(FieldReader& reader) override;

private:
    std::vector<WeakRef<Toggle>> m_toggles;
};

}  // namespace engine
