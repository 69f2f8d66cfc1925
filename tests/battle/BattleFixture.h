// A clean engine, framework and battle state for each battle test: the
// shipped tables (optionally with some rows changed), a world, the asset
// module, and a battle mode carrying the unit registry and the level-wide
// properties, and on request the bullet pools. Frame stepping, a collector of
// LogUtil lines, and on request an account in memory holding mines, so that
// a test can lay one as the battle screen's mine tool does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/units/QXActionComp.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleSys_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/BattleUnitsInstall.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/GamePlayDatabase.h"
#include "battle/units/UnitFsm.h"
#include "config/tables/TableLoading.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "foundation/EngineBridge.h"
#include "foundation/LogSystem.h"
#include "foundation/QuarnLogging.h"
#include "foundation/SimplePool.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/loading/LoadingNeighbours.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/save/PlayerPrefsSystem.h"
#include "player/save/SaveDataModule.h"
#include "tests/battle/MemoryPrefs.h"
#include "tests/battle/BattleProcessReset.h"

// Log lines written through LogUtil, collected synchronously.
class BattleLogLines {
public:
    BattleLogLines() {
        Quarn::QuarnLogging::ResetForTests(false);
        Quarn::LogSystem::ResetForTests();
        Quarn::QuarnLogging::GlobalEnableStackTrace = false;
        Quarn::Bridge::SetConsoleHook([this](Quarn::Bridge::ConsoleEntry e, std::string_view t) {
            lines.push_back({e == Quarn::Bridge::ConsoleEntry::Error, std::string(t)});
        });
    }
    ~BattleLogLines() {
        Drain();
        Quarn::Bridge::SetConsoleHook(nullptr);
        Quarn::QuarnLogging::ResetForTests(true);
    }
    void Drain() {
        while (Quarn::QuarnLogging::Instance().UpdateFrame() > 0) {
        }
    }
    bool HasError(std::string_view needle) {
        Drain();
        for (auto& l : lines)
            if (l.error && l.text.find(needle) != std::string::npos) return true;
        return false;
    }
    int ErrorCount() {
        Drain();
        int n = 0;
        for (auto& l : lines) n += l.error ? 1 : 0;
        return n;
    }
    struct Line {
        bool error;
        std::string text;
    };
    std::vector<Line> lines;
};

// The battle game mode of the tests: a mode whose object carries the systems.
class TestBattleMode : public GameModeBase<TestBattleMode> {
public:
    TestBattleMode() = default;
    TestBattleMode(const TestBattleMode& o) : GameModeBase<TestBattleMode>(o) {}
    EGameModeType GameModeType() const override { return EGameModeType::GamePlay; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(6020); }
};

class BattleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        BattleUnitsInstall::Install();
        DataTableModule::SetTables(Tables(tableOverrides));
        world = engine::GameObject::Create("World")->AddComponent<World>();
        assets = engine::GameObject::Create("GameModule_Asset")->AddComponent<GameModule_Asset>();
        if (startMode) StartMode();
    }
    void TearDown() override {
        StopMode();
        StopAccount();
        ResetAll();
    }

    static void ResetAll() { ResetBattleProcessState(GAME_DATA_DIR); }

    // The battle mode with its systems, added to the world.
    void StartMode() {
        auto* go = engine::GameObject::CreateUnactivated("BattleMode");
        mode = go->AddComponent<TestBattleMode>();
        go->AddComponent<BattleSys_Unit>();
        go->AddComponent<BattleSys_Property>();
        // The bullet system with its two pools, by the name the combat
        // library registers (a test binary without that library cannot have it).
        if (bulletPools && !engine::ComponentRegistry::AddTo(*go, "BattleSys_BulletActor"))
            ADD_FAILURE() << "no bullet system: the combat library is not installed";
        go->FinishCreation();
        world->AddActor(mode);
    }

    // An account in memory (a save module over in-memory documents) holding
    // `count` mines, the item the mine tool spends.
    void MineItem(int count) {
        if (!saves) {
            PlayerPrefsDoor::Install(&prefs);
            saves = engine::GameObject::Create("SaveDataModule_DynamicInstance")->AddComponent<SaveDataModule>();
            saves->InitGameModule();
            Frame(2);
            ASSERT_NE(SaveDataModule::AccountSave(), nullptr) << "the account did not load";
            // The reward sub-system names the item of each item type.
            rewards = std::make_unique<GameSystem_GetReward>();
            rewards->InitSystem();
            rewards->OnDataTableLoaded();
        }
        const int held = AccountUtil::GetAccountItemCount(cfg::E_ItemType::Boom);
        if (count != held) {
            ASSERT_TRUE(AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Boom, count - held, "test", true));
        }
    }
    void StopAccount() {
        if (rewards) rewards->ReleaseSystem();
        rewards.reset();
        if (!saves) return;
        engine::DestroyImmediate(saves->gameObject());
        saves = nullptr;
        SaveDataModule::ResetInstance();
        PlayerPrefsDoor::Reset();
    }
    void StopMode() {
        if (!mode) return;
        world->RemoveActor(mode);
        engine::DestroyImmediate(mode->gameObject());
        mode = nullptr;
    }

    static BattleSys_Unit* Units() { return BattleSys_Unit::Instance(); }

    static void Frame(int n = 1, float delta = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(delta);
    }
    // An engine frame in which the world ticks its actors, as the game module does.
    void WorldFrame(int n = 1, float delta = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) {
            engine::Engine::Tick(delta);
            world->OnUpdate(delta);
            world->OnLateUpdate(delta);
        }
    }

    // The shipped tables; `overrides` maps a table file to its rows (JSON).
    static std::shared_ptr<const cfg::Tables> Tables(const std::map<std::string, nlohmann::json>& overrides) {
        auto texts = cfg::ReadTableFolder(std::filesystem::path(GAME_DATA_DIR) / "Tables");
        if (!texts) {
            ADD_FAILURE() << "shipped tables not readable";
            return nullptr;
        }
        for (const auto& [file, rows] : overrides) (*texts)[file] = rows.dump();
        cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
        if (!r.Ok()) {
            ADD_FAILURE() << "tables do not load: " << r.error;
            return nullptr;
        }
        return std::shared_ptr<const cfg::Tables>(std::move(r.tables));
    }
    static nlohmann::json ShippedRows(const std::string& file) {
        std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Tables" / (file + ".json"));
        return nlohmann::json::parse(in);
    }

    // Spawns and steps frames until the unit has appeared; its handle.
    BattleActorUnit SpawnNow(UnitSpawnArgs args, int frames = 5) {
        BattleActorUnit out;
        auto user = args.callback;
        args.callback = [&out, user](BattleActorUnit u) {
            out = u;
            if (user) user(u);
        };
        Units()->SpawnUnit(args);
        for (int i = 0; i < frames && !out.actor.WasSet(); ++i) Frame();
        return out;
    }
    static UnitSpawnArgs Args(const std::string& id, int camp, engine::Vector3 pos = {}) {
        UnitSpawnArgs a;
        a.Id = id;
        a.CampId = camp;
        a.SpawnPos = pos;
        return a;
    }

    // Table rows changed before SetUp builds the tables.
    std::map<std::string, nlohmann::json> tableOverrides;
    bool startMode = true;
    // The battle mode also carries the bullet system (set before SetUp).
    bool bulletPools = false;
    SaveDataModule* saves = nullptr;
    std::unique_ptr<GameSystem_GetReward> rewards;
    BattleMemoryPrefs prefs;
    World* world = nullptr;
    GameModule_Asset* assets = nullptr;
    TestBattleMode* mode = nullptr;
};
