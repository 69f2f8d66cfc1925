// The tutorial's overlay pages: the mask (UI_TeachMask 5000) darkens the
// screen but for a hole over a target found by path, points at it with a
// finger and passes a tap in the hole on to the target; the tips page
// (UI_TeachTip 5001) shows a text at one of its prepared positions; the
// drag-tower page (UI_TeachDragTower 5500) marks a start and a target cell and
// waits for a tower dropped on the target. UITouchListener turns pointer
// down, up and exit on its object into events. Layout objects come from the
// pages' templates (data/UI/Pages/Tutorial).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIPageBase.h"
#include "script/TeachPageParams.h"

namespace engine {
class RectTransform;
}
class UIMask;

class UITouchListener : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerExitHandler {
public:
    using Handler = std::function<void(engine::PointerEventData&)>;
    UITouchListener() = default;
    UITouchListener(const UITouchListener& o) : engine::Component(o) {}

    engine::Graphic* Target() const { return target; }
    std::vector<Handler> OnTouchStart, OnTouchEnd, OnTouchExit;

    void Awake() override;
    void OnPointerDown(engine::PointerEventData& e) override { Raise(OnTouchStart, e); }
    void OnPointerUp(engine::PointerEventData& e) override { Raise(OnTouchEnd, e); }
    void OnPointerExit(engine::PointerEventData& e) override { Raise(OnTouchExit, e); }

private:
    static void Raise(const std::vector<Handler>& hs, engine::PointerEventData& e) {
        auto copy = hs;
        for (auto& h : copy)
            if (h) h(e);
    }
    engine::Graphic* target = nullptr;
};

class UITeachMaskPage : public UIPageBase<TeachMaskParam> {
public:
    using InitParam = TeachMaskParam;
    static constexpr const char* kCircleSprite = "UI/Sprites/TeachCircle";
    UITeachMaskPage() = default;
    UITeachMaskPage(const UITeachMaskPage& o) : UIPageBase<TeachMaskParam>(o) {}

    // Template objects, found by name when the page wakes.
    engine::RectTransform* maskParent = nullptr;  // "Hole"
    UITouchListener* fakeButton = nullptr;         // on "Hole"
    engine::Image* mask = nullptr;                 // "Hole"'s image
    engine::Image* block = nullptr;                // the root's full-screen tap catcher
    // The darkness around the hole: four shades framing it ("ShadeTop",
    // "ShadeBottom", "ShadeLeft", "ShadeRight"), so the target shows through.
    std::vector<engine::Image*> shades;
    engine::GameObject* finger = nullptr;          // "Finger"

    InitParam param;
    engine::GameObject* target = nullptr;
    float clickTime = 0.0f;
    bool press = false;

    E_UIPageType PageType() const override { return E_UIPageType::UI_TeachMask; }
    void OnAwake() override;
    using UIPageBase<TeachMaskParam>::OnOpen;
    void OnOpen(TeachMaskParam p) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;

    // The target's centre and size in canvas units of the UI canvas: a UI
    // element by its screen rectangle, a scene object by its projected
    // position (size 0: scene targets need an explicit size).
    static void GetCanvasPosByTransform(engine::GameObject* target, bool isUI, engine::Vector2& center,
                                        engine::Vector2& size);

    // The hole's taps (public for tests driving them directly).
    void Update() override;
    engine::WeakRef<engine::GameObject> m_targetRef;  // empties when the target is destroyed
    // The hole is live: the finger shows (when blocking) and taps count after the click cool-down.
    void Arm();
    void OnTouchStart(engine::PointerEventData& e);
    void OnTouchEnd(engine::PointerEventData& e);
    void OnTouchExit(engine::PointerEventData& e);
    // The hole can be tapped: its target shown, the hole of some size on the
    // screen and no tutorial blocker over it.
    bool Tappable() const;
    // Unscaled seconds a blocking hole may stay untappable before the page closes.
    static constexpr float kUntappableGrace = 1.0f;

private:
    float m_untappableSince = -1.0f;
    void Layout();
    void LayoutShades(engine::Vector2 center, engine::Vector2 size);
    engine::RoutineHandle m_search;
    bool m_subscribed = false;
};

