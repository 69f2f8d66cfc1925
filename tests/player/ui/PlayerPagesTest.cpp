// The tower, card-details and hero pages opened through the page manager
// with the shipped page configuration and templates.
#include <algorithm>
#include <set>

#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "foundation/AudioUtil.h"
#include "foundation/FoundationServices.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UIPlainPage.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/ui/PlayerPages.h"
#include "player/ui/UI_CardInfo.h"
#include "player/ui/UI_HeroPage.h"
#include "player/ui/UI_TowerPage.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

// Opens the tower, card-details and hero pages from the shipped configuration and templates and
// plays them against a real tower system, save data and ledger. SetUp loads tables with known
// numbers, lets the tower system fill the saved collection from them, and then starts the UI
// module. Tests open pages with Await, act through button clicks, direct pointer events or event
// broadcasts, and compare what the page shows with the saved records, the ledger, the analytics
// events and the recorded tips and sounds. Pages and cards talk through EventModule, so several
// tests also count listeners to show that closing a page removes them.
class PlayerPagesTest : public LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        UIModule::ResetInstance();
        UIKit::RegisterComponents();
        PlayerPages::RegisterComponents();
        TowerPageNeighbours::Reset();
        // Key and duration go into two vectors in step, so entry i of one belongs to entry i of
        // the other; a test that clears one has to clear both.
        TowerPageNeighbours::Get().showTips = [this](const std::string& k, float s) {
            tips.push_back(k);
            tipSeconds.push_back(s);
        };
        // The sound throttle keeps state between tests; without the reset a sound from an earlier
        // test could suppress one expected here.
        AudioUtil::ResetForTests();
        // Captures this fixture in a process-wide service, which is why TearDown sets it back to
        // null.
        Quarn::FoundationServices::Instance().playOneShot = [this](const std::string& clip) { sounds.push_back(clip); };
        // Towers 1..6; 4 is a gain tower, 6 is locked until level 6.
        nlohmann::json towers = nlohmann::json::array();
        // Towers 1 to 4 end up carried and 5 and 6 in the bag. Tower 1 has its own piece item,
        // 3007, so its upgrades can be paid without touching the pieces of the others.
        for (int id = 1; id <= 6; ++id)
            towers.push_back(Row("tbl_tbltower", {{"id", id}, {"name", "Tower_Name_" + std::to_string(id)},
                                                  {"unlockType", id == 6 ? 1 : 0}, {"unlockParam", id}, {"unlockTip", "Tower_Lock"},
                                                  {"IsBagDisplay", true}, {"IsGainTower", id == 4},
                                                  {"pieceId", id == 1 ? "3007" : "3008"}}, id));
        // Tower 1 has two levels: the first costs 50 of item 1001 and 10 pieces, the second 80 and
        // 20. The cost id "any" stands for the tower's own piece item, here 3007. A nextLevelId of
        // 0 ends the chain.
        nlohmann::json ups = Rows("tbl_tbltowerup",
                                  {{{"id", 101}, {"towerId", 1}, {"level", 1}, {"atkBonus", 10}, {"rangeBonus", 2}, {"nextLevelId", 102},
                                    {"upgradeCost", {{{"id", "1001"}, {"intValue", 50}}, {{"id", "any"}, {"intValue", 10}}}}},
                                   {{"id", 102}, {"towerId", 1}, {"level", 2}, {"atkBonus", 2.5}, {"rangeBonus", 0}, {"nextLevelId", 0},
                                    {"upgradeCost", {{{"id", "1001"}, {"intValue", 80}}, {{"id", "any"}, {"intValue", 20}}}}}});
        // Two options of tower 1, unlocked at levels 2 and 4, so level 3 has one open and one
        // locked. Option 12 has no skill background, which exercises the fallback picture.
        nlohmann::json merges = Rows("tbl_tblfourthmerge",
                                     {{{"id", 11}, {"towerId", 1}, {"UnlockFunc", 3}, {"unlockLevel", 2}, {"desc", "FM_11"},
                                       {"bgPath", "FM_Bg_11"}, {"skillBGPath", "FM_SkillBg_11"}, {"resPath", "FM_Icon_11"}},
                                      {{"id", 12}, {"towerId", 1}, {"UnlockFunc", 2}, {"unlockLevel", 4}, {"desc", "FM_12"},
                                       {"bgPath", "FM_Bg_12"}, {"skillBGPath", ""}, {"resPath", "FM_Icon_12"}}});
        nlohmann::json heroes = Rows("tbl_tblhero", {{{"id", 50}, {"name", "Hero_50"}}, {{"id", 51}, {"name", "Hero_51"}}});
        // Only hero 51 has an upgrade row: 30 of item 1003. Its skills need levels 1 and 3, so at
        // level 1 it has one open and one locked.
        nlohmann::json heroUps = Rows("tbl_tblheroup",
                                      {{{"id", 501}, {"towerId", 51}, {"level", 1}, {"atkBonus", 4}, {"nextLevelId", 0},
                                        {"upgradeCost", {{{"id", "1003"}, {"intValue", 30}}}}}});
        nlohmann::json skills = Rows("tbl_tblheroskill",
                                     {{{"id", 901}, {"towerId", 51}, {"level", 1}, {"desc", "Skill_1"}, {"lockDesc", "Skill_1_Lock"}},
                                      {{"id", 902}, {"towerId", 51}, {"level", 3}, {"desc", "Skill_2"}, {"lockDesc", "Skill_2_Lock"}}});
        Start({{"tbl_tbltower", towers}, {"tbl_tbltowerup", ups}, {"tbl_tblfourthmerge", merges},
               {"tbl_tblhero", heroes}, {"tbl_tblheroup", heroUps}, {"tbl_tblheroskill", skills}});
        // Made after Start because it works on the tables loaded there. The calls that follow fill
        // the tower records the pages show, so they come before any page opens.
        tower = std::make_unique<GameSystem_Tower>();
        tower->InitSystem();
        tower->OnInitTowerDataHandle();
        tower->InitHeroConfigInfo();
        save = SaveDataModule::TowerSave();
        // Empties the ledger so that a count in a test is exactly what the test itself put in.
        SaveDataModule::AccountSave()->accountItemDatas.clear();
        // Setting up writes saves and may send events; clearing both counters here lets tests
        // expect exact numbers.
        LedgerSaves::ResetCounters();
        analyticstest::Reset();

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
        // Kept so that tests can hand pointer events to it directly, without waiting for a frame
        // to read queued input.
        events = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    void TearDown() override {
        // Pages and their cards go first, while the tower system they were opened over still
        // exists; only then is the system released and are the hooks cleared.
        UIModule::ResetInstance();
        tower->ReleaseSystem();
        TowerPageNeighbours::Reset();
        Quarn::FoundationServices::Instance().playOneShot = nullptr;
        LedgerFixture::TearDown();
    }
    // T is a pointer to a page, since a task that does not complete within 20 frames yields null.
    // The failure is recorded here without ending the test, so callers check the result with
    // ASSERT_NE.
    template <class T>
    T Await(engine::Task<T> task) {
        for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
        EXPECT_TRUE(task.IsCompleted());
        return task.IsCompleted() ? task.Result() : nullptr;
    }
    // The five frames let closing finish. A page that stays open is reported under its name, which
    // matters when this runs in a loop over page ids.
    void Close(E_UIPageType t) {
        ui->ClosePage(t, false);
        Frames(5, 1.0f / 60.0f);
        EXPECT_EQ(ui->FindOpenedPage(t), nullptr) << UIPageTypes::Name(t);
    }
    std::unique_ptr<GameSystem_Tower> tower;
    // Points into the save module's tower record and is not owned. It sees changes made by the
    // pages at once, so tests compare through it before and after a click.
    TowerSaveData* save = nullptr;
    UIModule* ui = nullptr;
    // Screen point of an object's rectangle centre (the menu canvas is an overlay: world = screen).
    engine::Vector2 Centre(engine::GameObject* go) {
        // Brings the layout up to date first, so the rectangle is right even if the page changed
        // since the last frame.
        engine::Canvas::ForceUpdateCanvases();
        // A null object or one without a rectangle records a failure and yields the point (0, 0)
        // instead of crashing the run.
        auto* rect = go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
        EXPECT_NE(rect, nullptr);
        return rect ? rect->worldRect().center() : engine::Vector2{};
    }
    // Processed immediately, with pointer id 0 throughout, so successive calls form one gesture
    // and no frame passes between them.
    void Pointer(engine::PointerPhase phase, engine::Vector2 at) {
        engine::Canvas::ForceUpdateCanvases();
        events->ProcessPointer(0, static_cast<int>(phase), at);
    }
    void Tap(engine::Vector2 at) {
        Pointer(engine::PointerPhase::Down, at);
        Pointer(engine::PointerPhase::Up, at);
    }
    // Press at `from`, move past the drag threshold and on to `to`, release there.
    void DragTo(engine::Vector2 from, engine::Vector2 to) {
        Pointer(engine::PointerPhase::Down, from);
        // A short first move starts the drag. The second move then brings the card over the target
        // before the release decides what it was dropped on.
        Pointer(engine::PointerPhase::Move, from + engine::Vector2{30, 30});
        Pointer(engine::PointerPhase::Move, to);
        Pointer(engine::PointerPhase::Up, to);
    }
    // Returns copies in sending order, so a result stays valid after the sink is reset or receives
    // more events.
    std::vector<analyticstest::SentEvent> Sent(const std::string& name) const {
        std::vector<analyticstest::SentEvent> out;
        for (const auto& e : analyticstest::Sent())
            if (e.name == name) out.push_back(e);
        return out;
    }
    // Null if the page did not open in time or is of another type; the cast passes a null through.
    UI_TowerPage* OpenTowerPage() {
        return dynamic_cast<UI_TowerPage*>(Await(ui->OpenPage(E_UIPageType::UI_TowerPage, true)));
    }
    // The page is opened with this record, which may differ from the saved one: a test can raise
    // the level in its copy and look at a level the player has not reached.
    UI_CardInfo* OpenCardInfo(const TowerData& d) {
        return dynamic_cast<UI_CardInfo*>(Await(ui->OpenPage<TowerData>(E_UIPageType::UI_CardInfo, true, d)));
    }
    std::vector<std::string> tips;
    std::vector<float> tipSeconds;
    std::vector<std::string> sounds;
    engine::EventSystem* events = nullptr;
};

