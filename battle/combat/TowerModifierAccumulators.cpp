/*
 * Turns modifier events into stat sums that towers can read, through five independent
 * accumulators. An incoming bonus is stored or added under its condition, and the sums that depend
 * on it are refreshed in the same handler. Two of the systems also keep their own record of the
 * towers on the board, fed by create, combine, release and bubble events, and test stored
 * conditions against the counts drawn from it. State must be updated before a system broadcasts,
 * because its own handler and the other listeners read that state during the broadcast. OnIniting
 * clears the state before subscribing, and OnRelease removes the same listeners.
 */
#include "battle/combat/TowerModifierAccumulators.h"

#include <algorithm>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/board/BattleSys_Map.h"
#include "config/records/UnitConfig.h"
#include "config/tables/Tables.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"

namespace {
// The fixed order in which the count sums below visit the modes; a mode left out here would never
// be added to them.
constexpr ETowerNumberMode kModes[] = {ETowerNumberMode::Greater, ETowerNumberMode::Less, ETowerNumberMode::Equal};

// The observed count stands on the left: with 4 towers, Greater 3, Less 5 and Equal 4 all hold,
// while Greater 4 does not.
bool Holds(ETowerNumberMode mode, int observed, int number) {
    switch (mode) {
        case ETowerNumberMode::Greater: return observed > number;
        case ETowerNumberMode::Less: return observed < number;
        case ETowerNumberMode::Equal: return observed == number;
    }
    // Reached only by a value outside the three modes, which then matches nothing.
    return false;
}

// Guards the array lookups by level, whose callers may pass a level outside 0 to 4.
bool ValidLevel(int level) { return level >= 0 && level < kTowerLevelCount; }

// The merge level a tower has now, within the levels kept.
int LevelOf(const BattleActor& unit) {
    // A unit without a hierarchy component counts as level 0. The clamp makes the result usable as
    // an array index without another test, so a level of 6 is counted as 4.
    const int level = unit.hierarchyCmpt ? unit.hierarchyCmpt->Hierarchy() : 0;
    return std::clamp(level, 0, kTowerLevelCount - 1);
}
}  // namespace

// ---------------------------------------------------------------- shared

bool TowerModifierUtil::IsBoardTower(const BattleActor* unit) {
    // The unit, its side and its config are tested before the table lookup, which reads the
    // config's Id. Without loaded tables no unit counts as a tower.
    if (!unit || !unit->IsPlayer() || !unit->config) return false;
    const cfg::Tables* t = DataTableModule::Tables();
    return t && t->TblTower.GetOrDefault(unit->config->Id) != nullptr;
}

bool TowerModifierUtil::IsAD(const BattleActor& unit) {
    // The hook of TowerNeighbours takes precedence when set; otherwise the one of BattleSys_Map is
    // asked. With neither set, no unit counts as bubbled.
    if (auto& hook = TowerNeighbours::Get().isAD) return hook(unit);
    return BattleSys_Map::isAD && BattleSys_Map::isAD(unit);
}

// Conditions are not exclusive, so each one that holds contributes. For a count of 4, values
// stored under Greater 2, Greater 3 and Less 4 give the first two added together, as 4 < 4 fails.
// No match gives a default TowerProperty.
TowerProperty TowerModifierUtil::SumByCount(const NestedDictionary<ETowerNumberMode, int, TowerProperty>& map,
                                            int count) {
    TowerProperty sum;
    for (ETowerNumberMode mode : kModes)
        if (const auto* inner = map.TryGetValue(mode))
            for (const auto& [number, value] : *inner)
                if (Holds(mode, count, number)) sum = sum + value;
    return sum;
}

// ---------------------------------------------------------------- by merge level

TowerProperty BattleSys_TowerPropertyEvent::PropertyAt(int level) const {
    return ValidLevel(level) ? property[static_cast<size_t>(level)] : TowerProperty{};
}

void BattleSys_TowerPropertyEvent::OnTowerPropertyEvent(const std::vector<TowerProperty>& value) {
    // Entries past the five merge levels have no level to go to.
    const size_t n = std::min(value.size(), property.size());
    // Adds to what earlier events left. A list of three entries changes levels 0 to 2 and leaves 3
    // and 4 alone; an empty list changes nothing.
    for (size_t i = 0; i < n; ++i) property[i] = property[i] + value[i];
}