class UITeachTipsPage : public UIPageBase<TeachTipsParam>, public engine::IPointerClickHandler {
public:
    using InitParam = TeachTipsParam;
    // The texts of a tip that a tap closes: the line under it and its button.
    static constexpr const char* kTapHintKey = "Teach_TapToContinue";
    static constexpr const char* kOkKey = "Teach_OK";
    UITeachTipsPage() = default;
    UITeachTipsPage(const UITeachTipsPage& o) : UIPageBase<TeachTipsParam>(o) {}

    engine::Image* bg = nullptr;                    // the root's background
    engine::RectTransform* panel = nullptr;         // "Panel"
    engine::Text* content = nullptr;                // "Panel/Content"
    engine::Text* hint = nullptr;                   // "Panel/Hint": the tap-to-go-on line
    engine::Button* okButton = nullptr;             // "Panel/OkBtn"
    engine::Text* okLabel = nullptr;                // "Panel/OkBtn/Label"
    std::vector<engine::RectTransform*> panels;     // "Positions/Pos0".."PosN"
    float clickCD = 0.0f;
    InitParam param;

    E_UIPageType PageType() const override { return E_UIPageType::UI_TeachTip; }
    void OnAwake() override;
    using UIPageBase<TeachTipsParam>::OnOpen;
    void OnOpen(TeachTipsParam p) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;
    void OnDestroy() override;
    void Update() override;
    void OnPointerClick(engine::PointerEventData&) override { TryClose(); }
    // Closes the page once its click cool-down has run out.
    bool TryClose();
    // The texts in the current language (also on every language change).
    void RefreshTexts();

private:
    // A tip shown with a mask stays readable: above the mask's shade.
    void KeepAboveMask();
    void FitContent();
    bool m_listening = false;
    bool m_bound = false;
    int m_contentFontSize = 0;  // the template's size, the most a text gets
};

class UITeachDragTowerPage : public UIPageBase<TeachDragParam> {
public:
    using InitParam = TeachDragParam;
    static constexpr const char* kWrongCellTip = "UI_1009";
    UITeachDragTowerPage() = default;
    UITeachDragTowerPage(const UITeachDragTowerPage& o) : UIPageBase<TeachDragParam>(o) {}

    engine::RectTransform* start = nullptr;  // "Start"
    engine::RectTransform* end = nullptr;    // "End"
    InitParam param;

    E_UIPageType PageType() const override { return E_UIPageType::UI_TeachDragTower; }
    void OnAwake() override;
    using UIPageBase<TeachDragParam>::OnOpen;
    void OnOpen(TeachDragParam p) override;
    void OnShow() override {}
    void OnHide() override;
    void OnClose() override {}

    // The cell's rectangle in canvas units, from the battle (nothing without one).
    static std::optional<engine::Rect> GetRect(CellIndex cell);
    // While open, marks the cells once the board has them (a page opened as a
    // level starts may come before its board); a target cell still not on the
    // board after kCellGrace unscaled seconds closes the page.
    void Update() override;
    static constexpr float kCellGrace = 5.0f;

private:
    // Places the cell markers; false while the board cannot give their rectangles.
    bool PlaceCells();
    void StopListening();
    bool m_cellsPending = false;
    float m_pendingSince = -1.0f;
    GameEventDeliver<E_GameEvent::TeachSuccess> m_success;
    GameEventDeliver<E_GameEvent::TeachFail> m_fail;
    bool m_listening = false;
    engine::RoutineHandle m_search;
};

namespace TeachPages {
// Registers the pages' component types with the engine.
void RegisterComponents();
}  // namespace TeachPages
