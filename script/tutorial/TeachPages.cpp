/*
 * Runs three overlay pages of a tutorial: a dark mask with a hole over a target, a tip panel, and
 * the markers of a tower drag. Opening a page stores its parameters; the mask and the drag page
 * then lay themselves out again from Update. The mask hands touches on its hole to the target and
 * closes after a complete tap, the tip closes through its button once its wait is over, and the
 * drag page closes on TeachSuccess. Mask and drag page also close when their target cannot be
 * found or stays unusable for a grace time.
 */
#include "script/tutorial/TeachPages.h"

#include <limits>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "foundation/GameObjUitl.h"
#include "foundation/LogSystem.h"
#include "foundation/UIRectUtil.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "script/TeachBattle.h"

using Quarn::Engine::GameObjUitl;
using Quarn::Engine::RectTransformUtil;
using Quarn::Engine::RectUtil;

namespace {
engine::GameObject* Child(engine::Component* self, const char* path) {
    return GameObjUitl::FindObj(path, self->transform());
}
// Gives null when the child or the component is missing; the pages test for that, so a layout
// without some part still opens.
template <class C>
C* ChildComponent(engine::Component* self, const char* path) {
    engine::GameObject* go = Child(self, path);
    return go ? go->GetComponent<C>() : nullptr;
}
// Page parameters give opacity from 0 to 255, while colors use 0 to 1: 75 becomes about 0.29, and
// values outside the range are clamped.
engine::Color WithAlpha(engine::Color c, float alpha255) {
    c.a = std::clamp(alpha255, 0.0f, 255.0f) / 255.0f;
    return c;
}
// Both anchors sit on one point, so the size delta is the size itself. A center of (100, 50) with
// size (40, 20) covers x 80 to 120 and y 40 to 60.
void Place(engine::RectTransform* rt, engine::Vector2 center, engine::Vector2 size) {
    if (!rt) return;
    // Canvas units count from the canvas's lower-left corner.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchoredPosition(center);
    rt->SetSizeDelta(size);
}
}  // namespace

void UITouchListener::Awake() { target = gameObject()->GetComponent<engine::Graphic>(); }

// Mask page.

void UITeachMaskPage::OnAwake() {
    if (engine::GameObject* hole = Child(this, "Hole")) {
        maskParent = hole->GetComponent<engine::RectTransform>();
        mask = hole->GetComponent<engine::Image>();
        fakeButton = hole->GetComponent<UITouchListener>();
    }
    block = gameObject()->GetComponent<engine::Image>();
    shades.clear();
    // The order must match the rectangles in LayoutShades, which pairs them with the shades by
    // index.
    for (const char* name : {"ShadeTop", "ShadeBottom", "ShadeLeft", "ShadeRight"})
        if (auto* img = ChildComponent<engine::Image>(this, name)) shades.push_back(img);
    finger = Child(this, "Hole/Finger");
    // Handlers are appended, so a second subscription would send each touch to the target twice.
    if (fakeButton && !m_subscribed) {
        m_subscribed = true;
        fakeButton->OnTouchStart.push_back([this](engine::PointerEventData& e) { OnTouchStart(e); });
        fakeButton->OnTouchEnd.push_back([this](engine::PointerEventData& e) { OnTouchEnd(e); });
        fakeButton->OnTouchExit.push_back([this](engine::PointerEventData& e) { OnTouchExit(e); });
    }
}