// Records the broadcasts of the tower events.
struct UpgradeProbe {
    // Tower id and carried flag of each upgrade, in order.
    std::vector<std::pair<int, bool>> seen;
    void OnTowerUpgrade(int id, bool carried) { seen.emplace_back(id, carried); }
    void OnSelectFourthTower(int index) { fourth.push_back(index); }
    // Indices of the options announced as selected; it stays empty when a locked option is tapped.
    std::vector<int> fourth;
};

// Checks cards in all three areas, since each area has its own layout and a missing size would
// show only there. The offered card exists only after a selection, so one is broadcast for the
// last part.
TEST_F(PlayerPagesTest, TowerCardsKeepTheirSizeAndSitInsideTheirAreas) {
    // Pooled cards come back reset to fill their anchors; the areas' layouts
    // give them their size again.
    auto* page = OpenTowerPage();
    ASSERT_NE(page, nullptr);
    Frames(3, 1.0f / 60);
    // A fatal assertion in this lambda leaves only the lambda, so the remaining cards are still
    // checked; the trace tells in which area a card failed.
    auto check = [](UI_TowerCard* card, const char* area) {
        SCOPED_TRACE(area);
        auto* rt = dynamic_cast<engine::RectTransform*>(card->transform());
        ASSERT_NE(rt, nullptr);
        EXPECT_NEAR(rt->rect().width, 220, 0.5);
        EXPECT_NEAR(rt->rect().height, 300, 0.5);
        auto* parent = dynamic_cast<engine::RectTransform*>(rt->parent());
        ASSERT_NE(parent, nullptr);
        const engine::Rect r = rt->worldRect(), p = parent->worldRect();
        // Only left and right edges are compared, with half a unit of tolerance for rounding.
        EXPECT_GE(r.x, p.x - 0.5f);
        EXPECT_LE(r.xMax(), p.xMax() + 0.5f);
    };
    // Without this an empty list would make the loop below pass without checking anything.
    ASSERT_FALSE(page->CarryCards().empty());
    for (UI_TowerCard* c : page->CarryCards()) check(c, "carry");
    for (UI_TowerCard* c : page->BagCards()) check(c, "bag");
    TowerData offered = SaveDataModule::TowerSave()->BagTowerDatas.front();
    EventModule::BroadCast<E_GameEvent::SelectTower>(offered);
    Frames(3, 1.0f / 60);
    ASSERT_EQ(page->SelectedCards().size(), 1u);
    check(page->SelectedCards().front(), "selected");
}

