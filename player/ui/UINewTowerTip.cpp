/*
 * Looks up the tip's widgets by child name on awake and fills them on open from the row that
 * NewTowerTipModel returns. A widget that is not found stays null and is skipped.
 */
#include "player/ui/UINewTowerTip.h"

#include "engine/core/GameObject.h"
#include "framework/localisation/LanguageUtil.h"
#include "player/pages/TowerPages.h"
#include "player/ui/PageWidgets.h"

using pagewidgets::Bind;

void UINewTowerTip::OnAwake() {
    // The loops do not stop at a match, so among children with the same name the last one wins.
    for (engine::Text* t : gameObject()->GetComponentsInChildren<engine::Text>(true))
        if (t->gameObject()->name() == "NameText") NameText = t;
    for (engine::Image* i : gameObject()->GetComponentsInChildren<engine::Image>(true)) {
        if (i->gameObject()->name() == "Icon") Icon = i;
        if (i->gameObject()->name() == "QualityBg") QualityBg = i;
    }
    for (UITweenButton* b : gameObject()->GetComponentsInChildren<UITweenButton>(true))
        if (b->gameObject()->name() == "CountinueBtn") CountinueBtn = b;
}

void UINewTowerTip::OnOpen(int towerId) {
    Bind(CountinueBtn, [this] { OnCountinueBtnClick(); });
    m_CurTowerConfig = NewTowerTipModel().Open(towerId);
    // The continue button is bound before this return, so a tip without a row can still be closed.
    if (m_CurTowerConfig == nullptr) return;
    if (NameText) NameText->SetText(LanguageUtil::GetText(m_CurTowerConfig->Name));
    const std::string& icon = m_CurTowerConfig->UnlockIcon.empty() ? m_CurTowerConfig->ResPath : m_CurTowerConfig->UnlockIcon;
    if (Icon && !icon.empty()) Icon->SetSprite(icon);
    if (QualityBg && !m_CurTowerConfig->UnlockBg.empty()) QualityBg->SetSprite(m_CurTowerConfig->UnlockBg);
}
