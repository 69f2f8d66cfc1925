// Scene objects: hook order (also for changes during a pass), activation,
// weak handles, hierarchy and placement, component lookup, find, clone.
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <random>
#include <functional>

#include "EngineFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

using namespace engine;
using namespace enginetest;

namespace {

// Adds nothing to EngineTest but a suite name. The tests rely on starting with an empty journal
// and no live objects: several read the journal without clearing it first, and liveCount is
// compared with exact numbers.
class HookOrderTest : public EngineTest {};

// Classes for the switch-hook test: one keeping the base's empty hooks, one
// inheriting an override, one overriding out of public view.
class KeepsBaseHooks : public Component {};
class InheritsRecorderHooks : public Recorder {
public:
    // The tag "I" becomes the prefix of the journal entries; fixing it here lets AddComponent
    // build the class without arguments.
    InheritsRecorderHooks() : Recorder("I") {}
};
// Not a Recorder, so it writes its entries to the journal itself. Because the overrides are
// protected, code outside the class cannot name them, yet the virtual call through Component still
// reaches them.
class HidesItsHooks : public Component {
protected:
    void OnEnable() override { Journal().push_back("H.OnEnable"); }
    void OnDisable() override { Journal().push_back("H.OnDisable"); }
};

// A class keeping the empty base hooks is not called when switched on or off;
// an inherited or non-public override still is.
TEST_F(HookOrderTest, SwitchHooksAreCalledForEveryClassThatHasThem) {
    // The mask is checked directly because the journal could not show the difference: an empty
    // base hook leaves no entry whether it is called or skipped.
    EXPECT_EQ(ComponentTypeOf<KeepsBaseHooks>().hooks & (kHookOnEnable | kHookOnDisable), 0u);
    for (uint32_t hooks : {ComponentTypeOf<Recorder>().hooks, ComponentTypeOf<InheritsRecorderHooks>().hooks,
                           ComponentTypeOf<HidesItsHooks>().hooks})
        EXPECT_EQ(hooks & (kHookOnEnable | kHookOnDisable), kHookOnEnable | kHookOnDisable);
    GameObject* go = GameObject::Create("Switched");
    go->AddComponent<KeepsBaseHooks>();
    go->AddComponent<InheritsRecorderHooks>();
    go->AddComponent<HidesItsHooks>();
    // Drops the entries written while the components were added, so only the two switches below
    // are compared.
    Journal().clear();
    go->SetActive(false);
    go->SetActive(true);
    // Components of one object are called in the order they were added, for switching off as well
    // as for switching on; the disable pass is not reversed.
    EXPECT_EQ(JoinJournal(), "I.OnDisable H.OnDisable I.OnEnable H.OnEnable");
}

// Follows one component from creation to destruction. Awake and OnEnable run inside creation,
// while Start waits for the first frame and precedes that frame's FixedUpdate.
TEST_F(HookOrderTest, LifecycleOfOneComponent) {
    Recorder* r = MakeRecorder("A");
    EXPECT_EQ(JoinJournal(), "A.Awake A.OnEnable");
    Journal().clear();
    Frame();
    EXPECT_EQ(JoinJournal(), "A.Start A.FixedUpdate A.Update A.LateUpdate");
    Journal().clear();
    Frame();
    EXPECT_EQ(JoinJournal(), "A.FixedUpdate A.Update A.LateUpdate");
    Journal().clear();
    r->SetEnabled(false);
    // A frame while disabled must add nothing. The journal is read after re-enabling but before
    // another frame, so OnDisable and OnEnable are seen to run inside SetEnabled itself.
    Frame();
    r->SetEnabled(true);
    EXPECT_EQ(JoinJournal(), "A.OnDisable A.OnEnable");
    Journal().clear();
    Destroy(r->gameObject());
    EXPECT_EQ(JoinJournal(), "");  // not before the end of the frame
    // Destruction comes at the end of this frame, so the doomed component still gets its three
    // updates, and OnDisable precedes OnDestroy.
    Frame();
    EXPECT_EQ(JoinJournal(), "A.FixedUpdate A.Update A.LateUpdate A.OnDisable A.OnDestroy");
}

TEST_F(HookOrderTest, StartWaitsUntilEnabledAndRunsOnce) {
    auto* go = GameObject::Create("A");
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>("A");
    EXPECT_EQ(JoinJournal(), "");  // inactive: not even Awake
    // A frame passes with the object inactive, to show that time alone triggers neither Awake nor
    // Start.
    Frame();
    go->SetActive(true);
    // Disabled again before any frame runs, so the component has been awake and enabled but has
    // not started. The next frame must not start it either.
    r->SetEnabled(false);
    Frame();
    EXPECT_EQ(JoinJournal(), "A.Awake A.OnEnable A.OnDisable");
    Journal().clear();
    r->SetEnabled(true);
    Frame();
    // Switching off and on after Start has run repeats OnDisable and OnEnable only; the expected
    // text holds A.Start once.
    r->SetEnabled(false);
    r->SetEnabled(true);
    Frame();
    EXPECT_EQ(JoinJournal(),
              "A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate A.OnDisable A.OnEnable A.FixedUpdate A.Update A.LateUpdate");
}

// What one component (A, updated first) does to another (B) during A's Update.
struct DuringPassCase {
    // Also the source of the test's name, so two cases must still differ after their punctuation
    // and spaces have been replaced.
    const char* name;
    std::function<void(Recorder& a, Recorder*& b)> act;
    // Both journals are compared as whole strings, entries separated by one space, so an extra,
    // missing or reordered hook fails the case.
    const char* frame1;  // journal of the frame in which A acts
    const char* frame2;  // journal of the next frame
};

// Found by GoogleTest through the namespace of the argument; without it a failing parameter would
// be printed as raw bytes.
void PrintTo(const DuringPassCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one EngineTest already has.
class DuringPassTest : public EngineTest, public ::testing::WithParamInterface<DuringPassCase> {};

TEST_P(DuringPassTest, ChangesDuringUpdate) {
    const DuringPassCase& c = GetParam();
    Recorder* a = MakeRecorder("A");
    Recorder* b = MakeRecorder("B");
    // Runs both Start hooks now, so that a Start in the expected journals belongs to an object the
    // case itself created.
    Frame();  // both started
    Journal().clear();
    // A's callback stays installed for the second frame, so this flag limits the action to the
    // first.
    bool acted = false;
    // The flag is set before the action and nothing follows the action, because one case destroys
    // A, the owner of this very callback, while it runs.
    a->onUpdate = [&](Recorder& self) {
        if (acted) return;
        acted = true;
        c.act(self, b);
    };
    Frame();
    EXPECT_EQ(JoinJournal(), c.frame1) << c.name;
    Journal().clear();
    Frame();
    EXPECT_EQ(JoinJournal(), c.frame2) << c.name;
}

// The rules the cases share: a component that joins during the Update pass gets Awake and OnEnable
// at once, Start after the running pass and LateUpdate in the same frame, but its first Update
// only in the next. Destroy lets B finish the frame; DestroyImmediate and deactivation silence it
// from that moment. Disabling and re-enabling B counts as leaving and joining, so B misses this
// frame's Update but keeps its LateUpdate, and Start is not repeated.
const DuringPassCase kDuringPass[] = {
    {"create",
     [](Recorder&, Recorder*&) { MakeRecorder("C"); },
     "A.FixedUpdate B.FixedUpdate A.Update C.Awake C.OnEnable B.Update C.Start A.LateUpdate B.LateUpdate C.LateUpdate",
     "A.FixedUpdate B.FixedUpdate C.FixedUpdate A.Update B.Update C.Update A.LateUpdate B.LateUpdate C.LateUpdate"},
    {"destroy at end of frame",
     [](Recorder&, Recorder*& b) { Destroy(b->gameObject()); },
     "A.FixedUpdate B.FixedUpdate A.Update B.Update A.LateUpdate B.LateUpdate B.OnDisable B.OnDestroy",
     "A.FixedUpdate A.Update A.LateUpdate"},
    {"destroy at once",
     [](Recorder&, Recorder*& b) { DestroyImmediate(b->gameObject()); },
     "A.FixedUpdate B.FixedUpdate A.Update B.OnDisable B.OnDestroy A.LateUpdate",
     "A.FixedUpdate A.Update A.LateUpdate"},
    {"destroy itself at once",
     [](Recorder& a, Recorder*&) { DestroyImmediate(a.gameObject()); },
     "A.FixedUpdate B.FixedUpdate A.Update A.OnDisable A.OnDestroy B.Update B.LateUpdate",
     "B.FixedUpdate B.Update B.LateUpdate"},
    {"deactivate the other",
     [](Recorder&, Recorder*& b) { b->gameObject()->SetActive(false); },
     "A.FixedUpdate B.FixedUpdate A.Update B.OnDisable A.LateUpdate",
     "A.FixedUpdate A.Update A.LateUpdate"},
    {"disable and re-enable the other",
     [](Recorder&, Recorder*& b) { b->SetEnabled(false); b->SetEnabled(true); },
     "A.FixedUpdate B.FixedUpdate A.Update B.OnDisable B.OnEnable A.LateUpdate B.LateUpdate",
     "A.FixedUpdate B.FixedUpdate A.Update B.Update A.LateUpdate B.LateUpdate"},
    {"add a component to the other",
     [](Recorder&, Recorder*& b) { b->gameObject()->AddComponent<Recorder>("B2"); },
     "A.FixedUpdate B.FixedUpdate A.Update B2.Awake B2.OnEnable B.Update B2.Start A.LateUpdate B.LateUpdate B2.LateUpdate",
     "A.FixedUpdate B.FixedUpdate B2.FixedUpdate A.Update B.Update B2.Update A.LateUpdate B.LateUpdate B2.LateUpdate"},
    {"destroy the other's component only",
     [](Recorder&, Recorder*& b) { Destroy(b); },
     "A.FixedUpdate B.FixedUpdate A.Update B.Update A.LateUpdate B.LateUpdate B.OnDisable B.OnDestroy",
     "A.FixedUpdate A.Update A.LateUpdate"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DuringPassTest, ::testing::ValuesIn(kDuringPass),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here.
                             // "destroy the other's component only" becomes
                             // "destroy_the_other_s_component_only".
                             std::string n = info.param.name;
                             // The character is widened as unsigned below because isalnum has
                             // undefined behaviour for negative values, which a plain char may
                             // hold.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// B is created inactive, so it stays silent through the first frame and is activated only from
// within A's Update in the second.
TEST_F(HookOrderTest, ActivatedDuringPassStartsBeforeItsFirstLateUpdate) {
    Recorder* a = MakeRecorder("A");
    auto* go = GameObject::Create("B");
    go->SetActive(false);
    go->AddComponent<Recorder>("B");
    Frame();
    Journal().clear();
    a->onUpdate = [&](Recorder&) { go->SetActive(true); a->onUpdate = nullptr; };
    Frame();
    // B has missed the FixedUpdate and Update passes of this frame, but Start still comes before
    // its LateUpdate.
    EXPECT_EQ(JoinJournal(), "A.FixedUpdate A.Update B.Awake B.OnEnable B.Start A.LateUpdate B.LateUpdate");
}

// Holes left by components switched off are closed only now and then: the
// pass still calls exactly the enabled ones, in the order they were enabled,
// whether a frame's holes are few or many, and one switched on again joins
// at the end.
TEST_F(HookOrderTest, UpdateOrderFollowsEnablingWhileHolesPileUpAndClose) {
    std::vector<Recorder*> all;
    // The model the engine is checked against: tags of the enabled components, in the order they
    // were last switched on.
    std::vector<std::string> expected;
    // Twelve components tagged A to L, so that index 0 in the frame lists below is A and index 11
    // is L.
    for (int i = 0; i < 12; ++i) {
        all.push_back(MakeRecorder(std::string(1, static_cast<char>('A' + i))));
        expected.push_back(all.back()->tag);
    }
    // Picks the Update entries out of the journal and strips the seven characters of ".Update".
    // The dot keeps "A.FixedUpdate" and "A.LateUpdate" out, since their last seven characters are
    // "dUpdate" and "eUpdate".
    auto updates = [] {
        std::vector<std::string> out;
        for (const std::string& e : Journal())
            if (e.size() > 7 && e.compare(e.size() - 7, 7, ".Update") == 0) out.push_back(e.substr(0, e.size() - 7));
        return out;
    };
    auto toggle = [&](int i) {
        Recorder* r = all[static_cast<size_t>(i)];
        const bool on = !r->enabled();
        r->SetEnabled(on);
        // The tag is removed in both directions. When switching on it is already absent and
        // nothing happens; the push_back then places it at the end and not where it used to be.
        std::erase(expected, r->tag);
        if (on) expected.push_back(r->tag);
    };
    // Gets the Start hooks done before the first switch.
    Frame();
    // Per frame, which components switch (off when on, on when off): one
    // hole, then several (past a quarter of the list), then back on.
    const std::vector<std::vector<int>> frames = {{3}, {5}, {0, 7, 9}, {3}, {1, 2, 4, 6}, {5, 0}, {11, 10}, {7, 9, 1}, {}};
    // Traced: switching off D, then F, then A, H and J leaves BCEGIKL; D returns as BCEGIKLD; B,
    // C, E and G go, leaving IKLD; F and A return as IKLDFA; L and K go, leaving IDFA; H, J and B
    // return as IDFAHJB. The final empty step repeats that order with no switch in between.
    for (size_t f = 0; f < frames.size(); ++f) {
        for (int i : frames[f]) toggle(i);
        // Cleared after the switches and before the frame, so that updates() sees the entries of
        // this frame alone.
        Journal().clear();
        Frame();
        EXPECT_EQ(updates(), expected) << "frame " << f;
    }
}

// A member put to sleep is passed over until woken; switched off and on
// again it comes back awake, at the end, and the hole it left stays silent.
struct Sleeper : Recorder {
    using Recorder::Recorder;
    // The sense is inverted: Sleep(true) passes false to SetUpdateAwake. Sleeping leaves the
    // component enabled and keeps its place in the update order.
    void Sleep(bool asleep) { SetUpdateAwake(!asleep); }
};

TEST_F(HookOrderTest, SleepingAndSwitchedOffMembersAreNotUpdated) {
    // Puts each Sleeper on an object of its own, so that switching one cannot affect another.
    auto make = [](const char* tag) { return GameObject::Create(tag)->AddComponent<Sleeper>(tag); };
    Sleeper* a = make("A");
    Sleeper* b = make("B");
    Sleeper* c = make("C");
    Frame();
    // Joins the tags of the Update entries into one word. This is readable only because the tags
    // are single letters: "AC" means A was updated, then C.
    auto updated = [] {
        std::string out;
        for (const std::string& e : Journal())
            if (e.size() > 7 && e.compare(e.size() - 7, 7, ".Update") == 0) out += e.substr(0, e.size() - 7);
        return out;
    };
    b->Sleep(true);
    Journal().clear();
    Frame();
    EXPECT_EQ(updated(), "AC");
    b->SetEnabled(false);
    b->SetEnabled(true);  // a new entry at the end, awake
    // A leaves its place at the front empty. With C untouched and B newly appended, the order is
    // C, B.
    a->SetEnabled(false);
    Journal().clear();
    Frame();
    EXPECT_EQ(updated(), "CB");
    // C now sleeps in its place while A joins at the end, so the list is C, B, A and only B and A
    // are updated.
    c->Sleep(true);
    a->SetEnabled(true);
    Journal().clear();
    Frame();
    EXPECT_EQ(updated(), "BA");
    // Waking differs from re-enabling: C resumes at the place it kept, ahead of B and A, and is
    // not moved to the end.
    c->Sleep(false);
    Journal().clear();
    Frame();
    EXPECT_EQ(updated(), "CBA");
}

// Hooks that interfere with the destruction they are part of: each must still run once, and an
// object created under a dying one must go with it.
TEST_F(HookOrderTest, HooksThatDestroyOrCreateDuringDestructionRunOnce) {
    Recorder* a = MakeRecorder("A");
    // Asks again for the destruction already in progress. If that were not ignored, the hooks
    // would run a second time or the call would recurse without end.
    a->onDestroy = [](Recorder& self) { DestroyImmediate(self.gameObject()); };
    // Adds a child while the parent is being taken down. It has to be caught by the same
    // destruction, or it would outlive its parent.
    a->onDisable = [](Recorder& self) { GameObject::Create("LateChild", self.transform()); };
    Recorder* b = MakeRecorder("B");
    b->onDestroy = [](Recorder& self) { DestroyImmediate(&self); };
    Journal().clear();
    // A is destroyed before any frame has run, which is why its part of the journal has no Start.
    DestroyImmediate(a->gameObject());
    // Destroys the component only. B still starts and runs through the frame before it goes, and
    // its object remains.
    Destroy(b);
    Frame();
    EXPECT_EQ(JoinJournal(), "A.OnDisable A.OnDestroy B.Start B.FixedUpdate B.Update B.LateUpdate B.OnDisable B.OnDestroy");
    EXPECT_EQ(GameObject::Find("LateChild"), nullptr);
    EXPECT_EQ(GameObject::liveCount(), 1u);  // B's object, without its component
}

TEST_F(HookOrderTest, OnDestroyMayDestroyOthersAndHookExceptionsAreLogged) {
    Recorder* a = MakeRecorder("A");
    Recorder* b = MakeRecorder("B");
    // This runs during the end-of-frame destruction caused by destroying A. The request for B must
    // be served in that same round, as the check for zero live objects follows a single Frame.
    a->onDestroy = [&](Recorder&) { Destroy(b->gameObject()); };
    // The exception must not escape Frame: later work, including the destructions at the end of
    // the frame, still has to happen.
    b->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
    LogCapture log;
    Destroy(a->gameObject());
    Frame();
    // The log must name the class and the hook as well as the exception's own text, so that the
    // failing component can be found.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Recorder.Update"));
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_EQ(GameObject::liveCount(), 0u);
}

}  // namespace

namespace {

// Separates the activation tests into their own suite; the set-up is that of EngineTest.
class ActivationTest : public EngineTest {};

TEST_F(ActivationTest, ParentsGateChildrenAndHooksRunParentFirst) {
    // Builds the chain P, C, G with a Recorder on each node, so the journal shows the order in
    // which a switch travels down.
    Recorder* parent = MakeRecorder("P");
    Recorder* child = MakeRecorder("C", parent->transform());
    Recorder* grandchild = MakeRecorder("G", child->transform());
    Journal().clear();

    parent->gameObject()->SetActive(false);
    EXPECT_EQ(JoinJournal(), "P.OnDisable C.OnDisable G.OnDisable");
    // The object's own flag and the effective state differ here: C is still switched on itself,
    // but an inactive ancestor makes it inactive in the hierarchy.
    EXPECT_TRUE(child->gameObject()->activeSelf());
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_FALSE(child->isActiveAndEnabled());
    Journal().clear();

    child->gameObject()->SetActive(false);  // no change in the hierarchy state: no hooks
    // Only P is enabled. C's own flag is now off, and that blocks both C and the G below it
    // although their ancestor is active again.
    parent->gameObject()->SetActive(true);
    EXPECT_EQ(JoinJournal(), "P.OnEnable");
    EXPECT_FALSE(grandchild->gameObject()->activeInHierarchy());
    Journal().clear();

    parent->gameObject()->SetActive(true);  // same value: nothing
    // G's own flag was not touched; it was held back by C alone, so both are enabled, parent
    // before child.
    child->gameObject()->SetActive(true);
    EXPECT_EQ(JoinJournal(), "C.OnEnable G.OnEnable");
}

TEST_F(ActivationTest, ReparentingUnderInactiveParentDisables) {
    auto* inactive = GameObject::Create("Off");
    inactive->SetActive(false);
    Recorder* r = MakeRecorder("R");
    Journal().clear();
    // Moving under an inactive parent changes the effective state, so the hook runs inside
    // SetParent, without a frame in between.
    r->transform()->SetParent(inactive->transform());
    EXPECT_EQ(JoinJournal(), "R.OnDisable");
    // A null parent makes R a root again. The journal was not cleared, so the next check shows
    // both changes.
    r->transform()->SetParent(nullptr);
    EXPECT_EQ(JoinJournal(), "R.OnDisable R.OnEnable");
}

TEST_F(ActivationTest, ChildrenCreatedUnderInactiveParentAwakeOnActivation) {
    auto* root = GameObject::Create("Root");
    root->SetActive(false);
    // The recorder is made under an inactive root, so Awake is postponed; the activation below
    // then runs it at once, without a frame.
    MakeRecorder("C", root->transform());
    EXPECT_EQ(JoinJournal(), "");
    root->SetActive(true);
    EXPECT_EQ(JoinJournal(), "C.Awake C.OnEnable");
}

// Covers handles that do not keep their object alive and turn empty once it is gone.
class WeakRefTest : public EngineTest {};

TEST_F(WeakRefTest, EmptiesWhenObjectIsDestroyed) {
    auto* go = GameObject::Create("A");
    auto* child = GameObject::Create("B", go->transform());
    auto* comp = child->AddComponent<Recorder>("B");
    WeakRef<GameObject> wgo(go), wchild(child);
    WeakRef<Recorder> wcomp(comp);
    // Converts a handle to a derived class into one to its base. It must follow the same component
    // and empty together with it.
    WeakRef<Component> wbase(wcomp);
    // Only the root is named, yet the child and the child's component must go too, so all four
    // handles are expected to empty.
    Destroy(go);
    EXPECT_TRUE(wgo.IsAlive());  // until the end of the frame
    EXPECT_TRUE(go->IsDestroyPending());
    Frame();
    EXPECT_FALSE(wgo);
    EXPECT_FALSE(wchild);
    EXPECT_EQ(wcomp.Get(), nullptr);
    EXPECT_EQ(wbase.Get(), nullptr);
    // Tells a handle whose object has gone from one that was never given an object; both read as
    // empty.
    EXPECT_TRUE(wgo.WasSet());
}

TEST_F(WeakRefTest, EmptiesAtOnceWithDestroyImmediateAndIdsAreNeverReused) {
    auto* a = GameObject::Create("A");
    int32_t idA = a->GetInstanceID();
    WeakRef<GameObject> w(a);
    DestroyImmediate(a);
    EXPECT_FALSE(w);
    auto* b = GameObject::Create("B");
    // B may well be placed in the memory A has just left, so an id must not depend on the address:
    // a repeated one would make a stored id match the wrong object.
    EXPECT_NE(b->GetInstanceID(), idA);
    EXPECT_NE(b->transform()->GetInstanceID(), idA);
    WeakRef<GameObject> none;
    EXPECT_FALSE(none.WasSet());
    EXPECT_EQ(none.Get(), nullptr);
}

TEST_F(WeakRefTest, DelayedDestroyWaitsForScaledTime) {
    auto* a = GameObject::Create("A");
    WeakRef<GameObject> w(a);
    // The delay is 0.1 seconds. Four frames of 0.02 make 0.08, so the object is still there; two
    // more make 0.12 and it is gone. The sum is not tested at exactly 0.10, where float rounding
    // could tip it either way.
    Destroy(a, 0.1f);
    Frames(4, 0.02f);
    EXPECT_TRUE(w);
    Frames(2, 0.02f);
    EXPECT_FALSE(w);
}

class TransformTest : public EngineTest {};

// Compares axis by axis with an absolute tolerance of 0.0001. A failure is reported at the lines
// in here, so loops should add a SCOPED_TRACE to tell the steps apart.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(TransformTest, WorldPlacementFollowsParents) {
    auto* p = GameObject::Create("P")->transform();
    p->SetLocalPosition({10, 0, 0});
    p->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    p->SetLocalScale({2, 2, 1});
    auto* c = GameObject::Create("C", p)->transform();
    c->SetLocalPosition({1, 0, 0});
    // The order is scale, turn, move: (1,0,0) scaled by 2 is (2,0,0), turned by 90 degrees is
    // (0,2,0), and moved by the parent's position is (10,2,0).
    ExpectNear(c->position(), {10, 2, 0});
    ExpectNear(p->InverseTransformPoint(c->position()), {1, 0, 0});
    // Setting the world position solves for the local one: (10,4,0) less (10,0,0) is (0,4,0),
    // turned back is (4,0,0), and divided by 2 is (2,0,0).
    c->SetPosition({10, 4, 0});
    ExpectNear(c->localPosition(), {2, 0, 0});
    // The child has no scale or rotation of its own, so both values come from the parent.
    ExpectNear(c->lossyScale(), {2, 2, 1});
    EXPECT_NEAR(c->eulerAngles().z, 90.0f, 1e-3f);
}

// The conversions up and down a chain, node by node as a call per node
// would make them (an identity node passing values through): the chain's
// answers must be these to the bit, for chains past any room kept for them.
TEST_F(TransformTest, ConversionsAreTheNodeByNodeStepsToTheBit) {
    // Identity nodes must be skipped and not computed: adding zero or multiplying by one can still
    // alter bits, for example -0.0 + 0.0 gives +0.0.
    auto identity = [](const Transform* t) {
        return t->localPosition() == Vector3{} && t->localRotation() == Quaternion::identity() &&
               t->localScale() == Vector3::one();
    };
    // An axis whose scale is close to zero cannot be inverted; it yields 0 instead of an infinity
    // or NaN.
    auto div = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : 0.0f; };
    // Leaf to root: applies this node's scale, rotation and position, then hands the result to the
    // parent. The order of the float operations matters, as regrouping them would change the last
    // bits.
    std::function<Vector3(const Transform*, Vector3)> up = [&](const Transform* t, Vector3 p) -> Vector3 {
        if (!identity(t)) p = t->localPosition() + t->localRotation() * Vector3::Scale(t->localScale(), p);
        return t->parent() ? up(t->parent(), p) : p;
    };
    // The same climb for a direction, which takes scale and rotation but no position.
    std::function<Vector3(const Transform*, Vector3)> upVector = [&](const Transform* t, Vector3 v) -> Vector3 {
        if (!identity(t)) v = t->localRotation() * Vector3::Scale(t->localScale(), v);
        return t->parent() ? upVector(t->parent(), v) : v;
    };
    // Root to leaf: the recursion first brings the point into the parent's space, then undoes this
    // node's position, rotation and scale, the reverse of the way up.
    std::function<Vector3(const Transform*, Vector3)> down = [&](const Transform* t, Vector3 w) -> Vector3 {
        Vector3 local = t->parent() ? down(t->parent(), w) : w;
        if (identity(t)) return local;
        Vector3 v = t->localRotation().inverse() * (local - t->localPosition());
        return {div(v.x, t->localScale().x), div(v.y, t->localScale().y), div(v.z, t->localScale().z)};
    };
    // Compares bytes, which is stricter than ==: +0.0 and -0.0 count as different, while equal NaN
    // bit patterns count as the same.
    auto same = [](Vector3 a, Vector3 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // A fixed seed, so a failing chain can be produced again by running the test once more.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f), angle(-180.0f, 180.0f), scale(0.2f, 3.0f);
    // Covers short chains and lengths on both sides of 32. Each depth builds a new chain, and t
    // ends up as its deepest node.
    for (int depth : {1, 2, 5, 31, 32, 33, 40}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        Transform* t = nullptr;
        for (int i = 0; i < depth; ++i) {
            t = GameObject::Create("N", t)->transform();
            // Nodes repeat in fours: identity, moved, turned, and one with all three changes.
            // Mixing them makes the conversions switch between skipping and computing within a
            // chain.
            switch (i % 4) {
                case 0: break;  // identity
                case 1: t->SetLocalPosition({coord(rng), coord(rng), 0.0f}); break;
                case 2: t->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, angle(rng))); break;
                default:
                    t->SetLocalPosition({coord(rng), coord(rng), coord(rng)});
                    t->SetLocalRotation(Quaternion::Euler(angle(rng), angle(rng), angle(rng)));
                    // The y scale is negative, which mirrors the node. The z scale is zero for i =
                    // 3, 11, 19 and so on, so chains of depth 5 and more meet the division by zero
                    // that div guards; i = 7 gets an ordinary scale.
                    t->SetLocalScale({scale(rng), -scale(rng), i % 8 == 3 ? 0.0f : scale(rng)});
                    break;
            }
        }
        for (int k = 0; k < 20; ++k) {
            const Vector3 p{coord(rng), coord(rng), coord(rng)};
            EXPECT_TRUE(same(t->TransformPoint(p), up(t, p)));
            EXPECT_TRUE(same(t->TransformVector(p), upVector(t, p)));
            EXPECT_TRUE(same(t->InverseTransformPoint(p), down(t, p)));
        }
        // The world position is the local position carried up from the parent on; a root's is its
        // local position unchanged.
        EXPECT_TRUE(same(t->position(), t->parent() ? up(t->parent(), t->localPosition()) : t->localPosition()));
    }
}

TEST_F(TransformTest, SetParentKeepsWorldOrLocalPlacement) {
    auto* p = GameObject::Create("P")->transform();
    p->SetLocalPosition({5, 5, 0});
    auto* a = GameObject::Create("A")->transform();
    a->SetLocalPosition({1, 1, 0});
    auto* b = GameObject::Create("B")->transform();
    b->SetLocalPosition({1, 1, 0});
    // With true the world position is kept, so the local one becomes (1,1,0) less (5,5,0), which
    // is (-4,-4,0). With false the local one is kept and the world position becomes (6,6,0).
    a->SetParent(p, true);
    b->SetParent(p, false);
    ExpectNear(a->position(), {1, 1, 0});
    ExpectNear(a->localPosition(), {-4, -4, 0});
    ExpectNear(b->position(), {6, 6, 0});
    EXPECT_EQ(p->childCount(), 2);
    // The two nodes have left the scene's root list by gaining a parent, so only P is counted.
    EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 1);
}

