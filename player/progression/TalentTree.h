// The two permanent talent progressions.
//  - The talent tree (TblTalentTree, bought with ledger items; record
//    "TalentSave"): TalentTree buys the next row; TalentTreePageModel is the
//    logic of the tree page (node states, the buy button, scrolling).
//  - The talent chain (TblTalent, bought with the run currency Coin; the
//    player record's activeIdx): TalentUtil.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/records/Enums.h"
#include "config/records/TalentTreeConfig.h"
#include "engine/core/Math.h"
#include "player/save/SaveRecords.h"

class TalentTree {
public:
    // Pays the row's cost through the ledger ("解锁天赋！"), broadcasts
    // TalentUpGrade, adds the row's value to its type and counts the row.
    // No balance check and no save of the talent record of its own.
    static void UnLockTalent(TalentData& data, const cfg::TalentTreeConfig& config);
};

enum class TalentNodeState { Lock, UnLock, WaitUnLock };

// The tree page without its widgets: which node is bought, waiting or
// locked, whether a buy button is greyed, and the purchase itself.
class TalentTreePageModel {
public:
    struct Node {
        const cfg::TalentTreeConfig* config = nullptr;
        TalentNodeState state = TalentNodeState::Lock;
        bool grey = false;        // the ledger cannot pay the row
        float fill = 0.0f;        // the node's progress bar
    };

    // Builds the nodes from the table and the talent record.
    void Build();
    // The buy button of the waiting node: false, with "资源不足,无法升级！！！"
    // logged, when the ledger cannot pay or an animation runs. On success the
    // ledger and the talent record are saved together.
    bool UnLockTalent();
    // The item the next row costs when the ledger holds too little of it (a
    // refused purchase names it to the player); empty when it can be paid,
    // when every row is bought, or while an animation runs.
    std::string ShortOfNext() const;
    // The purchase animation reached its last stage: buying is possible again.
    void FinishAnimation() { unlocking = false; }
    // Re-greys the buy buttons (on ItemUpdate).
    void OnItemUpdate();
    // The container's target y for the current count (scrolling), from its
    // initial y; the initial y when the chain does not move yet.
    float ScrollTargetY(float initY) const;

    const std::vector<Node>& Nodes() const { return m_nodes; }
    int unLockNum = 0;
    bool unlocking = false;

private:
    void ApplyStates();
    std::vector<Node> m_nodes;
};

class TalentUtil {
public:
    // Property value -> (fixed addition, rate addition / 100).
    static inline std::map<int, engine::Vector2> PlayerUnitPropertyAddition;

    // Buys the next chain row with run-currency Coin; false when the chain is
    // complete or the coins are short.
    static bool UpgradeTalent();
    static void GetTalentPropertyAddition(cfg::E_PropertyType propertyType, float& fixedAddition, float& rateAddition);
    static void RefreshPlayerUnitPropertyAddition();
};
