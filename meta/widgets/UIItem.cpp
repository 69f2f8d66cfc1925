/*
 * Finds the item cell's child widgets by object name and fills them from the item table row of a
 * given id. Awake must run before anything can be drawn: the widget pointers start null, and the
 * fill skips each one that is null. A cell that lacks a part therefore still shows the rest.
 */
#include "meta/widgets/UIItem.h"

#include "engine/core/GameObject.h"
#include "foundation/LogSystem.h"
#include "player/ledger/PlayerConfig.h"

namespace {
template <class T>
T* FindNamed(engine::GameObject* root, const std::string& name) {
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}
}  // namespace

void UIItem::Awake() {
    engine::GameObject* root = gameObject();
    ItemBg = FindNamed<engine::Image>(root, "ItemBg");
    ItemIcon = FindNamed<engine::Image>(root, "ItemIcon");
    LevelText = FindNamed<engine::Text>(root, "LevelText");
    Count = FindNamed<engine::Text>(root, "Count");
    ItemBtn = FindNamed<UITweenButton>(root, "ItemBtn");
    if (engine::Transform* t = FindNamed<engine::Transform>(root, "FragmentObj")) FragmentObj = t->gameObject();
    // Handlers added to the button before Awake are lost, so a list must add its own afterwards.
    if (ItemBtn != nullptr) ItemBtn->onClick().RemoveAllListeners();
}

void UIItem::Internal_ShowItem(const std::string& resId, int count) {
    ResId = resId;
    AmountCount = count;
    const cfg::Tables* t = PlayerConfig();
    const cfg::ItemConfig* row = t ? t->TblItem.GetOrDefault(resId) : nullptr;
    LogUtil::Assert(row != nullptr, "道具表配置有问题，找策划，对应ItemId = " + resId);
    if (row != nullptr) {
        // The cell's template sizes the icon: drawn placeholders have no native size.
        if (ItemIcon != nullptr) ItemIcon->SetSprite(row->ResPath);
        if (ItemBg != nullptr) ItemBg->SetSprite(row->QualityPath);
    }
    // An unknown id stores null here, so the row of an earlier item is not kept.
    m_ItemConfig = row;
    if (Count != nullptr) Count->SetText("x" + std::to_string(count));
    if (row != nullptr && FragmentObj != nullptr) {
        bool fragment = row->ItemType == cfg::E_ItemType::TowerFragment;
        if (FragmentObj->activeSelf() != fragment) FragmentObj->SetActive(fragment);
    }
}

void UIItem::HideCountUI() {
    // ShowItem only sets the text and does not switch the count back on.
    if (Count != nullptr) Count->gameObject()->SetActive(false);
}
void UIItem::Show() { gameObject()->SetActive(true); }
void UIItem::Hide() { gameObject()->SetActive(false); }
