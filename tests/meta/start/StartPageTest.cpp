// The shipped start page on the shipped tables: the carousel's ends and its
// moves, the level's progress text and backdrop, the chapter boxes after
// won stars (states, claims saved with their grants, the contents bubble),
// the player-level bar and the pages the start page offers on opening.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/ViewModels.h"
#include "meta/settings/SettingsWidgets.h"
#include "meta/start/ChapterBoxes.h"
#include "player/widgets/UIStamina.h"
#include "meta/start/UIStartPage.h"
#include "player/widgets/ItemWidgets.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace {

using ledgertest::ShippedTables;

// Drives the real start page headlessly: a test writes level progress straight into the save,
// instantiates the page from its shipped template, ticks the engine by fixed steps, presses
// buttons through their Click methods and then reads widgets, saves, analytics and log lines. The
// save and the tables are reached through static modules, so progress is written before the page
// is built, and later changes show after a click, a tick or an explicit refresh. The last tests
// need no page: they build a red dot, a star widget and the card unlock strip from bare game
// objects, on the same fixture and tables.
class StartPageTest : public ledgertest::LedgerFixture {
protected:
    // The order matters: the asset root is set after the reset, and the component registrations
    // come before MakePage instantiates a template that is expected to carry those components. The
    // level strategy loads its data last, once Start has been given the tables.
    void SetUp() override {
        LedgerFixture::SetUp();
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(GAME_DATA_DIR);
        FrameworkStartup::RegisterComponents();
        UIKit::RegisterComponents();
        MetaSettings::RegisterComponents();
        MetaWidgets::RegisterComponents();
        MetaStart::Install();
        StaminaClock::ResetForTests();
        Start(ShippedTables());
        module->levelStrategy.LoadData();
    }
    // The stamina clock is reset on both sides of a test, so its static state neither leaks in nor
    // out. The test's own statics go first, while the base fixture is still standing.
    void TearDown() override {
        StaminaClock::ResetForTests();
        AnalyticsStartup::ResetForTests();
        LedgerFixture::TearDown();
    }

    static GameSaveData& Game() { return *SaveDataModule::GameSave(); }
    static LevelSaveData& Levels() { return *SaveDataModule::LevelSave(); }

    // Writes the save fields directly and tells no widget, so call it before MakePage. Leaving
    // waveRecord out sets it to 0, which also clears a record left by an earlier case in the same
    // test.
    void Progress(int unlocked, int selected, int waveRecord = 0) {
        Game().playerUnlockedLv = unlocked;
        Game().playerSelectedLv = selected;
        Game().waveRecord = waveRecord;
    }

    // The shipped start page, instantiated and run for a frame (its first run).
    UIStartPage* MakePage() {
        // EXPECT_NE records a failure but lets the function run on, hence the separate null return
        // before the template is used.
        auto tmpl = engine::Assets::LoadNow<engine::Template>("UI/Pages/Meta/UI_StartPage");
        EXPECT_NE(tmpl, nullptr);
        if (!tmpl) return nullptr;
        engine::GameObject* go = tmpl->InstantiateOrThrow();
        auto* page = go->GetComponent<UIStartPage>();
        Frame();
        return page;
    }
    static void Frame(int n = 1) {
        // One step is a sixtieth of a second, so Frame(30) is half a second and Frame(200) about
        // 3.3 seconds. Tests that wait for an animation count on this fixed step, not on real
        // time.
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0f / 60.0f);
    }
    // Long enough for a carousel move to end.
    static void AfterMove() { Frame(30); }

    // A null control counts as hidden, so callers need no check of their own before asking.
    static bool Shown(UITweenButton* b) { return b && b->gameObject()->activeSelf(); }
    static bool Shown(engine::GameObject* go) { return go && go->activeSelf(); }
    // The levels the visible cards show, left to right by position.
    static std::vector<int> VisibleCards(const LevelsChoose& c) {
        // Pairs compare by x first, so the sort gives the order on screen whatever order obj holds
        // the cards in. That order cannot be relied on, because a card that slides out on one side
        // comes back on the other.
        std::vector<std::pair<float, int>> cards;
        for (engine::RectTransform* r : c.obj)
            if (r && r->gameObject()->activeSelf())
                cards.emplace_back(r->anchoredPosition().x, r->gameObject()->GetComponent<UI_LvImageWeight>()->shownLevel);
        std::sort(cards.begin(), cards.end());
        std::vector<int> levels;
        for (auto& [x, l] : cards) levels.push_back(l);
        return levels;
    }
    static float XOf(const LevelsChoose& c, int level) {
        UI_LvImageWeight* card = c.CardOf(level);
        // The fallback is far from the positions the tests expect (-1000, 0 and 1000), so a
        // missing card shows up as a failed comparison instead of a null dereference.
        return card ? card->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition().x : -99999.0f;
    }
};

