// The battle flow on the real maps: the flow installed, the shipped game mode
// config published and no emitter patterns loaded; helpers start a level as
// the game does and open the battle screen by hand (the tests run without a
// page manager) and make loose hand cards. Tear-down drops the screen, the
// cards, the save module when one was started, the actors, the config and
// the flow's neighbours.
#pragma once

#include <filesystem>
#include <fstream>
#include <vector>

#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardDrag.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/BattleHand.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/UIGamePlayPage.h"
#include "framework/core/GameModeConfig.h"
#include "player/save/PlayerPrefsSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveDataModule.h"
#include "tests/battle/BattleFixture.h"
#include "tests/battle/LevelSetUp.h"

class FlowFixture : public BattleFixture {
protected:
    static constexpr float kStep = 0.05f;

    FlowFixture() { startMode = false; }
    void SetUp() override {
        BattleFixture::SetUp();
        BattleFlowInstall::Install();
        LevelSetUp::PublishModeConfig();
        EmitterUtil::ClearForTests();
    }
    void TearDown() override {
        if (page) engine::DestroyImmediate(page->gameObject());
        page = nullptr;
        if (saves) {
            engine::DestroyImmediate(saves->gameObject());
            SaveDataModule::ResetInstance();
            PlayerPrefsDoor::Reset();
            saves = nullptr;
        }
        for (UICard* c : cards) engine::DestroyImmediate(c->gameObject());
        cards.clear();
        if (world) world->ClearActor();
        GameModeConfig::SetInstance(nullptr);
        ProgressNeighbours::Reset();
        DragNeighbours::Reset();
        BACmpt_Drag::s_SsDraging = false;
        BattleFixture::TearDown();
        EmitterUtil::ClearForTests();
    }

    // Starts level `pass` (`again`: as a restart, waiting for the new mode) and
    // steps frames of `step` until its battle mode is initialised, then
    // `settle` frames more.
    GameMode_GamePlay* StartLevel(int pass, int settle = 0, bool again = false, float step = kStep) {
        GameMode_GamePlay* before = again ? GameMode_GamePlay::Instance() : nullptr;
        GamePlayDatabase::Instance().SetPassID(pass);
        world->ChangeGameMode(EGameModeType::GamePlay, again).Forget();
        for (int i = 0; i < 30; ++i) {
            WorldFrame(1, step);
            if (GameMode_GamePlay* m = GameMode_GamePlay::Instance(); m && m != before && m->isInit) {
                if (settle > 0) WorldFrame(settle, step);
                return m;
            }
        }
        ADD_FAILURE() << "the battle did not start";
        return nullptr;
    }
    // The battle screen, opened by hand.
    UIGamePlayPage* OpenPage() {
        page = engine::GameObject::Create("UIGamePlayPage")->AddComponent<UIGamePlayPage>();
        page->OnOpen();
        return page;
    }
    // A hand card of the tower, outside any page (gone at tear-down).
    UICard* Card(int towerId) {
        UICard* c = engine::GameObject::Create("Card")->AddComponent<UICard>();
        TowerData d;
        d.TowerId = towerId;
        c->Init(d, 0);
        cards.push_back(c);
        return c;
    }
    static Grid* Cell(engine::Vector2Int c) { return BattleSys_Map::InstanceNoAlloc()->GetGrid(c); }
    // The save module over a store in memory, its documents loaded (with
    // `player`, the player record and the talents too, as the game's later
    // loading steps do).
    void StartSaves(bool player = false) {
        PlayerPrefsDoor::Install(&prefs);
        saves = engine::GameObject::Create("SaveDataModule_DynamicInstance")->AddComponent<SaveDataModule>();
        saves->InitGameModule();
        saves->progressStrategy.LoadData();
        if (player) {
            saves->gameStrategy.LoadData();
            saves->talentSaveStrategy.LoadData();
        }
        Frame(2);
        ASSERT_NE(ProgressHelper::Data(), nullptr);
    }

    UIGamePlayPage* page = nullptr;
    SaveDataModule* saves = nullptr;
    LevelSetUp::MemoryPrefs prefs;
    std::vector<UICard*> cards;
};
