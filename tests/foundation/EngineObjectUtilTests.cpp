// Engine-object utilities: placement and re-parenting, searches, deferred
// destruction, the retried find, animation waits, the class registry and
// the routine combinators.
#include <gtest/gtest.h>

#include <set>

#include "FoundationTestSupport.h"
#include "engine/ui/RectTransform.h"
#include "foundation/Enumerator.h"
#include "foundation/Singleton.h"
#include "foundation/GameObjUitl.h"
#include "foundation/TransformUtility.h"
#include "foundation/TypeUtil.h"

using namespace QuarnCommon;
using namespace foundation_test;
using engine::GameObject;
using engine::Transform;
using Quarn::Engine::GameObjUitl;

namespace {

// Builds small object trees in a freshly reset engine, calls the static helpers on them, and reads
// the result back from the tree, from counters or from the captured console. Engine time moves
// only when a test calls Frame or Frames, so deferred destruction and coroutines can be observed
// just before and just after they take effect. Routines run on an empty host component, fakes
// stand in for animators and clips, and log vectors record the order of steps. The last test
// leaves the engine aside and works on the process-wide type and attribute tables, which it
// empties at its start and end.
class EngineObjectTest : public EngineFixture {
protected:
    GameObject* Make(const char* name, GameObject* parent = nullptr) {
        return GameObject::Create(name, parent ? parent->transform() : nullptr);
    }
    std::vector<std::string> ChildNames(GameObject* go) {
        std::vector<std::string> out;
        for (Transform* t : go->transform()->children()) out.push_back(t->gameObject()->name());
        return out;
    }
};

// Counts the callbacks themselves, so a redundant activation call that reaches the component shows
// up as a number above one.
struct ActivationCounter : engine::Component {
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

TEST_F(EngineObjectTest, ResetAndSetParent) {
    GameObject* parent = Make("Parent");
    GameObject* a = Make("A");
    a->transform()->SetLocalPosition({1, 2, 3});
    a->transform()->SetLocalScale({2, 2, 2});
    TransformUtility::SetParent(a->transform(), parent->transform(), false);
    EXPECT_EQ(a->transform()->parent(), parent->transform());
    EXPECT_EQ(a->transform()->localPosition(), (engine::Vector3{1, 2, 3}));  // local values kept
    // The version is compared because a comparison of positions could not reveal a rewrite of
    // equal values.
    uint64_t v = a->transform()->version();
    TransformUtility::SetParent(a->transform(), parent->transform(), false);
    EXPECT_EQ(a->transform()->version(), v);  // the same parent changes nothing
    // The flag resets the local values even though the parent is already the right one: position
    // goes from (1, 2, 3) to zero and scale from 2 to 1.
    TransformUtility::SetParent(a->transform(), parent->transform(), true);
    EXPECT_EQ(a->transform()->localPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(a->transform()->localScale(), (engine::Vector3{1, 1, 1}));
    // A parent destroyed during this frame (its memory lives to the frame's end) counts as none.
    struct DestroyThenParent : engine::Component {
        GameObject* doomed = nullptr;
        Transform* child = nullptr;
        void Update() override {
            if (!doomed) return;
            // The transform pointer is taken before the object is destroyed, so the call below
            // receives a parent that is dead but not null.
            Transform* t = doomed->transform();
            engine::DestroyImmediate(doomed);
            TransformUtility::SetParent(child, t, false);
            doomed = nullptr;
        }
    };
    auto* actor = Make("Actor")->AddComponent<DestroyThenParent>();
    actor->doomed = Make("Doomed");
    actor->child = a->transform();
    Frame();
    // The child still hung under Parent before this frame, so a null parent means the call
    // detached it and did not merely refuse the dead target.
    EXPECT_EQ(a->transform()->parent(), nullptr);

    GameObject* ui = Make("UI", parent);
    auto* rect = ui->AddComponent<engine::RectTransform>();
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetAnchoredPosition({5, 6});
    rect->SetOffsetMin({1, 1});
    TransformUtility::ResetTransform(rect);
    EXPECT_EQ(rect->anchoredPosition(), (engine::Vector2{0, 0}));
    EXPECT_EQ(rect->offsetMin(), (engine::Vector2{0, 0}));
    EXPECT_EQ(rect->offsetMax(), (engine::Vector2{0, 0}));
    TransformUtility::ResetTransform(nullptr);
}

TEST_F(EngineObjectTest, ReparentChildrenArriveInReverseOrder) {
    GameObject* from = Make("From");
    for (const char* n : {"A", "B", "C"}) Make(n, from);
    GameObject* target = Make("Target");
    // A, B, C end up as C, B, A, the order that results when the last child is moved first and
    // each one is appended.
    TransformUtility::ReparentChildren(from->transform(), target->transform(), false);
    EXPECT_EQ(ChildNames(target), (std::vector<std::string>{"C", "B", "A"}));
    TransformUtility::ReparentChildren(target->transform(), nullptr, true);  // no target with reset: nothing
    EXPECT_EQ(target->transform()->childCount(), 3);
    TransformUtility::ReparentChildren(target->transform(), nullptr, false);  // detached to the root
    EXPECT_EQ(target->transform()->childCount(), 0);
}

TEST_F(EngineObjectTest, FindChildPrefersShallowMatchesAndEarlierChildren) {
    GameObject* root = Make("Root");
    GameObject* first = Make("First", root);
    GameObject* deep = Make("X", first);
    Make("Mark", deep);
    // This second X comes after First, so a depth-first walk would meet the deeper X before it.
    // Getting the direct child back shows that nearer levels are searched first.
    GameObject* direct = Make("X", root);
    EXPECT_EQ(TransformUtility::FindChild(root->transform(), "X", true), direct->transform());
    EXPECT_EQ(TransformUtility::FindChild(first->transform(), "X", false), deep->transform());
    // Mark lies three levels down, so the non-recursive search misses it and answers null; only a
    // null start throws.
    EXPECT_EQ(TransformUtility::FindChild(root->transform(), "Mark", false), nullptr);
    EXPECT_EQ(TransformUtility::FindChild(root->transform(), "Mark", true)->parent(), deep->transform());
    EXPECT_EQ(TransformUtility::FindChild(root->transform(), "First/X", false), deep->transform());
    EXPECT_THROW(TransformUtility::FindChild(nullptr, "X", true), ArgumentNullException);
    // The direct parent is First, so without recursion the climb stops there and Root is not
    // found.
    EXPECT_EQ(TransformUtility::FindParent(deep->transform(), "Root", false), nullptr);
    EXPECT_EQ(TransformUtility::FindParent(deep->transform(), "Root", true), root->transform());
    EXPECT_THROW(TransformUtility::FindParent(nullptr, "Root", true), ArgumentNullException);
}

TEST_F(EngineObjectTest, LayersSyncAndChildDestruction) {
    GameObject* root = Make("Root");
    GameObject* child = Make("Child", root);
    GameObject* grand = Make("Grand", child);
    TransformUtility::ChangeLayer(root->transform(), 5, false);
    EXPECT_EQ(child->layer(), 0);
    TransformUtility::ChangeLayer(root->transform(), 7, true);
    EXPECT_EQ(grand->layer(), 7);

    child->transform()->SetPosition({3, 4, 0});
    GameObject* copy = Make("Copy");
    TransformUtility::SyncTransform(child->transform(), copy->transform(), true);
    EXPECT_EQ(copy->transform()->position(), (engine::Vector3{3, 4, 0}));

    for (const char* n : {"a", "b"}) Make(n, root);
    TransformUtility::DestroyAllChilds(root->transform());
    // Child, a and b are still attached, which makes three; Grand sits below Child and is not
    // counted. A caller refilling the parent now would see old and new children together.
    EXPECT_EQ(root->transform()->childCount(), 3);  // at the end of the frame
    Frame();
    EXPECT_EQ(root->transform()->childCount(), 0);
    for (const char* n : {"a", "b", "c"}) Make(n, root);
    TransformUtility::DestroyAllChildsImmediately(root->transform());
    EXPECT_EQ(root->transform()->childCount(), 0);
    for (const char* n : {"a", "b"}) Make(n, root);
    GameObjUitl::DestroyAllChildren(root->transform());
    Frame();
    EXPECT_EQ(root->transform()->childCount(), 0);
}

TEST_F(EngineObjectTest, NearestTransformFromTheSphereQuery) {
    GameObject* near = Make("Near");
    near->transform()->SetPosition({1, 0, 0});
    GameObject* far = Make("Far");
    far->transform()->SetPosition({5, 0, 0});
    GameObject* tie = Make("Tie");
    tie->transform()->SetPosition({-1, 0, 0});
    EXPECT_EQ(TransformUtility::FindNearestTransform({0, 0, 0}, 10, -1), nullptr);  // no query installed
    // The stub ignores centre, radius and layers and returns a fixed list with the farthest object
    // first, so the choice by distance is left to FindNearestTransform. Near and Tie are both at
    // distance 1, Far at 5.
    TransformUtility::SetSphereQuery([&](engine::Vector3, float, int) {
        return std::vector<Transform*>{far->transform(), near->transform(), tie->transform()};
    });
    EXPECT_EQ(TransformUtility::FindNearestTransform({0, 0, 0}, 10, -1), near->transform());  // the earlier of a tie
    auto notNear = [&](Transform* t) { return t != near->transform(); };
    EXPECT_EQ(TransformUtility::FindNearestTransform({0, 0, 0}, 10, -1, notNear), tie->transform());
    EXPECT_EQ(TransformUtility::FindNearestTransform({0, 0, 0}, 10, -1, [](Transform*) { return false; }), nullptr);
    // The stored query captures this test's locals by reference, so it must be removed before they
    // go out of scope.
    TransformUtility::SetSphereQuery(nullptr);
}

TEST_F(EngineObjectTest, SetObjActiveMakesNoRedundantCalls) {
    GameObject* go = Make("Go");
    auto* counter = go->AddComponent<ActivationCounter>();
    GameObjUitl::SetObjActive(go, true);
    EXPECT_EQ(counter->enables, 1);
    GameObjUitl::SetObjActive(go, false);
    GameObjUitl::SetObjActive(go, false);
    EXPECT_EQ(counter->disables, 1);
    GameObject* root = Make("Root");
    Make("Leaf", Make("Mid", root));
    EXPECT_EQ(GameObjUitl::FindObj("Mid/Leaf", root->transform())->name(), "Leaf");
    EXPECT_EQ(GameObjUitl::FindObj("Nope", root->transform()), nullptr);
    // Without a root the bare name is enough, although Leaf sits two levels below Root.
    EXPECT_EQ(GameObjUitl::FindObj("Leaf")->name(), "Leaf");
    EXPECT_EQ(EngineExtension::GetOrAddComponent<ActivationCounter>(go), counter);
}

// Coroutines are started on a component, so the tests need one that has no behaviour of its own.
struct RoutineHost : engine::Component {};

TEST_F(EngineObjectTest, FindGameObjectRetriesThenReportsOnce) {
    auto* host = Make("Host")->AddComponent<RoutineHost>();
    int found = 0, failed = 0;
    host->StartCoroutine(GameObjUitl::FindGameObject(
        "Target", [&](GameObject*) { ++found; }, [&] { ++failed; }, 0.3f, 3));
    for (int i = 0; i < 60; ++i) Frame(0.02f);  // 1.2 s: past the third try at 0.6 s
    EXPECT_EQ(found, 0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(console.CountContaining("can not find gameObject :::\nTarget"), 1u);

    host->StartCoroutine(GameObjUitl::FindGameObject(
        "Later", [&](GameObject* g) { found += g->name() == "Later"; }, [&] { ++failed; }, 0.3f, 5));
    // Five frames are 0.1 s, so the first try has already missed and the object appears before the
    // second one at 0.3 s. The 30 frames after that reach 0.7 s.
    Frames(5);
    Make("Later");
    Frames(30);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(failed, 1);

    // Zero tries end the routine without either callback, so both counters keep the 1 they had.
    host->StartCoroutine(GameObjUitl::FindGameObject("Target", [&](GameObject*) { ++found; }, [&] { ++failed; }, 0.3f, 0));
    Frames(30);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(failed, 1);
}

// Reports whatever the test writes into its fields. Nothing advances t, so at 0.5 with a state
// length of 1 s the time left is half a second.
struct FakeAnimator : Quarn::Engine::IAnimatorState {
    bool alive = true;
    std::string state = "Attack";
    float t = 0.0f;
    bool IsAnimatorAlive() const override { return alive; }
    bool IsInState(int, std::string_view n) const override { return state == n; }
    float NormalizedTime(int) const override { return t; }
    float StateLength(int) const override { return 1.0f; }
};
struct FakeClip : Quarn::Engine::ILegacyClipPlayer {
    bool playing = true;
    bool isPlaying() const override { return playing; }
};

TEST_F(EngineObjectTest, AnimationWaitsEndWithTheirState) {
    auto* host = Make("Host")->AddComponent<RoutineHost>();
    FakeAnimator anim;
    anim.t = 0.5f;
    bool done = false;
    host->StartCoroutine(Quarn::Enumerator::Then(Quarn::Engine::AnimatorUtil::WaitForPlaying(&anim, "Attack", 0),
                                                 [&] { done = true; }));
    Frames(10);  // waiting the remaining half second
    EXPECT_FALSE(done);
    // The 10 frames before took 0.2 s; 30 more make 0.8 s, past the half second, and by then the
    // awaited state has been left as well.
    anim.state = "Idle";
    Frames(30);
    EXPECT_TRUE(done);

    FakeClip clip;
    bool clipDone = false;
    host->StartCoroutine(Quarn::Enumerator::Then(Quarn::Engine::AnimatorUtil::WaitForPlaying(&clip), [&] { clipDone = true; }));
    Frames(5);
    EXPECT_FALSE(clipDone);
    clip.playing = false;
    Frames(3);
    EXPECT_TRUE(clipDone);
}

// The name is taken by value because the coroutine outlives the call and a temporary string would
// be gone at a later resume. The log stays a reference, so the caller's vector must live as long
// as the routine. With n = 2 it yields twice and ends on the third step; with n = 0 it ends
// without yielding.
engine::Routine Steps(std::vector<std::string>& log, std::string name, int n) {
    for (int i = 0; i < n; ++i) {
        log.push_back(name + std::to_string(i));
        co_yield nullptr;
    }
}

TEST_F(EngineObjectTest, CombinatorsRunRoutinesInSequence) {
    auto* host = Make("Host")->AddComponent<RoutineHost>();
    std::vector<std::string> log;
    host->StartCoroutine(Quarn::Enumerator::Then(
        Quarn::Enumerator::Add(Steps(log, "a", 2), Steps(log, "b", 2)), [&] { log.push_back("done"); }));
    Frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1", "b0", "b1", "done"}));
    std::vector<std::string> empty;
    bool ended = false;
    host->StartCoroutine(Quarn::Enumerator::Then(Quarn::Enumerator::Add(Steps(empty, "x", 0), Steps(empty, "y", 0)),
                                                 [&] { ended = true; }));
    Frames(3);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(empty.empty());
}

engine::Routine NestedThenWait(std::vector<std::string>& log) {
    log.push_back("outer");
    co_yield Steps(log, "in", 1);
    co_yield engine::WaitForSeconds(0.5f);
    log.push_back("outer end");
}

// The yield before the throw lets the first step succeed, so the exception arises in a later
// resume, when the routine is already under way.
engine::Routine Throws() {
    co_yield nullptr;
    throw std::runtime_error("broken step");
}

// Add is one flat routine: stepped by hand it hands on the values of its two
// routines one by one, never the routines themselves.
TEST_F(EngineObjectTest, AddStepsThroughBothRoutinesAsOneSequence) {
    std::vector<std::string> log;
    engine::Routine both = Quarn::Enumerator::Add(Steps(log, "a", 2), Steps(log, "b", 1));
    // The third step crosses the border: the first routine ends and the second logs b0 within the
    // same MoveNext, with no empty step between them.
    for (const char* expected : {"a0", "a1", "b0"}) {
        ASSERT_TRUE(both.MoveNext()) << expected;
        EXPECT_FALSE(both.CurrentIsNested()) << expected;
        EXPECT_EQ(log.back(), expected);
    }
    EXPECT_FALSE(both.MoveNext());
    EXPECT_EQ(log.size(), 3u);

    std::vector<std::string> none;
    engine::Routine empty = Quarn::Enumerator::Add(Steps(none, "x", 0), Steps(none, "y", 0));
    EXPECT_FALSE(empty.MoveNext());  // the first step reports the end

    // Only the second routine yields: exactly its values.
    engine::Routine second = Quarn::Enumerator::Add(Steps(none, "x", 0), Steps(none, "y", 2));
    EXPECT_TRUE(second.MoveNext());
    EXPECT_TRUE(second.MoveNext());
    EXPECT_FALSE(second.MoveNext());
    EXPECT_EQ(none, (std::vector<std::string>{"y0", "y1"}));

    // A nested routine that one of them yields is handed on unchanged.
    std::vector<std::string> nestedLog;
    engine::Routine withNested = Quarn::Enumerator::Add(NestedThenWait(nestedLog), Steps(nestedLog, "b", 0));
    ASSERT_TRUE(withNested.MoveNext());
    EXPECT_TRUE(withNested.CurrentIsNested());
}

// Run by the engine, the values keep their meaning: a nested routine runs to
// its end first and a timed wait holds for its time.
TEST_F(EngineObjectTest, AddPassesWaitsAndNestedRoutinesToTheRunner) {
    auto* host = Make("Host")->AddComponent<RoutineHost>();
    std::vector<std::string> log;
    bool done = false;
    host->StartCoroutine(Quarn::Enumerator::Then(
        Quarn::Enumerator::Add(NestedThenWait(log), Steps(log, "b", 1)), [&] { done = true; }));
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "in0"}));  // half a second to wait
    // The limit of 40 frames, 0.8 s, keeps a routine that never finishes from hanging the test.
    for (int i = 0; i < 40 && !done; ++i) Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "in0", "outer end", "b0"}));
    EXPECT_TRUE(done);

    // An exception of either routine ends the combined routine and is logged.
    bool after = false;
    host->StartCoroutine(Quarn::Enumerator::Then(Quarn::Enumerator::Add(Throws(), Steps(log, "c", 1)),
                                                 [&] { after = true; }));
    Frames(5);
    // The throw skips the rest of the chain: the callback does not run, and the last log entry
    // stays b0 because the second routine never logs c0.
    EXPECT_FALSE(after);
    EXPECT_EQ(console.CountContaining("broken step"), 1u);
    EXPECT_EQ(log.back(), "b0");
}

