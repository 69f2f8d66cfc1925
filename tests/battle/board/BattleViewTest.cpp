// Price, lifetime and health-display components, the battle view's pop-up
// numbers and the floating widgets: selling prices, a timed tower ageing,
// expiring (its cell freed) and starting clean from its pool, health
// displays by tags following their monster and going back to their pool
// with it, the bar's one-point rule, pop-up types, cycling and release, and
// bad feedback configurations.
#include <nlohmann/json.hpp>

#include "battle/board/AtkPopText.h"
#include "battle/board/BACmpt_Duration.h"
#include "battle/board/BACmpt_HUD.h"
#include "battle/board/BACmpt_Price.h"
#include "battle/board/BattleBoardInstall.h"
#include "battle/board/BattleSys_GameView.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/CombatFeedbackConfig.h"
#include "battle/board/CoolingTime.h"
#include "battle/board/HUD_PropertyInfo.h"
#include "battle/board/UnitHUD.h"
#include "battle/units/UnitFsm.h"
#include "engine/assets/Asset.h"
#include "engine/core/Input.h"
#include "engine/render/HeadlessBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/Tween.h"
#include "framework/events/EventModule.h"
#include "tests/battle/BattleFixture.h"
#include "tests/battle/board/BoardTestMaps.h"

namespace {

using V2 = engine::Vector2Int;

// The cast turns a tag into the plain integer a table row stores, so tags can be joined with | as
// in Tag(Little) | Tag(Air).
constexpr int32_t Tag(cfg::E_TagType t) { return static_cast<int32_t>(t); }

// The constructor prepares table rows, SetUp the screen and camera, and each test then starts its
// own battle mode through StartView with the feedback configuration it needs. The static helpers
// read and change units from outside, mostly through the same events and hooks the game code
// listens to.
class BattleViewTest : public BattleFixture {
protected:
    // The table overrides are filled in the constructor because gtest runs it before SetUp, so
    // they are complete when the base set-up begins.
    BattleViewTest() {
        // The mode is left to StartView, since the configuration address has to be in the mode's
        // tree before the view is created.
        startMode = false;
        // Test monsters on the shipped little monster's template with chosen
        // tags and health; a tower without a tower row.
        nlohmann::json rows = ShippedRows("tbl_tblunit");
        // A full copy of a shipped row, so the test units have all its columns; the first row
        // stands in if id 2002 is not in the table.
        nlohmann::json little = rows[0];
        for (const auto& r : rows)
            if (r["id"] == 2002) little = r;
        // Copies the template row and replaces five columns; the rest stays as shipped. It appends
        // to rows by reference, so it must not be called inside a loop over rows, whose iterators
        // push_back can invalidate.
        auto add = [&](int id, const char* key, const char* path, int32_t tag, float hp) {
            nlohmann::json r = little;
            r["id"] = id;
            r["key"] = key;
            r["resPath"] = path;
            r["tag"] = tag;
            r["hpMax"] = hp;
            rows.push_back(r);
        };
        // The string key is what Spawn is given. Ids 7501 to 7506 are used by these test units
        // alone, and health 100 makes the bar's fill easy to work out: 98 health gives 98 / 99.
        add(7501, "Test_Boss", "Units/Boss_OrcKing.prefab", Tag(cfg::E_TagType::Boss), 100);
        add(7502, "Test_LittleAir", "Units/Boss_OrcKing.prefab",
            Tag(cfg::E_TagType::Little) | Tag(cfg::E_TagType::Air), 100);
        add(7503, "Test_Rock", "Units/Obstacle_Rock.prefab", Tag(cfg::E_TagType::Obstacle), 100);
        // Boss alone gets a bar; with Human added the display is still made but shows neither bar
        // nor number, which the display mode test checks.
        add(7504, "Test_Head", "Units/Boss_OrcKing.prefab", Tag(cfg::E_TagType::Boss) | Tag(cfg::E_TagType::Human), 100);
        // Little without Air gets no UnitHUD. Its maximum of 10 makes 4.2 health a fill of 0.42 on
        // the monster's own bar.
        add(7505, "Test_Little", "Units/Monster_Goblin.prefab", Tag(cfg::E_TagType::Little), 10);
        // It looks like tower 1001 and borrows the first row's tag, but id 7506 has no row in the
        // tower table, so its selling factor falls back to 1.
        add(7506, "Test_Rowless", "Units/Tower_1001.prefab", rows[0]["tag"].get<int32_t>(), 1000);
        tableOverrides["tbl_tblunit"] = rows;
        nlohmann::json towers = ShippedRows("tbl_tbltower");
        // Pins the factor of the archer tower to 0.5, so the expected selling prices do not depend
        // on the shipped balance: 15 sells for 7.
        for (auto& t : towers)
            if (t["id"] == 1001) t["recycleFactor"] = 0.5;
        tableOverrides["tbl_tbltower"] = towers;
    }
    void SetUp() override {
        BattleBoardInstall::Install();
        BattleFixture::SetUp();
        // A fixed screen and camera size keep the pixel positions and tolerances of the placement
        // tests the same on each run.
        engine::Screen::SetSize(540, 960);
        engine::GameObject* camGo = engine::GameObject::Create("Main Camera");
        camera = camGo->AddComponent<engine::Camera>();
        camera->orthographicSize = 8;
        // Records each announced cooling bar in order. The tests count the entries to show that a
        // bar is announced once per timed life and not at all for permanent towers or monsters.
        EventModule::AddListener<E_GameEvent::ShowCooling>(
            QVEventDeliver<CoolingTime*>::FromClosure([this](CoolingTime* c) { shown.push_back(c); }));
    }
    // The tween manager is a singleton, so it is reset here to keep the eases and delays of one
    // test from running on into the next.
    void TearDown() override {
        engine::TweenManager::ResetInstance();
        BattleFixture::TearDown();
    }