TEST_F(PlayerPagesTest, ATapAnywhereOnACardOpensItsDetailsWithTheirOptionRowsInPlace) {
    auto* page = OpenTowerPage();
    ASSERT_NE(page, nullptr);
    Frames(2, 1.0f / 60);
    // The tower's picture lies over the card's button: the tap still reaches it.
    UI_TowerCard* card = page->CarryCards().front();
    // Aims at the picture and not at the button, so a picture that swallowed the tap would leave
    // the details page closed and fail the next check.
    const engine::Vector2 at = Centre(card->TowerImage->gameObject());
    Pointer(engine::PointerPhase::Down, at);
    Pointer(engine::PointerPhase::Up, at);
    Frames(3, 1.0f / 60);
    auto* info = dynamic_cast<UI_CardInfo*>(ui->FindOpenedPage(E_UIPageType::UI_CardInfo));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->model.record.TowerId, card->m_TowerData.TowerId);
    // The option rows get their size from a layout, so they are measured only after further
    // frames.
    Frames(2, 1.0f / 60);
    ASSERT_FALSE(info->SkillItems().empty());
    for (UI_SkillItem* item : info->SkillItems()) {
        auto* rt = dynamic_cast<engine::RectTransform*>(item->transform());
        auto* parent = dynamic_cast<engine::RectTransform*>(rt->parent());
        ASSERT_NE(parent, nullptr);
        EXPECT_NEAR(rt->rect().width, 900, 0.5);
        EXPECT_NEAR(rt->rect().height, 140, 0.5);
        EXPECT_GE(rt->worldRect().x, parent->worldRect().x - 0.5f);
        EXPECT_LE(rt->worldRect().xMax(), parent->worldRect().xMax() + 0.5f);
    }
}

// Each page is opened without its argument, so it must also cope with having no tower, code or
// hero to show.
TEST_F(PlayerPagesTest, EveryPlayerPageIdOpensItsRealPageAndCloses) {
    const std::vector<E_UIPageType> ids = {E_UIPageType::UI_TowerPage, E_UIPageType::UI_CardInfo,
                                           E_UIPageType::UI_HeroPage,  E_UIPageType::UI_HeroInfo,
                                           E_UIPageType::UI_CdkeyPage, E_UIPageType::UI_TalentTreePage,
                                           E_UIPageType::UI_NewTowerTip};
    for (E_UIPageType t : ids) {
        const UIConfigInfo* info = ui->GetUIConfig()->Find(t);
        ASSERT_NE(info, nullptr) << UIPageTypes::Name(t);
        // The template path is derived from the page id's name, so renaming an id without moving
        // its template fails here.
        EXPECT_EQ(info->m_pageReference, "UI/Pages/Player/" + UIPageTypes::Name(t));
        UIModule::Page* page = Await(ui->OpenPage(t, true));
        ASSERT_NE(page, nullptr) << UIPageTypes::Name(t);
        EXPECT_EQ(page->PageType(), t);
        // A page without a class of its own would come up as UIPlainPage; this cast shows that the
        // real class was created.
        EXPECT_EQ(dynamic_cast<UIPlainPage*>(page), nullptr) << UIPageTypes::Name(t);
        Close(t);
    }
}

