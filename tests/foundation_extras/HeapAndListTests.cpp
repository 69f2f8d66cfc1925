// The min-heap, the linked list of caller-owned nodes and the one-element list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation_extras/collections/MinHeap.h"
#include "foundation_extras/collections/SimpleList.h"

using namespace Quarn;

namespace {

// The heap tests pop values until none are left and compare the order, including ties and the
// defaults returned when empty. The linked list tests use nodes on the stack: the list links nodes
// it does not own, takes whole chains at once, and must refuse any join that would close a loop.
// Nodes must therefore outlive their use in a list. The last test walks a list that holds exactly
// one value.
std::vector<std::string> Drain(MinHeap<std::string>& h) {
    std::vector<std::string> out;
    while (h.Count() > 0) out.push_back(h.Pop());
    return out;
}

TEST(MinHeapTest, SmallestFirstAndDefaultsWhenEmpty) {
    MinHeap<std::string> h(4);
    h.Add(5, "five");
    h.Add(1, "one");
    h.Add(3, "three");
    EXPECT_EQ(Drain(h), (std::vector<std::string>{"one", "three", "five"}));
    // An empty heap returns a default value instead of throwing, and its count must not drop below
    // 0.
    EXPECT_EQ(h.Pop(), "");
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.PeekTuple(), (std::pair<float, std::string>{0.0f, ""}));
    EXPECT_EQ(h.Peek(), "");
    h.Add(2, "a");
    h.Clear();
    EXPECT_EQ(h.Count(), 0);
    h.Add(1, "b");
    EXPECT_EQ(h.Peek(), "b");
}

TEST(MinHeapTest, TiesNeverSwap) {
    MinHeap<std::string> h;
    h.Add(2, "a");
    h.Add(2, "b");
    // An equal key does not rise above its parent, so the first one added stays on top.
    EXPECT_EQ(h.Peek(), "a");
    // [1 x][2 l][2 r][3 y]: after popping x, the last pair (3 y) sinks and,
    // of the equal children, the left one rises.
    MinHeap<std::string> t;
    t.Add(1, "x");
    t.Add(2, "l");
    t.Add(2, "r");
    t.Add(3, "y");
    t.Pop();
    EXPECT_EQ(t.Peek(), "l");
}

TEST(MinHeapTest, BuiltFromACollection) {
    // The pairs are not in heap order, so the constructor has to arrange them itself before the
    // first Pop.
    std::vector<std::pair<float, std::string>> pairs{{4, "x"}, {1, "y"}, {3, "z"}, {2, "w"}};
    MinHeap<std::string> h(pairs);
    EXPECT_EQ(Drain(h), (std::vector<std::string>{"y", "w", "z", "x"}));
    MinHeap<std::string> none(std::vector<std::pair<float, std::string>>{});
    EXPECT_EQ(none.Count(), 0);
}

std::vector<char> Values(SimpleList<char>& l) {
    std::vector<char> out;
    auto e = l.GetEnumerator();
    while (e.MoveNext()) out.push_back(e.Current());
    return out;
}

TEST(SimpleListTest, ChainsSplicesAndRemovals) {
    // The links are set by the constructors, so the chain is declared from its end: c, then b,
    // then a.
    ListNode<char> c('c', nullptr), b('b', &c), a('a', &b);
    SimpleList<char> l1;
    EXPECT_EQ(l1.RemoveFirst(), nullptr);
    EXPECT_TRUE(Values(l1).empty());
    // Adding the head takes in everything linked behind it, so the count rises by 3 and Last is
    // found at c.
    l1.AddNode(&a);
    EXPECT_EQ(l1.First(), &a);
    EXPECT_EQ(l1.Last(), &c);
    EXPECT_EQ(l1.Count(), 3);
    EXPECT_EQ(Values(l1), (std::vector<char>{'a', 'b', 'c'}));

    ListNode<char> e('e', nullptr), d('d', &e), f('f', nullptr);
    SimpleList<char> l2;
    l2.AddNode(&d);
    // Hands the nodes of l2 over to l1 and leaves l2 empty; otherwise both lists would change the
    // same links.
    SimpleList<char>::AddList(l1, l2);
    EXPECT_EQ(Values(l1), (std::vector<char>{'a', 'b', 'c', 'd', 'e'}));
    EXPECT_EQ(l1.Last(), &e);
    EXPECT_EQ(l2.Count(), 0);
    EXPECT_EQ(l2.First(), nullptr);
    l1.AddNode(&f);
    EXPECT_EQ(l1.Count(), 6);
    SimpleList<char>::AddList(l1, l2);  // empty onto full: unchanged
    EXPECT_EQ(l1.Last(), &f);

    SimpleList<char> one;
    ListNode<char> x('x', nullptr);
    one.AddNode(&x);
    EXPECT_EQ(one.RemoveFirst(), &x);
    EXPECT_EQ(one.Count(), 0);
    // Removing the one node must also reset Last, or the next AddNode would link behind a node
    // that has left the list.
    EXPECT_EQ(one.Last(), nullptr);

    // Starts at b itself and follows the links through both joined chains: b, c, d, e, f makes 5.
    // The list's Count plays no part.
    auto ne = b.GetEnumerator();  // a node's own enumeration
    std::vector<char> tail;
    while (ne.MoveNext()) tail.push_back(ne.Current());
    EXPECT_EQ(tail.size(), 5u);
    EXPECT_FALSE(ne.MoveNext());
    EXPECT_THROW(ne.Current(), QuarnCommon::InvalidOperationException);
}

TEST(SimpleListTest, JoinsThatWouldLoopAreRefused) {
    ListNode<int> n2(2, nullptr), n1(1, &n2);
    SimpleList<int> l;
    l.AddNode(&n1);
    EXPECT_THROW(SimpleList<int>::AddList(l, l), QuarnCommon::InvalidOperationException);
    EXPECT_THROW(l.AddNode(&n1), QuarnCommon::InvalidOperationException);
    // n2 is the current tail, so appending it would make it point to itself.
    EXPECT_THROW(l.AddNode(&n2), QuarnCommon::InvalidOperationException);
    ListNode<int> p(0, nullptr), q(0, &p);
    p.next = &q;  // a chain that loops
    EXPECT_THROW(l.AddNode(&q), QuarnCommon::InvalidOperationException);
    // The refused joins are detected before any link or count is changed.
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Last(), &n2);
    EXPECT_EQ(n2.next, nullptr);
}

TEST(OneReadOnlyListTest, OneValueOnce) {
    OneReadOnlyList<std::string> l("x");
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(l[0], "x");
    EXPECT_THROW(l[1], std::out_of_range);
    EXPECT_THROW(l[-1], std::out_of_range);
    auto e = l.GetEnumerator();
    EXPECT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current(), "x");
    EXPECT_FALSE(e.MoveNext());
    e.Reset();
    EXPECT_TRUE(e.MoveNext());
    // Disposing drops the value, so Current falls back to an empty string and MoveNext finds
    // nothing more.
    e.Dispose();
    EXPECT_EQ(e.Current(), "");
    EXPECT_FALSE(e.MoveNext());
}

}  // namespace