// World position and rotation are remembered between reads: every change up
// the chain (a grandparent moved or turned, a new parent, a replaced node)
// must show in the next read, as if derived afresh.
TEST_F(TransformTest, RememberedWorldPlacementFollowsEveryChangeUpTheChain) {
    auto* g = GameObject::Create("G")->transform();
    auto* p = GameObject::Create("P", g)->transform();
    auto* c = GameObject::Create("C", p)->transform();
    auto* other = GameObject::Create("O")->transform();
    c->SetLocalPosition({1, 0, 0});
    // Adding a component derived from Transform replaces the object's transform, and this empty
    // class exists to trigger that.
    struct Node : Transform {};
    // One change and what c must read afterwards: world position, z angle in degrees and world
    // scale along x.
    struct Step {
        const char* what;
        std::function<void()> change;
        Vector3 position;
        float angle;
        float scale;  // of x
    };
    // The steps build on each other and cannot be reordered. Moving g to x = 10 puts c at
    // (11,0,0); turning g by 90 degrees puts it at (10,1,0); scaling p by 3 stretches that to
    // (10,3,0). Later c, at (1,5,0) under the new parent, reads (3,15,0) once that parent hangs
    // below p, whose scale is still 3.
    const Step steps[] = {
        {"nothing moved yet", [] {}, {1, 0, 0}, 0, 1},
        {"grandparent moved", [&] { g->SetLocalPosition({10, 0, 0}); }, {11, 0, 0}, 0, 1},
        {"grandparent turned", [&] { g->SetLocalRotation(Quaternion::Euler(0, 0, 90)); }, {10, 1, 0}, 90, 1},
        {"parent scaled", [&] { p->SetLocalScale({3, 3, 1}); }, {10, 3, 0}, 90, 3},
        {"grandparent back to identity", [&] { g->SetLocalPositionAndRotation({}, Quaternion::identity()); }, {3, 0, 0}, 0, 3},
        {"new parent, local kept", [&] { other->SetLocalPosition({0, 5, 0}); c->SetParent(other, false); }, {1, 5, 0}, 0, 1},
        {"new parent's parent", [&] { other->SetParent(p, false); }, {3, 15, 0}, 0, 3},
        {"parent's node replaced", [&] { p = p->gameObject()->AddComponent<Node>(); }, {3, 15, 0}, 0, 3},
        {"old parent moved (not on the chain)", [&] { c->SetParent(g, true); p->SetLocalPosition({-7, 0, 0}); }, {3, 15, 0}, 0, 3},
        {"turned itself", [&] { c->SetLocalEulerAngles({0, 0, 45}); }, {3, 15, 0}, 45, 3},
        {"its parent turned", [&] { g->SetLocalRotation(Quaternion::Euler(0, 0, 90)); }, {-15, 3, 0}, 135, 3},
        {"moved itself (the rotation stays)", [&] { c->SetPosition({1, 2, 0}); }, {1, 2, 0}, 135, 3},
        {"its parent moved", [&] { g->SetLocalPosition({0, 1, 0}); }, {1, 3, 0}, 135, 3},
        {"its parent scaled", [&] { g->SetLocalScale({2, 2, 1}); }, {2, 5, 0}, 135, 6},
    };
    // In the later steps c hangs directly under g. Turning g carries (3,15,0) to (-15,3,0) and the
    // angle from 45 to 135. In the last step c is (1,2,0) away from g at (0,1,0); doubling g's
    // scale makes that (2,4,0), hence (2,5,0), and the scale goes from 3 to 6.
    for (const Step& s : steps) {
        s.change();
        SCOPED_TRACE(s.what);
        // Twice: the second read is the remembered one.
        for (int read = 0; read < 2; ++read) {
            ExpectNear(c->position(), s.position);
            EXPECT_NEAR(c->eulerAngles().z, s.angle, 1e-3f);
            EXPECT_NEAR(c->lossyScale().x, s.scale, 1e-4f);
            // Read at once, the same three values exactly.
            const Transform::WorldPlacement w = c->worldPlacement();
            // The combined read must equal the three single reads, not merely come near them, so
            // callers can use either.
            EXPECT_EQ(w.position, c->position());
            EXPECT_EQ(w.rotation, c->rotation());
            EXPECT_EQ(w.scale, c->lossyScale());
        }
    }
}

