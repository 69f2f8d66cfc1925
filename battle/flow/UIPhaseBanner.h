// The phase banner: a strip that tweens in with a text (ShowPhaseBanner),
// stays for its time on the scaled clock, tweens back out and hides. It lives
// on the phase-banner page (UI_PhaseBanner), which the phase runner opens and
// the battle's teardown closes. The background page (UI_BackGround) is the
// plain backdrop of the menu layer.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class Image;
class Text;
class TweenPlayer;
}  // namespace engine

class UIPhaseBanner : public engine::Component {
public:
    UIPhaseBanner() = default;
    UIPhaseBanner(const UIPhaseBanner& o) : engine::Component(o), contentPath(o.contentPath), stayTime(o.stayTime) {}

    std::string contentPath = "Content";  // the child holding the text
    float stayTime = 0.0f;

    void Init(const std::string& content, float stay);
    void PlayBack();
    // Tween callbacks: in at the forward end (the stay starts), out at the start.
    void OnForwardArrived();
    void OnBackwardArrived();

    const std::string& Content() const;
    // Seconds left before the banner tweens out; below 0 when not staying.
    float StayLeft() const { return m_stayLeft; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // Designer fields: "content" (child path of the text), "stayTime".
    void ReadFields(engine::FieldReader& reader) override;

private:
    void OnShowPhaseBanner(std::string content, float stay) { Init(content, stay); }
    engine::WeakRef<engine::Text> m_content;
    engine::WeakRef<engine::Image> m_panel;
    engine::WeakRef<engine::TweenPlayer> m_tween;
    float m_stayLeft = -1.0f;
    bool m_listening = false;
};

class UIPhaseBannerPage : public UIPageBase<> {
public:
    UIPhaseBannerPage() = default;
    UIPhaseBannerPage(const UIPhaseBannerPage& o) : UIPageBase<>(o) {}
    E_UIPageType PageType() const override { return E_UIPageType::UI_PhaseBanner; }
    void OnOpen() override {}
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
};

class BackGroundPage : public UIPageBase<> {
public:
    BackGroundPage() = default;
    BackGroundPage(const BackGroundPage& o) : UIPageBase<>(o) {}
    E_UIPageType PageType() const override { return E_UIPageType::UI_BackGround; }
    void OnOpen() override {}
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
};
