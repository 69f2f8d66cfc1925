// The tower, card-details and hero pages opened through the page manager
// with the shipped page configuration and templates.
#include <set>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UIStandInPage.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/ui/PlayerPages.h"
#include "player/ui/UI_CardInfo.h"
#include "player/ui/UI_HeroPage.h"
#include "player/ui/UI_TowerPage.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

class PlayerPagesTest : public LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        UIModule::ResetInstance();
        UIKit::RegisterComponents();
        PlayerPages::RegisterComponents();
        TowerPageNeighbours::Reset();
        TowerPageNeighbours::Get().showTips = [this](const std::string& k, float) { tips.push_back(k); };
        nlohmann::json towers = nlohmann::json::array();
        for (int id = 1; id <= 6; ++id)
            towers.push_back(Row("tbl_tbltower", {{"id", id}, {"name", "Tower_Name_" + std::to_string(id)},
                                                  {"unlockType", id == 6 ? 1 : 0}, {"unlockParam", id}, {"unlockTip", "Tower_Lock"},
                                                  {"IsBagDisplay", true}, {"IsGainTower", false},
                                                  {"pieceId", id == 1 ? "3007" : "3008"}}, id));
        nlohmann::json ups = Rows("tbl_tbltowerup",
                                  {{{"id", 101}, {"towerId", 1}, {"level", 1}, {"atkBonus", 10}, {"rangeBonus", 2}, {"nextLevelId", 102},
                                    {"upgradeCost", {{{"id", "1001"}, {"intValue", 50}}, {{"id", "any"}, {"intValue", 10}}}}},
                                   {{"id", 102}, {"towerId", 1}, {"level", 2}, {"atkBonus", 2.5}, {"rangeBonus", 0}, {"nextLevelId", 0},
                                    {"upgradeCost", {{{"id", "1001"}, {"intValue", 80}}, {{"id", "any"}, {"intValue", 20}}}}}});
        nlohmann::json merges = Rows("tbl_tblfourthmerge",
                                     {{{"id", 11}, {"towerId", 1}, {"UnlockFunc", 3}, {"unlockLevel", 2}, {"desc", "FM_11"}},
                                      {{"id", 12}, {"towerId", 1}, {"UnlockFunc", 2}, {"unlockLevel", 4}, {"desc", "FM_12"}}});
        nlohmann::json heroes = Rows("tbl_tblhero", {{{"id", 50}, {"name", "Hero_50"}}, {{"id", 51}, {"name", "Hero_51"}}});
        nlohmann::json heroUps = Rows("tbl_tblheroup",
                                      {{{"id", 501}, {"towerId", 51}, {"level", 1}, {"atkBonus", 4}, {"nextLevelId", 0},
                                        {"upgradeCost", {{{"id", "1003"}, {"intValue", 30}}}}}});
        nlohmann::json skills = Rows("tbl_tblheroskill",
                                     {{{"id", 901}, {"towerId", 51}, {"level", 1}, {"desc", "Skill_1"}, {"lockDesc", "Skill_1_Lock"}},
                                      {{"id", 902}, {"towerId", 51}, {"level", 3}, {"desc", "Skill_2"}, {"lockDesc", "Skill_2_Lock"}}});
        Start({{"tbl_tbltower", towers}, {"tbl_tbltowerup", ups}, {"tbl_tblfourthmerge", merges},
               {"tbl_tblhero", heroes}, {"tbl_tblheroup", heroUps}, {"tbl_tblheroskill", skills}});
        tower = std::make_unique<GameSystem_Tower>();
        tower->InitSystem();
        tower->OnInitTowerDataHandle();
        tower->InitHeroConfigInfo();
        save = SaveDataModule::TowerSave();
        SaveDataModule::AccountSave()->accountItemDatas.clear();
        LedgerSaves::ResetCounters();
        AnalyticsManager::Reset();

        engine::GameObject* canvas = engine::GameObject::Create("MenuCanvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* root = engine::GameObject::Create("PageRoot", canvas->transform());
        auto* rootRect = root->AddComponent<engine::RectTransform>();
        engine::GameObject* go = engine::GameObject::Create("UIModule");
        ui = go->AddComponent<UIModule>();
        ui->SetUIConfig(UIConfig::Load("UI/UIConfig"));  // the shipped configuration
        ui->SetPageRoot(rootRect);
        ui->InitGameModule();
    }
    void TearDown() override {
        UIModule::ResetInstance();
        tower->ReleaseSystem();
        TowerPageNeighbours::Reset();
        LedgerFixture::TearDown();
    }
    template <class T>
    T Await(engine::Task<T> task) {
        for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
        EXPECT_TRUE(task.IsCompleted());
        return task.IsCompleted() ? task.Result() : nullptr;
    }
    void Close(E_UIPageType t) {
        ui->ClosePage(t, false);
        Frames(5, 1.0f / 60.0f);
        EXPECT_EQ(ui->FindOpenedPage(t), nullptr) << UIPageTypes::Name(t);
    }
    std::unique_ptr<GameSystem_Tower> tower;
    TowerSaveData* save = nullptr;
    UIModule* ui = nullptr;
    std::vector<std::string> tips;
};