// SetPosition and SetRotation remember the world values they lead to. What
// a node then reads must be bit for bit what deriving them afresh gives: a
// twin under the same parent, given the same local values by SetLocal*
// (which remember nothing), derives them. Under identity parents (a unit in
// its world container) and under a moved, turned and scaled one.
TEST_F(TransformTest, SetPositionAndRotationRememberExactlyWhatDerivingGives) {
    // Two containers with identity placement stand above the first pair of nodes, while the second
    // pair has a parent that is moved, turned and unevenly scaled, where rounding shows.
    auto* root = GameObject::Create("Root")->transform();
    auto* container = GameObject::Create("Container", root)->transform();
    auto* turned = GameObject::Create("Turned")->transform();
    turned->SetLocalPosition({3, -1, 0});
    turned->SetLocalRotation(Quaternion::Euler(0, 0, 37));
    turned->SetLocalScale({2, 0.5f, 1});
    // Compares the objects as bytes, so it fits only types without padding, such as these structs
    // of floats. It also tells -0.0 from +0.0.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (Transform* parent : {container, turned}) {
        SCOPED_TRACE(parent->gameObject()->name());
        auto* n = GameObject::Create("N", parent)->transform();
        auto* twin = GameObject::Create("Twin", parent)->transform();
        // Run in order on the same node, so a later step starts from the values remembered by the
        // earlier ones.
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"moved", [&] { n->SetPosition({1.5f, -2.25f, 0.0f}); }},
            {"turned", [&] { n->SetRotation(Quaternion::Euler(0, 0, 71)); }},
            {"moved to signed zeros", [&] { n->SetPosition({-0.0f, 3.0f, -0.0f}); }},
            {"turned and moved", [&] {
                 // The negative zeros here compare equal to zero but differ in their bits. A
                 // remembered value that merely kept the argument could differ from the derived
                 // one by that sign alone.
                 n->SetRotation(Quaternion{-0.0f, 0.0f, 0.38268343f, 0.9238795f});
                 n->SetPosition({-4.0f, 0.125f, 0.0f});
             }},
            {"scaled, then turned", [&] {
                 // The scale is read between the two changes, so that a world scale is already
                 // remembered when the rotation is set.
                 n->SetLocalScale({2, 2, 1});
                 (void)n->lossyScale();
                 n->SetRotation(Quaternion::Euler(0, 0, -90));
             }},
            {"parent moved after the turn", [&] {
                 n->SetRotation(Quaternion::Euler(0, 0, 12));
                 // The parent changes after n has remembered its world values. They must be
                 // dropped, or n would still report where it stood before.
                 parent->SetLocalPosition(parent->localPosition() + Vector3{0.5f, 0, 0});
             }},
            {"moved and turned at once", [&] { n->SetPositionAndRotation({2.5f, 0.75f, 0.0f}, Quaternion::Euler(0, 0, 143)); }},
            {"moved and turned at once to signed zeros",
             [&] { n->SetPositionAndRotation({-0.0f, -1.0f, -0.0f}, Quaternion{-0.0f, 0.0f, -0.0f, 1.0f}); }},
            {"back to identity", [&] {
                 // Takes over the parent's world rotation and position at scale one, which brings
                 // the local placement back to the identity or, under the turned parent, close to
                 // it.
                 n->SetLocalScale(Vector3::one());
                 n->SetRotation(parent->rotation());
                 n->SetPosition(parent->position());
             }},
        };
        (void)n->worldPlacement();  // remembered values before the first change
        for (const auto& [what, change] : steps) {
            SCOPED_TRACE(what);
            change();
            // The twin copies the local values only after the change, so both nodes hold the same
            // local values and differ only in how their world values come about.
            twin->SetLocalPosition(n->localPosition());
            twin->SetLocalRotation(n->localRotation());
            twin->SetLocalScale(n->localScale());
            // The combined read comes first and the single ones after it; both ways must give the
            // derived bits.
            const Transform::WorldPlacement w = n->worldPlacement(), t = twin->worldPlacement();
            EXPECT_TRUE(same(w.position, t.position));
            EXPECT_TRUE(same(w.rotation, t.rotation));
            EXPECT_TRUE(same(w.scale, t.scale));
            EXPECT_TRUE(same(n->position(), twin->position()));
            EXPECT_TRUE(same(n->rotation(), twin->rotation()));
            EXPECT_TRUE(same(n->lossyScale(), twin->lossyScale()));
        }
    }
}

