/*
 * Makes the player pages usable by the engine and the UI kit. Install registers the component
 * types first, then fills hooks owned by other modules, so that those modules can show tips, open
 * the reward page or read the run and the unlocked level through a plain function. The hooks that
 * read save data fetch the record on each call and fall back to a fixed number when there is none.
 */
#include "player/ui/PlayerPages.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "framework/ui/SmallComponents.h"
#include "framework/ui/UIKitHooks.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/progression/CdkeyRedeem.h"
#include "player/progression/GameModule_RedPoint.h"
#include "player/save/PlayerHooks.h"
#include "player/save/SaveDataModule.h"
#include "player/ui/TalentTreePage.h"
#include "player/ui/UINewTowerTip.h"
#include "player/ui/UIRedPoint.h"
#include "player/ui/UI_CardInfo.h"
#include "player/ui/UI_CdkeyPage.h"
#include "player/ui/UI_HeroPage.h"
#include "player/ui/UI_TowerCard.h"
#include "player/ui/UI_TowerFourthMerge.h"
#include "player/ui/UI_TowerPage.h"

void PlayerPages::RegisterComponents() {
    // The string is the name the type is registered under, so renaming a class must not change it
    // while templates still use the old name.
    engine::RegisterComponentType<UI_CdkeyPage>("UI_CdkeyPage");
    engine::RegisterComponentType<TalentTreePage>("TalentTreePage");
    engine::RegisterComponentType<UINewTowerTip>("UINewTowerTip");
    engine::RegisterComponentType<UIRedPoint>("UIRedPoint");
    engine::RegisterComponentType<GameModule_RedPoint>("GameModule_RedPoint");
    engine::RegisterComponentType<UI_TowerPage>("UI_TowerPage");
    engine::RegisterComponentType<UI_CardInfo>("UI_CardInfo");
    engine::RegisterComponentType<UI_TowerCard>("UI_TowerCard");
    engine::RegisterComponentType<UI_TowerCard_Drag>("UI_TowerCard_Drag");
    engine::RegisterComponentType<UI_TowerFourthMerge>("UI_TowerFourthMerge");
    engine::RegisterComponentType<UI_SkillItem>("UI_SkillItem");
    engine::RegisterComponentType<UI_HeroPage>("UI_HeroPage");
    engine::RegisterComponentType<UI_HeroInfo>("UI_HeroInfo");
}

void PlayerPages::Install() {
    RegisterComponents();
    // One function without captures is copied into three separate hooks, so tower pages, gift
    // codes and failed saves show their tips in the same way.
    auto tips = [](const std::string& keyOrText, float seconds) { UITipsModule::ShowDictTips(keyOrText, seconds); };
    TowerPageNeighbours::Get().showTips = tips;
    CdkeyNeighbours::Get().showDictTips = tips;
    PlayerHooks::Get().showTips = tips;  // a save that fails during play
    GameSystem_GetReward::OpenRewardPanel = [] {
        // The result of opening the page is dropped with Forget, so the caller goes on without
        // waiting for it.
        if (UIModule* ui = UIModule::Instance()) ui->OpenPage(E_UIPageType::UI_RewardGotPage, true).Forget();
    };
    UIKitHooks::Get().tempLevel = [] {
        const TempSaveData* run = SaveDataModule::TempSave();
        // -1 means that there is no run record; the wave below uses the same value.
        return run ? run->level : -1;
    };
    UIKitHooks::Get().tempWave = [] {
        const TempSaveData* run = SaveDataModule::TempSave();
        return run ? run->wave : -1;
    };
    UnlockedLevelSource::Get() = [] {
        const GameSaveData* game = SaveDataModule::GameSave();
        // Without a game record the level locks see level 0.
        return game ? game->playerUnlockedLv : 0;
    };
}
