/*
 * Builds and completes the player's tower collection, works out costs and values of towers and
 * heroes at a level, and unlocks them as levels are won. The cost and value lookups go through
 * indexes of row ids per tower, so these must be filled first. The InitTowerData event builds the
 * collection and the tower indexes, but not the hero ones, which need InitHeroConfigInfo. The
 * SettleLevle event drives the unlocks. The collection itself lives in the tower save document.
 */
#include "player/progression/GameSystem_Tower.h"

#include <algorithm>
#include <set>

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/save/SaveDataModule.h"

namespace {
// A tower without a row is ordered as if its parameter were 0.
int UnlockParamOf(const cfg::Tables& t, int towerId) {
    const cfg::TowerConfig* row = t.TblTower.GetOrDefault(towerId);
    return row ? row->UnlockParam : 0;
}

// Groups row ids by TowerId in table order: rows 1 and 2 of tower 7 and row 3 of tower 8 give 7 to
// [1, 2] and 8 to [3]. Clearing first keeps a second run from doubling the lists.
template <class Table>
void FillIndex(std::map<int, std::vector<int>>& index, const Table& table) {
    index.clear();
    for (const auto& row : table.DataList()) index[row.TowerId].push_back(row.Id);
}

const std::vector<int>* Find(const std::map<int, std::vector<int>>& index, int towerId) {
    auto it = index.find(towerId);
    return it == index.end() ? nullptr : &it->second;
}

// The cost stands in the row of the current level, so it is the price of leaving that level. The
// first matching row wins, and a row with an empty cost returns an empty list rather than nullopt.
template <class Table>
std::optional<std::vector<cfg::StringInt>> UpgradeCost(const std::vector<int>* list, const Table& table,
                                                       const TowerData& data) {
    if (list == nullptr) return std::nullopt;
    for (int id : *list) {
        const auto* row = table.GetOrDefault(id);
        if (row != nullptr && row->Level == data.TowerLevel) return row->UpgradeCost;
    }
    return std::nullopt;
}

// Sums the bonus of every row up to the tower's level; the next value is the
// bonus of the next-level row of the (last, or with stopAtLevel the first)
// row of the current level.
template <class Table, class Bonus>
std::pair<float, float> Values(const std::vector<int>* list, const Table& table, const TowerData& data, Bonus bonus,
                               bool stopAtLevel) {
    if (list == nullptr) return {0.0f, 0.0f};
    float current = 0.0f;
    int nextId = 0;
    for (int id : *list) {
        const auto* row = table.GetOrDefault(id);
        if (row == nullptr) continue;
        // Bonuses add up level by level: with 10, 2 and 3 for levels 1 to 3, level 2 gives 12 and
        // a next value of 3, which is an increment and not the new total.
        if (row->Level <= data.TowerLevel) current += bonus(*row);
        if (row->Level == data.TowerLevel) {
            nextId = row->NextLevelId;
            // Rows listed after this one are left out of the sum, so lower levels count only if
            // the table lists them first.
            if (stopAtLevel) break;
        }
    }
    float next = 0.0f;
    // A NextLevelId below 1, or a level with no row of its own, leaves the next value at 0.
    if (nextId >= 1)
        if (const auto* n = table.GetOrDefault(nextId)) next = bonus(*n);
    return {current, next};
}
}  // namespace

void GameSystem_Tower::InitSystem() {
    BaseSubSystem<GameSystem_Tower>::InitSystem();
    // Keeps a repeated init from registering the handlers twice, which would run each of them
    // twice per event.
    if (m_listening) return;
    EventModule::AddListener<E_GameEvent::SettleLevle, &GameSystem_Tower::OnLevelEndHandle>(this);
    EventModule::AddListener<E_GameEvent::InitTowerData, &GameSystem_Tower::OnInitTowerDataHandle>(this);
    m_listening = true;
}

void GameSystem_Tower::ReleaseSystem() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::SettleLevle, &GameSystem_Tower::OnLevelEndHandle>(this);
    EventModule::RemoveListener<E_GameEvent::InitTowerData, &GameSystem_Tower::OnInitTowerDataHandle>(this);
    m_listening = false;
}

// InitTowerData reads the tables directly, so it does not need the indexes filled after it.
void GameSystem_Tower::OnInitTowerDataHandle() {
    InitTowerData();
    InitTowerConfigInfo();
}

namespace {
// Without tables all pairs compare equal. Comparing instead of subtracting avoids overflow for
// parameters far apart.
int CompareUnlockParams(int xId, int yId) {
    const cfg::Tables* t = PlayerConfig();
    const int px = t ? UnlockParamOf(*t, xId) : 0;
    const int py = t ? UnlockParamOf(*t, yId) : 0;
    return px < py ? -1 : (px > py ? 1 : 0);
}
}  // namespace

int TowerConfigSort::Compare(const cfg::TowerConfig& x, const cfg::TowerConfig& y) const {
    return CompareUnlockParams(x.Id, y.Id);
}

int TowerDataSort::Compare(const TowerData& x, const TowerData& y) const {
    return CompareUnlockParams(x.TowerId, y.TowerId);
}

