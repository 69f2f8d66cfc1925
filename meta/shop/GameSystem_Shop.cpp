/*
 * Makes shop rows from the configuration tables and opens chip boxes against the shop record. A
 * row takes its drop record, a weighted draw from that drop's pool and a discount, and MakeRow
 * turns these into the stored form; the getters hand out the record's own list where they can, so
 * edits by the page are kept. The box lotteries and chip lists come from the tables, so
 * OnDataTableLoaded must run before OpenSmallBox can grant anything. Both box openings draw first,
 * then charge, count and credit inside one SaveTransaction.
 */
#include "meta/shop/GameSystem_Shop.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Random.h"
#include "foundation/LogSystem.h"
#include "foundation/MathUtil.h"
#include "framework/core/GameSystemModule.h"
#include "framework/events/EventModule.h"
#include "player/ledger/GameSystem_Drop.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/RedPointMgrSystem.h"
#include "player/save/SaveDataModule.h"

namespace {

const cfg::DropConfig* FindDrop(const cfg::Tables& t, const std::string& id) { return t.TblDrop.GetOrDefault(id); }

// The index of a weighted pool entry, -1 (logged by the draw) when the weights
// do not sum above 0. Missing weights count as 0.
int DrawPoolEntry(const cfg::DropConfig& drop) {
    return MathUtil::RandomByWeight(drop.Pool, [&drop](const std::string&, int i) {
        return i < static_cast<int>(drop.Weights.size()) ? drop.Weights[static_cast<size_t>(i)] : 0;
    });
}

// The discount `a`, X <= a < Y; X when the range is empty.
int DrawDiscount(const cfg::vector2int& factor) {
    if (factor.Y <= factor.X) return factor.X;
    return engine::Random::Instance().Range(factor.X, factor.Y);
}

// Shared by the daily and gold tables, whose row types differ in their columns. `index` is stored
// as given, and `discount` is used both for the price and for the discount fields.
template <class Config>
ShopItemData MakeRow(const Config& row, int index, const std::string& rewardId, int discount, bool golden) {
    ShopItemData d;
    d.configId = row.Id;
    d.index = index;
    d.isSelled = false;
    d.isAds = row.CurrencyType == cfg::E_CurrencyType::Ad;
    d.currencyId = row.CurrencyId;
    d.currencyCount = GameSystem_Shop::DiscountedPrice(row.Count, discount);
    d.rewardId = rewardId;
    d.rewardCount = row.BuyCountMax;
    d.hasDiscount = discount > 0;
    d.discountFactor = static_cast<float>(discount);
    // Tests the row type at compile time, so a table without this column still compiles. Its rows
    // get -1, as golden rows do.
    if constexpr (requires { row.UnlockTalentSystem; }) d.lockedId = golden ? -1 : row.UnlockTalentSystem;
    else d.lockedId = -1;
    d.nextShopId = row.NextShop;
    d.ShopBg = row.ShopBg;
    d.isAvailable = true;
    d.ShopdailyGenre = row.ShopdailyGenre;
    d.isGolden = golden;
    return d;
}

// A successor row: drop, draw and discount as for the daily rows.
template <class Config>
std::optional<ShopItemData> MakeSuccessor(const Config* row, int index, bool golden) {
    // A missing table, row or drop, or a failed draw, gives nothing, so the caller must check the
    // result. The row keeps the caller's slot `index` rather than its position in the table.
    const cfg::Tables* t = PlayerConfig();
    if (row == nullptr || t == nullptr) return std::nullopt;
    const cfg::DropConfig* drop = FindDrop(*t, row->Rewards);
    if (drop == nullptr) return std::nullopt;
    int entry = DrawPoolEntry(*drop);
    if (entry < 0 || entry >= static_cast<int>(drop->Pool.size())) return std::nullopt;
    int a = DrawDiscount(row->Factor);
    return MakeRow(*row, index, drop->Pool[static_cast<size_t>(entry)], a, golden);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void GameSystem_Shop::InitSystem() {
    BaseSubSystem<GameSystem_Shop>::InitSystem();
    // Guards against adding the listener twice when the system is initialised again. ReleaseSystem
    // clears the flag, so a later InitSystem listens once more.
    if (m_listening) return;
    EventModule::AddListener<E_GameEvent::AdsRequestUpdateNextShopRequest,
                             &GameSystem_Shop::OnRequestAdsUpdateNextShopRequestCallback>(this);
    m_listening = true;
}

void GameSystem_Shop::ReleaseSystem() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::AdsRequestUpdateNextShopRequest,
                                &GameSystem_Shop::OnRequestAdsUpdateNextShopRequestCallback>(this);
    m_listening = false;
}

void GameSystem_Shop::OnDataTableLoaded() {
    CalculateLotteryItems();
    InitRoleChipData();
    const cfg::Tables* t = PlayerConfig();
    if (t != nullptr && t->TblRoleBoxLevelConfig.DataList().empty())
        LogUtil::Error("tbl_tblroleboxlevelconfig has no rows: the levelled chip boxes cannot open");
}

void GameSystem_Shop::OnNewDayReset() {
    // No rows are made here. The next GetDailyShopItems generates them when it finds the record's
    // list empty.
    if (ShopSaveData* shop = SaveDataModule::ShopSave()) shop->InitData();
    m_ShopDailyItems.clear();
}

void GameSystem_Shop::CalculateLotteryItems() {
    m_BoxLotteryDataDic.clear();
    m_BoxLotteryDataCountDic.clear();
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return;
    for (const cfg::ShopBoxConfig& row : t->TblShopBox.DataList()) {
        std::vector<LotteryData>& list = m_BoxLotteryDataDic[row.Id];
        list.clear();
        for (const cfg::IntFloat& c : row.Rewards) list.push_back(LotteryData{c.FloatValue, c.IntValue});
    }
    // The count lottery reuses LotteryData, so here the Quality field holds a number of chips, not
    // a quality.
    for (const cfg::ShopBoxConfig& row : t->TblShopBox.DataList()) {
        std::vector<LotteryData>& list = m_BoxLotteryDataCountDic[row.Id];
        list.clear();
        for (const cfg::IntFloat& c : row.Rewards1) list.push_back(LotteryData{c.FloatValue, c.IntValue});
    }
}

void GameSystem_Shop::InitRoleChipData() {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return;
    // Built from scratch, so a second table load does not list a chip twice.
    m_RoleChipConfigList.clear();
    // The lists hold addresses of rows inside the item table, so they must be rebuilt whenever
    // that table is loaded again. Small boxes pick from them by quality.
    for (const cfg::ItemConfig& row : t->TblItem.DataList())
        if (row.ItemType == cfg::E_ItemType::Fragment) m_RoleChipConfigList[row.ItemQuality].push_back(&row);
}

// ---------------------------------------------------------------- rows

int GameSystem_Shop::DiscountedPrice(int count, int discount) {
    // Widened to 64 bits before multiplying, so a large count cannot overflow. A count of 99 with
    // discount 3 gives 7 * 99 = 693 tenths.
    int64_t tenths = static_cast<int64_t>(10 - discount) * count;
    // Integer division drops the remainder, so adding 9 first rounds up: 693 becomes 702 / 10 =
    // 70. Below zero, dropping the remainder already rounds up: -5 / 10 is 0, which passes as a
    // free row without the error, while -20 / 10 is -2 and is logged.
    int64_t price = tenths >= 0 ? (tenths + 9) / 10 : tenths / 10;  // ceiling of tenths / 10
    if (price < 0) {
        LogUtil::Error("shop price below 0 (count " + std::to_string(count) + ", discount " + std::to_string(discount) +
                       "): the row is free");
        return 0;
    }
    // A negative discount raises the price above the count, so the result is capped before it is
    // narrowed to int.
    return static_cast<int>(std::min<int64_t>(price, INT32_MAX));
}

void GameSystem_Shop::Internal_GetDailyShopItems() {
    // Rows are gathered in the working list and copied to the record at the end, so a stop halfway
    // does not leave a partial list in the record.
    m_ShopDailyItems.clear();
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return;
    const auto& rows = t->TblShopDailyConfig.DataList();
    for (size_t i = 0; i < rows.size(); ++i) {
        const cfg::ShopDailyConfig& row = rows[i];
        if (row.FirstShow == 0) continue;
        const cfg::DropConfig* drop = FindDrop(*t, row.Rewards);
        if (drop == nullptr) {
            // The whole generation stops here; the record keeps its list.
            LogUtil::Error("daily shop row " + row.Id + " names no drop record " + row.Rewards +
                           ": the daily rows are not renewed");
            return;
        }
        int entry = DrawPoolEntry(*drop);
        // A failed draw drops just this row, whereas a missing drop record above ends the whole
        // run.
        if (entry < 0 || entry >= static_cast<int>(drop->Pool.size())) {
            LogUtil::Error("获取每日奖励失效，看下配置表");
            continue;
        }
        int a = DrawDiscount(row.Factor);
        // The stored index is the position in the table, counting hidden rows. If rows 0 and 2
        // have FirstShow set and row 1 does not, the list holds two rows with indices 0 and 2.
        m_ShopDailyItems.push_back(
            MakeRow(row, static_cast<int>(i), drop->Pool[static_cast<size_t>(entry)], a, false));
    }
    if (ShopSaveData* shop = SaveDataModule::ShopSave()) shop->ShopDailyItemList = m_ShopDailyItems;
}

std::vector<ShopItemData>& GameSystem_Shop::GetDailyShopItems() {
    ShopSaveData* shop = SaveDataModule::ShopSave();
    // An empty list counts as not yet generated, so when a run yields no rows the next call tries
    // again.
    if (shop != nullptr && !shop->ShopDailyItemList.empty()) return shop->ShopDailyItemList;
    Internal_GetDailyShopItems();
    // On success the record holds the same rows; the page edits them there.
    if (shop != nullptr && shop->ShopDailyItemList == m_ShopDailyItems) return shop->ShopDailyItemList;
    // Reached when there is no record or the run stopped early. Changes made to this list do not
    // reach the record.
    return m_ShopDailyItems;
}

std::vector<ShopItemData>& GameSystem_Shop::GetGoldenShopItems() {
    ShopSaveData* shop = SaveDataModule::ShopSave();
    static std::vector<ShopItemData> none;
    if (shop == nullptr) {
        // The list is static and handed out by non-const reference, so it is emptied in case an
        // earlier caller added rows to it.
        none.clear();
        return none;
    }
    // A reference into the record, so the rows pushed below are stored there directly, without a
    // working list.
    std::vector<ShopItemData>& list = shop->ShopGoldenItemList;
    if (!list.empty()) return list;
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return list;
    const auto& rows = t->TblShopGoldConfig.DataList();
    for (size_t i = 0; i < rows.size(); ++i) {
        const cfg::ShopGoldConfig& row = rows[i];
        if (row.FirstShow == 0) continue;
        const cfg::DropConfig* drop = FindDrop(*t, row.Rewards);
        // Unlike in the daily shop, a missing drop skips this row and the others are still made.
        if (drop == nullptr) continue;
        int entry = drop->Pool.empty() ? -1 : DrawPoolEntry(*drop);
        if (entry < 0 || entry >= static_cast<int>(drop->Pool.size())) continue;
        // The first gold rows sell at their full price.
        ShopItemData d = MakeRow(row, static_cast<int>(i), drop->Pool[static_cast<size_t>(entry)], 0, true);
        // MakeRow set this to 0 from the discount of 0 passed above, and hasDiscount stays false.
        // Successor rows from GetShopGoldenItemById do draw a discount and keep that number here.
        d.discountFactor = 1.0f;
        list.push_back(std::move(d));
    }
    return list;
}

std::optional<ShopItemData> GameSystem_Shop::GetShopDailyItemById(const std::string& id, int index) {
    const cfg::Tables* t = PlayerConfig();
    return MakeSuccessor(t ? t->TblShopDailyConfig.GetOrDefault(id) : nullptr, index, false);
}

std::optional<ShopItemData> GameSystem_Shop::GetShopGoldenItemById(const std::string& id, int index) {
    const cfg::Tables* t = PlayerConfig();
    return MakeSuccessor(t ? t->TblShopGoldConfig.GetOrDefault(id) : nullptr, index, true);
}

void GameSystem_Shop::OnRequestAdsUpdateNextShopRequestCallback() {
    if (ShopSaveData* shop = SaveDataModule::ShopSave()) {
        // The counters are set to this value, not raised by it, so what was left before does not
        // add up.
        shop->AdsAcquireCoinRemainCount = kAdsCountAfterRefresh;
        shop->AdsAcquireDiamondRemainCount = kAdsCountAfterRefresh;
    }
    // Called directly because GetDailyShopItems would return the existing rows while the record's
    // list is not empty. The gold rows stay as they are.
    Internal_GetDailyShopItems();
}

// ---------------------------------------------------------------- boxes

const cfg::RoleBoxLevelConfig* GameSystem_Shop::LevelRowForOpenings(int openings) {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return nullptr;
    const auto& rows = t->TblRoleBoxLevelConfig.DataList();
    if (rows.empty()) return nullptr;
    // Exp is how many openings a level lasts, and rows are used up in table order. With Exp 10 and
    // then 20, openings 0 to 9 give the first row (9 - 10 is below 0), and 10 to 29 give the
    // second (10 - 10 is 0, then 0 - 20 is below 0). From 30 on the loop runs out and the last row
    // is used.
    int64_t n = openings;
    for (const cfg::RoleBoxLevelConfig& row : rows) {
        n -= row.Exp;
        if (n < 0) return &row;
    }
    return &rows.back();  // past the last level the last level holds
}

bool GameSystem_Shop::GetTowerChip(const cfg::ShopBoxConfig& box, const std::function<bool()>& pay) {
    ShopSaveData* shop = SaveDataModule::ShopSave();
    GameSystem_Drop* drop = GameSystem_Drop::Instance();
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (shop == nullptr || drop == nullptr || reward == nullptr) {
        LogUtil::Error("shop box " + box.Id + " not opened: the shop record or the reward systems are not ready");
        return false;
    }
    // The level comes from the total before this opening is counted, so an opening that completes
    // a level still draws from the old one.
    const cfg::RoleBoxLevelConfig* level = LevelRowForOpenings(shop->totalLotteryRoleTimes);
    if (level == nullptr) {
        LogUtil::Error("shop box " + box.Id + " not opened: tbl_tblroleboxlevelconfig has no rows");
        return false;
    }
    // A negative level refuses the opening without an error message, before anything is drawn or
    // charged.
    if (level->Level < 0) return false;
    // A copy: the drop system's list is refilled by its next draw.
    std::vector<ItemData> chips = drop->GetRewardsOnlyHaveByDropId(level->DropId, level->RewardCount);
    if (chips.empty()) {
        LogUtil::Error("shop box " + box.Id + " not opened: level " + std::to_string(level->Level) +
                       " draws no chip of a tower the player owns");
        return false;
    }
    // The payment, the opening count and the chips are stored together.
    SaveTransaction save;
    // The transaction is already open when `pay` runs, so the charge falls inside it. A refusal
    // returns before the counts change. Without `pay` the opening is free of charge.
    if (pay && !pay()) return false;
    // The total is shared by the boxes opened through this method and decides the level; the count
    // on the next line belongs to this box alone.
    ++shop->totalLotteryRoleTimes;
    shop->SetShopOpenCount(box.Id, shop->GetShopOpenCount(box.Id) + 1);
    save.Add(LedgerDoc::Shop);
    for (const ItemData& c : chips) reward->AddReward(c.ResId, c.count, "shopbox", true, E_RewardType::Normal);
    return save.Commit();
}

bool GameSystem_Shop::OpenSmallBox(const cfg::ShopBoxConfig& box, int count, const std::function<bool()>& pay) {
    ShopSaveData* shop = SaveDataModule::ShopSave();
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (shop == nullptr || reward == nullptr || count <= 0) return false;
    // Draws of the same chip are added together, so two draws of 3 and 5 become one reward of 8.
    std::map<std::string, int> chips;  // chip id -> count, in id order
    for (int i = 0; i < count; ++i) {
        const int quality = GetQualityByBoxType(box.Id);
        const int n = GetCountByBoxType(box.Id);
        auto it = m_RoleChipConfigList.find(quality);
        // A lottery without a result gives -1, which ends here as a count not above 0 or as a
        // quality without a list. Such a draw is lost rather than repeated, so fewer than `count`
        // draws may grant chips.
        if (n <= 0 || it == m_RoleChipConfigList.end() || it->second.empty()) continue;
        const auto& list = it->second;
        const int pick = engine::Random::Instance().Range(0, static_cast<int>(list.size()));
        // The clamp keeps the index inside the list whatever the random call returns; the list is
        // known not to be empty here.
        chips[list[static_cast<size_t>(std::clamp(pick, 0, static_cast<int>(list.size()) - 1))]->Id] += n;
    }
    if (chips.empty()) {
        LogUtil::Error("shop box " + box.Id + " not opened: its lotteries draw no chip");
        return false;
    }
    SaveTransaction save;
    if (pay && !pay()) return false;
    // Raised by the number of draws, not by 1, and including draws that gave nothing.
    // totalLotteryRoleTimes is left alone, so small boxes do not advance the level of the other
    // boxes.
    shop->SetShopOpenCount(box.Id, shop->GetShopOpenCount(box.Id) + count);
    save.Add(LedgerDoc::Shop);
    for (const auto& [id, n] : chips) reward->AddReward(id, n, "shopbox", true, E_RewardType::Normal);
    return save.Commit();
}

int GameSystem_Shop::Draw(const std::map<std::string, std::vector<LotteryData>>& lists, const std::string& boxId) {
    auto it = lists.find(boxId);
    if (it == lists.end()) return -1;
    // Weights are read as shares of 1 and added up until they reach r. With 0.5, 0.3 and 0.2, an r
    // of 0.6 passes the first sum of 0.5 and stops at 0.8, the second entry. If the weights sum to
    // less than 1, an r above that sum gives -1.
    float r = engine::Random::Instance().Range(0.0f, 1.0f);
    float sum = 0.0f;
    for (const LotteryData& d : it->second) {
        sum += d.Weight;
        if (r <= sum) return d.Quality;
    }
    return -1;
}

int GameSystem_Shop::GetQualityByBoxType(const std::string& boxId) { return Draw(m_BoxLotteryDataDic, boxId); }
// Returns the Quality field of the count lottery, which holds the number of chips.
int GameSystem_Shop::GetCountByBoxType(const std::string& boxId) { return Draw(m_BoxLotteryDataCountDic, boxId); }

// ---------------------------------------------------------------- red dot

bool GameSystem_Shop::CanSummonReward() const {
    const cfg::Tables* t = PlayerConfig();
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    if (t == nullptr || shop == nullptr) return false;
    // Other box types are passed over, so a free opening of one of them does not light the red
    // dot.
    for (const cfg::ShopBoxConfig& row : t->TblShopBox.DataList())
        if (row.BoxType == cfg::E_ShopBoxType::RoleBox && shop->GetFreeOpenCount(row.Id) > 0) return true;
    return false;
}

bool GameSystem_Shop::CanGetReward() const {
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    if (shop == nullptr) return false;
    if (CanSummonReward()) return true;
    if (shop->AdsAcquireCoinRemainCount > 0 || shop->AdsAcquireDiamondRemainCount > 0) return true;
    const GameSaveData* game = SaveDataModule::GameSave();
    // Compares the number of claimed records with the levels below the unlocked one: with
    // playerUnlockedLv 5, three records light the dot and four do not. The cast to a signed type
    // matters when the right side is negative, since an unsigned comparison would turn it into a
    // huge number.
    return game != nullptr && static_cast<int64_t>(shop->ChapterBoxRecords.size()) < game->playerUnlockedLv - 1;
}

void MetaShop::Install() {
    GameSystemModule::SetSubSystem("GameSystem_Shop", [] { return std::make_unique<GameSystem_Shop>(); });
    // The instance is looked up at each query instead of being captured, so this can be set before
    // the shop exists; until then the answer is false.
    RedPointMgrSystem::ShopCanGetReward = [] {
        const GameSystem_Shop* shop = GameSystem_Shop::Instance();
        return shop != nullptr && shop->CanGetReward();
    };
}