// Moving and turning at once leaves a node bit for bit as turning it and
// then moving it does, under identity parents and under a turned one.
TEST_F(TransformTest, SetPositionAndRotationIsTurnThenMove) {
    auto* container = GameObject::Create("Container")->transform();
    auto* turned = GameObject::Create("Turned")->transform();
    turned->SetLocalPosition({1, 2, 0});
    turned->SetLocalRotation(Quaternion::Euler(0, 0, -25));
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // An ordinary turn, an identity carrying negative zeros, and one with a negative w. Since q
    // and -q are the same rotation, an implementation that flipped signs in just one of the two
    // ways would show up in the bytes.
    const Quaternion turns[] = {Quaternion::Euler(0, 0, 90), Quaternion{-0.0f, 0.0f, -0.0f, 1.0f},
                                Quaternion{0.0f, -0.0f, 0.70710677f, -0.70710677f}};
    for (Transform* parent : {container, turned})
        for (const Quaternion& q : turns) {
            auto* once = GameObject::Create("Once", parent)->transform();
            auto* twice = GameObject::Create("Twice", parent)->transform();
            const Vector3 at{-0.0f, 4.5f, 0.0f};
            once->SetPositionAndRotation(at, q);
            // The order is part of the promise being tested: turn first, then move, compared with
            // the single call above.
            twice->SetRotation(q);
            twice->SetPosition(at);
            EXPECT_TRUE(same(once->localPosition(), twice->localPosition()));
            EXPECT_TRUE(same(once->localRotation(), twice->localRotation()));
            EXPECT_TRUE(same(once->position(), twice->position()));
            EXPECT_TRUE(same(once->rotation(), twice->rotation()));
        }
}

