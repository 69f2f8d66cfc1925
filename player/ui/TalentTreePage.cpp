/*
 * Shows the talent chain as a scrolling list of nodes and plays the purchase of the next one. The
 * model holds the node states and decides whether a purchase succeeds; the page mirrors them
 * through Redraw. During a purchase animation m_shownNum freezes the displayed states at the
 * bought node, and -1 hands the display back to the model. Two groups of tweens run, the purchase
 * under the page itself and the scroll under ScrollTarget(), so each can be stopped without the
 * other.
 */
#include "player/ui/TalentTreePage.h"

#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "foundation/UIRectUtil.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/LanguageHelper.h"
#include "framework/ui/UIModule.h"
#include "player/ledger/PlayerConfig.h"
#include "player/pages/TowerPages.h"

namespace {
template <class T>
T* FindChild(engine::GameObject* root, const std::string& name) {
    // The first component whose object has this name wins; null if there is none, which is why
    // callers test each widget before use.
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}
engine::GameObject* FindObject(engine::GameObject* root, const std::string& name) {
    for (engine::Transform* t : root->GetComponentsInChildren<engine::Transform>(true))
        if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}
// The language key of what a node says of its state (the node's state
// sprites are art to come).
const char* StateKey(TalentNodeState s) {
    switch (s) {
        case TalentNodeState::UnLock: return "TalentTree_Owned";
        case TalentNodeState::WaitUnLock: return "TalentTree_Available";
        case TalentNodeState::Lock: return "TalentTree_Locked";
    }
    return "";
}
constexpr float kWaitingBackScale = 1.3f;
}  // namespace

void TalentTreePage::OnAwake() {
    m_template = FindObject(gameObject(), "TalentGrid");
    if (engine::GameObject* content = FindObject(gameObject(), "TalentContent")) m_content = content->transform();
    // The template itself stays hidden; OnOpen activates the copies made from it.
    if (m_template) m_template->SetActive(false);
}

void TalentTreePage::OnOpen() {
    // Paired with OnClose, which opens the top menu again.
    if (UIModule* ui = UIModule::Instance()) ui->ClosePage(E_UIPageType::UI_MainTopMenu);
    engine::TweenManager::Instance().Kill(this);
    engine::TweenManager::Instance().Kill(ScrollTarget());
    // Killing the purchase sequence also drops its last callback, which would have reset this, so
    // it is reset here before the first Redraw.
    m_shownNum = -1;
    model.Build();
    if (m_template != nullptr && m_content != nullptr) {
        // Nodes are made once and reused by position.
        while (m_nodes.size() < model.Nodes().size()) {
            NodeView v;
            v.root = engine::GameObject::Instantiate(*m_template, m_content);
            v.root->SetActive(true);
            v.backImage = FindChild<engine::Image>(v.root, "backImage");
            v.titleText = FindChild<engine::Text>(v.root, "titleText");
            v.desText = FindChild<engine::Text>(v.root, "desText");
            v.spendText = FindChild<engine::Text>(v.root, "spendText");
            v.stateText = FindChild<engine::Text>(v.root, "stateText");
            v.unLockBtn = FindChild<UITweenButton>(v.root, "unLockBtn");
            v.icon = FindChild<engine::Image>(v.root, "icon");
            v.costIcon = FindChild<engine::Image>(v.root, "costIcon");
            // The button does not say which node it belongs to: the model picks the node to buy,
            // and Redraw shows the button on the waiting node alone.
            if (v.unLockBtn) v.unLockBtn->onClick().AddListener([this] { UnLockTalent(); });
            m_nodes.push_back(v);
        }
    }
    // The flag keeps a second OnOpen without a close from adding the listener twice.
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::ItemUpdate, &TalentTreePage::OnItemUpdate>(this);
        m_listening = true;
    }
    Redraw();
    // Taken on the first opening only. Later the content may already be scrolled, and measuring it
    // again would shift every target computed from this start position.
    if (m_content != nullptr && !m_haveInitPos) {
        m_initY = ContentY();
        m_haveInitPos = true;
    }
    MoveAllPanel();
}

