/*
 * Runs a row of tabs whose chosen one is shown wider, and swaps the page that belongs to it.
 * Button clicks reach Select, which animates the widths, while ResetButton goes through
 * SelectAtOnce, which sets them directly. Both store the new index and then raise OnSelect, which
 * the hosting page answers by closing the old tab's page and opening the one at that index in
 * pagePaths.
 */
#include "framework/ui/BottomMenu.h"

#include <algorithm>

#include "engine/assets/FieldReader.h"
#include "engine/tween/Tween.h"
#include "foundation/AudioUtil.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIModule.h"

void BottomMenu::ReadFields(engine::FieldReader& reader) {
    reader.Read("time", time);
    reader.Read("on", on);
    reader.Read("off", off);
    reader.Read("defaultIdx", defaultIdx);
}

void BottomMenu::Awake() {
    int k = 0;
    engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        engine::GameObject* child = t->GetChild(i)->gameObject();
        UITweenButton* btn = child->GetComponent<UITweenButton>();
        if (!btn) btn = child->GetComponentInChildren<UITweenButton>(true);
        if (!btn) continue;
        // Tabs are numbered by the children that have a button, not by child position. If only the
        // unselected looks carry one, children 1, 3 and 5 become tabs 0, 1 and 2.
        int tab = k++;
        btn->onClick().AddListener([this, tab] { Select(tab); });
    }
}

void BottomMenu::OnDestroy() { engine::TweenManager::Instance().Kill(this); }

int BottomMenu::TabCount() const { return transform()->childCount() / 2; }

// Tab 2 has its selected look at child 4 and its unselected look at child 5. Out of range gives
// null, which Width reads as 0 and SetWidth ignores.
engine::RectTransform* BottomMenu::GetRect(int index, bool selectedLook) const {
    int child = 2 * index + (selectedLook ? 0 : 1);
    if (index < 0 || child >= transform()->childCount()) return nullptr;
    return dynamic_cast<engine::RectTransform*>(transform()->GetChild(child));
}

void BottomMenu::UpdateActive(int index) {
    for (int i = 0; i < TabCount(); ++i) {
        if (auto* s = GetRect(i, true)) s->gameObject()->SetActive(i == index);
        if (auto* u = GetRect(i, false)) u->gameObject()->SetActive(i != index);
    }
}

void BottomMenu::ResetButton() {
    m_startX.assign(static_cast<size_t>(TabCount()), 0.0f);
    // The widths laid out on tab 0 replace the configured ones, and are measured before
    // SelectAtOnce resizes the tabs.
    on = Width(GetRect(0, true));
    off = Width(GetRect(0, false));
    SelectAtOnce(defaultIdx);
}

void BottomMenu::SelectAtOnce(int index) {
    if (index == m_index) return;
    UpdateActive(index);
    // A tween still running would overwrite the widths set below.
    engine::TweenManager::Instance().Kill(this);
    for (int i = 0; i < TabCount(); ++i) SetWidth(GetRect(i, i == index), i == index ? on : off);
    m_index = index;
    OnSelect.Invoke(index);
}

void BottomMenu::Select(int index) {
    if (index == m_index) return;
    AudioUtil::PlayOneShot("SFX_Btn", 0.15f);
    engine::TweenManager::Instance().Kill(this);
    int tabs = TabCount();
    m_startX.resize(static_cast<size_t>(tabs), 0.0f);
    int old = m_index;
    for (int i = 0; i < tabs; ++i) {
        float w = Width(GetRect(i, i == old));
        // Starting from the width reached keeps a click during a running tween from making the
        // tabs jump. Going from tab 2 to tab 1 with widths 320 and 256, tab 2 starts at 320 and
        // tab 1 at 256; halfway both are 288.
        m_startX[i] = w;
        // The old and the new tab swap looks: the look about to show takes the width reached.
        if (i == old) SetWidth(GetRect(i, false), w);
        if (i == index) SetWidth(GetRect(i, true), w);
    }
    // Set before the tween is made, because its steps read m_index to find the tab that grows.
    m_index = index;
    UpdateActive(index);
    engine::WeakRef<BottomMenu> self = this;
    engine::TweenManager::Instance()
        .To<float>(0.0f, 1.0f, time,
                   [self](float t) {
                       BottomMenu* m = self.Get();
                       if (!m) return;
                       t = std::clamp(t, 0.0f, 1.0f);
                       for (int i = 0; i < m->TabCount() && i < static_cast<int>(m->m_startX.size()); ++i) {
                           float target = i == m->m_index ? m->on : m->off;
                           SetWidth(m->GetRect(i, i == m->m_index), m->m_startX[i] + t * (target - m->m_startX[i]));
                       }
                   })
        .SetTarget(this);
    OnSelect.Invoke(index);
}

void UIMainBottomMenuPage::ReadFields(engine::FieldReader& reader) {
    UIPageBase<>::ReadFields(reader);
    if (nlohmann::json list; reader.Read("pagePaths", list)) {
        if (!list.is_array()) reader.Fail("pagePaths", "must be a list of page ids");
        pagePaths.clear();
        for (const auto& v : list) {
            if (v.is_number_integer()) pagePaths.push_back(static_cast<E_UIPageType>(v.get<int32_t>()));
            else if (v.is_string() && UIPageTypes::Parse(v.get<std::string>()))
                pagePaths.push_back(*UIPageTypes::Parse(v.get<std::string>()));
            else reader.Fail("pagePaths", "lists an unknown page id");
        }
    }
}

void UIMainBottomMenuPage::OnOpen() {
    if (!bottomMenu) bottomMenu = gameObject()->GetComponentInChildren<BottomMenu>(true);
    if (!bottomMenu) return;
    // The listener must be attached before ResetButton, which raises OnSelect for the default tab
    // and so opens the first page.
    if (!m_listening) {
        m_listening = true;
        bottomMenu->OnSelect.AddListener([this](int i) { OnSelect(i); });
    }
    bottomMenu->ResetButton();
}

void UIMainBottomMenuPage::OnSelect(int index) {
    EventModule::BroadCast<E_GameEvent::PlayerInfoUI_Refresh>();
    E_UIPageType page = index >= 0 && index < static_cast<int>(pagePaths.size()) ? pagePaths[index] : E_UIPageType::None;
    // A tab without a page leaves the one already open in place.
    if (page == E_UIPageType::None) return;
    UIModule* ui = UIModule::Instance();
    if (!ui) return;
    if (curPage != E_UIPageType::None) ui->ClosePage(curPage, true);
    curPage = page;
    ui->OpenPage(page, true).Forget();
}

void UIMainBottomMenuPage::OnHide() {
    if (curPage != E_UIPageType::None)
        if (UIModule* ui = UIModule::Instance()) ui->ClosePage(curPage, true);
}
