/*
 * Drains the shared reward queue into pooled item cells, one per step of a coroutine, while a
 * timer keeps the close button locked for a moment. Each open restarts both the coroutine and the
 * timer. Closing stops them before the cells go back to the pool and the rest of the queue is
 * dropped.
 */
#include "player/widgets/UIRewardGotPage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "foundation/GameObjectPool.h"
#include "player/ledger/GameSystem_GetReward.h"

namespace {
template <class T>
T* FindNamed(engine::GameObject* root, const std::string& name) {
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}
}  // namespace

UIRewardGotPage::~UIRewardGotPage() { Quarn::MotionUtil::Cancel(m_MontionHandle); }

void UIRewardGotPage::OnAwake() {
    engine::GameObject* root = gameObject();
    // Content keeps its earlier value when the child is missing, while the template and the button
    // below are overwritten, even with null.
    if (engine::Transform* t = FindNamed<engine::Transform>(root, "Content")) Content = t;
    ItemTemplate = FindNamed<UIItem>(root, "ItemTemplate");
    if (ItemTemplate != nullptr) ItemTemplate->gameObject()->SetActive(false);
    btnClose = FindNamed<UITweenButton>(root, "BtnClose");
    if (btnClose != nullptr) {
        btnClose->onClick().RemoveAllListeners();
        btnClose->onClick().AddListener([this] {
            // Asks again for the lock, so a click delivered while the button is locked closes
            // nothing.
            if (CloseEnabled()) CloseSelf();
        });
    }
}

void UIRewardGotPage::OnOpen() {
    // An open page shown again for a new grant keeps one routine draining the queue.
    StopAllCoroutines();
    if (btnClose != nullptr) btnClose->Interactable(false);
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (reward == nullptr || reward->RewardDatas.empty()) {
        if (btnClose != nullptr) btnClose->Interactable(true);
        return;
    }
    // A page reopened after 0.2 seconds would otherwise be unlocked by the old timer 0.1 seconds
    // later instead of after the full 0.3.
    Quarn::MotionUtil::Cancel(m_MontionHandle);
    engine::WeakRef<UITweenButton> button(btnClose);
    m_MontionHandle = Quarn::MotionUtil::SetTimeOut(
        [button] {
            if (UITweenButton* b = button.Get()) b->Interactable(true);
        },
        kCloseDelay);
    StartCoroutine(ShowRewards());
}

engine::Routine UIRewardGotPage::ShowRewards() {
    // Rewards queued while the cells appear are shown too.
    while (true) {
        // Fetched anew on each pass, as the system may have gone while the routine was waiting.
        GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
        if (reward == nullptr || reward->RewardDatas.empty()) co_return;
        // Copied before the pop, which destroys the queue's own element. The reward leaves the
        // queue even if no cell can be had, so the loop always moves on.
        RewardData data = reward->RewardDatas.front();
        reward->RewardDatas.pop_front();
        UIItem* cell = ItemTemplate ? QuarnCommon::GameObjectPoolUtility::GetFromPool(ItemTemplate) : nullptr;
        if (cell != nullptr) {
            cell->transform()->SetParent(Content ? Content : transform(), false);
            cell->transform()->SetLocalScale({0.8f, 0.8f, 1.0f});
            cell->gameObject()->SetActive(true);
            cell->ShowItem(data.ResId, data.ResNumber);
            RewardItems.emplace_back(cell);
        }
        // Ten rewards take about 0.45 seconds to appear, longer than the button stays locked, so
        // the page can be closed halfway through.
        co_yield engine::WaitForSeconds(kCellInterval);
    }
}

// Cells destroyed in the meantime are skipped through their weak references. Clearing the list
// keeps a cell from being released twice.
void UIRewardGotPage::ReleaseCells() {
    for (engine::WeakRef<UIItem>& ref : RewardItems)
        if (UIItem* cell = ref.Get()) QuarnCommon::GameObjectPoolUtility::ReleaseToPool(cell);
    RewardItems.clear();
}

void UIRewardGotPage::OnClose() {
    // Stopped first, so that no further cell is taken from the pool after the release below.
    StopAllCoroutines();
    Quarn::MotionUtil::Cancel(m_MontionHandle);
    ReleaseCells();
    // Not yet shown rewards leave the display only; the ledger holds them.
    if (GameSystem_GetReward* reward = GameSystem_GetReward::Instance()) reward->RewardDatas.clear();
}