// Walks the whole swap: open a bag card's details, offer the tower, take it into a slot, and then
// offer another and cancel. It also pins how often the tower document is saved and how many
// listeners stand at the end.
TEST_F(PlayerPagesTest, TowerPageShowsTheCollectionAndSwapsWithTheSwapButton) {
    // Taken before the page opens, so the later counts hold no matter who else listens to the
    // event.
    const int before = EventModule::ListenerCount(E_GameEvent::SelectTower);
    auto* page = OpenTowerPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->CarryCards().size(), 4u);
    ASSERT_EQ(page->BagCards().size(), 2u);
    UI_TowerCard* first = page->CarryCards()[0];
    EXPECT_EQ(first->gameObject()->name(), "Tower_0");
    EXPECT_EQ(page->BagCards()[1]->gameObject()->name(), "Tower_1");
    EXPECT_EQ(first->TowerName->text(), "Tower_Name_1");
    EXPECT_EQ(first->LevelText->text(), "LV.1");
    // No pieces owned out of the 10 that the first level of tower 1 costs.
    EXPECT_EQ(first->ProgressText->text(), "0/10");
    // A carried card knows its slot from 0; a bag card has -1, checked below. The swap uses this
    // index to find the slot to replace.
    EXPECT_EQ(first->m_CarryIndex, 0);
    EXPECT_FALSE(page->CarryCards()[3]->ProgressBarRoot->activeSelf());  // tower 4 is a gain tower
    EXPECT_EQ(page->BagCards()[0]->m_TowerData.TowerId, 5);  // unlocked before locked
    EXPECT_EQ(page->BagCards()[0]->m_CarryIndex, -1);
    EXPECT_TRUE(page->BagCards()[1]->MaskObj->activeSelf());
    EXPECT_FALSE(page->BagCards()[0]->MaskObj->activeSelf());
    page->BagCards()[1]->MaskBtn->Click();  // the locked tower's unlock tip
    // The button lies on both bag cards, so the unlocked one must ignore the click. The single
    // entry in tips below proves it.
    page->BagCards()[0]->MaskBtn->Click();  // unlocked: nothing
    EXPECT_EQ(tips, (std::vector<std::string>{"Tower_Lock"}));
    EXPECT_EQ(tipSeconds, (std::vector<float>{2.0f}));

    // Tapping a bag card opens its details; Use offers it and closes them.
    page->BagCards()[0]->TowerBtn->Click();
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
    UI_TowerCard* selected = page->SelectedCards()[0];
    // Only the offered card is the draggable kind; carried and bag cards are plain ones with a
    // swap button or none.
    EXPECT_NE(dynamic_cast<UI_TowerCard_Drag*>(selected), nullptr);
    EXPECT_EQ(selected->m_TowerData.TowerId, 5);
    EXPECT_TRUE(selected->m_IsSelected);
    // The swap buttons show on carried cards only, since a slot is what the offered tower can be
    // exchanged with.
    for (UI_TowerCard* c : page->CarryCards()) EXPECT_TRUE(c->ChangeObj->activeSelf());
    for (UI_TowerCard* c : page->BagCards()) EXPECT_FALSE(c->ChangeObj->activeSelf());
    selected->TowerBtn->Click();  // the selected card opens nothing
    Frames(2, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CardInfo), nullptr);

    // The swap button of slot 2 takes the offered tower in.
    const int64_t saves = LedgerSaves::Writes();
    page->CarryCards()[2]->ChangeBtn->Click();
    EXPECT_EQ(save->CarryTowerDatas[2].TowerId, 5);
    EXPECT_TRUE(save->CarryTowerDatas[2].IsCarryed);
    EXPECT_FALSE(save->GetTowerDataById(3, ETowerArchiveMode::Bag).IsCarryed);
    // The cleared flag above could also be true of some other record; the id makes sure that tower
    // 3 really moved into the bag.
    EXPECT_EQ(save->GetTowerDataById(3, ETowerArchiveMode::Bag).TowerId, 3);
    EXPECT_EQ(page->CarryCards()[2]->m_TowerData.TowerId, 5);
    for (UI_TowerCard* c : page->CarryCards()) EXPECT_FALSE(c->ChangeObj->activeSelf());
    EXPECT_TRUE(page->BagAreaObj->activeSelf());
    EXPECT_FALSE(page->SelectedAreaObj->activeSelf());
    // A swap changes two lists but must write once. A second write would mean that both the card
    // and the page save.
    EXPECT_EQ(LedgerSaves::Writes(), saves + 1);  // the tower document, once
    auto changes = Sent("tower_change");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].params["up_tower_id"], 5);
    EXPECT_EQ(changes[0].params["down_tower_id"], 3);

    // Cancel during a selection moves nothing and still saves.
    EventModule::BroadCast<E_GameEvent::SelectTower>(save->BagTowerDatas[0]);
    EXPECT_TRUE(page->SelectedAreaObj->activeSelf());
    // A copy, not a reference; a reference would follow the change and the comparison below could
    // never fail.
    const auto carriedBefore = save->CarryTowerDatas;
    page->CancleBtn->Click();
    EXPECT_TRUE(page->BagAreaObj->activeSelf());
    // One write for the swap and one for the cancel, both counted from the same starting value.
    EXPECT_EQ(LedgerSaves::Writes(), saves + 2);
    ASSERT_EQ(save->CarryTowerDatas.size(), carriedBefore.size());
    for (size_t i = 0; i < carriedBefore.size(); ++i)
        EXPECT_EQ(save->CarryTowerDatas[i].TowerId, carriedBefore[i].TowerId);
    EXPECT_EQ(Sent("tower_change").size(), 1u);

    // The page and each of its seven cards listen; the shipped configuration
    // does not keep a closed tower page, so closing takes every listener away.
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::SelectTower), before + 1 + 7);
    Close(E_UIPageType::UI_TowerPage);
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::SelectTower), before);
}

TEST_F(PlayerPagesTest, ReopenedTowerPagesLeaveNoObjectsBehind) {
    // Cards and option rows come from scene-object pools of the pages' own
    // templates; a closed page takes its pools with it.
    size_t afterFirst = 0;
    // The first round may leave things that are created once and kept. Taking the count after it
    // and comparing after the second shows only what grows with each opening.
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(OpenTowerPage(), nullptr);
        // Offers a tower so that the offered card's pool is used as well, then opens the details
        // for the pool of option rows.
        EventModule::BroadCast<E_GameEvent::SelectTower>(save->GetTowerDataById(5, ETowerArchiveMode::Bag));
        ASSERT_NE(OpenCardInfo(save->CarryTowerDatas[0]), nullptr);
        Close(E_UIPageType::UI_CardInfo);
        Close(E_UIPageType::UI_TowerPage);
        if (round == 0) afterFirst = engine::GameObject::liveCount();
    }
    EXPECT_EQ(engine::GameObject::liveCount(), afterFirst);
}

