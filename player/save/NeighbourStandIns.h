// What the save documents need of neighbours that are not built yet, in one
// place. STAND-IN for:
//  - the device language: PlayerHooks, with a quiet default;
//  - the online-rewards button's two static steps (BtnOnlineRewards.Init and
//    .BeforeSave of the meta-game): OnlineRewardsClock, which the meta-game
//    replaces by setting the hooks.
// When those land, these read them and nothing else in the save library changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GameSaveData;

struct PlayerHooks {
    // The device's language number (SystemLanguage); empty: from the locale.
    std::function<int()> deviceLanguage;
    // Online-rewards button steps; empty: OnlineRewardsClock.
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

// The online time carried between starts: at load the start of this run and
// the carried-over time are taken; before each save the total (at most 30
// minutes) is stored back.
class OnlineRewardsClock {
public:
    static constexpr int64_t kMaxOnlineMs = 1800000;
    static void Init(GameSaveData& game);
    static void BeforeSave(GameSaveData& game);
    static void Reset() { s_startStamp = 0, s_carried = 0; }

private:
    static inline int64_t s_startStamp = 0;
    static inline int64_t s_carried = 0;
};

// The device language from the process locale (LC_ALL, LC_MESSAGES, LANG):
// zh_CN/zh_SG ChineseSimplified 40, zh_TW/zh_HK/zh_MO ChineseTraditional 41,
// other zh Chinese 6, en English 10, a few others by name, else English.
int DeviceLanguageFromLocale();
