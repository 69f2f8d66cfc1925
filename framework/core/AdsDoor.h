// The door through which the libraries below the advertisement facade open
// rewarded and interstitial advertisements (revive, doubled settlement
// rewards and the battle's other placements), with the game's placements.
// The services library opens it at start-up with AdsUtils; while it is closed
// OpenAds gives up at once (no callback, as the facade does without its
// configuration) and ShowInsertAD does nothing. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace Quarn {

// A rewarded placement: its analytics event name and the placement handed to
// the adapter (empty: the channel's first rewarded unit).
struct AdPlacement {
    std::string eventName;
    std::string adsID;
};

namespace AdPlacements {
inline const AdPlacement Revive{"ads_revive", "ReviveAd"};
inline const AdPlacement SettlementDouble{"settlement_double", "DoubleRewards"};
inline const AdPlacement CrystalGet{"ads_crystal_get", "DiamondinGame"};
inline const AdPlacement FreezingTime{"freezing_time", "Freeze"};
inline const AdPlacement MinesGet{"ads_mines_get", "Boom"};
inline const AdPlacement ClickBuyMines{"ads_click_buy_mines_number", "Boom"};
inline const AdPlacement Tower{"ads_tower", "TowerGame"};
inline const AdPlacement Obstacle{"ads_obstacle", "PackinGame"};
inline const AdPlacement GachaRefresh{"gacha_refresh", "UpgradeRefresh"};
inline const AdPlacement GachaGetAll{"gacha_get_all", "UpgradeAll"};
inline const AdPlacement IdleDouble{"idle_double", "OnlineRewards"};
inline const AdPlacement AddStamina{"add_stamina", "AddStamina"};
inline const AdPlacement RewardWall{"reward_wall", "RewardWall"};
inline const AdPlacement LevelRewardBox{"level_reward_box", "ChapterPack"};
inline const AdPlacement ShopRefresh{"ads_refresh", "StoreRefresh"};

// A hand card dragged to the board or bought by a click: "GridinGameA" ..
// "GridinGameD" for hand slots 0 .. 3, empty beyond.
AdPlacement EndDragTower(int handSlot);
AdPlacement ClickBuyTower(int handSlot);
// A shop box: "ads_box_reward_ " (a blank before the id) + the box id.
AdPlacement ShopBox(int boxId);
// A daily-shop item by its row's config id and item genre: "StoreCoin" for
// genre 1, "StoreDiamond" for genre 2, empty otherwise.
AdPlacement DailyShopItem(int configId, int shopdailyGenre);
// A task reward: "ads_task_" + the task id.
AdPlacement Task(const std::string& taskId);
}  // namespace AdPlacements

// Every operation gives up here; AdsUtils overrides them.
class IAdsService {
public:
    virtual ~IAdsService() = default;
    virtual void InitAdsUtil() {}
    // closeCallback(true) after the reward, (false) after a show failure; not
    // at all when the advertisement gives up early or fails to load.
    virtual void OpenAds(const std::string& adsEventName, const std::string& adsID,
                         std::function<void(bool)> closeCallback, const std::string& adsEventValue) {}
    virtual void ShowInsertAD() {}
};

class AdsDoor {
public:
    static IAdsService& Get();
    // Opens the door on `service` (kept, not owned); null closes it.
    static void Open(IAdsService* service);
    static bool IsOpen();

    // OpenAds on the service behind the door.
    static void OpenAds(const std::string& adsEventName, const std::string& adsID,
                        std::function<void(bool)> closeCallback, const std::string& adsEventValue = std::string()) {
        Get().OpenAds(adsEventName, adsID, std::move(closeCallback), adsEventValue);
    }
    static void ShowInsertAD() { Get().ShowInsertAD(); }
    // OpenAds for one of the placements above, with an empty event value.
    static void OpenAds(const AdPlacement& placement, std::function<void(bool)> closeCallback) {
        Get().OpenAds(placement.eventName, placement.adsID, std::move(closeCallback), std::string());
    }
};

}  // namespace Quarn