TEST_F(PlayerPagesTest, TheSelectedCardDragsOntoASwapButtonOrReturnsWithoutAClick) {
    auto* page = OpenTowerPage();
    ASSERT_NE(page, nullptr);
    // Skips the details page: the broadcast is what its Use button causes, so the offered card
    // appears directly.
    EventModule::BroadCast<E_GameEvent::SelectTower>(save->GetTowerDataById(5, ETowerArchiveMode::Bag));
    ASSERT_EQ(page->SelectedCards().size(), 1u);
    UI_TowerCard* drag = page->SelectedCards()[0];
    ASSERT_NE(drag->CG, nullptr);
    // One frame settles the layout; a start position read earlier could differ from the place the
    // card returns to.
    Frames(1, 1.0f / 60.0f);
    const engine::Vector3 start = drag->transform()->position();
    const engine::Vector2 grab = Centre(drag->TowerImage->gameObject());

    // Mid-drag the card follows the pointer and lets hits through.
    Pointer(engine::PointerPhase::Down, grab);
    Pointer(engine::PointerPhase::Move, grab + engine::Vector2{30, 30});
    Pointer(engine::PointerPhase::Move, grab + engine::Vector2{60, 90});
    // While dragged the card lies under the pointer itself. If it still blocked hits, the release
    // would find the card and never the swap button beneath it.
    EXPECT_FALSE(drag->CG->blocksRaycasts);
    EXPECT_NE(drag->transform()->position().y, start.y);
    // Released over the page background (no button): back in place, nothing clicked.
    const engine::Vector2 empty = Centre(page->gameObject());
    Pointer(engine::PointerPhase::Move, empty);
    Pointer(engine::PointerPhase::Up, empty);
    EXPECT_TRUE(drag->CG->blocksRaycasts);
    EXPECT_FLOAT_EQ(drag->transform()->position().x, start.x);
    EXPECT_FLOAT_EQ(drag->transform()->position().y, start.y);
    EXPECT_TRUE(page->SelectedAreaObj->activeSelf());
    // Slot 1 still holds tower 2, so a drop outside a button changes nothing.
    EXPECT_EQ(save->CarryTowerDatas[1].TowerId, 2);
    EXPECT_TRUE(tips.empty());
    Frames(3, 1.0f / 60.0f);
    // The press began on the card, and a release after a drag must not be taken for a tap, which
    // would open the details.
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CardInfo), nullptr);

    // Dropped on slot 1's swap button: that button's swap.
    const int64_t saves = LedgerSaves::Writes();
    DragTo(Centre(drag->TowerImage->gameObject()), Centre(page->CarryCards()[1]->ChangeBtn->gameObject()));
    EXPECT_EQ(save->CarryTowerDatas[1].TowerId, 5);
    EXPECT_TRUE(save->CarryTowerDatas[1].IsCarryed);
    EXPECT_EQ(save->GetTowerDataById(2, ETowerArchiveMode::Bag).TowerId, 2);
    EXPECT_FALSE(save->GetTowerDataById(2, ETowerArchiveMode::Bag).IsCarryed);
    // One report, not two: the drop triggers the slot's own button, and the dragged card must not
    // send a second event for the same swap.
    EXPECT_EQ(Sent("tower_change").size(), 1u);  // the carry card's button reports it
    EXPECT_EQ(LedgerSaves::Writes(), saves + 1);
    EXPECT_TRUE(page->BagAreaObj->activeSelf());
    EXPECT_FALSE(page->SelectedAreaObj->activeSelf());
    EXPECT_TRUE(drag->CG->blocksRaycasts);
    // The dragged card goes home after a successful drop too; left at slot 1 it would stand in the
    // wrong place at the next selection.
    EXPECT_FLOAT_EQ(drag->transform()->position().y, start.y);

    // The draggable card's own swap button makes the same move without the report.
    EventModule::BroadCast<E_GameEvent::SelectTower>(save->GetTowerDataById(2, ETowerArchiveMode::Bag));
    drag->m_CarryIndex = 0;  // as if it stood in slot 0
    drag->m_TowerData = save->CarryTowerDatas[0];
    drag->m_ChangeTowerData = save->GetTowerDataById(2, ETowerArchiveMode::Bag);
    drag->ChangeBtn->Click();
    EXPECT_EQ(save->CarryTowerDatas[0].TowerId, 2);
    EXPECT_EQ(save->GetTowerDataById(1, ETowerArchiveMode::Bag).TowerId, 1);
    // Still the one report from the drop, so this path moves the tower silently.
    EXPECT_EQ(Sent("tower_change").size(), 1u);
}

TEST_F(PlayerPagesTest, AttentionTweenPulsesCarriedCardsDuringASelectionOnly) {
    auto* page = OpenTowerPage();
    ASSERT_NE(page, nullptr);
    for (UI_TowerCard* c : page->CarryCards()) {
        ASSERT_NE(c->AttentionTween, nullptr);
        EXPECT_FALSE(c->AttentionTween->isPlaying());
    }
    EventModule::BroadCast<E_GameEvent::SelectTower>(save->GetTowerDataById(5, ETowerArchiveMode::Bag));
    // Twelve frames are a fifth of a second, far enough into the pulse for the scale to be above
    // 1.
    Frames(12, 1.0f / 60.0f);
    for (UI_TowerCard* c : page->CarryCards()) {
        EXPECT_TRUE(c->AttentionTween->isPlaying());
        EXPECT_GT(c->transform()->localScale().x, 1.0f);
        // Each carried card stores the offered tower, because its swap button has to know what to
        // take in when it is clicked.
        EXPECT_EQ(c->m_ChangeTowerData.TowerId, 5);
    }
    // A copy, since the offered card is added to it. Neither it nor the bag cards can be swapped
    // out, so they must stay still at scale 1.
    std::vector<UI_TowerCard*> idle = page->BagCards();
    idle.push_back(page->SelectedCards()[0]);
    for (UI_TowerCard* c : idle) {
        EXPECT_FALSE(c->AttentionTween->isPlaying());
        EXPECT_FLOAT_EQ(c->transform()->localScale().x, 1.0f);
    }

    page->CancleBtn->Click();  // SelectTowerOver
    Frames(5, 1.0f / 60.0f);
    for (UI_TowerCard* c : page->CarryCards()) {
        EXPECT_FALSE(c->AttentionTween->isPlaying());
        // Stopping also rewinds. A tween halted halfway would leave the card enlarged and start
        // the next selection from the middle.
        EXPECT_FLOAT_EQ(c->AttentionTween->position(), 0.0f);
        EXPECT_FLOAT_EQ(c->transform()->localScale().x, 1.0f);
        EXPECT_FALSE(c->ChangeObj->activeSelf());
    }
}

