/*
 * Filters a weighted card draw through counters that battle events keep up to date. GetGachaCard
 * loops: GetLevel picks a level from the weight table, m_LevelMap supplies that level's cards, and
 * RandomGachaCard picks evenly among those that Allowed accepts. Allowed reads the type counts,
 * tower count, wave lists and highest life number that the handlers maintain, so OnIniting has to
 * fill the map and subscribe before the first draw. Cards are passed around as pointers to table
 * rows, not as copies.
 */
#include "battle/combat/BattleSys_Gacha.h"

#include <algorithm>
#include <limits>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/units/BattleActor.h"
#include "battle/units/GamePlayDatabase.h"
#include "config/records/GachaCardConfig.h"
#include "config/records/GachaCardTypeConfig.h"
#include "config/records/GachaCardWeightConfig.h"
#include "config/records/PassConfig.h"
#include "config/records/WaveConfig.h"
#include "config/tables/Tables.h"
#include "engine/core/Random.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"

namespace {

// Can be null, so users here test it before reading a table.
const cfg::Tables* T() { return DataTableModule::Tables(); }

// Replaces "{0}" and "{1}" of a designer message.
std::string Fill(std::string text, const std::vector<std::string>& args) {
    // Arguments are filled in one after another: "{0}-{1}" with "5" and "7" becomes "5-7". A token
    // without an argument stays in the text.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string token = "{" + std::to_string(i) + "}";
        // The search resumes behind the inserted text. Without that, an argument containing its
        // own token would be replaced for ever.
        for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + args[i].size()))
            text.replace(at, token.size(), args[i]);
    }
    return text;
}

// The situational cards, by buff id.
constexpr const char* kLiveCard = "BFHW10004";     // at least half of the most lives seen
constexpr const char* kUpTowerCard = "BFHW10005";  // some tower can still grow
constexpr const char* kEarlyCard = "BFHW10012";    // only at the first three draw waves
constexpr const char* kLateCard = "BFHW10018";     // never at the last three draw waves

// A linear search is enough, as the wave lists hold at most three entries.
bool Contains(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

}  // namespace

// ---------------------------------------------------------------- life cycle

void BattleSys_Gacha::OnIniting() {
    // Data comes before listeners, so an event never meets an unfilled level map.
    InitTableConfig();
    InitData();
    Subscribe(true);
}

void BattleSys_Gacha::OnRelease() { Subscribe(false); }

// The flag makes repeated calls harmless. The copy constructor copies only the base, so a copied
// system starts unsubscribed and binds its own listeners.
void BattleSys_Gacha::Subscribe(bool on) {
    if (on == m_subscribed) return;
    m_subscribed = on;
    using S = BattleSys_Gacha;
    EventModule::SetListener<E_GameEvent::JumpToLevel, &S::OnJumpToLevel>(this, on);
    EventModule::SetListener<E_GameEvent::AddGachaCardTypeCount, &S::OnAddGachaCardTypeCount>(this, on);
    EventModule::SetListener<E_GameEvent::WaveStart, &S::OnWaveStart>(this, on);
    EventModule::SetListener<E_GameEvent::CreateTower, &S::OnCreateTower>(this, on);
    EventModule::SetListener<E_GameEvent::ReleaseTower, &S::OnReleaseTower>(this, on);
    EventModule::SetListener<E_GameEvent::PlayerLiveNumber, &S::OnPlayerLiveNumber>(this, on);
}

void BattleSys_Gacha::InitTableConfig() {
    // Clearing first keeps a second run from listing cards twice. Without tables the map stays
    // empty and no card can be found.
    m_LevelMap.clear();
    if (!T()) return;
    for (const cfg::GachaCardConfig& row : T()->TblGachaCardConfig.DataList()) m_LevelMap[row.Level].push_back(&row);
}

// Also runs on a level jump. It leaves the card type counts alone, because their limit spans the
// battle mode rather than a level.
void BattleSys_Gacha::InitData() {
    RefreshMaxCount = RefreshCount = 10;
    GetAllMaxCount = GetAllCount = 3;
}

// ---------------------------------------------------------------- handlers

void BattleSys_Gacha::OnJumpToLevel(int) { InitData(); }

// A type seen for the first time starts at 0, so its first event makes the count 1.
void BattleSys_Gacha::OnAddGachaCardTypeCount(cfg::E_GachaCardType cardType) { ++m_GachaCardTypeCountMap[cardType]; }

