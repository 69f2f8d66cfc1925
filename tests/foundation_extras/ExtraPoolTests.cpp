// Dictionary, generic, in-pool-flag and template-instance pools, and the
// plain-data test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Transform.h"
#include "foundation_extras/collections/ExtraPools.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace QuarnCommon;
using namespace Quarn;

namespace {

// Objects go out of a pool and back, and pointer equality shows whether the same instance returns.
// The tests also count the release and get hooks, look at the in-pool flag, and check what happens
// on a double release or when a pool is over its bound. The prefab pool needs a component's life
// cycle, so it runs on the engine fixture with real game objects. A separate test sorts types into
// plain data and types that hold references.
class ExtraPoolTest : public foundation_test::EngineFixture {};

TEST_F(ExtraPoolTest, DictionariesComeBackEmpty) {
    auto* d = DictPool<int, std::string>::Get();
    (*d)[1] = "x";
    DictPool<int, std::string>::Release(d);
    auto* again = DictPool<int, std::string>::Get();
    EXPECT_EQ(again, d);
    EXPECT_TRUE(again->empty());
    // SafeRelease sets the variable it is given to null, so a second variable is used and the
    // address in d stays available for the last comparison.
    auto* held = again;
    DictPool<int, std::string>::SafeRelease(held);
    EXPECT_EQ(held, nullptr);
    DictPool<int, std::string>::SafeRelease(held);  // empty variable: nothing
    EXPECT_EQ((DictPool<int, std::string>::Get()), d);
}

struct Hooked : IPoolObject {
    int gets = 0, releases = 0;
    void GetFromPool() override { ++gets; }
    void ReleaseToPool() override { ++releases; }
};

TEST_F(ExtraPoolTest, GenericPoolRunsThePoolHooks) {
    Hooked* h = GenericObjectPool<Hooked>::Get();
    EXPECT_EQ(h->gets, 1);
    GenericObjectPool<Hooked>::Release(h);
    // The refused release must not store h a second time, but the count still rises to 2 because
    // the hook comes before the duplicate check. Hooks therefore have to tolerate a repeated call.
    GenericObjectPool<Hooked>::Release(h);  // refused, but the hook ran first
    EXPECT_EQ(h->releases, 2);
    Flush();
    EXPECT_TRUE(console.Contains("禁止重复释放同一实例到池中"));
    EXPECT_EQ(GenericObjectPool<Hooked>::Get(), h);
    EXPECT_EQ(h->gets, 2);
}

struct Pooled : IOnRelease, IInPool {
    bool inPool = false;
    int releases = 0;
    bool InPool() const override { return inPool; }
    void InPool(bool v) override { inPool = v; }
    void OnRelease() override { ++releases; }
};

TEST_F(ExtraPoolTest, InPoolObjPoolKeepsUpToItsBound) {
    LogUtil::system();  // installs the log system LogSystem writes through
    int created = 0;
    std::vector<std::shared_ptr<Pooled>> destroyed;
    // The last argument bounds the idle objects, not the ones handed out: three are created with a
    // bound of 2. On release a and b are kept, while c gets its OnRelease call, goes to the
    // destroy callback and never keeps the in-pool flag.
    InPoolObjPool<Pooled> pool([&] { ++created; return std::make_shared<Pooled>(); },
                               [&](const std::shared_ptr<Pooled>& p) { destroyed.push_back(p); }, 2);
    auto a = pool.Get(), b = pool.Get(), c = pool.Get();
    EXPECT_EQ(created, 3);
    pool.Release(a);
    pool.Release(b);
    pool.Release(c);
    EXPECT_TRUE(a->inPool);
    EXPECT_TRUE(b->inPool);
    EXPECT_FALSE(c->inPool);
    EXPECT_EQ(c->releases, 1);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0], c);
    pool.Release(a);  // still in the pool
    Flush();
    EXPECT_TRUE(console.Contains("Trying to release an object that has already been released to the pool."));
    // A refused release leaves the count at 1, so here the duplicate check comes before OnRelease,
    // unlike in the generic pool above.
    EXPECT_EQ(a->releases, 1);
    auto back = pool.Get();
    EXPECT_EQ(back, b);  // last released first
    EXPECT_FALSE(back->inPool);
    // With b taken out again, a is the one object left inside. Clear resets its flag and destroys
    // it, which brings the destroyed list from c alone to two entries.
    pool.Clear();
    EXPECT_FALSE(a->inPool);
    EXPECT_EQ(destroyed.size(), 2u);
}

TEST_F(ExtraPoolTest, UnboundedPoolAndClearWithoutDestroy) {
    // A bound of 0 means no limit, and a null destroy callback is allowed. Clear must still reset
    // the flags, since callers may hold these objects.
    InPoolObjPool<Pooled> pool([] { return std::make_shared<Pooled>(); }, nullptr, 0);
    std::vector<std::shared_ptr<Pooled>> objs;
    for (int i = 0; i < 5; ++i) objs.push_back(pool.Get());
    for (auto& o : objs) pool.Release(o);
    EXPECT_EQ(pool.CountInPool(), 5);
    pool.Clear();
    EXPECT_EQ(pool.CountInPool(), 0);
    for (auto& o : objs) EXPECT_FALSE(o->inPool);
}

struct Bullet : engine::Component, IOnRelease {
    int releases = 0;
    void OnRelease() override { ++releases; }
};

TEST_F(ExtraPoolTest, PrefabPoolManagerKeepsTen) {
    auto* templ = engine::GameObject::Create("bullet")->AddComponent<Bullet>();
    auto* go = engine::GameObject::Create("pool");
    // Keeps Awake from running when the manager is added, because the prefab has to be set before
    // the pool is made.
    go->SetActive(false);
    auto* mgr = go->AddComponent<PrefabPoolManager<Bullet>>();
    mgr->SetPrefab(templ);
    go->SetActive(true);  // Awake makes the pool
    // Weak references can be asked whether their bullet still exists after the pool has destroyed
    // it.
    std::vector<engine::WeakRef<Bullet>> made;
    for (int i = 0; i < 11; ++i) {
        Bullet* b = mgr->Get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->transform()->parent(), go->transform());
        made.emplace_back(b);
    }
    for (auto& b : made) mgr->Release(b.Get());
    // One of the eleven released bullets exceeds the ten kept. The survivors are counted after a
    // frame has run, so that its destruction has taken effect.
    Frame();
    int alive = 0;
    for (auto& b : made) alive += b.IsAlive() ? 1 : 0;
    EXPECT_EQ(alive, 10);
}

struct Plain {
    int a;
    float b;
};
struct HoldsRef {
    std::string s;
};
struct HoldsPtr {
    std::shared_ptr<int> p;
};

TEST(BlittableHelperTest, PlainDataOnly) {
    EXPECT_TRUE(BlittableHelper<int>::IsBlittable);
    EXPECT_TRUE(BlittableHelper<Plain>::IsBlittable);
    EXPECT_FALSE(BlittableHelper<HoldsRef>::IsBlittable);
    EXPECT_FALSE(BlittableHelper<HoldsPtr>::IsBlittable);
    // A pointer counts as a reference even when what it points to is plain data.
    EXPECT_FALSE(BlittableHelper<Plain*>::IsBlittable);
    EXPECT_FALSE(BlittableHelper<std::string>::IsBlittable);
}

}  // namespace