    // The battle mode with the unit registry, the properties and the view
    // reading `feedback` (the shipped configuration when null).
    BattleSys_GameView* StartView(const nlohmann::json* feedback = nullptr) {
        // The address goes into the view's config field below; the view loads its configuration
        // from there by itself.
        std::string address = BattleSys_GameView::kDefaultConfig;
        if (feedback) {
            address = "Test/Feedback";
            engine::Assets::AddCache(address, std::make_shared<engine::JsonAsset>(*feedback));
        }
        // The three systems come from the template; the mode component is added by hand
        // afterwards.
        nlohmann::json tree = {{"name", "BattleMode"},
                               {"components",
                                {{{"type", "BattleSys_Unit"}},
                                 {{"type", "BattleSys_Property"}},
                                 {{"type", "BattleSys_GameView"}, {"config", address}}}}};
        engine::Template tpl("Test/BattleMode", tree);
        // The object is created unfinished so that the mode component is already on it when
        // FinishCreation runs; instantiating it normally would complete the systems before the
        // mode was there. The mode joins the world last, once it is complete.
        engine::GameObject* go = tpl.InstantiateUnfinished(nullptr);
        mode = go->AddComponent<TestBattleMode>();
        go->FinishCreation();
        world->AddActor(mode);
        return BattleSys_GameView::Instance();
    }
    // Gives six types the same number of texts. Recover and the enemy types are left out on
    // purpose: the cycling test uses Recover as a type without an entry. The height of 0.5 raises
    // a text by 50 canvas units, which the position checks add.
    static nlohmann::json Feedback(int maxNum, bool normal) {
        nlohmann::json texts = nlohmann::json::array();
        for (const char* t : {"PlayerNormalAtk", "PlayerCriAtk", "CommonTips", "Fire", "Cold", "Poison"})
            texts.push_back({{"Type", t}, {"Prefab", "UI/BattleView/PopText_Damage"}, {"MaxNum", maxNum}});
        return {{"showDmgPopTxt", normal},
                {"PopTextScale", 1.0},
                {"buffPopupTextHeight", 0.5},
                {"MonsterHPBarPrefab", "UI/BattleView/MonsterHUD"},
                {"_popupTexts", texts}};
    }
    // Camp 0 is the player's side and 1 the enemy's; the cooling bar, the property panel and the
    // health displays all depend on it.
    BattleActor* Spawn(const char* key, int camp, engine::Vector3 pos = {}) {
        return SpawnNow(Args(key, camp, pos)).Actor();
    }
    // Writes the base value directly instead of sending a damage event, so changing health this
    // way does not itself ask for a pop-up number.
    static void SetHealth(BattleActor& u, float hp) {
        u.propertyCmpt->SetBaseValue(cfg::E_PropertyType::HP, hp, E_PropertyChangeReason::None);
    }
    // Null has three causes: no unit, a unit without the component, or a component whose display
    // was not made or is already gone.
    static UnitHUD* Hud(BattleActor* u) {
        auto* c = u ? u->gameObject()->GetComponent<BACmpt_HUD>() : nullptr;
        return c ? c->hud.Get() : nullptr;
    }
    // Sends just the event the view listens to, with no attacker. The helper takes no health from
    // the target, so a test can hit the same unit repeatedly.
    static void Hit(BattleActor* target, float value, cfg::E_DamageType type, bool crit = false) {
        EventModule::BroadCast<E_GameEvent::DamageOrHeal>(BattleUtil::DamageInfo(target, nullptr, value, crit, type));
    }
    // The texts of a type now playing (shown, not yet released), newest last.
    static std::vector<AtkPopText*> Showing(BattleSys_GameView* view, E_PopupTextType type) {
        // The order comes straight from the cache, where playing a text moves it to the back.
        // Texts that have been destroyed give null and are skipped.
        std::vector<AtkPopText*> out;
        if (const auto* e = view->Entry(type))
            for (const auto& w : e->CachedPopTexts)
                if (AtkPopText* t = w.Get(); t && t->Timing()) out.push_back(t);
        return out;
    }
    // Every kept text of a type is hidden (alpha 0).
    static bool AllHidden(BattleSys_GameView* view, E_PopupTextType type) {
        // A type without an entry also counts as hidden, so a test that means to check real texts
        // has to check the entry or its size as well.
        if (const auto* e = view->Entry(type))
            for (const auto& w : e->CachedPopTexts)
                if (AtkPopText* t = w.Get(); t && t->Shown()) return false;
        return true;
    }

