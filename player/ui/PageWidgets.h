// Lookups of a page template's named children and the scene-object pools of
// a page's repeated widgets, shared by the player pages.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "foundation/GameObjectPool.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/PageLookup.h"
#include "framework/ui/UIButtons.h"
#include "player/pages/TowerPages.h"

namespace pagewidgets {

using pagelookup::Bind;
using pagelookup::Find;
using pagelookup::FindObject;
using pagelookup::SetActive;

// A tower's piece progress on a card or the details page: short of pieces,
// the piece icon and the bar (filled owned / need); else the ready and full
// marks. At the top level (no cost) the controls stay as they were.
inline void ShowPieceProgress(const PieceProgress& p, engine::Image* pieceIcon, engine::Image* bar,
                              engine::GameObject* readyMark, engine::GameObject* fullMark, engine::Text* text) {
    if (!p.hasCost) return;
    if (pieceIcon) SetActive(pieceIcon->gameObject(), p.shortOfPieces);
    if (bar) {
        SetActive(bar->gameObject(), p.shortOfPieces);
        bar->SetFillAmount(p.fill);
    }
    SetActive(readyMark, !p.shortOfPieces);
    SetActive(fullMark, !p.shortOfPieces);
    if (text) text->SetText(p.text);
}

// The pools a page takes its repeated widgets from (one per template of the
// page). The templates live in the page, so the pools go with the page:
// Release destroys them (the page's OnDestroy).
class PagePools {
public:
    // An active instance of `tmpl` from its pool, under `parent` with scale 1; null without a template.
    engine::GameObject* Take(engine::GameObject* tmpl, engine::Transform* parent) {
        if (tmpl == nullptr) return nullptr;
        engine::GameObject* go = QuarnCommon::GameObjectPoolUtility::GetFromPool(tmpl);
        if (go == nullptr) return nullptr;
        if (auto* mgr = QuarnCommon::GameObjectPoolManager::InstanceNoAlloc())
            if (QuarnCommon::GameObjectPool* pool = mgr->GetPool(tmpl, false, false)) Remember(pool->gameObject());
        go->transform()->SetParent(parent, false);
        go->transform()->SetLocalScale(engine::Vector3::one());
        go->SetActive(true);
        return go;
    }
    void Release() {
        for (auto& holder : m_holders)
            if (engine::GameObject* go = holder.Get()) engine::Destroy(go);
        m_holders.clear();
    }

private:
    void Remember(engine::GameObject* holder) {
        for (auto& h : m_holders)
            if (h.Get() == holder) return;
        m_holders.emplace_back(holder);
    }
    std::vector<engine::WeakRef<engine::GameObject>> m_holders;
};

}  // namespace pagewidgets
