// The battle screen's mine and freeze tools. On the real level-1 map (its
// road runs down x = -3.5, along y = -4.5 and up x = 3.5): the nearest road
// point with its ties and ends, a drop laying a mine from the stock or by the
// advertisement, a drop too far or cancelled laying nothing, the tutorial's
// cell, and mines kept when the monsters are cleared; the freeze counting
// down only while the battle runs, with the monsters held and let go. Against
// the ledger: the tools' counts and their reasons.
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardDrag.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/FreezingTimeController.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/UIDragTool.h"
#include "battle/flow/UIGamePlayPage.h"
#include "config/records/BulletConfigX.h"
#include "config/records/GroupConfig.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Graphic.h"
#include "framework/core/GameModeConfig.h"
#include "player/save/ProgressNeighbours.h"
#include "tests/battle/flow/FlowFixture.h"
#include "tests/battle/flow/LaidMines.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace {

using V2 = engine::Vector2;
using V3 = engine::Vector3;

// Starts level 1 with the battle page open and keeps what the tools send out (advertisement
// requests, tutorial results, freeze switches) in plain lists, so a test drives a tool by hand and
// then compares the lists.
class BattleToolsTest : public FlowFixture {
protected:
    // The table override is set in the constructor because gtest runs it before SetUp, so it is in
    // place before the fixture and the level start.
    BattleToolsTest() {
        nlohmann::json global = ShippedRows("tbl_tblglobal");
        // A reach of 1.0 gives the drop tests round numbers: a drop 0.8 from the road lays a mine,
        // one 1.2 away does not.
        global[0]["MinesAdsorbDis"] = 1.0;
        tableOverrides["tbl_tblglobal"] = global;
    }
    void SetUp() override {
        FlowFixture::SetUp();
        // The advertisement does not answer by itself. Its callback is kept in adAnswer, so a test
        // can check the state while it is pending and then choose success or failure; a later
        // request replaces the kept callback.
        DragNeighbours::Get().openAds = [this](const std::string& name, const std::string& placement,
                                               std::function<void(bool)> done) {
            ads.push_back(name + "@" + placement);
            adAnswer = std::move(done);
        };
        std::ifstream e(std::filesystem::path(GAME_DATA_DIR) / "Emitters" / "Emitters.json");
        EXPECT_EQ(EmitterUtil::LoadList(nlohmann::json::parse(e), "Emitters/Emitters"), 0);
        // Both tutorial results go into one list, so a test can check their order as well as their
        // number.
        teach = GameEventDeliver<E_GameEvent::TeachSuccess>::FromClosure([this] { teachNotes.push_back("success"); });
        fail = GameEventDeliver<E_GameEvent::TeachFail>::FromClosure([this] { teachNotes.push_back("fail"); });
        freeze = GameEventDeliver<E_GameEvent::FreezingTime>::FromClosure([this](bool on) { freezes.push_back(on); });
        EventModule::AddListener<E_GameEvent::TeachSuccess>(teach);
        EventModule::AddListener<E_GameEvent::TeachFail>(fail);
        EventModule::AddListener<E_GameEvent::FreezingTime>(freeze);
        // A fatal failure here or in the last check makes gtest skip the test body, which is why
        // the tests use mine and freezer without null checks.
        ASSERT_TRUE(StartLevel(1, 3));
        OpenPage();
        // Both pointers belong to the page, so they can be fetched only after OpenPage.
        mine = page->MineTool();
        freezer = page->FreezeTool();
        ASSERT_TRUE(mine && freezer);
    }
    void TearDown() override {
        FlowFixture::TearDown();
    }
    // The drag methods take screen points. Converting through the main camera lets the tests name
    // places on the board instead.
    static V2 Screen(V3 world) {
        const V3 s = engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Drags the mine from the tool to the board point.
    void DragMineTo(V3 world) {
        // The start point is already a screen position. The last move and the drop share one
        // point, so the board position passed in decides the result.
        mine->BeginDragAt({40, 180});
        mine->DragAt(Screen(world));
        mine->DropAt(Screen(world));
    }
    static V3 Pos(BulletActor* b) { return b->transform()->position(); }

    UIDragTool* mine = nullptr;
    FreezingTimeController* freezer = nullptr;
    std::vector<std::string> ads, teachNotes;
    std::vector<bool> freezes;
    // Empty until the first advertisement request, and calling it then would throw; check the ads
    // list before answering.
    std::function<void(bool)> adAnswer;
    GameEventDeliver<E_GameEvent::TeachSuccess> teach;
    GameEventDeliver<E_GameEvent::TeachFail> fail;
    GameEventDeliver<E_GameEvent::FreezingTime> freeze;
};

TEST_F(BattleToolsTest, TheNearestRoadPointTakesTheLaterSegmentOnATieAndStopsAtTheEnds) {
    // For the tie, (0,0) lies 3.5 from both vertical roads and 4.5 from the bottom one, so the two
    // verticals compete and the later one wins. For the end, (-3.5,9) projects beyond the road's
    // first node and is held at y = 7.5.
    struct Case {
        V3 drop;
        V3 snapped;
        const char* what;
    } cases[] = {
        {{-2.7f, 0.0f, 0}, {-3.5f, 0.0f, 0}, "beside the first segment"},
        {{0.0f, 0.0f, 0}, {3.5f, 0.0f, 0}, "as far from the first as from the third: the third"},
        {{-3.5f, 9.0f, 0}, {-3.5f, 7.5f, 0}, "beyond the first node: the node"},
        {{1.0f, -5.0f, 0}, {1.0f, -4.5f, 0}, "below the bottom segment"},
    };
    for (const Case& c : cases) {
        // Starts at values no case expects, so a result that was not written, z included, cannot
        // pass.
        V3 p{9, 9, 9};
        ASSERT_TRUE(UIDragTool::FindMinDisPoint(c.drop, p)) << c.what;
        EXPECT_NEAR(p.x, c.snapped.x, 1e-5f) << c.what;
        EXPECT_NEAR(p.y, c.snapped.y, 1e-5f) << c.what;
        EXPECT_EQ(p.z, 0.0f);
    }
    // With equal ends the segment has no length to project along, so the shared end itself must
    // come back.
    EXPECT_EQ(UIDragTool::GetPerpendicularPoint({5, 5}, {1, 1}, {1, 1}), (V2{1, 1})) << "a point segment";
    EXPECT_FLOAT_EQ(UIDragTool::GetPointToLineSegmentDistance({0, 3}, {0, 0}, {4, 0}), 3.0f);
    // (7,4) lies past the end (4,0), so the distance is measured to that end: offsets 3 and 4 give
    // 5, where the endless line would give 4.
    EXPECT_FLOAT_EQ(UIDragTool::GetPointToLineSegmentDistance({7, 4}, {0, 0}, {4, 0}), 5.0f);
}

TEST_F(BattleToolsTest, ADropNearARoadLaysAMineFromTheStockAndAFarOneNothing) {
    // The field is set directly to give a stock without going through SetMinesNumber, which also
    // writes the account.
    mine->minesNumber = 2;
    DragMineTo({-2.7f, 0.0f, 0});  // 0.8 from the road
    std::vector<BulletActor*> laid = LaidMines();
    ASSERT_EQ(laid.size(), 1u);
    EXPECT_NEAR(Pos(laid[0]).x, -3.5f, 1e-4f);
    EXPECT_NEAR(Pos(laid[0]).y, 0.0f, 1e-4f);
    EXPECT_EQ(laid[0]->CampId(), 0);
    EXPECT_FLOAT_EQ(laid[0]->Damage(), DataTableModule::Tables()->TblGlobal.MinesDamage());
    EXPECT_EQ(mine->MinesNumber(), 1);
    EXPECT_FALSE(mine->isDraging);
    EXPECT_FALSE(mine->dragImage->gameObject()->activeSelf());
    DragMineTo({-2.3f, 0.0f, 0});  // 1.2 from the road
    EXPECT_EQ(LaidMines().size(), 1u);
    EXPECT_EQ(mine->MinesNumber(), 1);
    // The stock covered the near drop and the far one asked for nothing, so neither led to an
    // advertisement.
    EXPECT_TRUE(ads.empty());
    // Clearing the monsters keeps the mine; clearing everything does not.
    EventModule::BroadCast<E_GameEvent::RequestDestroyAllMonsterBattleActor>();
    EXPECT_EQ(LaidMines().size(), 1u);
    EventModule::BroadCast<E_GameEvent::RequestDestroyAllBattleActor>();
    EXPECT_TRUE(LaidMines().empty());
}

TEST_F(BattleToolsTest, WithoutMinesTheDropAndTheClickOfferAnAdvertisement) {
    mine->minesNumber = 0;
    DragMineTo({-2.7f, 0.0f, 0});
    // Must be fatal: without a request there is no callback for the next step to call.
    ASSERT_EQ(ads, (std::vector<std::string>{"ads_mines_get@Boom"}));
    EXPECT_TRUE(LaidMines().empty()) << "nothing before the advertisement ends";
    adAnswer(true);
    EXPECT_EQ(LaidMines().size(), 1u);
    EXPECT_EQ(mine->MinesNumber(), 0) << "a watched advertisement pays for the mine";
    DragMineTo({-2.7f, 1.0f, 0});
    adAnswer(false);
    // The one mine counted here is from the first, watched advertisement; the drop at y = 1 added
    // none.
    EXPECT_EQ(LaidMines().size(), 1u) << "a failed advertisement lays nothing";
    // A click with none left buys one by an advertisement; with some it does nothing.
    ads.clear();
    mine->Click();
    ASSERT_EQ(ads, (std::vector<std::string>{"ads_click_buy_mines_number@Boom"}));
    adAnswer(true);
    // Unlike the drop's advertisement, which pays for a mine laid at once and leaves the count at
    // 0, the click's adds one to the stock.
    EXPECT_EQ(mine->MinesNumber(), 1);
    EXPECT_TRUE(mine->numberRoot->activeSelf());
    EXPECT_FALSE(mine->ad->activeSelf());
    mine->Click();
    EXPECT_EQ(ads.size(), 1u);
}

TEST_F(BattleToolsTest, ACancelledDragLaysNoMineAndATutorialDropMustHitItsCell) {
    mine->minesNumber = 3;
    mine->BeginDragAt({40, 180});
    EXPECT_TRUE(mine->dragImage->gameObject()->activeSelf());
    // This point is 0.1 from the road, well within reach, so nothing but the cancel can keep the
    // mine from being laid.
    mine->DragAt(Screen({-3.4f, 0.0f, 0}));
    EventModule::BroadCast<E_GameEvent::CancelAllTouch>();
    EXPECT_FALSE(mine->isDraging);
    EXPECT_FALSE(mine->dragImage->gameObject()->activeSelf());
    // The release still arrives after the cancel and must be ignored, leaving the stock at 3.
    mine->DropAt(Screen({-3.4f, 0.0f, 0}));
    EXPECT_TRUE(LaidMines().empty());
    EXPECT_EQ(mine->MinesNumber(), 3);
    // A tutorial step names a cell: a drop on another fails it, one on the
    // cell succeeds (and ends the step), mine or not.
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    const engine::Vector2Int target{0, 2}, other{4, 2};
    EventModule::BroadCast<E_GameEvent::SetTeachTargetIndex>(target);
    DragMineTo(map->GetGrid(other)->transform()->position());
    EXPECT_EQ(teachNotes, (std::vector<std::string>{"fail"}));
    // A failed drop leaves the step open, so the next drag can still complete it.
    EXPECT_TRUE(mine->isTeach);
    DragMineTo(map->GetGrid(target)->transform()->position());
    EXPECT_EQ(teachNotes, (std::vector<std::string>{"fail", "success"}));
    EXPECT_FALSE(mine->isTeach) << "the step is over";
}

TEST_F(BattleToolsTest, TheFreezeCountsDownOnlyWhileTheBattleRunsAndHoldsTheMonsters) {
    const cfg::GroupConfig g(nlohmann::json{{"id", 1}, {"Path", 0}, {"RefreshCondition", 0}, {"Delay", 0.0},
                                            {"ZumaMonsterId", ""}, {"ZumaNumber", 0},
                                            {"ZumaMonsterList", nlohmann::json::array()},
                                            {"ZumaNumberList", nlohmann::json::array()}, {"MonsterId", "Monster_Slime"},
                                            {"Interval", 1.0}, {"Number", 1}});
    // The count is compared with this one instead of zero, so the test does not depend on camp 2
    // being empty at the level start.
    const size_t before = Units()->Camp2.allUnits.size();
    BattleUtil::SpawnMonster(g);
    // The monster may take some frames to appear; the loop stops at the first growth and gives up
    // after ten.
    for (int i = 0; i < 10 && Units()->Camp2.allUnits.size() == before; ++i) WorldFrame(1, kStep);
    ASSERT_GT(Units()->Camp2.allUnits.size(), before);
    BattleActor* slime = Units()->Camp2.allUnits.back();
    WorldFrame(2, kStep);
    GameMode_GamePlay* mode = GameMode_GamePlay::Instance();
    FreezingTimeView* view = freezer->view.Get();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->Shown());