// The window of cards is the selected level with one neighbour on each side, cut to the range from
// 1 to the newest unlocked level. With 5 unlocked, selecting 3 shows 2, 3 and 4, while selecting 5
// leaves 4 and 5. An arrow is visible exactly when there is a level to go to on its side.
TEST_F(StartPageTest, TheCarouselsEnds) {
    struct Case {
        const char* name;
        int unlocked, selected;
        bool left, right;
        std::vector<int> cards;
    };
    const Case cases[] = {
        {"only level 1: no arrows, one card", 1, 1, false, false, {1}},
        {"the newest of five: no right arrow, no right card", 5, 5, true, false, {4, 5}},
        {"the first of five: no left arrow, no left card", 5, 1, false, true, {1, 2}},
        {"in between: both", 5, 3, true, true, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Progress(c.unlocked, c.selected);
        UIStartPage* page = MakePage();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->levels, nullptr);
        LevelsChoose& carousel = *page->levels;
        ASSERT_TRUE(carousel.IsSetUp());
        // There are three card objects in each case; at an end the spare one is inactive, not
        // absent, which is why VisibleCards filters by active state.
        ASSERT_EQ(carousel.obj.size(), 3u);
        EXPECT_EQ(Shown(carousel.leftBtn), c.left);
        EXPECT_EQ(Shown(carousel.rightBtn), c.right);
        EXPECT_EQ(VisibleCards(carousel), c.cards);
        EXPECT_EQ(carousel.lvName->text(), LanguageUtil::GetFormatText("ZJM1021", c.selected));
        // Frame ticks the whole engine, so a page left over from this case would run along with
        // the next one.
        engine::DestroyImmediate(page->gameObject());
    }
}

// The clip name ends in the picture number from the level's table row, not in the level number
// itself, so the expected name is built from the table. The clip belongs on track 1 with track 0
// left empty.
TEST_F(StartPageTest, EveryCardLoopsTheGearAnimationOfItsLevelsPicture) {
    Progress(5, 4);
    LevelsChoose& c = *MakePage()->levels;
    auto expectClip = [&](int level) {
        SCOPED_TRACE(level);
        UI_LvImageWeight* card = c.CardOf(level);
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->skeleton, nullptr) << "the shipped card has its skeletal animation";
        const engine::SkeletonTrack* track = card->skeleton->state.GetCurrent(1);
        ASSERT_NE(track, nullptr) << "played on track 1";
        const int picture = DataTableModule::Tables()->TblPass.Get(level).LvImage;
        EXPECT_EQ(track->animation, "ZY_ChiLun" + std::to_string(picture));
        EXPECT_TRUE(track->loop);
        EXPECT_EQ(card->skeleton->state.GetCurrent(0), nullptr) << "nothing on track 0";
    };
    for (int level : {3, 4, 5}) expectClip(level);
    // The card that wraps round after a move shows its new level's clip.
    c.leftBtn->Click();
    // The selection goes from 4 to 3 and the window from 3 4 5 to 2 3 4. There are three cards for
    // it, so the one that showed level 5 now has to carry level 2 and its clip.
    AfterMove();
    expectClip(2);
}

// A click has an immediate and a delayed part. The saved selection, the level name and the
// isPlayeAnim flag change inside Click, before any frame has run; the card positions are checked
// after the slide has ended and the flag has dropped again.
TEST_F(StartPageTest, MovingLeftFromTheNewestLevelBringsTheRightCardBack) {
    Progress(5, 5);
    LevelsChoose& c = *MakePage()->levels;
    c.leftBtn->Click();
    EXPECT_EQ(Game().playerSelectedLv, 4) << "the selection is written at once";
    EXPECT_EQ(c.lvName->text(), LanguageUtil::GetFormatText("ZJM1021", 4)) << "and shown before the move ends";
    EXPECT_TRUE(c.isPlayeAnim);
    AfterMove();
    EXPECT_FALSE(c.isPlayeAnim);
    EXPECT_EQ(VisibleCards(c), (std::vector<int>{3, 4, 5}));
    // Cards stand 1000 units apart with the selected level at 0, so a card's x is (level -
    // selected) * 1000: level 3 beside selected level 4 gives -1000.
    EXPECT_FLOAT_EQ(XOf(c, 3), -1000.0f) << "the card that left on the right came round to the left";
    EXPECT_FLOAT_EQ(XOf(c, 4), 0.0f);
    EXPECT_FLOAT_EQ(XOf(c, 5), 1000.0f);
    EXPECT_TRUE(Shown(c.leftBtn));
    EXPECT_TRUE(Shown(c.rightBtn));
}

