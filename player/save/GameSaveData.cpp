/*
 * Keeps the rules by which the player record changes: run currencies and the levels bought with
 * Exp, roll-talent draws, level starts, ladder stars, login days and play minutes. Currency
 * changes go through SetCurrency, which announces them, and added Exp leads straight on to the
 * level check. On loading, InitData fills a fresh record first, then AfterLoadData runs the login
 * step before it tells listeners. BeforeSave adds play time just before the text is written. The
 * talent draw tables and the play-minute gate are static, so they outlive a record.
 */
#include "player/save/GameSaveData.h"

#include <stdexcept>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "foundation/LogSystem.h"
#include "foundation/TimeUtil.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/core/DataTableModule.h"
#include "player/save/PlayerHooks.h"

namespace {
// Has to agree with RollTalentHelper::slotCount, which is also 3.
constexpr int kSlotsPerFloor = 3;
}

// ---------------------------------------------------------------- currencies

int32_t GameSaveData::GetCurrency(int32_t id) const {
    if (id < 0 || id >= static_cast<int32_t>(currencies.size())) return 0;
    return currencies[static_cast<size_t>(id)];
}

// Grows the list with zeros up to the id, so a first use of id 2 also creates 0 and 1. A negative
// id is ignored, and an unchanged count sends no event.
void GameSaveData::SetCurrency(int32_t id, int32_t count) {
    if (id < 0) return;
    if (currencies.size() < static_cast<size_t>(id) + 1) currencies.resize(static_cast<size_t>(id) + 1, 0);
    int32_t& entry = currencies[static_cast<size_t>(id)];
    if (entry == count) return;
    entry = count;
    EventModule::BroadCast<E_GameEvent::CurrencyChange>(static_cast<cfg::E_Currency>(id));
}

// Neither the balance nor the sum is checked here: a negative count can take the entry below 0, so
// callers that spend test the balance first or use TryReduceCurrency.
void GameSaveData::AddCurrency(int32_t id, int32_t count) {
    SetCurrency(id, GetCurrency(id) + count);
    if (id == static_cast<int32_t>(cfg::E_Currency::Exp)) CheckPlayerLevelUp();
}

// Takes all or nothing: 8 asked of 5 returns false and leaves the 5. A count of 0 or less is
// refused as well.
bool GameSaveData::TryReduceCurrency(int32_t id, int32_t count) {
    if (count <= 0 || id < 0 || id >= static_cast<int32_t>(currencies.size())) return false;
    int32_t entry = currencies[static_cast<size_t>(id)];
    if (entry < count) return false;
    SetCurrency(id, entry - count);
    return true;
}

void GameSaveData::CheckPlayerLevelUp() {
    const cfg::Tables* tables = DataTableModule::Tables();
    if (tables == nullptr) return;
    bool gained = false;
    // One large gain can buy several levels. With next rows priced 100 and 150, 300 Exp gives two
    // levels and leaves 50. A row priced 0 ends the loop, because TryReduceCurrency refuses it.
    for (;;) {
        const cfg::PlayerLevelConfig* row = tables->TblPlayerLevel.GetOrDefault(playerLevel + 1);
        if (row == nullptr) break;
        if (!TryReduceCurrency(cfg::E_Currency::Exp, row->Exp)) break;
        ++playerLevel;
        gained = true;
    }
    // Sent once after the loop, however many levels were gained, so listeners see the final level.
    if (gained) EventModule::BroadCast<E_GameEvent::PlayerLevelUp>();
}

// ---------------------------------------------------------------- roll talents

void GameSaveData::BuildTalentCache() {
    if (s_talentCacheBuilt) return;
    const cfg::Tables* tables = DataTableModule::Tables();
    // The built flag stays false without tables, so a later draw tries again.
    if (tables == nullptr) return;
    TalentTypeArray.clear();
    TalentWeightSumArray.clear();
    int32_t sum = 0;
    for (const cfg::RollTalentPropConfig& row : tables->TblRollTalentProp.DataList()) {
        TalentTypeArray.push_back(static_cast<int32_t>(row.PropertyType));
        sum += row.Weight;
        // Running sums: weights 10, 20 and 30 are stored as 10, 30 and 60, in step with
        // TalentTypeArray.
        TalentWeightSumArray.push_back(sum);
    }
    s_talentCacheBuilt = true;
}

// Needed when the table's rows change, since a built cache is not compared with the table again.
void GameSaveData::ClearTalentStaticCache() {
    TalentTypeArray.clear();
    TalentWeightSumArray.clear();
    s_talentCacheBuilt = false;
}