TEST_F(TransformTest, SiblingOrderFindAndCycles) {
    auto* root = GameObject::Create("Root")->transform();
    auto* a = GameObject::Create("A", root)->transform();
    auto* b = GameObject::Create("B", root)->transform();
    auto* c = GameObject::Create("C", root)->transform();
    GameObject::Create("X", b);
    // The children go from A, B, C to C, A, B.
    c->SetSiblingIndex(0);
    EXPECT_EQ(root->GetChild(0), c);
    EXPECT_EQ(a->GetSiblingIndex(), 1);
    // The order is now C, B, A.
    a->SetAsLastSibling();
    EXPECT_EQ(root->GetChild(2), a);
    // An index past the end is clamped to the last place, giving C, A, B.
    b->SetSiblingIndex(99);
    EXPECT_EQ(root->GetChild(2), b);
    // A slash steps down one level at a time; a name without one is looked up among the direct
    // children only.
    EXPECT_EQ(root->Find("B/X")->gameObject()->name(), "X");
    EXPECT_EQ(root->Find("X"), nullptr);  // not a direct child
    EXPECT_EQ(root->Find("B/Y"), nullptr);
    LogCapture log;
    // B is a child of root, so the request is refused: an error is logged and root keeps having no
    // parent. A cycle would make the climb to the root endless.
    root->SetParent(b);  // would make a cycle
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "descendant"));
}