    // Made in SetUp; the cooling bar test uses it to work out where a world point lies on the
    // screen.
    engine::Camera* camera = nullptr;
    // A log of announcements, not of living bars: an entry stays after its bar has gone back to
    // the pool.
    std::vector<CoolingTime*> shown;
};

// ---- price ----

TEST_F(BattleViewTest, SellingPricesFollowTheTowerRowAndAReleaseClearsThePrice) {
    ASSERT_TRUE(StartView());
    // The sum is buy price times factor with the fraction cut off: 15 * 0.5 = 7.5 gives 7, and 1 *
    // 0.5 gives 0, so a cheap tower can sell for nothing.
    struct Case {
        const char* key;
        int price;
        int sells;
    } cases[] = {
        {"Tower_Archer", 15, 7},   // factor 0.5, truncated
        {"Tower_Archer", 1, 0},
        {"Tower_Archer", 0, 0},
        {"Test_Rowless", 15, 15},  // no tower row: factor 1
    };
    for (const Case& c : cases) {
        BattleActor* t = Spawn(c.key, 0);
        ASSERT_TRUE(t && t->priceCmpt) << c.key;
        // The price is set through the board's hook, the path the board itself uses, so the hook's
        // wiring to the component is tested too.
        BoardNeighbours::Get().setBuyPrice(*t, c.price);
        EXPECT_EQ(t->priceCmpt->BuyPrice(), c.price);
        EXPECT_EQ(t->priceCmpt->RecyclePrice(), c.sells) << c.key << " at " << c.price;
        // The component is held across the release because a destroyed unit goes to its pool and
        // the object lives on. A price left there would be inherited by the next tower from the
        // pool.
        BACmpt_Price* price = t->priceCmpt;
        Units()->DestroyBattleActor(t);
        EXPECT_EQ(price->buyPrice, 0);
    }
}

// ---- lifetime ----

TEST_F(BattleViewTest, ATimedTowerExpiresOnTheFirstFramePastItsLifetimeAndFreesItsCell) {
    ASSERT_TRUE(StartView());
    // The map has to be instantiated and given a frame before the board is asked for, since
    // InstanceNoAlloc does not create one.
    engine::Template map("Test/Map.prefab", SmallMap(3, 3));
    ASSERT_TRUE(map.Instantiate());
    Frame();
    BattleSys_Map* board = BattleSys_Map::InstanceNoAlloc();
    ASSERT_TRUE(board);
    BattleActor* t = Spawn("Tower_Archer", 0);
    ASSERT_TRUE(t && t->durationCmpt);
    // The tower is put on the middle cell by hand, so that the test can later see expiry empty the
    // cell.
    board->GetGrid(V2{1, 1})->SetBattle(t);
    // A tower ages only while it runs; without this call its lived time would stay at 0.
    t->SetRuning(true);
    BoardNeighbours::Get().setDuration(*t, 10.0f);
    BACmpt_Duration* d = t->durationCmpt;
    EXPECT_EQ(d->Duration(), 10);
    // A tower with a lifetime cannot be merged; a permanent one can, as the second life below
    // shows.
    EXPECT_FALSE(d->CanCombine());
    // The pointer stays usable after the release because the object is pooled, so it cannot tell
    // whether the unit still stands. Looking up the GUID in the registry can.
    const int32_t guid = t->GUID();

    // 40 steps of a quarter second: exactly 10.0 s lived, still standing.
    for (int i = 0; i < 40; ++i) WorldFrame(1, 0.25f);
    // A quarter second is exact in binary, so 40 steps add up to exactly 10.0 without rounding.
    // The limit is strict: 10.0 is not past 10, and the tower is still registered.
    ASSERT_EQ(Units()->GetUnit(guid), t);
    EXPECT_FLOAT_EQ(d->CurrentTime(), 10.0f);
    EXPECT_FALSE(d->OutTime());
    // Its cooling bar came once, announced, filled with the share lived.
    ASSERT_EQ(shown.size(), 1u);
    CoolingTime* bar = d->coolingUI.Get();
    // The announced bar and the one the component holds must be the same object, otherwise the
    // screen would place one bar while the tower filled another.
    ASSERT_EQ(bar, shown[0]);
    EXPECT_TRUE(bar->gameObject()->activeSelf());
    // The share is lived time over lifetime, here 10 / 10. The bar therefore fills up as the tower
    // ages instead of running empty.
    EXPECT_FLOAT_EQ(bar->FillAmount(), 1.0f);
    EXPECT_FLOAT_EQ(bar->maskImgTime()->fillAmount(), 1.0f);

    // One more step makes 10.25, the first value past 10. The unit, its cell and its bar must all
    // be released within this same frame.
    WorldFrame(1, 0.25f);
    EXPECT_EQ(Units()->GetUnit(guid), nullptr) << "past 10 s the tower goes";
    EXPECT_EQ(board->GetGrid(V2{1, 1})->Battle(), nullptr) << "its cell is free";
    EXPECT_FALSE(bar->gameObject()->activeSelf()) << "its bar went back to its pool";

    // The pooled object starts its next life permanent, unaged, without a bar.
    BattleActor* again = Spawn("Tower_Archer", 0);
    // The checks below mean something only if this is the same object; a new one would be clean in
    // any case.
    ASSERT_EQ(again, t) << "the pool hands the same object back";
    // A lifetime of 0 stands for a permanent unit.
    EXPECT_EQ(again->durationCmpt->Duration(), 0);
    EXPECT_FLOAT_EQ(again->durationCmpt->CurrentTime(), 0.0f);
    EXPECT_FALSE(again->durationCmpt->coolingUI.Get());
    EXPECT_TRUE(again->durationCmpt->CanCombine());
    again->SetRuning(true);
    // Twenty seconds, twice the lifetime of the previous life, so a leftover limit or age would
    // show up here.
    WorldFrame(20, 1.0f);
    EXPECT_TRUE(BattleActorUnit(again).IsValid()) << "a permanent tower never expires";
    // Still the one announcement from the first life: the permanent tower asked for no bar.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(BattleViewTest, ATowerThatDoesNotRunKeepsItsLivedTimeAndMonstersShowNoBar) {
    ASSERT_TRUE(StartView());
    BattleActor* t = Spawn("Tower_Archer", 0);
    ASSERT_TRUE(t);
    BoardNeighbours::Get().setDuration(*t, 5.0f);
    t->SetRuning(true);
    WorldFrame(4, 0.5f);
    const float lived = t->durationCmpt->CurrentTime();
    // Four steps of 0.5 s make 2.0 of the 5 s lifetime.
    EXPECT_FLOAT_EQ(lived, 2.0f);
    // In an advertisement bubble the tower does not run: no ageing.
    t->SetRuning(false);
    // Ten seconds pass, twice the whole lifetime, so a tower that aged while stopped would
    // certainly be gone.
    WorldFrame(20, 0.5f);
    EXPECT_FLOAT_EQ(t->durationCmpt->CurrentTime(), lived);
    EXPECT_TRUE(BattleActorUnit(t).IsValid());
    t->SetRuning(true);
    // Ageing resumes from 2.0: six steps reach exactly 5.0, which is not past the limit, and the
    // seventh makes 5.5.
    WorldFrame(7, 0.5f);
    EXPECT_FALSE(BattleActorUnit(t).IsValid()) << "popped, it ages on and expires";

    // A lifetime on the enemy side shows no cooling bar; a sub-second one
    // is never taken for a permanent unit.
    BattleActor* m = Spawn("Test_Little", 1);
    ASSERT_TRUE(m);
    BoardNeighbours::Get().setDuration(*m, 0.4f);
    // The lifetime of 0.4 reads as 1. Cut down to 0 it would look like the value of a permanent
    // unit.
    EXPECT_EQ(m->durationCmpt->Duration(), 1);
    EXPECT_FALSE(m->durationCmpt->NeedDurationUI());
    m->SetRuning(true);
    WorldFrame(1, 0.5f);
    EXPECT_FALSE(m->durationCmpt->coolingUI.Get());
    // The one entry is the archer's bar; the monster added none.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(BattleViewTest, ACoolingBarKeepsOverItsTowerOnTheScreensCanvas) {
    ASSERT_TRUE(StartView());
    // The battle screen's part: the bar goes under a canvas rectangle.
    engine::GameObject* canvasGo = engine::GameObject::Create("Screen");
    auto* rect = canvasGo->AddComponent<engine::RectTransform>();
    canvasGo->AddComponent<engine::Canvas>();
    // This listener is added beside the one of the fixture. Passing false keeps the bar's local
    // placement instead of its world position when it changes parent, as a widget entering a
    // canvas needs.
    EventModule::AddListener<E_GameEvent::ShowCooling>(QVEventDeliver<CoolingTime*>::FromClosure(
        [rect](CoolingTime* c) { c->transform()->SetParent(rect->transform(), false); }));
    BattleActor* t = Spawn("Tower_Archer", 0, {1, -2, 0});
    ASSERT_TRUE(t);
    BoardNeighbours::Get().setDuration(*t, 8.0f);
    t->SetRuning(true);
    // The frames let the tower announce its bar and place it before the bar is read.
    WorldFrame(2);
    CoolingTime* bar = t->durationCmpt->coolingUI.Get();
    ASSERT_TRUE(bar);
    // The height is added in world units before the projection, so the expected point is the place
    // above the tower seen through the camera, not a fixed pixel offset. The label tells which
    // call failed.
    auto expectOver = [&](const char* when) {
        const engine::Vector3 p = t->Position();
        const engine::Vector3 screen = camera->WorldToScreenPoint({p.x, p.y + BACmpt_Duration::kCoolingHeight, p.z});
        EXPECT_NEAR(bar->transform()->position().x, screen.x, 0.5f) << when;
        EXPECT_NEAR(bar->transform()->position().y, screen.y, 0.5f) << when;
    };
    expectOver("shown");
    // Moving the tower and running a single frame shows that the bar is placed again each frame,
    // not just when it appears.
    t->transform()->SetPosition({-3, 2, 0});
    WorldFrame();
    expectOver("moved");
    EXPECT_NEAR(bar->FillAmount(), t->durationCmpt->CurrentTime() / 8.0f, 1e-5);
}

TEST_F(BattleViewTest, ThePropertyPanelCountsItsValuesAndHidesNeutralOnes) {
    ASSERT_TRUE(StartView());
    // A small panel with just the one text this test reads. The short count of 0.2 s lets it
    // finish within the frames run below.
    nlohmann::json tree = {
        {"name", "Panel"},
        {"components", {{{"type", "RectTransform"}}, {{"type", "HUD_PropertyInfo"}, {"txtAnimDuration", 0.2}}}},
        {"children",
         {{{"name", "Property"},
           {"components", {{{"type", "RectTransform"}}}},
           {"children", {{{"name", "PerAdd"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}}}}}}}};
    engine::Template tpl("Test/Panel", tree);
    engine::GameObject* go = tpl.Instantiate();
    ASSERT_TRUE(go);
    auto* panel = go->GetComponent<HUD_PropertyInfo>();
    ASSERT_TRUE(panel && panel->perAddLevelTxt());
    BattleActor* tower = Spawn("Tower_Archer", 0);
    panel->Init(tower);
    EXPECT_TRUE(panel->propertyTxtContainer()->activeSelf());
    EXPECT_FLOAT_EQ(panel->_prevPerAddLevel, -1.0f);
    BattleActor* monster = Spawn("Test_Little", 1);
    panel->Init(monster);
    EXPECT_FALSE(panel->propertyTxtContainer()->activeSelf()) << "shown for the player's side only";

    engine::Text* text = panel->perAddLevelTxt();
    float prev = 0.0f;
    // The remembered value is passed by reference and takes the new one at once, while the text
    // still counts towards it.
    panel->SetValue(prev, 2.5f, panel->perAddTween, text, "+", false, true);
    EXPECT_FLOAT_EQ(prev, 2.5f);
    // Gives the count time to reach its end; before that the text could show a value in between.
    Frame(20);
    // 2.5 lies exactly between 2 and 3 and goes to the even 2. A value such as 2.5 is the case
    // where this differs from ordinary rounding.
    EXPECT_EQ(text->text(), "+2") << "counted up, rounded half to even";
    EXPECT_TRUE(text->gameObject()->activeSelf());
    panel->SetValue(prev, 0.0f, panel->perAddTween, text, "+", false, true);
    EXPECT_FALSE(text->gameObject()->activeSelf()) << "0 is hidden";
    float rate = 1.5f;
    // The flag after the prefix marks a factor. Its neutral value is 1, where that of an added
    // amount is 0, so the same number can be shown for one and hidden for the other.
    panel->SetValue(rate, 1.0f, panel->perAddTween, text, "x", true, true);
    EXPECT_FALSE(text->gameObject()->activeSelf()) << "a rate of 1 is hidden";

    panel->PlayPopupText(1.0f, true, true);
    panel->PlayPopupText(0.0f, false, false);
    // These 40 frames are as many as the 10 and 30 below, which are enough for a real value to
    // appear. An empty text here therefore means skipped, not still waiting.
    Frame(40);
    EXPECT_TRUE(panel->lastPopupText().empty()) << "neutral values read nothing";
    panel->PlayPopupText(2.0f, true, false);
    Frame(10);
    EXPECT_TRUE(panel->lastPopupText().empty()) << "not before its delay";
    Frame(30);
    EXPECT_FALSE(panel->lastPopupText().empty());
}

// ---- health displays ----

TEST_F(BattleViewTest, MonstersGetTheirDisplayModeFromTheirTags) {
    ASSERT_TRUE(StartView());
    // The cases cover each outcome: a bar, a number, a display with neither, and no display at
    // all. Little gives a number only together with Air, and Human switches off what Boss would
    // show.
    struct Case {
        const char* key;
        bool display;
        UnitHUD::E_Mode mode;
    } cases[] = {
        {"Test_Boss", true, UnitHUD::E_Mode::Bar},
        {"Test_Rock", true, UnitHUD::E_Mode::Bar},
        {"Test_LittleAir", true, UnitHUD::E_Mode::Text},
        {"Test_Head", true, UnitHUD::E_Mode::None},
        {"Test_Little", false, UnitHUD::E_Mode::None},
    };
    for (const Case& c : cases) {
        BattleActor* m = Spawn(c.key, 1, {1, 2, 0});
        ASSERT_TRUE(m) << c.key;
        UnitHUD* hud = Hud(m);
        // Compares presence with the expectation, so a display that should not exist fails as well
        // as one that was not made.
        ASSERT_EQ(hud != nullptr, c.display) << c.key;
        if (!hud) continue;
        EXPECT_EQ(hud->mode, c.mode) << c.key;
        // The two roots exclude each other, and in mode None both are off.
        EXPECT_EQ(hud->txtRoot()->activeSelf(), c.mode == UnitHUD::E_Mode::Text) << c.key;
        EXPECT_EQ(hud->barRoot()->activeSelf(), c.mode == UnitHUD::E_Mode::Bar) << c.key;
        EXPECT_FLOAT_EQ(hud->barRootHeight, m->hpBarHeight());
        // The displays hang under the view's container, not under their monsters, which is why
        // they have to be moved after them.
        EXPECT_EQ(hud->transform()->parent(), BattleSys_GameView::Instance()->container.Get()->transform());
    }
    // A tower gets no display.
    BattleActor* t = Spawn("Tower_Archer", 0);
    EXPECT_EQ(Hud(t), nullptr);
    // An obstacle goes idle at once, for good.
    BattleActor* rock = Spawn("Test_Rock", 1);
    ASSERT_TRUE(rock && rock->fsmMgrCmpt);
    // The cast gives null for another state type, so this checks which state the obstacle is in
    // without waiting a frame.
    EXPECT_TRUE(dynamic_cast<UnitNoneFSM*>(rock->fsmMgrCmpt->FSM()));
}

TEST_F(BattleViewTest, ADisplayFollowsItsMonsterAndGoesBackToItsPoolWithIt) {
    BattleSys_GameView* view = StartView();
    ASSERT_TRUE(view);
    BattleActor* boss = Spawn("Test_Boss", 1, {1, 2, 0});
    UnitHUD* hud = Hud(boss);
    ASSERT_TRUE(hud);
    // The weak reference tells after the release whether the display object still exists; a raw
    // pointer could not.
    engine::WeakRef<UnitHUD> held(hud);
    // Checks three places that are computed separately: the bar's root, the number's root and the
    // display itself at the monster's feet point. Each has its own height, so a shared offset
    // would fail one of them.
    auto expectAbove = [&](const char* when) {
        const engine::Vector3 p = boss->Position();
        const engine::Vector2 at = view->WorldToCanvas({p.x, p.y + hud->barRootHeight, p.z});
        const engine::Vector3 bar = hud->barRoot()->transform()->position();
        // Within a pixel: the walk animation bobs the body the bar hangs from.
        EXPECT_NEAR(bar.x, at.x, 1.0f) << when;
        EXPECT_NEAR(bar.y, at.y, 1.0f) << when;
        // The number's root and the display itself, each at its own height.
        const engine::Vector2 txtAt = view->WorldToCanvas({p.x, p.y + hud->txtRootHeight, p.z});
        // A failed ASSERT here leaves the lambda alone, not the test, which carries on after the
        // call.
        ASSERT_TRUE(hud->txtRoot()) << when;
        const engine::Vector3 txt = hud->txtRoot()->transform()->position();
        EXPECT_NEAR(txt.x, txtAt.x, 1.0f) << when;
        EXPECT_NEAR(txt.y, txtAt.y, 1.0f) << when;
        const engine::Vector2 rootAt = view->WorldToCanvas(p);
        EXPECT_NEAR(hud->transform()->position().x, rootAt.x, 1.0f) << when;
        EXPECT_NEAR(hud->transform()->position().y, rootAt.y, 1.0f) << when;
    };
    WorldFrame();
    expectAbove("spawned");
    boss->transform()->SetPosition({-2, 3, 0});
    WorldFrame();
    expectAbove("moved");
    // Makes sure the two positions really map to different canvas points; if they did not, the
    // check after the move would pass for a display that stood still.
    EXPECT_NE(view->WorldToCanvas({-2, 3, 0}).x, view->WorldToCanvas({1, 2, 0}).x);

    // Full health shows no bar; one point lost does (fill 98 / 99).
    HUD_HealthView* bar = hud->healthView();
    ASSERT_TRUE(bar);
    // The fill is health over maximum minus one, and the bar is hidden from 99 up. With 99.5 less
    // than a point is lost and nothing shows; 98 gives 98 / 99 = 0.99 and 0.4 gives 0.004.
    struct Step {
        float hp;
        bool shown;
    } steps[] = {{100, false}, {99.5f, false}, {98, true}, {0.4f, true}};
    for (const Step& s : steps) {
        SetHealth(*boss, s.hp);
        WorldFrame(2);  // the fill reaches a new value on the frame after it appears
        EXPECT_EQ(bar->gameObject()->activeSelf(), s.shown) << s.hp;
        if (s.shown) {
            EXPECT_NEAR(bar->_healthImage()->fillAmount(), s.hp / 99.0f, 1e-4) << s.hp;
        }
    }
    // Each change of health starts new tweens; without clearing finished ones the list would grow
    // for as long as the monster is being hit.
    EXPECT_LE(bar->m_MotionHandleList.size(), 4u) << "finished tweens are not kept";

    // Released with its unit: back in its pool, owning nothing, no tween left running.
    Units()->DestroyBattleActor(boss);
    // The object must have survived before it is read below: released means inactive in the pool,
    // not destroyed.
    ASSERT_TRUE(held.Get());
    EXPECT_FALSE(hud->gameObject()->activeSelf());
    EXPECT_FALSE(hud->owner.Get());
    // A tween still running in the pool could change the bar of the next monster that gets this
    // display.
    EXPECT_TRUE(bar->m_MotionHandleList.empty());
    // The next boss gets a display (from the pool) that follows it, not the old unit.
    BattleActor* next = Spawn("Test_Boss", 1, {0, 0, 0});
    UnitHUD* again = Hud(next);
    ASSERT_TRUE(again);
    // The owner is compared and not the display's address, since which pooled display comes back
    // does not matter.
    EXPECT_EQ(again->owner.Get(), next);
    EXPECT_EQ(again->mode, UnitHUD::E_Mode::Bar);
}

// A headless run places the displays only for the frames that are drawn
// (nothing else reads where they stand), there exactly where it would every
// frame, even when the battle is paused then; the numbers and bars keep up
// every frame, their eases running from when the value changed.
TEST_F(BattleViewTest, AHeadlessRunPlacesTheDisplaysForDrawnFrames) {
    BattleSys_GameView* view = StartView();
    ASSERT_TRUE(view);
    BattleActor* boss = Spawn("Test_Boss", 1, {1, 2, 0});
    UnitHUD* hud = Hud(boss);
    ASSERT_TRUE(hud && hud->numTxt());
    WorldFrame();
    // The position after a normal frame is the reference for showing that the display then stays
    // put.
    const engine::Vector3 first = hud->transform()->position();
    engine::HeadlessBackend rec{{540, 960}};
    engine::RenderSystem& rs = engine::RenderSystem::Instance();
    // The render system gets a pointer to a local object, so it has to be set back to null before
    // this test ends.
    rs.SetBackend(&rec);
    rs.SetDrawOnDemand(true);
    // The move and the new health come after drawing on demand is switched on, so the frames that
    // follow are undrawn ones with something to catch up on.
    boss->transform()->SetPosition({-2, 3, 0});
    SetHealth(*boss, 50);
    WorldFrame(3);
    EXPECT_EQ(hud->transform()->position(), first) << "left where it was while nothing is drawn";
    EXPECT_EQ(hud->numTxt()->text(), "50") << "the number keeps up";
    // Paused, the battle no longer updates, so the new position can come only from drawing the
    // frame itself.
    world->SetIsPause(true);
    rs.SetDrawOnDemand(false);
    // Drawing places the display at the monster's present position, without a world frame in
    // between.
    rs.RenderFrame();
    const engine::Vector2 at = view->WorldToCanvas(boss->Position());
    EXPECT_NEAR(hud->transform()->position().x, at.x, 1.0f);
    EXPECT_NEAR(hud->transform()->position().y, at.y, 1.0f);
    // The pause is lifted and the backend taken back, so that nothing of this test's set-up
    // outlives it.
    world->SetIsPause(false);
    rs.SetBackend(nullptr);
}

TEST_F(BattleViewTest, BarsAndNumbersOfOddHealth) {
    ASSERT_TRUE(StartView());
    // A unit of maximum health 1 never shows its bar; numbers round up.
    nlohmann::json rows = ShippedRows("tbl_tblunit");
    BattleActor* weak = Spawn("Test_LittleAir", 1);
    ASSERT_TRUE(weak);
    // The fill divides by the maximum minus one, which is 0 for a maximum of 1, so such a unit
    // needs the bar kept hidden.
    weak->propertyCmpt->SetBaseValue(cfg::E_PropertyType::HPMax, 1.0f, E_PropertyChangeReason::None);
    SetHealth(*weak, 0.2f);
    WorldFrame(2);
    UnitHUD* hud = Hud(weak);
    ASSERT_TRUE(hud);
    EXPECT_FALSE(hud->healthView()->gameObject()->activeSelf());
    // Rounding up keeps a living unit from showing 0; only health of 0 itself could.
    EXPECT_EQ(hud->numTxt()->text(), "1") << "0.2 health shows 1";

    // A little monster shows its health on its own HPRoot, on its top layer.
    BattleActor* little = Spawn("Test_Little", 1, {2, 1, 0});
    ASSERT_TRUE(little);
    // Little monsters do not use a UnitHUD: their number and bar are parts of their own prefab,
    // held by the same component.
    auto* own = little->gameObject()->GetComponent<BACmpt_HUD>();
    ASSERT_TRUE(own && own->HPRoot.Get() && own->HPText.Get());
    SetHealth(*little, 4.2f);
    WorldFrame();
    // 4.2 rounded up, as on the canvas display.
    EXPECT_EQ(own->HPText.Get()->text, "5");
    const engine::Vector3 root = own->HPRoot.Get()->position();
    // It rides on the body, which the walk animation bobs slightly.
    EXPECT_NEAR(root.x, 2.0f, 0.02f);
    EXPECT_NEAR(root.y, 1.0f, 0.02f);
    ASSERT_TRUE(own->HPBarFill());
    // 4.2 of 10 health is 0.42 of the full width 0.72, so 0.3024. This bar divides by the whole
    // maximum, unlike the canvas bar, which uses one less.
    EXPECT_NEAR(own->HPBarFill()->size.x, 0.72f * 0.42f, 1e-4);
}

// ---- pop-up numbers ----

TEST_F(BattleViewTest, DamageTextsByTypeAndCritical) {
    // With the switch off, elemental hits still pop their numbers; plain and critical ones do not.
    const nlohmann::json plain = Feedback(3, false);
    BattleSys_GameView* view = StartView(&plain);
    ASSERT_TRUE(view);
    BattleActor* m = Spawn("Test_Little", 1, {1, 1, 0});
    ASSERT_TRUE(m);
    Hit(m, 12.7f, cfg::E_DamageType::Fire);
    std::vector<AtkPopText*> fire = Showing(view, E_PopupTextType::Fire);
    ASSERT_EQ(fire.size(), 1u);
    // The number is cut off, not rounded: 12.7 shows 12. Health displays round the other way, up.
    EXPECT_EQ(fire[0]->AtkText()->text(), "12");
    EXPECT_EQ(fire[0]->type, E_PopupTextType::Fire);
    // Placed over the target, raised by the height (100 canvas units per world unit).
    const engine::Vector2 at = view->WorldToCanvas(m->Position());
    // The 50 is the configured height 0.5 times 100. The text is also shifted at random by up to
    // YRandomRange world units, so the tolerance grows by the same factor.
    EXPECT_NEAR(fire[0]->transform()->position().y, at.y + 50.0f, 1.0f + 100 * fire[0]->YRandomRange);
    Hit(m, 3.0f, cfg::E_DamageType::Cold);
    Hit(m, 4.0f, cfg::E_DamageType::Poison);
    EXPECT_EQ(Showing(view, E_PopupTextType::Cold).size(), 1u);
    EXPECT_EQ(Showing(view, E_PopupTextType::Poison).size(), 1u);
    // Plain hits, heals and nothing-hits pop nothing without showDmgPopTxt.
    Hit(m, 30.0f, cfg::E_DamageType::Normal);
    // A critical flag does not get a plain hit past the switch.
    Hit(m, 30.0f, cfg::E_DamageType::Normal, true);
    Hit(m, 0.0f, cfg::E_DamageType::Fire);
    Hit(m, -5.0f, cfg::E_DamageType::Fire);
    EXPECT_TRUE(Showing(view, E_PopupTextType::PlayerNormalAtk).empty());
    EXPECT_TRUE(Showing(view, E_PopupTextType::PlayerCriAtk).empty());
    // Still the text of the first hit: the fire hits of 0 and of -5, which counts as a heal, added
    // none.
    EXPECT_EQ(Showing(view, E_PopupTextType::Fire).size(), 1u);
}

TEST_F(BattleViewTest, WithDamagePopUpsOnPlainHitsShowWhiteAndCriticalsTheirOwnStyle) {
    // The same hits as in the test before, now with the switch on, have to appear.
    const nlohmann::json on = Feedback(3, true);
    BattleSys_GameView* view = StartView(&on);
    ASSERT_TRUE(view);
    BattleActor* m = Spawn("Test_Little", 1);
    Hit(m, 30.9f, cfg::E_DamageType::Normal);
    Hit(m, 61.0f, cfg::E_DamageType::Normal, true);
    // One text in each list shows that a critical hit pops in its own style alone and not as a
    // plain number too.
    ASSERT_EQ(Showing(view, E_PopupTextType::PlayerNormalAtk).size(), 1u);
    EXPECT_EQ(Showing(view, E_PopupTextType::PlayerNormalAtk)[0]->AtkText()->text(), "30");
    ASSERT_EQ(Showing(view, E_PopupTextType::PlayerCriAtk).size(), 1u);
    EXPECT_EQ(Showing(view, E_PopupTextType::PlayerCriAtk)[0]->AtkText()->text(), "61");
}

TEST_F(BattleViewTest, EachTypeCyclesThroughItsTextsAndATextLeavesAfterItsTime) {
    const nlohmann::json three = Feedback(3, false);
    BattleSys_GameView* view = StartView(&three);
    ASSERT_TRUE(view);
    const auto* entry = view->Entry(E_PopupTextType::CommonTips);
    ASSERT_TRUE(entry);
    // All texts are made when the view starts, so a hit in battle takes a ready one instead of
    // creating it.
    ASSERT_EQ(entry->CachedPopTexts.size(), 3u) << "made at once, hidden";
    EXPECT_TRUE(Showing(view, E_PopupTextType::CommonTips).empty());
    EXPECT_TRUE(AllHidden(view, E_PopupTextType::CommonTips));
    // Remembered as the oldest text, the one that has to be played first and reused first.
    AtkPopText* first = entry->CachedPopTexts.front().Get();

    // The board's crystal hook pops "+" and the count.
    for (int n : {1, 2, 3}) BoardNeighbours::Get().showPopupText({0, 0, 0}, n);
    std::vector<AtkPopText*> now = Showing(view, E_PopupTextType::CommonTips);
    ASSERT_EQ(now.size(), 3u);
    // The first play took the front of the cache and moved it to the back; after three plays the
    // order is the original one again.
    EXPECT_EQ(now[0], first);
    EXPECT_EQ(now[0]->AtkText()->text(), "+1");
    // The fourth reuses the oldest even while it still plays; the cache keeps three.
    Frame(30, 1.0f / 60.0f);
    // The first play has run for 30 frames, 0.5 s of its 2 s. With three texts a fourth play has
    // none free and takes the front one.
    BoardNeighbours::Get().showPopupText({0, 0, 0}, 4);
    EXPECT_EQ(entry->CachedPopTexts.size(), 3u);
    // Being at the back again makes it the newest, so a fifth play would take the second text.
    EXPECT_EQ(entry->CachedPopTexts.back().Get(), first);
    EXPECT_EQ(first->AtkText()->text(), "+4");
    // After 2 s the first three are gone; the reused one, played 0.5 s later, is not.
    Frame(91, 1.0f / 60.0f);
    // The first plays are now 121 frames or 2.02 s old, the reused text 91 frames or 1.52 s. It
    // must not be hidden by the timer of its first play, which would have ended by now.
    now = Showing(view, E_PopupTextType::CommonTips);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0], first);
    // Brings the reused text to 122 frames, 2.03 s after its second play; the frames beyond 120
    // leave room for rounding in the summed time.
    Frame(31, 1.0f / 60.0f);
    EXPECT_TRUE(Showing(view, E_PopupTextType::CommonTips).empty()) << "2 s after its own play";
    EXPECT_TRUE(AllHidden(view, E_PopupTextType::CommonTips));
    EXPECT_EQ(entry->CachedPopTexts.size(), 3u) << "hidden, not destroyed";

    // A type without an entry pops nothing; a text shown by canvas point goes there.
    view->ShowPopupText(E_PopupTextType::Recover, 5, {0, 0, 0});
    // The point is already in canvas units and is not projected, but the height is still added:
    // 300 + 50 = 350.
    view->ShowPopupTextByV2(E_PopupTextType::CommonTips, 9, {200, 300});
    // The other texts of this type are hidden by now, so the last one showing is this play's.
    AtkPopText* byPoint = Showing(view, E_PopupTextType::CommonTips).back();
    EXPECT_EQ(byPoint->AtkText()->text(), "+9");
    EXPECT_NEAR(byPoint->transform()->position().x, 200.0f, 100 * byPoint->XRandomRange + 0.01f);
    EXPECT_NEAR(byPoint->transform()->position().y, 350.0f, 100 * byPoint->YRandomRange + 0.01f);
}