void TalentTreePage::OnClose() {
    engine::TweenManager::Instance().Kill(this);
    engine::TweenManager::Instance().Kill(ScrollTarget());
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::ItemUpdate, &TalentTreePage::OnItemUpdate>(this);
        m_listening = false;
    }
    // Not waited for: the page is gone by the time the menu arrives.
    if (UIModule* ui = UIModule::Instance()) ui->OpenPage(E_UIPageType::UI_MainTopMenu, false).Forget();
}

// Reads the anchored position for a RectTransform and the local position otherwise. SetContentY
// must make the same choice, or a scroll would start from one coordinate and write another.
float TalentTreePage::ContentY() const {
    if (m_content == nullptr) return 0.0f;
    if (auto* rect = dynamic_cast<engine::RectTransform*>(m_content)) return rect->anchoredPosition().y;
    return m_content->localPosition().y;
}

void TalentTreePage::SetContentY(float y) {
    if (m_content == nullptr) return;
    if (auto* rect = dynamic_cast<engine::RectTransform*>(m_content)) {
        engine::Vector2 p = rect->anchoredPosition();
        rect->SetAnchoredPosition(engine::Vector2{p.x, y});
        return;
    }
    engine::Vector3 p = m_content->localPosition();
    m_content->SetLocalPosition(engine::Vector3{p.x, y, p.z});
}

void TalentTreePage::MoveAllPanel() {
    // With fewer than 4 talents unlocked the list stays where it is: 3 returns here, 4 scrolls.
    if (m_content == nullptr || !m_haveInitPos || model.unLockNum < 4) return;
    const float target = model.ScrollTargetY(m_initY);
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    // An earlier scroll is stopped first, so two tweens never write the same y. The new one starts
    // from the current position, even halfway through the old scroll.
    tweens.Kill(ScrollTarget());
    // The container is held weakly: a step after it is gone does nothing.
    engine::WeakRef<engine::Transform> content = m_content;
    engine::WeakRef<TalentTreePage> self = this;
    tweens.To<float>(ContentY(), target, 0.5f, [content, self](float y) {
                  if (content.Get() != nullptr && self.Get() != nullptr) self.Get()->SetContentY(y);
              })
        .SetTarget(ScrollTarget())
        .SetLink(gameObject());
}

void TalentTreePage::OnItemUpdate() {
    model.OnItemUpdate();
    // Safe for a running animation's display: while m_shownNum is set, ShownState ignores the new
    // model states, though the grey of the buttons is refreshed.
    Redraw();
}

bool TalentTreePage::UnLockTalent() {
    // Both values are read before the purchase, since a successful one moves the model on, and the
    // animation needs the index of the node just bought.
    const int buying = model.unLockNum;
    const std::string missing = model.ShortOfNext();
    if (!model.UnLockTalent()) {  // logged; nothing changes
        // As every other purchase does, the player is told what is missing.
        if (!missing.empty())
            if (auto& show = TowerPageNeighbours::Get().showTips) {
                const cfg::Tables* t = PlayerConfig();
                const cfg::ItemConfig* item = t ? t->TblItem.GetOrDefault(missing) : nullptr;
                // Without a config row the item key itself is shown as the name.
                const std::string name = item ? LanguageUtil::GetText(item->Name) : missing;
                show(LanguageHelper::GetFormatText(LanguageHelper::Tips_NotEnoughRes, name), 2.0f);
            }
        return false;
    }
    PlayPurchase(buying);
    return true;
}