    freezer->UseSkill();
    EXPECT_EQ(freezes, (std::vector<bool>{true}));
    EXPECT_TRUE(mode->freezingTime) << "the spawner holds";
    EXPECT_TRUE(view->Shown());
    EXPECT_FALSE(view->WaveObj->activeSelf()) << "the countdown stands in place of the wave";
    EXPECT_TRUE(freezer->MaskImage->gameObject()->activeSelf());
    // Taken after the freeze began, so any later step by the monster shows as a difference.
    const V3 held = slime->Position();
    WorldFrame(20, kStep);  // one second
    EXPECT_EQ(slime->Position(), held) << "the monster stands still";
    EXPECT_EQ(view->timeText->text(), "9.0S");
    // The mask shows the share of time left: 9 of 10 seconds is 0.9.
    EXPECT_NEAR(freezer->MaskImage->fillAmount(), 0.9f, 1e-4f);
    // A paused world holds the countdown.
    world->SetIsPause(true);
    // Forty frames are two seconds; had they counted, the checks below would find 7 instead of 9.
    WorldFrame(40, kStep);
    world->SetIsPause(false);
    EXPECT_NEAR(freezer->CurFreezingTime(), 9.0f, 1e-3f);
    EXPECT_EQ(view->timeText->text(), "9.0S");
    // With the first 20 frames this makes 199 of the 200 that ten seconds take, so the end falls
    // exactly on the next single frame.
    WorldFrame(179, kStep);
    EXPECT_EQ(freezes.size(), 1u) << "still frozen at 0.05 s left";
    EXPECT_EQ(view->timeText->text(), "0.0S");
    WorldFrame(1, kStep);
    EXPECT_EQ(freezes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(freezer->FreezingTime());
    EXPECT_FALSE(mode->freezingTime);
    EXPECT_FALSE(view->Shown());
    EXPECT_TRUE(view->WaveObj->activeSelf());
    EXPECT_FALSE(freezer->MaskImage->gameObject()->activeSelf());
    WorldFrame(4, kStep);
    EXPECT_NE(slime->Position(), held) << "the monster walks on";
    EXPECT_EQ(FreezingTimeView::FormatSeconds(10.0f), "10.0S");
}

// ---------------------------------------------------------------- the ledger

class BattleToolsLedgerTest : public ledgertest::LedgerFixture {
protected:
    // Supplies the item rows the tools' counts depend on: IT00010 is the mines' item and IT00011
    // the freezes'. Call it before any account change.
    void StartWithTools() {
        using ledgertest::Rows;
        std::map<std::string, nlohmann::json> files;
        files["tbl_tblitem"] = Rows("tbl_tblitem", {{{"id", "IN00001"}, {"itemType", 1}},
                                                    {{"id", "IT00010"}, {"itemType", 9}},
                                                    {{"id", "IT00011"}, {"itemType", 10}}});
        Start(files);
        module->accountStrategy.LoadData();
    }
    // Returns the parameters of the account-change events as text, in sending order, so a test can
    // search them for a reason word.
    std::vector<std::string> Reasons() {
        std::vector<std::string> out;
        for (const auto& e : analyticstest::Sent())
            if (e.name == "modify_account_res") out.push_back(e.params.dump());
        return out;
    }
};

TEST_F(BattleToolsLedgerTest, TheMineCountFollowsTheLedgerWithItsReasons) {
    StartWithTools();
    ASSERT_TRUE(AccountUtil::ModifyAccountItemCount("IT00010", 2, "test"));
    // Drops the event of the grant above, leaving just the tool's own writes to be counted.
    analyticstest::Reset();
    auto* root = engine::GameObject::Create("Root");
    UIDragTool* tool = UIDragTool::Create(root, {80, 375}, nullptr);
    EXPECT_EQ(tool->MinesNumber(), 2) << "taken from the account";
    EXPECT_TRUE(Reasons().empty()) << "no ledger write at creation";
    tool->SetMinesNumber(1);
    EXPECT_EQ(Count("IT00010"), 1);
    // The event carries a change, not a new total: 1 + 3 gives 4, whereas SetMinesNumber above
    // took the total itself.
    EventModule::BroadCast<E_GameEvent::MinesNumberChanged>(3);
    EXPECT_EQ(tool->MinesNumber(), 4);
    EXPECT_EQ(Count("IT00010"), 4);
    std::vector<std::string> r = Reasons();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NE(r[0].find("USE"), std::string::npos) << r[0];
    EXPECT_NE(r[1].find("GM"), std::string::npos) << r[1];
    // Destroyed at once so the tool has stopped listening before the next broadcast; otherwise the
    // account would go from 4 to 5.
    engine::DestroyImmediate(root);
    EventModule::BroadCast<E_GameEvent::MinesNumberChanged>(1);  // no listener left
    EXPECT_EQ(Count("IT00010"), 4);
}

TEST_F(BattleToolsLedgerTest, TwoItemsPayForTwoFreezesThenTheAdvertisementBadgeShows) {
    StartWithTools();
    ASSERT_TRUE(AccountUtil::ModifyAccountItemCount("IT00011", 2, "test"));
    auto* root = engine::GameObject::Create("Root");
    auto* wave = engine::GameObject::Create("Wave", root->transform());
    FreezingTimeController* c = FreezingTimeController::Create(root, {220, 375}, {0, -175}, wave, 2.0f);
    c->Start();
    EXPECT_TRUE(c->CountObj->activeSelf());
    EXPECT_FALSE(c->AdsTip->activeSelf());
    EXPECT_EQ(c->CountText->text(), "2");
    c->OnClickFreezingTimeBtn();
    EXPECT_EQ(Count("IT00011"), 1);
    EXPECT_TRUE(c->FreezingTime());
    EXPECT_FALSE(c->CountObj->activeSelf()) << "hidden while frozen";
    // Three seconds against a freeze of two leave a spare tick, so the check does not hinge on
    // reaching zero exactly.
    for (int i = 0; i < 3; ++i) c->Tick(1.0f);
    EXPECT_FALSE(c->FreezingTime());
    EXPECT_EQ(c->CountText->text(), "1");
    c->OnClickFreezingTimeBtn();
    EXPECT_EQ(Count("IT00011"), 0);
    // The account is already at 0 here while the text keeps the 1 from the end of the first
    // freeze.
    EXPECT_EQ(c->CountText->text(), "1") << "the counter is refreshed only when a freeze ends";
    for (int i = 0; i < 3; ++i) c->Tick(1.0f);
    EXPECT_FALSE(c->CountObj->activeSelf());
    EXPECT_TRUE(c->AdsTip->activeSelf());
    std::vector<std::string> r;
    // Filtering on battle_use leaves out the grant made with the reason "test", so no reset is
    // needed and two freezes give two events.
    for (const auto& e : analyticstest::Sent())
        if (e.name == "modify_account_res" && e.params.dump().find("battle_use") != std::string::npos) r.push_back(e.name);
    EXPECT_EQ(r.size(), 2u);
    engine::DestroyImmediate(root);
}

}  // namespace
