// What the daily reset of the game-system module changes in the player's
// save documents. The save module (player data library) installs itself
// here; with nothing installed, or before the player record has loaded, the
// daily check does nothing.
#pragma once

#include <cstdint>
#include <optional>

class IPlayerDailyRecords {
public:
    virtual ~IPlayerDailyRecords() = default;
    // The player record's day stamp of the last daily reset; empty while the
    // record is not loaded.
    virtual std::optional<int64_t> LastRefreshDay() const = 0;
    // Stores the new stamp and clears the daily values: the side-bar reward
    // and login records, today's once-a-day gift codes and the common-use
    // reward flag of the channel record.
    virtual void NewDayReset(int64_t day) = 0;

    static IPlayerDailyRecords* Current() { return s_current; }
    static void Set(IPlayerDailyRecords* records) { s_current = records; }

private:
    static inline IPlayerDailyRecords* s_current = nullptr;
};
