/*
 * Builds the button's object tree and its animation clips in code, then plays those clips as the
 * owner changes its state. Create assembles the objects, hands their references to the component
 * and binds it; after that, clicks go from the inner Button to onClick, and clip events come back
 * from the ClipAnimation. The end of the hide clip disables the Button, and the end of a clip
 * starts a flash that was waiting. The flag m_flashQueued links these paths: a flash request
 * during another clip sets it, and the other play and stop calls clear it.
 */
#include "battle/flow/AdButton.h"

#include "framework/localisation/UILanguageLabel.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

using namespace engine;

namespace {

// Both anchors are one point, so size is the real size and pos runs from that point of the parent
// to the rect's centre. At anchor {1, 1} with size {140, 110}, pos {-80, -65} leaves a gap of 10
// to the right and top edges.
RectTransform* AdRect(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 size, Vector2 pos) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

Text* Label(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, int fontSize, Color color,
            const std::string& text) {
    auto* t = AdRect(name, parent, {0.5f, 0.5f}, size, pos)->gameObject()->AddComponent<Text>();
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    t->SetColor(color);
    // The text must not catch the pointer, or it would cover part of the button beneath it.
    t->raycastTarget = false;
    t->SetText(text);
    return t;
}

ClipCurve Curve(const std::string& path, const std::string& property, std::vector<AnimationKey> keys,
                ClipCurve::Interpolation interpolation = ClipCurve::Interpolation::Smooth) {
    ClipCurve c;
    c.path = path;
    c.property = property;
    c.keys = std::move(keys);
    c.interpolation = interpolation;
    return c;
}

AnimationClip Clip(const char* name, float length, std::vector<ClipCurve> curves, std::vector<AnimationEventKey> events = {}) {
    AnimationClip c;
    c.name = name;
    c.length = length;
    c.curves = std::move(curves);
    c.events = std::move(events);
    return c;
}

// For values that switch or hold, such as "active", where blending between keys has no meaning.
constexpr auto kStep = ClipCurve::Interpolation::Step;

}  // namespace

AdButton* AdButton::Create(GameObject* parent, Vector2 pos, const char* caption) {
    RectTransform* rt = AdRect("AdsGetDiamondBtn", parent, {1, 1}, {140, 110}, pos);
    GameObject* root = rt->gameObject();
    root->AddComponent<Image>()->SetColor(Color::FromBytes(150, 90, 200));
    Button* button = root->AddComponent<Button>();
    Label("Caption", root, {140, 40}, {0, 30}, 30, Color::white(), caption);
    Text* number = Label("Number", root, {140, 40}, {0, -6}, 30, Color::FromBytes(255, 230, 120), "0");
    // The countdown under the number: a bar that fills as the wait runs out.
    RectTransform* back = AdRect("Countdown", root, {0.5f, 0}, {120, 10}, {0, 10});
    back->gameObject()->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0.5f});
    RectTransform* fillRect = AdRect("Fill", back->gameObject(), {0.5f, 0.5f}, {120, 10}, {0, 0});
    auto* fill = fillRect->gameObject()->AddComponent<Image>();
    fill->SetColor(Color::FromBytes(255, 230, 120));
    // UpdateAmount sets the visible share of this image: a fill of 0.5 shows 60 of its 120 units.
    fill->type = Image::Type::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->raycastTarget = false;
    // "AD" in the corner while the reward can be taken; the clips switch it.
    GameObject* tag = AdRect("ADTag", root, {1, 1}, {52, 30}, {-18, -6})->gameObject();
    auto* tagImage = tag->AddComponent<Image>();
    tagImage->SetColor(Color::FromBytes(230, 126, 34));
    tagImage->raycastTarget = false;
    Text* tagText = Label("Text", tag, {52, 30}, {0, 0}, 22, Color::white(), "");
    UILanguageLabel::Bind(tagText->gameObject(), "UI_AdMark");
    // The tag stays off until the show or idle clip turns it on.
    tag->SetActive(false);
    // A white flash over the whole button (the flash clip's).
    GameObject* flash = AdRect("Flash", root, {0.5f, 0.5f}, {140, 110}, {0, 0})->gameObject();
    auto* flashImage = flash->AddComponent<Image>();
    flashImage->SetColor(Color{1, 1, 1, 0});
    flashImage->raycastTarget = false;

    auto* anim = root->AddComponent<ClipAnimation>();
    // Unscaled time keeps the clips running while the game's time scale is 0.
    anim->useUnscaledTime = true;
    anim->AddClip(Clip(kShowClip, 0.3f,
                       {Curve("", "localScale", {{0.0f, 0.6f}, {0.3f, 1.0f}}),
                        Curve("ADTag", "active", {{0.0f, 1.0f}}, kStep)},
                       {{0.3f, kShowCompletedEvent}}));
    // Leaves the button at scale 0.85 with the tag off. The event sits on the last key, so the
    // Button is disabled once the shrinking is done.
    anim->AddClip(Clip(kHideClip, 0.25f,
                       {Curve("", "localScale", {{0.0f, 1.0f}, {0.25f, 0.85f}}),
                        Curve("ADTag", "active", {{0.0f, 0.0f}}, kStep)},
                       {{0.25f, kHideCompletedEvent}}));
    anim->AddClip(Clip(kIdleClip, 0.6f,
                       {Curve("", "localScale", {{0.0f, 1.0f}, {0.3f, 1.08f}, {0.6f, 1.0f}}),
                        Curve("ADTag", "active", {{0.0f, 1.0f}}, kStep)}));
    // Two white pulses, peaking at alpha 0.8 at 0.15 and 0.45 seconds. The fixed scale key brings
    // the button back to 1 after the hide clip's 0.85.
    anim->AddClip(Clip(kFlashClip, 0.6f,
                       {Curve("Flash", "color.a", {{0.0f, 0.0f}, {0.15f, 0.8f}, {0.3f, 0.0f}, {0.45f, 0.8f}, {0.6f, 0.0f}}),
                        Curve("", "localScale", {{0.0f, 1.0f}}, kStep), Curve("ADTag", "active", {{0.0f, 0.0f}}, kStep)}));

    auto* ad = root->AddComponent<AdButton>();
    ad->adBtn = button;
    ad->numberText = number;
    ad->timeTextUGUI = tagText;
    ad->countdownImage = fill;
    ad->adAnimation = anim;
    // Binding has to follow the assignments above: a Bind from Awake before them finds no button
    // or animation and leaves m_bound false.
    ad->Bind(true);
    return ad;
}