// The selection runs 2, 3, 4, 5, with the presses made during a slide leaving it alone. Without
// that rule a fast double press would change the selection again while the cards are still on
// their way to the previous one.
TEST_F(StartPageTest, APressDuringAMoveOnlyRefreshes) {
    Progress(5, 2);
    LevelsChoose& c = *MakePage()->levels;
    c.rightBtn->Click();
    // No frame runs between the two clicks, so the first click itself has to block the second; a
    // block set on the next tick would come too late.
    c.rightBtn->Click();
    EXPECT_EQ(Game().playerSelectedLv, 3) << "two quick presses move one level";
    // Five frames are about 0.08 seconds, well inside the slide, so this covers a press in
    // mid-movement as well as the instant double press above.
    Frame(5);
    c.leftBtn->Click();
    EXPECT_EQ(Game().playerSelectedLv, 3) << "nor does the other arrow move while the cards slide";
    AfterMove();
    EXPECT_EQ(VisibleCards(c), (std::vector<int>{2, 3, 4}));
    c.rightBtn->Click();
    AfterMove();
    EXPECT_EQ(Game().playerSelectedLv, 4) << "after the move the arrow works again";
    EXPECT_EQ(VisibleCards(c), (std::vector<int>{3, 4, 5}));
    c.rightBtn->Click();
    AfterMove();
    EXPECT_EQ(Game().playerSelectedLv, 5);
    EXPECT_FALSE(Shown(c.rightBtn)) << "the newest level ends the carousel";
    // The selection has to stop at the newest unlocked level even when Click is called on the
    // hidden arrow.
    c.rightBtn->Click();
    EXPECT_EQ(Game().playerSelectedLv, 5);
}

// The wave shown is the record plus one, capped at the number of waves: a record of 4 reads 5 of
// 6, 0 reads 1 of 6, and 9 would give 10 but reads 6 of 6. A selected level below the newest
// unlocked one counts as cleared and shows a fixed text, whatever the wave record says.
TEST_F(StartPageTest, TheProgressTextAndTheBackdrop) {
    struct Case {
        const char* name;
        int unlocked, selected, waveRecord;
        // Expected texts come from the same language lookup the page uses, so the cases hold in
        // whichever language is active.
        std::string progress;
        bool hard;
    };
    // Level 1 has 6 waves, level 5 is a hard level with its tip.
    const Case cases[] = {
        {"lost at the fifth wave", 1, 1, 4, LanguageUtil::GetFormatText("ZJM1017", 5, 6), false},
        {"after a win", 1, 1, 0, LanguageUtil::GetFormatText("ZJM1017", 1, 6), false},
        {"a record past the last wave", 1, 1, 9, LanguageUtil::GetFormatText("ZJM1017", 6, 6), false},
        {"a cleared level", 3, 1, 4, LanguageUtil::GetText("ZJM1018"), false},
        {"a hard level", 5, 5, 0, LanguageUtil::GetFormatText("ZJM1017", 1, 6), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Progress(c.unlocked, c.selected, c.waveRecord);
        UIStartPage* page = MakePage();
        LevelsChoose& carousel = *page->levels;
        EXPECT_EQ(carousel.LevelProgress->text(), c.progress);
        // Compared with the carousel's own two sprites, so replacing the backdrop art does not
        // break the test.
        EXPECT_EQ(carousel.BG->sprite, c.hard ? carousel.Hard : carousel.Normal);
        UI_LvImageWeight* card = carousel.CardOf(c.selected);
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->m_PowerTips, nullptr);
        EXPECT_EQ(card->m_PowerTips->gameObject()->activeSelf(), c.hard);
        if (c.hard) {
            EXPECT_EQ(card->m_PowerTips->text->text(), LanguageUtil::GetText("Pass_PowerTip_5"));
        }
        engine::DestroyImmediate(page->gameObject());
    }
}

