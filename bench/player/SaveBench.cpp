// The save module's two hot paths with a full player record: the periodic
// save of the eight documents (texts built and written in one transaction)
// and the load of the nine start-up documents. Argument: 0 = PowerLoss
// durability (fsync per commit, the game's setting), 1 = ProcessCrash.
//
// A save of unchanged texts writes no page (SQLite skips a cell overwritten
// with the same bytes), so the durable cost shows only when a document
// changes: BM_PeriodicSaveOneChange changes one document before each save,
// and BM_BareSqliteCommit writes the same eight rows with one of them changed
// through bare SQLite with the store's settings, the floor of that save.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/TempKeyValueStore.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/KeyValueStore.h"
#include "player/save/SaveDataModule.h"

namespace {

class BenchStore {
public:
    explicit BenchStore(int durability) : store_("gd-save-bench", durability) {
        prefs_ = std::make_unique<EnginePlayerPrefs>(store_.get());
        PlayerPrefsDoor::Install(prefs_.get());
    }
    ~BenchStore() {
        PlayerPrefsDoor::Install(nullptr);
        prefs_.reset();
    }

private:
    bench::TempKeyValueStore store_;
    std::unique_ptr<EnginePlayerPrefs> prefs_;
};

SaveDataModule* NewModule() {
    engine::GameObject* go = engine::GameObject::Create("SaveDataModule_DynamicInstance");
    SaveDataModule* m = go->AddComponent<SaveDataModule>();
    m->InitGameModule();
    m->gameStrategy.LoadData();
    return m;
}

// A player well into the game: 100 levels, 60 ledger items, 40 towers,
// 50 tutorial states, 300 chapter boxes, a full shop and 50 tasks.
void FillPlayer() {
    GameSaveData* g = SaveDataModule::GameSave();
    g->currencies = {1234, 56789, 12};
    for (int i = 0; i <= 100; ++i) {
        g->levelStars.push_back(i % 4);
        g->levelStartCount.push_back(IntInit{i, i * 3});
    }
    for (int i = 0; i < 20; ++i) g->AddTalentCount(1);
    for (int i = 0; i < 30; ++i) g->ByteOnceCdkeyRecord.push_back("GIFTCODE" + std::to_string(i));
    for (int i = 0; i < 60; ++i) g->totalGameMinutesByDays.push_back(37.0f + i);
    for (int i = 0; i < 40; ++i) g->Level5MergeMap.Set(1000 + i, i % 2 == 0);
    AccountSaveData* a = SaveDataModule::AccountSave();
    for (int i = 0; i < 60; ++i) a->accountItemDatas.push_back(AccountItemData{std::to_string(10000 + i), i * 17});
    TowerSaveData* t = SaveDataModule::TowerSave();
    for (int i = 0; i < 40; ++i) {
        TowerData d;
        d.TowerId = 1000 + i;
        d.TowerLevel = 1 + i % 9;
        d.UnlockType = cfg::E_UnlockType::Level;
        d.IsBagDisplay = true;
        t->AddTowerData(d);
    }
    for (int i = 0; i < 50; ++i) SaveDataModule::TeachSave()->SetState(i, 100);
    for (int i = 1; i <= 300; ++i) SaveDataModule::LevelSave()->SetRewardData(i, E_LvRewardType::Rewarded);
    ShopSaveData* s = SaveDataModule::ShopSave();
    for (int i = 0; i < 12; ++i) {
        ShopItemData item;
        item.configId = "shop" + std::to_string(i);
        item.currencyId = "10001";
        item.rewardId = "10002";
        item.discountFactor = 0.8f;
        s->ShopDailyItemList.push_back(item);
        s->ShopGoldenItemList.push_back(item);
        s->BoxOpenCount.push_back(ShopRecordData{"box" + std::to_string(i), i});
    }
    TaskSaveData* k = SaveDataModule::TaskSave();
    for (int i = 0; i < 50; ++i) {
        TaskRecordData r;
        r.TaskId = "task" + std::to_string(i);
        r.TaskType = i % 40;
        r.CurrentProgress = i * 7;
        k->taskRecordDataDic.Set(*r.TaskId, r);
    }
}

void BM_PeriodicSaveFullPlayer(benchmark::State& state) {
    engine::ResetForTests();
    BenchStore store(static_cast<int>(state.range(0)));
    SaveDataModule* m = NewModule();
    FillPlayer();
    m->SavePeriodic();
    size_t bytes = 0;
    for (auto _ : state) {
        m->SavePeriodic();
    }
    bytes = m->gameStrategy.PrepareSave()->size() + m->levelStrategy.PrepareSave()->size() +
            m->towerStrategy.PrepareSave()->size() + m->accountStrategy.PrepareSave()->size() +
            m->taskStrategy.PrepareSave()->size() + m->shopStrategy.PrepareSave()->size() +
            m->teachStrategy.PrepareSave()->size() + m->settingStrategy.PrepareSave()->size();
    state.counters["doc_bytes"] = static_cast<double>(bytes);
    engine::ResetForTests();
    SaveDataModule::ResetInstance();
}
BENCHMARK(BM_PeriodicSaveFullPlayer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The periodic save as it runs in play: one document (the currencies of the
// game record) changed before each save.
void BM_PeriodicSaveOneChange(benchmark::State& state) {
    engine::ResetForTests();
    BenchStore store(static_cast<int>(state.range(0)));
    SaveDataModule* m = NewModule();
    FillPlayer();
    m->SavePeriodic();
    GameSaveData* g = SaveDataModule::GameSave();
    for (auto _ : state) {
        ++g->currencies[0];
        m->SavePeriodic();
    }
    engine::ResetForTests();
    SaveDataModule::ResetInstance();
}
BENCHMARK(BM_PeriodicSaveOneChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The floor of the save above: the same eight texts written by bare SQLite
// in one transaction with the store's settings, one of them changed before
// each commit.
void BM_BareSqliteCommit(benchmark::State& state) {
    engine::ResetForTests();
    std::vector<std::pair<std::string, std::string>> rows;
    {
        BenchStore store(1);
        SaveDataModule* m = NewModule();
        FillPlayer();
        auto add = [&rows](auto& strategy) { rows.emplace_back(strategy.key(), *strategy.PrepareSave()); };
        add(m->gameStrategy), add(m->teachStrategy), add(m->accountStrategy), add(m->towerStrategy);
        add(m->shopStrategy), add(m->taskStrategy), add(m->levelStrategy), add(m->settingStrategy);
        engine::ResetForTests();
        SaveDataModule::ResetInstance();
    }
    std::string dir = std::filesystem::temp_directory_path().string() + "/gd-bare-bench-XXXXXX";
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir + "/bare.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    // The store's settings: held (exclusive locking), WAL, the durability's
    // synchronous mode, the same table and statement.
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, state.range(0) == 0 ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* set = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, &set, nullptr);
    auto commit = [&] {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& [k, v] : rows) {
            sqlite3_bind_text64(set, 1, k.data(), k.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_bind_text64(set, 2, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_step(set);
            sqlite3_reset(set);
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError("commit failed");
    };
    commit();
    // The changed document: a counter of the same width in the game record's text.
    std::string& changed = rows.front().second;
    const std::string stamp = "\"benchTick\":";
    changed.insert(1, stamp + "1000000000,");
    long tick = 1000000000;
    for (auto _ : state) {
        const std::string digits = std::to_string(++tick);
        changed.replace(1 + stamp.size(), digits.size(), digits);
        commit();
    }
    sqlite3_finalize(set);
    sqlite3_close(db);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_BareSqliteCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The eight texts alone, without the store.
void BM_PeriodicSaveTextsOnly(benchmark::State& state) {
    engine::ResetForTests();
    BenchStore store(1);
    SaveDataModule* m = NewModule();
    FillPlayer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(m->gameStrategy.PrepareSave());
        benchmark::DoNotOptimize(m->teachStrategy.PrepareSave());
        benchmark::DoNotOptimize(m->accountStrategy.PrepareSave());
        benchmark::DoNotOptimize(m->towerStrategy.PrepareSave());
        benchmark::DoNotOptimize(m->shopStrategy.PrepareSave());
        benchmark::DoNotOptimize(m->taskStrategy.PrepareSave());
        benchmark::DoNotOptimize(m->levelStrategy.PrepareSave());
        benchmark::DoNotOptimize(m->settingStrategy.PrepareSave());
    }
    engine::ResetForTests();
    SaveDataModule::ResetInstance();
}
BENCHMARK(BM_PeriodicSaveTextsOnly)->Unit(benchmark::kMicrosecond);

// A start: the nine documents of initialisation read and built.
void BM_LoadStartupDocuments(benchmark::State& state) {
    engine::ResetForTests();
    BenchStore store(1);
    SaveDataModule* m = NewModule();
    FillPlayer();
    m->SaveAllData();
    engine::ResetForTests();
    SaveDataModule::ResetInstance();
    for (auto _ : state) {
        engine::GameObject* go = engine::GameObject::Create("SaveDataModule_DynamicInstance");
        SaveDataModule* fresh = go->AddComponent<SaveDataModule>();
        fresh->InitGameModule();
        benchmark::DoNotOptimize(SaveDataModule::LevelSave());
        state.PauseTiming();
        engine::DestroyImmediate(go);
        SaveDataModule::ResetInstance();
        state.ResumeTiming();
    }
    engine::ResetForTests();
}
BENCHMARK(BM_LoadStartupDocuments)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