void BattleSys_Gacha::OnWaveStart(int passID, int waveIndex) {
    // The lists depend only on the pass, so they are built once, at its first wave.
    if (waveIndex != 0) return;
    // Cleared before the pass is looked up: an unknown pass leaves both lists empty, which blocks
    // the early card and lifts the limit on the late one.
    beforeWaveIndex.clear();
    afterWaveIndex.clear();
    SetPlayerHistoryLiveMaxNumber(GamePlayDatabase::Instance().PlayerLiveNumber());
    const cfg::PassConfig* pass = T() ? T()->TblPass.GetOrDefault(passID) : nullptr;
    if (!pass) return;
    const std::vector<int32_t>& waves = pass->WaveIDArray;
    auto shows = [&](size_t at) {
        const cfg::WaveConfig* w = T()->TblWave.GetOrDefault(waves[at]);
        return w && w->ShowGacha == 1;
    };
    // The lists store positions within the pass, not wave ids. With draws at positions 0, 2, 4, 6
    // and 8, this one becomes 0, 2, 4 and the other 8, 6, 4. With three draw waves or fewer, both
    // hold the same positions.
    for (size_t i = 0; i < waves.size() && beforeWaveIndex.size() < 3; ++i)
        if (shows(i)) beforeWaveIndex.push_back(static_cast<int>(i));
    // The test reads i before lowering it, so the body sees the last position down to 0 and an
    // empty pass is never indexed.
    for (size_t i = waves.size(); i-- > 0 && afterWaveIndex.size() < 3;)
        if (shows(i)) afterWaveIndex.push_back(static_cast<int>(i));
}

void BattleSys_Gacha::OnCreateTower(BattleActor* unit) {
    // Merge level 3 is the highest that still counts as able to grow; units without a hierarchy
    // component are ignored.
    if (unit && unit->hierarchyCmpt && unit->hierarchyCmpt->Hierarchy() <= 3) ++upTowerCount;
}

void BattleSys_Gacha::OnReleaseTower(BattleActor* unit) {
    if (unit && unit->hierarchyCmpt && unit->hierarchyCmpt->Hierarchy() <= 3) --upTowerCount;
}

// The setter only raises the value: starting from 0, lives of 20, 15 and 25 give 20, 20 and 25.
void BattleSys_Gacha::OnPlayerLiveNumber(int live) { SetPlayerHistoryLiveMaxNumber(live); }

// ---------------------------------------------------------------- the draw

int BattleSys_Gacha::LevelForDraw(int minQuality, int maxQuality, int r, int* total) {
    const cfg::Tables* t = T();
    std::vector<const cfg::GachaCardWeightConfig*> candidates;
    int sum = 0;
    if (t) {
        const int n = static_cast<int>(t->TblGachaCardWeight.DataList().size());
        // k serves as the table key, so rows are expected under keys 0 to n - 1; a row keyed
        // outside that span never becomes a candidate.
        for (int k = 0; k < n; ++k) {
            if (k < minQuality || k > maxQuality) continue;
            if (const cfg::GachaCardWeightConfig* row = t->TblGachaCardWeight.GetOrDefault(k)) {
                candidates.push_back(row);
                sum += row->Weight;
            }
        }
    }
    // Written before the possible throw, so the caller gets the sum even when no row matched.
    if (total) *total = sum;
    // The walk keeps the table's rule: the first candidate after whose
    // subtraction the draw is at most 0 (so a draw equal to a running sum
    // still takes the earlier level).
    for (const cfg::GachaCardWeightConfig* row : candidates) {
        // With weights 50, 30 and 20, a draw of 50 leaves 0 and takes the first level, 51 and 80
        // take the second, and 81 takes the third.
        r -= row->Weight;
        if (r <= 0) return row->Level;
    }
    if (!candidates.empty()) return candidates.back()->Level;  // a draw past the total
    throw GachaDrawError(Fill("找不到等级在{0}和{1}之间的品质", {std::to_string(minQuality), std::to_string(maxQuality)}));
}

