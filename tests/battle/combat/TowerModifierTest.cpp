// The tower modifier sums the picked cards feed: by merge level, by tower
// count, by neighbourhood (one re-broadcast a frame), by count per merge level
// and by wave; what each makes the towers re-derive; the reset with the level.
#include "tests/battle/combat/ModifierFixture.h"

namespace {

class TowerModifierTest : public ModifierFixture {
protected:
    template <E_GameEvent Id, class... A>
    static void Send(A&&... a) {
        EventModule::BroadCast<Id>(std::forward<A>(a)...);
    }
};

void ExpectProperty(const TowerProperty& p, float atk, float range, float speed, float interval) {
    EXPECT_NEAR(p.Attack, atk, 1e-5f);
    EXPECT_NEAR(p.AttackRange, range, 1e-5f);
    EXPECT_NEAR(p.AttackSpeed, speed, 1e-5f);
    EXPECT_NEAR(p.AttackInterval, interval, 1e-5f);
}

TEST_F(TowerModifierTest, LevelBonusesAddEveryFieldAndReachOnlyTowersOfThatLevel) {
    BattleActor* low = Place("Tower_Archer", {0, 0});
    BattleActor* high = Place("Tower_Archer", {4, 0});
    ASSERT_TRUE(low && high);
    Gift(high, 2);
    std::vector<TowerProperty> a(3), b(3);
    a[2] = {0.1f, 0.0f, 0.0f, -0.05f};
    b[2] = {0.2f, 0.1f, 0.0f, -0.05f};
    Send<E_GameEvent::TowerPropertyEvent>(a);
    Send<E_GameEvent::TowerPropertyEvent>(b);
    ExpectProperty(BattleSys_TowerPropertyEvent::Instance()->Property()[2], 0.3f, 0.1f, 0.0f, -0.1f);
    EXPECT_NEAR(Rate(high, P::Attack), 0.3f, 1e-5f);
    EXPECT_NEAR(Rate(high, P::AttackRange), 0.1f, 1e-5f);
    EXPECT_NEAR(Rate(high, P::AttackInterval), -0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(Rate(low, P::Attack), 0.0f);
    // Entries past the five merge levels have nowhere to go.
    Send<E_GameEvent::TowerPropertyEvent>(std::vector<TowerProperty>(8, Atk(1.0f)));
    EXPECT_NEAR(Rate(high, P::Attack), 1.3f, 1e-5f);
    EXPECT_NEAR(Rate(low, P::Attack), 1.0f, 1e-5f);
}

TEST_F(TowerModifierTest, TowerCountBonusesHoldWhileTheirConditionHolds) {
    // Three bonuses on the count 3, told apart by their size.
    Send<E_GameEvent::TowerNumberEvent>(ETowerNumberMode::Equal, 3, Atk(0.01f));
    Send<E_GameEvent::TowerNumberEvent>(ETowerNumberMode::Greater, 3, Atk(0.1f));
    Send<E_GameEvent::TowerNumberEvent>(ETowerNumberMode::Less, 3, Atk(1.0f));
    EXPECT_NEAR(Count()->Property().Attack, 1.0f, 1e-5f) << "no tower: fewer than 3";
    const engine::Vector2Int cells[] = {{0, 0}, {4, 0}, {0, 5}, {4, 5}, {2, 0}};
    const float expected[] = {1.0f, 1.0f, 0.01f, 0.1f, 0.1f};  // with 1 .. 5 towers
    std::vector<BattleActor*> towers;
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        towers.push_back(Place("Tower_Archer", cells[n - 1]));
        EXPECT_EQ(Count()->TowerCount(), n);
        EXPECT_NEAR(Count()->Property().Attack, expected[n - 1], 1e-5f);
        for (BattleActor* t : towers) EXPECT_NEAR(Rate(t, P::Attack), expected[n - 1], 1e-5f);
    }
    // A released tower leaves the count, and the others re-derive.
    Release(towers.back());
    towers.pop_back();
    EXPECT_EQ(Count()->TowerCount(), 4);
    Release(towers.back());
    towers.pop_back();
    EXPECT_NEAR(Rate(towers[0], P::Attack), 0.01f, 1e-5f);
}

TEST_F(TowerModifierTest, BubbledTowersAreNotCountedAndObstaclesNeverAre) {
    BattleActor* a = Place("Tower_Archer", {0, 0});
    BattleActor* b = Place("Tower_Archer", {4, 0});
    ASSERT_TRUE(a && b && a->viewCmpt);
    EXPECT_EQ(Count()->TowerCount(), 2);
    a->viewCmpt->SetIsAD(true);
    EXPECT_EQ(Count()->TowerCount(), 1);
    a->viewCmpt->SetIsAD(false);
    EXPECT_EQ(Count()->TowerCount(), 2);
    // A bubbled tower that goes is not taken off twice.
    a->viewCmpt->SetIsAD(true);
    Release(a);
    EXPECT_EQ(Count()->TowerCount(), 1);
    // Obstacles and source wheels are no towers, bubble or not.
    BattleActor* rock = Place("Obstacle_Rock", {0, 5}, 1);
    ASSERT_TRUE(rock && rock->viewCmpt);
    rock->viewCmpt->SetIsAD(true);
    rock->viewCmpt->SetIsAD(false);
    Place("SourceWheel_01", {4, 5});
    EXPECT_EQ(Count()->TowerCount(), 1);
}

TEST_F(TowerModifierTest, BoardChangesOfAFrameGiveOneNeighbourhoodBroadcast) {
    int broadcasts = 0;
    auto heard = GameEventDeliver<E_GameEvent::TowerDistanceEvent>::FromClosure(
        [&](ETowerDistanceMode, TowerProperty) { ++broadcasts; });
    Send<E_GameEvent::TowerDistanceEvent>(ETowerDistanceMode::Exist, Atk(0.2f));
    Send<E_GameEvent::TowerDistanceEvent>(ETowerDistanceMode::None, Atk(0.05f));
    Step();
    EventModule::AddListener<E_GameEvent::TowerDistanceEvent>(heard);
    BattleActor* lone = Place("Tower_Archer", {0, 0});
    BattleActor* left = Place("Tower_Archer", {4, 4});
    BattleActor* right = Place("Tower_Archer", {4, 5});
    BattleActor* gone = Place("Tower_Archer", {0, 5});
    Step();
    broadcasts = 0;
    // A tower placed and another released in one frame: one broadcast, at the next update.
    BattleActor* newcomer = Place("Tower_Archer", {2, 0});
    Release(gone);
    EXPECT_EQ(broadcasts, 0);
    Step();
    EXPECT_EQ(broadcasts, 1);
    Step(3);
    EXPECT_EQ(broadcasts, 1) << "quiet frames broadcast nothing";
    EXPECT_NEAR(Rate(lone, P::Attack), 0.05f, 1e-5f);
    EXPECT_NEAR(Rate(newcomer, P::Attack), 0.05f, 1e-5f);
    EXPECT_NEAR(Rate(left, P::Attack), 0.2f, 1e-5f);
    EXPECT_NEAR(Rate(right, P::Attack), 0.2f, 1e-5f);
    // A neighbour in its advertisement bubble is no neighbour.
    right->viewCmpt->SetIsAD(true);
    Step();
    EXPECT_EQ(broadcasts, 2);
    EXPECT_NEAR(Rate(left, P::Attack), 0.05f, 1e-5f);
    EventModule::RemoveListener<E_GameEvent::TowerDistanceEvent>(heard);
}

TEST_F(TowerModifierTest, MergeLevelCountsFollowMergesReleasesAndJumps) {
    using Counts = std::array<int, kTowerLevelCount>;
    BattleActor* a = Place("Tower_Archer", {0, 0});
    BattleActor* b = Place("Tower_Archer", {4, 0});
    Gift(a, 1);
    Gift(b, 1);
    EXPECT_EQ(Levels()->hierarchyToNumber, (Counts{0, 2, 0, 0, 0}));
    // A merge of the two: one goes, the other rises.
    Release(b);
    Gift(a, 2);
    EXPECT_EQ(Levels()->hierarchyToNumber, (Counts{0, 0, 1, 0, 0}));
    // A tower raised two levels at once moves its count from the level it had.
    BattleActor* c = Place("Tower_Archer", {0, 5});
    EXPECT_EQ(Levels()->hierarchyToNumber, (Counts{1, 0, 1, 0, 0}));
    Gift(c, 2);
    EXPECT_EQ(Levels()->hierarchyToNumber, (Counts{0, 0, 2, 0, 0}));
    Release(c);
    Release(a);
    EXPECT_EQ(Levels()->hierarchyToNumber, (Counts{0, 0, 0, 0, 0}));
    Place("SourceWheel_01", {4, 5});
    EXPECT_EQ(Levels()->hierarchyToNumber, (Counts{0, 0, 0, 0, 0})) << "a source wheel is no tower";
}

TEST_F(TowerModifierTest, MergeLevelBonusesAreReEvaluatedAsTheCountsChange) {
    auto mod = [](ETowerNumberMode mode, EApplyTarget target, int level, int number, float atk) {
        Send<E_GameEvent::TowerHierarchyNumberEvent>(TowerHierarchyNumber{mode, target, level, number, Atk(atk)});
    };
    // With no tower at all, the level-0 bonus stored under Equal applies (0 = 0).
    Send<E_GameEvent::OneHierarchyTowerPropertyEvent>(ETowerNumberMode::Equal, Atk(0.5f));
    ExpectProperty(Levels()->OneHierarchyTowerProperty(), 0.5f, 0, 0, 0);
    Send<E_GameEvent::OneHierarchyTowerPropertyEvent>(ETowerNumberMode::Greater, Atk(0.02f));
    // Every tower while some tower is at level 4; level-4 towers while one is at level 4.
    mod(ETowerNumberMode::Greater, EApplyTarget::All, 4, 0, 0.1f);
    mod(ETowerNumberMode::Greater, EApplyTarget::CurrentHierarch, 4, 0, 1.0f);
    ExpectProperty(Levels()->GetProperty(4), 0, 0, 0, 0);

    BattleActor* a = Place("Tower_Archer", {0, 0});
    EXPECT_NEAR(Rate(a, P::Attack), 0.02f, 1e-5f) << "one tower at level 0, none above: Greater";
    BattleActor* b = Place("Tower_Archer", {4, 0});
    Gift(b, 4);
    // Level 0 against the rest: 1 = 1, the Equal bonus; the level-4 count holds for both bonuses.
    EXPECT_NEAR(Rate(a, P::Attack), 0.5f + 0.1f, 1e-5f);
    EXPECT_NEAR(Rate(b, P::Attack), 0.1f + 1.0f, 1e-5f);
    // Raised to level 1, a tower loses the level-0 bonus at that re-sum.
    Gift(a, 1);
    EXPECT_NEAR(Rate(a, P::Attack), 0.1f, 1e-5f);
    // The level-4 tower goes: both bonuses go with it.
    Release(b);
    EXPECT_NEAR(Rate(a, P::Attack), 0.0f, 1e-5f);
    ExpectProperty(Levels()->GetProperty(4), 0, 0, 0, 0);
    // An unknown target is ignored.
    mod(ETowerNumberMode::Greater, static_cast<EApplyTarget>(9), 1, 0, 3.0f);
    EXPECT_NEAR(Rate(a, P::Attack), 0.0f, 1e-5f);
}

TEST_F(TowerModifierTest, WaveBonusesComeNowAndAtEachLaterWaveStart) {
    std::vector<int> lives;
    auto heard = GameEventDeliver<E_GameEvent::PlayerLiveNumberChanged>::FromClosure([&](int n) { lives.push_back(n); });
    EventModule::AddListener<E_GameEvent::PlayerLiveNumberChanged>(heard);
    BattleActor* t = Place("Tower_Archer", {0, 0});
    // Kept for no wave: given once.
    Send<E_GameEvent::WaveEvent>(WaveEventData{2, 5, Atk(0.1f), Atk(0.3f), 0});
    EXPECT_NEAR(Rate(t, P::Attack), 0.1f, 1e-5f);
    EXPECT_EQ(lives, std::vector<int>{2});
    // Kept for two wave ends: its wave part comes at every wave start meanwhile.
    Send<E_GameEvent::WaveEvent>(WaveEventData{0, 1, Atk(0.0f), Atk(0.05f), 2});
    const std::pair<int, float> waves[] = {{1, 0.15f}, {2, 0.2f}};
    for (auto [wave, atk] : waves) {
        Send<E_GameEvent::WaveStart>(1, wave);
        EXPECT_NEAR(Rate(t, P::Attack), atk, 1e-5f) << wave;
        Send<E_GameEvent::WaveEnd>(1, wave);
    }
    EXPECT_EQ(lives, (std::vector<int>{2, 1, 1}));
    EXPECT_TRUE(BattleSys_WaveEvent::Instance()->waveEventDatas.empty());
    Send<E_GameEvent::WaveStart>(1, 3);
    EXPECT_NEAR(Rate(t, P::Attack), 0.2f, 1e-5f) << "what the entry gave stays";
    EXPECT_EQ(lives.size(), 3u);
    // A jump to a wave clears the running sum.
    Send<E_GameEvent::JumpToWave>(2);
    ExpectProperty(BattleSys_WaveEvent::Instance()->Property(), 0, 0, 0, 0);
    EventModule::RemoveListener<E_GameEvent::PlayerLiveNumberChanged>(heard);
}

TEST_F(TowerModifierTest, EverySumGoesBackToZeroWithTheLevel) {
    std::vector<BattleActor*> towers;
    for (engine::Vector2Int c : {engine::Vector2Int{0, 0}, {4, 0}, {0, 5}, {4, 5}, {2, 0}})
        towers.push_back(Place("Tower_Archer", c));
    Step();
    Send<E_GameEvent::TowerPropertyEvent>(std::vector<TowerProperty>{Atk(0.1f)});
    Send<E_GameEvent::TowerNumberEvent>(ETowerNumberMode::Greater, 1, Atk(0.1f));
    Send<E_GameEvent::TowerDistanceEvent>(ETowerDistanceMode::None, Atk(0.1f));
    Send<E_GameEvent::TowerHierarchyNumberEvent>(
        TowerHierarchyNumber{ETowerNumberMode::Greater, EApplyTarget::All, 0, 1, Atk(0.1f)});
    Send<E_GameEvent::WaveEvent>(WaveEventData{0, 0, Atk(0.1f), {}, 3});
    Send<E_GameEvent::AddIntensifyBulletEvent>(AddIntensifyBullet{1, 2, 3, 0.5f});
    Send<E_GameEvent::BulletDamageCDEvent>(BulletDamageCD{ECDMode::Laser, 0.2f});
    Send<E_GameEvent::TowerCombineEvent>(std::vector<float>(5, 0.5f), std::vector<int>(5, 2));
    Send<E_GameEvent::AddCrystalEvent>(5.0f, 30);
    Send<E_GameEvent::PlayerLiveChangedEvent>(EPlayerLiveChangedEventMode::ChangedInterval, 1, 10);
    EXPECT_NEAR(Rate(towers[0], P::Attack), 0.5f, 1e-5f);

    int countEvents = 0;
    auto heard = GameEventDeliver<E_GameEvent::TowerNumberEvent>::FromClosure(
        [&](ETowerNumberMode, int, TowerProperty) { ++countEvents; });
    EventModule::AddListener<E_GameEvent::TowerNumberEvent>(heard);
    Send<E_GameEvent::JumpToLevel>(2);
    EXPECT_EQ(countEvents, 1) << "the count falls from 5 to 0 once";
    EventModule::RemoveListener<E_GameEvent::TowerNumberEvent>(heard);
    // The towers' next re-sum finds every sum at zero.
    Send<E_GameEvent::TowerPropertyEvent>(std::vector<TowerProperty>{});
    for (BattleActor* t : towers) EXPECT_NEAR(Rate(t, P::Attack), 0.0f, 1e-5f);
    ExpectProperty(BattleSys_TowerPropertyEvent::Instance()->PropertyAt(0), 0, 0, 0, 0);
    ExpectProperty(BattleSys_TowerDistanceEvent::Instance()->GetProperty(ETowerDistanceMode::None), 0, 0, 0, 0);
    ExpectProperty(Levels()->GetProperty(0), 0, 0, 0, 0);
    EXPECT_TRUE(BattleSys_WaveEvent::Instance()->waveEventDatas.empty());
    EXPECT_EQ(BattleSys_AddIntensifyBulletEvent::Current(), AddIntensifyBullet{});
    EXPECT_FLOAT_EQ(BattleSys_AddIntensifyBulletEvent::LaserDamageCD(), 0.0f);
    EXPECT_EQ(BattleSys_TowerCombineEvent::Instance()->GetAddHierarch(1), 1);
    EXPECT_TRUE(BattleSys_AddCrystalEvent::Instance()->Delay.empty());
    EXPECT_EQ(BattleSys_PlayerLiveEvent::Instance()->playerLiveChangedEventMap.Count(), 0u);

    // A released battle mode leaves no handler of the family on the bus.
    for (BattleActor* t : towers) Release(t);
    StopMode();
    for (E_GameEvent id : {E_GameEvent::JumpToLevel, E_GameEvent::RestartLevel, E_GameEvent::TowerNumberEvent,
                           E_GameEvent::TowerDistanceEvent, E_GameEvent::WaveEvent, E_GameEvent::AddCrystalEvent,
                           E_GameEvent::PlayerLiveChangedEvent, E_GameEvent::TowerCombineEvent})
        EXPECT_EQ(EventModule::ListenerCount(id), 0) << GameEventName(id);
}

}  // namespace
