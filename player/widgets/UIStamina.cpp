/*
 * Regenerates stamina over time and shows the countdown, with one static clock shared by all
 * stamina widgets. The first widget enabled makes the clock catch up on the time since the last
 * save, and the last one disabled saves it. In between every widget ticks the clock each frame,
 * but only the first call in a frame counts. The account ledger holds the stamina itself, so
 * spending and ad rewards go straight there and the widgets read it back on their next refresh.
 */
#include "player/widgets/UIStamina.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "foundation/LogSystem.h"
#include "foundation/TimeUtil.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/AdsDoor.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/PageLookup.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "player/ledger/AccountUtil.h"
#include "player/save/SaveDataModule.h"

namespace {
const cfg::Tables* Tables() { return DataTableModule::Tables(); }

struct Settings {
    int max = 0, interval = 0, number = 0, adNumber = 0;
};
// The regeneration settings, or nothing when the tables are missing or unusable.
bool ReadSettings(Settings& s) {
    const cfg::Tables* t = Tables();
    // Success means interval and number are above zero, which the division by them in CatchUp
    // relies on. On failure the caller's settings are not touched.
    if (!t || !StaminaClock::SettingsValid()) return false;
    s.max = t->TblGlobal.StaminaMax();
    s.interval = t->TblGlobal.RecoveryStaminaInterval();
    s.number = t->TblGlobal.RecoveryStaminaNumber();
    s.adNumber = t->TblGlobal.SeeADGetStaminaNumber();
    return true;
}

template <class T>
T* FindChild(engine::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}
}  // namespace

int StaminaClock::Stamina() { return AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Stamina); }

void StaminaClock::SetStamina(int value) {
    const cfg::Tables* t = Tables();
    const int current = Stamina();
    // The limit is the larger of the maximum and the present stock, so regeneration never takes
    // away a surplus. With a maximum of 30, a stock of 29 plus 5 ends at 30, while a stock of 50
    // plus 5 stays at 50. Without tables the stock can only fall.
    const int upper = std::max(t ? t->TblGlobal.StaminaMax() : current, current);
    const int stock = value < 0 ? 0 : std::min(value, upper);
    s_stamina = stock;
    // The ledger is given the difference, not the new total.
    AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Stamina, stock - current, kReason, false);
}

// Stores the countdown and, once it drops below zero, starts a new interval and adds one portion,
// however far below it is. Exactly 0 does not trigger yet. With unusable settings the negative
// value stays and nothing is added.
void StaminaClock::SetNextRecoverStaminaTime(float value) {
    s_nextRecoverStaminaTime = value;
    if (value >= 0.0f) return;
    Settings s;
    if (!ReadSettings(s)) return;
    s_nextRecoverStaminaTime = static_cast<float>(s.interval);
    SetStamina(Stamina() + s.number);
}

void StaminaClock::Tick(float delta) {
    const int64_t frame = engine::Time::frameCount();
    // With several widgets enabled, each calls this every frame; without the check the countdown
    // would run that many times too fast.
    if (frame == s_lastTickFrame) return;
    s_lastTickFrame = frame;
    s_nextRefreshDisplay -= delta;
    if (s_nextRefreshDisplay >= 0.0f) return;
    s_nextRefreshDisplay = REFRESH_INTERVAL;
    // Takes off one second each time the display timer runs out, at most once per frame.
    SetNextRecoverStaminaTime(s_nextRecoverStaminaTime - 1.0f);
}

// Credits the time away in whole intervals and keeps the rest in the countdown. With an interval
// of 300, a saved countdown of 100 and 250 seconds away, passed is 450, which gives one step and
// leaves 150 to wait.
void StaminaClock::CatchUp(int64_t nowMs) {
    Settings s;
    GameSaveData* game = SaveDataModule::GameSave();
    if (!game || !ReadSettings(s)) return;
    double elapsed = static_cast<double>(nowMs - game->lastUpdateStaminaTime) / 1000.0;
    if (!(elapsed > 0.0)) elapsed = 0.0;  // a clock set back: no time passed
    // The time needed to fill from zero. A longer absence could add nothing more, and the bound
    // keeps the step count small enough for an int.
    const double cap = static_cast<double>(s.max) / s.number * s.interval;
    elapsed = std::min(elapsed, cap);
    // Counts from the start of the interval that was running at the save, so the part already
    // waited is included.
    const float passed = static_cast<float>(elapsed) + static_cast<float>(s.interval) - game->nextRecoverStaminaTime;
    const int steps = static_cast<int>(passed / static_cast<float>(s.interval));
    s_stamina = 0;
    SetStamina(Stamina() + steps * s.number);
    SetNextRecoverStaminaTime(static_cast<float>(steps) * s.interval - passed + s.interval);
}

// The timestamp and the countdown belong together, as CatchUp needs both to work out the time
// away.
void StaminaClock::SaveClock(int64_t nowMs) {
    if (!SaveDataModule::Instance()) return;
    GameSaveData* game = SaveDataModule::GameSave();
    if (!game) return;
    game->lastUpdateStaminaTime = nowMs;
    game->nextRecoverStaminaTime = s_nextRecoverStaminaTime;
    SaveDataModule::Instance()->gameStrategy.SaveData();
}

void StaminaClock::Activate() {
    if (s_active++ == 0) CatchUp(Quarn::DataTimeUtil::GetTimeStamp());
}

void StaminaClock::Deactivate() {
    // A surplus call must not push the count below zero, or the next Activate would not catch up.
    if (s_active == 0) return;
    if (--s_active == 0) SaveClock(Quarn::DataTimeUtil::GetTimeStamp());
}

