// Plain-object pools: the locked pool and its registry, the shared list and
// set pools, and the main-thread simple pools.
#include <gtest/gtest.h>

#include <thread>

#include "FoundationTestSupport.h"
#include "foundation/ObjectPool.h"
#include "foundation/SimplePool.h"

using namespace QuarnCommon;
using namespace foundation_test;

namespace {

// A plain type with no pool interface. Tests use value as a label for one object or as a sign that
// the last user left it changed.
struct Widget {
    int value = 0;
};

// Counts hand-outs rather than constructions: an object that is released and taken again reaches
// gets == 2.
struct Task : IPoolObject {
    int gets = 0;
    void GetFromPool() override { ++gets; }
};

// The pool registry is static state shared by the whole process, so it is emptied both before and
// after a test. The base fixture goes up first and comes down last, which keeps the logger fixture
// in place during both resets.
class ObjectPoolTest : public LoggerFixture {
protected:
    void SetUp() override {
        LoggerFixture::SetUp();
        GlobalObjectPoolRegistry::ResetForTests();
    }
    void TearDown() override {
        GlobalObjectPoolRegistry::ResetForTests();
        LoggerFixture::TearDown();
    }
};

// The pool works as a stack: a is released before b, so the next two calls to Get return b and
// then a. The get callback runs for new and reused objects alike, hence 2 + 2 = 4 gets against 2
// releases.
TEST_F(ObjectPoolTest, LastReleasedIsFirstHandedOutAndCreationsAreCounted) {
    int gets = 0, releases = 0;
    ObjectPoolBase<Widget> pool([&](Widget*) { ++gets; }, [&](Widget* w) { ++releases; w->value = 0; });
    Widget* a = pool.Get();
    Widget* b = pool.Get();
    EXPECT_EQ(pool.countAll(), 2);
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.countInPool(), 2);
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(pool.Get(), a);
    // countAll follows creations, so reusing a and b leaves it at 2.
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(gets, 4);
    EXPECT_EQ(releases, 2);
    pool.Release(a);
    pool.Release(b);
}

TEST_F(ObjectPoolTest, NothingAndDoubleReleaseAreLoggedAndIgnored) {
    int releases = 0;
    ObjectPoolBase<Widget> pool(nullptr, [&](Widget*) { ++releases; });
    Widget* w = pool.Get();
    pool.Release(nullptr);
    pool.Release(w);
    pool.Release(w);
    // Log lines wait in the logger's queue, so the console can be read only after a flush.
    Flush();
    // The second release of w must not add it again, or two later callers would receive the same
    // object. Of the three calls, the null one skips the callback and the two for w run it, giving
    // releases == 2.
    EXPECT_EQ(pool.countInPool(), 1);
    EXPECT_EQ(releases, 2);  // the on-release callback runs before the test
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].entry, ConsoleEntry::Error);
    EXPECT_EQ(WithoutTrace(lines[0].text), "[ObjectPool]Release<Widget>: 要释放的实例为null。操作已被忽略。");
    EXPECT_EQ(WithoutTrace(lines[1].text), "[ObjectPool]Release<Widget>: 禁止重复释放同一实例到池中。操作已被忽略。");
}

TEST_F(ObjectPoolTest, ClearDestroysFreeObjectsTopFirstAndSurvivesAFailingCallback) {
    ObjectPoolBase<Widget> pool;
    std::vector<int> destroyed;
    pool.SetInstanceCallbacks([] { return new Widget{}; },
                              [&](Widget* w) {
                                  // The value is recorded before the throw, so object 2 shows up
                                  // in the list although its callback fails.
                                  destroyed.push_back(w->value);
                                  if (w->value == 2) throw std::runtime_error("boom");
                              });
    Widget* ws[3];
    for (int i = 0; i < 3; ++i) {
        ws[i] = pool.Get();
        ws[i]->value = i + 1;
    }
    // The three objects of the loop are still out, so this Get has to create a fourth one. That is
    // why countAll is 4 below, a figure Clear does not lower.
    Widget* kept = pool.Get();
    // Releasing in the order 1, 2, 3 leaves 3 on top, and Clear works down from there. The
    // exception at 2 is logged with its message and does not keep 1 from being destroyed.
    for (Widget* w : ws) pool.Release(w);
    pool.Clear();
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(pool.countInPool(), 0);
    EXPECT_EQ(pool.countAll(), 4);
    pool.Release(kept);  // handed out before Clear: still accepted
    EXPECT_EQ(pool.countInPool(), 1);
    Flush();
    EXPECT_TRUE(console.Contains("[ObjectPool]Clear<Widget>: boom"));
}