TEST_F(BattleViewTest, AViewReleasedAndStartedAgainStartsWithCleanTexts) {
    const nlohmann::json two = Feedback(2, false);
    BattleSys_GameView* view = StartView(&two);
    ASSERT_TRUE(view);
    view->ShowPopupText(E_PopupTextType::CommonTips, 7, {0, 0, 0});
    AtkPopText* used = Showing(view, E_PopupTextType::CommonTips)[0];
    // Tells apart a text returned to its pool from one destroyed along with the view's canvas.
    engine::WeakRef<AtkPopText> held(used);
    // Stopped while the text still plays, which is the case where a text could come back visible
    // or with a running timer.
    StopMode();
    EXPECT_EQ(BattleSys_GameView::Instance(), nullptr);
    ASSERT_TRUE(held.Get()) << "back in its pool, not destroyed with the canvas";
    EXPECT_FALSE(used->Shown());
    BattleSys_GameView* again = StartView(&two);
    ASSERT_TRUE(again);
    // The second view may be given the same pooled texts, so they must arrive hidden.
    EXPECT_TRUE(Showing(again, E_PopupTextType::CommonTips).empty());
    Frame(150, 1.0f / 60.0f);  // the old play's timer must not touch a new play
    again->ShowPopupText(E_PopupTextType::CommonTips, 8, {0, 0, 0});
    EXPECT_EQ(Showing(again, E_PopupTextType::CommonTips).size(), 1u);
}