// Each level owns three consecutive boxes, starting at (level - 1) * 3 + 1: level 2 has 4 to 6 and
// level 3 has 7 to 9. A win with n stars makes the first n of them claimable, and a state once
// reached is never lowered by a later win.
TEST_F(StartPageTest, ChapterBoxesAfterStars) {
    using T = E_LvRewardType;
    struct Step {
        int level, stars;
        std::vector<T> boxes4to6;
    };
    // Level 2 owns boxes 4, 5 and 6.
    const Step steps[] = {
        {2, 2, {T::CanReward, T::CanReward, T::None}},
        {2, 1, {T::CanReward, T::CanReward, T::None}},  // a worse win takes nothing back
        {2, 3, {T::CanReward, T::CanReward, T::CanReward}},
    };
    // The steps share one save and build on each other, so their order is part of the test: the
    // one-star win has something to lose only because two stars came before it.
    for (const Step& s : steps) {
        Levels().UnlockChapterBoxes(s.level, s.stars);
        std::vector<T> got;
        // A box with no record is read as None here, the same as a box whose record says it is
        // locked.
        for (int id = 4; id <= 6; ++id) got.push_back(Levels().GetRewardData(id) ? Levels().GetRewardData(id)->RewardType : T::None);
        EXPECT_EQ(got, s.boxes4to6) << s.stars << " stars";
    }
    ASSERT_NE(Levels().GetRewardData(6), nullptr) << "a locked box gets its record";
    Levels().SetRewardData(4, T::Rewarded);
    Levels().UnlockChapterBoxes(2, 3);
    EXPECT_EQ(Levels().GetRewardData(4)->RewardType, T::Rewarded) << "a claimed box stays claimed";
    EXPECT_EQ(Levels().GetRewardData(1), nullptr) << "other levels untouched";

    // The card of level 3 shows each state: box 7 claimed, 8 claimable, 9 locked.
    Levels().UnlockChapterBoxes(3, 2);
    Levels().SetRewardData(7, T::Rewarded);
    Progress(3, 3);
    LevelsChoose& c = *MakePage()->levels;
    UI_LvImageWeight* card = c.CardOf(3);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->RewardBoxes.size(), 3u);
    // Which of the box's four objects are active. The closed box is drawn both when locked and
    // when claimable; the mask marks the first and the light the second. Once claimed, the opened
    // look replaces all three.
    struct Look {
        bool mask, closed, light, claimed;
    };
    const Look looks[] = {{false, false, false, true}, {false, true, true, false}, {true, true, false, false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("box " + std::to_string(7 + i));
        RewardBox& b = *card->RewardBoxes[static_cast<size_t>(i)];
        EXPECT_EQ(b.m_RewardId, 7 + i);
        EXPECT_EQ(Shown(b.MaskObj), looks[i].mask);
        EXPECT_EQ(Shown(b.RewardObj), looks[i].closed);
        EXPECT_EQ(Shown(b.LightObj), looks[i].light);
        EXPECT_EQ(Shown(b.RewardedObj), looks[i].claimed);
        // The tip follows the box's place within its level, not its id: boxes 7, 8 and 9 use
        // ZJM1010, ZJM1011 and ZJM1012.
        EXPECT_EQ(b.TipText->text(), LanguageUtil::GetText("ZJM101" + std::to_string(i)));
    }
}

// Follows one claim through all it touches: the count in memory, the box's look, the popup, the
// stored save and the analytics event. The grant and the claimed flag must reach storage in the
// same write; if they were split, a stop in between could leave coins with a box that can be
// claimed again, or a claimed box without its coins.
TEST_F(StartPageTest, AClaimGrantsOnceAndIsSavedWithItsGrant) {
    // Box 1 holds 150 coins (IN00001).
    const cfg::ChapterBoxConfig* row = DataTableModule::Tables()->TblChapterBox.GetOrDefault(1);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->Rewards.size(), 1u);
    const std::string coin = row->Rewards[0].Id;
    const int amount = row->Rewards[0].IntValue;
    Progress(1, 1);
    Levels().UnlockChapterBoxes(1, 1);
    int popups = 0;
    // Puts a counter in place of the reward panel, so the test can tell that the claim asked for
    // it once.
    GameSystem_GetReward::OpenRewardPanel = [&] { ++popups; };
    LevelsChoose& c = *MakePage()->levels;
    RewardBox& box = *c.CardOf(1)->RewardBoxes[0];
    ASSERT_EQ(box.State(), E_LvRewardType::CanReward);
    const int before = Count(coin);
    // Taken after the unlock and the page set-up, so the difference below covers the click alone.
    const int64_t writes = LedgerSaves::Writes();

    box.RewardBoxBtn->Click();
    EXPECT_EQ(Count(coin), before + amount);
    EXPECT_EQ(box.State(), E_LvRewardType::Rewarded);
    EXPECT_TRUE(Shown(box.RewardedObj));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(LedgerSaves::Writes(), writes + 1) << "the grant and the claimed flag in one write";
    EXPECT_EQ(StoredCount(coin), before + amount);
    // With exceptions switched off, text that does not parse gives a discarded value, and the
    // assertion can then print the raw text.
    const nlohmann::json levels = nlohmann::json::parse(Stored("LevelData"), nullptr, false);
    ASSERT_FALSE(levels.is_discarded()) << Stored("LevelData");
    bool claimedStored = false;
    // Looks for box 1 in the stored list wherever it stands. The state is compared with the
    // literal 2 instead of the enum, so a change to the stored number is noticed here.
    for (const auto& r : levels["lvRewardDatas"]) claimedStored |= r["RewardId"] == 1 && r["RewardType"] == 2;
    EXPECT_TRUE(claimedStored) << Stored("LevelData");
    const auto sent = analyticstest::Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().params["reason"], "level_box");

    // The box is now Rewarded, so the same button takes its other path: it opens the contents
    // bubble and leaves the count and the popup counter alone.
    box.RewardBoxBtn->Click();
    EXPECT_EQ(Count(coin), before + amount) << "a claimed box grants nothing more";
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(box.m_IsShowTip) << "it shows its contents instead";
}

