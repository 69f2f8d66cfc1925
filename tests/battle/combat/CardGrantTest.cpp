// What picked cards grant beyond tower stats: bullet upgrades and cooldown
// cuts by target, merge chances, timed crystals and life-dependent payouts.
#include "engine/core/Random.h"
#include "tests/battle/combat/ModifierFixture.h"

namespace {

class CardGrantTest : public ModifierFixture {
protected:
    void SetUp() override {
        ModifierFixture::SetUp();
        EventModule::AddListener<E_GameEvent::RequestCrystalNumberChange>(payout);
    }
    void TearDown() override {
        EventModule::RemoveListener<E_GameEvent::RequestCrystalNumberChange>(payout);
        ModifierFixture::TearDown();
    }
    std::vector<int> paid;
    GameEventDeliver<E_GameEvent::RequestCrystalNumberChange> payout =
        GameEventDeliver<E_GameEvent::RequestCrystalNumberChange>::FromClosure([this](int n) { paid.push_back(n); });
};

TEST_F(CardGrantTest, BulletUpgradesSumAndTowersRebuildWithTheExtraBullets) {
    BattleActor* t = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(t);
    EventModule::BroadCast<E_GameEvent::BulletDamageCDEvent>(BulletDamageCD{ECDMode::Laser, 0.1f});
    EventModule::BroadCast<E_GameEvent::BulletDamageCDEvent>(BulletDamageCD{ECDMode::Laser, 0.1f});
    EventModule::BroadCast<E_GameEvent::BulletDamageCDEvent>(BulletDamageCD{static_cast<ECDMode>(7), 5.0f});
    EXPECT_NEAR(BattleSys_AddIntensifyBulletEvent::LaserDamageCD(), 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(BattleSys_AddIntensifyBulletEvent::CircleDamageCD(), 0.0f);
    EXPECT_FLOAT_EQ(BattleSys_AddIntensifyBulletEvent::BuffDamageCD(), 0.0f);
    // The designer numbers of the targets: Circle 0, Laser 1, Buff 2.
    EventModule::BroadCast<E_GameEvent::BulletDamageCDEvent>(BulletDamageCD{static_cast<ECDMode>(2), 0.3f});
    EXPECT_NEAR(BattleSys_AddIntensifyBulletEvent::BuffDamageCD(), 0.3f, 1e-6f);

    // An extra bullet: the tower takes the merge row of the new count and re-derives.
    EventModule::BroadCast<E_GameEvent::TowerPropertyEvent>(std::vector<TowerProperty>{Atk(0.25f)});
    EventModule::BroadCast<E_GameEvent::AddIntensifyBulletEvent>(AddIntensifyBullet{1, 2, 0, 0.0f});
    EventModule::BroadCast<E_GameEvent::AddIntensifyBulletEvent>(AddIntensifyBullet{0, 1, 1, 0.1f});
    EXPECT_EQ(BattleSys_AddIntensifyBulletEvent::Current(), (AddIntensifyBullet{1, 3, 1, 0.1f}));
    EXPECT_EQ(t->hierarchyCmpt->GetAddIntensifyBullet().number, 1);
    EXPECT_NEAR(Rate(t, P::Attack), 0.25f, 1e-5f);
    EXPECT_FALSE(log->HasError("合并表中没有配置"));
    // A count without a merge row (the table goes up to 3) is logged and keeps the stats.
    EventModule::BroadCast<E_GameEvent::AddIntensifyBulletEvent>(AddIntensifyBullet{5, 0, 0, 0.0f});
    EXPECT_TRUE(log->HasError("合并表中没有配置 [1001,0,0]"));
    EXPECT_NEAR(Rate(t, P::Attack), 0.25f, 1e-5f);
}

TEST_F(CardGrantTest, MergeChancesGiveTheStoredGainWhenTheDrawAllows) {
    auto* combine = BattleSys_TowerCombineEvent::Instance();
    engine::ScriptedRandom draws;
    draws.Queue(0.0f);
    EXPECT_EQ(combine->GetAddHierarch(2), 1) << "no weight at level 2";
    // Two cards: 0.5 + 0.5 at level 2 with a gain of 1 + 2 levels, 0.3 + 0.3 at level 3 with 3.
    std::vector<float> w{0, 0, 0.5f, 0.3f, 0};
    EventModule::BroadCast<E_GameEvent::TowerCombineEvent>(w, std::vector<int>{0, 0, 1, 3, 0});
    EventModule::BroadCast<E_GameEvent::TowerCombineEvent>(w, std::vector<int>{0, 0, 2, 0, 0});
    const struct {
        int level;
        float draw;
        int gain;
    } cases[] = {{2, 1.0f, 3}, {2, 0.0f, 3}, {2, 0.7f, 3}, {3, 0.59f, 3}, {3, 0.61f, 1}, {4, 0.0f, 1}, {7, 0.0f, 1}, {-1, 0.0f, 1}};
    for (const auto& c : cases) {
        draws.Queue(c.draw);
        EXPECT_EQ(combine->GetAddHierarch(c.level), c.gain) << c.level << " at " << c.draw;
    }
    EXPECT_EQ(draws.Pending(), 0u) << "every call draws";
    // A payload shorter than five levels adds what it has.
    EventModule::BroadCast<E_GameEvent::TowerCombineEvent>(std::vector<float>{1.0f}, std::vector<int>{4});
    draws.Queue(1.0f);
    EXPECT_EQ(combine->GetAddHierarch(0), 4);
}

TEST_F(CardGrantTest, TimedCrystalsArePaidWhenTheirDelayHasRunDown) {
    EventModule::BroadCast<E_GameEvent::AddCrystalEvent>(2.0f, 30);
    Step(3, 0.5f);
    EXPECT_TRUE(paid.empty());
    Step(1, 0.5f);
    EXPECT_EQ(paid, std::vector<int>{30});
    // Due in the same frame: the last queued first.
    EventModule::BroadCast<E_GameEvent::AddCrystalEvent>(0.4f, 1);
    EventModule::BroadCast<E_GameEvent::AddCrystalEvent>(0.2f, 2);
    Step(1, 0.5f);
    EXPECT_EQ(paid, (std::vector<int>{30, 2, 1}));
    // A level restart drops what is pending.
    EventModule::BroadCast<E_GameEvent::AddCrystalEvent>(1.0f, 50);
    EventModule::BroadCast<E_GameEvent::RestartLevel>();
    Step(4, 0.5f);
    EXPECT_EQ(paid.size(), 3u);
}

TEST_F(CardGrantTest, LifePayoutsByThresholdAndByIntervalOfChange) {
    using M = EPlayerLiveChangedEventMode;
    auto card = [](M mode, int hp, int crystals) { EventModule::BroadCast<E_GameEvent::PlayerLiveChangedEvent>(mode, hp, crystals); };
    auto change = [](int n) { EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(n); };
    card(M::ChangedInterval, 3, 20);
    for (int i = 0; i < 9; ++i) change(1);
    EXPECT_EQ(paid, (std::vector<int>{20, 20, 20})) << "at the third, sixth and ninth life gained";
    paid.clear();
    card(M::ChangedInterval, -2, 7);
    for (int i = 0; i < 5; ++i) change(-1);
    EXPECT_EQ(paid, (std::vector<int>{7, 7})) << "at every second life lost";
    paid.clear();
    change(0);
    EXPECT_TRUE(paid.empty());

    // Thresholds are paid at every report of the lives.
    card(M::Equal, 5, 50);
    card(M::Equal, 5, 50);
    card(M::Greater, 3, 1);
    card(M::Less, 8, 2);
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumber>(5);
    EXPECT_EQ(paid, (std::vector<int>{1, 2, 100}));
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumber>(9);
    EXPECT_EQ(paid, (std::vector<int>{1, 2, 100, 1}));

    // Reset with the level, like every other card: counters and entries go.
    paid.clear();
    EventModule::BroadCast<E_GameEvent::JumpToLevel>(3);
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumber>(5);
    card(M::ChangedInterval, 2, 5);
    change(1);
    EXPECT_TRUE(paid.empty()) << "the gains before the jump no longer count";
    change(1);
    EXPECT_EQ(paid, std::vector<int>{5});
}

}  // namespace
