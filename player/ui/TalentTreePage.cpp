#include "player/ui/TalentTreePage.h"

#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"

namespace {
template <class T>
T* FindChild(engine::GameObject* root, const std::string& name) {
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}
engine::GameObject* FindObject(engine::GameObject* root, const std::string& name) {
    for (engine::Transform* t : root->GetComponentsInChildren<engine::Transform>(true))
        if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}
const char* StateName(TalentNodeState s) {
    switch (s) {
        case TalentNodeState::UnLock: return "UnLock";
        case TalentNodeState::WaitUnLock: return "WaitUnLock";
        case TalentNodeState::Lock: return "Lock";
    }
    return "";
}
}  // namespace

void TalentTreePage::OnAwake() {
    m_template = FindObject(gameObject(), "TalentGrid");
    if (engine::GameObject* content = FindObject(gameObject(), "TalentContent")) m_content = content->transform();
    if (m_template) m_template->SetActive(false);
}

void TalentTreePage::OnOpen() {
    model.Build();
    if (m_template != nullptr && m_content != nullptr) {
        // Nodes are made once and reused by position.
        while (m_nodes.size() < model.Nodes().size()) {
            NodeView v;
            v.root = engine::GameObject::Instantiate(*m_template, m_content);
            v.root->SetActive(true);
            v.titleText = FindChild<engine::Text>(v.root, "titleText");
            v.desText = FindChild<engine::Text>(v.root, "desText");
            v.spendText = FindChild<engine::Text>(v.root, "spendText");
            v.stateText = FindChild<engine::Text>(v.root, "stateText");
            v.unLockBtn = FindChild<UITweenButton>(v.root, "unLockBtn");
            if (v.unLockBtn) v.unLockBtn->onClick().AddListener([this] { UnLockTalent(); });
            m_nodes.push_back(v);
        }
    }
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::ItemUpdate, &TalentTreePage::OnItemUpdate>(this);
        m_listening = true;
    }
    Redraw();
}

void TalentTreePage::OnClose() {
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::ItemUpdate, &TalentTreePage::OnItemUpdate>(this);
        m_listening = false;
    }
}

void TalentTreePage::OnItemUpdate() {
    model.OnItemUpdate();
    Redraw();
}

bool TalentTreePage::UnLockTalent() {
    bool bought = model.UnLockTalent();
    // The page shows the bought state at once; there is no purchase animation to wait for.
    model.FinishAnimation();
    Redraw();
    return bought;
}

void TalentTreePage::Redraw() {
    const auto& nodes = model.Nodes();
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        NodeView& v = m_nodes[i];
        if (i >= nodes.size()) {
            v.root->SetActive(false);
            continue;
        }
        const auto& n = nodes[i];
        v.root->SetActive(true);
        if (v.titleText) v.titleText->SetText(LanguageUtil::GetText(n.config->Title));
        if (v.desText) v.desText->SetText(LanguageUtil::GetText(n.config->Description));
        if (v.spendText) v.spendText->SetText(std::to_string(n.config->CostValue));
        if (v.stateText) v.stateText->SetText(StateName(n.state));
        if (v.unLockBtn) {
            v.unLockBtn->gameObject()->SetActive(n.state == TalentNodeState::WaitUnLock);
            if (auto* img = v.unLockBtn->gameObject()->GetComponent<engine::Image>())
                img->SetColor(n.grey ? engine::Color{0.5f, 0.5f, 0.5f, 1.0f} : engine::Color{1.0f, 1.0f, 1.0f, 1.0f});
        }
    }
}
