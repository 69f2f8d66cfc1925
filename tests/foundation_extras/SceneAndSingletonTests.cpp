// Scene-object, thread, array and picker helpers; ids, numbered timers and
// the singleton variants.
#include <gtest/gtest.h>

#include <thread>

#include "foundation_extras/utilities/IdManager.h"
#include "foundation_extras/utilities/InstanceSimpleClass.h"
#include "foundation_extras/utilities/QuarnUtility.h"
#include "foundation_extras/utilities/SceneObjectUtility.h"
#include "foundation_extras/utilities/SingletonVariants.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace QuarnCommon;

namespace {

class SceneUtilityTest : public foundation_test::EngineFixture {};

// The number tells apart several components of the same type on one object.
struct Marker : engine::Component {
    int n = 0;
};

TEST_F(SceneUtilityTest, SafeDestroyClearsTheHandleFirst) {
    engine::WeakRef<engine::GameObject> go = engine::GameObject::Create("x");
    // A second handle is needed to watch the object, because SafeDestroy clears the one it is
    // given.
    engine::WeakRef<engine::GameObject> same = go;
    QuarnGameObjectUtility::SafeDestroy(go);
    EXPECT_FALSE(go.IsAlive());
    EXPECT_TRUE(same.IsAlive());  // destroyed at the end of the frame
    Frame();
    EXPECT_FALSE(same.IsAlive());
    QuarnGameObjectUtility::SafeDestroy(same);  // already destroyed: only cleared
    EXPECT_FALSE(same.IsAlive());
    engine::WeakRef<engine::GameObject> now = engine::GameObject::Create("y");
    engine::WeakRef<engine::GameObject> watch = now;
    QuarnGameObjectUtility::SafeDestroyImmediate(now);
    // No Frame call is needed here: the object is gone as soon as the call returns.
    EXPECT_FALSE(watch.IsAlive());
}

TEST_F(SceneUtilityTest, ComponentsAndChildren) {
    auto* go = engine::GameObject::Create("p");
    go->AddComponent<Marker>()->n = 1;
    go->AddComponent<Marker>()->n = 2;
    std::vector<int> seen;
    // Components are visited in the order they were added.
    QuarnGameObjectUtility::ForEachComponent<Marker>(go, [&](Marker* m) { seen.push_back(m->n); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    // An exception from the callback has to pass through, yet the pooled list must still be
    // returned and emptied, as the next lines check.
    EXPECT_THROW(QuarnGameObjectUtility::ForEachComponent<Marker>(go, [](Marker*) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    auto* again = ListPool<Marker*>::Get();  // the list went back to the pool
    EXPECT_TRUE(again->empty());
    ListPool<Marker*>::Release(again);
    // Returns the first existing component, whose n is 1. A newly added one would have 0.
    EXPECT_EQ(QuarnGameObjectUtility::GetOrAddComponent<Marker>(go)->n, 1);
    auto* bare = engine::GameObject::Create("b");
    EXPECT_NE(QuarnGameObjectUtility::GetOrAddComponent<Marker>(bare), nullptr);
    for (int i = 0; i < 3; ++i) engine::GameObject::Create("c", go->transform());
    // The children must be gone at once, since the count is read without running a frame.
    QuarnGameObjectUtility::DestoryAllChildsImmediately(go);
    EXPECT_EQ(go->transform()->childCount(), 0);
    TransformUtil::SetLocalScale(go->transform(), 2.0f);
    EXPECT_EQ(go->transform()->localScale().z, 2.0f);
}

TEST_F(SceneUtilityTest, MainThreadCheck) {
    ThreadingUtility::ManagedMainThreadId();
    EXPECT_TRUE(ThreadingUtility::IsMainThread());
    ThreadingUtility::AssertMainThread();
    EXPECT_EQ(console.Count(), 0u);
    // Joining first makes sure the worker has finished writing before the console is read.
    std::thread([] { ThreadingUtility::AssertMainThread(); }).join();
    EXPECT_TRUE(console.Contains("异常,当前线程不是主线程;当前线程ID:"));
}

TEST(ArrayUtilityTest, ResizePackAndBounds) {
    // Starts with no array at all: no position is in bounds, and the first resize creates one.
    std::optional<Array2D<int>> a;
    EXPECT_FALSE(QuarnArrayUtility::TestInBound(a, {0, 0}));
    // The position is the highest index that must fit, not a size, so {1, 1} needs a 2 by 2 array.
    EXPECT_TRUE(QuarnArrayUtility::AutoResizeArray(a, {1, 1}, 0));
    (*a)(1, 1) = 5;
    // Nothing needs to grow, so the call reports false and the new fill value goes unused.
    EXPECT_FALSE(QuarnArrayUtility::AutoResizeArray(a, {1, 1}, 9));
    // Growing to 2 by 4 keeps old cells, so (1, 1) is still 5 and (0, 0) still 0. Only new cells
    // such as (0, 3) take the 9.
    EXPECT_TRUE(QuarnArrayUtility::AutoResizeArray(a, {1, 3}, 9));
    EXPECT_EQ(a->GetLength(0), 2);
    EXPECT_EQ(a->GetLength(1), 4);
    EXPECT_EQ((*a)(1, 1), 5);
    EXPECT_EQ((*a)(0, 3), 9);
    EXPECT_EQ((*a)(0, 0), 0);
    EXPECT_FALSE(QuarnArrayUtility::TestInBound(a, {-1, 0}));
    EXPECT_TRUE(QuarnArrayUtility::TestInBound(a, {1, 3}));
    EXPECT_THROW(QuarnArrayUtility::AutoResizeArray(a, {-1, 0}, 0), ArgumentOutOfRangeException);

    std::vector<int> five{1, 2, 3, 4, 5};
    std::optional<Array2D<int>> packed;
    int in = 0;
    std::vector<int> outIdx;
    // Five items at width 2 need three rows, which makes six cells. The first callback runs for
    // each item, the second for the spare cell with index 5. The linear index is x + 2y, so (1, 1)
    // is index 3 and holds 4.
    QuarnArrayUtility::PackArray1DToArray2D<int, int>(
        &five, packed, 2, [&](Array2D<int>& arr, engine::Vector3Int p) { arr(p.x, p.y) = five[p.z]; ++in; },
        [&](Array2D<int>&, engine::Vector3Int p) { outIdx.push_back(p.z); });
    EXPECT_EQ(packed->GetLength(0), 2);
    EXPECT_EQ(packed->GetLength(1), 3);
    EXPECT_EQ(in, 5);
    EXPECT_EQ(outIdx, (std::vector<int>{5}));
    EXPECT_EQ((*packed)(1, 1), 4);
    // A width of zero is refused before either null callback could be called.
    EXPECT_THROW((QuarnArrayUtility::PackArray1DToArray2D<int, int>(&five, packed, 0, nullptr, nullptr)), DivideByZeroError);
}

// Declared out of value order, so the test can tell sorting by value from declaration order.
enum class Pick { B = 2, A = 1 };

TEST(EnumPickerTest, LabelledValueListsAreCached) {
    EnumInfo<Pick>::Register({{Pick::B, "B", {std::make_shared<LabelTextAttribute>("Second")}},
                              {Pick::A, "A", {std::make_shared<LabelTextAttribute>(nullptr)}}});
    auto list = QuarnUtility::GetDefaultEnumDropDown<Pick>();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].first, "[1]A");  // value order; a null label falls back to the name
    EXPECT_EQ((*list)[1].first, "[2]Second");
    EXPECT_EQ((*list)[1].second, Pick::B);
    // Comparing the returned handles shows that the second call reuses the first list instead of
    // building another.
    EXPECT_EQ(QuarnUtility::GetDefaultEnumDropDown<Pick>(), list);
    // For a type that is not an enum the public call throws, while the internal one returns null.
    EXPECT_THROW(QuarnUtility::GetDefaultEnumDropDown<int>(), ArgumentException);
    EXPECT_EQ(QuarnUtility::InternalCreateEnumDropdownValues<int>(), nullptr);
    std::unordered_map<int, int> m;
    // The second call replaces the value where a plain insert would have kept the 2.
    QuarnUtility::SafeSet(m, 1, 2);
    QuarnUtility::SafeSet(m, 1, 3);
    EXPECT_EQ(m[1], 3);
}

struct Counter {
    int fired = 0;
    void Fire() { ++fired; }
};

TEST(IdAndTimerTest, IdsAndNumberedTimers) {
    IdManager ids;
    EXPECT_EQ(ids.Get(), 0u);
    EXPECT_EQ(ids.Get(), 1u);
    EXPECT_EQ(ids.Get(), 2u);
    TimerMananger timers;
    Counter a, b;
    // Timer ids count up from 0, and StopTimer takes that id. Stopping it before any time passes
    // means a never fires.
    EXPECT_EQ(timers.AddTimer(Quarn::Action::Bind(&a, &Counter::Fire), 1.0f), 0u);
    // The last argument limits the number of firings, so three full intervals still give only two.
    EXPECT_EQ(timers.AddTimer(Quarn::Action::Bind(&b, &Counter::Fire), 1.0f, 2), 1u);
    timers.StopTimer(0);
    timers.RunTime(1.0f);
    timers.RunTime(1.0f);
    timers.RunTime(1.0f);
    EXPECT_EQ(a.fired, 0);
    EXPECT_EQ(b.fired, 2);
}

struct Plain : SingletonManagerPlain<Plain> {};

TEST(SingletonVariantTest, PlainManagerStates) {
    // The instance is static, so it is reset both here and at the end to keep tests independent.
    Plain::ResetInstance();
    Plain& p = Plain::Instance();
    EXPECT_EQ(p.InitState(), InitableState::NotInited);
    p.Init();
    EXPECT_EQ(p.InitState(), InitableState::Standby);
    // Resetting keeps the manager initialised. Only UnInit takes it back to NotInited.
    p.ResetAll();
    EXPECT_EQ(p.InitState(), InitableState::Standby);
    p.UnInit();
    EXPECT_EQ(p.InitState(), InitableState::NotInited);
    // Direct construction is refused while an instance exists, so this check has to come before
    // the final reset.
    EXPECT_THROW(Plain{}, InvalidOperationException);
    Plain::ResetInstance();
}

// Counts the hooks, so a test can tell how often the base class called them.
struct Only : SingletonComponentNoAlloc<Only> {
    int awakes = 0, destroys = 0;
    void OnAwakeCalled() override { ++awakes; }
    void OnDestroyCalled() override { ++destroys; }
};

TEST_F(SceneUtilityTest, NoAllocSingletonIsNeverCreatedOnDemand) {
    // Asking for the instance only looks it up: null is the answer until a component has been
    // added to an object.
    EXPECT_EQ(Only::InstanceNoAlloc(), nullptr);
    auto* go = engine::GameObject::Create("only");
    Only* first = go->AddComponent<Only>();
    EXPECT_EQ(Only::InstanceNoAlloc(), first);
    EXPECT_EQ(first->awakes, 1);
    // A second component is rejected by an exception, and the first stays registered.
    EXPECT_THROW(engine::GameObject::Create("second")->AddComponent<Only>(), InvalidOperationException);
    EXPECT_EQ(Only::InstanceNoAlloc(), first);
    // Destroying the owner clears the registration. The raw pointer first must not be used after
    // this.
    engine::DestroyImmediate(go);
    EXPECT_EQ(Only::InstanceNoAlloc(), nullptr);
}

struct Shared {
    int value = 41;
};

TEST(InstanceSimpleClassTest, OneInstancePerType) {
    InstanceSimpleClass<Shared>::Instance().value++;
    EXPECT_EQ(InstanceSimpleClass<Shared>::Instance().value, 42);
    // Drops the shared instance, so the next access builds a new one that starts at 41 again.
    InstanceSimpleClass<Shared>::ResetForTests();
    EXPECT_EQ(InstanceSimpleClass<Shared>::Instance().value, 41);
}

}  // namespace
