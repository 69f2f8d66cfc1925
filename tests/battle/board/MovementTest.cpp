// The unit movement component: queued moves combined by priority (the bar
// set by the overlapping entries, hit pushes ignored under super armour),
// entries ageing out, the Position-mode move that a unit of the other camp
// blocks (then a fifth of the way is tried), and the depth rule z = 0.1 y.
#include "battle/board/BACmpt_Movement.h"
#include "engine/core/Time.h"
#include "tests/battle/BattleFixture.h"

namespace {

using V3 = engine::Vector3;
using P = E_MovePriority;

class MovementTest : public BattleFixture {
protected:
    MovementTest() {
        nlohmann::json rows = ShippedRows("tbl_tblunit");
        for (const auto& r : rows)
            if (r["key"] == "Monster_Slime") {
                nlohmann::json m = r;
                m["id"] = 7601;
                m["key"] = "Test_Mover";
                m["resPath"] = "Units/Test_Mover.prefab";
                rows.push_back(m);
                break;
            }
        tableOverrides["tbl_tblunit"] = rows;
    }
    void SetUp() override {
        BattleFixture::SetUp();
        nlohmann::json tpl = {
            {"name", "Test_Mover"},
            {"layer", 17},
            {"components", {{{"type", "BattleActor"}, {"actorMoveCollider2D", "Move"}}, {{"type", "BACmpt_Movement"}, {"_collider", "Move"}}}},
            {"children",
             {{{"name", "Move"},
               {"layer", 19},
               {"components", {{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.3}}}}}}}};
        engine::Assets::AddCache("Units/Test_Mover.prefab", std::make_shared<engine::Template>("Units/Test_Mover.prefab", tpl));
    }
    BattleActor* Mover(V3 at, int camp = 1) {
        BattleActor* u = SpawnNow(Args("Test_Mover", camp, at)).Actor();
        EXPECT_TRUE(u);
        return u;
    }
    static BACmpt_Movement* M(BattleActor* u) { return u->gameObject()->GetComponent<BACmpt_Movement>(); }
    static void ExpectNear(V3 a, V3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
};

TEST_F(MovementTest, MovesCombineByPriorityAndAgeOut) {
    BattleActor* u = Mover({0, 0, 0});
    ASSERT_TRUE(u);
    BACmpt_Movement* m = M(u);
    ASSERT_TRUE(m && m->Inited());
    EXPECT_EQ(m->MovementType(), E_MovementType::Position) << "set at initialisation";
    ASSERT_TRUE(m->_collider.Get()) << "the template's collider";
    const float s = engine::Time::fixedDeltaTime();
    struct Move {
        V3 delta, velocity;
        float duration;
        P priority;
        bool overlap;
    };
    struct Case {
        const char* what;
        std::vector<Move> moves;
        bool superArmor;
        V3 total;
        size_t left;
    } cases[] = {
        {"no overlapping entry: every one adds", {{{1, 0, 0}, {}, 0, P::NormalMove, false}, {{}, {0, 10, 0}, 0.5f, P::Skill, false}}, false,
         {1, 10 * s, 0}, 1},
        {"an overlapping skill move sets the bar",
         {{{1, 0, 0}, {}, 0, P::NormalMove, false}, {{0, 2, 0}, {}, 0, P::Skill, true}, {{0, 0, 3}, {}, 0, P::LevelObjMove, false}},
         false, {0, 2, 3}, 0},
        {"a hit push rules without super armour", {{{1, 0, 0}, {}, 0, P::NormalMove, false}, {{0, 5, 0}, {}, 0, P::BeHitMove, true}}, false,
         {0, 5, 0}, 0},
        {"and is ignored with it", {{{1, 0, 0}, {}, 0, P::NormalMove, false}, {{0, 5, 0}, {}, 0, P::BeHitMove, true}}, true,
         {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u->propertyCmpt->ChangeBattleFlag(E_BattleFlagType::SuperArmor,
                                          c.superArmor ? E_PropertyChangeType::Add : E_PropertyChangeType::Sub);
        m->_moveData.clear();
        for (const Move& mv : c.moves) {
            if (mv.duration > 0) m->DurationMove(mv.velocity, mv.duration, mv.priority, mv.overlap);
            else m->Move(mv.delta, mv.priority, mv.overlap);
        }
        ExpectNear(m->GetTotalMovement(0.1f), c.total);
        EXPECT_EQ(m->_moveData.size(), c.left);
    }
    // A timed move adds in every frame it lasts, its last one included.
    m->_moveData.clear();
    m->DurationMove({0, 10, 0}, 0.15f, P::NormalMove, false);
    ExpectNear(m->GetTotalMovement(0.1f), {0, 10 * s, 0});
    ExpectNear(m->GetTotalMovement(0.1f), {0, 10 * s, 0});
    ExpectNear(m->GetTotalMovement(0.1f), {});
    // Without a type nothing is queued.
    m->Init(E_MovementType::None);
    m->Move({1, 0, 0}, P::NormalMove, false);
    EXPECT_TRUE(m->_moveData.empty());
    m->AssurePosYBeyondGround();
    EXPECT_FLOAT_EQ(u->Position().y, 0.01f);
}

TEST_F(MovementTest, APositionMoveIsBlockedByTheOtherCampAndTheDepthFollowsTheHeight) {
    BattleActor* u = Mover({0, 2, 0});
    BattleActor* enemy = Mover({3, 2, 0}, 0);   // the player's side
    BattleActor* friendly = Mover({1, 5, 0});  // the same camp
    ASSERT_TRUE(u && enemy && friendly);
    BACmpt_Movement* m = M(u);
    engine::Physics2D::SyncTransforms();
    WorldFrame();
    ExpectNear(u->Position(), {0, 2, 0.2f});

    m->Move({1, 0, 0}, P::NormalMove, false);
    WorldFrame();
    ExpectNear(u->Position(), {1, 2, 0.2f});
    // Two further would overlap the enemy: a fifth of the way is taken instead.
    m->Move({2, 0, 0}, P::NormalMove, false);
    WorldFrame();
    ExpectNear(u->Position(), {1.4f, 2, 0.2f});
    // A unit of its own camp does not block; the depth follows the new height.
    m->Move({0, 3, 0}, P::NormalMove, false);
    WorldFrame();
    ExpectNear(u->Position(), {1.4f, 5, 0.5f});
    // Blocked both ways it stays.
    enemy->transform()->SetPosition({1.4f, 4.5f, 0});
    engine::Physics2D::SyncTransforms();
    m->Move({0, -1, 0}, P::NormalMove, false);
    WorldFrame();
    ExpectNear(u->Position(), {1.4f, 5, 0.5f});
}

}  // namespace
