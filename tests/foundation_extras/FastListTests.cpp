// The fast list, its enumerator and its pool.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation_extras/collections/FastList.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace QuarnCommon;

namespace {

// Lists are built from literals, changed, and compared as vectors, so a failure shows the whole
// content. The tests pin down the growth rule, which removals keep the order, which argument an
// error names, and when old slot values become visible again. An enumerator is tied to the list's
// state at its creation and fails after structural changes, but not after writes to elements. The
// pool tests at the end use the log console to see a refused double release.
std::vector<int> Items(const FastList<int>& l) { return std::vector<int>(l.begin(), l.end()); }

// Starts from the default capacity of 16, which these short lists never outgrow; the SetSize(17)
// error case relies on that.
FastList<int> Of(std::initializer_list<int> v) {
    FastList<int> l;
    l.AddRange(v);
    return l;
}

// Returns the argument name carried by the range exception, or an empty string if nothing was
// thrown. Other exception types pass through and fail the calling test.
template <class F>
std::string ParamOf(F&& f) {
    try {
        f();
    } catch (const ArgumentOutOfRangeException& e) {
        return e.ParamName;
    }
    return "";
}

TEST(FastListTest, GrowthDoublesWhatIsAsked) {
    FastList<int> l;
    EXPECT_EQ(l.capacity(), 16);
    // The 17th Add needs room for 17 and gets 2 * 17 = 34. From capacity 0 the first Add needs 1
    // and gets 2, so growth also works from nothing.
    for (int i = 0; i < 17; ++i) l.Add(i);
    EXPECT_EQ(l.capacity(), 34);
    FastList<int> zero(0);
    zero.Add(1);
    EXPECT_EQ(zero.capacity(), 2);
}

TEST(FastListTest, RemovalsKeepOrSwapOrder) {
    auto a = Of({1, 2, 3});
    a.RemoveAtSwapBack(0);
    EXPECT_EQ(Items(a), (std::vector<int>{3, 2}));
    auto b = Of({1, 2, 3});
    b.RemoveAt(0);
    EXPECT_EQ(Items(b), (std::vector<int>{2, 3}));
    auto c = Of({1, 2, 1});
    // Matches the first 1, at index 0, and moves the last element into its place: {1, 2, 1}
    // becomes {1, 2}.
    EXPECT_TRUE(c.RemoveSwapBack(1));
    EXPECT_EQ(Items(c), (std::vector<int>{1, 2}));
    EXPECT_FALSE(c.Remove(9));
    // An index equal to Count appends; one past it is the "index" error tested below.
    c.Insert(c.Count(), 7);
    EXPECT_EQ(Items(c), (std::vector<int>{1, 2, 7}));
    c.Insert(0, 0);
    EXPECT_EQ(Items(c), (std::vector<int>{0, 1, 2, 7}));
}

TEST(FastListTest, RangeErrorsNameTheirArgument) {
    FastList<int> empty;
    auto three = Of({1, 2, 3});
    std::vector<int> none;
    std::vector<int> room(2);
    FastList<int> target;
    EXPECT_EQ(ParamOf([&] { (void)empty[0]; }), "index");
    EXPECT_EQ(ParamOf([&] { empty.RemoveAt(0); }), "index");
    EXPECT_EQ(ParamOf([&] { three.Insert(4, 1); }), "index");
    EXPECT_EQ(ParamOf([&] { three.SetSize(17); }), "size");
    // A start index of 0 is already out of range for a target without elements, even though the
    // source has nothing to copy. The empty FastList target below is refused in the same way.
    EXPECT_EQ(ParamOf([&] { empty.CopyTo(none, 0); }), "arrayIndex");
    EXPECT_EQ(ParamOf([&] { three.CopyTo(target, 0); }), "listIndex");
    // Three elements do not fit into two slots. The size is checked before copying, so the target
    // stays untouched.
    EXPECT_THROW(three.CopyTo(room, 0), ArgumentException);
    EXPECT_EQ(room, (std::vector<int>{0, 0}));  // nothing copied
}

TEST(FastListTest, SizeChangesExposeOrClearStaleSlots) {
    auto l = Of({1, 2, 3});
    l.RemoveAt(2);
    l.SetSize(3);
    EXPECT_EQ(l[2], 3);  // stale value of a value type
    // Shrinking leaves 2 and 3 in their slots, and growing without the clear flag shows them
    // again. With the flag set, the regained slots read 0.
    l.ChangeSize(1, false);
    l.ChangeSize(3, false);
    EXPECT_EQ(Items(l), (std::vector<int>{1, 2, 3}));
    l.ChangeSize(1, false);
    l.ChangeSize(3, true);
    EXPECT_EQ(Items(l), (std::vector<int>{1, 0, 0}));
    // Goes past the capacity of 16, where SetSize would throw; ChangeSize grows the storage
    // instead.
    l.ChangeSize(40, true);
    EXPECT_EQ(l.Count(), 40);

    FastList<std::shared_ptr<int>> handles;
    auto obj = std::make_shared<int>(1);
    handles.Add(obj);
    handles.RemoveAt(0);
    // Removal must reset the slot of a type that owns something, or the object would live on in
    // the unused part of the buffer.
    EXPECT_EQ(obj.use_count(), 1);  // the list keeps nothing alive
    handles.SetSize(1);
    EXPECT_EQ(handles[0], nullptr);
}

TEST(FastListTest, CopyIntoAListInsertsBeforeItsElements) {
    auto src = Of({1, 2});
    auto dst = Of({9});
    src.CopyTo(dst, 0);
    EXPECT_EQ(Items(dst), (std::vector<int>{1, 2, 9}));
    // The source is also the target, so the elements to insert have to be fixed beforehand: {1, 2}
    // goes in at index 1 of {1, 2}, giving 1, 1, 2, 2.
    src.CopyTo(src, 1);  // into itself: once, not without end
    EXPECT_EQ(Items(src), (std::vector<int>{1, 1, 2, 2}));
}

TEST(FastListTest, EnumeratorFailsAfterAChange) {
    struct Case {
        const char* name;
        std::function<void(FastList<int>&)> change;
        bool fails;
    };
    const std::vector<Case> cases = {
        {"RemoveAt", [](FastList<int>& l) { l.RemoveAt(0); }, true},
        {"Add", [](FastList<int>& l) { l.Add(1); }, true},
        {"Clear", [](FastList<int>& l) { l.Clear(); }, true},
        {"SetDirty", [](FastList<int>& l) { l.SetDirty(); }, true},
        {"indexer", [](FastList<int>& l) { l[0] = 5; }, false},
        {"buffer", [](FastList<int>& l) { l.buffer()[1] = 5; }, false},
    };
    for (const auto& c : cases) {
        auto l = Of({1, 2, 3});
        auto e = l.GetEnumerator();
        // The enumerator has already moved once when the change is made, so the next MoveNext is
        // what has to notice it.
        ASSERT_TRUE(e.MoveNext());
        c.change(l);
        if (c.fails) {
            try {
                e.MoveNext();
                ADD_FAILURE() << c.name;
            } catch (const InvalidOperationException& ex) {
                EXPECT_STREQ(ex.what(), "在遍历List时，List已被修改") << c.name;
            }
        } else {
            EXPECT_TRUE(e.MoveNext()) << c.name;
        }
    }
    auto l = Of({4, 5});
    auto e = l.GetEnumerator();
    // There is no current element before the first MoveNext.
    EXPECT_THROW(e.Current(), ArgumentOutOfRangeException);
    while (e.MoveNext()) {
    }
    EXPECT_EQ(e.Current(), 5);  // stays on the last element
    e.Dispose();
    EXPECT_THROW(e.MoveNext(), ObjectDisposedException);
}

class FastListPoolTest : public foundation_test::LoggerFixture {};

TEST_F(FastListPoolTest, ReleasedListsComeBackEmptyWithTheirCapacity) {
    FastList<int>* l = FastListPool<int>::Get();
    for (int i = 0; i < 40; ++i) l->Add(i);
    const int cap = l->capacity();
    FastListPool<int>::Release(l);
    FastList<int>* again = FastListPool<int>::Get();
    EXPECT_EQ(again, l);
    EXPECT_EQ(again->Count(), 0);
    EXPECT_EQ(again->capacity(), cap);
    FastList<int>* held = again;
    FastListPool<int>::SafeRelease(held);
    EXPECT_EQ(held, nullptr);
    // The variable still points to the pooled list. Adding to it makes the clearing visible when
    // the second release is refused.
    again->Add(1);
    FastListPool<int>::Release(again);  // already in the pool: cleared, then refused
    Flush();
    EXPECT_TRUE(console.Contains("禁止重复释放同一实例到池中"));
    EXPECT_EQ(again->Count(), 0);
    FastList<int>* none = nullptr;
    FastListPool<int>::SafeRelease(none);
}

}  // namespace