class LookupTest : public EngineTest {};

// Small classes for the lookups: Derived can be found as Base as well, while Other is unrelated to
// both.
struct Base : Component {};
struct Derived : Base {
    int value = 0;
};
struct Other : Component {};

TEST_F(LookupTest, GetAddGetOrAddAndInChildren) {
    auto* root = GameObject::Create("Root");
    auto* child = GameObject::Create("Child", root->transform());
    auto* inactive = GameObject::Create("Off", root->transform());
    inactive->SetActive(false);
    auto* d = child->AddComponent<Derived>();
    auto* o = inactive->AddComponent<Other>();
    EXPECT_EQ(root->GetComponent<Base>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Base>(), d);
    EXPECT_EQ(child->GetComponent<Base>(), d);  // base-class lookup
    // Inactive objects are passed over by default; the argument true includes them.
    EXPECT_EQ(root->GetComponentInChildren<Other>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Other>(true), o);
    // The search upwards begins with the object itself, so its own transform is found before the
    // parent's.
    EXPECT_EQ(child->GetComponentInParent<Transform>(), child->transform());
    EXPECT_EQ(d->GetComponentInParent<Derived>(), d);
    // The only other Other sits on a child, which does not count, so a new one is added here. The
    // second call must return that one, which the count of 1 confirms.
    auto* added = root->GetOrAddComponent<Other>();
    EXPECT_EQ(added, root->GetComponent<Other>());
    auto* again = root->GetOrAddComponent<Other>();
    EXPECT_EQ(root->GetComponents<Other>().size(), 1u);
    EXPECT_EQ(again, root->GetComponent<Other>());
    EXPECT_EQ(root->GetComponentsInChildren<Component>(true).size(), 6u);  // 3 transforms + 3
    EXPECT_EQ(child->components().size(), 2u);
}