void GameSaveData::RandomTalent(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(rollTalents.size())) return;
    BuildTalentCache();
    if (TalentWeightSumArray.empty() || TalentWeightSumArray.back() <= 0) {
        LogUtil::Error("roll-talent weights sum to 0 or less: nothing to draw");
        return;
    }
    std::vector<RollTalentSlotData>& floor = rollTalents[static_cast<size_t>(index)];
    for (size_t slot = 0; slot < floor.size() && slot < static_cast<size_t>(kSlotsPerFloor); ++slot) {
        // A locked slot keeps its type, and the draw leaves the locks as they are.
        if (floor[slot].lock) continue;
        int32_t total = TalentWeightSumArray.back();
        // The upper bound is exclusive, so r runs from 1 to the total. With sums 10, 30 and 60, r
        // = 10 picks the first type and r = 11 the second. Starting at 1 keeps a row of weight 0
        // from being drawn.
        int32_t r = engine::Random::Instance().Range(1, total + 1);
        for (size_t i = 0; i < TalentWeightSumArray.size(); ++i)
            if (TalentWeightSumArray[i] >= r) {
                floor[slot].type = TalentTypeArray[i];
                break;
            }
    }
}

// Gives the live floor, not a copy. The reference must not be held across AddTalentCount, which
// can move the floors.
std::vector<RollTalentSlotData>& GameSaveData::GetTalentFloor(int32_t floorIndex) {
    if (floorIndex < 0 || floorIndex >= static_cast<int32_t>(rollTalents.size()))
        throw std::out_of_range("not found floor\nfloor is " + std::to_string(floorIndex));
    return rollTalents[static_cast<size_t>(floorIndex)];
}

RollTalentSlotData GameSaveData::GetTalentSlot(int32_t floorIndex, int32_t slotIndex) const {
    if (floorIndex < 0 || floorIndex >= static_cast<int32_t>(rollTalents.size())) return {};
    const auto& floor = rollTalents[static_cast<size_t>(floorIndex)];
    if (slotIndex < 0 || slotIndex >= static_cast<int32_t>(floor.size())) return {};
    return floor[static_cast<size_t>(slotIndex)];
}

void GameSaveData::SetTalentSlotLock(int32_t floorIndex, int32_t slotIndex, bool lock) {
    if (floorIndex < 0 || floorIndex >= static_cast<int32_t>(rollTalents.size())) return;
    auto& floor = rollTalents[static_cast<size_t>(floorIndex)];
    if (slotIndex < 0 || slotIndex >= static_cast<int32_t>(floor.size())) return;
    floor[static_cast<size_t>(slotIndex)].lock = lock;
}

// Each new floor has three empty, unlocked slots; types come later from RandomTalent. A count of 0
// or less adds nothing.
void GameSaveData::AddTalentCount(int32_t count) {
    for (int32_t i = 0; i < count; ++i) rollTalents.emplace_back(kSlotsPerFloor);
}

// ---------------------------------------------------------------- levels

void GameSaveData::MarkPlayLevel(int32_t lvId) {
    IntInit* entry = FindLevel(lvId);
    if (entry == nullptr) {
        levelStartCount.push_back(IntInit{lvId, 0});
        // Taken after the push, which may have moved the entries. The new entry starts at 0
        // because the line below counts this start too.
        entry = &levelStartCount.back();
    }
    ++entry->Amount;
}

IntInit* GameSaveData::FindLevel(int32_t lvId) {
    for (IntInit& e : levelStartCount)
        if (e.Id == lvId) return &e;
    return nullptr;
}

int32_t GameSaveData::GetLoginDayPhysical() const {
    Quarn::DateTime today = Quarn::DateClock::LocalNow().Date();
    // The registration day itself is day 1: registered on the 3rd, the 5th is day 3. A clock set
    // back before registration gives 0.
    int32_t days = (today - carnivalRegisterTime.Date()).Days() + 1;
    return days < 0 ? 0 : days;
}

// ---------------------------------------------------------------- ladder

void GameSaveData::AddWinStar() {
    ++winningStreak;
    ++totalWinCount;
    ++winStar;
    // From the third win in a row, each win is worth two stars.
    if (winningStreak > 2) ++winStar;
    const cfg::Tables* tables = DataTableModule::Tables();
    if (tables == nullptr) return;
    const cfg::LadderRankConfig* rank = tables->TblLadderRank.GetOrDefault(ladderRank);
    // Promotion needs a following rank, so stars go on adding up at the last one. Stars above the
    // requirement are dropped: needing 5, a step from 4 to 6 starts the next rank at 0.
    if (rank != nullptr && winStar >= rank->Star && tables->TblLadderRank.GetOrDefault(ladderRank + 1)) {
        ++ladderRank;
        winStar = 0;
    }
}