// The class registry.
struct IOperator {
    virtual ~IOperator() = default;
    virtual std::string Text() const = 0;
};
// Leaves Text undefined and so stays abstract; it can be registered and searched for but not
// instantiated.
struct OperatorBase : IOperator {};
struct Plus : OperatorBase {
    std::string Text() const override { return "+"; }
};
struct Minus : OperatorBase {
    std::string Text() const override { return "-"; }
};
// Never registered; it is there to show that GetName drops the template arguments.
template <class T>
struct Boxed {};
struct DisplayName {
    std::string text;
};

TEST(TypeUtilTest, SearchesOverTheRegistrationTable) {
    // The tables outlive a single test, so leftovers from other registrations are removed first
    // and this test's own at the end.
    Quarn::TypeUtil::ResetForTests();
    AttributeExtension::ResetForTests();
    Quarn::TypeUtil::Register<IOperator>({}, {}, true);
    // Bases and interfaces are spelled out, since typeid does not list them. Plus and Minus name
    // IOperator again although they inherit it through OperatorBase.
    Quarn::TypeUtil::Register<OperatorBase>(Quarn::Bases<>{}, Quarn::Interfaces<IOperator>{});
    Quarn::TypeUtil::Register<Plus>(Quarn::Bases<OperatorBase>{}, Quarn::Interfaces<IOperator>{});
    Quarn::TypeUtil::Register<Minus>(Quarn::Bases<OperatorBase>{}, Quarn::Interfaces<IOperator>{});

    std::set<std::string> derived;
    for (auto* r : Quarn::TypeUtil::SearchAllDerive(typeid(IOperator))) {
        derived.insert(r->name);
        auto op = r->Create<IOperator>();
        ASSERT_TRUE(op);
        EXPECT_EQ(op->Text(), r->name == "Plus" ? "+" : "-");
    }
    EXPECT_EQ(derived, (std::set<std::string>{"Plus", "Minus"}));  // the abstract base is left out
    std::set<std::string> implementers;
    for (auto* r : Quarn::TypeUtil::SearchAllDeriveByInterface(typeid(IOperator))) implementers.insert(r->name);
    // The interface search keeps the abstract OperatorBase, so unlike the set above its results
    // may include classes that cannot be created.
    EXPECT_EQ(implementers, (std::set<std::string>{"OperatorBase", "Plus", "Minus"}));
    // No registered class derives from Plus, so the single result is Plus itself.
    EXPECT_EQ(Quarn::TypeUtil::SearchAllDerive(typeid(Plus)).size(), 1u);
    EXPECT_EQ(Quarn::TypeUtil::GetName(typeid(Boxed<int>)), "Boxed");

    AttributeExtension::Attach<OperatorBase>(DisplayName{"operator"});
    AttributeExtension::Attach<Minus>(DisplayName{"minus"});
    EXPECT_EQ(AttributeExtension::GetCustomAttribute<DisplayName>(typeid(Minus))->text, "minus");
    // Plus carries no attribute itself; only with the flag set is the one on OperatorBase found.
    // Minus gets its own, not its base's.
    EXPECT_EQ(AttributeExtension::GetCustomAttribute<DisplayName>(typeid(Plus)), nullptr);
    EXPECT_EQ(AttributeExtension::GetCustomAttribute<DisplayName>(typeid(Plus), true)->text, "operator");
    EXPECT_EQ(AttributeExtension::GetCustomAttribute<int>(typeid(Minus), true), nullptr);
    Quarn::TypeUtil::ResetForTests();
    AttributeExtension::ResetForTests();
}

}  // namespace
