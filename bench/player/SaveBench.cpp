// The save module's two hot paths with a full player record: the periodic
// save of the eight documents (texts built and written in one transaction)
// and the load of the nine start-up documents. Argument: 0 = PowerLoss
// durability (fsync per commit, the game's setting), 1 = ProcessCrash.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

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
