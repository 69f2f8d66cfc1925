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
    // The floating tips (a language key or a plain text): the game binds them
    // to the UI kit's tips (PlayerPages::Install); unset, tips go nowhere.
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
    void OnSelectTower(const TowerData& offered) { m_offered = offered; }
    bool Selecting() const { return m_offered.has_value(); }
    // The selection ended (swap or cancel): redraw data and save the tower document.
    void OnSelectTowerOver();
    // Cancel: no tower moves; SelectTowerOver is broadcast.
    static void Cancel();

    // A card's swap: the card's tower `own` in carry slot `slot` leaves for
    // the bag, taking the place of `offered`, which enters the slot; the
    // carried flags follow. "tower_change" is reported when `report` is set
    // (the carry cards' swap button). Then SelectTowerOver is broadcast.
    // False, with nothing changed, for a bad slot or an offered tower that
    // is not in the bag.
    static bool Swap(int slot, TowerData own, TowerData offered, bool report);

    std::vector<TowerData> carry;  // what the carry area shows
    std::vector<TowerData> bag;    // what the bag area shows

private:
    std::optional<TowerData> m_offered;
};

class CardInfoModel {
public:
    static constexpr int kPageType = 20501;
    enum class UpgradeResult { Upgraded, NoCost, CurrencyShort, PiecesShort, NotFound };

    // Keeps the card's record and looks its row up; false (logged) without one.
    bool Open(const TowerData& data);
    // Level, piece progress, cost and the fourth-merge unlock records.
    void ShowTowerUpLevelProgress();
    // Attack and range with the next level's bonus.
    void ShowTowerProp();
    // The tower's fourth-merge option ids (logged when it has none).
    void ShowFourthMergeInfo();
    // Pieces first, then the currency; level + 1 written back by id;
    // TowerUpgrade broadcast; "tower_up" reported. The spend and the level
    // are saved together.
    UpgradeResult OnUpLevelBtnBtnClick();
    // Broadcasts SelectTower with the record (the page then closes).
    void OnUseBtnBtnClick();
    // After TowerUpgrade of the shown tower: the stored entry (carried or bag
    // list by the payload) is read again and everything recomputed.
    void OnTowerUpgrade(int towerId, bool carried);

    TowerData record;
    const cfg::TowerConfig* config = nullptr;
    PieceProgress progress;
    bool useEnabled = false;
    bool upgradeShown = false;
    std::string levelText, atkText, addAtkText, rangeText, addRangeText, upCountText;
    bool hasUpCount = false;
    bool upCountAffordable = false;
    std::vector<int> m_FourthMergeIndexs;  // option row ids of the tower
};

// What one fourth-merge option cell shows for a tower record.
struct FourthMergeView {
    const cfg::FourthMergeConfig* config = nullptr;  // null: rows missing (logged), nothing shown
    bool unlocked = false;
    bool maskShown = false;
    std::string lockText;
    std::string icon;        // "" leaves the icons as they are
    std::string background;  // "" leaves the backgrounds as they are
    // The state objects; nullopt leaves one as it is.
    std::optional<bool> usedShown, selectedShown, selected2Shown, lineShown, bigBgShown;
};
// The option cell of the details page.
FourthMergeView FourthMergeSkilView(int optionId, const TowerData& record);
// The cell of a selectable option list: option `index`, the record's chosen
// option marked; isSkill takes the skill background and hides the cover.
FourthMergeView FourthMergeSelectableView(int optionId, const TowerData& record, int index, bool isSkill);

class NewTowerTipModel {
public:
    static constexpr int kPageType = 21300;
    // The tower's row, or null (nothing shown).
    const cfg::TowerConfig* Open(int towerId);
};