void BattleSys_TowerPropertyEvent::ResetData() { property.fill({}); }

void BattleSys_TowerPropertyEvent::OnIniting() {
    ResetData();
    EventModule::AddListener<E_GameEvent::TowerPropertyEvent, &BattleSys_TowerPropertyEvent::OnTowerPropertyEvent>(this);
    IPassComponentExtensions::RegisterEvent(this);
}

void BattleSys_TowerPropertyEvent::OnRelease() {
    EventModule::RemoveListener<E_GameEvent::TowerPropertyEvent, &BattleSys_TowerPropertyEvent::OnTowerPropertyEvent>(
        this);
    IPassComponentExtensions::UnRegisterEvent(this);
}

// ---------------------------------------------------------------- by tower count

void BattleSys_TowerNumberEvent::OnTowerNumberEvent(ETowerNumberMode mode, int count, TowerProperty value) {
    // Bonuses with the same mode and number merge into one entry: the lookup gives a default value
    // for a missing key, so the first bonus is stored as it comes and later ones add to it. The
    // zero broadcast from SetTowerCount also passes through here; it leaves the stored values as
    // they are and serves to refresh the sum.
    map.AddOrUpdate(mode, count, map(mode, count) + value);
    property = GetProperty();
}

void BattleSys_TowerNumberEvent::SetTowerCount(int value) {
    // An unchanged count sends no broadcast, which spares the towers a needless re-derive.
    if (value == towerCount) return;
    // The count must be stored before the broadcast, since OnTowerNumberEvent calls GetProperty,
    // which tests the conditions against towerCount.
    towerCount = value;
    EventModule::BroadCast<E_GameEvent::TowerNumberEvent>(ETowerNumberMode::Greater, 0, TowerProperty{});
}

// Counts afresh from the map instead of stepping a counter, so repeated events cannot make the
// count drift. Four towers of which one is bubbled give 3.
void BattleSys_TowerNumberEvent::Recount() {
    int n = 0;
    for (const auto& [unit, ad] : towers) n += ad ? 0 : 1;
    SetTowerCount(n);
}

void BattleSys_TowerNumberEvent::OnCreateTower(BattleActor* unit) {
    if (!TowerModifierUtil::IsBoardTower(unit)) return;
    // Assignment by key means a tower announced twice is still one entry, with its bubble state
    // refreshed.
    towers[unit] = TowerModifierUtil::IsAD(*unit);
    Recount();
}

void BattleSys_TowerNumberEvent::OnReleaseTower(BattleActor* unit) {
    // The pointer serves only as a key here, so the unit is not read while it is being released. A
    // unit that was never recorded is ignored; a bubbled one leaves the map without changing the
    // count.
    if (towers.erase(unit) == 0) return;
    Recount();
}

void BattleSys_TowerNumberEvent::OnChangeTowerAD(BattleActor* unit) {
    // Only towers already on the board: a bubble on an obstacle or a source
    // wheel changes no count.
    auto it = unit ? towers.find(unit) : towers.end();
    if (it == towers.end()) return;
    it->second = TowerModifierUtil::IsAD(*unit);
    Recount();
}

void BattleSys_TowerNumberEvent::ResetData() {
    // The map is emptied before SetTowerCount, so the broadcast it may send sums no old bonuses
    // and the towers re-derive without them. The property is cleared separately because a count
    // that is already 0 sends no broadcast, and the old sum would otherwise stay.
    map.Clear();
    towers.clear();
    SetTowerCount(0);
    property = {};
}

void BattleSys_TowerNumberEvent::OnIniting() {
    map.Clear();
    towers.clear();
    // Set directly and not through SetTowerCount, so that initialising sends no broadcast.
    towerCount = 0;
    property = {};
    EventModule::AddListener<E_GameEvent::TowerNumberEvent, &BattleSys_TowerNumberEvent::OnTowerNumberEvent>(this);
    EventModule::AddListener<E_GameEvent::CreateTower, &BattleSys_TowerNumberEvent::OnCreateTower>(this);
    EventModule::AddListener<E_GameEvent::ReleaseTower, &BattleSys_TowerNumberEvent::OnReleaseTower>(this);
    EventModule::AddListener<E_GameEvent::ChangeTowerAD, &BattleSys_TowerNumberEvent::OnChangeTowerAD>(this);
    IPassComponentExtensions::RegisterEvent(this);
}