TEST_F(ObjectPoolTest, HandleReleasesItsObjectWhenDisposed) {
    ObjectPoolBase<Widget> pool;
    Widget* w = nullptr;
    {
        // The handle needs a name so that it lives until the closing brace. As a discarded
        // temporary it would give w back at the end of this statement, and the count check would
        // no longer cover a held object.
        auto handle = pool.Get(w);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(pool.countInPool(), 0);
    }
    EXPECT_EQ(pool.countInPool(), 1);
    EXPECT_EQ(pool.Get(), w);
    pool.Release(w);
}

TEST_F(ObjectPoolTest, RegistryKeepsTheFirstPoolOfAType) {
    auto first = std::make_shared<ObjectPoolBase<Widget>>();
    auto second = std::make_shared<ObjectPoolBase<Widget>>();
    // The first registration wins: a second pool for the same type is refused with false and one
    // log line, and lookups keep returning the first. Replacing it would split a type's objects
    // over two pools.
    EXPECT_TRUE(GlobalObjectPoolRegistry::Register(typeid(Widget), first));
    EXPECT_FALSE(GlobalObjectPoolRegistry::Register(typeid(Widget), second));
    EXPECT_EQ(GlobalObjectPoolRegistry::Get(typeid(Widget)), first);
    Flush();
    ASSERT_EQ(console.Count(), 1u);
    std::string line = WithoutTrace(console.Lines()[0].text);
    // rfind with position 0 returns 0 only if the line starts with this prefix. The type name
    // after it is merely searched for "Widget", so its full spelling is left open.
    EXPECT_EQ(line.rfind("Register: 禁止重复注册对象池实例。t = ", 0), 0u) << line;
    EXPECT_NE(line.find("Widget"), std::string::npos);
}

TEST_F(ObjectPoolTest, UtilityCreatesOnePoolPerTypeAndCallsTheGetHook) {
    Task* a = ObjectPoolUtility::GetFromPool<Task>();
    // a is still out, so the pool has to create a second object instead of reusing the first.
    Task* b = ObjectPoolUtility::GetFromPool<Task>();
    ASSERT_NE(a, b);
    EXPECT_EQ(a->gets, 1);
    EXPECT_EQ(b->gets, 1);
    // The registry returns a general pool pointer. The cast checks that the entry under
    // typeid(Task) really is a pool of Task and gives access to its counters.
    auto pool = std::dynamic_pointer_cast<ObjectPoolBase<Task>>(GlobalObjectPoolRegistry::Get(typeid(Task)));
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->countAll(), 2);
    EXPECT_TRUE(ObjectPoolUtility::ReleaseToPool(a));
    EXPECT_TRUE(ObjectPoolUtility::ReleaseToPool(static_cast<IPoolObject*>(b)));  // by run-time type
    EXPECT_EQ(pool->countInPool(), 2);
    // b went back last and so comes out first, and its hook runs a second time.
    Task* c = ObjectPoolUtility::GetFromPool<Task>();
    EXPECT_EQ(c, b);
    EXPECT_EQ(c->gets, 2);
    Task* none = nullptr;
    EXPECT_FALSE(ObjectPoolUtility::ReleaseToPool(none));
    Flush();
    EXPECT_TRUE(console.Contains("[ObjectPool]ReleaseToPool: 要释放的实例为null。操作已被忽略。"));
    // Only a is in the pool here, as c is still handed out. Clearing does not cut c off: the
    // release below is accepted as usual.
    ObjectPoolUtility::ClearAllPools();
    EXPECT_EQ(pool->countInPool(), 0);
    EXPECT_TRUE(ObjectPoolUtility::ReleaseToPool(c));
}