// Interfaces reached by a cross cast, a virtual base, and a class whose
// interface part sits at a different offset than its sibling's.
struct Talker {
    virtual ~Talker() = default;
    virtual int Say() const = 0;
};
// Its three doubles come before the Talker part in TalkerB, so the Talker pointer lies at another
// offset than in TalkerA. An offset remembered for one class would be wrong for the other.
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {};
};
// Used as a virtual base, whose position depends on the complete class and can be found only at
// run time. The value 7 lets a test see that a cast pointer really leads here.
struct Shared {
    virtual ~Shared() = default;
    int shared = 7;
};
struct TalkerA : Component, Talker {
    int Say() const override { return 1; }
};
struct TalkerB : Component, Padding, Talker {
    int Say() const override { return 2; }
};
struct VirtualA : Component, virtual Shared {};
struct VirtualB : Component, Padding, virtual Shared {};

TEST_F(LookupTest, RememberedCastsAnswerAsDynamicCastDoes) {
    auto* go = GameObject::Create("Mixed");
    // The positions matter below: 1 and 8 are TalkerA, 2 is TalkerB, 3 is Derived, 4 is Base, 5 is
    // VirtualA and 6 is VirtualB.
    std::vector<Component*> all = {go->transform(),
                                   go->AddComponent<TalkerA>(),
                                   go->AddComponent<TalkerB>(),
                                   go->AddComponent<Derived>(),
                                   go->AddComponent<Base>(),
                                   go->AddComponent<VirtualA>(),
                                   go->AddComponent<VirtualB>(),
                                   go->AddComponent<Other>(),
                                   go->AddComponent<TalkerA>()};
    // Twice over, so the second round answers from what the first remembered.
    for (int round = 0; round < 2; ++round) {
        for (Component* c : all) {
            // Comparing the pointers checks both the answer yes or no and the adjustment to the
            // right part of the object.
            EXPECT_EQ(ComponentCast<Talker>(c), dynamic_cast<Talker*>(c)) << c->typeName();
            EXPECT_EQ(ComponentCast<Base>(c), dynamic_cast<Base*>(c)) << c->typeName();
            EXPECT_EQ(ComponentCast<Derived>(c), dynamic_cast<Derived*>(c)) << c->typeName();
            EXPECT_EQ(ComponentCast<Shared>(c), dynamic_cast<Shared*>(c)) << c->typeName();
            EXPECT_EQ(ComponentCast<Transform>(c), dynamic_cast<Transform*>(c)) << c->typeName();
        }
    }
    // Calls through the cast pointer: a wrong offset would reach something other than TalkerB's
    // Say.
    EXPECT_EQ(ComponentCast<Talker>(all[2])->Say(), 2);
    EXPECT_EQ(ComponentCast<Shared>(all[6])->shared, 7);
    EXPECT_EQ(ComponentCast<Talker>(nullptr), nullptr);
    // Lookups go through the same casts: the first of each kind, in order.
    EXPECT_EQ(go->GetComponent<Talker>(), dynamic_cast<Talker*>(all[1]));
    // The two TalkerA and the TalkerB. For Base the two are Derived and Base itself, Derived
    // coming first because it was added first.
    EXPECT_EQ(go->GetComponents<Talker>().size(), 3u);
    EXPECT_EQ(go->GetComponent<Base>(), all[3]);
    EXPECT_EQ(go->GetComponents<Base>().size(), 2u);
    EXPECT_EQ(go->GetComponent<Shared>(), dynamic_cast<Shared*>(all[5]));
    EXPECT_EQ(go->GetComponents<Shared>().size(), 2u);
}

// More classes than the remembered casts keep: a talker in every third.
template <int N>
struct ManyTalker : Component, Talker {
    // Returns the class's own number, so a pointer answered for another class is noticed.
    int Say() const override { return N; }
};
template <int N>
struct ManyQuiet : Component {};
// The comma fold runs from left to right, so element i of the result is the component of class
// number i. The casts to Component* give both branches of the choice a common type.
template <int... N>
std::vector<Component*> AddMany(GameObject* go, std::integer_sequence<int, N...>) {
    std::vector<Component*> out;
    ((out.push_back(N % 3 == 0 ? static_cast<Component*>(go->AddComponent<ManyTalker<N>>())
                               : static_cast<Component*>(go->AddComponent<ManyQuiet<N>>()))),
     ...);
    return out;
}

TEST_F(LookupTest, CastsOfMoreClassesThanAreRememberedStillAnswerAsDynamicCastDoes) {
    auto* go = GameObject::Create("Crowd");
    const std::vector<Component*> all = AddMany(go, std::make_integer_sequence<int, 300>{});
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < all.size(); ++i) {
            Talker* t = ComponentCast<Talker>(all[i]);
            // Stops at the first mismatch, since the pointer is used just below.
            ASSERT_EQ(t, dynamic_cast<Talker*>(all[i])) << i;
            if (t) {
                EXPECT_EQ(t->Say(), static_cast<int>(i));
            }
        }
    }
    // The multiples of 3 from 0 to 297 make 100 talkers among the 300 classes.
    EXPECT_EQ(go->GetComponents<Talker>().size(), 100u);
}

