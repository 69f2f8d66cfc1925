/*
 * Connects an opened page to the loading state: Attach finds the parts by name and keeps weak
 * references, and Show copies a LoadingPage onto them. Show skips a part that was not found or no
 * longer exists, so it can be called at any time.
 */
#include "framework/loading/LoadingPageUI.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "foundation/LogSystem.h"

namespace {
// Compares the object's own name, not its path; the first match wins, so part names should be
// unique within the template.
engine::GameObject* Child(engine::GameObject* root, const char* name) {
    for (engine::Transform* t : root->GetComponentsInChildren<engine::Transform>(true))
        if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}
}  // namespace

bool LoadingPageUI::Attach(UIPageBase<>* page, std::function<void()> onRetry) {
    m_page = page;
    engine::GameObject* go = page ? page->gameObject() : nullptr;
    if (!go) return false;
    if (engine::GameObject* f = Child(go, "Fill")) m_fill = f->GetComponent<engine::Image>();
    if (engine::GameObject* p = Child(go, "Percent")) m_percent = p->GetComponent<engine::Text>();
    if (engine::GameObject* e = Child(go, "Error")) m_error = e->GetComponent<engine::Text>();
    if (engine::GameObject* r = Child(go, "BtnRetry")) {
        if (auto* btn = r->GetComponent<engine::Button>()) {
            m_retry = r;
            // Each call adds a listener and removes none, so attach once per opened page or a
            // press runs the retry more than once.
            btn->onClick.AddListener([onRetry = std::move(onRetry)] {
                if (onRetry) onRetry();
            });
        }
    }
    // Tests the bound components, so an object with the right name but without its Image, Text or
    // Button also counts as lacking.
    if (!m_fill.Get() || !m_percent.Get() || !m_error.Get() || !m_retry.Get()) {
        LogUtil::Error("[Loading] the loading page template lacks Fill, Percent, Error or a BtnRetry button");
        return false;
    }
    return true;
}

UIPageBase<>* LoadingPageUI::Page() const {
    UIPageBase<>* p = m_page.Get();
    return p && p->gameObject() && p->gameObject()->activeInHierarchy() ? p : nullptr;
}

void LoadingPageUI::Show(const LoadingPage& page) {
    if (engine::Image* f = m_fill.Get()) f->SetFillAmount(page.fillAmount);
    if (engine::Text* t = m_percent.Get(); t && t->text() != page.progressText) t->SetText(page.progressText);
    if (engine::Text* e = m_error.Get(); e && e->text() != page.errorText) e->SetText(page.errorText);
    if (engine::GameObject* r = m_retry.Get(); r && r->activeSelf() != page.retryOffered) r->SetActive(page.retryOffered);
}
