// A started save module over a fresh store, small tables, the ledger's
// sub-systems and captured analytics events, for each ledger test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/records/SampleRows.h"
#include "config/records/Schema.h"
#include "engine/core/Random.h"
#include "framework/core/DataTableModule.h"
#include "player/ledger/AccountUtil.h"
#include "tests/services/analytics/AnalyticsTestSink.h"
#include "player/ledger/GameSystem_Drop.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "tests/player/save/SaveFixture.h"

namespace ledgertest {

// Every shipped table file by name, for a test on the real data.
inline std::map<std::string, nlohmann::json> ShippedTables() {
    std::map<std::string, nlohmann::json> files;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(GAME_DATA_DIR) / "Tables")) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        files[e.path().stem().string()] = nlohmann::json::parse(in);
    }
    return files;
}

// Sample row `index` of a table file with some fields replaced.
inline nlohmann::json Row(const std::string& file, const nlohmann::json& changes, int index = 0) {
    const cfg::schema::TableInfo* info = cfg::schema::FindTableByFile(file);
    EXPECT_NE(info, nullptr) << file;
    nlohmann::json r = cfg::schema::SampleRow(*info, index);
    for (auto& [k, v] : changes.items()) r[k] = v;
    return r;
}

inline nlohmann::json Rows(const std::string& file, std::initializer_list<nlohmann::json> changes) {
    nlohmann::json a = nlohmann::json::array();
    int i = 0;
    for (const auto& c : changes) a.push_back(Row(file, c, i++));
    return a;
}

// Items: 1001 Coin, 1002 Diamond, 1003 Gem, 2007 tower item of tower 7,
// 3007 and 3008 chips of towers 7 and 8.
inline nlohmann::json Items() {
    return Rows("tbl_tblitem", {
                                   {{"id", "1001"}, {"itemType", 1}},
                                   {{"id", "1002"}, {"itemType", 2}},
                                   {{"id", "1003"}, {"itemType", 14}},
                                   {{"id", "2007"}, {"itemType", 13}, {"TowerId", 7}},
                                   {{"id", "3007"}, {"itemType", 6}},
                                   {{"id", "3008"}, {"itemType", 6}},
                               });
}

class LedgerFixture : public savetest::SaveFixture {
protected:
    void SetUp() override {
        savetest::SaveFixture::SetUp();
        analyticstest::Install();
        LedgerSaves::ResetCounters();
        GameSystem_GetReward::OpenRewardPanel = nullptr;
        engine::Random::InitState(12345);
    }
    void TearDown() override {
        if (reward) reward->ReleaseSystem();
        reward.reset();
        drop.reset();
        savetest::SaveFixture::TearDown();
    }

    // Tables from the given files (plus the items), the module started and
    // every document loaded (the talent record unless told otherwise, as the
    // game loads it in a later step), the reward and drop sub-systems created.
    void Start(std::map<std::string, nlohmann::json> files = {}, const nlohmann::json& global = nlohmann::json::object(),
               bool loadTalent = true) {
        if (!files.count("tbl_tblitem")) files["tbl_tblitem"] = Items();
        DataTableModule::SetTables(savetest::MakeTables(files, global));
        module = StartModule();
        module->gameStrategy.LoadData();
        if (loadTalent) module->talentSaveStrategy.LoadData();
        reward = std::make_unique<GameSystem_GetReward>();
        reward->InitSystem();
        reward->OnDataTableLoaded();
        drop = std::make_unique<GameSystem_Drop>();
        drop->InitSystem();
        analyticstest::Reset();
        LedgerSaves::ResetCounters();
    }

    int Count(const std::string& id) { return AccountUtil::GetAccountItemCountById(id); }

    // The stored ledger entry of an id, or nothing.
    std::optional<int> StoredCount(const std::string& id) {
        nlohmann::json doc = nlohmann::json::parse(Stored("AccountData"), nullptr, false);
        if (doc.is_discarded()) return std::nullopt;
        for (auto& e : doc["accountItemDatas"])
            if (e["ResID"] == id) return e["ItemCount"].get<int>();
        return std::nullopt;
    }

    SaveDataModule* module = nullptr;
    std::unique_ptr<GameSystem_GetReward> reward;
    std::unique_ptr<GameSystem_Drop> drop;
};

}  // namespace ledgertest
