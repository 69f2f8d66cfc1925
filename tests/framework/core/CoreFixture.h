// A clean engine and framework for each test, and frame stepping.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Task.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "framework/core/Actor.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/GameInstance.h"
#include "framework/core/GameInstanceServices.h"
#include "framework/core/GameModeConfig.h"
#include "framework/core/GameSystemModule.h"
#include "framework/core/NetworkCheck.h"
#include "framework/core/PlayerRecords.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "tests/framework/core/TestLoadingMode.h"

// Resets everything both before and after a test, so a test neither inherits state nor leaves any
// behind, whatever ran before it.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        // Has to come before the engine reset below, which can then run the framework's reset too.
        FrameworkStartup::RegisterComponents();  // also hooks the framework's reset
        // Registered after the framework's own components, so the name "GameMode_Loading" leads to
        // the test's mode.
        engine::RegisterComponentType<TestLoadingMode>("GameMode_Loading");
        TestLoadingMode::ResetEnteredCount();
        engine::ResetForTests();
        engine::Assets::ResetForTests();
        // Set after the asset reset; a test that wants another folder sets its own root later.
        engine::Assets::SetRoot(GAME_DATA_DIR);
    }

    // At the default step 60 frames make one second, which tests use to place events in time.
    static void Frame(int n = 1, float delta = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(delta);
    }

    // The shipped tables with some texts replaced (file name -> JSON text).
    static std::shared_ptr<const cfg::Tables> ShippedTables(const std::map<std::string, std::string>& overrides = {}) {
        auto texts = cfg::ReadTableFolder(std::filesystem::path(GAME_DATA_DIR) / "Tables");
        if (!texts) {
            // Marks the test as failed and returns null, so callers have to expect a null result.
            ADD_FAILURE() << "shipped tables not readable";
            return nullptr;
        }
        // Replaces the text of a known file and adds one that is not there yet.
        for (const auto& [file, text] : overrides) (*texts)[file] = text;
        cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
        if (!r.Ok()) {
            ADD_FAILURE() << "shipped tables do not load: " << r.error;
            return nullptr;
        }
        return std::shared_ptr<const cfg::Tables>(std::move(r.tables));
    }
    // tbl_tblglobal with one field changed.
    static std::string GlobalWith(const std::string& field, const nlohmann::json& value) {
        std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Tables" / "tbl_tblglobal.json");
        nlohmann::json rows = nlohmann::json::parse(in);
        // Changes the first row only. A field name that does not exist is added as a new field and
        // causes no error here.
        rows[0][field] = value;
        return rows.dump();
    }

    // Puts a template in the asset cache under `address`.
    static void CacheTemplate(const std::string& address, const nlohmann::json& tree) {
        engine::Assets::AddCache(address, std::make_shared<engine::Template>(address, tree));
    }

    // Runs frames until the task completes (at most `limit` frames).
    template <class T>
    static T Await(engine::Task<T>& task, int limit = 10) {
        // A task that is already complete runs no frame at all.
        for (int i = 0; i < limit && !task.IsCompleted(); ++i) Frame();
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }
};