void AdButton::Awake() { Bind(true); }

void AdButton::OnDestroy() {
    Bind(false);
    onClick.RemoveAllListeners();
}

// Adds or removes the three listeners, at most once each way thanks to m_bound. Binding needs both
// the button and the animation, and a failed attempt can be repeated; unbinding handles whichever
// of the two still exists.
void AdButton::Bind(bool on) {
    Button* b = adBtn.Get();
    ClipAnimation* a = adAnimation.Get();
    if (on == m_bound || (on && (!b || !a))) return;
    m_bound = on;
    if (on) {
        // The listeners capture this, so OnDestroy must take them off before the component goes.
        m_click = b->onClick.AddListener([this] { onClick.Invoke(); });
        m_clipEnd = a->onClipEnd.AddListener([this](const std::string& clip) { OnClipEnd(clip); });
        m_clipEvent = a->onClipEvent.AddListener([this](const std::string&, const std::string& name) {
            if (name == kHideCompletedEvent) OnHideAnimationCompleted();
            else if (name == kShowCompletedEvent) OnShowAnimationCompleted();
        });
        return;
    }
    if (b) b->onClick.RemoveListener(m_click);
    if (a) {
        a->onClipEnd.RemoveListener(m_clipEnd);
        a->onClipEvent.RemoveListener(m_clipEvent);
    }
}

void AdButton::PlayShopShowAnimation() {
    m_flashQueued = false;
    // A button hidden earlier takes clicks again once it shows.
    if (Button* b = adBtn.Get()) b->SetEnabled(true);
    if (ClipAnimation* a = adAnimation.Get()) a->Play(kShowClip);
    // Written directly, because SetStatus(Show) would start the idle clip over the show clip just
    // begun.
    status = E_ADButtonStatus::Show;
}

void AdButton::PlayShopHideAnimation() {
    m_flashQueued = false;
    // The Button still takes clicks while this clip runs; its closing event at 0.25 seconds ends
    // that.
    if (ClipAnimation* a = adAnimation.Get()) a->Play(kHideClip);
    status = E_ADButtonStatus::Hide;
}

void AdButton::PlayShopFlashAnimation() {
    if (ClipAnimation* a = adAnimation.Get()) {
        // Requests made during a clip share one flag, so three of them still give a single flash.
        if (a->isPlaying())
            m_flashQueued = true;
        else
            a->Play(kFlashClip);
    }
    // A flash request turns None or Show into Hide. SetStatus never stores Flash, so that value
    // stays only if it was written to the field directly.
    if (status != E_ADButtonStatus::Flash) status = E_ADButtonStatus::Hide;
}

void AdButton::PlayIdleAnimation() {
    m_flashQueued = false;
    if (ClipAnimation* a = adAnimation.Get()) a->Play(kIdleClip);
}

void AdButton::StopAnimation() {
    // Cleared before Stop, so a clip-end event raised by stopping could not start the waiting
    // flash.
    m_flashQueued = false;
    if (ClipAnimation* a = adAnimation.Get()) a->Stop();
}

void AdButton::OnClipEnd(const std::string&) {
    if (!m_flashQueued) return;
    // Cleared before playing, so the end of the flash itself does not start another.
    m_flashQueued = false;
    if (ClipAnimation* a = adAnimation.Get()) a->Play(kFlashClip);
}

void AdButton::OnHideAnimationCompleted() {
    if (Button* b = adBtn.Get()) b->SetEnabled(false);
}

void AdButton::SetStatus(E_ADButtonStatus value) {
    // The comparison comes before Flash is mapped to Hide: Flash on a hidden button passes it and
    // just stores Hide again, with no clip.
    if (value == status) return;
    if (value == E_ADButtonStatus::Flash) value = E_ADButtonStatus::Hide;
    status = value;
    if (value == E_ADButtonStatus::Show) PlayIdleAnimation();
}

void AdButton::UpdateAmount(float maxValue, float currentValue, float number) {
    if (Text* t = numberText.Get()) t->SetText(std::to_string(static_cast<int>(number)));
    // With a maxValue of 30 and a currentValue of 12 the fill is 0.4. The test for 0 also keeps
    // the division from running on a zero maximum.
    if (Image* i = countdownImage.Get()) i->SetFillAmount(maxValue == 0.0f || currentValue == 0.0f ? 0.0f : currentValue / maxValue);
}
