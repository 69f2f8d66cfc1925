// Saving the documents that the ledger and the progression operations change.
//
// Outside a transaction each request writes its document at once (one
// committed write). Inside a SaveTransaction the requests are collected and
// the transaction writes every requested document in one store transaction
// when it commits, so a grant and the record that it was granted are stored
// together or not at all.
#pragma once

#include <cstdint>

enum class LedgerDoc : uint32_t {
    Game = 1u << 0,     // "GameData"
    Account = 1u << 1,  // "AccountData"
    Tower = 1u << 2,    // "TowerData"
    Talent = 1u << 3,   // "TalentSave"
    Shop = 1u << 4,     // "ShopData"
    Task = 1u << 5,     // "TaskData"
    SignIn = 1u << 6,      // "SignInSaveData"
    RewardWall = 1u << 7,  // "RewardWallSaveData"
    Channel = 1u << 8,  // "ChannelData"
    Temp = 1u << 9,     // "TempData"
    Level = 1u << 10,   // "LevelData"
};

class LedgerSaves {
public:
    // Writes the document now, or marks it for the open transaction.
    static void Save(LedgerDoc doc);
    // Committed single-document writes and transactions since the last reset.
    static int64_t Writes();
    static void ResetCounters();
};

class SaveTransaction {
public:
    SaveTransaction();
    // Commits when Commit has not run (an open transaction is never dropped).
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    void Add(LedgerDoc doc) { m_docs |= static_cast<uint32_t>(doc); }
    bool Has(LedgerDoc doc) const { return (m_docs & static_cast<uint32_t>(doc)) != 0; }
    // Writes the collected documents in one transaction; false (logged) when
    // the store refused or is missing. Nested transactions pass their
    // documents to the outer one and return true.
    bool Commit();

    static SaveTransaction* Current() { return s_current; }

private:
    uint32_t m_docs = 0;
    bool m_done = false;
    SaveTransaction* m_outer = nullptr;
    static inline SaveTransaction* s_current = nullptr;
};
