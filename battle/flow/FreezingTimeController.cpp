/*
 * Runs one freeze at a time from button press to last tick. Create puts the controller on the
 * button and the view on a separate panel, then links them through weak references, which are
 * tested before use because either object may go first. A click pays with an item or an
 * advertisement and ends in UseSkill, which fills the countdown and announces the freeze. Update
 * feeds Tick, which drains the countdown, redraws the panel and the mask, and announces the end at
 * zero. The freezingTime flag ties these together: it decides whether Tick draws and whether
 * OnDestroy still owes the closing broadcast.
 */
#include "battle/flow/FreezingTimeController.h"

#include "battle/flow/ToolButton.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/AudioUtil.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIButtons.h"
#include "battle/board/BoardDrag.h"
#include "player/ledger/AccountUtil.h"
#include "framework/core/AnalyticsDoor.h"

using namespace engine;

namespace {

using toolbutton::Caption;
using toolbutton::ToolRect;

// Makes a quarter-second scale clip from two keys. The last key sits at the clip's length, so a
// change to one needs the same change to the other.
AnimationClip PanelClip(const char* name, float from, float to) {
    AnimationClip c;
    c.name = name;
    c.length = 0.25f;
    ClipCurve s;
    s.property = "localScale";
    s.keys = {{0.0f, from}, {0.25f, to}};
    s.interpolation = ClipCurve::Interpolation::Smooth;
    c.curves.push_back(s);
    return c;
}

}  // namespace

// ---------------------------------------------------------------- view

void FreezingTimeView::Show() {
    // The panel is made active before its clip is played, since the animation component sits on
    // this same object.
    gameObject()->SetActive(true);
    if (GameObject* w = WaveObj.Get()) w->SetActive(false);
    if (ClipAnimation* a = FreetimeAnim.Get()) a->Play("freetime_open");
}

// Also brings the wave display back, so exactly one of the two is active after either Show or
// Hide.
void FreezingTimeView::Hide() {
    gameObject()->SetActive(false);
    if (GameObject* w = WaveObj.Get()) w->SetActive(true);
}

void FreezingTimeView::Refresh(float progress, float seconds) {
    if (Image* p = progressImage.Get()) p->SetFillAmount(progress);
    if (Text* t = timeText.Get()) t->SetText(FormatSeconds(seconds));
}

void FreezingTimeView::CloseFreeTimeTip() {
    if (ClipAnimation* a = FreetimeAnim.Get()) a->Play("freetime_close");
}

// Reads the flag that Show and Hide set on the panel, so no separate state has to be kept in step.
bool FreezingTimeView::Shown() const { return gameObject()->activeSelf(); }

std::string FreezingTimeView::FormatSeconds(float seconds) {
    char buf[32];
    // One decimal, rounded: 3.14 gives "3.1S" and 9.96 gives "10.0S". snprintf cuts a text too
    // long for the buffer instead of writing past it.
    std::snprintf(buf, sizeof buf, "%.1fS", static_cast<double>(seconds));
    return buf;
}

// ---------------------------------------------------------------- controller

