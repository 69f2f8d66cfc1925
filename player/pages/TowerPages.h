// The logic of the tower page (UI_TowerPage 20500: carry slots, bag, swap),
// the card details page (UI_CardInfo 20501: values, piece progress, upgrade,
// fourth-merge unlocks) and the new-tower tip (UI_NewTowerTip 21300),
// without their widgets. Tips go through TowerPageNeighbours.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/records/FourthMergeConfig.h"
#include "config/records/TowerConfig.h"
#include "config/records/ValueRecords.h"
#include "player/save/SaveRecords.h"

struct TowerPageNeighbours {
    // STAND-IN for UITipsModule (ShowTips / ShowDictTips): unset, tips go nowhere.
    std::function<void(const std::string& keyOrText, float seconds)> showTips;
    static TowerPageNeighbours& Get() {
        static TowerPageNeighbours n;
        return n;
    }
    static void Reset() { Get() = TowerPageNeighbours{}; }
};

// What one card or the details page shows of a tower's pieces.
struct PieceProgress {
    bool hasCost = false;  // false at the top level: the controls stay as they were
    int owned = 0;
    int need = 0;
    bool shortOfPieces = false;  // piece icon and bar shown; else ready and full marks
    float fill = 0.0f;
    std::string text;  // "owned/need"
};
PieceProgress TowerPieceProgress(const TowerData& data);

// Replaces the collection's entry with the record's id, wherever it is
// listed (carried, bag, not shown); false when no list holds the id.
bool ReplaceTowerById(TowerSaveData& save, const TowerData& data);

class TowerPageModel {
public:
    static constexpr int kPageType = 20500;

    // Shows both areas: the carried towers as they are, the bag sorted
    // (unlocked first, then by id; the sorted order is saved).
    void Show();
    // The details page's Use button offered this tower.
    void OnSelectTower(const TowerData& offered);
    bool Selecting() const { return m_offered.has_value(); }
    // Swaps the offered bag tower into carry slot `slot`: the leaving tower
    // takes the offered tower's place in the bag with its carried flag
    // cleared; "tower_change" is reported (unless from the dragged card);
    // then the selection ends, both areas are redrawn and the tower document
    // saved. False (nothing changes) without a selection or for a bad slot.
    bool OnChangeBtnClick(int slot, bool fromDragCard = false);
    // Cancel: no tower moves; the selection ends with a redraw and save.
    void Cancel();

    std::vector<TowerData> carry;  // what the carry area shows
    std::vector<TowerData> bag;    // what the bag area shows

private:
    void SelectOver();
    std::optional<TowerData> m_offered;
};

class CardInfoModel {
public:
    static constexpr int kPageType = 20501;
    enum class UpgradeResult { Upgraded, NoCost, CurrencyShort, PiecesShort, NotFound };

    // Opens with the card's record; false (logged) without a tower row.
    bool Open(const TowerData& data);
    // Level, piece progress and the fourth-merge unlock records.
    void ShowTowerUpLevelProgress();
    // Pieces first, then the currency; level + 1 written back by id;
    // TowerUpgrade broadcast; "tower_up" reported. The spend and the level
    // are saved together.
    UpgradeResult OnUpLevelBtnBtnClick();
    // Broadcasts SelectTower with the record (the page then closes).
    void OnUseBtnBtnClick();
    // Locked options (the tower's level is below theirs) and the shown values.
    bool OptionLocked(int optionIndex) const;

    TowerData record;
    const cfg::TowerConfig* config = nullptr;
    PieceProgress progress;
    bool useEnabled = false;
    bool upgradeShown = false;
    std::string levelText, atkText, addAtkText, rangeText, addRangeText, upCountText;
    bool upCountAffordable = false;
    std::vector<const cfg::FourthMergeConfig*> options;
};

class NewTowerTipModel {
public:
    static constexpr int kPageType = 21300;
    // The tower's row, or null (nothing shown).
    const cfg::TowerConfig* Open(int towerId);
};
