/*
 * Takes a text strip through tween in, stay, tween out and hide. The ShowPhaseBanner event, or a
 * direct Init, sets the text and starts the tween. The tween's completion starts a countdown that
 * Update drains, and its rewind ends the cycle. A negative m_stayLeft means no countdown is
 * running.
 */
#include "battle/flow/UIPhaseBanner.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TweenPlayer.h"
#include "framework/events/EventModule.h"

using namespace engine;

void UIPhaseBanner::ReadFields(FieldReader& reader) {
    reader.Read("content", contentPath);
    reader.Read("stayTime", stayTime);
}

// Listening lasts from here to OnDestroy rather than following the active state, because the
// banner hides itself at once and the event must reach it while hidden.
void UIPhaseBanner::Awake() {
    if (Transform* t = transform()->Find(contentPath)) m_content = t->gameObject()->GetComponent<Text>();
    m_panel = gameObject()->GetComponent<Image>();
    if (TweenPlayer* tween = gameObject()->GetComponent<TweenPlayer>()) {
        m_tween = tween;
        WeakRef<UIPhaseBanner> self(this);
        tween->onComplete.AddListener([self] {
            if (UIPhaseBanner* b = self.Get()) b->OnForwardArrived();
        });
        tween->onRewound.AddListener([self] {
            if (UIPhaseBanner* b = self.Get()) b->OnBackwardArrived();
        });
    }
    EventModule::SetListener<E_GameEvent::ShowPhaseBanner, &UIPhaseBanner::OnShowPhaseBanner>(this, true);
    m_listening = true;
    gameObject()->SetActive(false);
}

void UIPhaseBanner::OnDestroy() {
    if (m_listening) EventModule::SetListener<E_GameEvent::ShowPhaseBanner, &UIPhaseBanner::OnShowPhaseBanner>(this, false);
    m_listening = false;
}

const std::string& UIPhaseBanner::Content() const {
    static const std::string none;
    const Text* t = m_content.Get();
    return t ? t->text() : none;
}

void UIPhaseBanner::Init(const std::string& content, float stay) {
    if (Text* t = m_content.Get()) t->SetText(content);
    stayTime = stay;
    // Drops a countdown left from an earlier showing; otherwise Update could send the new text
    // back out while it is still tweening in.
    m_stayLeft = -1.0f;
    gameObject()->SetActive(true);
    if (TweenPlayer* tween = m_tween.Get())
        tween->Restart();
    else
        OnForwardArrived();  // no tween: in at once
}

void UIPhaseBanner::OnForwardArrived() { m_stayLeft = stayTime; }

void UIPhaseBanner::Update() {
    if (m_stayLeft < 0.0f) return;
    m_stayLeft -= Time::deltaTime();
    // With a stay of 1.0 and frames of 0.4 the value goes 0.6, 0.2, -0.2, so the third frame
    // starts the way out.
    if (m_stayLeft <= 0.0f) {
        m_stayLeft = -1.0f;
        PlayBack();
    }
}

void UIPhaseBanner::PlayBack() {
    if (TweenPlayer* tween = m_tween.Get()) {
        // Jumps to the end first, so the way out runs its full length wherever the tween stood.
        tween->Goto(tween->totalDuration());
        tween->PlayBackward();
    } else {
        OnBackwardArrived();
    }
}

void UIPhaseBanner::OnBackwardArrived() {
    m_stayLeft = -1.0f;
    // Nothing of this banner stays to read in a language switched since.
    if (Text* t = m_content.Get()) t->SetText("");
    gameObject()->SetActive(false);
}
