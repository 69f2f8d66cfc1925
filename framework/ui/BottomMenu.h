// The main menu's tab bar (children in pairs: selected look, unselected look;
// the selected tab widens) and the page that hosts it and opens the page of
// the selected tab.
#pragma once

#include <vector>

#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvent.h"
#include "framework/ui/UIPageBase.h"

class BottomMenu : public engine::Component {
public:
    BottomMenu() = default;
    BottomMenu(const BottomMenu& o)
        : engine::Component(o), time(o.time), on(o.on), off(o.off), defaultIdx(o.defaultIdx) {}

    float time = 0.5f;
    float on = 320.0f;
    float off = 256.0f;
    std::vector<float> m_startX;
    int m_index = -1;
    engine::UIEvent<int> OnSelect;
    int defaultIdx = 2;

    void Awake() override;
    void OnDestroy() override;
    engine::RectTransform* GetRect(int index, bool selectedLook) const;
    void UpdateActive(int index);
    void ResetButton();
    void SelectAtOnce(int index);
    void Select(int index);
    void OnClickSelect(int index) { Select(index); }
    int TabCount() const;
    void ReadFields(engine::FieldReader& reader) override;

private:
    static float Width(engine::RectTransform* r) { return r ? r->rect().width : 0.0f; }
    static void SetWidth(engine::RectTransform* r, float w) {
        if (r) r->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, w);
    }
};

class UIMainBottomMenuPage : public UIPageBase<> {
public:
    UIMainBottomMenuPage() = default;
    UIMainBottomMenuPage(const UIMainBottomMenuPage& o) : UIPageBase<>(o), pagePaths(o.pagePaths) {}

    BottomMenu* bottomMenu = nullptr;
    std::vector<E_UIPageType> pagePaths;
    E_UIPageType curPage = E_UIPageType::None;

    E_UIPageType PageType() const override { return E_UIPageType::UI_MainBottomMenu; }
    // Listens to the menu once per page instance (a cached page keeps its listener).
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override;
    void OnClose() override {}
    void ReadFields(engine::FieldReader& reader) override;

private:
    void OnSelect(int index);
    bool m_listening = false;
};