TEST_F(ObjectPoolTest, ListPoolEmptiesOnReleaseAndIsRegisteredUnderThePoolType) {
    auto* list = ListPool<int>::Get();
    list->assign({1, 2, 3});
    // The capacity is noted before the release to show that the list is emptied and not replaced:
    // its storage survives the trip through the pool.
    size_t capacity = list->capacity();
    ListPool<int>::Release(list);
    ListPool<int>::Release(list);  // the callback empties it both times; pooled once
    auto* again = ListPool<int>::Get();
    EXPECT_EQ(again, list);
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(again->capacity(), capacity);
    EXPECT_FALSE(ObjectPoolUtility::ReleaseToPool(again));  // not registered under the list type
    EXPECT_TRUE(GlobalObjectPoolRegistry::Get(typeid(ObjectPoolBase<std::vector<int>>)));
    // SafeRelease also sets the caller's pointer to null, so repeating the call finds nothing to
    // release and logs nothing. The single null message counted below therefore comes from the
    // plain Release(nullptr).
    ListPool<int>::SafeRelease(again);
    EXPECT_EQ(again, nullptr);
    ListPool<int>::SafeRelease(again);  // nothing held: nothing happens
    ListPool<int>::Release(nullptr);
    Flush();
    EXPECT_EQ(console.CountContaining("禁止重复释放同一实例到池中"), 1u);
    EXPECT_EQ(console.CountContaining("Release<vector>: 要释放的实例为null"), 1u);

    auto* set = HashSetPool<int>::Get();
    set->insert(5);
    HashSetPool<int>::Release(set);
    // This Get takes out the object that was just released, so set still points to it and can be
    // released again on the next line.
    EXPECT_TRUE(HashSetPool<int>::Get()->empty());
    HashSetPool<int>::Release(set);
}

TEST_F(ObjectPoolTest, LockedPoolIsSafeFromManyThreads) {
    ObjectPoolBase<Widget> pool(nullptr, [](Widget* w) { w->value = 0; });
    constexpr int kThreads = 4, kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            // The release callback zeroes value and each holder writes a nonzero number. Reading
            // anything but 0 here would mean that two threads hold the same object or that the
            // callback was skipped.
            Widget* w = pool.Get();
            EXPECT_EQ(w->value, 0);
            w->value = i + 1;
            pool.Release(w);
        }
    });
    for (auto& th : threads) th.join();
    // A thread holds one object at a time, so four threads never need more than four. Fewer is
    // possible when the threads hardly overlap, so this is an upper bound.
    EXPECT_LE(pool.countAll(), kThreads);
    EXPECT_EQ(pool.countInPool(), pool.countAll());
}

struct Record : IPoolObject {
    // Objects pass from thread to thread, and the atomic keeps the count well defined without
    // leaning on the pool's own locking.
    std::atomic<int> gets{0};
    void GetFromPool() override { ++gets; }
};

TEST_F(ObjectPoolTest, UtilityFromManyThreadsRegistersOnePool) {
    constexpr int kThreads = 4, kRounds = 500;
    std::vector<std::thread> threads;
    std::atomic<int> served{0};
    // The threads start without a pool for Record, so their first calls compete to create and
    // register one.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            Record* r = ObjectPoolUtility::GetFromPool<Record>();
            ++served;
            // A thread that lost the registration race got its object from an
            // unregistered pool; the registered one takes it back all the same.
            ObjectPoolUtility::ReleaseToPool(r);
        }
    });
    for (auto& th : threads) th.join();
    EXPECT_EQ(served.load(), kThreads * kRounds);
    auto pool = std::dynamic_pointer_cast<ObjectPoolBase<Record>>(GlobalObjectPoolRegistry::Get(typeid(Record)));
    ASSERT_TRUE(pool);
    // Allows 4 * 2 = 8 objects: for each thread, one made by the registered pool and one taken
    // over from a pool that lost the race.
    EXPECT_LE(pool->countInPool(), kThreads * 2);
    Flush();
    // Any lost races were logged as refused registrations, nothing else.
    for (auto& l : console.Lines()) EXPECT_NE(l.text.find("禁止重复注册对象池实例"), std::string::npos) << l.text;
}

// ---- main-thread pools ----

struct Releasable : Quarn::IOnRelease {
    // Static because a pool may destroy an object it has no room for, and a counter inside the
    // object would go with it. The value outlives a test, so each use sets it to 0 first.
    static inline int released = 0;
    void OnRelease() override { ++released; }
};
// Adds nothing to its base. Only its run-time type differs, which is what the exact-type lookup is
// tested with.
struct DerivedReleasable : Releasable {};

struct Element : IPoolElement {
    int resets = 0;
    void PoolReset() override { ++resets; }
};