void UITeachMaskPage::OnOpen(TeachMaskParam p) {
    param = std::move(p);
    target = nullptr;
    press = false;
    // No touch gets through until Arm sets the real time.
    clickTime = std::numeric_limits<float>::max();
    if (maskParent) maskParent->SetSizeDelta({0, 0});
    if (finger) GameObjUitl::SetObjActive(finger, false);
    // The root catches taps during the search, so the player cannot press something else before
    // the hole appears.
    if (block) block->raycastTarget = true;
    LayoutShades({0, 0}, {0, 0});  // dark all over while the target is looked for
    // A search left from an earlier opening would otherwise deliver its own target into this one.
    if (m_search) StopCoroutine(m_search);
    m_search = {};
    if (param.type == InitParam::Type::Path) {
        if (param.retryCount <= 0) {
            LogUtil::Error("[Teach] mask target not searched (retry count 0): " + param.path);
            CloseSelf();
            return;
        }
        m_search = StartCoroutine(GameObjUitl::FindGameObject(
            param.path,
            [this](engine::GameObject* found) {
                target = found;
                // The raw pointer cannot tell that its object was destroyed; Update asks this
                // reference before using target.
                m_targetRef = found;
                Layout();
                Arm();
            },
            [this] { CloseSelf(); }, param.retryInterval, param.retryCount));
    } else if (param.type == InitParam::Type::Pos) {
        // A fixed position has no target object, so the touch handlers and the untappable check do
        // nothing for it: the page just frames the spot.
        Layout();
        Arm();
    }
}

void UITeachMaskPage::Update() {
    // Follows the target and the canvas: a page or a list laid out after the
    // mask opened (or moving) keeps its hole in place.
    if (target && !m_targetRef.Get()) {
        // The target went away (its page closed): nothing is left to tap.
        target = nullptr;
        CloseSelf();
        return;
    }
    if (param.type == InitParam::Type::Pos || target) {
        Layout();
    } else if (param.type == InitParam::Type::Path) {
        // The search is still running; redoing the full cover keeps it fitting if the canvas
        // changes size.
        LayoutShades({0, 0}, {0, 0});
    }
    // A hole that passes taps but cannot be tapped (its target hidden, of no
    // size or off the screen, or the tutorial's own blocker over the page)
    // would hold the screen with no way on: after a short grace the page
    // closes, as for a target that was never found.
    if (!target || !param.block) return;
    const float now = engine::Time::unscaledTime();
    if (Tappable()) {
        // Any tappable frame restarts the count, so the grace covers one unbroken stretch. A
        // negative value means that no stretch is running.
        m_untappableSince = -1.0f;
    } else if (m_untappableSince < 0.0f) {
        m_untappableSince = now;
    } else if (now - m_untappableSince >= kUntappableGrace) {
        LogUtil::Error("[Teach] mask target " + param.path + " cannot be tapped; the mask closes");
        target = nullptr;
        CloseSelf();
    }
}

// Judges the hole by the layout just applied, so Update calls Layout first.
bool UITeachMaskPage::Tappable() const {
    if (!target || !target->activeInHierarchy() || TeachBlock::IsBlock() || !maskParent) return false;
    const engine::Vector2 size = maskParent->sizeDelta();
    if (!(size.x > 0.0f && size.y > 0.0f)) return false;
    auto* root = dynamic_cast<const engine::RectTransform*>(transform());
    // Without a root rectangle there is no screen to compare with, and the hole passes as
    // tappable.
    if (!root) return true;
    const engine::Rect screen = root->rect();
    const engine::Vector2 c = maskParent->anchoredPosition();
    // Any overlap with the screen is enough. A hole 100 wide centered at x = -40 reaches to 10 and
    // counts; centered at -50 it ends at 0 and does not.
    return c.x + size.x / 2 > 0.0f && c.x - size.x / 2 < screen.width && c.y + size.y / 2 > 0.0f &&
           c.y - size.y / 2 < screen.height;
}

void UITeachMaskPage::Arm() {
    if (finger) GameObjUitl::SetObjActive(finger, param.block);
    press = false;
    m_untappableSince = -1.0f;
    // An absolute time in unscaled seconds: armed at 12.0 with a wait of 0.5, the hole takes
    // touches from 12.5, even if game time stands still.
    clickTime = engine::Time::unscaledTime() + param.clickCD;
}

void UITeachMaskPage::OnClose() {
    // The search callbacks would otherwise lay out and arm a page that has closed.
    if (m_search) StopCoroutine(m_search);
    m_search = {};
    target = nullptr;
    press = false;
}