TEST_F(BattleViewTest, TheShippedFeedbackGivesEveryTypeItsTextsAndTheWidgetsLoad) {
    // Declared before the view starts, so that errors logged while the configuration and the
    // prefabs load are caught too.
    BattleLogLines log;
    BattleSys_GameView* view = StartView();
    ASSERT_TRUE(view && view->config);
    EXPECT_TRUE(view->config->showDmgPopTxt);
    for (E_PopupTextType t : {E_PopupTextType::PlayerNormalAtk, E_PopupTextType::PlayerCriAtk,
                              E_PopupTextType::EnemyNormalAtk, E_PopupTextType::EnemyCriAtk, E_PopupTextType::Recover,
                              E_PopupTextType::CommonTips, E_PopupTextType::Cold, E_PopupTextType::Fire,
                              E_PopupTextType::Poison}) {
        const auto* e = view->Entry(t);
        ASSERT_TRUE(e) << PopupTextTypeName(t);
        EXPECT_GT(e->MaxNum, 0);
        // Fewer texts than configured would mean that a prefab failed to load.
        EXPECT_EQ(static_cast<int>(e->CachedPopTexts.size()), e->MaxNum) << PopupTextTypeName(t);
        AtkPopText* text = e->CachedPopTexts.front().Get();
        ASSERT_TRUE(text && text->AtkText() && text->AnimationComp()) << PopupTextTypeName(t);
        // The clips are named in the text's own data and looked up by name, so a misspelt or
        // removed clip would otherwise show up only when it is played.
        for (const std::string& clip : text->ClipNames) EXPECT_TRUE(text->AnimationComp()->GetClip(clip)) << clip;
        // Its shadow, beside the text, repeats what it shows.
        engine::Transform* shadow = text->AtkText()->transform()->parent()->Find("Shadow");
        ASSERT_TRUE(shadow && shadow->gameObject()->GetComponent<engine::Text>()) << PopupTextTypeName(t);
        // Plays a plain string directly, past the number formatting, so text and shadow can be
        // compared with exactly what was passed in.
        text->DoPlay("1234");
        EXPECT_EQ(text->AtkText()->text(), "1234");
        EXPECT_EQ(shadow->gameObject()->GetComponent<engine::Text>()->text(), "1234") << PopupTextTypeName(t);
    }
    UnitHUD* hud = view->MonsterHPBarPrefab();
    ASSERT_TRUE(hud);
    EXPECT_TRUE(hud->healthView() && hud->numTxt() && hud->txtRoot() && hud->barRoot());
    EXPECT_TRUE(hud->healthView()->_healthImage() && hud->healthView()->_historyHealthImage());
    BattleActor* t = Spawn("Tower_Archer", 0);
    ASSERT_TRUE(t);
    // A timed tower is the way to get a cooling bar loaded, which completes the set of shipped
    // widgets.
    BoardNeighbours::Get().setDuration(*t, 3.0f);
    t->SetRuning(true);
    WorldFrame();
    CoolingTime* bar = t->durationCmpt->coolingUI.Get();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->imgTime() && bar->maskImgTimeBG() && bar->maskImgTime());
    // Checked last, so the searches cover everything loaded above.
    EXPECT_FALSE(log.HasError("battle view"));
    EXPECT_FALSE(log.HasError("BattleView"));
    EXPECT_FALSE(log.HasError("combat feedback"));
}

