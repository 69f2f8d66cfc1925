// Plain records passed between the ledger, rewards, drops and item widgets.
#pragma once

#include <string>

// An item amount.
struct ItemData {
    std::string ResId;
    int count = 0;
    bool operator==(const ItemData&) const = default;
};

// One granted amount waiting for the reward popup; SessionID numbers the grant.
struct RewardData {
    std::string ResId;
    int ResNumber = 0;
    int SessionID = 0;
    bool operator==(const RewardData&) const = default;
};

enum class E_RewardType : int { Normal = 0, AccountReward = 1 };