TEST_F(PlayerPagesTest, EveryPlayerPageIdOpensItsRealPageAndCloses) {
    const std::vector<E_UIPageType> ids = {E_UIPageType::UI_TowerPage, E_UIPageType::UI_CardInfo,
                                           E_UIPageType::UI_HeroPage,  E_UIPageType::UI_HeroInfo,
                                           E_UIPageType::UI_CdkeyPage, E_UIPageType::UI_TalentTreePage,
                                           E_UIPageType::UI_NewTowerTip};
    for (E_UIPageType t : ids) {
        const UIConfigInfo* info = ui->GetUIConfig()->Find(t);
        ASSERT_NE(info, nullptr) << UIPageTypes::Name(t);
        EXPECT_EQ(info->m_pageReference, "UI/Pages/Player/" + UIPageTypes::Name(t));
        UIModule::Page* page = Await(ui->OpenPage(t, true));
        ASSERT_NE(page, nullptr) << UIPageTypes::Name(t);
        EXPECT_EQ(page->PageType(), t);
        EXPECT_EQ(dynamic_cast<UIStandInPage*>(page), nullptr) << UIPageTypes::Name(t);
        Close(t);
    }
}

TEST_F(PlayerPagesTest, TowerPageShowsTheCollectionSwapsAndRemovesItsListenersOnClose) {
    const int before = EventModule::ListenerCount(E_GameEvent::SelectTower);
    auto* page = dynamic_cast<UI_TowerPage*>(Await(ui->OpenPage(E_UIPageType::UI_TowerPage, true)));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->CarryCards().size(), 4u);
    ASSERT_EQ(page->BagCards().size(), 2u);
    EXPECT_EQ(page->CarryCards()[0].TowerName->text(), "Tower_Name_1");
    EXPECT_EQ(page->CarryCards()[0].LevelText->text(), "LV.1");
    EXPECT_EQ(page->CarryCards()[0].ProgressText->text(), "0/10");
    EXPECT_EQ(page->BagCards()[0].data.TowerId, 5);  // unlocked before locked
    EXPECT_TRUE(page->BagCards()[1].MaskObj->activeSelf());
    EXPECT_FALSE(page->BagCards()[0].MaskObj->activeSelf());
    page->BagCards()[1].MaskBtn->Click();  // the locked tower's unlock tip
    page->BagCards()[0].MaskBtn->Click();  // unlocked: nothing
    EXPECT_EQ(tips, (std::vector<std::string>{"Tower_Lock"}));
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::SelectTower), before + 1);

    // Tapping a bag card opens its details; Use offers it and closes them.
    page->BagCards()[0].TowerBtn->Click();
    Frames(5, 1.0f / 60.0f);
    auto* info = dynamic_cast<UI_CardInfo*>(ui->FindOpenedPage(E_UIPageType::UI_CardInfo));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->model.record.TowerId, 5);
    info->UseBtn->Click();
    Frames(5, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CardInfo), nullptr);
    EXPECT_FALSE(page->BagAreaObj->activeSelf());
    EXPECT_TRUE(page->SelectedAreaObj->activeSelf());
    ASSERT_EQ(page->SelectedCards().size(), 1u);
    EXPECT_EQ(page->SelectedCards()[0].data.TowerId, 5);
    EXPECT_TRUE(page->CarryCards()[2].ChangeObj->activeSelf());

    // The swap button of slot 2 takes the offered tower in.
    const int64_t saves = LedgerSaves::Writes();
    page->CarryCards()[2].ChangeBtn->Click();
    EXPECT_EQ(save->CarryTowerDatas[2].TowerId, 5);
    EXPECT_TRUE(save->CarryTowerDatas[2].IsCarryed);
    EXPECT_FALSE(save->GetTowerDataById(3, ETowerArchiveMode::Bag).IsCarryed);
    EXPECT_EQ(save->GetTowerDataById(3, ETowerArchiveMode::Bag).TowerId, 3);
    EXPECT_EQ(page->CarryCards()[2].data.TowerId, 5);
    EXPECT_FALSE(page->CarryCards()[2].ChangeObj->activeSelf());
    EXPECT_TRUE(page->BagAreaObj->activeSelf());
    EXPECT_EQ(LedgerSaves::Writes(), saves + 1);  // the tower document, once

    // Cancel during a selection moves nothing.
    EventModule::BroadCast<E_GameEvent::SelectTower>(save->BagTowerDatas[0]);
    EXPECT_TRUE(page->SelectedAreaObj->activeSelf());
    const auto carriedBefore = save->CarryTowerDatas;
    page->CancleBtn->Click();
    EXPECT_TRUE(page->BagAreaObj->activeSelf());
    ASSERT_EQ(save->CarryTowerDatas.size(), carriedBefore.size());
    for (size_t i = 0; i < carriedBefore.size(); ++i)
        EXPECT_EQ(save->CarryTowerDatas[i].TowerId, carriedBefore[i].TowerId);

    Close(E_UIPageType::UI_TowerPage);
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::SelectTower), before);
}