// A click on a locked box opens a bubble with its contents. What closes it is the end of a touch,
// unless that touch belongs to the box: either the box was clicked just before, or its button is
// the selected object. The test takes these two exceptions one at a time.
TEST_F(StartPageTest, ALockedBoxShowsItsContentsUntilATouchElsewhere) {
    Progress(1, 1);
    LevelsChoose& c = *MakePage()->levels;
    RewardBox& box = *c.CardOf(1)->RewardBoxes[1];  // box 2: coins and diamonds
    const size_t rewards = DataTableModule::Tables()->TblChapterBox.GetOrDefault(2)->Rewards.size();
    const int coins = Count("IN00001");
    box.RewardBoxBtn->Click();
    EXPECT_EQ(Count("IN00001"), coins) << "nothing granted";
    EXPECT_EQ(box.State(), E_LvRewardType::None);
    ASSERT_TRUE(box.m_IsShowTip);
    EXPECT_TRUE(Shown(box.RewardTip));
    ASSERT_EQ(box.m_RewardLists.size(), rewards);
    const auto& row = DataTableModule::Tables()->TblChapterBox.GetOrDefault(2)->Rewards;
    for (size_t i = 0; i < rewards; ++i) {
        // Cells are compared by index, so they must be listed in the order of the row's rewards.
        UIItem* cell = box.m_RewardLists[i].Get();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->ResId, row[i].Id);
        ASSERT_NE(cell->Count, nullptr) << "the cell found its own controls";
        EXPECT_EQ(cell->Count->text(), "x" + std::to_string(row[i].IntValue));
    }
    box.RewardBoxBtn->Click();
    EXPECT_EQ(box.m_RewardLists.size(), rewards) << "shown again, not listed twice";

    // A touch on the box's own button keeps the bubble.
    engine::Input::QueuePointer(0, engine::PointerPhase::Down, {10, 10});
    Frame();
    // The click falls between press and release, so when the touch ends a frame later it is recent
    // enough to count as the box's own.
    box.OnClick();
    engine::Input::QueuePointer(0, engine::PointerPhase::Up, {10, 10});
    Frame();
    EXPECT_TRUE(box.m_IsShowTip);
    // A touch elsewhere hides it.
    Frame(3);
    // The touch is at the same point as the one that kept the bubble. What differs is the three
    // frames since the last click, so it is the time that decides here, not the position.
    engine::Input::QueuePointer(0, engine::PointerPhase::Down, {10, 10});
    Frame();
    engine::Input::QueuePointer(0, engine::PointerPhase::Up, {10, 10});
    Frame();
    EXPECT_FALSE(box.m_IsShowTip);
    EXPECT_FALSE(Shown(box.RewardTip));

    // With the box's own button selected, a touch that ends keeps the bubble
    // however long ago the box was clicked; once the selection moves on the
    // next touch hides it.
    auto* events = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    // The event system is created this late so that the checks above rest on the recent click and
    // not on a selection made through it.
    box.RewardBoxBtn->Click();
    ASSERT_TRUE(box.m_IsShowTip);
    // Lets the click grow old, as in the touch that hid the bubble before. The selected button is
    // then the one reason left to keep it open.
    Frame(3);
    events->SetSelectedGameObject(box.RewardBoxBtn->gameObject());
    engine::Input::QueuePointer(0, engine::PointerPhase::Down, {10, 10});
    Frame();
    events->SetSelectedGameObject(box.RewardBoxBtn->gameObject());  // a press elsewhere clears it
    engine::Input::QueuePointer(0, engine::PointerPhase::Up, {10, 10});
    Frame();
    EXPECT_TRUE(box.m_IsShowTip) << "the box's button is the selected object";
    events->SetSelectedGameObject(nullptr);
    engine::Input::QueuePointer(0, engine::PointerPhase::Down, {10, 10});
    Frame();
    engine::Input::QueuePointer(0, engine::PointerPhase::Up, {10, 10});
    Frame();
    EXPECT_FALSE(box.m_IsShowTip);
    // Removed by hand so that no event system stays behind with its selection.
    engine::DestroyImmediate(events->gameObject());
}

