/*
 * Gives a spawned unit its health display: a pooled UnitHUD for the bigger monsters, or the
 * "HPRoot" of its own template for the rest. OnIniting picks one of the two; OnLateUpdate then
 * refreshes number and bar and notes the points they hang from, and Place moves them there, at
 * once or just before a drawn frame. The pooled display is held from OnIniting to OnRelease, while
 * what was found on the template is kept for later spawns.
 */
#include "battle/board/BACmpt_HUD.h"

#include <algorithm>
#include <cmath>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_GameView.h"
#include "battle/board/UnitHUD.h"
#include "battle/units/UnitFsm.h"
#include "engine/render/RenderSystem.h"
#include "config/records/Enums.h"
#include "foundation/GameObjectPool.h"
#include "foundation/SimplePool.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/GameHelpers.h"

namespace {
constexpr int32_t Tag(cfg::E_TagType t) { return static_cast<int32_t>(t); }
}  // namespace

// The tag tests compare the whole mask: Little alone goes to "HPRoot", Little with a second tag
// gets a display in Text mode, and Boss with a second tag gets one in mode None. Both cache flags
// drop first, so a reused unit writes its number and place afresh.
void BACmpt_HUD::OnIniting() {
    m_shownValid = false;
    m_rootPlaced = false;
    BattleActor* unit = Owner();
    if (!unit) return;
    const int32_t tags = unit->Tags();
    const int32_t little = Tag(cfg::E_TagType::Little), zumaLittle = Tag(cfg::E_TagType::ZumaLittle);
    if (!unit->IsPlayer() && tags != little && tags != zumaLittle) {
        BattleSys_GameView* view = BattleSys_GameView::Instance();
        UnitHUD* prototype = view ? view->MonsterHPBarPrefab() : nullptr;
        UnitHUD* display = prototype ? QuarnCommon::GameObjectPoolUtility::GetFromPool(prototype) : nullptr;
        if (display) {
            UnitHUD::E_Mode mode = UnitHUD::E_Mode::None;
            if (TagHelper::Any(tags, little | zumaLittle)) {
                mode = UnitHUD::E_Mode::Text;
            } else if (tags == Tag(cfg::E_TagType::Boss)) {
                mode = UnitHUD::E_Mode::Bar;
            } else if (tags == Tag(cfg::E_TagType::Obstacle)) {
                mode = UnitHUD::E_Mode::Bar;
                if (unit->fsmMgrCmpt)
                    unit->fsmMgrCmpt->ChangeFSM(Quarn::StaticSimplePool::GetPool<UnitNoneFSM>().Get(),
                                                E_FsmInterruptPriority::Force);
            }
            display->Init(unit, mode);
            hud = display;
        }
    } else {
        FindHPRoot();
    }
}

// Searches once in the component's life, even when nothing is found. The fill's width is read here
// as the full width; reading it again after UpdateHPRootBar has shrunk the fill would make the
// short bar the new full one.
void BACmpt_HUD::FindHPRoot() {
    if (m_searched) return;
    m_searched = true;
    engine::Transform* root = transform()->Find("HPRoot");
    HPRoot = root;
    if (!root) return;
    if (engine::Transform* hp = root->Find("HP")) HPText = hp->gameObject()->GetComponent<engine::TextRenderer>();
    if (engine::Transform* fill = root->Find("Bar/Fill")) {
        auto* shape = fill->gameObject()->GetComponent<engine::ShapeRenderer>();
        m_barFill = shape;
        if (shape) m_barWidth = shape->size.x;
    }
}

