// What the save documents call of the libraries above the player data, as
// hooks those libraries install: the online-rewards steps by the meta-game's
// online rewards (MetaOnline::Install, from MetaDaily::Install), the floating
// tips by the player pages (PlayerPages::Install). The device language has a
// default from the process locale; only tests install their own.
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
