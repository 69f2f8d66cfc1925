// Merge levels: a merge to level 3 is applied the next frame, a gifted level
// at once; the level, variant, rotation and charge setters keep their ranges.
#include <cmath>

#include "engine/render/HeadlessBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "tests/battle/combat/CombatFixture.h"

namespace {

// Drives a tower's level, rotation and charge setters and checks what follows from them: events,
// hook calls, shown layers, barrels, scale and capsule size. The tests place towers through the
// combat fixture, and the two level-3 tests record activity through listeners and TowerNeighbours
// hooks installed before the tower is placed. A merged level 3 needs a Step between the call and
// its effect, while the other changes are read back straight after the setter.
class HierarchyTest : public CombatFixture {
protected:
    std::vector<std::string> events;
    // The listeners append to one shared vector, so comparing it checks the order of the events as
    // well as which ones were sent. Call this before Place if the create event is to be seen.
    void Listen() {
        auto note = [this](const char* what) {
            return QVEventDeliver<BattleActor*>::FromClosure([this, what](BattleActor*) { events.push_back(what); });
        };
        EventModule::AddListener<E_GameEvent::CombineingTower>(note("combining"));
        EventModule::AddListener<E_GameEvent::CombineTower>(note("combine"));
        EventModule::AddListener<E_GameEvent::CreateTower>(note("create"));
    }
    // Counts layers by their own active flag. The handle is resolved first, so an empty one counts
    // as hidden instead of being dereferenced.
    static int ShownLayers(BACmpt_Hierarchy& h) {
        int n = 0;
        for (auto& l : h.BodyLayers) n += l.Get() && l->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(HierarchyTest, MergeToLevelThreeIsAppliedTheNextFrame) {
    std::vector<std::string> anims;
    TowerNeighbours::Get().playCombineAnimation = [&](BattleActor&) { anims.push_back("merge"); };
    TowerNeighbours::Get().playBirthAnimation = [&](BattleActor&) { anims.push_back("birth"); };
    std::vector<int> analytics;
    TowerNeighbours::Get().sendGamePlayMergeTower = [&](int, const std::string& type, int h) {
        EXPECT_EQ(type, "merge_tower");
        analytics.push_back(h);
    };
    Listen();
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(tower && tower->hierarchyCmpt);
    BACmpt_Hierarchy& h = *tower->hierarchyCmpt;
    // The total equals the highest level the clamp further down allows, so levels run from 0 to 4.
    // A new tower is at level 0 and already shows one layer.
    EXPECT_EQ(h.TotalHierarchy(), 4);
    EXPECT_EQ(ShownLayers(h), 1);
    EXPECT_EQ(events, std::vector<std::string>{"create"});
    events.clear();
    anims.clear();

    h.SetHierarchy(3);
    EXPECT_EQ(events, std::vector<std::string>{"combining"});
    // The getter reports the pending level 3 at once, while the field keeps the applied level 0
    // until the next frame. Code that needs the level now in effect has to read the field.
    EXPECT_EQ(h.Hierarchy(), 3);
    EXPECT_EQ(h.hierarchy, 0) << "not applied inside the call";
    EXPECT_TRUE(anims.empty());

    Step();
    EXPECT_EQ(h.hierarchy, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"combining", "combine"}));
    EXPECT_EQ(anims, std::vector<std::string>{"merge"});
    // The reported number is one above the zero-based level: level 3 is sent as 4.
    EXPECT_EQ(analytics, std::vector<int>{4});
    // The shown stack follows at once on the sync, then one layer per frame.
    EXPECT_EQ(ShownLayers(h), 4);
    // Level 3 shows the level-3 barrels and binds the level-3 emitter groups.
    EXPECT_FALSE(h.gun1_3_Root->gameObject()->activeSelf());
    EXPECT_TRUE(h.gun4_Root->gameObject()->activeSelf());
    ASSERT_EQ(tower->activeEmitterGroups.size(), 1u);