void BACmpt_HUD::UpdateHPRootBar(float share) {
    engine::ShapeRenderer* fill = m_barFill.Get();
    if (!fill) return;
    // A share that is not finite counts as empty, since clamp would let NaN through into the size
    // and position.
    share = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
    fill->size = {m_barWidth * share, fill->size.y};
    if (!(m_barColorKnown && share == m_barColorShare)) {
        m_barColor = HUD_HealthView::ShareColor(share);
        m_barColorShare = share;
        m_barColorKnown = true;
    }
    fill->color = m_barColor;
    // Anchored on its left end.
    engine::Transform* t = fill->transform();
    const engine::Vector3 p = t->localPosition();
    // The fill is centred on its position, so it moves left by half of what it lost. With a full
    // width of 2 and a share of 0.25 it is 0.5 wide at x = -0.75, spanning -1 to -0.5: the left
    // end stays at -1.
    const engine::Vector3 at{-m_barWidth * (1.0f - share) * 0.5f, p.y, p.z};
    if (!(at == p)) t->SetLocalPosition(at);  // the same place moves nothing
}

void BACmpt_HUD::OnLateUpdate(float) {
    BattleActor* unit = Owner();
    if (!unit) return;
    // Emptied every frame, so that Place skips a part that got no point this frame instead of
    // using an old one.
    m_displayTop.reset();
    m_rootTop.reset();
    if (UnitHUD* display = hud.Get())
        if (!unit->hierarchyCmpt || unit->hierarchyCmpt->isValidHierarchy()) {
            display->UpdateHPValue();
            m_displayTop = display->Top();
        }
    engine::Transform* root = HPRoot.Get();
    engine::TextRenderer* text = HPText.Get();
    if (root && text) {
        // The number is formatted again only when it or the language changed,
        // or when something else wrote the text.
        const float health = unit->Health();
        // Rounded up, so a unit with 0.2 health left shows 1 and not 0.
        const int shown = static_cast<int>(std::ceil(health));
        const uint64_t language = LanguageUtil::Generation();
        if (!m_shownValid || shown != m_shownHealth || language != m_shownLanguage || text->text != m_shownText) {
            m_shownText = LanguageUtil::GetFormatNum(shown);
            m_shownHealth = shown;
            m_shownLanguage = language;
            m_shownValid = true;
            if (text->text != m_shownText) text->text = m_shownText;
        }
        const float max = unit->MaxHealth();
        UpdateHPRootBar(max > 0.0f ? health / max : 0.0f);
        m_rootTop = unit->hierarchyCmpt ? unit->hierarchyCmpt->TopHierarchyWorldPosition() : unit->Position();
    }
    // When the placement is put off, Place runs later from the two stored points; otherwise it
    // runs now.
    if (!engine::RenderSystem::OweUntilDrawn(this, m_placementOwed, &BACmpt_HUD::Place)) Place();
}

void BACmpt_HUD::Place() {
    m_placementOwed = false;
    if (UnitHUD* display = hud.Get(); display && m_displayTop) display->UpdatePosition(*m_displayTop);
    engine::Transform* root = HPRoot.Get();
    if (!root || !HPText.Get() || !m_rootTop) return;
    const engine::Vector3 at = *m_rootTop;
    // The world position must be set again if the target moved, something else moved the root, or
    // the parent changed or moved along with its chain; comparing the target alone would miss the
    // last three.
    if (!(m_rootPlaced && at == m_rootAt && root->version() == m_rootVersion && root->parent() == m_rootParent &&
          (!m_rootParent || m_rootParent->chainVersion() == m_rootParentChain))) {
        root->SetPosition(at);
        m_rootPlaced = true;
        m_rootAt = at;
        // Read after SetPosition, so that this move is part of the remembered version and does not
        // look like a foreign one next time.
        m_rootVersion = root->version();
        m_rootParent = root->parent();
        m_rootParentChain = m_rootParent ? m_rootParent->chainVersion() : 0;
    }
}

// The display is told to let go of the unit before the pool gets it, and the reference is dropped
// so that a later frame cannot drive a display another unit may have taken.
void BACmpt_HUD::OnRelease() {
    if (UnitHUD* display = hud.Get()) {
        display->OnRelease();
        QuarnCommon::GameObjectPoolUtility::ReleaseToPool(display);
    }
    hud.Reset();
}