// Gives center and size in canvas units. A UI object yields its rectangle; any other object yields
// a point of size zero, so its hole needs a width and height from the parameters. A null object,
// or a UI object without a RectTransform, leaves both at zero. The drag page uses it too.
void UITeachMaskPage::GetCanvasPosByTransform(engine::GameObject* t, bool isUI, engine::Vector2& center,
                                              engine::Vector2& size) {
    center = {0, 0};
    size = {0, 0};
    UIModule* ui = UIModule::Instance();
    engine::Canvas* canvas = ui ? ui->UICanvas() : nullptr;
    if (!t) return;
    if (isUI) {
        auto* rt = t->GetComponent<engine::RectTransform>();
        if (!rt) return;
        engine::Rect r = RectUtil::ScreenToCanvasRect(RectTransformUtil::GetWorldRect(rt), canvas);
        center = {r.x + r.width / 2, r.y + r.height / 2};
        size = {r.width, r.height};
        return;
    }
    const engine::Camera* cam = engine::Camera::main();
    engine::Vector2 screen = engine::RectTransformUtility::WorldToScreenPoint(cam, t->transform()->position());
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    // Screen pixels become canvas units: (600, 300) at a scale of 2 gives (300, 150). A scale that
    // is not positive counts as 1 to avoid a division by zero.
    center = {screen.x / (scale > 0 ? scale : 1.0f), screen.y / (scale > 0 ? scale : 1.0f)};
}

void UITeachMaskPage::Layout() {
    engine::Vector2 center{0, 0}, size{0, 0};
    if (param.type == InitParam::Type::Path && target) {
        GetCanvasPosByTransform(target, target->transform()->isRectTransform(), center, size);
    } else if (param.type == InitParam::Type::Pos) {
        const engine::Camera* cam = engine::Camera::main();
        center = engine::RectTransformUtility::WorldToScreenPoint(cam, param.position);
    }
    // One value above zero replaces both, so width and height must be given together; with
    // neither, the target's own size stays.
    if (param.width > 0 || param.height > 0) size = {param.width, param.height};
    Place(maskParent, center, size);
    if (mask) {
        mask->SetSprite(param.shape == InitParam::Shape::Circle ? kCircleSprite : "");
        // With block set, the hole takes the touch and its handlers pass it to the target.
        mask->raycastTarget = param.block;
    }
    // With bgBlock alone the root still catches taps, but nothing is forwarded, as the handlers
    // sit on the hole. With neither flag, taps go through to the pages below.
    if (block) block->raycastTarget = param.block || param.bgBlock;
    LayoutShades(center, size);
}

// Builds the dark area from four rectangles around the hole. On a 1000 by 600 screen, a 200 by 100
// hole centered at (400, 300) gives x0 = 300, x1 = 500, y0 = 250, y1 = 350: top and bottom are 250
// high, left is 300 wide and right 500. A hole of size zero at the origin makes the top shade
// cover the whole screen and leaves the others without area.
void UITeachMaskPage::LayoutShades(engine::Vector2 center, engine::Vector2 size) {
    auto* root = dynamic_cast<engine::RectTransform*>(transform());
    const engine::Rect screen = root ? root->rect() : engine::Rect{};
    const float w = screen.width, h = screen.height;
    // Clamping keeps a hole that is partly off the screen from giving a shade a negative width or
    // height.
    const float x0 = std::clamp(center.x - size.x / 2, 0.0f, w), x1 = std::clamp(center.x + size.x / 2, 0.0f, w);
    const float y0 = std::clamp(center.y - size.y / 2, 0.0f, h), y1 = std::clamp(center.y + size.y / 2, 0.0f, h);
    // Top and bottom span the width; left and right fill the band of the hole.
    const engine::Rect rects[4] = {{0, y1, w, h - y1}, {0, 0, w, y0}, {0, y0, x0, y1 - y0}, {x1, y0, w - x1, y1 - y0}};
    for (size_t i = 0; i < shades.size() && i < 4; ++i) {
        engine::Image* img = shades[i];
        img->raycastTarget = false;  // the root catches the taps
        img->SetColor(WithAlpha(img->color(), param.alpha));
        Place(dynamic_cast<engine::RectTransform*>(img->transform()), rects[i].center(), {rects[i].width, rects[i].height});
    }
}

