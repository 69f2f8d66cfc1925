// The battle's template pools: one load for the callers that wait on one
// address, in call order; instances handed out inactive and taken back; a
// release without a pool destroys; a failed template is not asked again;
// Clear empties the pools and keeps the waiting callers.
#include "battle/board/BattleSys_GamePrefabPool.h"
#include "engine/core/Transform.h"
#include "tests/battle/BattleFixture.h"

namespace {

// Drives the shared template pools through loading, handing out, taking back, failure and
// clearing. An asset gate holds a chosen address back, so a test can act while the load is
// pending, and then releases it and runs frames until the waiting callbacks have fired. Weak
// references show whether an instance was really destroyed. The pools are shared, and they are
// reached through one accessor.
class PrefabPoolTest : public BattleFixture {
protected:
    PrefabPoolTest() { startMode = false; }
    static constexpr const char* kModel = "Bullets/Bullet_Archer_0.prefab";
    static BattleSys_GamePrefabPool& Pools() { return BattleSys_GamePrefabPool::Shared(); }
};

TEST_F(PrefabPoolTest, CallersOfOneAddressShareOneLoadInCallOrder) {
    // The gate must exist before the first request, or the load could finish before the second
    // caller joins it.
    engine::AssetLoadGate gate([](const std::string& a) { return a == kModel; });
    std::vector<int> calls;
    Pools().LoadPrefab<engine::Transform>(kModel, [&] { calls.push_back(1); });
    Pools().LoadPrefab<engine::Transform>(kModel, [&] { calls.push_back(2); });
    EXPECT_EQ(gate.HeldAddresses(), std::vector<std::string>{kModel}) << "one load for both";
    EXPECT_TRUE(Pools().Loading(kModel));
    EXPECT_FALSE(Pools().Contains(kModel));
    ASSERT_TRUE(gate.Release(kModel));
    // The callbacks may need some frames after the release; the limit of 5 turns a lost callback
    // into a failure and not an endless loop.
    for (int i = 0; i < 5 && calls.size() < 2; ++i) Frame();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    ASSERT_TRUE(Pools().Contains(kModel));
    // A later caller runs at once.
    Pools().LoadPrefab<engine::Transform>(kModel, [&] { calls.push_back(3); });
    EXPECT_EQ(calls.back(), 3);

    engine::Transform* a = Pools().Get<engine::Transform>(kModel);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->gameObject()->activeSelf()) << "handed out inactive";
    EXPECT_EQ(Pools().Get<BattleActor>(kModel), nullptr) << "the pool holds transforms";
    // The instance is switched on first, so finding it inactive afterwards proves that Release did
    // it.
    a->gameObject()->SetActive(true);
    Pools().Release<engine::Transform>(kModel, a);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_EQ(Pools().Get<engine::Transform>(kModel), a) << "the released instance is reused";
}

TEST_F(PrefabPoolTest, AReleaseWithoutAPoolDestroysTheInstance) {
    engine::GameObject* go = engine::GameObject::Create("Loose");
    engine::WeakRef<engine::GameObject> w(go);
    Pools().Release<engine::Transform>("Bullets/None.prefab", go->transform());
    // The check waits for a frame, as destruction need not happen inside Release.
    Frame();
    EXPECT_FALSE(w.Get());
}

TEST_F(PrefabPoolTest, AFailedTemplateIsLoggedOnceAndNotAskedAgain) {
    BattleLogLines log;
    int called = 0;
    Pools().LoadPrefab<engine::Transform>("Bullets/Missing.prefab", [&] { ++called; });
    Frame(3);
    // A failed load never runs the callback, so a waiting caller has to ask Failed to learn of it.
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(Pools().Failed("Bullets/Missing.prefab"));
    EXPECT_FALSE(Pools().Loading("Bullets/Missing.prefab"));
    // The exact number of lines does not matter, just that the second request adds none to it.
    const int errors = log.ErrorCount();
    EXPECT_GE(errors, 1);
    EXPECT_TRUE(log.HasError("Bullets/Missing.prefab"));
    Pools().LoadPrefab<engine::Transform>("Bullets/Missing.prefab", [&] { ++called; });
    Frame(3);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(log.ErrorCount(), errors) << "not loaded or logged again";
}