TEST(SimplePoolTest, BoundedQueuesHandOutTheOldestAndDropPastTheLimit) {
    struct Case {
        int maxSize;
        int released;
        int kept;
    };
    // With a limit of 3, five releases keep three objects and drop two. Limits of 0 and -1 both
    // mean no limit, so 12 and 4 objects are all kept.
    for (Case c : {Case{3, 5, 3}, Case{0, 12, 12}, Case{-1, 4, 4}}) {
        SCOPED_TRACE(c.maxSize);
        Quarn::SimplePool<Releasable> pool(c.maxSize);
        Releasable::released = 0;
        std::vector<std::unique_ptr<Releasable>> objs;
        // All objects are taken before the first goes back, so the pool is empty each time and
        // hands out distinct ones.
        for (int i = 0; i < c.released; ++i) objs.push_back(pool.Get());
        for (auto& o : objs) pool.Release(std::move(o));
        EXPECT_EQ(Releasable::released, c.released);  // OnRelease runs before the limit test
        EXPECT_EQ(pool.Count(), c.kept);
    }
    Quarn::SimplePool<Releasable> pool(0);
    auto a = pool.Get();
    auto b = pool.Get();
    // The address is saved now because a is empty once it has been moved into the pool.
    Releasable* pa = a.get();
    pool.Release(std::move(a));
    pool.Release(std::move(b));
    pool.Release(nullptr);
    EXPECT_EQ(pool.Get().get(), pa);  // oldest first
    ::SimplePool<Element> global(1);
    // With a limit of 1, the first release fills the pool and the second object is dropped.
    global.Release(global.Get());
    global.Release(std::make_unique<Element>());
    EXPECT_EQ(global.Count(), 1);
}

TEST(SimplePoolTest, StaticPoolKeepsTenPerExactType) {
    // Being local to this test, the type cannot have been registered by other code, so the first
    // check does not depend on which tests ran before.
    struct Fresh : Quarn::IOnRelease {
        void OnRelease() override {}
    };
    EXPECT_FALSE(Quarn::StaticSimplePool::IsRegistered(typeid(Fresh)));
    auto& pool = Quarn::StaticSimplePool::GetPool<Fresh>();
    EXPECT_EQ(&pool, &Quarn::StaticSimplePool::GetPool<Fresh>());
    EXPECT_TRUE(Quarn::StaticSimplePool::IsRegistered(typeid(Fresh)));
    EXPECT_EQ(pool.maxSize(), 10);

    // The reference is taken before the clear and used after it. That relies on ClearAllForTests
    // emptying the pools while leaving the pool objects themselves in place.
    auto& rpool = Quarn::StaticSimplePool::GetPool<Releasable>();
    Quarn::StaticSimplePool::ClearAllForTests();
    Releasable::released = 0;
    // One more than the limit of ten: OnRelease runs eleven times, but only ten objects stay.
    for (int i = 0; i < 11; ++i) Quarn::StaticSimplePool::Release(std::make_unique<Releasable>());
    EXPECT_EQ(rpool.Count(), 10);
    EXPECT_EQ(Releasable::released, 11);
    // A derived type without its own pool is not taken by its base's pool.
    std::unique_ptr<Releasable> derived = std::make_unique<DerivedReleasable>();
    // The pointer's static type is Releasable, yet the lookup uses the run-time type. No pool
    // exists for that, so the object is neither stored nor given its OnRelease call, and the
    // counts stay at 10 and 11.
    Quarn::StaticSimplePool::Release(std::move(derived));
    EXPECT_EQ(rpool.Count(), 10);
    EXPECT_EQ(Releasable::released, 11);
    // An empty pointer has no object to read a run-time type from, and the call has to cope with
    // that.
    Quarn::StaticSimplePool::Release(std::unique_ptr<Releasable>());
    Quarn::StaticSimplePool::ClearAllForTests();
}

TEST(SimplePoolTest, PoolOfElementsResetsOnPushAndUsesItsFactory) {
    Pool<Element> plain;
    // Without a factory, an empty pool answers with null instead of creating an element.
    EXPECT_EQ(plain.Pop(), nullptr);
    auto e = std::make_unique<Element>();
    Element* pe = e.get();
    plain.Push(std::move(e));
    // pe is still valid after the move, since the pool now owns the very same object.
    EXPECT_EQ(pe->resets, 1);
    EXPECT_EQ(plain.Count(), 1);
    EXPECT_EQ(plain.Pop().get(), pe);
    int made = 0;
    // The factory is called only when Pop finds nothing stored, so the one Pop below makes exactly
    // one element.
    Pool<Element> withFactory([&] {
        ++made;
        return std::make_unique<Element>();
    });
    EXPECT_NE(withFactory.Pop(), nullptr);
    EXPECT_EQ(made, 1);
    withFactory.Push(std::make_unique<Element>());
    withFactory.Clear();
    EXPECT_EQ(withFactory.Count(), 0);
}

}  // namespace