// Names the first unusable setting in the error text. Missing tables also give false but leave the
// text alone, and a maximum of 0 is accepted.
bool StaminaClock::SettingsValid(std::string* error) {
    const cfg::Tables* t = Tables();
    if (!t) return false;
    const auto& g = t->TblGlobal;
    const char* bad = g.RecoveryStaminaInterval() <= 0 ? "RecoveryStaminaInterval"
                      : g.RecoveryStaminaNumber() <= 0 ? "RecoveryStaminaNumber"
                      : g.StaminaMax() < 0             ? "StaminaMax"
                                                       : nullptr;
    if (bad && error) *error = std::string("tbl_tblglobal: ") + bad + " must be positive; stamina does not regenerate";
    return bad == nullptr;
}

void StaminaClock::OnDataTableLoaded() {
    std::string error;
    if (Tables() && !SettingsValid(&error)) LogUtil::Error(error);
}

void StaminaClock::ResetForTests() {
    s_nextRecoverStaminaTime = 0.0f;
    s_nextRefreshDisplay = 0.0f;
    s_active = 0;
    // No real frame has this number, so the first Tick after a reset always counts.
    s_lastTickFrame = -1;
    s_stamina = 0;
}

// Spends all or nothing: a stock of 5 pays a price of 5 and ends at 0, while a price of 6 shows a
// tip and takes nothing. The countdown is not affected.
bool UIStamina::TryConsume(int value, const std::string& log) {
    if (StaminaClock::Stamina() < value) {
        UITipsModule::ShowDictTips("TL_001", 3.0f);
        return false;
    }
    AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Stamina, -value, log, false);
    return true;
}

void UIStamina::Awake() {
    if (!timeTextUGUI) timeTextUGUI = FindChild<engine::Text>(gameObject(), "TimeText");
    if (!adBtn) adBtn = FindChild<UITweenButton>(gameObject(), "AdBtn");
    if (adBtn) {
        adBtn->onClick().RemoveAllListeners();
        adBtn->onClick().AddListener([this] { OnClickAd(); });
    }
}

void UIStamina::OnEnable() {
    // Each widget counts once in the clock's number of active users, so a repeated enable or
    // disable cannot upset the balance.
    if (m_enabled) return;
    m_enabled = true;
    StaminaClock::Activate();
    // Comes after Activate so that the first text already includes the stamina gained while away.
    Refresh();
}

void UIStamina::OnDisable() {
    if (!m_enabled) return;
    m_enabled = false;
    StaminaClock::Deactivate();
}

void UIStamina::Update() {
    StaminaClock::Tick(engine::Time::deltaTime());
    Refresh();
}

void UIStamina::Refresh() {
    stamina = StaminaClock::Stamina();
    if (!timeTextUGUI) return;
    const float countdown = StaminaClock::NextRecoverStaminaTime();
    // The countdown is in seconds and the formatter is given milliseconds, so 90 becomes 90000.
    timeTextUGUI->SetText(Quarn::DataTimeUtil::FormatTime(static_cast<int64_t>(countdown * 1000.0f)));
    const cfg::Tables* t = Tables();
    // At or above the maximum there is nothing to wait for, so the text is hidden; the same
    // happens without tables.
    const bool below = t && stamina < t->TblGlobal.StaminaMax();
    if (timeTextUGUI->gameObject()->activeSelf() != below) timeTextUGUI->gameObject()->SetActive(below);
}

void UIStamina::GrantAdStamina() {
    Quarn::Analytics::AnalyticsDoor::Get().SendTelvaneVideoEvent("strength");
    const cfg::Tables* t = Tables();
    const int amount = t ? t->TblGlobal.SeeADGetStaminaNumber() : 0;
    // Bypasses SetStamina and its limit, so an ad can lift the stock above the maximum: 30 of 30
    // plus 5 gives 35, which regeneration then leaves alone.
    AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Stamina, amount, StaminaClock::kReason, false);
    EventModule::BroadCast<E_GameEvent::BuyPower>();
}

void UIStamina::OnClickAd() {
    const cfg::Tables* t = Tables();
    UICommonConfirmPage::InitParam p;
    p.title = LanguageUtil::GetText("TL_Title");
    p.text = LanguageUtil::GetFormatText("TL_Text", t ? t->TblGlobal.SeeADGetStaminaNumber() : 0);
    p.textConfirm = LanguageUtil::GetText("TL_OKText");
    p.textCancel = LanguageUtil::GetText("TL_Cancel");
    p.showConfirmAD = true;
    // None of these callbacks captures the widget, so they still work if it is destroyed while the
    // dialog or the ad is open. The dialog closes before the ad starts, and stamina is granted
    // only when the ad reports success.
    p.onConfirm = [] {
        if (UIModule* ui = UIModule::Instance()) ui->ClosePage(E_UIPageType::UI_CommonSystemConfirmPage, false);
        Quarn::AdsDoor::OpenAds(Quarn::AdPlacements::AddStamina, [](bool ok) {
            if (ok) GrantAdStamina();
        });
    };
    p.onCancel = [] {
        if (UIModule* ui = UIModule::Instance()) ui->ClosePage(E_UIPageType::UI_CommonSystemConfirmPage, false);
    };
    if (UIModule* ui = UIModule::Instance())
        ui->OpenPage<UICommonConfirmPage::InitParam>(E_UIPageType::UI_CommonSystemConfirmPage, true, p).Forget();
}