TEST_F(LookupTest, FindByNameAndPathAmongActiveObjects) {
    auto* ui = GameObject::Create("UI");
    auto* page = GameObject::Create("Page", ui->transform());
    auto* button = GameObject::Create("Button", page->transform());
    auto* hidden = GameObject::Create("Hidden", ui->transform());
    hidden->SetActive(false);
    struct Case {
        const char* query;
        GameObject* expected;
    } cases[] = {
        {"Button", button}, {"UI/Page/Button", button}, {"/UI/Page", page},
        {"Page/Button", button}, {"Hidden", nullptr}, {"UI/Hidden", nullptr},
        {"Nope", nullptr}, {"", nullptr}, {"/Page", nullptr},
    };
    // A plain name matches at any depth, and a path may begin below a root, as "Page/Button" does.
    // A leading slash ties the path to a root, so "/Page" finds nothing because Page lies under
    // UI. Inactive objects are not found by name or by path.
    for (const Case& c : cases) EXPECT_EQ(GameObject::Find(c.query), c.expected) << c.query;
    button->SetTag("Player");
    EXPECT_EQ(GameObject::FindWithTag("Player"), button);
    EXPECT_EQ(GameObject::FindObjectOfType<Transform>(), ui->transform());
}

TEST_F(LookupTest, ReplacingTheTransformKeepsHierarchyAndPlacement) {
    struct RectNode : Transform {
        Vector2 size{100, 50};
        // Count the notifications, so the test can tell the replacement itself from later changes.
        int childChanges = 0, parentChanges = 0;
        void OnChildrenChanged() override { ++childChanges; }
        void OnParentChanged() override { ++parentChanges; }
    };
    auto* parent = GameObject::Create("P");
    auto* go = GameObject::Create("G", parent->transform());
    auto* kid = GameObject::Create("K", go->transform());
    go->transform()->SetLocalPosition({3, 4, 0});
    // The new node takes over the old one's parent, child, place among its siblings and local
    // placement. Pointers to the old transform must not be used afterwards, so the test reads
    // go->transform() again.
    auto* rect = go->AddComponent<RectNode>();
    EXPECT_EQ(go->transform(), rect);
    EXPECT_EQ(go->GetComponent<RectNode>(), rect);
    EXPECT_EQ(rect->parent(), parent->transform());
    EXPECT_EQ(parent->transform()->GetChild(0), rect);
    EXPECT_EQ(kid->transform()->parent(), rect);
    ExpectNear(rect->localPosition(), {3, 4, 0});
    // The old transform has been removed, not kept beside the new one.
    EXPECT_EQ(go->components().size(), 1u);
    auto* k2 = GameObject::Create("K2", rect);
    k2->transform()->SetAsFirstSibling();
    DestroyImmediate(kid);
    EXPECT_EQ(rect->childCount(), 1);
    // K2 was created, K2 was moved to the front, and K was destroyed. Handing K over during the
    // replacement is not counted.
    EXPECT_EQ(rect->childChanges, 3);  // added, reordered, removed
    rect->SetParent(nullptr);
    // Only the explicit move to the root counts; taking over the parent during the replacement
    // does not.
    EXPECT_EQ(rect->parentChanges, 1);
}

class InstantiateTest : public EngineTest {};

struct Counter : Component {
    int count = 0;
    WeakRef<GameObject> clonedFrom;
    // Runs on the copy and receives the source component, which lets the test see which object the
    // copy was made from.
    void OnCloned(const Component& original) override { clonedFrom = original.gameObject(); }
};

TEST_F(InstantiateTest, CopyIsAFreshIndependentTree) {
    auto* src = GameObject::Create("Src");
    src->SetLayer(5);
    src->transform()->SetLocalPosition({1, 2, 0});
    src->AddComponent<Counter>()->count = 7;
    auto* kid = GameObject::Create("Kid", src->transform());
    kid->AddComponent<Recorder>("K");
    // The recorder was already awake when its object is switched off, yet its copy must stay
    // silent, because the inactive flag is copied as well.
    kid->SetActive(false);
    auto* awake = GameObject::Create("Awake", src->transform());
    awake->AddComponent<Recorder>("W");
    Journal().clear();

    GameObject* copy = GameObject::Instantiate(*src);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, src);
    EXPECT_EQ(copy->name(), "Src");
    EXPECT_EQ(copy->layer(), 5);
    ExpectNear(copy->transform()->position(), {1, 2, 0});
    auto* cc = copy->GetComponent<Counter>();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->count, 7);
    EXPECT_EQ(cc->clonedFrom.Get(), src);
    // Writing to the copy must leave the source at 7, which shows that the two share no state.
    cc->count = 1;
    EXPECT_EQ(src->GetComponent<Counter>()->count, 7);
    ASSERT_EQ(copy->transform()->childCount(), 2);
    GameObject* copyKid = copy->transform()->GetChild(0)->gameObject();
    EXPECT_NE(copyKid, kid);
    EXPECT_FALSE(copyKid->activeSelf());
    EXPECT_TRUE(copy->transform()->GetChild(1)->gameObject()->activeInHierarchy());
    // Hooks run once the copy is complete; the inactive child's copy runs none.
    EXPECT_EQ(JoinJournal(), "W.Awake W.OnEnable");
    // A component's name is that of its object and is read on demand, so renaming the object shows
    // at once.
    copy->SetName("Renamed");
    EXPECT_EQ(cc->name(), "Renamed");

    auto* parent = GameObject::Create("Parent");
    parent->transform()->SetLocalPosition({10, 0, 0});
    GameObject* under = GameObject::Instantiate(*src, parent->transform());
    // With a parent given, the local placement is copied, so under a parent at x = 10 the copy
    // keeps (1,2,0) locally instead of keeping the source's world position.
    ExpectNear(under->transform()->localPosition(), {1, 2, 0});
    // Here the position and rotation passed in replace those of the source.
    GameObject* placed = GameObject::Instantiate(*src, Vector3{4, 4, 0}, Quaternion::identity());
    ExpectNear(placed->transform()->position(), {4, 4, 0});
}

TEST_F(InstantiateTest, NamedComponentTypes) {
    // Ties the class to a string, by which the registry can then create it; typeName answers with
    // the same string.
    RegisterComponentType<Counter>("Counter");
    auto* go = GameObject::Create("G");
    Component* c = ComponentRegistry::AddTo(*go, "Counter");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(go->GetComponent<Counter>(), c);
    EXPECT_EQ(c->typeName(), "Counter");
    // An unknown name is answered with null, so callers have to check the result before using it.
    EXPECT_EQ(ComponentRegistry::AddTo(*go, "Missing"), nullptr);
}

}  // namespace
