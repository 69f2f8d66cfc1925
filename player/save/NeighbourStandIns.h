// What the save documents need of neighbours that are not built yet, in one
// place. STAND-IN for the device language: PlayerHooks, with a quiet default.
// PlayerHooks also carries the online-rewards button's two static steps
// (BtnOnlineRewards.Init and .BeforeSave, set by the meta-game's online
// rewards): the main record calls them after it loads and before each write.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GameSaveData;

struct PlayerHooks {
    // The device's language number (SystemLanguage); empty: from the locale.
    std::function<int()> deviceLanguage;
    // Online-rewards button steps, set by the online rewards; empty: the
    // stored online time is kept as it was read.
    std::function<void(GameSaveData&)> onlineRewardsInit;
    std::function<void(GameSaveData&)> onlineRewardsBeforeSave;
    // The floating tips (UITipsModule.ShowDictTips), bound by the game: a
    // language key or a plain text, shown for `seconds`; empty: no tip.
    std::function<void(const std::string& keyOrText, float seconds)> showTips;

    static PlayerHooks& Get() {
        static PlayerHooks h;
        return h;
    }
    static void Reset() { Get() = PlayerHooks{}; }
};

// The device language from the process locale (LC_ALL, LC_MESSAGES, LANG):
// zh_CN/zh_SG ChineseSimplified 40, zh_TW/zh_HK/zh_MO ChineseTraditional 41,
// other zh Chinese 6, en English 10, a few others by name, else English.
int DeviceLanguageFromLocale();