void BattleSys_TowerNumberEvent::OnRelease() {
    EventModule::RemoveListener<E_GameEvent::TowerNumberEvent, &BattleSys_TowerNumberEvent::OnTowerNumberEvent>(this);
    EventModule::RemoveListener<E_GameEvent::CreateTower, &BattleSys_TowerNumberEvent::OnCreateTower>(this);
    EventModule::RemoveListener<E_GameEvent::ReleaseTower, &BattleSys_TowerNumberEvent::OnReleaseTower>(this);
    EventModule::RemoveListener<E_GameEvent::ChangeTowerAD, &BattleSys_TowerNumberEvent::OnChangeTowerAD>(this);
    IPassComponentExtensions::UnRegisterEvent(this);
    towers.clear();
}

// ---------------------------------------------------------------- by neighbourhood

TowerProperty BattleSys_TowerDistanceEvent::GetProperty(ETowerDistanceMode mode) const {
    // Reads through Find, so asking for a mode without a bonus gives a default value and adds no
    // entry.
    const TowerProperty* p = map.Find(mode);
    return p ? *p : TowerProperty{};
}

void BattleSys_TowerDistanceEvent::OnTowerDistanceEvent(ETowerDistanceMode mode, TowerProperty value) {
    // The reference points into the map's vector and is valid only until another key is added, so
    // it is used at once.
    TowerProperty& entry = map.GetOrAdd(mode);
    entry = entry + value;
}

void BattleSys_TowerDistanceEvent::OnUpdate(float) {
    if (unprocessedEventCount <= 0) return;
    // Cleared before the broadcast, so a board change raised by a listener during it is kept for
    // the next update. Five changes between two updates cause one broadcast.
    unprocessedEventCount = 0;
    EventModule::BroadCast<E_GameEvent::TowerDistanceEvent>(ETowerDistanceMode::None, TowerProperty{});
}

void BattleSys_TowerDistanceEvent::OnIniting() {
    map.Clear();
    unprocessedEventCount = 0;
    EventModule::AddListener<E_GameEvent::TowerDistanceEvent, &BattleSys_TowerDistanceEvent::OnTowerDistanceEvent>(
        this);
    // Moves and bubble changes are heard as well as creation and release, since each of the four
    // marks the neighbourhood bonuses for re-deriving.
    EventModule::AddListener<E_GameEvent::MoveTower, &BattleSys_TowerDistanceEvent::OnBoardChanged>(this);
    EventModule::AddListener<E_GameEvent::CreateTower, &BattleSys_TowerDistanceEvent::OnBoardChanged>(this);
    EventModule::AddListener<E_GameEvent::ReleaseTower, &BattleSys_TowerDistanceEvent::OnBoardChanged>(this);
    EventModule::AddListener<E_GameEvent::ChangeTowerAD, &BattleSys_TowerDistanceEvent::OnBoardChanged>(this);
    IPassComponentExtensions::RegisterEvent(this);
}

void BattleSys_TowerDistanceEvent::OnRelease() {
    EventModule::RemoveListener<E_GameEvent::TowerDistanceEvent, &BattleSys_TowerDistanceEvent::OnTowerDistanceEvent>(
        this);
    EventModule::RemoveListener<E_GameEvent::MoveTower, &BattleSys_TowerDistanceEvent::OnBoardChanged>(this);
    EventModule::RemoveListener<E_GameEvent::CreateTower, &BattleSys_TowerDistanceEvent::OnBoardChanged>(this);
    EventModule::RemoveListener<E_GameEvent::ReleaseTower, &BattleSys_TowerDistanceEvent::OnBoardChanged>(this);
    EventModule::RemoveListener<E_GameEvent::ChangeTowerAD, &BattleSys_TowerDistanceEvent::OnBoardChanged>(this);
    IPassComponentExtensions::UnRegisterEvent(this);
}