void TalentTreePage::PlayPurchase(int bought) {
    // Set before Redraw, so the bought node is still drawn as waiting and its button stays visible
    // for the tweens below.
    m_shownNum = bought;
    Redraw();
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    engine::WeakRef<TalentTreePage> self = this;
    engine::WeakRef<engine::Transform> button;
    // With an index out of range or a node without a button the reference stays empty, and the
    // scale steps do nothing.
    if (bought >= 0 && bought < static_cast<int>(m_nodes.size()) && m_nodes[static_cast<size_t>(bought)].unLockBtn)
        button = m_nodes[static_cast<size_t>(bought)].unLockBtn->transform();
    auto scale = [button](float v) {
        if (engine::Transform* t = button.Get()) t->SetLocalScale(engine::Vector3{v, v, v});
    };
    // Timeline in seconds: the button grows from 0 to 0.2 and shrinks from 0.2 to 0.5, both inside
    // the first interval; the first callback comes at 1.0 and the second at 1.3.
    engine::Sequence seq = tweens.CreateSequence();
    seq.AppendInterval(1.0f);  // the node's bar fills
    seq.Insert(0.0f, tweens.To<float>(1.0f, 1.08f, 0.2f, scale));
    seq.Insert(0.2f, tweens.To<float>(1.0f, 0.0f, 0.3f, scale));
    // The last stage: the bought mark appears; buying is possible again and
    // the chain scrolls.
    seq.AppendCallback([self] {
        if (TalentTreePage* p = self.Get()) {
            p->model.FinishAnimation();
            p->MoveAllPanel();
        }
    });
    seq.AppendInterval(0.3f);
    seq.AppendCallback([self, scale] {
        // Nodes are reused, so the button must get its size back, or it would stay at scale 0 the
        // next time it is shown.
        scale(1.0f);
        if (TalentTreePage* p = self.Get()) {
            p->m_shownNum = -1;
            p->Redraw();
        }
    });
    seq.SetTarget(this);
    seq.SetLink(gameObject());
}

TalentNodeState TalentTreePage::ShownState(size_t i) const {
    // Outside an animation the model decides, and an index past its nodes counts as locked.
    if (m_shownNum < 0) return i < model.Nodes().size() ? model.Nodes()[i].state : TalentNodeState::Lock;
    const int pos = static_cast<int>(i);
    // With m_shownNum 3, nodes 0 to 2 show as owned, node 3 as available and node 4 onwards as
    // locked.
    return pos > m_shownNum ? TalentNodeState::Lock
                            : (pos == m_shownNum ? TalentNodeState::WaitUnLock : TalentNodeState::UnLock);
}

void TalentTreePage::Redraw() {
    const auto& nodes = model.Nodes();
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        NodeView& v = m_nodes[i];
        // Views are not destroyed when the model has fewer nodes; the surplus is hidden, and the
        // SetActive(true) below brings a view back when the list grows again.
        if (i >= nodes.size()) {
            v.root->SetActive(false);
            continue;
        }
        const auto& n = nodes[i];
        v.root->SetActive(true);
        if (v.titleText) v.titleText->SetText(LanguageUtil::GetText(n.config->Title));
        if (v.desText) v.desText->SetText(LanguageUtil::GetText(n.config->Description));
        if (v.spendText) v.spendText->SetText(std::to_string(n.config->CostValue));
        if (v.icon)
            v.icon->SetSprite("TalentTree/Icon_" + std::to_string(static_cast<int>(n.config->TalentTreeType)) + ".png");
        if (v.costIcon) {
            const cfg::Tables* t = PlayerConfig();
            const cfg::ItemConfig* item = t ? t->TblItem.GetOrDefault(n.config->CostKey) : nullptr;
            v.costIcon->SetSprite(item ? item->ResPath : std::string());
        }
        const TalentNodeState state = ShownState(i);
        if (v.stateText) v.stateText->SetText(LanguageUtil::GetText(StateKey(state)));
        if (v.backImage) {
            const float scale = state == TalentNodeState::WaitUnLock ? kWaitingBackScale : 1.0f;
            v.backImage->transform()->SetLocalScale(engine::Vector3{scale, scale, scale});
        }
        if (v.unLockBtn) {
            v.unLockBtn->gameObject()->SetActive(state == TalentNodeState::WaitUnLock);
            // The grey material while the ledger cannot pay the row.
            UIUtil::SetGrayColor(n.grey, v.unLockBtn->gameObject()->GetComponent<engine::Image>());
        }
    }
}
