/*
 * Keeps the card grants that change merge results or pay crystals, and installs the card event
 * systems on a mode object. Each system here clears its data and subscribes in OnIniting, gathers
 * grants from events, and unsubscribes in OnRelease. Merge grants add up per level and are read
 * through GetAddHierarch; timed crystals count down in OnUpdate; life grants are checked when the
 * number of lives is reported or changes. Both crystal systems pay by broadcasting a request,
 * whose listeners may call back into them, so they settle their own lists first.
 */
#include "battle/combat/CardGrantSystems.h"

#include <algorithm>

#include "battle/combat/TowerModifierAccumulators.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "framework/events/EventModule.h"

namespace {
void PayCrystals(int crystals) { EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(crystals); }
}  // namespace

// ---------------------------------------------------------------- merge chances

void BattleSys_TowerCombineEvent::OnTowerCombineEvent(const std::vector<float>& weight, const std::vector<int>& hierarch) {
    // One entry per merge level; a shorter payload fills what it has.
    for (size_t i = 0; i < weights.size() && i < weight.size(); ++i) weights[i] += weight[i];
    // Grants add up: two events giving 1 at the same level leave 2 there.
    for (size_t i = 0; i < addHierarch.size() && i < hierarch.size(); ++i) addHierarch[i] += hierarch[i];
}

int BattleSys_TowerCombineEvent::GetAddHierarch(int curHierarch) const {
    // Drawn before the range test, so every call uses up one random number, even for a level
    // outside the table.
    const float r = engine::Random::Instance().value();
    if (curHierarch < 0 || curHierarch >= kLevels) return 1;
    const float w = weights[static_cast<size_t>(curHierarch)];
    // With weight 0.3, a roll of 0.25 returns the stored level gain and a roll of 0.5 returns the
    // plain 1. The test for a positive weight matters: a roll of exactly 0 would otherwise succeed
    // at an unset level and return 0.
    return w > 0.0f && w >= r ? addHierarch[static_cast<size_t>(curHierarch)] : 1;
}

void BattleSys_TowerCombineEvent::ResetData() {
    weights.fill(0.0f);
    addHierarch.fill(0);
}

void BattleSys_TowerCombineEvent::OnIniting() {
    ResetData();
    EventModule::AddListener<E_GameEvent::TowerCombineEvent, &BattleSys_TowerCombineEvent::OnTowerCombineEvent>(this);
    IPassComponentExtensions::RegisterEvent(this);
}

void BattleSys_TowerCombineEvent::OnRelease() {
    EventModule::RemoveListener<E_GameEvent::TowerCombineEvent, &BattleSys_TowerCombineEvent::OnTowerCombineEvent>(this);
    IPassComponentExtensions::UnRegisterEvent(this);
}

// ---------------------------------------------------------------- timed crystals

void BattleSys_AddCrystalEvent::OnAddCrystalEvent(float delay, int crystal) {
    Delay.push_back(delay);
    Crystal.push_back(crystal);
}

void BattleSys_AddCrystalEvent::OnUpdate(float delta) {
    // Runs from the back so that erasing an entry does not shift those still to be visited.
    for (size_t i = Delay.size(); i-- > 0;) {
        if (i >= Delay.size()) continue;  // a payout's listeners reset the list
        Delay[i] -= delta;
        // A delay of zero or less pays on the next update.
        if (Delay[i] > 0.0f) continue;
        const int crystals = Crystal[i];
        // Delay and Crystal are parallel lists, so both lose the entry before the payout; a
        // listener then finds them in step, and the entry cannot pay twice.
        Delay.erase(Delay.begin() + static_cast<std::ptrdiff_t>(i));
        Crystal.erase(Crystal.begin() + static_cast<std::ptrdiff_t>(i));
        PayCrystals(crystals);
    }
}

void BattleSys_AddCrystalEvent::ResetData() {
    Delay.clear();
    Crystal.clear();
}

void BattleSys_AddCrystalEvent::OnIniting() {
    ResetData();
    EventModule::AddListener<E_GameEvent::AddCrystalEvent, &BattleSys_AddCrystalEvent::OnAddCrystalEvent>(this);
    IPassComponentExtensions::RegisterEvent(this);
}

void BattleSys_AddCrystalEvent::OnRelease() {
    EventModule::RemoveListener<E_GameEvent::AddCrystalEvent, &BattleSys_AddCrystalEvent::OnAddCrystalEvent>(this);
    IPassComponentExtensions::UnRegisterEvent(this);
    ResetData();
}

// ---------------------------------------------------------------- lives