// The id breaks ties between towers of the same lock state, so even an unstable sort gives one
// fixed order for distinct towers.
int GameSystem_Tower::TowerDataCompare(const TowerData& x, const TowerData& y) {
    int lx = static_cast<int>(x.TowerType()), ly = static_cast<int>(y.TowerType());
    if (lx != ly) return lx < ly ? -1 : 1;  // Unlock (0) before Lock (1)
    return x.TowerId < y.TowerId ? -1 : (x.TowerId > y.TowerId ? 1 : 0);
}

// Adds the records the save lacks, then fits the carried list to CarryTowerCount by moving towers
// from or to the bag. It works on the document in memory and makes no save call of its own.
void GameSystem_Tower::InitTowerData() {
    const cfg::Tables* tables = PlayerConfig();
    TowerSaveData* save = SaveDataModule::TowerSave();
    if (tables == nullptr || save == nullptr) {
        LogUtil::Error("tower collection not built: tables or tower document missing");
        return;
    }
    std::vector<const cfg::TowerConfig*> rows;
    for (const cfg::TowerConfig& r : tables->TblTower.DataList()) rows.push_back(&r);
    // Stable, so rows with equal unlock parameters are filed in table order.
    std::stable_sort(rows.begin(), rows.end(), TowerConfigSort{});

    auto makeRecord = [](const cfg::TowerConfig& row) {
        TowerData d;
        d.TowerId = row.Id;
        d.TowerLevel = 1;
        // Rows with an unlock condition start locked; OnLevelEndHandle later opens those of type
        // Level. Other rows keep the record's default state.
        if (row.UnlockType != cfg::E_UnlockType::None) d.SetTowerType(E_TowerLockType::Lock);
        d.UnlockType = row.UnlockType;
        d.FourthMergeIndex = 0;
        d.IsCarryed = false;
        d.IsBagDisplay = row.IsBagDisplay;
        d.IsGainTower = row.IsGainTower;
        return d;
    };

    // A new collection holds no tower in any list. A stored one whose carried
    // list is empty (no carry slots when it was saved) is completed instead:
    // building it again would list every tower a second time.
    const bool fresh = save->CarryTowerDatas.empty() && save->BagTowerDatas.empty() && save->NotDisplay.empty();
    if (fresh) {
        for (const cfg::TowerConfig* row : rows) save->AddTowerData(makeRecord(*row));
        std::stable_sort(save->CarryTowerDatas.begin(), save->CarryTowerDatas.end(), TowerDataSort{});
    } else {
        // Towers the table gained after the collection was made join it the
        // way a new collection would file them; towers kept in any list
        // (carried, bag, not shown) are not filed again.
        std::set<int> known;
        for (auto* list : {&save->CarryTowerDatas, &save->BagTowerDatas, &save->NotDisplay})
            for (const TowerData& d : *list) known.insert(d.TowerId);
        // insert tells whether the id was new, so the check and the marking are one step, and an
        // id the table lists twice is still filed once.
        for (const cfg::TowerConfig* row : rows)
            if (known.insert(row->Id).second) save->AddTowerData(makeRecord(*row));
    }
    // Free carry slots take the front of the bag. The tower moves between
    // lists without being filed again, so a gain tower keeps its single
    // GainTower copy.
    while (static_cast<int>(save->CarryTowerDatas.size()) < save->CarryTowerCount && !save->BagTowerDatas.empty()) {
        // Copied before the erase, which would invalidate a reference. With 4 slots, 1 carried
        // tower and 2 in the bag, both move over and the loop ends at 3 because the bag is empty.
        TowerData first = save->BagTowerDatas.front();
        save->BagTowerDatas.erase(save->BagTowerDatas.begin());
        first.IsCarryed = true;
        save->CarryTowerDatas.push_back(first);
    }
    // Surplus leaves from the back: with 5 carried and 3 slots, the fifth and then the fourth go
    // to the bag. A negative count is read as 0; compared directly, -1 would let the loop call
    // back() on an empty list.
    while (static_cast<int>(save->CarryTowerDatas.size()) > std::max(0, save->CarryTowerCount)) {
        TowerData last = save->CarryTowerDatas.back();
        save->CarryTowerDatas.pop_back();
        last.IsCarryed = false;  // a tower moved to the bag is no longer carried
        save->BagTowerDatas.push_back(last);
    }
}

void GameSystem_Tower::InitTowerConfigInfo() {
    const cfg::Tables* t = PlayerConfig();
    // Without tables, indexes filled earlier stay in place.
    if (t == nullptr) return;
    FillIndex(m_FourthMergeDic, t->TblFourthMerge);
    FillIndex(m_TowerUpDic, t->TblTowerUp);
}

// Until this has run, the hero lists are null, hero costs are nullopt and hero values are 0.
void GameSystem_Tower::InitHeroConfigInfo() {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return;
    FillIndex(m_HeroUpDic, t->TblHeroUp);
    FillIndex(m_HeroSkillDic, t->TblHeroSkill);
}