FreezingTimeController* FreezingTimeController::Create(GameObject* parent, Vector2 pos, Vector2 panelPos,
                                                       GameObject* waveObj, float seconds) {
    RectTransform* btn = ToolRect("FreezingTimeBtn", parent, {0, 0}, {130, 110}, pos);
    Image* back = btn->gameObject()->AddComponent<Image>();
    back->SetColor(Color::FromBytes(60, 130, 200));
    Caption(btn->gameObject(), "Glyph", {70, 64}, {0, 12}, 44, Color::FromBytes(225, 245, 255), "冰");
    UILanguageLabel::Bind(Caption(btn->gameObject(), "Name", {130, 34}, {0, -36}, 24, Color::white(), "")->gameObject(),
                          "Battle_Freeze");
    // The mask over the button: its fill shows the time left.
    Image* mask = ToolRect("Mask", btn->gameObject(), {0.5f, 0.5f}, {130, 110}, {0, 0})->gameObject()->AddComponent<Image>();
    mask->SetColor(Color{0.0f, 0.0f, 0.0f, 0.55f});
    mask->type = Image::Type::Filled;
    mask->fillMethod = FillMethod::Radial360;
    mask->raycastTarget = false;
    mask->gameObject()->SetActive(false);
    const toolbutton::Badges badges = toolbutton::AddBadges(btn->gameObject(), "Count");
    auto* button = btn->gameObject()->AddComponent<UITweenButton>();

    // The countdown panel where the wave display stands.
    RectTransform* panel = ToolRect("FreezingTimeView", parent, {0.5f, 1}, {620, 90}, panelPos);
    panel->gameObject()->AddComponent<Image>()->SetColor(Color{0.10f, 0.30f, 0.50f, 0.85f});
    panel->gameObject()->GetComponent<Image>()->raycastTarget = false;
    UILanguageLabel::Bind(
        Caption(panel->gameObject(), "Title", {300, 50}, {-140, 14}, 34, Color::FromBytes(200, 240, 255), "")->gameObject(),
        "Battle_Frozen");
    Text* time = Caption(panel->gameObject(), "Time", {200, 50}, {190, 14}, 36, Color::white(), "");
    RectTransform* barBack = ToolRect("Progress", panel->gameObject(), {0.5f, 0.5f}, {560, 16}, {0, -26});
    barBack->gameObject()->AddComponent<Image>()->SetColor(Color{0.05f, 0.1f, 0.2f, 1});
    Image* fill = ToolRect("Fill", barBack->gameObject(), {0.5f, 0.5f}, {560, 16}, {0, 0})->gameObject()->AddComponent<Image>();
    fill->SetColor(Color::FromBytes(150, 220, 255));
    fill->type = Image::Type::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    auto* anim = panel->gameObject()->AddComponent<ClipAnimation>();
    // These names must match the strings the view passes to Play. Opening grows the panel from 0.6
    // to full scale and closing runs the same range backwards.
    anim->AddClip(PanelClip("freetime_open", 0.6f, 1.0f));
    anim->AddClip(PanelClip("freetime_close", 1.0f, 0.6f));
    auto* v = panel->gameObject()->AddComponent<FreezingTimeView>();
    v->progressImage = fill;
    v->timeText = time;
    v->WaveObj = waveObj;
    v->FreetimeAnim = anim;

    auto* c = btn->gameObject()->AddComponent<FreezingTimeController>();
    // Start and the click handler work through these references, so they have to be filled in
    // before Start runs.
    c->freezingTimeBtn = button;
    c->view = v;
    c->MaskImage = mask;
    c->AdsTip = badges.ad;
    c->CountObj = badges.count;
    c->CountText = badges.countText;
    c->SetTotalFreezingTime(seconds);
    return c;
}

float FreezingTimeController::FreezingTimePercent() const {
    // Guards the division and gives an exact 0 that Tick can compare against. With a total of 10
    // and 2.5 seconds left the result is 0.25.
    if (curFreezingTime == 0.0f || totalFreezingTime == 0.0f) return 0.0f;
    return curFreezingTime / totalFreezingTime;
}

// Reads the stock afresh from the account, and so also restores the badges that UseSkill hid.
void FreezingTimeController::RefreshCount() {
    toolbutton::ShowStock(CountText.Get(), CountObj.Get(), AdsTip.Get(), AccountUtil::GetAccountItemCountById(kItemId));
}

void FreezingTimeController::Start() {
    // m_bound, not the handle, records whether a listener is attached, so a second Start does not
    // add another one.
    if (UITweenButton* b = freezingTimeBtn.Get(); b && !m_bound) {
        m_click = b->onClick().AddListener([this] { OnClickFreezingTimeBtn(); });
        m_bound = true;
    }
    if (FreezingTimeView* v = view.Get()) v->Hide();
    RefreshCount();
}

