// The three-for-one draw: between waves the player is offered three distinct
// cards. A card level is drawn by the level weights, then a card of that level
// among those still allowed (each card type may be taken a limited number of
// times per battle mode, and four cards are only offered in certain
// situations), until the offer holds three distinct cards. The system also
// keeps the redraw and take-all counters that the pick page shows and spends,
// and watches the battle (player lives, towers that can still grow, the waves
// that show a draw) for the situational cards. A battle system on the battle
// game mode, reached through Instance while the mode lives.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/units/BattleSys_Unit.h"
#include "config/records/Enums.h"

namespace cfg {
class GachaCardConfig;
}
class BattleActor;

// A draw that designer data makes impossible (no weight row in the quality
// range, or no offer after 101 attempts). It ends the caller's operation.
class GachaDrawError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BattleSys_Gacha : public BattleSystemBase<BattleSys_Gacha> {
public:
    static constexpr int kOfferSize = 3;
    static constexpr int kMaxFailures = 101;

    BattleSys_Gacha() = default;
    BattleSys_Gacha(const BattleSys_Gacha& o) : BattleSystemBase<BattleSys_Gacha>(o) {}

    std::map<cfg::E_GachaCardType, int> m_GachaCardTypeCountMap;
    std::map<int, std::vector<const cfg::GachaCardConfig*>> m_LevelMap;
    std::vector<const cfg::GachaCardConfig*> m_CurGachaCards;
    int RefreshMaxCount = 10, RefreshCount = 10;
    int GetAllMaxCount = 3, GetAllCount = 3;
    int upTowerCount = 0;
    std::vector<int> beforeWaveIndex;
    std::vector<int> afterWaveIndex;

    int PlayerHistoryLiveMaxNumber() const { return playerHistoryLiveMaxNumber; }
    // Keeps the larger of the old and the new value.
    void SetPlayerHistoryLiveMaxNumber(int value) { playerHistoryLiveMaxNumber = std::max(playerHistoryLiveMaxNumber, value); }

    // A new offer of three distinct cards whose levels lie in [minQuality,
    // maxQuality]; the same list object every call. Throws GachaDrawError.
    const std::vector<const cfg::GachaCardConfig*>& GetGachaCard(int minQuality, int maxQuality);
    // One weighted level; throws GachaDrawError when no weight row lies in range.
    static int GetLevel(int minQuality, int maxQuality);
    // The level that the draw `r` (in [0, total of the candidates' weights))
    // chooses; throws like GetLevel. The sum of the candidates' weights goes to `total`.
    static int LevelForDraw(int minQuality, int maxQuality, int r, int* total = nullptr);
    // A uniformly random allowed card of the list, or none.
    const cfg::GachaCardConfig* RandomGachaCard(const std::vector<const cfg::GachaCardConfig*>& cards) const;
    // Whether a card may be offered now (use limit, situational rule, and a
    // crystal price the battle can pay).
    bool Allowed(const cfg::GachaCardConfig& card) const;
    // The crystals that taking the card with this buff charges (a card that
    // grants another pick for crystals); bound by the battle flow, which knows
    // the buff behaviours. Unset: no card has a price.
    static inline std::function<int(const std::string& buffId)> crystalPrice;

    void InitTableConfig();
    void InitData();

    // ---- handlers ----
    void OnJumpToLevel(int levelID);
    void OnAddGachaCardTypeCount(cfg::E_GachaCardType cardType);
    void OnWaveStart(int passID, int waveIndex);
    void OnCreateTower(BattleActor* unit);
    void OnReleaseTower(BattleActor* unit);
    void OnPlayerLiveNumber(int live);

    void OnIniting() override;
    void OnRelease() override;

private:
    void Subscribe(bool on);
    int playerHistoryLiveMaxNumber = 0;
    mutable std::set<std::string> m_typelessReported;  // cards without a type row, logged once
    bool m_subscribed = false;
};