// Takes tower 1 from level 1 to 2 and follows the effects in order: payment, saved level, event,
// analytics, sound, page texts, animation and the newly opened option.
TEST_F(PlayerPagesTest, CardInfoUpgradeSpendsPiecesThenCurrencyAndPlaysTheLevelUp) {
    // Read before the probe and the page register, so getting back to this number at the end
    // proves that both have left.
    const int before = EventModule::ListenerCount(E_GameEvent::TowerUpgrade);
    UpgradeProbe probe;
    EventModule::AddListener<E_GameEvent::TowerUpgrade, &UpgradeProbe::OnTowerUpgrade>(&probe);
    auto* page = OpenCardInfo(save->CarryTowerDatas[0]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TowerName->text(), "Tower_Name_1");
    EXPECT_EQ(page->LevelText->text(), "LV.1");
    EXPECT_EQ(page->AtkText->text(), page->model.atkText);
    // The gain of the next level, taken from the level 2 row (atkBonus 2.5), not the 10 of the
    // current one.
    EXPECT_EQ(page->AddAtkText->text(), "+2.5");
    EXPECT_EQ(page->UpCount->text(), "50");
    EXPECT_FLOAT_EQ(page->UpCount->color().g, 0.0f);  // red: short
    EXPECT_EQ(page->ProgressText->text(), "0/10");
    EXPECT_TRUE(page->ProgressBar->gameObject()->activeSelf());
    EXPECT_FALSE(page->Tip->activeSelf());
    ASSERT_NE(page->UpLevelAni, nullptr);
    EXPECT_FALSE(page->UpLevelAni->gameObject()->activeSelf());

    // More than the price on purpose: 60 - 50 leaves 10 coins and 12 - 10 leaves 2 pieces, so a
    // wrong price would show in the remainder.
    AccountUtil::ModifyAccountItemCount("1001", 60, "x");
    AccountUtil::ModifyAccountItemCount("3007", 12, "x");
    // Crediting the ledger sends modify_account_res as well; cleared here so that the two events
    // counted below are the spending.
    analyticstest::Reset();
    Frames(12, 1.0f / 60.0f);  // past the sound throttle's first interval
    page->UpLevelBtn->Click();
    EXPECT_EQ(page->lastUpgrade, CardInfoModel::UpgradeResult::Upgraded);
    auto spends = Sent("modify_account_res");
    ASSERT_EQ(spends.size(), 2u);
    EXPECT_EQ(spends[0].params["res_id"], "3007");  // pieces first
    EXPECT_EQ(spends[0].params["count"], -10);
    EXPECT_EQ(spends[1].params["res_id"], "1001");
    EXPECT_EQ(spends[1].params["count"], -50);
    EXPECT_EQ(Count("1001"), 10);
    EXPECT_EQ(Count("3007"), 2);
    // The level in the saved record goes up, not just the one shown on the page.
    EXPECT_EQ(save->CarryTowerDatas[0].TowerLevel, 2);
    EXPECT_EQ(probe.seen, (std::vector<std::pair<int, bool>>{{1, true}}));
    auto ups = Sent("tower_up");
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].params["tower_id"], 1);
    EXPECT_EQ(ups[0].params["is_carryed"], true);
    EXPECT_EQ(ups[0].params["tower_level"], 2);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SFX_LevelUp"), 1);
    // The page shows the next level.
    EXPECT_EQ(page->LevelText->text(), "LV.2");
    EXPECT_EQ(page->UpCount->text(), "80");
    // The 2 pieces left over, now against the 20 that the level 2 row asks for.
    EXPECT_EQ(page->ProgressText->text(), "2/20");
    EXPECT_EQ(page->AddAtkText->text(), "+0");  // the top level
    // The level-up animation loops on track 0 and its first completion hides it.
    ASSERT_TRUE(page->UpLevelAni->gameObject()->activeSelf());
    const engine::SkeletonTrack* track = page->UpLevelAni->state.GetCurrent(0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->animation, "animation");
    // The track loops, so it would run for ever; hiding the object on the first completion is what
    // ends the effect.
    EXPECT_TRUE(track->loop);
    // Half a second in it is still visible, and 40 frames later it is gone, so one pass ends
    // between these two points.
    Frames(30, 1.0f / 60.0f);
    EXPECT_TRUE(page->UpLevelAni->gameObject()->activeSelf());
    Frames(40, 1.0f / 60.0f);
    EXPECT_FALSE(page->UpLevelAni->gameObject()->activeSelf());

    // Level 2 reached the first option's unlock: its cell is uncovered.
    ASSERT_EQ(page->SkillItems().size(), 2u);
    EXPECT_FALSE(page->SkillItems()[0]->towerFourthMerge->MaskObj->activeSelf());
    EXPECT_TRUE(page->SkillItems()[1]->towerFourthMerge->MaskObj->activeSelf());
    EXPECT_TRUE(SaveDataModule::GameSave()->Level5Merge(1));

    page->BackBtn->Click();
    Frames(5, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CardInfo), nullptr);
    // The probe is a local object; left registered, the next upgrade would call into a destroyed
    // one.
    EventModule::RemoveListener<E_GameEvent::TowerUpgrade, &UpgradeProbe::OnTowerUpgrade>(&probe);
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::TowerUpgrade), before);
}

