/*
 * Gives layout-only pages, link buttons and the page root their behaviour from template fields.
 * ReadFields fills in ids and texts, the Awake hooks attach the button listeners, and clicks then
 * go to UIModule, which opens or closes the page. Without a module instance, links and the root do
 * nothing.
 */
#include "framework/ui/UIPlainPage.h"

#include <map>

#include "engine/assets/FieldReader.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIModule.h"

namespace {
const std::map<std::string, E_UIPageType, std::less<>>& PageTypeNames() {
    // Built once, on the first call, from every id in UIPageTypes::All(), so a new id listed there
    // becomes readable by name without a change here.
    static const auto names = [] {
        std::map<std::string, E_UIPageType, std::less<>> m;
        for (E_UIPageType t : UIPageTypes::All()) m.emplace(UIPageTypes::Name(t), t);
        return m;
    }();
    return names;
}
}  // namespace

void ReadPageTypeField(engine::FieldReader& reader, const char* key, E_UIPageType& out) {
    reader.ReadEnum(key, out, PageTypeNames());
}

void UIPlainPage::ReadFields(engine::FieldReader& reader) {
    UIPageBase<>::ReadFields(reader);
    ReadPageTypeField(reader, "m_PageType", m_PageType);
    reader.Read("title", title);
}

std::string UIPlainPage::TitleText() const {
    if (title.empty()) return UIPageTypes::Name(m_PageType);
    return LanguageUtil::GetText(title);
}

void UIPlainPage::OnAwake() {
    if (engine::GameObject* go = gameObject())
        for (auto* btn : go->GetComponentsInChildren<UITweenButton>(true))
            if (btn->gameObject()->name() == "BtnClose") btn->onClick().AddListener([this] { CloseSelf(); });
}

void UIPageLink::ReadFields(engine::FieldReader& reader) {
    ReadPageTypeField(reader, "page", page);
    reader.Read("withText", withText);
    reader.Read("text", text);
}

void UIPageLink::Awake() {
    if (auto* btn = gameObject()->GetComponent<UITweenButton>()) btn->onClick().AddListener([this] { Open(); });
}

void UIPageLink::Open() {
    UIModule* ui = UIModule::Instance();
    if (!ui || page == E_UIPageType::None) return;
    // The explicit std::string picks the typed open, which passes text by value to a page taking
    // one string. A plain page opened this way still shows; only the returned pointer is null, and
    // Forget drops the result anyway.
    if (withText) ui->OpenPage<std::string>(page, true, text).Forget();
    else ui->OpenPage(page, true).Forget();
}

void UIPlainPage::OnOpen() {
    ++opens;
    // The title is written on each open, not once in OnAwake, so a reused page looks its text up
    // again.
    for (engine::Text* t : gameObject()->GetComponentsInChildren<engine::Text>(true))
        if (t->gameObject()->name() == "Title") t->SetText(TitleText());
}

void UIPageRoot::Awake() {
    if (UIModule* ui = UIModule::Instance()) ui->SetPageRoot(dynamic_cast<engine::RectTransform*>(transform()));
}