// ---------------------------------------------------------------- by count per merge level

TowerProperty BattleSys_TowerHierarchyNumberEvent::GetProperty(int curHierarchy) const {
    // A level outside 0 to 4 has no entry of its own but still receives the bonus that reaches
    // every tower.
    if (!ValidLevel(curHierarchy)) return allHierarchProperty;
    return curHierarchProperty[static_cast<size_t>(curHierarchy)] + allHierarchProperty;
}

// The counterpart of SumByCount for one merge level: only conditions stored for that level are
// tested, against that level's count.
TowerProperty BattleSys_TowerHierarchyNumberEvent::SumAt(const LevelMap& map, int level, int count) {
    TowerProperty sum;
    for (ETowerNumberMode mode : kModes)
        if (const auto* inner = map.TryGetValue(mode, level))
            for (const auto& [number, value] : *inner)
                if (Holds(mode, count, number)) sum = sum + value;
    return sum;
}

// The hierarch field names the level whose count is tested, and the target decides who benefits.
// Each target has its own map, and only the sum of the changed map is recomputed. Any other target
// is ignored.
void BattleSys_TowerHierarchyNumberEvent::OnTowerHierarchyNumberEvent(TowerHierarchyNumber v) {
    if (v.target == EApplyTarget::CurrentHierarch) {
        curHierarchMap.AddOrUpdate(v.mode, v.hierarch, v.number, curHierarchMap(v.mode, v.hierarch, v.number) + v.property);
        CalculationCurHierarchProperty();
    } else if (v.target == EApplyTarget::All) {
        allHierarchMap.AddOrUpdate(v.mode, v.hierarch, v.number, allHierarchMap(v.mode, v.hierarch, v.number) + v.property);
        CalculationAllHierarchProperty();
    }
}

// Every merge level's count is tested, level 4 included: an all-levels bonus
// conditioned on the top level applies like any other.
void BattleSys_TowerHierarchyNumberEvent::CalculationAllHierarchProperty() {
    // Starts from zero because the loop accumulates over the levels. Levels without towers are
    // tested with count 0: with counts 2, 1, 0, 0, 0, a bonus under Less 1 at level 4 applies, as
    // 0 < 1.
    allHierarchProperty = {};
    for (int level = 0; level < kTowerLevelCount; ++level)
        allHierarchProperty = allHierarchProperty + SumAt(allHierarchMap, level, hierarchyToNumber[static_cast<size_t>(level)]);
}

// Each level's sum is overwritten, so unlike the all-levels sum it needs no clearing first.
void BattleSys_TowerHierarchyNumberEvent::CalculationCurHierarchProperty() {
    for (int level = 0; level < kTowerLevelCount; ++level)
        curHierarchProperty[static_cast<size_t>(level)] =
            SumAt(curHierarchMap, level, hierarchyToNumber[static_cast<size_t>(level)]);
}

void BattleSys_TowerHierarchyNumberEvent::OnOneHierarchyTowerPropertyEvent(ETowerNumberMode mode, TowerProperty value) {
    TowerProperty& entry = oneHierarchMap.GetOrAdd(mode);
    entry = entry + value;
    CalculationOneHierarchyProperty();
}

// Compares the level 0 towers with all higher ones together and applies the bonus of the one mode
// that matches. Counts 3, 2, 0, 1, 0 give a = 3 and s = 3, so Equal is chosen; an empty board also
// gives Equal. A mode without a stored bonus leaves the result at its default.
void BattleSys_TowerHierarchyNumberEvent::CalculationOneHierarchyProperty() {
    const int a = hierarchyToNumber[0];
    int s = 0;
    for (int level = 1; level < kTowerLevelCount; ++level) s += hierarchyToNumber[static_cast<size_t>(level)];
    oneHierarchyTowerProperty = {};
    const ETowerNumberMode mode = a > s ? ETowerNumberMode::Greater : a < s ? ETowerNumberMode::Less : ETowerNumberMode::Equal;
    if (const TowerProperty* p = oneHierarchMap.Find(mode)) oneHierarchyTowerProperty = *p;
}