TEST_F(PlayerPagesTest, CardInfoUpgradeShortOfEitherShowsOneTipAndSpendsNothing) {
    // The price is 50 coins and 10 pieces, and each case is one short of a limit: 49 coins, 9
    // pieces, or both. The last two have exactly enough of the other, which must not raise a tip.
    // When both are short the currency is named.
    struct Case { const char* name; int coins, pieces; const char* tip; } cases[] = {
        {"both short: the currency tip only", 49, 9, "Up_Tip_1"},
        {"currency short", 49, 10, "Up_Tip_1"},
        {"pieces short", 50, 9, "Up_Tip_2"},
    };
    // The one open page serves all cases, so a refused upgrade must leave it ready for the next
    // try.
    auto* page = OpenCardInfo(save->CarryTowerDatas[0]);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case because ModifyAccountItemCount adds to what is there; otherwise
        // the second case would start from 49 coins and reach 98.
        SaveDataModule::AccountSave()->accountItemDatas.clear();
        AccountUtil::ModifyAccountItemCount("1001", c.coins, "x");
        AccountUtil::ModifyAccountItemCount("3007", c.pieces, "x");
        tips.clear();
        tipSeconds.clear();
        sounds.clear();
        page->UpLevelBtn->Click();
        EXPECT_EQ(tips, (std::vector<std::string>{c.tip}));
        EXPECT_EQ(tipSeconds, (std::vector<float>{1.0f}));
        EXPECT_EQ(Count("1001"), c.coins);
        EXPECT_EQ(Count("3007"), c.pieces);
        EXPECT_EQ(save->CarryTowerDatas[0].TowerLevel, 1);
        EXPECT_FALSE(page->UpLevelAni->gameObject()->activeSelf());
        EXPECT_TRUE(sounds.empty());
    }
    // Checked once after the loop, so it covers all three refusals.
    EXPECT_TRUE(Sent("tower_up").empty());
}

TEST_F(PlayerPagesTest, CardInfoControlsFollowTheTowerKind) {
    // Two separate rules show here: a gain tower has neither an upgrade button nor piece progress,
    // and a carried tower cannot be used again, so its Use button is disabled.
    struct Case { const char* name; int tower; bool upgradeShown, progressShown, useEnabled; } cases[] = {
        {"carried tower", 1, true, true, false},
        {"gain tower (carried)", 4, false, false, false},
        {"bag tower", 5, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* page = OpenCardInfo(save->GetTowerDataById(c.tower, ETowerArchiveMode::All));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->UpLevelBtn->gameObject()->activeSelf(), c.upgradeShown);
        EXPECT_EQ(page->ProgressRoot->activeSelf(), c.progressShown);
        EXPECT_EQ(page->UseBtn->Interactable(), c.useEnabled);
        // A disabled button also has to look disabled; the grey material and the interactable flag
        // must change together.
        EXPECT_EQ(page->UseBtn->gameObject()->GetComponent<engine::Image>()->material, c.useEnabled ? "" : "UIGray");
        // Closed after each case so that the next one opens a page for its own tower.
        Close(E_UIPageType::UI_CardInfo);
    }
}

TEST_F(PlayerPagesTest, OptionCellsCoverLockedOptionsAndTapsReachThem) {
    UpgradeProbe probe;
    EventModule::AddListener<E_GameEvent::SelectFourthTower, &UpgradeProbe::OnSelectFourthTower>(&probe);
    // Only this copy gets level 3; the saved tower stays at level 1. At 3 the option for level 2
    // is open and the one for level 4 is locked.
    TowerData level3 = save->CarryTowerDatas[0];
    level3.TowerLevel = 3;
    auto* page = OpenCardInfo(level3);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->SkillItems().size(), 2u);
    UI_SkillItem* open = page->SkillItems()[0];
    UI_SkillItem* locked = page->SkillItems()[1];
    EXPECT_EQ(open->desc->text(), "FM_11");
    EXPECT_EQ(locked->desc->text(), "FM_12");
    EXPECT_EQ(open->towerFourthMerge->FourthMergeIcon->sprite, "FM_Icon_11");
    EXPECT_EQ(open->towerFourthMerge->BgIcon->sprite, "FM_Bg_11");
    EXPECT_FALSE(open->towerFourthMerge->MaskObj->activeSelf());
    EXPECT_TRUE(locked->towerFourthMerge->MaskObj->activeSelf());
    EXPECT_FALSE(locked->towerFourthMerge->m_HasUnlock);
    EXPECT_EQ(locked->towerFourthMerge->LockText->text(), "Tower_Tip1");

    // A tap on the locked row: the unlock-level tip for 3 seconds, nothing announced.
    Tap(Centre(locked->gameObject()));
    // The tip sits on the whole row and not just on the small cell, so a tap on the row's middle
    // is enough.
    EXPECT_EQ(tips, (std::vector<std::string>{"Tower_Tip1"}));
    EXPECT_EQ(tipSeconds, (std::vector<float>{3.0f}));
    EXPECT_TRUE(probe.fourth.empty());
    // A tap on the unlocked option's button: announced with its index, its OnClick raised.
    std::vector<std::pair<int, int>> clicked;
    // The callback gets the option id and the cell's index. It refers to a local list, so the page
    // must not raise it after this test has ended.
    open->towerFourthMerge->OnClick.AddListener([&](int id, int index) { clicked.emplace_back(id, index); });
    Tap(Centre(open->towerFourthMerge->FourthMergeBtn->gameObject()));
    EXPECT_EQ(probe.fourth, (std::vector<int>{0}));
    EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{11, 0}}));
    // Still the single tip from the locked row: an open option announces itself without one.
    EXPECT_EQ(tips.size(), 1u);
    EventModule::RemoveListener<E_GameEvent::SelectFourthTower, &UpgradeProbe::OnSelectFourthTower>(&probe);
}