// Level 25's first box is (25 - 1) * 3 + 1 = 73. Its record can exist in the save without a table
// row, so the state must come from the record and the rewards from the row. A claim then still
// moves the state to Rewarded but has nothing to grant.
TEST_F(StartPageTest, ABoxWithoutItsRowShowsItsStateAndGrantsNothing) {
    Progress(1, 1);
    Levels().UnlockChapterBoxes(25, 1);  // box 73: beyond the table
    LevelsChoose& c = *MakePage()->levels;
    RewardBox& box = *c.CardOf(1)->RewardBoxes[0];
    // Points a card's existing box at level 25, index 0, since the carousel itself stops at the
    // unlocked level 1.
    box.SetReawrdBox(25, 0);
    EXPECT_EQ(box.m_CurConfig, nullptr);
    EXPECT_EQ(box.State(), E_LvRewardType::CanReward);
    const std::string before = Stored("AccountData");
    box.OnClick();
    EXPECT_EQ(box.State(), E_LvRewardType::Rewarded);
    // The stored account text is compared whole, so any change to it would show, not just a
    // different coin count.
    EXPECT_EQ(Stored("AccountData"), before);
    // The second click goes to the contents path, where a missing row has to give an empty list.
    box.OnClick();
    EXPECT_TRUE(box.m_RewardLists.empty()) << "an empty bubble";
}

// A mark lights when some level on its side of the selected one has a claimable box, however far
// away: from level 2 the right mark is lit by level 4, with nothing to claim on level 3. At level
// 4 the right mark goes out, because that box is now on the selected card, while level 1 keeps the
// left one lit.
TEST_F(StartPageTest, TheRewardMarksPointToOtherLevelsBoxes) {
    Progress(4, 2);
    Levels().UnlockChapterBoxes(1, 1);
    Levels().UnlockChapterBoxes(4, 1);
    LevelsChoose& c = *MakePage()->levels;
    EXPECT_TRUE(Shown(c.LeftRewardTip));
    EXPECT_TRUE(Shown(c.RightRewardTip));
    c.RightRewardBtn->Click();
    EXPECT_EQ(Game().playerSelectedLv, 3) << "the mark's button moves the carousel";
    AfterMove();
    // The button moves one level per press and does not jump to the box, so reaching level 4 from
    // 2 takes two presses, each with its slide waited out.
    c.RightRewardBtn->Click();
    AfterMove();
    EXPECT_EQ(Game().playerSelectedLv, 4);
    EXPECT_FALSE(Shown(c.RightRewardTip));
    EXPECT_TRUE(Shown(c.LeftRewardTip));
}

TEST_F(StartPageTest, ThePlayerLevelBarAndTheLevelTableCheck) {
    Game().playerLevel = 1;
    Game().AddCurrency(static_cast<int32_t>(cfg::E_Currency::Exp), 40);
    UIStartPage* page = MakePage();
    auto* w = page->gameObject()->GetComponentInChildren<PlayerLevelWeight>(true);
    ASSERT_NE(w, nullptr);
    // The player is at level 1, so the bar's target is the cost in row 2.
    const int need = DataTableModule::Tables()->TblPlayerLevel.GetOrDefault(2)->Exp;
    EXPECT_EQ(w->level->text(), "Lv.1");
    EXPECT_EQ(w->expText->text(), "40/" + std::to_string(need));
    EXPECT_FLOAT_EQ(w->progress->fillAmount(), 40.0f / need);
    EXPECT_TRUE(PlayerLevelWeight::LevelTableValid());
    // At every level the bar measures what the level-up will pay, the next
    // level's row, never the row of the level held (level 1's row costs 0).
    const auto& levels = DataTableModule::Tables()->TblPlayerLevel;
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        Game().playerLevel = level;
        // The save is changed behind the widget's back, so Refresh is called by hand to make it
        // read the new level and experience.
        Game().SetCurrency(cfg::E_Currency::Exp, 30);
        w->Refresh();
        EXPECT_EQ(w->level->text(), "Lv." + std::to_string(level));
        EXPECT_EQ(w->expText->text(), "30/" + std::to_string(levels.Get(level + 1).Exp));
    }

    // A level that costs nothing would divide by zero: reported at load.
    auto files = ShippedTables();
    // Level 1 costs 0 in the shipped table too and is valid, since the bar never measures against
    // that row. The 0 at level 2 is what has to be refused, which is why the error must name level
    // 2.
    files["tbl_tblplayerlevel"] = nlohmann::json::array({{{"id", 1}, {"exp", 0}}, {{"id", 2}, {"exp", 0}}});
    DataTableModule::SetTables(savetest::MakeTables(files));
    std::string error;
    EXPECT_FALSE(PlayerLevelWeight::LevelTableValid(&error));
    EXPECT_NE(error.find("level 2"), std::string::npos) << error;
    // The capture has to exist before the broadcast, which is what makes the check run and log.
    savetest::LogLines log;
    EventModule::BroadCast<E_GameEvent::DataTableLoaded>();
    EXPECT_TRUE(log.HasError("tbl_tblplayerlevel"));
    w->Refresh();
    EXPECT_FLOAT_EQ(w->progress->fillAmount(), 1.0f) << "shown full, never divided by zero";
}