TEST_F(PrefabPoolTest, ClearEmptiesThePoolsAndKeepsWaitingCallers) {
    // A null callback is accepted, which makes this a plain preload.
    Pools().LoadPrefab<engine::Transform>(kModel, nullptr);
    for (int i = 0; i < 5 && !Pools().Contains(kModel); ++i) Frame();
    ASSERT_TRUE(Pools().Contains(kModel));
    engine::Transform* out = Pools().Get<engine::Transform>(kModel);
    ASSERT_TRUE(out);
    // The weak reference is taken while the instance lives, because the raw pointer must not be
    // used once it is destroyed.
    engine::WeakRef<engine::GameObject> handed(out->gameObject());

    engine::AssetLoadGate gate([](const std::string& a) { return a == "Bullets/Bullet_Cannon_0.prefab"; });
    int waiting = 0;
    Pools().LoadPrefab<engine::Transform>("Bullets/Bullet_Cannon_0.prefab", [&] { ++waiting; });
    // At this point one pool is filled and another address is still loading, so a single call
    // shows both effects.
    Pools().Clear();
    EXPECT_FALSE(Pools().Contains(kModel));
    // An instance handed out before is destroyed when it comes back.
    Pools().Release<engine::Transform>(kModel, out);
    Frame();
    EXPECT_FALSE(handed.Get());
    // The load that outlived Clear still builds its pool and calls its waiting caller once.
    ASSERT_TRUE(gate.Release("Bullets/Bullet_Cannon_0.prefab"));
    for (int i = 0; i < 5 && !waiting; ++i) Frame();
    EXPECT_EQ(waiting, 1);
    EXPECT_TRUE(Pools().Contains("Bullets/Bullet_Cannon_0.prefab"));
}

// A ticket taken with an instance returns it to its pool while the pools
// stand; once they were cleared (or a pool was made) it is not used and the
// release goes by the address, as one without a ticket: into the pool the
// address has now, or destroyed when there is none.
TEST_F(PrefabPoolTest, ATicketReturnsToItsPoolOnlyWhileThePoolsStand) {
    using Ticket = BattleSys_GamePrefabPool::Ticket<engine::Transform>;
    auto load = [] {
        Pools().LoadPrefab<engine::Transform>(kModel, nullptr);
        for (int i = 0; i < 5 && !Pools().Contains(kModel); ++i) Frame();
        ASSERT_TRUE(Pools().Contains(kModel));
    };
    load();
    engine::Transform* a = nullptr;
    Ticket ticket;
    ASSERT_TRUE(Pools().TryGet(kModel, a, &ticket));
    ASSERT_TRUE(a);
    EXPECT_NE(ticket.pool, nullptr);
    engine::Transform* none = nullptr;
    EXPECT_FALSE(Pools().TryGet("Bullets/None.prefab", none)) << "no pool under the address";
    Pools().Release(kModel, a, ticket);
    engine::Transform* again = nullptr;
    ASSERT_TRUE(Pools().TryGet(kModel, again, &ticket));
    EXPECT_EQ(again, a) << "back in its pool";

    // Cleared: the old ticket is not used, and without a pool the instance goes.
    engine::WeakRef<engine::GameObject> handed(again->gameObject());
    Pools().Clear();
    Pools().Release(kModel, again, ticket);
    Frame();
    EXPECT_FALSE(handed.Get());

    // Cleared and made again: the release finds the new pool by the address.
    load();
    engine::Transform* b = nullptr;
    ASSERT_TRUE(Pools().TryGet(kModel, b, &ticket));
    Pools().Clear();
    load();
    Pools().Release(kModel, b, ticket);
    engine::Transform* reused = nullptr;
    ASSERT_TRUE(Pools().TryGet(kModel, reused));
    EXPECT_EQ(reused, b) << "into the pool the address has now";
}

}  // namespace