void BattleSys_TowerHierarchyNumberEvent::OnCountsChanged() {
    // All three sums are brought up to date before either broadcast, so a listener of the first
    // event that also reads a sum of the second finds it current.
    CalculationCurHierarchProperty();
    CalculationAllHierarchProperty();
    CalculationOneHierarchyProperty();
    EventModule::BroadCast<E_GameEvent::TowerHierarchyNumberEvent>(TowerHierarchyNumber{});
    EventModule::BroadCast<E_GameEvent::OneHierarchyTowerPropertyEvent>(ETowerNumberMode::Greater, TowerProperty{});
}

void BattleSys_TowerHierarchyNumberEvent::OnCreateTower(BattleActor* unit) {
    if (!TowerModifierUtil::IsBoardTower(unit)) return;
    const int level = LevelOf(*unit);
    auto [it, added] = towerLevels.emplace(unit, level);
    if (!added) {
        // Announced again without a release: counted once, at its level now.
        --hierarchyToNumber[static_cast<size_t>(it->second)];
        it->second = level;
    }
    ++hierarchyToNumber[static_cast<size_t>(level)];
    OnCountsChanged();
}

// Moves the tower's count from its recorded level to its present one: a tower recorded at 0 and
// now at 2 takes one from entry 0 and adds one to entry 2. If the level is the same, nothing is
// recomputed or broadcast. A board tower with no record yet is added as if just created.
void BattleSys_TowerHierarchyNumberEvent::OnCombineTower(BattleActor* unit) {
    if (!TowerModifierUtil::IsBoardTower(unit)) return;
    const int level = LevelOf(*unit);
    auto it = towerLevels.find(unit);
    if (it != towerLevels.end()) {
        if (it->second == level) return;
        --hierarchyToNumber[static_cast<size_t>(it->second)];
        it->second = level;
    } else {
        towerLevels.emplace(unit, level);
    }
    ++hierarchyToNumber[static_cast<size_t>(level)];
    OnCountsChanged();
}

void BattleSys_TowerHierarchyNumberEvent::OnReleaseTower(BattleActor* unit) {
    auto it = towerLevels.find(unit);
    if (it == towerLevels.end()) return;
    // The recorded level is used and not the unit's present one, because that is where the tower
    // was counted; this keeps the counts equal to the entries of towerLevels.
    --hierarchyToNumber[static_cast<size_t>(it->second)];
    towerLevels.erase(it);
    OnCountsChanged();
}

// Counts and towerLevels must be cleared together. A late release of a tower from before the reset
// then finds no record and cannot push a count below zero.
void BattleSys_TowerHierarchyNumberEvent::ResetData() {
    curHierarchMap.Clear();
    allHierarchMap.Clear();
    oneHierarchMap.Clear();
    hierarchyToNumber.fill(0);
    curHierarchProperty.fill({});
    allHierarchProperty = {};
    oneHierarchyTowerProperty = {};
    towerLevels.clear();
}

void BattleSys_TowerHierarchyNumberEvent::OnIniting() {
    ResetData();
    EventModule::AddListener<E_GameEvent::TowerHierarchyNumberEvent,
                             &BattleSys_TowerHierarchyNumberEvent::OnTowerHierarchyNumberEvent>(this);
    EventModule::AddListener<E_GameEvent::OneHierarchyTowerPropertyEvent,
                             &BattleSys_TowerHierarchyNumberEvent::OnOneHierarchyTowerPropertyEvent>(this);
    EventModule::AddListener<E_GameEvent::CreateTower, &BattleSys_TowerHierarchyNumberEvent::OnCreateTower>(this);
    EventModule::AddListener<E_GameEvent::CombineTower, &BattleSys_TowerHierarchyNumberEvent::OnCombineTower>(this);
    EventModule::AddListener<E_GameEvent::ReleaseTower, &BattleSys_TowerHierarchyNumberEvent::OnReleaseTower>(this);
    IPassComponentExtensions::RegisterEvent(this);
}

