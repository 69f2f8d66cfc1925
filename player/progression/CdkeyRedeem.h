// Gift codes: a code that is a row of TblCdkeyConfig grants the row's
// rewards once ever (Once) or once a day (DailyOnce); the player record
// remembers the codes taken. A text that is no row is offered to the
// developer console. The record of the code and the granted items are
// saved in one transaction.
#pragma once

#include <functional>
#include <string>

class CdkeyNeighbours {
public:
    // The developer console's code check and entry (GMRuntime.CheckCDKEY /
    // GM_CDKEY), bound by the console when it is installed; unset, there is
    // no console and no text activates one. The floating tips (UITipsModule.ShowDictTips)
    // are bound by the game (PlayerPages::Install); unset, they go nowhere.
    // The last tip is kept.
    std::function<bool(const std::string&)> checkConsoleCode;
    std::function<void(const std::string&)> setConsoleCode;
    std::function<void(const std::string& key, float seconds)> showDictTips;

    static CdkeyNeighbours& Get() {
        static CdkeyNeighbours n;
        return n;
    }
    static void Reset() { Get() = CdkeyNeighbours{}; }
};

enum class CdkeyResult {
    Granted,         // rewards granted and the popup requested; the page closes
    AlreadyTaken,    // "UI_1017" (daily) or "UI_1018" (once); the page closes
    NothingToTake,   // a row of take type None; the page closes
    ConsoleActivated,// "active gm success"; the page closes
    NotFound,        // "UI_1016"; the page stays open
    NotLoaded,       // the player record is not loaded; nothing changes, the page stays
};

// The gift-code page (UI_CdkeyPage, 21400) without its widgets.
class CdkeyPageModel {
public:
    static constexpr int kPageType = 21400;

    // Opening: a non-empty argument goes into the input; otherwise the
    // input keeps its text.
    void OnOpen(const std::string& arge) {
        if (!arge.empty()) input = arge;
    }
    // The confirm button: redeems the input exactly as typed.
    CdkeyResult OnConfirmBtnClick();

    static CdkeyResult Redeem(const std::string& code, std::string* tipKey = nullptr);

    std::string input;
    std::string lastTip;
    bool closed = false;
};
