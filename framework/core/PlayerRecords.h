// What the framework reads and writes of the player's save documents: the
// daily reset's values and the selected language. The save module (player
// data library) installs itself here when it initialises; with nothing
// installed the daily check does nothing and no language is selected.
#pragma once

#include <cstdint>
#include <optional>

class IPlayerRecords {
public:
    virtual ~IPlayerRecords() = default;
    // The player record's day stamp of the last daily reset; empty while the
    // record is not loaded.
    virtual std::optional<int64_t> LastRefreshDay() const = 0;
    // Stores the new stamp and clears the daily values: the side-bar reward
    // and login records, today's once-a-day gift codes and the common-use
    // reward flag of the channel record.
    virtual void NewDayReset(int64_t day) = 0;
    // The settings document's selectedLanguage (a SystemLanguage number);
    // empty while the document is not loaded.
    virtual std::optional<int32_t> SelectedLanguage() const = 0;

    static IPlayerRecords* Current() { return s_current; }
    static void Set(IPlayerRecords* records) { s_current = records; }

private:
    static inline IPlayerRecords* s_current = nullptr;
};
