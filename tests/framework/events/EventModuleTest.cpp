/*
 * Checks the contract of the static event bus: its ids and names, the order listeners run in,
 * which listeners count as equal for removal, and what happens when a listener changes the list,
 * broadcasts again or throws in the middle of a broadcast. The subscriptions live in the bus and
 * not in a test object, so the fixture empties it around each test. Listeners are recorders or
 * closures that write to state local to the test; a broadcast runs them before it returns, so the
 * test can compare the result on the next line. Signature rules are asserted at compile time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/events/EventModule.h"

namespace {

using E = E_GameEvent;

// Listeners here often point at a test's locals. The bus is reset before a test so that earlier
// subscriptions cannot fire in it, and after it so that none outlives its target.
class BusTest : public ::testing::Test {
protected:
    void SetUp() override { EventModule::Reset(); }
    void TearDown() override { EventModule::Reset(); }
};

// A listener object that records its calls into a shared journal.
struct Recorder {
    std::string name;
    // Not owned. It may be null only while the recorder is never called, since the methods below
    // write through it unchecked.
    std::vector<std::string>* journal;
    void OnNone() { journal->push_back(name); }
    void OnInt(int v) { journal->push_back(name + ":" + std::to_string(v)); }
    void OnTwo(int a, int b) { journal->push_back(name + ":" + std::to_string(a) + "," + std::to_string(b)); }
};

TEST_F(BusTest, CatalogueHasEveryIdInOrder) {
    // The ids are fixed numbers running from 0 to 152. Inserting one in the middle shifts those
    // behind it, which the spot checks at 26, 101 and 152 catch.
    EXPECT_EQ(kGameEventCount, 153);
    EXPECT_EQ(static_cast<int>(E::LoadingLineComplete), 0);
    EXPECT_EQ(static_cast<int>(E::ChangeGameMode), 26);
    EXPECT_EQ(static_cast<int>(E::UpdateRewardNextTime), 101);
    EXPECT_EQ(static_cast<int>(E::PlaySourceWheeelAudioClip), 152);
    // A name is the enumerator's spelling, letter for letter, so renaming the id changes this
    // result too.
    EXPECT_STREQ(GameEventName(E::SettleLevle), "SettleLevle");
    // 153 is one past the last id. The answer is an empty string rather than null, so a caller can
    // print it without a check.
    EXPECT_STREQ(GameEventName(static_cast<E>(153)), "");
    // Every id 0..152 has a name: the enumeration has no gaps.
    for (int i = 0; i < kGameEventCount; ++i) EXPECT_STRNE(GameEventName(static_cast<E>(i)), "") << i;
}

TEST_F(BusTest, SemanticsTable) {
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures. That is why the recorders
        // below are static: the cases can name them without capturing them.
        void (*run)(std::vector<std::string>& journal);
        std::vector<std::string> expected;
    };
    static Recorder a{"A", nullptr}, b{"B", nullptr}, c{"C", nullptr};
    const Case cases[] = {
        {"listeners run in subscription order",
         [](std::vector<std::string>&) {
             EventModule::AddListener<E::LevelStart, &Recorder::OnNone>(&a);
             EventModule::AddListener<E::LevelStart, &Recorder::OnNone>(&b);
             EventModule::AddListener<E::LevelStart, &Recorder::OnNone>(&c);
             EventModule::BroadCast<E::LevelStart>();
         },
         {"A", "B", "C"}},
        {"a listener subscribed twice runs twice; one removal leaves one",
         [](std::vector<std::string>&) {
             EventModule::AddListener<E::LevelStart, &Recorder::OnNone>(&a);
             EventModule::AddListener<E::LevelStart, &Recorder::OnNone>(&b);
             EventModule::AddListener<E::LevelStart, &Recorder::OnNone>(&a);
             EventModule::BroadCast<E::LevelStart>();
             // The list is A, B, A at this point. Dropping the last A leaves A, B; dropping the
             // first would leave B, A and change the end of the expected journal.
             EventModule::RemoveListener<E::LevelStart, &Recorder::OnNone>(&a);
             EventModule::BroadCast<E::LevelStart>();
         },
         // removal takes the last occurrence: A stays in front of B
         {"A", "B", "A", "A", "B"}},
        {"a fresh (object, member) pair removes the earlier one",
         [](std::vector<std::string>&) {
             auto first = GameEventDeliver<E::JumpToLevel>::Bind<&Recorder::OnInt>(&a);
             EventModule::AddListener<E::JumpToLevel>(first);
             // This deliver is built separately from the first, yet it removes it: bound delivers
             // compare by object and member, so a caller need not keep the one it subscribed with.
             EventModule::RemoveListener<E::JumpToLevel>(GameEventDeliver<E::JumpToLevel>::Bind<&Recorder::OnInt>(&a));
             EventModule::BroadCast<E::JumpToLevel>(3);
         },
         {}},
        {"removing a never-added listener changes nothing",
         [](std::vector<std::string>&) {
             EventModule::AddListener<E::JumpToLevel, &Recorder::OnInt>(&a);
             // The member is the same but the object differs, so nothing matches and A stays
             // subscribed.
             EventModule::RemoveListener<E::JumpToLevel, &Recorder::OnInt>(&b);
             EventModule::BroadCast<E::JumpToLevel>(7);
         },
         {"A:7"}},
        {"payload values reach every listener",
         [](std::vector<std::string>&) {
             EventModule::AddListener<E::WaveStart, &Recorder::OnTwo>(&a);
             EventModule::AddListener<E::WaveStart, &Recorder::OnTwo>(&b);
             EventModule::BroadCast<E::WaveStart>(12, 0);
         },
         {"A:12,0", "B:12,0"}},
        {"SetListener adds and removes",
         [](std::vector<std::string>&) {
             EventModule::SetListener<E::LevelStart, &Recorder::OnNone>(&a, true);
             EventModule::BroadCast<E::LevelStart>();
             // The flag picks between adding and removing. The broadcast after this must add
             // nothing, which leaves a single A.
             EventModule::SetListener<E::LevelStart, &Recorder::OnNone>(&a, false);
             EventModule::BroadCast<E::LevelStart>();
         },
         {"A"}},
    };
    for (const Case& k : cases) {
        EventModule::Reset();
        std::vector<std::string> journal;
        // The recorders outlive each case while the journal does not, so they are pointed at the
        // new one before the case runs. The reset above keeps the previous case's subscriptions
        // from writing into it.
        a.journal = b.journal = c.journal = &journal;
        k.run(journal);
        EXPECT_EQ(journal, k.expected) << k.what;
    }
}

TEST_F(BusTest, NeverSubscribedIdStaysWithoutKey) {
    // Neither a broadcast nor a removal may create an entry for an id as a side effect; only a
    // subscription does that.
    EventModule::BroadCast<E::MapInited>();
    EXPECT_FALSE(EventModule::HasKey(E::MapInited));
    Recorder r{"R", nullptr};
    EventModule::RemoveListener<E::LevelStart, &Recorder::OnNone>(&r);
    EXPECT_FALSE(EventModule::HasKey(E::LevelStart));
}

TEST_F(BusTest, LastRemovalKeepsKeyWithNoCallback) {
    std::vector<std::string> journal;
    Recorder r{"R", &journal};
    EventModule::AddListener<E::LevelStart, &Recorder::OnNone>(&r);
    EventModule::RemoveListener<E::LevelStart, &Recorder::OnNone>(&r);
    // HasKey tells that the id was subscribed to at some time, ListenerCount whether anyone
    // listens now. A broadcast must therefore cope with a key that has no callback behind it.
    EXPECT_TRUE(EventModule::HasKey(E::LevelStart));
    EXPECT_EQ(EventModule::ListenerCount(E::LevelStart), 0);
    EventModule::BroadCast<E::LevelStart>();
    EXPECT_TRUE(journal.empty());
}

// B removes C and adds D during a broadcast: C still runs in it, D does not;
// in the next broadcast C is gone and D runs.
struct Reentrant {
    std::vector<std::string>* journal;
    // Kept as members because closures are equal only to their own deliver: B can remove C only
    // with the very deliver that was subscribed.
    GameEventDeliver<E::LevelStart> c, d;
    void A() { journal->push_back("A"); }
    void B() {
        journal->push_back("B");
        EventModule::RemoveListener<E::LevelStart>(c);
        EventModule::AddListener<E::LevelStart>(d);
    }
};

TEST_F(BusTest, ListenerChangesDuringBroadcastApplyToTheNextOne) {
    std::vector<std::string> journal;
    // Both delivers start empty and are filled in next. B reads them when it is called, so they
    // must be set before the broadcast, not before B is subscribed.
    Reentrant r{&journal, {}, {}};
    r.c = GameEventDeliver<E::LevelStart>::FromClosure([&journal] { journal.push_back("C"); });
    r.d = GameEventDeliver<E::LevelStart>::FromClosure([&journal] { journal.push_back("D"); });
    EventModule::AddListener<E::LevelStart, &Reentrant::A>(&r);
    EventModule::AddListener<E::LevelStart, &Reentrant::B>(&r);
    EventModule::AddListener<E::LevelStart>(r.c);
    EventModule::BroadCast<E::LevelStart>();
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B", "C"}));
    journal.clear();
    // After the first broadcast the list is A, B, D. B has to leave before the second one, or it
    // would record itself and subscribe D once more.
    EventModule::RemoveListener<E::LevelStart, &Reentrant::B>(&r);
    EventModule::BroadCast<E::LevelStart>();
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "D"}));
}

TEST_F(BusTest, ClosuresAreDistinctListeners) {
    int calls = 0;
    auto f = [&calls] { ++calls; };
    auto one = GameEventDeliver<E::LevelStart>::FromClosure(f);
    auto two = GameEventDeliver<E::LevelStart>::FromClosure(f);
    // Each FromClosure call makes a new identity, even from the same callable. Whoever wants to
    // unsubscribe a closure must keep its deliver.
    EXPECT_FALSE(one == two);
    EventModule::AddListener<E::LevelStart>(one);
    EventModule::RemoveListener<E::LevelStart>(two);  // not the same listener
    EventModule::BroadCast<E::LevelStart>();
    EXPECT_EQ(calls, 1);
    EventModule::RemoveListener<E::LevelStart>(one);
    EventModule::BroadCast<E::LevelStart>();
    EXPECT_EQ(calls, 1);
}

TEST_F(BusTest, NestedBroadcastRunsToCompletionFirst) {
    std::vector<std::string> journal;
    auto outer1 = GameEventDeliver<E::JumpToLevel>::FromClosure([&](int v) {
        journal.push_back("o1:" + std::to_string(v));
        // Only the value 1 broadcasts again, so the nesting ends after one level.
        if (v == 1) EventModule::BroadCast<E::JumpToLevel>(2);
    });
    auto outer2 = GameEventDeliver<E::JumpToLevel>::FromClosure(
        [&](int v) { journal.push_back("o2:" + std::to_string(v)); });
    EventModule::AddListener<E::JumpToLevel>(outer1);
    EventModule::AddListener<E::JumpToLevel>(outer2);
    EventModule::BroadCast<E::JumpToLevel>(1);
    // The inner broadcast of 2 reaches both listeners before the outer one goes on. The second
    // listener thus sees 2 before 1: listeners cannot rely on values arriving in the order they
    // were sent.
    EXPECT_EQ(journal, (std::vector<std::string>{"o1:1", "o1:2", "o2:2", "o2:1"}));
}

TEST_F(BusTest, FailureInListenerStopsBroadcastAndReachesSender) {
    std::vector<std::string> journal;
    Recorder a{"A", &journal}, c{"C", &journal};
    auto thrower = GameEventDeliver<E::LevelStart>::FromClosure([] { throw std::runtime_error("boom"); });
    EventModule::AddListener<E::LevelStart, &Recorder::OnNone>(&a);
    EventModule::AddListener<E::LevelStart>(thrower);
    EventModule::AddListener<E::LevelStart, &Recorder::OnNone>(&c);
    // The exception leaves through BroadCast itself. A has already run and its effect stays, while
    // C, subscribed behind the thrower, is not reached.
    EXPECT_THROW(EventModule::BroadCast<E::LevelStart>(), std::runtime_error);
    EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
}

// Record payloads are copied for each listener: the first listener's change
// to its copy does not reach the second one or the sender.
struct PositionListener {
    std::vector<engine::Vector3>* seen;
    void Mutating(engine::Vector3 pos, int amount, bool flag) {
        seen->push_back(pos);
        // The value is recorded first and the parameters overwritten afterwards, so a shared
        // payload would show up as x = 999 in the next listener's record.
        pos.x = 999.0f;
        amount = -1;
        (void)amount;
        (void)flag;
    }
};

TEST_F(BusTest, RecordPayloadsAreCopiedPerListener) {
    std::vector<engine::Vector3> seen;
    PositionListener l1{&seen}, l2{&seen};
    EventModule::AddListener<E::GetCrystal, &PositionListener::Mutating>(&l1);
    EventModule::AddListener<E::GetCrystal, &PositionListener::Mutating>(&l2);
    engine::Vector3 sent{1.0f, 2.0f, 3.0f};
    EventModule::BroadCast<E::GetCrystal>(sent, 5, true);
    ASSERT_EQ(seen.size(), 2u);
    // Index 1 is what the second listener received, after the first had changed its own copy.
    EXPECT_EQ(seen[1], (engine::Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(sent, (engine::Vector3{1.0f, 2.0f, 3.0f}));

    std::vector<std::vector<float>> got;
    // The vector is taken by value and emptied after it is recorded. As the same deliver is added
    // twice, a shared vector would arrive empty at the second call and got[1] would differ from
    // arr.
    auto l3 = GameEventDeliver<E::TowerCombineEvent>::FromClosure(
        [&got](std::vector<float> f, const std::vector<int>&) { got.push_back(f); f.clear(); });
    EventModule::AddListener<E::TowerCombineEvent>(l3);
    EventModule::AddListener<E::TowerCombineEvent>(l3);
    std::vector<float> arr{1.5f, 2.5f};
    EventModule::BroadCast<E::TowerCombineEvent>(arr, std::vector<int>{1});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], arr);
}

// Class payloads are shared: every listener sees the same object.
TEST_F(BusTest, ClassPayloadsAreShared) {
    std::vector<const void*> seen;
    auto l = GameEventDeliver<E::BattleActorDead>::FromClosure([&seen](BattleActor* a) { seen.push_back(a); });
    EventModule::AddListener<E::BattleActorDead>(l);
    EventModule::AddListener<E::BattleActorDead>(l);
    // Only the address is compared and nothing reads through it, so the address of a local can
    // stand for an actor.
    auto* fake = reinterpret_cast<BattleActor*>(&seen);
    EventModule::BroadCast<E::BattleActorDead>(fake);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], fake);
    EXPECT_EQ(seen[1], fake);
}

// Free functions are listeners with no target.
int g_freeCalls = 0;
void FreeListener(bool) { ++g_freeCalls; }

TEST_F(BusTest, FreeFunctionListener) {
    // The counter is a global, as a free function has no object to keep it in, so the test sets it
    // back to zero itself.
    g_freeCalls = 0;
    auto d = GameEventDeliver<E::FreezingTime>::Bind<&FreeListener>();
    EventModule::AddListener<E::FreezingTime>(d);
    EventModule::BroadCast<E::FreezingTime>(true);
    // With no target, the function alone decides equality, and a newly bound deliver removes the
    // earlier one. The second broadcast therefore leaves the count at 1.
    EventModule::RemoveListener<E::FreezingTime>(GameEventDeliver<E::FreezingTime>::Bind<&FreeListener>());
    EventModule::BroadCast<E::FreezingTime>(false);
    EXPECT_EQ(g_freeCalls, 1);
}

// Signatures are checked at compile time: a listener of another signature, or
// a broadcast of an int where the id carries an enumeration, does not compile.
TEST_F(BusTest, SignaturesAreCheckedAtCompileTime) {
    // The payload types alone make up a deliver's type. The first two lines tie an id to its
    // payload, the next two show that other types or another number of arguments give another
    // deliver, and the last that an int does not turn into the enumeration by itself.
    static_assert(std::is_same_v<GameEventDeliver<E::ChangeGameMode>, QVEventDeliver<EGameModeType>>);
    static_assert(std::is_same_v<GameEventDeliver<E::CurrencyChange>, QVEventDeliver<cfg::E_Currency>>);
    static_assert(!std::is_same_v<QVEventDeliver<int>, QVEventDeliver<cfg::E_Currency>>);
    static_assert(!std::is_same_v<QVEventDeliver<int, int>, QVEventDeliver<int, int, int>>);
    static_assert(!std::is_convertible_v<int, cfg::E_Currency>);
    // Nothing is left to check at run time: the test passes by compiling.
    SUCCEED();
}

}  // namespace
