/*
 * Turns save requests into writes to the key-value store. A request made while a transaction is
 * open only sets a bit in its mask; otherwise the document is written immediately. Open
 * transactions form a stack through s_current and m_outer, and a nested one hands its mask
 * outward, so only the outermost commit reaches the store.
 */
#include "player/ledger/LedgerSaves.h"

#include <optional>
#include <string>

#include "foundation/LogSystem.h"
#include "player/save/SaveDataModule.h"

namespace {
int64_t g_writes = 0;

// Calls `f` for each document whose bit is set, in this fixed order. The strategies have different
// types, hence the template and the generic lambda passed to it.
template <class F>
void ForEachStrategy(SaveDataModule& m, uint32_t docs, F&& f) {
    if (docs & static_cast<uint32_t>(LedgerDoc::Game)) f(m.gameStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::Account)) f(m.accountStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::Tower)) f(m.towerStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::Talent)) f(m.talentSaveStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::Shop)) f(m.shopStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::Task)) f(m.taskStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::SignIn)) f(m.signInStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::RewardWall)) f(m.rewardWallStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::Channel)) f(m.channelStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::Temp)) f(m.tempStrategy);
    if (docs & static_cast<uint32_t>(LedgerDoc::Level)) f(m.levelStrategy);
}

bool WriteTogether(uint32_t docs) {
    SaveDataModule* m = SaveDataModule::Instance();
    if (m == nullptr) {
        LogUtil::Error("save failed: no save module");
        return false;
    }
    PlayerPrefsSystem::Pairs pairs;
    ForEachStrategy(*m, docs, [&pairs](auto& strategy) {
        // A strategy that returns no text adds no pair, so its document is left out of the write.
        if (std::optional<std::string> text = strategy.PrepareSave()) pairs.emplace_back(strategy.key(), *text);
    });
    // Nothing to store counts as success, and the store is not even looked up.
    if (pairs.empty()) return true;
    PlayerPrefsSystem* store = PlayerPrefsDoor::SaveSystem();
    if (store == nullptr) {
        LogUtil::Error("save failed: no key-value store");
        return false;
    }
    try {
        store->SetStrings(pairs);
        // Counts one per store call, however many documents it carried.
        ++g_writes;
        return true;
    } catch (const std::exception& e) {
        std::string keys;
        for (auto& [k, v] : pairs) keys += (keys.empty() ? "" : ", ") + k;
        LogUtil::Error("save of " + keys + " failed, nothing written: " + e.what());
        return false;
    }
}
}  // namespace

void LedgerSaves::Save(LedgerDoc doc) {
    if (SaveTransaction* t = SaveTransaction::Current()) {
        t->Add(doc);
        return;
    }
    WriteTogether(static_cast<uint32_t>(doc));
}

int64_t LedgerSaves::Writes() { return g_writes; }
void LedgerSaves::ResetCounters() { g_writes = 0; }

SaveTransaction::SaveTransaction() : m_outer(s_current) { s_current = this; }

SaveTransaction::~SaveTransaction() {
    if (!m_done) Commit();
    if (s_current == this) s_current = m_outer;
}

bool SaveTransaction::Commit() {
    if (m_done) return true;
    m_done = true;
    // Leaves the stack before writing, so a save requested after Commit goes to the outer
    // transaction or straight to the store, not into this finished mask.
    if (s_current == this) s_current = m_outer;
    if (m_outer != nullptr) {
        // An inner mask with Account (2) joined to an outer one with Tower (4) gives 6, and both
        // documents go out in the outer write.
        m_outer->m_docs |= m_docs;
        return true;
    }
    return WriteTogether(m_docs);
}
