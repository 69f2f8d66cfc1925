/*
 * Runs buttons and toggles: pointer events set hover and pressed flags, and UpdateVisual turns
 * those flags plus the interactable state into a tint on the target graphic. Clicks are tested
 * against the interactable state again before they reach listeners. Toggle adds an on/off state
 * whose setters go through Set, and a ToggleGroup switches its other members off when one goes on.
 * References to graphics and groups arrive as text paths and become weak references in Awake, so
 * the paths must be read before then.
 */
#include "engine/ui/Selectable.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIInternal.h"

namespace engine {

namespace {
// An empty path gives null silently; a path that finds no object, or an object without a Graphic,
// logs an error and gives null too.
Graphic* GraphicAt(Component* self, const std::string& path) {
    if (path.empty()) return nullptr;
    GameObject* go = ui::FindBelow(self->gameObject(), path);
    Graphic* g = go ? go->GetComponent<Graphic>() : nullptr;
    if (!g) Log::Error(self->typeName() + " on \"" + self->gameObject()->name() + "\": \"" + path + "\" names no graphic below it");
    return g;
}
}  // namespace

void Selectable::Awake() {
    if (!targetGraphic.Get()) targetGraphic = GraphicAt(this, targetGraphicPath);
    if (!targetGraphic.Get()) targetGraphic = GetComponent<Graphic>();
    UpdateVisual();
}

void Selectable::OnCloned(const Component& original) { ui::RemapOnClone(original, targetGraphic, targetGraphicPath); }

void Selectable::SetInteractable(bool v) {
    if (m_interactable == v) return;
    m_interactable = v;
    // A control switched off while held could otherwise come back tinted as pressed.
    if (!v) m_pressed = false;
    UpdateVisual();
}

bool Selectable::IsInteractable() const {
    if (!m_interactable) return false;
    // Walks from this object to the root. An enabled non-interactable group on the way blocks the
    // control, while one with ignoreParentGroups ends the walk, so groups above it have no say.
    for (Transform* t = transform(); t; t = t->parent()) {
        auto* g = t->gameObject()->GetComponent<CanvasGroup>();
        if (g && g->isActiveAndEnabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

void Selectable::UpdateVisual() {
    if (transition != Transition::ColorTint) return;
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    // The first match wins: disabled beats pressed, and pressed beats hover. The multiplier scales
    // red, green and blue but not alpha: a pressed 200/255 (about 0.78) with multiplier 0.5
    // becomes about 0.39.
    Color c = !IsInteractable() ? colors.disabledColor
              : m_pressed       ? colors.pressedColor
              : m_hover         ? colors.highlightedColor
                                : colors.normalColor;
    float m = colors.colorMultiplier;
    g->SetTransitionTint(c * Color{m, m, m, 1.0f});
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    m_pressed = true;
    UpdateVisual();
}
void Selectable::OnPointerUp(PointerEventData&) {
    m_pressed = false;
    UpdateVisual();
}
void Selectable::OnPointerEnter(PointerEventData&) {
    m_hover = true;
    UpdateVisual();
}
void Selectable::OnPointerExit(PointerEventData&) {
    m_hover = false;
    UpdateVisual();
}
void Selectable::OnPointerCancel(PointerEventData&) {
    m_pressed = false;
    m_hover = false;
    UpdateVisual();
}
void Selectable::OnDisable() {
    m_pressed = false;
    m_hover = false;
}

void Selectable::ReadFields(FieldReader& r) {
    r.Read("interactable", m_interactable);
    r.ReadEnum("transition", transition, {{"None", Transition::None}, {"ColorTint", Transition::ColorTint}});
    r.Read("normalColor", colors.normalColor);
    r.Read("highlightedColor", colors.highlightedColor);
    r.Read("pressedColor", colors.pressedColor);
    r.Read("disabledColor", colors.disabledColor);
    r.Read("targetGraphic", targetGraphicPath);
}

void Button::OnPointerClick(PointerEventData&) {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

// ---- Toggle ----

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (m_isOn == on) return;
    ToggleGroup* g = m_group.Get();
    // A group that may not switch off keeps its last toggle on.
    if (!on && g && !g->allowSwitchOff && isActiveAndEnabled() && g->ActiveToggles().size() == 1 &&
        g->ActiveToggles().front() == this)
        return;
    // The state is set before the group is told, so this toggle already counts as on while the
    // others go off. Their onValueChanged(false) comes before this toggle's own event, and comes
    // even when notify is false, because the group uses SetIsOn.
    m_isOn = on;
    if (on && g) g->NotifyToggleOn(this);
    ApplyGraphic();
    if (notify) onValueChanged.Invoke(m_isOn);
}

void Toggle::ApplyGraphic() {
    if (Graphic* gr = graphic.Get()) gr->gameObject()->SetActive(m_isOn);
}

void Toggle::SetGroup(ToggleGroup* g) {
    // Leaves the old group first so that the toggle is not listed in two; passing null only
    // leaves.
    if (ToggleGroup* old = m_group.Get()) old->Unregister(this);
    m_group = g;
    if (g) {
        g->Register(this);
        if (m_isOn) g->NotifyToggleOn(this);
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    SetIsOn(!m_isOn);
}

void Toggle::OnCloned(const Component& original) {
    Selectable::OnCloned(original);
    ui::RemapOnClone(original, graphic, graphicPath);
    // A group inside the copied tree becomes the copy's group (found when the
    // clone wakes); a group outside it takes the clone as one more member.
    if (ToggleGroup* g = m_group.Get()) {
        // The copied reference points at the original's group, where this clone was never
        // registered, so it is dropped here and Awake joins through SetGroup.
        m_group.Reset();
        int ups = 0;
        // Climbs from the original until the group is found below an ancestor. For a group on a
        // sibling of the toggle, step 0 finds nothing and the parent gives ups = 1 with the
        // sibling's path.
        for (Transform* t = original.transform(); t; t = t->parent(), ++ups) {
            std::string p = ui::PathBelow(t->gameObject(), g->gameObject());
            if (!p.empty()) {
                m_cloneGroupUps = ups;
                m_cloneGroupPath = p;
                break;
            }
        }
        m_cloneGroupFallback = g;
    }
}

void Toggle::Awake() {
    Selectable::Awake();
    if (!graphic.Get()) graphic = GraphicAt(this, graphicPath);
    if (m_cloneGroupUps >= 0 || m_cloneGroupFallback.Get()) {
        Transform* t = transform();
        // Repeats the same climb from the clone. Running out of parents, or finding no ToggleGroup
        // at the path, leads to the original's group.
        for (int i = 0; i < m_cloneGroupUps && t; ++i) t = t->parent();
        GameObject* go = t ? ui::FindBelow(t->gameObject(), m_cloneGroupPath) : nullptr;
        ToggleGroup* g = go ? go->GetComponent<ToggleGroup>() : nullptr;
        SetGroup(g ? g : m_cloneGroupFallback.Get());
        m_cloneGroupUps = -1;
        m_cloneGroupPath.clear();
        m_cloneGroupFallback.Reset();
    }
    // Designer reference: a path from the parent (the usual place of the group).
    if (!m_group.Get() && !groupPath.empty() && transform()->parent()) {
        GameObject* go = groupPath == "." ? transform()->parent()->gameObject()
                                          : ui::FindBelow(transform()->parent()->gameObject(), groupPath);
        auto* g = go ? go->GetComponent<ToggleGroup>() : nullptr;
        if (g) SetGroup(g);
        else Log::Error("Toggle on \"" + gameObject()->name() + "\": group \"" + groupPath + "\" names no toggle group");
    }
}

void Toggle::OnEnable() { ApplyGraphic(); }

void Toggle::OnDestroy() {
    if (ToggleGroup* g = m_group.Get()) g->Unregister(this);
}

void Toggle::ReadFields(FieldReader& r) {
    Selectable::ReadFields(r);
    r.Read("isOn", m_isOn);
    r.Read("graphic", graphicPath);
    r.Read("group", groupPath);
}

void ToggleGroup::Register(Toggle* t) {
    for (auto& w : m_toggles)
        if (w.Get() == t) return;
    m_toggles.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    std::erase_if(m_toggles, [t](const WeakRef<Toggle>& w) { return !w.Get() || w.Get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
    // Works on a copy, because SetIsOn runs listeners that may register or unregister toggles and
    // so change m_toggles during the loop.
    for (auto& w : std::vector<WeakRef<Toggle>>(m_toggles)) {
        Toggle* t = w.Get();
        if (t && t != on && t->isOn()) {
            bool keep = allowSwitchOff;
            allowSwitchOff = true;  // let the old toggle switch off
            t->SetIsOn(false);
            allowSwitchOff = keep;
        }
    }
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& w : m_toggles)
        if (Toggle* t = w.Get(); t && t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    bool keep = allowSwitchOff;
    // Without this, Set would refuse to switch off the last enabled toggle.
    allowSwitchOff = true;
    for (Toggle* t : ActiveToggles()) t->SetIsOn(false);
    allowSwitchOff = keep;
}

void ToggleGroup::ReadFields(FieldReader& r) { r.Read("allowSwitchOff", allowSwitchOff); }

}  // namespace engine
