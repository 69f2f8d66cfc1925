// A battle with the combat systems on its mode (gear wheels, bullets, the
// bullet upgrades), the shipped level-1 map, the shipped emitter patterns and
// a source-wheel template, plus helpers that place units on cells and step
// frames with the world and the physics.
#pragma once

#include <fstream>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/GearWheel.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/combat/BattleCombatInstall.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/combat/EmitterGroup.h"
#include "battle/units/TowerModifierTypes.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/tween/Tween.h"
#include "tests/battle/BattleFixture.h"

class CombatFixture : public BattleFixture {
protected:
    CombatFixture() { startMode = false; }

    void SetUp() override {
        BattleCombatInstall::Install();
        BattleFixture::SetUp();
        TowerNeighbours::Reset();
        EmitterUtil::ClearForTests();
        std::ifstream in(std::string(GAME_DATA_DIR) + "/Emitters/Emitters.json");
        EXPECT_EQ(EmitterUtil::LoadList(nlohmann::json::parse(in), "Emitters/Emitters"), 0);
        // A source wheel: the gear part in mode Source and one body layer that turns.
        nlohmann::json wheel = {
            {"name", "SourceWheel_01"},
            {"layer", 17},
            {"components",
             {{{"type", "BattleActor"}},
              {{"type", "CapsuleCollider2D"}, {"isTrigger", true}, {"size", {0.8, 0.8}}},
              {{"type", "BACmpt_Hierarchy"}},
              {{"type", "BACmptGearWheel"}, {"mode", "Source"}}}},
            {"children", {{{"name", "Body"}, {"children", {{{"name", "L0"}, {"components", {{{"type", "Body"}}}}}}}}}}};
        engine::Assets::AddCache("Units/SourceWheel_01.prefab",
                                 std::make_shared<engine::Template>("Units/SourceWheel_01.prefab", wheel));
        auto* go = engine::GameObject::CreateUnactivated("BattleMode");
        mode = go->AddComponent<TestBattleMode>();
        go->AddComponent<BattleSys_Unit>();
        go->AddComponent<BattleSys_Property>();
        go->AddComponent<BattleSys_AddIntensifyBulletEvent>();
        go->AddComponent<BattleSys_GearWheel>();
        go->AddComponent<BattleSys_BulletActor>();
        AddModeSystems(go);
        go->FinishCreation();
        world->AddActor(mode);
        auto tpl = engine::Assets::LoadNow<engine::Template>("Maps/Map_C01_01.prefab");
        ASSERT_TRUE(tpl);
        map = tpl->Instantiate()->GetComponent<BattleSys_Map>();
        Frame();
    }
    void TearDown() override {
        EmitterBase::clock = nullptr;
        BattleFixture::TearDown();
        EmitterUtil::ClearForTests();
    }

    // Further battle systems a test wants on the mode (before it starts).
    virtual void AddModeSystems(engine::GameObject*) {}

    // The buff table as shipped plus one permanent test buff `key` (asset
    // "Buffs/<key>.asset"): no layer cap, no interval, on any unit. Before SetUp.
    void AddTestBuffRow(int id, const std::string& key) {
        nlohmann::json rows = ShippedRows("tbl_tblbuff");
        nlohmann::json r = rows[0];
        r["id"] = id;
        r["key"] = key;
        r["actionId"] = "Buffs/" + key + ".asset";
        r["maxLayer"] = 0;
        r["duration"] = -1.0;
        r["triggerInterval"] = 0.0;
        r["allowTargetTag"] = 0;
        rows.push_back(r);
        tableOverrides["tbl_tblbuff"] = rows;
    }
    // The buff hooks bound and `asset` the only buff asset loaded.
    static void UseTestBuffAsset(const nlohmann::json& asset) {
        BattleBuffsInstall::Install();
        BuffUtil::ClearForTests();
        EXPECT_EQ(BuffUtil::LoadList({{"buffs", {asset}}}, "test"), 0);
    }

    static BattleSys_GearWheel* Gears() { return BattleSys_GearWheel::Instance(); }
    static BattleSys_BulletActor* Bullets() { return BattleSys_BulletActor::Instance(); }

    // Spawns a unit and binds it to the cell of `index`.
    BattleActor* Place(const std::string& key, engine::Vector2Int index, int camp = 0) {
        Grid* cell = map->GetGrid(index);
        EXPECT_TRUE(cell);
        BattleActor* u = SpawnNow(Args(key, camp, cell ? cell->TowerSuggestPosition() : engine::Vector3{})).Actor();
        EXPECT_TRUE(u) << key;
        if (u && cell) u->positionCmpt->BindPosition(cell->TowerSuggestPosition(), index, cell->coordinate);
        return u;
    }
    BattleActor* Monster(engine::Vector3 pos) { return SpawnNow(Args("Monster_Slime", 1, pos)).Actor(); }

    // Frames of the world: the engine (fixed steps with the trigger step), then
    // the world's update, as the game module runs them.
    void Step(int n = 1, float dt = 1.0f / 60.0f) { WorldFrame(n, dt); }

    static int LiveBullets() {
        int n = 0;
        for (Actor* a : World::Current()->AllActiveActors()) n += dynamic_cast<BulletActor*>(a) ? 1 : 0;
        return n;
    }

    BattleSys_Map* map = nullptr;
    // The wheel cell of level 1 (row 2, column 2 of a 5 x 6 board).
    static constexpr engine::Vector2Int kWheel{2, 3};
};
