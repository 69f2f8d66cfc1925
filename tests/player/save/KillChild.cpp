// Child process of the kill test: loads the documents from the store at
// argv[1], then saves them over and over through the periodic save, each
// save with a higher generation number written into one member of each of
// the eight documents, and reports every completed save's generation as 8
// bytes on the file descriptor argv[2]. It runs until it is killed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/KeyValueStore.h"
#include "player/save/SaveDataModule.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    engine::KeyValueStoreSettings settings;
    settings.path = argv[1];
    auto opened = engine::KeyValueStore::Open(settings);
    if (!opened.ok()) {
        std::fprintf(stderr, "%s\n", opened.message().c_str());
        return 3;
    }
    std::unique_ptr<engine::KeyValueStore> store = std::move(opened).value();
    int fd = std::atoi(argv[2]);
    EnginePlayerPrefs prefs(store.get());
    PlayerPrefsDoor::Install(&prefs);

    engine::GameObject* go = engine::GameObject::Create("SaveDataModule_DynamicInstance");
    SaveDataModule* m = go->AddComponent<SaveDataModule>();
    m->InitGameModule();
    m->gameStrategy.LoadData();
    GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr) return 4;
    // Bulk, so a kill often lands inside a write.
    LevelSaveData* level = SaveDataModule::LevelSave();
    if (level->lvRewardDatas.size() < 300)
        for (int i = 0; i < 300; ++i) level->SetRewardData(1000 + i, E_LvRewardType::CanReward);
    TowerSaveData* towers = SaveDataModule::TowerSave();
    while (towers->BagTowerDatas.size() < 60) towers->BagTowerDatas.push_back(TowerData{});
    AccountSaveData* account = SaveDataModule::AccountSave();

    int64_t generation = game->gameTimes;
    for (;;) {
        ++generation;
        auto g = static_cast<int32_t>(generation);
        game->gameTimes = g;
        SaveDataModule::TeachSave()->SetState(1, g);
        account->accountItemDatas.front().ItemCount = g;
        towers->CurHeroTowerId = g;
        SaveDataModule::ShopSave()->totalLotteryEquipTimes = g;
        SaveDataModule::TaskSave()->taskStartDay = g;
        level->lvRewardDatas.front().RewardId = g;
        SaveDataModule::SettingSave()->selectedLanguage = g;
        int64_t before = m->CompletedBatchSaves();
        engine::Engine::Tick(0.25f);
        m->saveTimePoint = 0.0f;
        m->OnUpdate(0.25f);
        if (m->CompletedBatchSaves() != before + 1) return 5;
        if (write(fd, &generation, sizeof generation) != sizeof generation) return 6;
    }
}