// ---- configuration ----

TEST(CombatFeedbackConfigTest, BadValuesNameTheFileAndTheField) {
    // Each case breaks one thing, and field is the path the message must contain, with its quotes
    // and list index. They cover a wrong root, wrong types, an absent, unknown or out-of-range
    // Type, and a negative or fractional MaxNum.
    struct Case {
        nlohmann::json j;
        std::string field;
    } cases[] = {
        {nlohmann::json::array(), "(root)"},
        {{{"showDmgPopTxt", 1}}, "\"showDmgPopTxt\""},
        {{{"PopTextScale", "big"}}, "\"PopTextScale\""},
        {{{"_popupTexts", 3}}, "\"_popupTexts\""},
        {{{"_popupTexts", {{{"Prefab", "x"}}}}}, "\"_popupTexts[0].Type\""},
        {{{"_popupTexts", {{{"Type", "Lava"}}}}}, "\"_popupTexts[0].Type\""},
        {{{"_popupTexts", {{{"Type", 12}}}}}, "\"_popupTexts[0].Type\""},
        {{{"_popupTexts", {{{"Type", "Fire"}, {"MaxNum", -1}}}}}, "\"_popupTexts[0].MaxNum\""},
        {{{"_popupTexts", {{{"Type", "Fire"}, {"MaxNum", 2.5}}}}}, "\"_popupTexts[0].MaxNum\""},
    };
    for (const Case& c : cases) {
        try {
            CombatFeedbackConfig::FromJson(c.j, "Config/Bad.json");
            // Reached only when nothing was thrown; the value is printed because the cases have no
            // names.
            ADD_FAILURE() << "accepted " << c.j.dump();
        } catch (const std::runtime_error& e) {
            // The message must name both the file and the field, so that whoever edits a
            // configuration can find the entry.
            const std::string what = e.what();
            EXPECT_NE(what.find("Config/Bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
        }
    }
    // A type may be given by number as well as by name: 8 is Fire, while 12 above is refused.
    // Fields left out keep their defaults, so showDmgPopTxt is false.
    CombatFeedbackConfig ok = CombatFeedbackConfig::FromJson(
        {{"_popupTexts", {{{"Type", 8}, {"Prefab", "P"}, {"MaxNum", 4}}}}}, "Config/Ok.json");
    ASSERT_EQ(ok._popupTexts.size(), 1u);
    EXPECT_EQ(ok._popupTexts[0].Type, E_PopupTextType::Fire);
    EXPECT_FALSE(ok.showDmgPopTxt);
}

TEST_F(BattleViewTest, AViewWhoseConfigurationIsBrokenLogsAndPopsNothing) {
    BattleLogLines log;
    const nlohmann::json bad = {{"_popupTexts", {{{"Type", "Nope"}}}}};
    // The view is still created with a broken configuration, so the battle can run without its
    // feedback.
    BattleSys_GameView* view = StartView(&bad);
    ASSERT_TRUE(view);
    EXPECT_TRUE(log.HasError("Test/Feedback"));
    // A boss normally gets a bar. Here none is made, because the display prefab is named by the
    // same configuration that failed.
    BattleActor* m = Spawn("Test_Boss", 1);
    ASSERT_TRUE(m);
    // The hit has to pass through a view without entries and do no harm; the checks after it are
    // reached only then.
    Hit(m, 10, cfg::E_DamageType::Fire);
    EXPECT_EQ(Hud(m), nullptr);
    EXPECT_EQ(view->Entry(E_PopupTextType::Fire), nullptr);
}

}  // namespace