TEST_F(PlayerPagesTest, CardInfoShowsCostAndOptionsAndItsUpgradeSpends) {
    const int before = EventModule::ListenerCount(E_GameEvent::TowerUpgrade);
    auto* page = dynamic_cast<UI_CardInfo*>(
        Await(ui->OpenPage<TowerData>(E_UIPageType::UI_CardInfo, true, save->CarryTowerDatas[0])));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Name->text(), "Tower_Name_1");
    EXPECT_EQ(page->LevelText->text(), "LV.1");
    EXPECT_EQ(page->UpCount->text(), "50");
    EXPECT_FLOAT_EQ(page->UpCount->color().g, 0.0f);  // red: short
    EXPECT_EQ(page->ProgressText->text(), "0/10");
    EXPECT_FALSE(page->UseBtn->Interactable());  // carried
    ASSERT_EQ(page->SkillCells().size(), 2u);
    EXPECT_EQ(page->SkillCells()[0].Desc->text(), "FM_11");
    EXPECT_TRUE(page->SkillCells()[0].MaskObj->activeSelf());
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::TowerUpgrade), before + 1);

    page->UpLevelBtn->Click();  // short of both: the currency tip only
    EXPECT_EQ(page->lastUpgrade, CardInfoModel::UpgradeResult::CurrencyShort);
    EXPECT_EQ(tips, (std::vector<std::string>{"Up_Tip_1"}));

    AccountUtil::ModifyAccountItemCount("1001", 60, "x");
    AccountUtil::ModifyAccountItemCount("3007", 12, "x");
    page->UpLevelBtn->Click();
    EXPECT_EQ(page->lastUpgrade, CardInfoModel::UpgradeResult::Upgraded);
    EXPECT_EQ(Count("1001"), 10);
    EXPECT_EQ(Count("3007"), 2);
    EXPECT_EQ(save->CarryTowerDatas[0].TowerLevel, 2);
    EXPECT_EQ(page->LevelText->text(), "LV.2");
    EXPECT_EQ(page->UpCount->text(), "80");  // the next level's cost
    EXPECT_EQ(page->ProgressText->text(), "2/20");
    EXPECT_FALSE(page->SkillCells()[0].MaskObj->activeSelf());  // level 2 reached
    EXPECT_TRUE(page->SkillCells()[1].MaskObj->activeSelf());
    page->SkillCells()[1].Btn->Click();
    EXPECT_EQ(tips.back(), "Tower_Tip1");

    page->BackBtn->Click();
    Frames(5, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CardInfo), nullptr);
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::TowerUpgrade), before);
}

