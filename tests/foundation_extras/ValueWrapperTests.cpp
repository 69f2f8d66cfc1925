// Dirty, lazy, varying and load-cached values.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation_extras/patterns/DirtyValue.h"
#include "foundation_extras/patterns/LazyValue.h"
#include "foundation_extras/patterns/LoadCacheProperty.h"
#include "foundation_extras/patterns/VariationValue.h"

using namespace QuarnCommon;

TEST(DirtyValueTest, SetOnceKeepsTheFirstValueUntilCleaned) {
    DirtyValue<int> d;
    EXPECT_TRUE(d.SetDataOnce(1));
    // The value is already dirty, so the second set is refused and 1 stays.
    EXPECT_FALSE(d.SetDataOnce(2));
    EXPECT_EQ(d.Data, 1);
    EXPECT_TRUE(d.IsDirty());
    d.MakeClean();
    EXPECT_TRUE(d.SetDataOnce(3));
    EXPECT_EQ(d.Data, 3);
    // Reset stores a value too but leaves the wrapper clean, unlike SetDataOnce.
    d.Reset(9);
    EXPECT_FALSE(d.IsDirty());
    EXPECT_EQ(d.Data, 9);
}

TEST(LazyValueTest, CachingDecidesHowOftenTheFunctionRuns) {
    int calls = 0;
    // The function returns its own call count, so each value tells which run produced it.
    LazyValue<int> v([&] { return ++calls; }, false);
    EXPECT_EQ(v.value(), 1);
    EXPECT_EQ(v.value(), 1);
    v.enableCache(false);
    // With caching off, the stored 1 is ignored and each read runs the function.
    EXPECT_EQ(v.value(), 2);
    EXPECT_EQ(v.value(), 3);
    v.enableCache(true);
    // Results from the uncached reads are not reused: the first read after switching on runs once
    // more, then 4 is kept.
    EXPECT_EQ(v.value(), 4);
    EXPECT_EQ(v.value(), 4);
    v.ClearCache();
    EXPECT_EQ(v.value(), 5);
}

TEST(LazyValueTest, LockedValueIsComputedOnceAcrossThreads) {
    std::atomic<int> calls{0};
    // A second run would return 20, so a thread that triggers one or sees its result is counted as
    // wrong.
    LazyValue<int> v([&] { return ++calls * 10; }, true);
    std::vector<std::thread> ts;
    std::atomic<int> wrong{0};
    for (int i = 0; i < 8; ++i)
        ts.emplace_back([&] {
            if (v.value() != 10) ++wrong;
        });
    // All threads have to finish before the counters are checked.
    for (auto& t : ts) t.join();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(VariationValueTest, ChangeIsByIdentity) {
    VariationValue<const int*> p;
    EXPECT_TRUE(p.isChangeValue);  // before any update
    int a = 1, b = 1;
    p.UpdateValue(nullptr);  // the same object as the default previous value
    EXPECT_FALSE(p.isChangeValue);
    p.UpdateValue(&a);
    EXPECT_TRUE(p.isChangeValue);
    p.UpdateValue(&a);
    EXPECT_FALSE(p.isChangeValue);
    p.UpdateValue(&b);  // equal content, other object
    EXPECT_TRUE(p.isChangeValue);
    // Reset also clears the change flag that the last update set.
    p.Reset();
    EXPECT_FALSE(p.isChangeValue);

    VariationValue<int> n;  // plain values are fresh copies: always a change
    n.UpdateValue(0);
    // The 0 equals the default previous value and still counts as a change, unlike the null
    // pointer above.
    EXPECT_TRUE(n.isChangeValue);
}

TEST(LoadCachePropertyTest, ResolvesAgainOnlyWhenTheCachedValueIsGone) {
    int calls = 0;
    LoadCacheProperty<std::string> prop("a/b", ResolverType::Custom, [&](const std::string& path) {
        ++calls;
        return std::make_shared<std::string>(path);
    });
    auto first = prop.Get(true);
    EXPECT_EQ(*first, "a/b");
    EXPECT_EQ(prop.Get(true), first);
    EXPECT_EQ(calls, 1);
    // Emptying the cache forces the next read to resolve again, even though first still holds the
    // old string.
    prop.cachedValue.reset();
    // The implicit conversion loads on demand, just as Get does.
    std::shared_ptr<std::string> again = prop;
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(*again, "a/b");

    LoadCacheProperty<std::string> shader("s", ResolverType::ShaderFind);
    // No resolver function is supplied for this type, and the result is null rather than an error.
    EXPECT_EQ(shader.Get(), nullptr);
}
