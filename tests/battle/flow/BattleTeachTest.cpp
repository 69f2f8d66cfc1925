// What the battle asks of the tutorial and tells it, on the real level-1 map:
// the tutorial flag the hand cards show, the pause button's rule, the free
// tower of the merge lesson (given by a merge, never by a placement, once a
// battle) and the pause the battle screen's pause button takes while the
// settings page opens.
#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardDrag.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/BattleHand.h"
#include "battle/flow/BattleTeach.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/UIGamePlayPage.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Selectable.h"
#include "framework/core/GameModeConfig.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIModule.h"
#include "meta/tasks/GameSystem_TaskSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "tests/battle/flow/FlowFixture.h"
#include "tests/meta/MenuUiRoot.h"

namespace {

using V = engine::Vector2Int;

class FakeTeach : public IBattleTeach {
public:
    bool teach = true;
    std::vector<std::pair<V, V>> combines;
    int levelStarts = 0;
    bool GameTeach() const override { return teach; }
    void OnTeachCombine(V start, V end) override { combines.emplace_back(start, end); }
    void OnLevelStart() override { ++levelStarts; }
};

// A settings page that holds one pause while it is open, as the real one does.
class PausingSettingsPage : public UIPageBase<> {
public:
    PausingSettingsPage() = default;
    PausingSettingsPage(const PausingSettingsPage& o) : UIPageBase<>(o) {}
    E_UIPageType PageType() const override { return E_UIPageType::UI_SettingPage; }
    void OnOpen() override {
        if (World* w = World::Current()) w->SetIsPause(true);
    }
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {
        if (World* w = World::Current()) w->SetIsPause(false);
    }
};

class BattleTeachTest : public FlowFixture {
protected:
    void SetUp() override {
        FlowFixture::SetUp();
        DragNeighbours::Get().fourthMergeIndex = [](int) { return 0; };
        DragNeighbours::Get().level5Merge = [](int) { return true; };
    }
    void TearDown() override {
        BattleTeach::Bind(nullptr);
        FlowFixture::TearDown();
    }
    // The first card of the page's hand, dealt the archer.
    UICard* ArcherCard() {
        UICard* c = page->UiCards().at(0);
        c->gameObject()->SetActive(true);
        TowerData d;
        d.TowerId = 1001;
        c->Init(d, 0);
        return c;
    }
    engine::GameObject* Child(const std::string& path) const {
        engine::Transform* t = page->gameObject()->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    static int Level(V c) {
        BattleActor* t = Cell(c)->Battle();
        return t && t->hierarchyCmpt ? t->hierarchyCmpt->Hierarchy() : -1;
    }

    FakeTeach teach;
};

TEST_F(BattleTeachTest, TheCardsShowTheTutorialFlagTheBoundTutorialGives) {
    ASSERT_TRUE(StartLevel(1, 3));
    OpenPage()->SetCrystalNumber(0);
    UICard* card = ArcherCard();
    ASSERT_FALSE(card->CanBuy());
    engine::GameObject* hint = card->TeachTipObj.Get();
    engine::GameObject* badge = card->ad.Get();
    ASSERT_TRUE(hint && badge);

    // Unbound: no tutorial runs; an unaffordable card offers its advertisement.
    EXPECT_FALSE(BattleTeach::GameTeach());
    card->RefreshCanBuy();
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_TRUE(badge->activeSelf());

    BattleTeach::Bind(&teach);
    card->RefreshCanBuy();
    EXPECT_TRUE(hint->activeSelf()) << "the tutorial hint shows while a forced battle tutorial is unfinished";
    EXPECT_FALSE(badge->activeSelf()) << "and the advertisement badge never does";

    teach.teach = false;
    page->SetCrystalNumber(1);  // any crystal change re-evaluates the cards
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_TRUE(badge->activeSelf());
}

TEST_F(BattleTeachTest, ThePauseButtonOfLevelOneWaitsForTutorialZero) {
    struct Case {
        int pass, state;
        bool shown;
    } cases[] = {
        {1, 0, false}, {1, 1, false}, {1, 99, false}, {1, 100, true}, {1, 150, true}, {2, 0, true}, {3, 50, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BattleTeach::ShowPauseButton(c.pass, c.state), c.shown) << "pass " << c.pass << ", state " << c.state;
    EXPECT_EQ(BattleTeach::kPauseButtonTeachId, 0);

    // The battle screen applies it at each wave start, whatever the other
    // lessons: here the first tower lesson is done and no forced battle
    // tutorial is left, but tutorial 0 has not finished.
    StartSaves();
    TeachSaveData* states = SaveDataModule::TeachSave();
    states->SetState(1, 100);
    BattleTeach::Bind(&teach);
    teach.teach = false;
    ASSERT_TRUE(StartLevel(1, 3));
    OpenPage();
    engine::GameObject* pause = Child("PauseBtn");
    ASSERT_NE(pause, nullptr);
    EventModule::BroadCast<E_GameEvent::WaveStart>(1, 0);
    EXPECT_FALSE(pause->activeSelf());
    EventModule::BroadCast<E_GameEvent::WaveStart>(2, 0);
    EXPECT_TRUE(pause->activeSelf());
    EventModule::BroadCast<E_GameEvent::WaveStart>(1, 1);
    EXPECT_FALSE(pause->activeSelf());

    // Tutorial 0 ends during a wave of pass 1: the button shows at the next
    // frame, not only at the next wave start or a new battle screen.
    Frame(2);
    EXPECT_FALSE(pause->activeSelf()) << "still waiting for tutorial 0";
    states->SetState(0, 100);
    Frame(1);
    EXPECT_TRUE(pause->activeSelf()) << "shown once tutorial 0 is done, within the same wave";
}

// The merge lesson's free tower: the first merge of a battle while a forced
// battle tutorial runs gives a tower of the merged kind and level beside the
// merged one and reports both cells once it stands; a placement gives nothing.
TEST_F(BattleTeachTest, TheFirstMergeGivesTheFreeTowerAndAPlacementNothing) {
    BattleTeach::Bind(&teach);
    ASSERT_TRUE(StartLevel(1, 3));
    EXPECT_EQ(teach.levelStarts, 1) << "the level start is told";
    OpenPage()->SetCrystalNumber(5000);
    UICard* card = ArcherCard();

    card->DropOnCell({3, 3});  // a placement
    WorldFrame(4, kStep);
    ASSERT_EQ(Level({3, 3}), 0);
    EXPECT_TRUE(teach.combines.empty());
    EXPECT_FALSE(BattleTeach::GiftGiven());
    const int towers = static_cast<int>(BattleSys_Unit::Instance()->Camp1.allUnits.size());

    card->DropOnCell({3, 3});  // a merge: level 1
    ASSERT_EQ(Level({3, 3}), 1);
    WorldFrame(4, kStep);
    ASSERT_EQ(teach.combines.size(), 1u);
    EXPECT_EQ(teach.combines[0].first, (V{3, 4})) << "from the first free build cell beside it, upwards first";
    EXPECT_EQ(teach.combines[0].second, (V{3, 3})) << "onto the merged tower";
    BattleActor* gift = Cell({3, 4})->Battle();
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->config, Cell({3, 3})->Battle()->config);
    EXPECT_EQ(Level({3, 4}), 1);
    EXPECT_EQ(static_cast<int>(BattleSys_Unit::Instance()->Camp1.allUnits.size()), towers + 1);

    // A later merge gives nothing more.
    card->DropOnCell({3, 2});
    WorldFrame(4, kStep);
    card->DropOnCell({3, 2});
    WorldFrame(4, kStep);
    ASSERT_EQ(Level({3, 2}), 1);
    EXPECT_EQ(teach.combines.size(), 1u) << "one free tower a battle";

    // A new level start allows one again.
    BattleTeach::LevelStarted();
    EXPECT_FALSE(BattleTeach::GiftGiven());
}

TEST_F(BattleTeachTest, WithoutATutorialAMergeGivesNothing) {
    teach.teach = false;
    BattleTeach::Bind(&teach);
    ASSERT_TRUE(StartLevel(1, 3));
    OpenPage()->SetCrystalNumber(5000);
    UICard* card = ArcherCard();
    card->DropOnCell({3, 3});
    WorldFrame(4, kStep);
    card->DropOnCell({3, 3});
    WorldFrame(4, kStep);
    ASSERT_EQ(Level({3, 3}), 1);
    EXPECT_TRUE(teach.combines.empty());
    EXPECT_EQ(Cell({3, 4})->Battle(), nullptr);
}

// A merge beside no free build cell gives nothing, and the next merge tries again.
TEST_F(BattleTeachTest, AMergeWithoutAFreeCellBesideItLeavesTheGiftForTheNext) {
    BattleTeach::Bind(&teach);
    ASSERT_TRUE(StartLevel(1, 3));
    OpenPage()->SetCrystalNumber(5000);
    UICard* card = ArcherCard();
    // (0,0): up (0,1) and right (1,0) are taken first; down and left are off the board.
    for (V c : {V{0, 1}, V{1, 0}, V{0, 0}}) {
        card->DropOnCell(c);
        WorldFrame(4, kStep);
        ASSERT_EQ(Level(c), 0) << c.x << "," << c.y;
    }
    card->DropOnCell({0, 0});
    WorldFrame(4, kStep);
    ASSERT_EQ(Level({0, 0}), 1);
    EXPECT_TRUE(teach.combines.empty());
    EXPECT_FALSE(BattleTeach::GiftGiven());
    card->DropOnCell({0, 1});
    WorldFrame(4, kStep);
    ASSERT_EQ(teach.combines.size(), 1u);
    EXPECT_EQ(teach.combines[0].first, (V{0, 2}));
    EXPECT_EQ(teach.combines[0].second, (V{0, 1}));
}

TEST_F(BattleTeachTest, ThePauseButtonHoldsTheBattleWhileTheSettingsOpen) {
    engine::RegisterComponentType<PausingSettingsPage>("BattleTeachTestSettings");
    engine::Assets::AddCache("Test/Settings", std::make_shared<engine::Template>(
        "Test/Settings", nlohmann::json{{"name", "Settings"},
                                        {"components", {{{"type", "BattleTeachTestSettings"}}}}}));
    std::vector<UIConfigInfo> pages(1);
    pages[0].m_uiPageType = E_UIPageType::UI_SettingPage;
    pages[0].m_pageReference = "Test/Settings";
    pages[0].m_isPage = true;
    ASSERT_TRUE(StartLevel(1, 3));
    UIModule* ui = StartMenuUi(std::move(pages));
    OpenPage();
    engine::GameObject* pause = Child("PauseBtn");
    ASSERT_NE(pause, nullptr);
    ASSERT_EQ(world->PauseCount(), 0);

    pause->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(world->PauseCount(), 1) << "paused at once, before the page has loaded";
    for (int i = 0; i < 30 && ui->FindOpenedPage(E_UIPageType::UI_SettingPage) == nullptr; ++i) WorldFrame(1, 0.001f);
    WorldFrame(2, 0.001f);
    ASSERT_NE(ui->FindOpenedPage(E_UIPageType::UI_SettingPage), nullptr);
    EXPECT_EQ(world->PauseCount(), 1) << "the button's pause is lifted; the open page holds its own";
    ui->ClosePage(E_UIPageType::UI_SettingPage);
    WorldFrame(3, kStep);
    EXPECT_EQ(world->PauseCount(), 0) << "closing the page resumes the battle";
}

// The task kinds read a merged tower through the battle: its merge level and
// whether it sits in an advertisement bubble (a fourth merge of an
// advertisement tower does not count).
TEST_F(BattleTeachTest, TheTaskProbesReadTheMergedTowersLevelAndBubble) {
    ASSERT_TRUE(StartLevel(1));
    OpenPage()->SetCrystalNumber(50000);
    ArcherCard()->DropOnCell({3, 3});
    WorldFrame(4, kStep);
    BattleActor* tower = Cell({3, 3})->Battle();
    ASSERT_TRUE(tower && tower->viewCmpt && tower->hierarchyCmpt);
    tower->hierarchyCmpt->Gift = true;  // a level without a merge
    tower->hierarchyCmpt->SetHierarchy(3);
    tower->hierarchyCmpt->Gift = false;
    WorldFrame(2, kStep);
    ASSERT_EQ(Level({3, 3}), 3);
    MetaTasks::BindBattleProbes();
    const TaskBattleProbes& probes = TaskBattleProbes::Get();
    ASSERT_TRUE(probes.preHierarchy && probes.isAD) << "bound when the tasks install";
    EXPECT_EQ(probes.preHierarchy(*tower), 3);
    EXPECT_FALSE(probes.isAD(*tower));
    tower->viewCmpt->SetIsAD(true);
    EXPECT_TRUE(probes.isAD(*tower));
    tower->viewCmpt->SetIsAD(false);
    EXPECT_FALSE(probes.isAD(*tower));
}

}  // namespace