// Walks the candidates twice: once for the sum of weights, once with the real draw.
int BattleSys_Gacha::GetLevel(int minQuality, int maxQuality) {
    int total = 0;
    LevelForDraw(minQuality, maxQuality, 0, &total);  // throws when no row lies in range
    // When the weights add up to 0 there is no span to draw from, and r = 0 takes the first
    // candidate.
    const int r = total > 0 ? engine::Random::Instance().Range(0, total) : 0;
    return LevelForDraw(minQuality, maxQuality, r);
}

bool BattleSys_Gacha::Allowed(const cfg::GachaCardConfig& card) const {
    const cfg::GachaCardTypeConfig* type = T() ? T()->TblGachaCardTypeConfig.GetByCardType(card.CardType) : nullptr;
    if (!type) {
        // Every card's type needs its use limit: a card without one is never offered.
        if (m_typelessReported.insert(card.Id).second)
            LogUtil::Error("三选一卡牌 " + card.Id + " 的类型在 TblGachaCardTypeConfig 中找不到");
        return false;
    }
    // A limit of 0 or less means unlimited. With a limit of 2, the card is refused once two uses
    // are counted.
    if (type->UseCount > 0) {
        auto it = m_GachaCardTypeCountMap.find(card.CardType);
        if (it != m_GachaCardTypeCountMap.end() && it->second >= type->UseCount) return false;
    }
    const GamePlayDatabase& db = GamePlayDatabase::Instance();
    // Compared as floats so that odd maxima keep their half: a maximum of 15 gives 7.5, so 8 lives
    // pass and 7 do not.
    if (card.BuffId == kLiveCard &&
        static_cast<float>(playerHistoryLiveMaxNumber) * 0.5f > static_cast<float>(db.PlayerLiveNumber()))
        return false;
    if (card.BuffId == kUpTowerCard && upTowerCount == 0) return false;
    if (card.BuffId == kEarlyCard && !Contains(beforeWaveIndex, db.WaveIndex())) return false;
    if (card.BuffId == kLateCard && Contains(afterWaveIndex, db.WaveIndex())) return false;
    // A card the battle cannot pay for is not offered: taking it (a lesson may
    // make a new player take the first card) would leave no crystals to build with.
    if (crystalPrice && !card.BuffId.empty()) {
        const int price = crystalPrice(card.BuffId);
        // A price equal to the crystals in hand is still payable, and 0 or less counts as free.
        if (price > 0 && price > db.CrystalNumber()) return false;
    }
    return true;
}

// Filtering comes before the random pick, so forbidden cards do not lower the odds of the others.
// Cards already in the offer are not removed here; GetGachaCard rejects those.
const cfg::GachaCardConfig* BattleSys_Gacha::RandomGachaCard(const std::vector<const cfg::GachaCardConfig*>& cards) const {
    std::vector<const cfg::GachaCardConfig*> allowed;
    for (const cfg::GachaCardConfig* c : cards)
        if (c && Allowed(*c)) allowed.push_back(c);
    if (allowed.empty()) return nullptr;
    return allowed[static_cast<size_t>(engine::Random::Instance().Range(0, static_cast<int32_t>(allowed.size())))];
}

const std::vector<const cfg::GachaCardConfig*>& BattleSys_Gacha::GetGachaCard(int minQuality, int maxQuality) {
    // The returned reference is this member, so the next call overwrites an earlier offer. After a
    // throw it holds the cards found so far.
    m_CurGachaCards.clear();
    std::vector<std::string> offered;
    int failures = 0;
    while (static_cast<int>(m_CurGachaCards.size()) < kOfferSize) {
        const int level = GetLevel(minQuality, maxQuality);
        auto it = m_LevelMap.find(level);
        const cfg::GachaCardConfig* c = it != m_LevelMap.end() ? RandomGachaCard(it->second) : nullptr;
        // Failures add up over the whole offer, not per card, and the 101st throws. A retry draws
        // the level anew, so an exhausted level does not block the others. If only two cards in
        // the range are allowed, the third place can never be filled and the throw ends the loop.
        if (!c || std::find(offered.begin(), offered.end(), c->Id) != offered.end()) {
            if (++failures >= kMaxFailures)
                throw GachaDrawError(Fill("{0}次都没有刷新出卡牌,死循环啦-> 策划检查三选一限制问题去",
                                          {std::to_string(kMaxFailures)}));
            continue;
        }
        offered.push_back(c->Id);
        m_CurGachaCards.push_back(c);
    }
    return m_CurGachaCards;
}