void BattleSys_TowerHierarchyNumberEvent::OnRelease() {
    EventModule::RemoveListener<E_GameEvent::TowerHierarchyNumberEvent,
                                &BattleSys_TowerHierarchyNumberEvent::OnTowerHierarchyNumberEvent>(this);
    EventModule::RemoveListener<E_GameEvent::OneHierarchyTowerPropertyEvent,
                                &BattleSys_TowerHierarchyNumberEvent::OnOneHierarchyTowerPropertyEvent>(this);
    EventModule::RemoveListener<E_GameEvent::CreateTower, &BattleSys_TowerHierarchyNumberEvent::OnCreateTower>(this);
    EventModule::RemoveListener<E_GameEvent::CombineTower, &BattleSys_TowerHierarchyNumberEvent::OnCombineTower>(this);
    EventModule::RemoveListener<E_GameEvent::ReleaseTower, &BattleSys_TowerHierarchyNumberEvent::OnReleaseTower>(this);
    IPassComponentExtensions::UnRegisterEvent(this);
    // Drops the unit pointers once no event can add to them.
    towerLevels.clear();
}

// ---------------------------------------------------------------- waves

void BattleSys_WaveEvent::OnWaveEvent(WaveEventData value) {
    // The immediate part of the bonus applies at once. The part per wave waits in waveEventDatas
    // until the next wave start, and an event with waveNumber below 1 has none.
    property = property + value.property;
    if (value.hp != 0) EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(value.hp);
    if (value.waveNumber >= 1) {
        waveEventDatas.push_back(value);
        // curWaveNumber runs parallel to waveEventDatas: the same index holds the wave ends that
        // entry has seen, so both are added to and erased from together.
        curWaveNumber.push_back(0);
    }
}

void BattleSys_WaveEvent::OnWaveStart(int, int) {
    // Lives from all entries go out as one change: waveHp of 1 and 2 broadcast 3, and a total of 0
    // broadcasts nothing.
    int hp = 0;
    for (const WaveEventData& d : waveEventDatas) {
        property = property + d.waveProperty;
        hp += d.waveHp;
    }
    if (hp != 0) EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(hp);
    // Sent after the loop because OnWaveEvent hears it too and may append to the vector being
    // walked. It is sent whenever the running total is not zero, even if this wave added nothing.
    if (!(property == TowerProperty{})) EventModule::BroadCast<E_GameEvent::WaveEvent>(WaveEventData{});
}

void BattleSys_WaveEvent::OnWaveEnd(int, int) {
    // Walks from the back so that an erase does not shift the entries still to be visited. An
    // entry with waveNumber 2 stays after its first wave end and goes at the second; what it has
    // already added to the property remains.
    for (size_t i = waveEventDatas.size(); i-- > 0;) {
        if (++curWaveNumber[i] < waveEventDatas[i].waveNumber) continue;
        waveEventDatas.erase(waveEventDatas.begin() + static_cast<std::ptrdiff_t>(i));
        curWaveNumber.erase(curWaveNumber.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void BattleSys_WaveEvent::ResetData() {
    waveEventDatas.clear();
    curWaveNumber.clear();
    property = {};
}

void BattleSys_WaveEvent::OnIniting() {
    ResetData();
    EventModule::AddListener<E_GameEvent::WaveEvent, &BattleSys_WaveEvent::OnWaveEvent>(this);
    EventModule::AddListener<E_GameEvent::WaveStart, &BattleSys_WaveEvent::OnWaveStart>(this);
    EventModule::AddListener<E_GameEvent::WaveEnd, &BattleSys_WaveEvent::OnWaveEnd>(this);
    EventModule::AddListener<E_GameEvent::JumpToWave, &BattleSys_WaveEvent::OnJumpToWave>(this);
    IPassComponentExtensions::RegisterEvent(this);
}

void BattleSys_WaveEvent::OnRelease() {
    EventModule::RemoveListener<E_GameEvent::WaveEvent, &BattleSys_WaveEvent::OnWaveEvent>(this);
    EventModule::RemoveListener<E_GameEvent::WaveStart, &BattleSys_WaveEvent::OnWaveStart>(this);
    EventModule::RemoveListener<E_GameEvent::WaveEnd, &BattleSys_WaveEvent::OnWaveEnd>(this);
    EventModule::RemoveListener<E_GameEvent::JumpToWave, &BattleSys_WaveEvent::OnJumpToWave>(this);
    IPassComponentExtensions::UnRegisterEvent(this);
}