void GameSaveData::RemoveWinStar() {
    --winStar;
    winningStreak = 0;
    if (winStar >= 0) return;
    if (ladderRank > 0) {
        --ladderRank;
        const cfg::Tables* tables = DataTableModule::Tables();
        const cfg::LadderRankConfig* rank = tables ? tables->TblLadderRank.GetOrDefault(ladderRank) : nullptr;
        // A loss at 0 stars drops one rank and lands on that rank's full star count, so the next
        // win leads back up. At rank 0 the stars just stay at 0.
        winStar = rank ? rank->Star : 0;
    } else {
        winStar = 0;
    }
}

void GameSaveData::InitPlayerPresonalInfo() {
    const cfg::Tables* tables = DataTableModule::Tables();
    if (tables == nullptr) return;
    const cfg::tbl::TblPersonalInfo& info = tables->TblPersonalInfo;
    // Picks evenly from the list; an empty list gives an empty text.
    auto pick = [](const std::vector<std::string>& list) -> std::string {
        if (list.empty()) return {};
        return list[static_cast<size_t>(engine::Random::Instance().Range(0, static_cast<int32_t>(list.size())))];
    };
    if (playerName.empty()) {
        std::string first = LanguageUtil::GetText(pick(info.FirstName()));
        std::string second = LanguageUtil::GetText(pick(info.SecondName()));
        bool chinese = false;
        try {
            SystemLanguage lang = LanguageUtil::CurLanguage();
            chinese = lang == SystemLanguage::Chinese || lang == SystemLanguage::ChineseSimplified ||
                      lang == SystemLanguage::ChineseTraditional;
        } catch (const std::logic_error&) {
            // No settings record: the names are joined as in the other languages.
        }
        playerName = chinese ? first + second : first + " " + second;
    }
    if (playerHead.empty()) playerHead = pick(info.HeadIcon());
}

// ---------------------------------------------------------------- login and hooks

void GameSaveData::Login() {
    if (!playerGuid || playerGuid->empty()) {
        playerGuid = NewGuidText();
        // An even draw made together with the identity, so a record that already has a guid keeps
        // its mode.
        easyMode = engine::Random::Instance().Range(0, 2) == 0;
    }
    Quarn::DateTime today = Quarn::DateClock::LocalNow().Date();
    if (registerTime == Quarn::DateTime::MinValue) registerTime = today;
    if (carnivalRegisterTime == Quarn::DateTime::MinValue) carnivalRegisterTime = today;
    // Compares today's midnight with the last login: after a login at 09:00 on the 5th, another
    // that day adds nothing, while one on the 6th counts. The stamp may be renewed only after this
    // test.
    if (today > Quarn::DataTimeUtil::ToDateTime(lastLoginTimeStamp)) {
        ++totalLoginDay;
        LOGUTIL_DEBUG("Telvane打点Dau---------");
        Quarn::Analytics::AnalyticsDoor::Get().SendTelvaneEvent("dau", "dau");
    }
    lastLoginTimeStamp = Quarn::DataTimeUtil::GetTimeStamp();
}

// Runs for fresh records only. Starting amounts go through AddCurrency, so Exp among them can
// already raise the level.
void GameSaveData::InitData() {
    if (const cfg::Tables* tables = DataTableModule::Tables())
        for (const cfg::CurrencyStruct& c : tables->TblGlobal.StartCurrency()) AddCurrency(c.Id, c.Count);
    Quarn::Analytics::AnalyticsDoor::Get().SendRegister();
}

void GameSaveData::AfterLoadData() {
    // First, so that listeners and the hook find the identity, dates and day count filled in.
    Login();
    EventModule::BroadCast<E_GameEvent::PlayerDataLoaded>(this);
    if (auto& hook = PlayerHooks::Get().onlineRewardsInit) hook(*this);
}

void GameSaveData::BeforeSave() {
    float now = engine::Time::time();
    // Counts at most one minute per 60 seconds, however often saves come. A save at 5 s counts and
    // moves the gate to 65 s; the next counted save must come after that.
    if (now > Last_GameTimeSeconds) {
        Last_GameTimeSeconds = now + 60.0f;
        totalGameMinutes += 1.0f;
        // Login day 3 is kept at index 2; days that had no counted save are filled with 0.
        size_t d = static_cast<size_t>(totalLoginDay - 1 > 0 ? totalLoginDay - 1 : 0);
        if (totalGameMinutesByDays.size() < d + 1) totalGameMinutesByDays.resize(d + 1, 0.0f);
        totalGameMinutesByDays[d] += 1.0f;
        Quarn::Analytics::AnalyticsDoor::Get().GameTimeChange(totalGameMinutes);
    }
    // Outside the time gate, so it runs on every save.
    if (auto& hook = PlayerHooks::Get().onlineRewardsBeforeSave) hook(*this);
}

void GameSaveData::ResetStatics() {
    Last_GameTimeSeconds = 0.0f;
    ClearTalentStaticCache();
}