void UITeachMaskPage::OnTouchStart(engine::PointerEventData& e) {
    // A touch before clickTime leaves press false, so its release is ignored as well.
    if (!target || engine::Time::unscaledTime() < clickTime) return;
    press = true;
    engine::ExecuteEvents::ExecuteHierarchy<engine::IPointerDownHandler>(
        target, [&](engine::IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void UITeachMaskPage::OnTouchEnd(engine::PointerEventData& e) {
    if (!target || !press) return;
    press = false;
    // The handlers below may close this page, and OnClose clears target; the local copy keeps both
    // calls on the same object.
    engine::GameObject* t = target;
    engine::ExecuteEvents::ExecuteHierarchy<engine::IPointerUpHandler>(t, [&](engine::IPointerUpHandler& h) { h.OnPointerUp(e); });
    engine::ExecuteEvents::ExecuteHierarchy<engine::IPointerClickHandler>(
        t, [&](engine::IPointerClickHandler& h) { h.OnPointerClick(e); });
    // Comes last, so the target has received its whole press, release and click before the page
    // goes.
    CloseSelf();
}

void UITeachMaskPage::OnTouchExit(engine::PointerEventData& e) {
    if (!target || !press) return;
    // Sliding off the hole cancels the tap: the later release does nothing, and the page stays
    // open for another try.
    press = false;
    engine::ExecuteEvents::ExecuteHierarchy<engine::IPointerExitHandler>(
        target, [&](engine::IPointerExitHandler& h) { h.OnPointerExit(e); });
}

// Tips page.

void UITeachTipsPage::OnAwake() {
    bg = gameObject()->GetComponent<engine::Image>();
    panel = ChildComponent<engine::RectTransform>(this, "Panel");
    content = ChildComponent<engine::Text>(this, "Panel/Content");
    hint = ChildComponent<engine::Text>(this, "Panel/Hint");
    okButton = ChildComponent<engine::Button>(this, "Panel/OkBtn");
    okLabel = ChildComponent<engine::Text>(this, "Panel/OkBtn/Label");
    // FitContent changes the font size, so the prepared one is kept as the starting point for each
    // fit.
    if (content) m_contentFontSize = content->fontSize;
    if (okButton && !m_bound) {
        m_bound = true;
        okButton->onClick.AddListener([this] { TryClose(); });
    }
    panels.clear();
    // Positions are numbered from 0 without gaps: if Pos2 is missing, Pos3 is never reached.
    for (int i = 0;; ++i) {
        const std::string path = "Positions/Pos" + std::to_string(i);
        auto* rt = ChildComponent<engine::RectTransform>(this, path.c_str());
        if (!rt) break;
        panels.push_back(rt);
    }
}

void UITeachTipsPage::OnOpen(TeachTipsParam p) {
    param = std::move(p);
    if (panel && !panels.empty()) {
        // A position outside the prepared ones takes the first (logged).
        size_t at = 0;
        if (param.posIdx >= 0 && static_cast<size_t>(param.posIdx) < panels.size()) at = static_cast<size_t>(param.posIdx);
        else LogUtil::Info("[Teach] tip position " + std::to_string(param.posIdx) + " is not prepared; first used");
        engine::RectTransform* pos = panels[at];
        // The prepared objects serve as templates; their anchors, position and size are copied to
        // the one panel.
        panel->SetAnchors(pos->anchorMin(), pos->anchorMax());
        panel->SetAnchoredPosition(pos->anchoredPosition());
        panel->SetSizeDelta(pos->sizeDelta());
    }
    if (bg) {
        bg->raycastTarget = param.block;
        bg->SetColor(WithAlpha(bg->color(), param.alpha));
    }
    // A tip that a tap closes says so and has its button; a tip beside a step
    // the player does (a drag, a tap in a mask) goes when the step is done.
    if (hint) GameObjUitl::SetObjActive(hint->gameObject(), param.block);
    if (okButton) GameObjUitl::SetObjActive(okButton->gameObject(), param.block);
    clickCD = param.clickCD;
    // Must follow the panel's placement, because FitContent measures against the panel's height.
    RefreshTexts();
    if (!m_listening) {
        m_listening = true;
        EventModule::AddListener<E_GameEvent::LanguageChange, &UITeachTipsPage::RefreshTexts>(this);
    }
}

// Also runs on a language change; the new text may be longer, so the fit is done again.
void UITeachTipsPage::RefreshTexts() {
    if (content) content->SetText(LanguageUtil::GetText(param.content));
    if (hint) hint->SetText(LanguageUtil::GetText(kTapHintKey));
    if (okLabel) okLabel->SetText(LanguageUtil::GetText(kOkKey));
    FitContent();
}

void UITeachTipsPage::FitContent() {
    // The text shrinks until it fits its box (down to a readable size).
    auto* rt = content ? dynamic_cast<engine::RectTransform*>(content->transform()) : nullptr;
    if (!rt || m_contentFontSize <= 0) return;
    const float reserved = param.block ? 60.0f : 0.0f;  // the hint and the button under the text
    // A panel 300 high leaves 200 for the text of a blocking tip (40 margin, 60 reserved) and 260
    // for any other.
    const float height = (panel ? panel->sizeDelta().y : 0.0f) - 40.0f - reserved;
    rt->SetSizeDelta({-60.0f, -40.0f - reserved});
    // Moving up by half the reserved height puts that space entirely under the text.
    rt->SetAnchoredPosition({0.0f, reserved / 2});
    // Restarting from the prepared size lets a shorter text grow back. A size of 30 can shrink in
    // steps of 2 to 22; an odd 27 can end at 21.
    content->fontSize = m_contentFontSize;
    while (content->fontSize > 22 && content->preferredHeight() > height) content->fontSize -= 2;
}

void UITeachTipsPage::OnClose() {
    if (!m_listening) return;
    m_listening = false;
    EventModule::RemoveListener<E_GameEvent::LanguageChange, &UITeachTipsPage::RefreshTexts>(this);
}

void UITeachTipsPage::OnDestroy() {
    // A page destroyed without being closed would leave a listener bound to a dead object. After a
    // normal close this call does nothing.
    OnClose();
    UIPageBase<TeachTipsParam>::OnDestroy();
}

void UITeachTipsPage::Update() {
    // Unscaled time, so the wait also runs out while game time is stopped.
    clickCD -= engine::Time::unscaledDeltaTime();
    // Repeated every frame, since the mask may open after the tip.
    KeepAboveMask();
}

void UITeachTipsPage::KeepAboveMask() {
    UIModule* ui = UIModule::Instance();
    UIPageBase<>* mask = ui ? ui->FindOpenedPage(E_UIPageType::UI_TeachMask) : nullptr;
    if (!mask) return;
    engine::Transform* self = transform();
    engine::Transform* other = mask->transform();
    // Sibling indices can be compared only under the same parent.
    if (self->parent() != other->parent()) return;
    const int maskAt = other->GetSiblingIndex();
    // With the tip at 2 and the mask at 4, taking the tip out shifts the mask to 3, and the tip
    // lands at 4.
    if (self->GetSiblingIndex() < maskAt) self->SetSiblingIndex(maskAt);  // just above it; later pages stay above
}

// False means that the wait has not run out and the tip stays open.
bool UITeachTipsPage::TryClose() {
    if (clickCD > 0) return false;
    CloseSelf();
    return true;
}

// Drag-tower page.

void UITeachDragTowerPage::OnAwake() {
    start = ChildComponent<engine::RectTransform>(this, "Start");
    end = ChildComponent<engine::RectTransform>(this, "End");
}

std::optional<engine::Rect> UITeachDragTowerPage::GetRect(CellIndex cell) {
    ITeachBattle* battle = TeachBattle::Get();
    return battle ? battle->CellRect(cell) : std::nullopt;
}

void UITeachDragTowerPage::OnOpen(TeachDragParam p) {
    param = std::move(p);
    // On reopening, the old listeners must go before m_success and m_fail are overwritten, since
    // removal needs those same objects.
    StopListening();
    m_success = GameEventDeliver<E_GameEvent::TeachSuccess>::FromClosure([this] { CloseSelf(); });
    m_fail = GameEventDeliver<E_GameEvent::TeachFail>::FromClosure(
        [] { UITipsModule::ShowDictTips(kWrongCellTip, 1.5f); });
    EventModule::AddListener<E_GameEvent::TeachSuccess>(m_success);
    EventModule::AddListener<E_GameEvent::TeachFail>(m_fail);
    m_listening = true;
    // Sent after the listeners are in place, so that no answer to the new target cell is missed.
    EventModule::BroadCast<E_GameEvent::SetTeachTargetIndex>(param.endPos);

    m_cellsPending = !PlaceCells();
    m_pendingSince = -1.0f;
    if (param.startPath.empty()) return;
    // With a start path the marker stays hidden until the search finds its object; five failed
    // tries close the page.
    if (start) GameObjUitl::SetObjActive(start->gameObject(), false);
    if (m_search) StopCoroutine(m_search);
    m_search = StartCoroutine(GameObjUitl::FindGameObject(
        param.startPath,
        [this](engine::GameObject* found) {
            engine::Vector2 c, s;
            UITeachMaskPage::GetCanvasPosByTransform(found, found->transform()->isRectTransform(), c, s);
            if (start) {
                GameObjUitl::SetObjActive(start->gameObject(), true);
                Place(start, c, s);
            }
        },
        [this] { CloseSelf(); }, 0.3f, 5));
}

// Returns true when the cells it needs have rectangles. With a start path that is the end cell
// alone, as the search callback places the start marker.
bool UITeachDragTowerPage::PlaceCells() {
    const std::optional<engine::Rect> endRect = GetRect(param.endPos);
    if (end) GameObjUitl::SetObjActive(end->gameObject(), endRect.has_value());
    if (endRect) Place(end, endRect->center(), {endRect->width, endRect->height});
    if (!param.startPath.empty()) return endRect.has_value();
    const std::optional<engine::Rect> startRect = GetRect(param.startPos);
    if (start) GameObjUitl::SetObjActive(start->gameObject(), startRect && endRect);
    // The start marker takes the end cell's size, so both markers look alike.
    if (startRect && endRect) Place(start, startRect->center(), {endRect->width, endRect->height});
    return startRect && endRect;
}

void UITeachDragTowerPage::Update() {
    // The cells follow the board every frame: the battle camera may settle
    // after the page opened (the first lesson opens with the level).
    if (!m_listening) return;
    m_cellsPending = !PlaceCells();
    // A target cell the board never shows (no battle, a cell off the board)
    // cannot be dropped on: the page gives up rather than hold the lesson.
    if (!m_cellsPending) {
        m_pendingSince = -1.0f;
        return;
    }
    // Same pattern as the mask's grace: the first frame without a cell stores the time, and a
    // frame with the cells present clears it.
    const float now = engine::Time::unscaledTime();
    if (m_pendingSince < 0.0f) {
        m_pendingSince = now;
    } else if (now - m_pendingSince >= kCellGrace) {
        LogUtil::Error("[Teach] drag target cell " + std::to_string(param.endPos.x) + "," +
                       std::to_string(param.endPos.y) + " is not on the board; the drag page closes");
        // With m_listening off, a further Update returns at once and cannot log or close again.
        StopListening();
        CloseSelf();
    }
}

void UITeachDragTowerPage::StopListening() {
    // Makes repeated calls harmless: opening, giving up and hiding all come through here.
    if (!m_listening) return;
    m_listening = false;
    EventModule::RemoveListener<E_GameEvent::TeachSuccess>(m_success);
    EventModule::RemoveListener<E_GameEvent::TeachFail>(m_fail);
}

void UITeachDragTowerPage::OnHide() {
    // A hidden page must neither react to drops nor have its start marker placed by a late search
    // result.
    StopListening();
    if (m_search) StopCoroutine(m_search);
    m_search = {};
}

// Has to run before a page is created from these type names.
void TeachPages::RegisterComponents() {
    engine::RegisterComponentType<UITouchListener>("UITouchListener");
    engine::RegisterComponentType<UITeachMaskPage>("UITeachMaskPage");
    engine::RegisterComponentType<UITeachTipsPage>("UITeachTipsPage");
    engine::RegisterComponentType<UITeachDragTowerPage>("UITeachDragTowerPage");
}
