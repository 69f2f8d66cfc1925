/*
 * Drives the 2D collider components through a real engine tick and checks what gameplay code would
 * see: query results, trigger messages and fields read from templates. A test builds objects,
 * changes a transform, layer or enabled state, then either queries directly, calls SyncTransforms
 * or runs a frame. Recorder and UpdateMarker components write to one shared log, and comparing
 * that whole list pins down the order, the receivers and the absence of extra messages. The
 * fixture resets the engine around each test, because objects, the physics world and the log are
 * all global state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Layers.h"

using namespace engine;

namespace {

// One list for all receivers, so the order between different objects can be checked. Tests compare
// it whole, which makes a missing, extra or swapped message fail. Clear it before the phase under
// test.
std::vector<std::string> g_log;

// Records every trigger message it gets, and can act on the first one.
class Recorder : public Component, public ITriggerReceiver2D {
public:
    // Optional, and called on every enter message for as long as it is set. A callback meant for
    // one particular collider has to check its argument itself.
    std::function<void(Collider2D*)> onEnter;
    void OnTriggerEnter2D(Collider2D* other) override {
        // Logged before onEnter runs, so the entry exists even when the callback destroys an
        // object, and it stands ahead of any exit messages that destruction causes.
        g_log.push_back(gameObject()->name() + " enter " + other->gameObject()->name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit2D(Collider2D* other) override {
        g_log.push_back(gameObject()->name() + " exit " + other->gameObject()->name());
    }
    // Logged too, so a stay message sent to a collider that did not ask for one breaks the exact
    // comparisons in the other tests.
    void OnTriggerStay2D(Collider2D* other) override {
        g_log.push_back(gameObject()->name() + " stay " + other->gameObject()->name());
    }
};

// Puts Update into the same log as the trigger messages, which is what lets a test prove that the
// physics step ran first.
class UpdateMarker : public Component {
public:
    void Update() override { g_log.push_back("update"); }
};

class Collider2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Install has to follow the reset, since it sets physics up on the freshly cleared engine.
        // The resting test repeats this same sequence for each of its cases.
        engine::ResetForTests();
        g_log.clear();
        Physics2D::Install();
    }
    void TearDown() override {
        engine::ResetForTests();
        // Cleared after the reset, so that anything objects might log while being torn down is
        // dropped as well.
        g_log.clear();
    }
    // Builds an object holding a Recorder and one collider of type C, and returns the collider.
    // Position and layer are set before the collider is added, so it starts out in its final
    // place. Creation order matters to callers: the expected message order and the tie-break
    // between equal distances both follow it.
    template <class C>
    C* Make(const std::string& name, Vector2 pos, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition({pos.x, pos.y, 0});
        go->SetLayer(layer);
        go->AddComponent<Recorder>();
        return go->AddComponent<C>();
    }
    // Advances by exactly one fixed step's length, so a call gives one physics step followed by
    // one Update. Expected logs count on this: a stay message, for instance, appears once per
    // call.
    void Frame() { Engine::Tick(Time::fixedDeltaTime()); }
};

}  // namespace

TEST_F(Collider2DTest, CollidersFollowTheirObjectsWorldTransformAndLayer) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 1});
    GameObject* child = GameObject::Create("child", parent->transform());
    child->transform()->SetLocalPosition({1, 0, 0});
    auto* box = child->AddComponent<BoxCollider2D>();
    box->SetSize({1, 1});
    box->SetOffset({0.5f, 0});
    // World: centre at 10 + 2 * (1 + 0.5) = 13, two units wide.
    EXPECT_TRUE(box->OverlapPoint({13.9f, 0.9f}));
    // The box spans x from 12 to 14, so 11.9 lies just outside its left edge. If the parent's
    // scale were not applied to the offset, the centre would be off and one of these two checks
    // would fail.
    EXPECT_FALSE(box->OverlapPoint({11.9f, 0}));
    // A quarter turn about the parent at (10, 0) swings the centre from (13, 0) to (10, 3), so the
    // box now covers x 9 to 11 and y 2 to 4. No sync is called before the next two checks: the
    // collider's own queries must pick up the new pose by themselves.
    parent->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
    EXPECT_TRUE(box->OverlapPoint({10, 3.9f})) << "rotated with the parent";
    Vector2 cp = box->ClosestPoint({10, 10});
    EXPECT_NEAR(cp.y, 4.0f, 1e-4f);

    int unit = LayerMask::NameToLayer("Unit");
    child->SetLayer(unit);
    Physics2D::SyncTransforms();
    std::vector<Collider2D*> found;
    // The circle is centred on the box, so only the layer mask decides between this result and the
    // empty one below.
    EXPECT_EQ(Physics2D::OverlapCircle({10, 3}, 0.5f, ContactFilter2D::Layers(LayerMask::GetMask({"Unit"})), found), 1);
    EXPECT_EQ(Physics2D::OverlapCircle({10, 3}, 0.5f, ContactFilter2D::Layers(LayerMask::GetMask({"Bullet"})), found),
              0);
    EXPECT_EQ(Physics2D::OverlapPoint({10, 3}, LayerMask::GetMask({"Unit"})), box);
}

// The sync passes only the position on while nothing on the chain turned or
// scaled. After each change below (moves, turns, scales and re-parenting, of
// the node and its ancestors, alone and together) the collider's bounds must
// be those of a box posed afresh from the transform's world values.
TEST_F(Collider2DTest, SyncFollowsEveryKindOfChainChange) {
    GameObject* top = GameObject::Create("top");
    GameObject* mid = GameObject::Create("mid", top->transform());
    GameObject* other = GameObject::Create("other");
    // The second parent is already turned and unevenly scaled, so re-parenting with local values
    // kept changes the child's angle and scale as well as its position.
    other->transform()->SetRotation(Quaternion::Euler(0, 0, 30));
    other->transform()->SetLocalScale({0.5f, 1.5f, 1});
    GameObject* child = GameObject::Create("child", mid->transform());
    auto* box = child->AddComponent<BoxCollider2D>();
    box->SetSize({1, 2});
    box->SetOffset({0.5f, 0.25f});  // the box turns with its owner
    Transform* t = child->transform();
    // The changes build on one another, so their order matters. For example, after the 45 degree
    // turn of mid, the local position (2, 0) puts the child at about (-1.59, 2.41), with top at
    // (-3, 1). Scaling top by (2, 3) then carries it to about (-0.17, 5.24), although the child
    // itself was not touched.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"child moves", [&] { t->SetPosition({1, 2, 0}); }},
        {"top moves", [&] { top->transform()->SetPosition({-3, 1, 0}); }},
        {"mid turns", [&] { mid->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 45)); }},
        {"child moves after the turn", [&] { t->SetLocalPosition({2, 0, 0}); }},
        {"top scales", [&] { top->transform()->SetLocalScale({2, 3, 1}); }},
        {"child moves and turns", [&] {
             t->SetPosition({4, 4, 0});
             t->SetRotation(Quaternion::Euler(0, 0, 100));
         }},
        {"nothing", [] {}},
        {"child moves back", [&] { t->SetPosition({1, 2, 0}); }},
        {"re-parented, local values kept", [&] { t->SetParent(other->transform(), false); }},
        {"moves under the new parent", [&] { t->SetLocalPosition({0, 1, 0}); }},
        {"new parent turns", [&] { other->transform()->SetRotation(Quaternion::Euler(0, 0, -60)); }},
        {"to the root", [&] { t->SetParent(nullptr, false); }},
        {"moves as a root", [&] { t->SetPosition({7, -2, 0}); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        Physics2D::SyncTransforms();
        // A new world for each change keeps the expected box free of any earlier pose, so an error
        // that piles up over several syncs in the engine's world still shows.
        PhysicsWorld2D fresh;
        ColliderDesc2D d;
        d.shape = ShapeDef2D::Box({1, 2}, {0.5f, 0.25f});
        const Vector3 p = t->position(), s = t->lossyScale();
        d.pose = {{p.x, p.y}, PhysicsWorld2D::AngleAboutZ(t->rotation()), {s.x, s.y}};
        const Aabb2D want = fresh.Bounds(fresh.Create(d));
        // Read straight from the world by id, because a query on the collider could bring the pose
        // up to date and hide a change that the sync missed.
        const Aabb2D got = Physics2D::world().Bounds(box->colliderId());
        EXPECT_FLOAT_EQ(got.min.x, want.min.x);
        EXPECT_FLOAT_EQ(got.min.y, want.min.y);
        EXPECT_FLOAT_EQ(got.max.x, want.max.x);
        EXPECT_FLOAT_EQ(got.max.y, want.max.y);
    }
}

// One sync gathers the plain moves and hands them over together, before any
// layer change or turn reaches the world: every collider still ends where its
// object is, on its object's layer, whatever the mix.
TEST_F(Collider2DTest, OneSyncOfMovesLayerChangesAndTurnsPlacesEveryCollider) {
    const int unit = LayerMask::NameToLayer("Unit");
    std::vector<CircleCollider2D*> circles;
    // All the circles start stacked at the origin and are synced there, so the next sync has a
    // real move to make for each one.
    for (int i = 0; i < 22; ++i) circles.push_back(Make<CircleCollider2D>("c" + std::to_string(i), {0, 0}, unit));
    Physics2D::SyncTransforms();
    for (int i = 0; i < 22; ++i) {
        GameObject* go = circles[static_cast<size_t>(i)]->gameObject();
        // Steps of 3 keep the circles apart, so a point query at one centre can find no neighbour.
        // The two remainders mix the kinds of change: 0 only moves, 1 also changes layer, 2 also
        // turns, and 10 is the one index that does all three.
        go->transform()->SetPosition({static_cast<float>(3 * i), 5, 0});
        if (i % 3 == 1) go->SetLayer(0);
        if (i % 4 == 2) go->transform()->SetRotation(Quaternion::Euler(0, 0, 10.0f * static_cast<float>(i)));
    }
    Physics2D::SyncTransforms();
    for (int i = 0; i < 22; ++i) {
        SCOPED_TRACE(i);
        const Vector2 at{static_cast<float>(3 * i), 5};
        // The mask holds only the layer the circle should be on now, so a circle in the right
        // place but still on its old layer is not found.
        const uint32_t mask = 1u << (i % 3 == 1 ? 0 : unit);
        EXPECT_EQ(Physics2D::OverlapPoint(at, mask), circles[static_cast<size_t>(i)]);
        EXPECT_EQ(Physics2D::OverlapPoint({0, 0}, mask), nullptr) << "left its old place";
    }
}

// Colliders left still for a while rest (the sync stops looking at them),
// yet every change that can move them, of their own transform, of any node
// up their chain, of the chain itself or of their layer, reaches the world at
// the next step, however long they rested. The cell and the unit below both
// rest, touching, before each change.
TEST_F(Collider2DTest, RestingCollidersWakeOnEveryChangeOfTheirChainOrLayer) {
    // Handles that a case's change function works on. They are filled in again for each case,
    // because the reset at the top of the loop ends the previous scene.
    struct Scene {
        Transform *board, *holder, *unit, *far;
        CircleCollider2D *cell, *unitCollider;
    };
    const int ignored = LayerMask::NameToLayer("MonsterDead");
    const std::vector<std::string> exits = {"cell exit unit", "unit exit cell"};
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        std::vector<std::string> want;
        // Cases that leave out the last two values expect the cell to stay at the origin and the
        // pair to meet again.
        Vector2 cellAt{0, 0};  // where the cell is found after the change
        bool meetsAgain = true;  // once the unit is put back on the cell
    };
    // The unit starts at x = 1.6 - 1 = 0.6. Turning the holder by 180 degrees puts it at 1.6 + 1 =
    // 2.6, and re-parenting it with its local -1 kept puts it at 10 - 1 = 9, both out of reach.
    // When the board moves, cell and unit keep their 0.6 gap, so no message is due. Disabling the
    // unit's collider is told to the cell alone.
    const std::vector<Case> cases = {
        {"nothing", [](Scene&) {}, {}},
        {"the unit moves away", [](Scene& s) { s.unit->SetPosition({5, 0, 0}); }, exits},
        {"its parent moves away", [](Scene& s) { s.holder->SetLocalPosition({5, 0, 0}); }, exits},
        {"its parent turns it away", [](Scene& s) { s.holder->SetLocalRotation(Quaternion::Euler(0, 0, 180)); },
         exits},
        {"it shrinks", [](Scene& s) { s.unit->SetLocalScale({0.1f, 0.1f, 1}); }, exits},
        {"the board carries both", [](Scene& s) { s.board->SetPosition({3, 0, 0}); }, {}, {3, 0}},
        {"re-parented to a far node", [](Scene& s) { s.unit->SetParent(s.far, false); }, exits},
        {"its parent re-parented to a far node", [](Scene& s) { s.holder->SetParent(s.far, false); }, exits},
        {"the far node adopts the board", [](Scene& s) { s.board->SetParent(s.far, false); }, {}, {10, 0}},
        {"to an ignored layer", [&](Scene& s) { s.unit->gameObject()->SetLayer(ignored); }, exits, {0, 0}, false},
        {"disabled", [](Scene& s) { s.unitCollider->SetEnabled(false); }, {"cell exit unit"}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ResetForTests();
        g_log.clear();
        Physics2D::Install();
        // Set again for each case, after Install, since the reset comes before it. The cell is on
        // layer 0, so moving the unit to the ignored layer must end the contact.
        Physics2D::IgnoreLayerCollision(0, ignored);
        Scene s;
        s.board = GameObject::Create("board")->transform();
        s.far = GameObject::Create("far")->transform();
        s.far->SetPosition({10, 0, 0});
        GameObject* cell = GameObject::Create("cell", s.board);
        cell->AddComponent<Recorder>();
        s.cell = cell->AddComponent<CircleCollider2D>();
        s.cell->SetTrigger(true);
        s.holder = GameObject::Create("holder", s.board)->transform();
        s.holder->SetLocalPosition({1.6f, 0, 0});
        GameObject* unit = GameObject::Create("unit", s.holder);
        unit->transform()->SetLocalPosition({-1.0f, 0, 0});  // at 0.6, touching the cell
        unit->AddComponent<Recorder>();
        s.unitCollider = unit->AddComponent<CircleCollider2D>();
        s.unit = unit->transform();
        // Frames with no movement let both colliders come to rest before the change. The log must
        // hold just the first pair of enters, however many frames pass.
        for (int i = 0; i < 12; ++i) Frame();
        EXPECT_EQ(g_log, (std::vector<std::string>{"cell enter unit", "unit enter cell"}));
        g_log.clear();
        c.change(s);
        // More than one frame, so that a message repeated on a later step would also show up.
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(g_log, c.want);
        // Mask 1u is layer 0 alone. The unit's centre is at least 0.6 from this point, too far for
        // it to cover the point, so only the cell can be the answer.
        EXPECT_EQ(Physics2D::OverlapPoint(c.cellAt, 1u), s.cell) << "the cell where its transform puts it";
        // And back at rest: a later move of the unit still counts.
        g_log.clear();
        for (int i = 0; i < 12; ++i) Frame();
        // Puts the unit 0.3 above the cell, well inside its reach even at a tenth of its size.
        s.unit->SetPosition({s.cell->transform()->position().x, 0.3f, 0});
        Frame();
        const std::vector<std::string> enters = {"cell enter unit", "unit enter cell"};
        // Enters are due only if the change had parted the pair and they may still touch. Where
        // the contact never ended, the unit just moves within it and nothing is logged; on an
        // ignored layer or with its collider disabled it cannot start one.
        EXPECT_EQ(g_log, !c.want.empty() && c.meetsAgain ? enters : std::vector<std::string>());
    }
}

TEST_F(Collider2DTest, TouchQueryPicksTheNearestUnitByClosestPoint) {
    int unit = LayerMask::NameToLayer("Unit");
    auto* a = Make<CapsuleCollider2D>("a", {0.6f, 0}, unit);
    auto* b = Make<CircleCollider2D>("b", {-0.5f, 0}, unit);
    // This trigger and the layer 0 circle below both cover the pointer at distance 0, so either
    // would win if the filter let it through.
    auto* trig = Make<CircleCollider2D>("trigger", {0, 0}, unit);
    trig->SetTrigger(true);
    auto* other = Make<CircleCollider2D>("other layer", {0, 0}, 0);
    a->SetSize({0.4f, 1.0f});  // closest point 0.4 from the pointer
    b->SetRadius(0.2f);        // closest point 0.3 from the pointer
    ContactFilter2D filter = ContactFilter2D::Layers(LayerMask::GetMask({"Unit"}), false);
    EXPECT_EQ(Physics2D::NearestOverlapping({0, 0}, 0.5f, filter), b);
    // Two at exactly the same distance: the first of equals wins.
    auto* left = Make<CircleCollider2D>("left", {-4.75f, 4}, unit);
    // The edges are at -4.75 + 0.25 = -4.5 and -3.25 - 0.25 = -3.5, each 0.5 from the pointer.
    // These values are exact in binary floating point, so this is a true tie and not one decided
    // by rounding.
    auto* right = Make<CircleCollider2D>("right", {-3.25f, 4}, unit);
    left->SetRadius(0.25f);
    right->SetRadius(0.25f);
    EXPECT_EQ(Physics2D::NearestOverlapping({-4, 4}, 0.6f, filter), left);
    EXPECT_EQ(Physics2D::NearestOverlapping({5, 5}, 0.5f, filter), nullptr);
    (void)other;
}

TEST_F(Collider2DTest, TriggerMessagesArriveAfterTheFixedStepAndBeforeUpdate) {
    // Created before the colliders, yet its entry must come last: the order comes from the phases
    // of the frame, not from the age of the objects.
    GameObject::Create("marker")->AddComponent<UpdateMarker>();
    auto* bullet = Make<CircleCollider2D>("bullet", {5, 0});
    bullet->SetTrigger(true);
    Make<CapsuleCollider2D>("unitA", {0, 0});
    Make<CapsuleCollider2D>("unitB", {0, 0.3f});
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"update"}));
    g_log.clear();
    bullet->transform()->SetPosition({0.2f, 0, 0});
    Frame();
    // Messages go pair by pair, with both sides of one contact told before the next pair begins.
    // The bullet is first in each pair, and the units follow in the order they were made.
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet enter unitA", "unitA enter bullet", "bullet enter unitB",
                                               "unitB enter bullet", "update"}));
    g_log.clear();
    bullet->transform()->SetPosition({5, 0, 0});
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet exit unitA", "unitA exit bullet", "bullet exit unitB",
                                               "unitB exit bullet", "update"}));
}

TEST_F(Collider2DTest, BulletDestroyedInItsOwnCallback) {
    auto* bullet = Make<CircleCollider2D>("bullet", {0, 0});
    bullet->SetTrigger(true);
    Make<CircleCollider2D>("unitA", {0.5f, 0});
    Make<CircleCollider2D>("unitB", {-0.5f, 0});
    bullet->GetComponent<Recorder>()->onEnter = [&](Collider2D*) { DestroyImmediate(bullet->gameObject()); };
    Frame();
    // Destroying the bullet drops the messages still waiting: unitA's half of the first pair and
    // the whole pair with unitB.
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet enter unitA"}))
        << "the units had not been told of the bullet yet, so they hear nothing of its end";
}

TEST_F(Collider2DTest, DestroyingAnotherColliderInsideACallback) {
    auto* bullet = Make<CircleCollider2D>("bullet", {0, 0});
    bullet->SetTrigger(true);
    auto* a = Make<CircleCollider2D>("unitA", {0.5f, 0});
    Make<CircleCollider2D>("unitB", {-0.5f, 0});
    // The first hit kills unit A at once (a lethal hit).
    bullet->GetComponent<Recorder>()->onEnter = [&](Collider2D* other) {
        if (other == a) DestroyImmediate(a->gameObject());
    };
    Frame();
    // The exit arrives during the callback, before the pair with unitB is handled. unitA gets
    // neither message because it is gone by the time its turn comes, while the unrelated pair
    // still gets both of its enters.
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet enter unitA", "bullet exit unitA", "bullet enter unitB",
                                               "unitB enter bullet"}));
    g_log.clear();
    Frame();
    // The exit was already sent inside the callback, so the next step must not report it a second
    // time.
    EXPECT_TRUE(g_log.empty());
}

TEST_F(Collider2DTest, DeactivationEndsContactsAtOnceAndReactivationEntersAgain) {
    auto* bullet = Make<CircleCollider2D>("bullet", {0, 0});
    bullet->SetTrigger(true);
    auto* a = Make<CircleCollider2D>("unitA", {0.5f, 0});
    Frame();
    g_log.clear();
    a->gameObject()->SetActive(false);
    // Checked without running a frame: the exit is sent from within SetActive. Only the side that
    // stays active is told.
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet exit unitA"}));
    g_log.clear();
    Frame();
    EXPECT_TRUE(g_log.empty());
    a->gameObject()->SetActive(true);
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet enter unitA", "unitA enter bullet"}));
    g_log.clear();
    // Destroy at the end of the frame: the exit comes then.
    Destroy(a->gameObject());
    EXPECT_TRUE(g_log.empty());
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet exit unitA"}));
    // A disabled receiver hears nothing.
    g_log.clear();
    auto* c = Make<CircleCollider2D>("unitC", {0.5f, 0});
    // Only the receiver is disabled and its collider stays on, so the contact still starts and the
    // bullet hears of it.
    c->GetComponent<Recorder>()->SetEnabled(false);
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet enter unitC"}));
}

TEST_F(Collider2DTest, CapsuleGrowsWithItsSizeAndStayMessagesAreOptIn) {
    auto* bullet = Make<CircleCollider2D>("bullet", {0, 0.8f});
    bullet->SetTrigger(true);
    bullet->SetRadius(0.1f);
    auto* tower = Make<CapsuleCollider2D>("tower", {0, 0});
    tower->SetSize({0.5f, 1.0f});
    Frame();
    // The bullet reaches down to 0.8 - 0.1 = 0.7 and the tower only up to 0.5, so they do not
    // touch yet.
    EXPECT_TRUE(g_log.empty());
    // One more body layer: taller, and its centre raised by half the growth.
    tower->SetSize({0.5f, 1.0f + 0.4f});
    // With height 1.4 and centre 0.2 the tower spans -0.5 to 0.9: the foot stays where it was and
    // the top now passes the bullet's lower edge at 0.7.
    tower->SetOffset({0, 0.2f});
    bullet->SetReportStay(true);
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet enter tower", "tower enter bullet"}));
    g_log.clear();
    Frame();
    // The step that starts the contact sends enter only, and stay follows from the next one. The
    // tower did not opt in, so it gets none.
    EXPECT_EQ(g_log, (std::vector<std::string>{"bullet stay tower"}));
}

// A monster that dies moves to the dead layer, which bullets ignore; bullets
// never hit bullets. Both are told at the next fixed step, before update.
TEST_F(Collider2DTest, LayerChangesAndIgnoredLayersTakeEffectAtTheNextStep) {
    const int bulletLayer = LayerMask::NameToLayer("Bullet");
    const int monsterLayer = LayerMask::NameToLayer("Monster");
    const int deadLayer = LayerMask::NameToLayer("MonsterDead");
    Physics2D::IgnoreLayerCollision(bulletLayer, bulletLayer);
    Physics2D::IgnoreLayerCollision(bulletLayer, deadLayer);
    // Asked with the layers swapped, since ignoring a pair has to hold in both directions.
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(deadLayer, bulletLayer));
    GameObject::Create("marker")->AddComponent<UpdateMarker>();
    auto* b1 = Make<CircleCollider2D>("b1", {0, 0}, bulletLayer);
    b1->SetTrigger(true);
    auto* b2 = Make<CircleCollider2D>("b2", {0.3f, 0}, bulletLayer);
    b2->SetTrigger(true);
    auto* monster = Make<CircleCollider2D>("monster", {0.6f, 0}, monsterLayer);
    Frame();
    // b1 and b2 are only 0.3 apart, closer than b1 and the monster at 0.6, so their silence comes
    // from the ignored layer pair and not from distance.
    EXPECT_EQ(g_log, (std::vector<std::string>{"b1 enter monster", "monster enter b1", "b2 enter monster",
                                               "monster enter b2", "update"}));
    g_log.clear();
    monster->gameObject()->SetLayer(deadLayer);
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b1 exit monster", "monster exit b1", "b2 exit monster",
                                               "monster exit b2", "update"}));
    g_log.clear();
    // Revived, and bullets allowed to meet: all three pairs start.
    monster->gameObject()->SetLayer(monsterLayer);
    // Passing false allows the pair again. The bullets have not moved, so their contact must start
    // from the rule change alone.
    Physics2D::IgnoreLayerCollision(bulletLayer, bulletLayer, false);
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b1 enter b2", "b2 enter b1", "b1 enter monster", "monster enter b1",
                                               "b2 enter monster", "monster enter b2", "update"}));
}

TEST_F(Collider2DTest, WalkerCastSeesQueuedUnitsAheadSortedAndLimited) {
    int move = LayerMask::NameToLayer("UnitMove");
    auto* walker = Make<CircleCollider2D>("walker", {0, 0}, move);
    walker->SetRadius(0.3f);
    std::vector<CircleCollider2D*> ahead;
    for (int i = 0; i < 12; ++i) {
        // Made from the farthest, m0 at 4.9, to the nearest, m11 at 0.5, so results left in
        // creation order would come out backwards and fail.
        auto* c = Make<CircleCollider2D>("m" + std::to_string(i), {0.5f + 0.4f * static_cast<float>(11 - i), 0}, move);
        c->SetRadius(0.3f);
        ahead.push_back(c);
    }
    std::vector<RaycastHit2D> hits;
    ContactFilter2D filter = ContactFilter2D::Layers(LayerMask::MaskOf(move));
    // All twelve are within reach, the farthest being 4.9 - 0.6 = 4.3 away, so the limit of 10 is
    // what cuts the list, and it must drop the two farthest. The walker shares their layer but
    // must not appear among its own hits.
    ASSERT_EQ(walker->Cast({1, 0}, filter, hits, 10.0f, 10), 10);
    EXPECT_EQ(hits[0].collider, ahead[11]) << "the overlapping neighbour comes first";
    // The radii add up to 0.6 and the centres are 0.5 apart, so the two overlap at the start and
    // the distance is exactly zero, not negative.
    EXPECT_EQ(hits[0].distance, 0.0f);
    for (int i = 1; i < 10; ++i) {
        EXPECT_EQ(hits[i].collider, ahead[11 - i]);
        EXPECT_LE(hits[i - 1].distance, hits[i].distance);
    }
    // The lean casts, as RaycastHit2D and as the world's own hits: the same
    // colliders at the same distances.
    std::vector<RaycastHit2D> lean;
    std::vector<CastHit2D> own;
    ASSERT_EQ(walker->CastColliders({1, 0}, filter, lean, 10.0f, 10), 10);
    ASSERT_EQ(walker->CastColliders({1, 0}, filter, own, 10.0f, 10), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(lean[i].collider, hits[i].collider) << "hit " << i;
        // The world's own hits are turned back into components through HitCollider before they are
        // compared.
        EXPECT_EQ(Collider2D::HitCollider(own[i]), hits[i].collider) << "hit " << i;
        EXPECT_EQ(lean[i].distance, hits[i].distance);
        EXPECT_EQ(own[i].distance, hits[i].distance);
        EXPECT_EQ(own[i].fraction, hits[i].fraction);
    }
    walker->transform()->SetPosition({20, 0, 0});  // queries see where it stands now
    EXPECT_EQ(walker->Cast({1, 0}, filter, hits, 1.0f), 0);
    EXPECT_EQ(walker->CastColliders({1, 0}, filter, own, 1.0f), 0);
    // The vector still held ten hits from the cast above, so a cast that finds nothing has to
    // empty it.
    EXPECT_TRUE(own.empty());
    walker->transform()->SetPosition({0, 0, 0});
    walker->SetEnabled(false);  // a disabled collider casts nothing
    EXPECT_EQ(walker->CastColliders({1, 0}, filter, own, 10.0f), 0);
    EXPECT_TRUE(own.empty());
}

TEST_F(Collider2DTest, ClonesGetTheirOwnCollider) {
    auto* original = Make<CircleCollider2D>("orig", {0, 0});
    original->SetRadius(0.25f);
    original->SetTrigger(true);
    GameObject* copy = GameObject::Instantiate(*original->gameObject(), Vector3{3, 0, 0}, Quaternion::identity());
    auto* c = copy->GetComponent<CircleCollider2D>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->radius(), 0.25f);
    EXPECT_TRUE(c->isTrigger());
    // The clone needs its own entry in the world. With a shared id, moving or destroying one of
    // the two would affect the other.
    EXPECT_NE(c->colliderId(), original->colliderId());
    // With radius 0.25 the clone at x = 3 reaches 3.25 and so covers 3.2, which is far outside the
    // original at the origin.
    EXPECT_TRUE(c->OverlapPoint({3.2f, 0}));
    EXPECT_FALSE(original->OverlapPoint({3.2f, 0}));
}

TEST_F(Collider2DTest, CollidersReadTheirDesignerFieldsFromTemplates) {
    // Must come before Build, which looks components up by the type names registered here.
    RegisterPhysics2DComponents();
    nlohmann::json node = {
        {"name", "Unit"},
        {"layer", LayerMask::NameToLayer("Unit")},
        {"components",
         {{{"type", "CapsuleCollider2D"}, {"size", {0.5, 1.5}}, {"direction", "Horizontal"}, {"offset", {0, 0.25}}},
          {{"type", "CircleCollider2D"}, {"radius", 0.3}, {"isTrigger", true}}}}};
    GameObject* go = Template::Build(node, nullptr, "template \"Unit\"");
    ASSERT_NE(go, nullptr);
    auto* cap = go->GetComponent<CapsuleCollider2D>();
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->size(), (Vector2{0.5f, 1.5f}));
    EXPECT_EQ(cap->direction(), CapsuleDirection2D::Horizontal);
    EXPECT_EQ(cap->offset(), (Vector2{0, 0.25f}));
    auto* circle = go->GetComponent<CircleCollider2D>();
    EXPECT_TRUE(circle->isTrigger());
    EXPECT_FLOAT_EQ(circle->radius(), 0.3f);

    // A component with one wrong field, and the name of that field, which the error text has to
    // contain so that a designer can find the mistake.
    struct Bad {
        nlohmann::json component;
        const char* field;
    };
    // Covers a value out of range, a wrong type, a size with one number instead of two, an unknown
    // direction name, a direction given as a number, and 1 in place of true.
    const Bad bad[] = {
        {{{"type", "CircleCollider2D"}, {"radius", -1}}, "radius"},
        {{{"type", "CircleCollider2D"}, {"radius", "big"}}, "radius"},
        {{{"type", "BoxCollider2D"}, {"size", {1}}}, "size"},
        {{{"type", "CapsuleCollider2D"}, {"direction", "Diagonal"}}, "direction"},
        {{{"type", "CapsuleCollider2D"}, {"direction", 7}}, "direction"},
        {{{"type", "BoxCollider2D"}, {"isTrigger", 1}}, "isTrigger"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.component.dump());
        nlohmann::json n = {{"name", "Broken"}, {"components", {b.component}}};
        try {
            Template::Build(n, nullptr, "template \"Broken\"");
            // Does not stop the test, so the remaining entries are still tried after one is
            // wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(b.field), std::string::npos) << e.what();
        }
    }
}