    // The top level scales the tower; a lower level afterwards plays the birth animation.
    h.SetHierarchy(7);
    // The request for 7 is clamped to 4. No Step lies between, so the wait seen for level 3 does
    // not apply here.
    EXPECT_EQ(h.hierarchy, 4);
    EXPECT_FLOAT_EQ(tower->transform()->localScale().x, h.maxHierarchyScale);
    EXPECT_EQ(tower->activeEmitterGroups.size(), 2u) << "the top level adds the salvo group";
    anims.clear();
    h.SetHierarchy(1);
    EXPECT_FLOAT_EQ(tower->transform()->localScale().x, 1.0f);
    EXPECT_EQ(anims, std::vector<std::string>{"birth"});
    // A negative level is clamped to 0, the other end of the range.
    h.SetHierarchy(-2);
    EXPECT_EQ(h.hierarchy, 0);
}

TEST_F(HierarchyTest, GiftedLevelThreeIsAppliedAtOnceWithoutAnimation) {
    int anims = 0, vib = 0;
    TowerNeighbours::Get().playCombineAnimation = [&](BattleActor&) { ++anims; };
    TowerNeighbours::Get().sendGamePlayMergeTower = [&](int, const std::string&, int) { ++vib; };
    Listen();
    BattleActor* tower = Place("Tower_Cannon", {1, 0});
    ASSERT_TRUE(tower);
    // Placing the tower has already sent its create event, which would otherwise head the list
    // compared below.
    events.clear();
    BACmpt_Hierarchy& h = *tower->hierarchyCmpt;
    // The flag has to be set before SetHierarchy, because the call itself decides whether level 3
    // waits. With it set there is no combining event and the field holds 3 without a Step.
    h.Gift = true;
    h.SetHierarchy(3);
    h.Gift = false;
    EXPECT_EQ(h.hierarchy, 3);
    EXPECT_EQ(events, std::vector<std::string>{"combine"});
    EXPECT_EQ(anims, 0);
    EXPECT_EQ(vib, 0) << "no merge analytics for a gift";
}

TEST_F(HierarchyTest, SettersKeepTheirRanges) {
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(tower);
    BACmpt_Hierarchy& h = *tower->hierarchyCmpt;
    h.subHierarchy = 2;
    EXPECT_EQ(h.SubHierarchy(), 0) << "no variant below level 3";
    struct Case {
        float in, rot;
    } rots[] = {{725.0f, 5.0f},     {-30.0f, -30.0f},   {360.0f, 0.0f},        {-360.0f, -0.0f},
                {359.99997f, 359.99997f}, {-359.99997f, -359.99997f}, {-725.0f, -5.0f}, {0.1f, 0.1f}};
    for (auto c : rots) {
        h.SetRot(c.in);
        EXPECT_FLOAT_EQ(h.Rot(), c.rot) << c.in;
        EXPECT_EQ(h.Rot(), std::fmod(c.in, 360.0f)) << "the turn is the remainder of a full turn: " << c.in;
    }
    h.SetChargeValue(1.7f);
    EXPECT_FLOAT_EQ(h.ChargeValue(), 1.0f);
    h.SetChargeValue(-0.2f);
    EXPECT_FLOAT_EQ(h.ChargeValue(), 0.0f);
    // The capsule grows with the level.
    auto* capsule = tower->gameObject()->GetComponent<engine::CapsuleCollider2D>();
    const float base = capsule->size().y;
    h.Gift = true;
    h.SetHierarchy(2);
    EXPECT_FLOAT_EQ(capsule->size().y, base + 2 * h.hierarchyHeight);
    EXPECT_FLOAT_EQ(capsule->offset().y, h.hierarchyHeight);
}

}  // namespace