void FreezingTimeController::OnDestroy() {
    // The listener captures this object, so it must be taken off the button before the controller
    // goes.
    if (UITweenButton* b = freezingTimeBtn.Get(); b && m_bound) b->onClick().RemoveListener(m_click);
    m_bound = false;
    // A freeze still running when the battle screen goes must not hold the
    // monsters of the next battle.
    if (freezingTime) {
        // The flag falls before the broadcast, so a listener that asks FreezingTime() gets the new
        // state.
        freezingTime = false;
        EventModule::BroadCast<E_GameEvent::FreezingTime>(false);
    }
}

void FreezingTimeController::OnClickFreezingTimeBtn() {
    // An owned item is spent first; the advertisement is the fallback at zero stock. Without an
    // advertisement opener the click does nothing.
    if (AccountUtil::GetAccountItemCountById(kItemId) >= 1) {
        AccountUtil::ModifyAccountItemCount(kItemId, -1, "battle_use");
        UseSkill();
        return;
    }
    auto& ads = DragNeighbours::Get().openAds;
    if (!ads) return;
    // The result may arrive after this controller is destroyed, so the callback holds a weak
    // reference and drops the result if the target is gone.
    WeakRef<FreezingTimeController> self(this);
    ads("freezing_time", "Freeze", [self](bool ok) {
        if (FreezingTimeController* c = self.Get()) c->OnADCompleted(ok);
    });
}

void FreezingTimeController::OnADCompleted(bool success) {
    // An advertisement that did not succeed grants nothing and leaves the countdown untouched.
    if (!success) return;
    // The publisher's video event carries the mines' value, as shipped.
    Quarn::Analytics::AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::AdsDragMines);
    UseSkill();
}

void FreezingTimeController::UseSkill() {
    // Using the skill during a freeze sets the countdown back to the full total and does not add
    // to it: with 4 of 10 seconds left it becomes 10, not 14. State is set before the broadcast so
    // that listeners see a freeze already running.
    freezingTime = true;
    SetCurFreezingTime(totalFreezingTime);
    EventModule::BroadCast<E_GameEvent::FreezingTime>(true);
    if (FreezingTimeView* v = view.Get()) v->Show();
    // Both badges stay hidden for the length of the freeze; RefreshCount at its end decides which
    // to show.
    if (GameObject* o = CountObj.Get()) o->SetActive(false);
    if (GameObject* a = AdsTip.Get()) a->SetActive(false);
    if (Image* m = MaskImage.Get()) m->gameObject()->SetActive(true);
    AudioUtil::PlayOneShot("SFX_Ice", 0.15f);
}

void FreezingTimeController::Update() { Tick(Time::deltaTime()); }

void FreezingTimeController::Tick(float scaledDelta) {
    // Leaving before the subtraction is what holds the countdown during a pause.
    if (World* w = World::Current(); w && w->IsPause()) return;
    // The setter clamps at 0, so a frame longer than the time left lands exactly on 0: 0.01 minus
    // 0.016 becomes 0. The equality test below depends on this.
    SetCurFreezingTime(curFreezingTime - scaledDelta);
    if (!freezingTime) return;
    // Drawn before the end test, so the last refresh shows an empty bar and "0.0S".
    if (FreezingTimeView* v = view.Get()) v->Refresh(FreezingTimePercent(), curFreezingTime);
    // A total of 0 also gives 0 here, so such a freeze ends on its first unpaused tick.
    if (FreezingTimePercent() == 0.0f) {
        freezingTime = false;
        EventModule::BroadCast<E_GameEvent::FreezingTime>(false);
        if (FreezingTimeView* v = view.Get()) {
            v->Hide();
            v->CloseFreeTimeTip();
        }
        if (Image* m = MaskImage.Get()) m->gameObject()->SetActive(false);
        RefreshCount();
    }
    // Runs on the ending tick too, which leaves the mask at fill 0 when it is switched off.
    if (Image* m = MaskImage.Get()) m->SetFillAmount(FreezingTimePercent());
}