TEST_F(PlayerPagesTest, SelectableOptionCellMarksTheChosenOption) {
    auto* page = OpenCardInfo(save->CarryTowerDatas[0]);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->SkillItems().empty());
    // The cell of an open page is refilled for each case, so every mark and picture has to be set
    // anew each time; anything left from the previous case fails the next.
    UI_TowerFourthMerge* cell = page->SkillItems()[0]->towerFourthMerge;
    // Option 11 unlocks at level 2, option 12 (no skill background) at level 4.
    struct Case {
        const char* name;
        // The level is compared with the option's unlock level, 2 or 4. The fourthMergeIndex is
        // the option the tower has chosen, with -1 for none, and index is the place of this cell;
        // the two are equal when this cell is the chosen one.
        int option, level, fourthMergeIndex, index;
        bool isSkill;
        // An open and chosen cell shows the first three marks: level 2 meets unlock level 2, and
        // chosen index 0 equals cell index 0. While locked, only the second mark can show, and
        // only on cell 0 with nothing chosen. The cover belongs to locked cells outside the skill
        // form.
        bool selected, selected2, used, mask;
        // The skill form uses the option's skill background only if the option is open and has
        // one; a locked option, or option 12 with its empty path, falls back to the standard
        // picture.
        const char* background;
    } cases[] = {
        {"unlocked, chosen", 11, 2, 0, 0, false, true, true, true, false, "FM_Bg_11"},
        {"unlocked, another chosen", 11, 2, 1, 0, false, false, false, false, false, "FM_Bg_11"},
        {"unlocked, none chosen", 11, 2, -1, 0, false, false, false, false, false, "FM_Bg_11"},
        {"locked, none chosen, first", 11, 1, -1, 0, false, false, true, false, true, "FM_Bg_11"},
        {"locked, none chosen, second", 12, 1, -1, 1, false, false, false, false, true, "FM_Bg_12"},
        {"locked, its index chosen", 11, 1, 0, 0, false, false, false, false, true, "FM_Bg_11"},
        {"skill, unlocked, chosen", 11, 2, 0, 0, true, true, true, true, false, "FM_SkillBg_11"},
        {"skill, locked: standard background, no cover", 11, 1, -1, 0, true, false, true, false, false, "HB_YXZ_bg_33"},
        {"skill, no skill background", 12, 4, 1, 1, true, true, true, true, false, "HB_YXZ_bg_33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so the level and choice set here never reach the saved tower
        // or the next case.
        TowerData d = save->CarryTowerDatas[0];
        d.TowerLevel = c.level;
        d.FourthMergeIndex = c.fourthMergeIndex;
        cell->ShowFourthMergeInfo(c.option, d, c.index, c.isSkill);
        EXPECT_EQ(cell->m_Index, c.index);
        EXPECT_EQ(cell->m_FourthMergeId, c.option);
        EXPECT_EQ(cell->SelectedObj->activeSelf(), c.selected);
        EXPECT_EQ(cell->SelectedObj2->activeSelf(), c.selected2);
        EXPECT_EQ(cell->UsedObj->activeSelf(), c.used);
        EXPECT_EQ(cell->MaskObj->activeSelf(), c.mask);
        EXPECT_EQ(cell->BgIcon->sprite, c.background);
    }
    // RefreshFourthMerge moves the marks of an unlocked cell only.
    TowerData d = save->CarryTowerDatas[0];
    d.TowerLevel = 2;
    d.FourthMergeIndex = 0;
    // Cell 1 with option 0 chosen starts unmarked, so the refresh to 1 has to switch the mark on
    // and the refresh to 0 has to take it off again.
    cell->ShowFourthMergeInfo(11, d, 1, false);
    cell->RefreshFourthMerge(1);
    EXPECT_TRUE(cell->SelectedObj->activeSelf());
    EXPECT_TRUE(cell->SelectedObj2->activeSelf());
    cell->RefreshFourthMerge(0);
    EXPECT_FALSE(cell->SelectedObj->activeSelf());
    d.TowerLevel = 1;
    cell->ShowFourthMergeInfo(11, d, 0, false);
    // The index matches the cell here, and still no mark appears, because level 1 is below the
    // unlock level 2.
    cell->RefreshFourthMerge(0);
    EXPECT_FALSE(cell->SelectedObj->activeSelf());
}

// Goes from an empty hero list to two heroes, then selects the second, opens its details and
// upgrades it, while the hero page beneath keeps up through events.
TEST_F(PlayerPagesTest, HeroPagesShowTheHeroesSelectAndUpgrade) {
    // Without hero towers the page keeps its template and makes no card.
    const int before = EventModule::ListenerCount(E_GameEvent::SelectHeroTower);
    auto* empty = dynamic_cast<UI_HeroPage*>(Await(ui->OpenPage(E_UIPageType::UI_HeroPage, true)));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Cards().empty());
    // With no cards the page itself is the only new listener.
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
    // SetUp ran this while there were no hero records, so it has to run again for the two added
    // here before the page opens.
    tower->InitHeroConfigInfo();
    auto* page = dynamic_cast<UI_HeroPage*>(Await(ui->OpenPage(E_UIPageType::UI_HeroPage, true)));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Cards().size(), 2u);
    EXPECT_EQ(page->Name->text(), "Hero_50");
    EXPECT_TRUE(page->Cards()[0].CarryObj->activeSelf());
    // The shown hero is the one already in use, so there is nothing to select; the button opens up
    // once another hero is shown.
    EXPECT_FALSE(page->SelectBtn->Interactable());
    auto selectMaterial = [&] { return page->SelectBtn->gameObject()->GetComponent<engine::Image>()->material; };
    EXPECT_EQ(selectMaterial(), "UIGray");

    page->Cards()[1].HeroTowerBtn->Click();  // SelectHeroTower
    EXPECT_EQ(page->Name->text(), "Hero_51");
    // Showing and using are separate: the light follows the shown hero at once, while the carry
    // mark moves only after the select button is clicked.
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
    // The skill needs level 3 and the hero has 1, so the row shows the lock text in place of the
    // description, and its cover.
    EXPECT_EQ(info->SkillRows()[1].Desc->text(), "Skill_2_Lock");  // level 3 on a level-1 hero
    EXPECT_TRUE(info->SkillRows()[1].MaskObj->activeSelf());
    // One short of the price of 30, to test the limit itself; the single unit added below makes
    // the same button succeed and leaves 0.
    AccountUtil::ModifyAccountItemCount("1003", 29, "x");
    info->UpBtn->Click();
    // A refused upgrade spends nothing: the 29 are still there, since one more is enough below.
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
    // An absolute zero: neither the hero page nor its details page may leave a listener for the
    // upgrade event behind.
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::HeroTowerUpgrade), 0);
}

}  // namespace
}  // namespace ledgertest