// These four return pointers into the indexes. They hold until the same index is filled again, so
// copy the list to keep it longer; null means the tower has no rows.
const std::vector<int>* GameSystem_Tower::GetFourthMergeListById(int id) const { return Find(m_FourthMergeDic, id); }
const std::vector<int>* GameSystem_Tower::GetTowerUpListById(int id) const { return Find(m_TowerUpDic, id); }
const std::vector<int>* GameSystem_Tower::GetHeroUpListById(int id) const { return Find(m_HeroUpDic, id); }
const std::vector<int>* GameSystem_Tower::GetHeroSkillListById(int id) const { return Find(m_HeroSkillDic, id); }

std::optional<std::vector<cfg::StringInt>> GameSystem_Tower::GetTowerUpgradeCost(const TowerData& data) const {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return std::nullopt;
    return UpgradeCost(GetTowerUpListById(data.TowerId), t->TblTowerUp, data);
}

std::optional<std::vector<cfg::StringInt>> GameSystem_Tower::GetHeroTowerUpgradeCost(const TowerData& data) const {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return std::nullopt;
    return UpgradeCost(GetHeroUpListById(data.TowerId), t->TblHeroUp, data);
}

// Reads the whole list, so lower-level rows listed after the current one still count.
std::pair<float, float> GameSystem_Tower::CalculateAtkValue(const TowerData& data) const {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return {0.0f, 0.0f};
    return Values(GetTowerUpListById(data.TowerId), t->TblTowerUp, data,
                  [](const cfg::TowerUpConfig& r) { return r.AtkBonus; }, false);
}

// Stops at the first row of the tower's level, unlike attack. With one row per level in rising
// order, both ways give the same sum.
std::pair<float, float> GameSystem_Tower::CalculateRangeValue(const TowerData& data) const {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return {0.0f, 0.0f};
    return Values(GetTowerUpListById(data.TowerId), t->TblTowerUp, data,
                  [](const cfg::TowerUpConfig& r) { return r.RangeBonus; }, true);
}

std::pair<float, float> GameSystem_Tower::CalculateHeroAtkValue(const TowerData& data) const {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return {0.0f, 0.0f};
    return Values(GetHeroUpListById(data.TowerId), t->TblHeroUp, data,
                  [](const cfg::HeroUpConfig& r) { return r.AtkBonus; }, false);
}

std::pair<float, float> GameSystem_Tower::CalculateHeroRangeValue(const TowerData& data) const {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return {0.0f, 0.0f};
    return Values(GetHeroUpListById(data.TowerId), t->TblHeroUp, data,
                  [](const cfg::HeroUpConfig& r) { return r.RangeBonus; }, false);
}

// Returns a copy, so changes to it do not reach the save. An unknown id gives a default-built
// record, not an error.
TowerData GameSystem_Tower::GetHeroDataByID(int towerId) const {
    if (const TowerSaveData* save = SaveDataModule::TowerSave())
        for (const TowerData& d : save->HeroTowerDatas)
            if (d.TowerId == towerId) return d;
    return TowerData{};
}

void GameSystem_Tower::OnLevelEndHandle(bool win, int passId) {
    if (!win) return;
    TowerSaveData* save = SaveDataModule::TowerSave();
    const cfg::Tables* t = PlayerConfig();
    if (save == nullptr || t == nullptr) return;
    // UnlockParam < passId + 1 means UnlockParam <= passId: winning level 5 opens parameters up to
    // 5, including earlier ones still locked, while 6 stays locked.
    const int n = passId + 1;
    for (size_t i = 0; i < save->HeroTowerDatas.size(); ++i) {
        TowerData d = save->HeroTowerDatas[i];
        const cfg::HeroConfig* row = t->TblHero.GetOrDefault(d.TowerId);
        if (d.TowerType() == E_TowerLockType::Lock && d.UnlockType == cfg::E_UnlockType::Level && row &&
            row->UnlockParam < n) {
            d.SetTowerType(E_TowerLockType::Unlock);
            if (i < save->HeroTowerDatas.size()) save->HeroTowerDatas[i] = d;
            // The first hero unlocked becomes the current one when none is set; heroes unlocked
            // after it do not replace it.
            if (save->CurHeroTowerId == 0) save->CurHeroTowerId = d.TowerId;
        }
    }
    // Towers in NotDisplay are not visited, so their lock state does not change here.
    for (auto* list : {&save->BagTowerDatas, &save->CarryTowerDatas}) {
        for (size_t i = 0; i < list->size(); ++i) {
            TowerData d = (*list)[i];
            const cfg::TowerConfig* row = t->TblTower.GetOrDefault(d.TowerId);
            if (d.TowerType() == E_TowerLockType::Lock && d.UnlockType == cfg::E_UnlockType::Level && row &&
                row->UnlockParam < n) {
                d.SetTowerType(E_TowerLockType::Unlock);
                if (i < list->size()) (*list)[i] = d;
            }
        }
    }
    // Runs after each win that gets this far, even when nothing was unlocked.
    LedgerSaves::Save(LedgerDoc::Tower);
}
