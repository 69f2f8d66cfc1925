// The global blackboard and the framework's own log and disposable base.
#include "framework/blackboard/GlobalBlackBoard.h"
#include "foundation/DateTime.h"
#include "tests/actions/ActionsFixture.h"

using namespace actions_test;

namespace {
// Adds the global blackboard to what is reset, on both sides of a test, so values stored under a
// scope can't reach the next one.
class SupportTest : public ActionsTest {
protected:
    void SetUp() override {
        ActionsTest::SetUp();
        GlobalBlackBoard::ResetInstance();
    }
    void TearDown() override {
        // Goes before the base TearDown, the reverse of SetUp, while the engine that stored
        // objects belong to is still there.
        GlobalBlackBoard::ResetInstance();
        ActionsTest::TearDown();
    }
};

// A component that passes itself as the template argument, so that Instance() deals in Solo.
class Solo : public ComponentSingleton<Solo> {
public:
    Solo() = default;
    // A hand-written copy constructor would default-construct its base if the base weren't named
    // here.
    Solo(const Solo& o) : ComponentSingleton<Solo>(o) {}
};

// Counts how often the disposal hook really runs, as opposed to how often Dispose is called.
class Counted : public XObject {
public:
    int disposed = 0;

protected:
    void OnDispose() override { ++disposed; }
};
}  // namespace

TEST_F(SupportTest, BlackboardScopesKeepEachKindApartAndAnswerDefaultsWhenMissing) {
    GlobalBlackBoard& bb = GlobalBlackBoard::Instance();
    // Nothing is stored yet: a missing float answers -1, while further down a missing vector
    // answers zeros and a missing text is empty.
    EXPECT_EQ(bb.AccessFloat(1, 5), -1.0f);
    bb.RegisitFloat(1, 5, -1.0f);
    EXPECT_EQ(bb.AccessFloat(1, 5), -1.0f) << "a stored -1 and a missing key answer alike";
    bb.RegisitFloat(1, 5, 2.0f);
    // Same scope and id as the float just stored; both must still be readable afterwards.
    bb.RegisitInt(1, 5, 9);
    EXPECT_EQ(bb.AccessFloat(1, 5), 2.0f);
    EXPECT_EQ(bb.AccessInt(1, 5), 9) << "one id, one value per kind";
    bb.RegisitVector3(7, 3, {1, 2, 3});
    EXPECT_EQ(bb.AccessVector3(7, 3).y, 2.0f);
    // Takes the whole scope away at once, unlike the UnRegisit calls, which name a single id.
    bb.RemoveScope(7);
    EXPECT_EQ(bb.AccessVector3(7, 3).y, 0.0f);
    EXPECT_FALSE(bb.HasScope(7));
    bb.UnRegisitFloat(42, 1);  // a missing scope: nothing happens
    // Removing from a missing scope must not create it on the way.
    EXPECT_FALSE(bb.HasScope(42));
    bb.RegisitString(2, 1, "hit");
    EXPECT_EQ(bb.AccessString(2, 1), "hit");
    bb.UnRegisitString(2, 1);
    EXPECT_EQ(bb.AccessString(2, 1), "");
    engine::GameObject* go = engine::GameObject::Create("thing");
    bb.RegisitObject(2, 4, go);
    EXPECT_EQ(bb.AccessObject(2, 4), go);
    engine::DestroyImmediate(go);
    EXPECT_EQ(bb.AccessObject(2, 4), nullptr) << "a destroyed object reads as null";
}

TEST_F(SupportTest, TheFrameworkLogWritesOnlyEnabledTagsAndDisposingTwiceRunsOnce) {
    LogMgr& lm = LogMgr::Instance();
    lm.Logf(ELogType::ELT_ERROR, "Action", "the action of \"{0}\" is not exist!!!", {"Run"});
    EXPECT_EQ(LogCount("is not exist"), 0u) << "no tags before Init";
    // From here on the tags "Property", "Action", "Core" and "UI" are written, while "Other" stays
    // silent even for an error.
    lm.Init();
    lm.Log(ELogType::ELT_ERROR, "Property", "text");
    // A placeholder may come up more than once: with "a" and "b", "{0}+{1}={0}" becomes "a+b=a".
    lm.Logf(ELogType::ELT_WARNING, "Action", "{0}+{1}={0}", {"a", "b"});
    lm.Log(ELogType::ELT_NONE, "Action", "silent");
    lm.Log(ELogType::ELT_ERROR, "Other", "untagged");
    bool sawError = false;
    // Walks the entries itself because LogCount tells nothing about the level. The flag stays
    // false if the line is missing, so both faults fail the check.
    for (const auto& e : log->entries())
        if (e.text == "[Property] text") sawError = e.level == engine::LogLevel::Error;
    EXPECT_TRUE(sawError);
    EXPECT_EQ(LogCount("[Action] a+b=a"), 1u);
    EXPECT_EQ(LogCount("silent"), 0u);
    EXPECT_EQ(LogCount("untagged"), 0u);
    // With the time on, the line starts with the local time of the game's clock.
    {
        // The clock stands at 06:07:08 UTC with an offset of 8 hours, which makes 14:07:08 local
        // time in the expected line.
        Quarn::ManualDateClock clock(Quarn::DateTime::FromParts(2024, 3, 5, 6, 7, 8, 0, Quarn::DateTimeKind::Utc),
                                     Quarn::TimeSpan::FromHours(8));
        Quarn::DateClock::Set(&clock);
        lm.mLogTime = true;
        lm.Log(ELogType::ELT_DEBUG, "Core", "stamped");
        lm.mLogTime = false;
        // The clock is a local handed over by address, so it has to be taken out before this block
        // ends.
        Quarn::DateClock::Set(nullptr);
        EXPECT_EQ(LogCount("2024-03-05 14:07:08 [Core] stamped"), 1u);
    }
    lm.mLogUI = true;
    for (int i = 0; i < 31; ++i) lm.Log(ELogType::ELT_DEBUG, "UI", "line " + std::to_string(i));
    EXPECT_EQ(lm.lines().size(), 1u) << "emptied when it already held 30";
    EXPECT_EQ(lm.OnGUI().at(0).y, 100.0f);

    {
        Counted c;
        c.Dispose();
        c.Dispose();
        EXPECT_EQ(c.disposed, 1);
    }
    { Counted leaked; }
    // The object in the block above left its scope without Dispose, while the one before it was
    // disposed, so exactly one report is due.
    EXPECT_EQ(LogCount("[XObject] Memory leak!!!"), 1u) << "an object never disposed is reported";
}

TEST_F(SupportTest, AComponentSingletonIsFoundOrMadeOnceAndStored) {
    Solo* placed = engine::GameObject::Create("placed")->AddComponent<Solo>();
    EXPECT_EQ(Solo::Instance(), placed) << "one found in the scene is taken";
    // Destroyed at once, so the next Instance() can neither find it in the scene nor return it
    // from storage.
    engine::DestroyImmediate(placed->gameObject());
    Solo* made = Solo::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->name(), "Solo") << "none left: a new object carries one";
    // The second call has to return the stored component and not make another object.
    EXPECT_EQ(Solo::Instance(), made);
}
