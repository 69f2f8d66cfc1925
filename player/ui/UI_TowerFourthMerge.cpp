/*
 * Draws a fourth-merge option from a prepared FourthMergeView and reports taps on it. ShowSkil and
 * ShowFourthMergeInfo store what the cell stands for, build the view for their kind of list and
 * hand it to Apply, which also records whether the option is unlocked. That flag then decides what
 * a tap does and whether RefreshFourthMerge may change the marks.
 */
#include "player/ui/UI_TowerFourthMerge.h"

#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "player/ui/PageWidgets.h"

using pagewidgets::Bind;
using pagewidgets::Find;
using pagewidgets::FindObject;
using pagewidgets::SetActive;

void UI_TowerFourthMerge::Awake() {
    engine::GameObject* self = gameObject();
    FourthMergeBtn = Find<UITweenButton>(self, "FourthMergeBtn");
    FourthMergeIcon = Find<engine::Image>(self, "FourthMergeIcon");
    BigFourthMergeIcon = Find<engine::Image>(self, "BigFourthMergeIcon");
    BgIcon = Find<engine::Image>(self, "BgIcon");
    BigBgIcon = Find<engine::Image>(self, "BigBgIcon");
    SelectedObj = FindObject(self, "SelectedObj");
    SelectedObj2 = FindObject(self, "SelectedObj2");
    UsedObj = FindObject(self, "UsedObj");
    MaskObj = FindObject(self, "MaskObj");
    Line = FindObject(self, "Line");
    LockText = Find<engine::Text>(self, "LockText");
    // Subscribers added before Awake are dropped here, so an owner has to add its OnClick listener
    // afterwards.
    OnClick.RemoveAllListeners();
    Bind(FourthMergeBtn, [this] { OnFourthMergeBtnClick(); });
    EventModule::AddListener<E_GameEvent::SelectFourthTower, &UI_TowerFourthMerge::OnSelectFourthTowerHandle>(this);
    m_listening = true;
}

void UI_TowerFourthMerge::OnDestroy() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::SelectFourthTower, &UI_TowerFourthMerge::OnSelectFourthTowerHandle>(this);
    m_listening = false;
}

void UI_TowerFourthMerge::Apply(const FourthMergeView& v) {
    if (v.config == nullptr) return;  // logged; the cell stays as it was
    config = v.config;
    m_HasUnlock = v.unlocked;
    // An empty path keeps the sprite already shown, for the icon and the background alike.
    if (!v.icon.empty()) {
        if (FourthMergeIcon) FourthMergeIcon->SetSprite(v.icon);
        if (BigFourthMergeIcon) BigFourthMergeIcon->SetSprite(v.icon);
    }
    if (!v.background.empty()) {
        if (BgIcon) BgIcon->SetSprite(v.background);
        if (BigBgIcon) BigBgIcon->SetSprite(v.background);
    }
    SetActive(MaskObj, v.maskShown);
    if (!v.unlocked && LockText) LockText->SetText(v.lockText);
    // These marks have three states: true shows the object, false hides it, and an empty optional
    // leaves it as it was. A view can thus leave alone the marks that its list does not use.
    auto set = [](engine::GameObject* go, const std::optional<bool>& on) {
        if (on) SetActive(go, *on);
    };
    set(Line, v.lineShown);
    set(BigBgIcon ? BigBgIcon->gameObject() : nullptr, v.bigBgShown);
    set(SelectedObj, v.selectedShown);
    set(SelectedObj2, v.selected2Shown);
    set(UsedObj, v.usedShown);
}

// Leaves m_Index alone, so a tap sends the index the cell already had, which is 0 unless
// ShowFourthMergeInfo set another.
void UI_TowerFourthMerge::ShowSkil(int fourthMergeId, const TowerData& data) {
    m_FourthMergeId = fourthMergeId;
    m_TowerData = data;
    Apply(FourthMergeSkilView(fourthMergeId, data));
}

void UI_TowerFourthMerge::ShowFourthMergeInfo(int fourthMergeId, const TowerData& data, int index, bool isSkill) {
    m_FourthMergeId = fourthMergeId;
    m_TowerData = data;
    m_Index = index;
    Apply(FourthMergeSelectableView(fourthMergeId, data, index, isSkill));
}

// Changes this cell alone, so the owner calls it on the whole list. With index 1, the unlocked
// cell whose m_Index is 1 gets both marks and the other unlocked cells lose them.
void UI_TowerFourthMerge::RefreshFourthMerge(int index) {
    if (!m_HasUnlock) return;
    SetActive(SelectedObj, index == m_Index);
    SetActive(SelectedObj2, index == m_Index);
}

void UI_TowerFourthMerge::OnFourthMergeBtnClick() {
    if (m_HasUnlock) {
        // The global event goes out first and carries just the index; the cell's own listeners
        // follow and also get the option id.
        EventModule::BroadCast<E_GameEvent::SelectFourthTower>(m_Index);
        OnClick.Invoke(m_FourthMergeId, m_Index);
        return;
    }
    // A cell that has not been filled yet counts as locked and has no config, so a tap on it does
    // nothing.
    if (config == nullptr) return;
    if (auto& show = TowerPageNeighbours::Get().showTips)
        show(LanguageUtil::GetFormatText("Tower_Tip1", config->UnlockLevel), 3.0f);
}

void UI_SkillItem::Awake() {
    towerFourthMerge = gameObject()->GetComponentInChildren<UI_TowerFourthMerge>(true);
    desc = Find<engine::Text>(gameObject(), "Desc");
}

void UI_SkillItem::OnPointerClick(engine::PointerEventData&) {
    // Calls the handler directly instead of clicking FourthMergeBtn, so the button's own
    // interactable state plays no part for taps on the row.
    if (towerFourthMerge) towerFourthMerge->OnFourthMergeBtnClick();
}