namespace {

// The tower's glyph stays upright while its body layers turn with the gear.
TEST_F(HierarchyTest, TheGlyphStaysUprightWhileTheBodyTurns) {
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(tower && tower->hierarchyCmpt);
    BACmpt_Hierarchy& h = *tower->hierarchyCmpt;
    ASSERT_FALSE(h.Bodys.empty());
    Body* base = h.Bodys[0].Get();
    ASSERT_TRUE(base);
    engine::TextRenderer* glyph = base->gameObject()->GetComponentInChildren<engine::TextRenderer>(true);
    ASSERT_TRUE(glyph) << "the base layer carries the tower's glyph";
    // Folds an angle into -180 to 180 so that a tiny negative turn stays near zero: 359.9995
    // becomes -0.0005, which passes the tolerance below, and 315 becomes -45.
    auto turnOf = [](const engine::Transform* t) {
        float z = std::fmod(t->eulerAngles().z, 360.0f);
        if (z > 180.0f) z -= 360.0f;
        if (z < -180.0f) z += 360.0f;
        return z;
    };
    for (float angle : {45.0f, 90.0f, 200.0f, 315.0f}) {
        for (auto& b : h.Bodys)
            if (Body* body = b.Get()) body->SetAngle(angle);
        // Without this check the glyph test would also pass if SetAngle turned nothing at all.
        EXPECT_GT(std::fabs(turnOf(base->transform())), 1.0f) << "the body turns at " << angle;
        EXPECT_NEAR(turnOf(glyph->transform()), 0.0f, 1e-3f) << "the glyph does not at " << angle;
    }
}

}  // namespace

namespace {

// In a headless run the bodies take a turn only when a frame is drawn, and
// then read the same as bodies turned at once; the turn itself (which the
// source wheels steer by) is kept at once either way.
TEST_F(HierarchyTest, AHeadlessRunTurnsTheBodiesJustBeforeADrawnFrame) {
    engine::HeadlessBackend rec{{540, 960}};
    engine::RenderSystem& rs = engine::RenderSystem::Instance();
    rs.SetBackend(&rec);
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(tower && tower->hierarchyCmpt);
    BACmpt_Hierarchy& h = *tower->hierarchyCmpt;
    auto pose = [&h] {
        std::vector<float> turns;
        for (auto& b : h.Bodys)
            if (Body* body = b.Get()) {
                turns.push_back(body->transform()->localEulerAngles().z);
                if (auto* glyph = body->gameObject()->GetComponentInChildren<engine::TextRenderer>(true))
                    turns.push_back(glyph->transform()->eulerAngles().z);
            }
        return turns;
    };
    h.SetRot(100.0f);
    const std::vector<float> turned = pose();
    h.SetRot(0.0f);
    const std::vector<float> still = pose();
    ASSERT_NE(turned, still);

    rs.SetDrawOnDemand(true);
    h.SetRot(100.0f);
    EXPECT_FLOAT_EQ(h.Rot(), 100.0f);
    EXPECT_EQ(pose(), still) << "not turned while nothing is drawn";
    rs.SetDrawOnDemand(false);
    rs.RenderFrame();
    const std::vector<float> drawn = pose();
    ASSERT_EQ(drawn.size(), turned.size());
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_NEAR(drawn[i], turned[i], 1e-4f) << i;

    // Further turns while the pose is already owed keep only the turn; the
    // drawn frame gives the bodies the last one.
    rs.SetDrawOnDemand(true);
    h.SetRot(30.0f);
    h.SetRot(0.0f);
    h.SetRot(100.0f);
    h.SetRot(0.0f);
    EXPECT_FLOAT_EQ(h.Rot(), 0.0f);
    EXPECT_EQ(pose(), drawn) << "not turned while nothing is drawn";
    rs.SetDrawOnDemand(false);
    rs.RenderFrame();
    EXPECT_EQ(pose(), still);

    // Owed, then a frame that will be seen: the next turn is given at once.
    rs.SetDrawOnDemand(true);
    h.SetRot(45.0f);
    EXPECT_EQ(pose(), still);
    rs.SetDrawOnDemand(false);
    h.SetRot(100.0f);
    const std::vector<float> now = pose();
    ASSERT_EQ(now.size(), turned.size());
    for (size_t i = 0; i < now.size(); ++i) EXPECT_NEAR(now[i], turned[i], 1e-4f) << i;
    rs.RenderFrame();
    EXPECT_EQ(pose(), now) << "nothing left owed";
    rs.SetBackend(nullptr);
}

}  // namespace