void BattleSys_PlayerLiveEvent::OnHPChangedEvent(EPlayerLiveChangedEventMode mode, int hp, int crystal) {
    // Grants with the same mode and number are summed: 20 and 30 crystals at 5 lives pay 50
    // together.
    playerLiveChangedEventMap.AddOrUpdate(mode, hp, playerLiveChangedEventMap(mode, hp) + crystal);
}

void BattleSys_PlayerLiveEvent::OnPlayerLiveNumber(int lives) {
    // The payouts are collected first: a listener of a payout may add entries.
    std::vector<int> pay;
    // The comparison is strict: threshold 10 pays at 11 lives but not at 10, which belongs to the
    // Equal mode. Entries stay in the map, so they pay again on each report that meets them.
    if (const auto* greater = playerLiveChangedEventMap.TryGetValue(EPlayerLiveChangedEventMode::Greater))
        for (const auto& [threshold, crystals] : *greater)
            if (threshold < lives) pay.push_back(crystals);
    if (const auto* less = playerLiveChangedEventMap.TryGetValue(EPlayerLiveChangedEventMode::Less))
        for (const auto& [threshold, crystals] : *less)
            if (threshold > lives) pay.push_back(crystals);
    int equal = 0;
    if (playerLiveChangedEventMap.TryGetValue(EPlayerLiveChangedEventMode::Equal, lives, equal)) pay.push_back(equal);
    for (int crystals : pay) PayCrystals(crystals);
}

void BattleSys_PlayerLiveEvent::OnPlayerLiveNumberChanged(int add) {
    if (add == 0) return;
    // Gains and losses run in separate totals, so a gain does not undo progress towards a loss
    // payout; the loss total is zero or negative.
    int& total = add > 0 ? playerLiverNumberAdd : playerLiverNumberSub;
    total += add;
    std::vector<int> pay;
    if (const auto* intervals = playerLiveChangedEventMap.TryGetValue(EPlayerLiveChangedEventMode::ChangedInterval))
        for (const auto& [k, crystals] : *intervals) {
            // Gains pay on positive intervals, losses on negative ones.
            if (add > 0 ? k <= 0 : k >= 0) continue;
            // For interval -3, losses of 1 and then 2 bring the total to -3, which pays. The sign
            // test above has already skipped an interval of 0, which would divide by zero here.
            if (total % k == 0) pay.push_back(crystals);
        }
    for (int crystals : pay) PayCrystals(crystals);
}

void BattleSys_PlayerLiveEvent::ResetData() {
    playerLiveChangedEventMap.Clear();
    playerLiverNumberAdd = 0;
    playerLiverNumberSub = 0;
}

void BattleSys_PlayerLiveEvent::OnIniting() {
    ResetData();
    EventModule::AddListener<E_GameEvent::PlayerLiveChangedEvent, &BattleSys_PlayerLiveEvent::OnHPChangedEvent>(this);
    EventModule::AddListener<E_GameEvent::PlayerLiveNumber, &BattleSys_PlayerLiveEvent::OnPlayerLiveNumber>(this);
    EventModule::AddListener<E_GameEvent::PlayerLiveNumberChanged, &BattleSys_PlayerLiveEvent::OnPlayerLiveNumberChanged>(
        this);
    IPassComponentExtensions::RegisterEvent(this);
}

void BattleSys_PlayerLiveEvent::OnRelease() {
    EventModule::RemoveListener<E_GameEvent::PlayerLiveChangedEvent, &BattleSys_PlayerLiveEvent::OnHPChangedEvent>(this);
    EventModule::RemoveListener<E_GameEvent::PlayerLiveNumber, &BattleSys_PlayerLiveEvent::OnPlayerLiveNumber>(this);
    EventModule::RemoveListener<E_GameEvent::PlayerLiveNumberChanged,
                                &BattleSys_PlayerLiveEvent::OnPlayerLiveNumberChanged>(this);
    IPassComponentExtensions::UnRegisterEvent(this);
    // Cleared after unsubscribing, so no further event can refill the map.
    ResetData();
}

// Does not test for systems already attached, so call it once per mode object.
void AddCardEventSystems(engine::GameObject* mode) {
    mode->AddComponent<BattleSys_TowerPropertyEvent>();
    mode->AddComponent<BattleSys_TowerNumberEvent>();
    mode->AddComponent<BattleSys_TowerDistanceEvent>();
    mode->AddComponent<BattleSys_TowerHierarchyNumberEvent>();
    mode->AddComponent<BattleSys_WaveEvent>();
    mode->AddComponent<BattleSys_TowerCombineEvent>();
    mode->AddComponent<BattleSys_AddCrystalEvent>();
    mode->AddComponent<BattleSys_PlayerLiveEvent>();
}
