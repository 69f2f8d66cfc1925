// Settling a finished battle: the stars from the lives left, the level's three
// chapter boxes, the rewards scaled by the waves reached, the next level
// unlocked and the records, all written into the game and level saves before
// the settlement page opens.
//
// The rewards wait in SettlementRewards until the page shows them; whatever
// happens first of the page's show step, its close, its destruction, the end
// of the battle mode or the game's quit credits them, once, through the item
// ledger (which saves at once). They are never lost and never doubled.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "player/ledger/ItemData.h"
#include "player/save/GameSaveData.h"
#include "player/save/SaveRecords.h"

namespace cfg {
class PassConfig;
}

// The settlement page's open argument.
struct SettlementPageArgs {
    int PassID = 0;
    int WaveId = 0;  // waves reached: the battle's wave index + 1
    bool IsWin = false;
    std::vector<ItemData> Rewards;
    int MaxWave = 0;
    int Stars = 0;  // the stars of this result (shown on a victory)
    // The settlement's hold of these rewards (SettlementRewards); 0 when the
    // page is opened without a settlement, and then it holds its own.
    int RewardsHold = 0;
    bool operator==(const SettlementPageArgs&) const = default;
};

namespace Settlement {

// 3 with full lives (or more), 2 from half of them, else 1.
int Stars(int lives, int fullLives);
// The chapter boxes of level L after a victory with `stars`: ids 3L-2..3L,
// CanReward for the first `stars` of them, None for the rest.
std::array<std::pair<int32_t, E_LvRewardType>, 3> ChapterBoxes(int level, int stars);
// Draws the items of a drop id for a count (the drop table).
using DropDraw = std::function<std::vector<ItemData>(const std::string& dropId, int count)>;
// "IN00001" coins and "IN00006" gems times the waves reached, each drop with
// its count times the waves reached, one "IT00011" for winning level 1, and
// on a win "IN00004" experience as many as the coins.
std::vector<ItemData> Rewards(const cfg::PassConfig& pass, int wavesReached, bool win, int level, const DropDraw& drop);

// Everything the result writes into the saves (not the item ledger).
struct Outcome {
    int stars = 0;
    bool unlockedNext = false;
};
// `waveIndex` is the battle's wave index (waves reached - 1); passCount the
// number of TblPass rows.
Outcome ApplyResult(GameSaveData& game, LevelSaveData* levels, bool win, int waveIndex, int lives, int fullLives,
                    int passCount);

}  // namespace Settlement

// The rewards of the settlement in progress, credited exactly once.
class SettlementRewards {
public:
    // Credits one reward; the game's door is the item ledger.
    using Credit = std::function<void(const ItemData&, const std::string& reason)>;
    static void SetCreditForTests(Credit credit);

    // Holds the rewards of a new settlement and names the hold (never 0);
    // rewards of an earlier settlement still waiting are credited first.
    static int Hold(std::vector<ItemData> rewards);
    // The page's hold: the settlement's hold `id` while it waits, 0 when it
    // was credited already, and for a page opened without a settlement
    // (`id` 0) a new hold of its own `rewards`.
    static int Adopt(int id, std::vector<ItemData> rewards);
    // Credits the hold `id` (reason "level_settle") when it still waits;
    // false otherwise.
    static bool CreditHold(int id);
    // Credits what waits (reason "level_settle") and forgets it; false when
    // nothing waited.
    static bool CreditPending();
    // Credits one amount more through the same door (the doubling).
    static void CreditExtra(const ItemData& item, const std::string& reason);
    static bool HasPending() { return s_pendingHold != 0; }
    static int PendingHold() { return s_pendingHold; }
    static const std::vector<ItemData>& Pending() { return s_pending; }
    static void ResetForTests();

private:
    static inline std::vector<ItemData> s_pending;
    static inline int s_pendingHold = 0;  // 0: nothing waits
    static inline int s_lastHold = 0;
    static inline Credit s_credit;
};