// The node tree is built before the widgets, because they look for their node during their first
// frame. A widget whose node is missing must hide itself and not stay as it was created.
TEST_F(StartPageTest, ARedDotFollowsItsNode) {
    RedPointMgrSystem dots;
    dots.InitSystem();
    dots.AddRoot(E_RedPoint::Task_Root);
    dots.Add(E_RedPoint::Task_Root, E_RedPoint::Task_Daily, E_RedPoint::Task_Root, -1);
    auto make = [](E_RedPoint node) {
        auto* w = engine::GameObject::Create("RedPoint")->AddComponent<RedPointUIItem>();
        // The keys are set after the component is added but before any frame runs, in time for the
        // binding.
        w->rootKey = E_RedPoint::Task_Root;
        w->nodeKey = node;
        return w;
    };
    RedPointUIItem* dot = make(E_RedPoint::Task_Daily);
    RedPointUIItem* missing = make(E_RedPoint::Carnival_Task_Root);
    Frame();
    ASSERT_TRUE(dot->Bound());
    EXPECT_FALSE(dot->gameObject()->activeSelf()) << "bound to a hidden node";
    EXPECT_FALSE(missing->gameObject()->activeSelf()) << "a node that does not exist shows nothing";
    dots.SetState(E_RedPoint::Task_Root, E_RedPoint::Task_Daily, -1, ERedPointState::Show, 1);
    // No frame has run since SetState, so the dot must have been switched by a direct call from
    // the node and not by polling.
    EXPECT_TRUE(dot->gameObject()->activeSelf());
    dots.SetState(E_RedPoint::Task_Root, E_RedPoint::Task_Daily, -1, ERedPointState::Hide, 0);
    EXPECT_FALSE(dot->gameObject()->activeSelf());
    // Destroying the dot has to end its subscription; otherwise the SetState that follows would
    // call into a destroyed widget.
    engine::DestroyImmediate(dot->gameObject());
    dots.SetState(E_RedPoint::Task_Root, E_RedPoint::Task_Daily, -1, ERedPointState::Show, 1);  // nobody left to call
    dots.ReleaseSystem();
}

TEST_F(StartPageTest, TheStarWidgetShowsTheStarsWon) {
    // Indexed by level number, with entry 0 unused: level 1 has 3 stars and level 2 has 1. Level 7
    // lies past the end and must read as 0 stars.
    Game().levelStars = {0, 3, 1};
    engine::GameObject* root = engine::GameObject::Create("LvImage");
    auto* icon = engine::GameObject::Create("icon", root->transform())->AddComponent<engine::Image>();
    for (int i = 0; i < 3; ++i) engine::GameObject::Create("star" + std::to_string(i), root->transform());
    // Added after the icon and the stars, because the widget collects its children by itself:
    // starFills is checked at once, with no frame in between.
    auto* w = root->AddComponent<LvImage>();
    ASSERT_EQ(w->starFills.size(), 3u);
    struct Case {
        int level, shown;
    };
    // One widget goes through 3, 1 and 0 stars, so Init must also switch off stars lit by the
    // level before.
    for (const Case& c : {Case{1, 3}, Case{2, 1}, Case{7, 0}}) {
        w->Init(c.level);
        int shown = 0;
        for (engine::GameObject* s : w->starFills) shown += s->activeSelf();
        EXPECT_EQ(shown, c.shown) << "level " << c.level;
    }
    // The last Init was for level 7, so the picture is set from the table even for a level without
    // a star entry.
    EXPECT_EQ(icon->sprite, DataTableModule::Tables()->TblLevel.GetOrDefault(7)->LvImage);
}

// The unlock strip on the shipped cards and relics: levels 2 3 4 5 6 | 8 9 10 12 14.
class CardProgressTest : public StartPageTest {
protected:
    // Builds the smallest tree the strip can work with. Nothing assigns the references, so the
    // child names are what the components have to go by. RewardCard is added after its four
    // children and CardProgress last of all, so each finds its part of the tree complete.
    CardProgress* MakeStrip() {
        auto child = [](engine::GameObject* parent, const char* name) {
            auto* go = engine::GameObject::Create(name, parent->transform());
            go->AddComponent<engine::RectTransform>();
            return go;
        };
        engine::GameObject* root = engine::GameObject::Create("CardProgress");
        root->AddComponent<engine::RectTransform>();
        child(root, "receiveCardsImage")->AddComponent<engine::Image>();
        child(root, "rewardCardPos");
        engine::GameObject* card = child(root, "rewardCard");
        child(card, "cardIcon")->AddComponent<engine::Image>();
        child(card, "cardLv")->AddComponent<engine::Text>();
        child(card, "isGet");
        child(card, "isGetPoint");
        card->AddComponent<RewardCard>();
        return root->AddComponent<CardProgress>();
    }
    // Lists the levels of the active cards in list order, or just the taken ones among them. The
    // name hides the save accessor Levels() of the base fixture, which has to be called as
    // StartPageTest::Levels() in this class.
    static std::vector<int> Levels(const CardProgress& p, bool takenOnly) {
        std::vector<int> out;
        for (RewardCard* c : p.rewardCardList)
            if (c && c->gameObject()->activeSelf() && (!takenOnly || c->Taken())) out.push_back(c->lv);
        return out;
    }
};

