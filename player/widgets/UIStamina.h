// Stamina: the ledger item of type Stamina, spent to start a level, refilled
// over time up to StaminaMax and by a rewarded advertisement.
//
// StaminaClock is the one regeneration clock; every active UIStamina shows it
// and drives it (at most one step per frame, however many widgets are
// active). The first widget to become active catches up the time the clock
// was stopped (the game closed, no widget shown) from the two values of the
// main save record; the last to become inactive stores them and writes the
// record. A clock set back counts as no time passed, so it never lowers the
// stock; a stock above the maximum is never lowered by regeneration.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Image;
class Text;
}
class UITweenButton;

class StaminaClock {
public:
    static constexpr float REFRESH_INTERVAL = 1.0f;
    static constexpr const char* kReason = "spontaneous_recovery";

    // The ledger count of item type Stamina.
    static int Stamina();
    // The stock becomes V clamped to 0 .. max(StaminaMax, current); the
    // difference goes through the ledger (even when it is 0).
    static void SetStamina(int value);
    static float NextRecoverStaminaTime() { return s_nextRecoverStaminaTime; }
    // Below 0: the countdown restarts at RecoveryStaminaInterval and one step
    // of RecoveryStaminaNumber is added.
    static void SetNextRecoverStaminaTime(float value);
    static float NextRefreshDisplay() { return s_nextRefreshDisplay; }
    // One frame of `delta` scaled seconds; a second call in the same frame does nothing.
    static void Tick(float delta);
    // Catches up the time since the saved timestamp (local milliseconds).
    static void CatchUp(int64_t nowMs);
    // Stores the timestamp and the countdown in the main save record and writes it.
    static void SaveClock(int64_t nowMs);

    // Widget activation (the first catches up, the last saves).
    static void Activate();
    static void Deactivate();
    static int ActiveWidgets() { return s_active; }

    // Whether the regeneration settings can be used: positive interval and
    // number, a maximum of 0 or more; else `error` names the bad field.
    static bool SettingsValid(std::string* error = nullptr);
    // Checks the settings when the tables have loaded (logged once per load).
    static void OnDataTableLoaded();

    static void ResetForTests();

private:
    static inline float s_nextRecoverStaminaTime = 0.0f;
    static inline float s_nextRefreshDisplay = 0.0f;
    static inline int s_active = 0;
    static inline int64_t s_lastTickFrame = -1;
    static inline int s_stamina = 0;  // the last stock computed (display only)
};

class UIStamina : public engine::Component {
public:
    engine::Text* timeTextUGUI = nullptr;  // child "TimeText" unless set
    UITweenButton* adBtn = nullptr;        // child "AdBtn" unless set
    int stamina = 0;

    // The one way to spend stamina: false (tip "TL_001", nothing spent) when
    // the stock is below `value`, else spent through the ledger under `log`.
    static bool TryConsume(int value, const std::string& log);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // The advertisement offer: a confirm page, then a rewarded advertisement
    // that adds SeeADGetStaminaNumber (not clamped) and broadcasts BuyPower.
    void OnClickAd();
    // Credits one watched advertisement.
    static void GrantAdStamina();

private:
    void Refresh();
    bool m_enabled = false;
};