TEST_F(PlayerPagesTest, HeroPagesShowTheHeroesSelectAndUpgrade) {
    // Without hero towers the page keeps its template and makes no card.
    const int before = EventModule::ListenerCount(E_GameEvent::SelectHeroTower);
    auto* empty = dynamic_cast<UI_HeroPage*>(Await(ui->OpenPage(E_UIPageType::UI_HeroPage, true)));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Cards().empty());
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::SelectHeroTower), before + 1);
    Close(E_UIPageType::UI_HeroPage);
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::SelectHeroTower), before);

    TowerData a, b;
    a.TowerId = 50;
    a.TowerLevel = 1;
    b.TowerId = 51;
    b.TowerLevel = 1;
    a.SetTowerType(E_TowerLockType::Unlock);
    b.SetTowerType(E_TowerLockType::Unlock);
    save->HeroTowerDatas = {a, b};
    save->CurHeroTowerId = 50;
    tower->InitHeroConfigInfo();
    auto* page = dynamic_cast<UI_HeroPage*>(Await(ui->OpenPage(E_UIPageType::UI_HeroPage, true)));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Cards().size(), 2u);
    EXPECT_EQ(page->Name->text(), "Hero_50");
    EXPECT_TRUE(page->Cards()[0].CarryObj->activeSelf());
    EXPECT_FALSE(page->SelectBtn->Interactable());
    auto selectMaterial = [&] { return page->SelectBtn->gameObject()->GetComponent<engine::Image>()->material; };
    EXPECT_EQ(selectMaterial(), "UIGray");

    page->Cards()[1].HeroTowerBtn->Click();  // SelectHeroTower
    EXPECT_EQ(page->Name->text(), "Hero_51");
    EXPECT_TRUE(page->Cards()[1].LightObj->activeSelf());
    EXPECT_FALSE(page->Cards()[0].LightObj->activeSelf());
    EXPECT_TRUE(page->SelectBtn->Interactable());
    EXPECT_EQ(selectMaterial(), "");
    page->SelectBtn->Click();
    EXPECT_EQ(save->CurHeroTowerId, 51);
    EXPECT_FALSE(page->SelectBtn->Interactable());
    EXPECT_EQ(selectMaterial(), "UIGray");
    EXPECT_TRUE(page->Cards()[1].CarryObj->activeSelf());
    EXPECT_FALSE(page->Cards()[0].CarryObj->activeSelf());

    // The upgrade button opens the details of the shown hero.
    page->UpBtn->Click();
    Frames(5, 1.0f / 60.0f);
    auto* info = dynamic_cast<UI_HeroInfo*>(ui->FindOpenedPage(E_UIPageType::UI_HeroInfo));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Name->text(), "Hero_51");
    EXPECT_EQ(info->Level->text(), "1");
    EXPECT_EQ(info->CostCount->text(), "30");
    EXPECT_FLOAT_EQ(info->CostCount->color().g, 0.0f);  // red
    EXPECT_FALSE(info->UpTipObj->activeSelf());
    ASSERT_EQ(info->SkillRows().size(), 2u);
    EXPECT_EQ(info->SkillRows()[0].Desc->text(), "Skill_1");
    EXPECT_FALSE(info->SkillRows()[0].MaskObj->activeSelf());
    EXPECT_EQ(info->SkillRows()[1].Desc->text(), "Skill_2_Lock");  // level 3 on a level-1 hero
    EXPECT_TRUE(info->SkillRows()[1].MaskObj->activeSelf());
    AccountUtil::ModifyAccountItemCount("1003", 29, "x");
    info->UpBtn->Click();
    EXPECT_EQ(info->lastUpgrade, HeroInfoModel::UpgradeResult::Short);
    EXPECT_EQ(tips.back(), "精粹不足");
    AccountUtil::ModifyAccountItemCount("1003", 1, "x");
    info->UpBtn->Click();
    EXPECT_EQ(info->lastUpgrade, HeroInfoModel::UpgradeResult::Upgraded);
    EXPECT_EQ(Count("1003"), 0);
    EXPECT_EQ(info->Level->text(), "2");
    EXPECT_EQ(page->LevelText->text(), "LV.2");  // the hero page heard HeroTowerUpgrade
    info->BackBtn->Click();
    Frames(5, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_HeroInfo), nullptr);
    Close(E_UIPageType::UI_HeroPage);
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::HeroTowerUpgrade), 0);
}

}  // namespace
}  // namespace ledgertest
