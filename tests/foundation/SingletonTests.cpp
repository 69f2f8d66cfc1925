// Plain singletons: one instance under racing first accesses, the exact
// error of a second construction, and the last-constructed instance class.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/Singleton.h"

using namespace QuarnCommon;

namespace {

// Atomic because constructors may run on several threads if the first-access guard fails, and
// exactly that has to be counted correctly.
std::atomic<int> g_constructed{0};

class Blackboard : public SingletonPlain<Blackboard> {
public:
    Blackboard() { ++g_constructed; }
    int value = 0;
};

class SingletonPlainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The instance outlives a test, so it is dropped here to make the next access a first one
        // again.
        Blackboard::ResetInstance();
        g_constructed = 0;
    }
    void TearDown() override { Blackboard::ResetInstance(); }
};

TEST_F(SingletonPlainTest, RacingFirstAccessesShareOneInstance) {
    EXPECT_EQ(Blackboard::InsanceNonAlloc(), nullptr);
    constexpr int kThreads = 8;
    std::vector<Blackboard*> seen(kThreads);
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it. Each thread writes only its own
    // element of a vector that is already full size, so no lock is needed.
    for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { seen[static_cast<size_t>(i)] = &Blackboard::Instance(); });
    for (auto& t : threads) t.join();
    for (Blackboard* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(g_constructed.load(), 1);
    EXPECT_EQ(Blackboard::InsanceNonAlloc(), seen[0]);
}

TEST_F(SingletonPlainTest, ASecondConstructionThrowsAndLeavesTheFirst) {
    Blackboard& first = Blackboard::Instance();
    first.value = 7;
    try {
        Blackboard extra;
        FAIL() << "no error";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Can't create singleton instance more than once.");
    }
    EXPECT_EQ(&Blackboard::Instance(), &first);
    EXPECT_EQ(Blackboard::Instance().value, 7);
}

TEST_F(SingletonPlainTest, DirectConstructionBeforeAnyInstanceDoesNotPublishIt) {
    // Constructing the object directly does not make it the instance, so Instance creates another
    // one and the constructor count becomes 2.
    Blackboard direct;
    EXPECT_EQ(Blackboard::InsanceNonAlloc(), nullptr);
    EXPECT_NE(&Blackboard::Instance(), &direct);
    EXPECT_EQ(g_constructed.load(), 2);
}

class Adapter : public Quarn::InstanceClass<Adapter> {};

TEST(InstanceClassTest, TheLastConstructedObjectIsTheInstance) {
    EXPECT_EQ(Adapter::Instance(), nullptr);
    Adapter a;
    EXPECT_EQ(Adapter::Instance(), &a);
    {
        Adapter b;
        EXPECT_EQ(Adapter::Instance(), &b);
    }
    // The instance does not fall back to a, although a is still alive: once b is destroyed there
    // is none.
    EXPECT_EQ(Adapter::Instance(), nullptr);  // a destroyed instance is not published
}

}  // namespace