// Ten milestones are shown five to a page. In these cases a is the number of milestones reached,
// held at the last index: level 4 has passed 2, 3 and 4, giving 3; level 7 has passed five; level
// 20 has passed all ten but gives 9. With the first five reached the strip turns to the second
// page, so level 7 shows 8 to 14 with none taken.
TEST_F(CardProgressTest, MilestonesPagesAndTheBar) {
    std::vector<int> levels;
    for (const auto& m : CardProgress::Milestones()) levels.push_back(m.level);
    EXPECT_EQ(levels, (std::vector<int>{2, 3, 4, 5, 6, 8, 9, 10, 12, 14})) << "one per level, sorted, 1 left out";
    struct Case {
        int level, a;
        float fill;
        std::vector<int> shown, taken;
    };
    const Case cases[] = {
        {1, 0, 0.0f, {2, 3, 4, 5, 6}, {}},
        {4, 3, 0.5f, {2, 3, 4, 5, 6}, {2, 3, 4}},
        {7, 5, 1.0f, {8, 9, 10, 12, 14}, {}},
        {20, 9, 0.75f, {8, 9, 10, 12, 14}, {8, 9, 10, 12, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Game().playerLevel = c.level;
        CardProgress* strip = MakeStrip();
        // Gives the new components their first run before Init uses them.
        Frame();
        strip->Init();
        EXPECT_EQ(strip->a, c.a);
        EXPECT_FLOAT_EQ(strip->receiveCardsImage->fillAmount(), c.fill);
        EXPECT_EQ(Levels(*strip, false), c.shown);
        EXPECT_EQ(Levels(*strip, true), c.taken);
        engine::DestroyImmediate(strip->gameObject());
    }
    EXPECT_EQ(DataTableModule::Tables()->TblCard.DataList().front().UnlockLv, 1) << "the table keeps its order";
}

// Init(1) lays the strip out as for level 1 although the save says 4, and PlayAnim(1) then runs
// from there to the saved level. The end state must match what Init gives directly for level 4 in
// the test above: fill 0.5 with 2, 3 and 4 taken.
TEST_F(CardProgressTest, TheBarRunsToThePlayersLevel) {
    Game().playerLevel = 4;
    CardProgress* strip = MakeStrip();
    Frame();
    strip->Init(1);
    EXPECT_EQ(strip->numList.size(), 10u);
    strip->PlayAnim(1);
    EXPECT_EQ(strip->end, 3);
    Frame(200);  // over 3 seconds
    EXPECT_FLOAT_EQ(strip->receiveCardsImage->fillAmount(), 0.5f);
    EXPECT_EQ(Levels(*strip, true), (std::vector<int>{2, 3, 4}));
}

// The same card object is set up first as a card and then as a relic, so the second Init has to
// replace all that the first one left: size, image path, level text and the taken mark.
TEST_F(CardProgressTest, ACardTurnedRelicIsResizedAndKeepsItsImageModel) {
    CardProgress* strip = MakeStrip();
    Frame();
    RewardCard* card = strip->rewardCard;
    ASSERT_NE(card, nullptr);
    // Reads the size afresh on each call, since Init changes it between the checks.
    auto size = [&] { return card->cardIcon->gameObject()->GetComponent<engine::RectTransform>()->sizeDelta(); };
    card->Init(true, "Card_1001", 3);
    // A plain pointer that owns nothing, kept to compare identity later: the second Init must load
    // a new path into this same model and not create another.
    ImageModel* model = card->cardModel.get();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(size(), (engine::Vector2{100, 100}));
    EXPECT_EQ(model->ResPath(), "CardIcon/Card_1001.png");
    card->Get();
    EXPECT_TRUE(card->Taken());
    EXPECT_TRUE(card->isGetPoint->activeSelf());
    card->Init(false, "Relic_7", 12);
    EXPECT_EQ(card->cardModel.get(), model);
    EXPECT_EQ(size(), (engine::Vector2{120, 120}));
    EXPECT_EQ(model->ResPath(), "RelicImage/Relic_7.png");
    EXPECT_EQ(card->cardLv->text(), "12");
    // Get marked the card as taken, and Init has to clear that, or a reused card would show a
    // reward as collected before its level is reached.
    EXPECT_FALSE(card->Taken());
    engine::DestroyImmediate(strip->gameObject());
}

}  // namespace
