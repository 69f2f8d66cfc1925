// Battle progress: snapshot, resume test, close, and a round trip through
// the store and a restart.
#include "SaveFixture.h"
#include "player/save/ProgressSaveData.h"

using namespace savetest;

namespace {

// A battle whose state is plain fields, so a test can change one value between two snapshots. The
// starting values are the ones expected in the stored text and in the description.
class FakeBattle : public IProgressBattle {
public:
    int32_t pass = 3, wave = 2, crystals = 55, lives = 4, merges = 6;
    bool exitGame = false, screenOpen = true, board = true;
    int32_t width = 3, height = 2;
    std::map<std::pair<int, int>, ProgressCell> cells;
    std::vector<ProgressBuff> buffs;
    std::vector<ProgressHandCard> hand;
    // Starts at -1, so a pass id of 5 found later proves that SetPassID was called.
    int32_t passSet = -1;

    int32_t passID() const override { return pass; }
    int32_t waveIndex() const override { return wave; }
    int32_t crystalNumber() const override { return crystals; }
    int32_t playerLiveNumber() const override { return lives; }
    int32_t CombineTowerCount() const override { return merges; }
    bool isExitGame() const override { return exitGame; }
    void SetPassID(int32_t p) override { passSet = p; }
    bool HasBoard() const override { return board; }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    // (2, 1) is not part of the board.
    bool ValidIndex(int32_t x, int32_t y) const override { return !(x == 2 && y == 1); }
    // Positions missing from the map read as empty building ground, so tests list just the special
    // cells. Such a cell is stored with zero values and isNull false.
    ProgressCell GetCell(int32_t x, int32_t y) const override {
        auto it = cells.find({x, y});
        if (it != cells.end()) return it->second;
        ProgressCell c;
        c.mode = ProgressGridMode::Build;
        return c;
    }
    std::vector<ProgressBuff> RunningBuffs() const override { return buffs; }
    bool BattleScreenOpen() const override { return screenOpen; }
    std::vector<ProgressHandCard> HandCards() const override { return hand; }
};

class ProgressTest : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        ProgressNeighbours::Get().battle = &battle;
        // Keeps the task reports in call order, which the settlement check relies on.
        ProgressNeighbours::Get().updateTaskProgress = [this](cfg::E_AllTaskType t, int32_t n) {
            reported.emplace_back(t, n);
        };
        ProgressCell tower;
        tower.mode = ProgressGridMode::Build;
        tower.occupied = true;
        // The price is stored as the cell's crystalNumber, preHierarchy as hierarchy and running
        // as isRun.
        tower.buyPrice = 12;
        tower.health = 87.5f;
        tower.preHierarchy = 2;
        tower.unitId = 1001;
        tower.running = true;
        battle.cells[{0, 1}] = tower;
        ProgressCell rock;
        rock.mode = ProgressGridMode::Obstacle;
        // An occupied obstacle is stored with both isTower and isObstacle true, so isTower alone
        // does not tell a tower from a rock.
        rock.occupied = true;
        rock.isObstacle = true;
        rock.isAD = true;
        rock.health = 300.0f;
        rock.unitId = 5001;
        battle.cells[{1, 0}] = rock;
        // Mode None is what makes a stored cell isNull; an empty cell in Build mode is not.
        ProgressCell hole;  // mode None, empty
        battle.cells[{2, 0}] = hole;
        battle.buffs = {{"buff_fire", 2}, {"buff_ice", 1}};
        TowerData card;
        card.TowerId = 1001;
        card.TowerLevel = 3;
        card.IsCarryed = true;
        battle.hand = {{20.0f, card}, {35.5f, TowerData{}}};
    }
    // The progress document has its own load step after the module starts. The test for the time
    // before loading calls StartModule alone.
    SaveDataModule* Start() {
        SaveDataModule* m = StartModule();
        m->progressStrategy.LoadData();
        return m;
    }
    FakeBattle battle;
    std::vector<std::pair<cfg::E_AllTaskType, int32_t>> reported;
};

TEST_F(ProgressTest, SnapshotSurvivesARestartAndResumesAtItsWave) {
    Start();
    ProgressHelper::SaveData();
    std::string text = Stored("ProgressData");
    // Compares the whole text, so a renamed, reordered or added member fails here. Cells run by x
    // and then y: (0,0), (0,1), (1,0), (1,1), (2,0), with (2,1) skipped. The fire buff has two
    // layers and is listed twice.
    EXPECT_EQ(text,
              R"({"PassID":3,"WaveIndex":2,"CrystalNumber":55,"PlayerLiveNumber":4,"CombineTowerCount":6,"IsValid":true,)"
              R"("grids":[)"
              R"({"indexX":0,"indexY":0,"unitID":0,"hierarchy":0,"isTower":false,"isNull":false,"isObstacle":false,"crystalNumber":0,"isAD":false,"Hp":0.0,"isRun":false},)"
              R"({"indexX":0,"indexY":1,"unitID":1001,"hierarchy":2,"isTower":true,"isNull":false,"isObstacle":false,"crystalNumber":12,"isAD":false,"Hp":87.5,"isRun":true},)"
              R"({"indexX":1,"indexY":0,"unitID":5001,"hierarchy":0,"isTower":true,"isNull":false,"isObstacle":true,"crystalNumber":0,"isAD":true,"Hp":300.0,"isRun":false},)"
              R"({"indexX":1,"indexY":1,"unitID":0,"hierarchy":0,"isTower":false,"isNull":false,"isObstacle":false,"crystalNumber":0,"isAD":false,"Hp":0.0,"isRun":false},)"
              R"({"indexX":2,"indexY":0,"unitID":0,"hierarchy":0,"isTower":false,"isNull":true,"isObstacle":false,"crystalNumber":0,"isAD":false,"Hp":0.0,"isRun":false}],)"
              R"("cards":[{"buyPrice":20.0,"isUnLock":false,"tower":{"TowerId":1001,"TowerLevel":3,"UnlockType":0,"FourthMergeIndex":0,"IsCarryed":true,"IsBagDisplay":false,"IsGainTower":false,"TowerType":0}},)"
              R"({"buyPrice":35.5,"isUnLock":false,"tower":{"TowerId":0,"TowerLevel":0,"UnlockType":0,"FourthMergeIndex":0,"IsCarryed":false,"IsBagDisplay":false,"IsGainTower":false,"TowerType":0}}],)"
              R"("carryCards":[],"buffs":["buff_fire","buff_fire","buff_ice"],"KillMonsterCount":0,"KillBossCount":0})");
    // Set after the snapshot and written by the strategy's own save, so the restart has to bring
    // back 7 and 1.
    ProgressHelper::Data()->KillMonsterCount = 7;  // counted by the task system
    ProgressHelper::Data()->KillBossCount = 1;
    SaveDataModule::Instance()->progressStrategy.SaveData();
    StopModule();

    // Registers the battle again after the stop, so the checks after the restart run against the
    // same unfinished battle.
    ProgressNeighbours::Get().battle = &battle;
    Start();
    ASSERT_NE(ProgressHelper::Data(), nullptr);
    EXPECT_TRUE(ProgressHelper::IsValid());
    ProgressSaveData* d = ProgressHelper::Data();
    EXPECT_EQ(d->PassID, 3);
    EXPECT_EQ(d->WaveIndex, 2);
    EXPECT_EQ(d->CrystalNumber, 55);
    EXPECT_EQ(d->grids.size(), 5u);
    EXPECT_EQ(d->grids[1].Hp, 87.5f);
    ASSERT_EQ(d->cards.size(), 2u);
    EXPECT_EQ(d->cards[0].tower.TowerLevel, 3);
    // Repeated names are counted back into layers, so two fire entries become one buff with two
    // layers.
    EXPECT_EQ(ProgressHelper::SavedBuffs(),
              (std::vector<ProgressBuff>{{"buff_fire", 2}, {"buff_ice", 1}}));

    // The settlement closes it: kills of both runs reported once, then cleared.
    d->KillMonsterCount += 2;
    ProgressHelper::Invalid();
    // Monster kills are reported under two task types, boss kills under one.
    EXPECT_EQ(reported, (std::vector<std::pair<cfg::E_AllTaskType, int32_t>>{
                            {cfg::E_AllTaskType::KillMonster, 9},
                            {cfg::E_AllTaskType::CarnivalKillMonster, 9},
                            {cfg::E_AllTaskType::CarnivalKillBoss, 1}}));
    EXPECT_FALSE(ProgressHelper::IsValid());
    // The stored text already shows the closed state, so Invalid saves the document as well as
    // changing it in memory.
    EXPECT_NE(Stored("ProgressData").find(R"("IsValid":false)"), std::string::npos);
    EXPECT_NE(Stored("ProgressData").find(R"("KillMonsterCount":0,"KillBossCount":0})"), std::string::npos);
}

// The developer log's account of the running battle: the towers (never the
// obstacles) by cell, the hand with its prices, the card layers; no hand
// while the battle screen is closed.
TEST_F(ProgressTest, TheBattleIsDescribedAsTheSnapshotTakesIt) {
    // Nothing is loaded here: the text comes from the running battle, not from the document. A
    // tower reads as id, level and cell, a hand card as id, level and price. The price 35.5
    // appears as 35, cut and not rounded.
    EXPECT_EQ(ProgressHelper::Describe(),
              "level 3 wave 2, crystals 55, lives 4, towers [1001 L2@0,1], hand [1001 L3 20 0 L0 35], "
              "cards [buff_fire x2 buff_ice x1]");
    battle.screenOpen = false;
    battle.board = false;
    battle.buffs.clear();
    EXPECT_EQ(ProgressHelper::Describe(), "level 3 wave 2, crystals 55, lives 4, towers [], hand [], cards []");
    ProgressNeighbours::Get().battle = nullptr;
    EXPECT_EQ(ProgressHelper::Describe(), "no battle");
}

// Any open snapshot of an unfinished battle is offered, the first wave's
// too (taken as the battle starts, so a kill in it loses neither the battle
// nor its stamina); not a closed one, not during a forced lesson, not after
// the battle was left through its menu.
TEST_F(ProgressTest, ResumeIsOfferedForAnyOpenSnapshotOfAnUnfinishedBattle) {
    Start();
    EXPECT_FALSE(ProgressHelper::IsValid());  // closed
    battle.wave = 0;
    ProgressHelper::SaveData();
    // The record's own flag tells whether the snapshot is open. The helper's IsValid also looks at
    // the forced lesson and the battle exit, so it can be false while this flag is true.
    EXPECT_TRUE(ProgressHelper::Data()->IsValid);
    EXPECT_TRUE(ProgressHelper::IsValid());  // open at the first wave
    battle.wave = 2;
    ProgressHelper::SaveData();
    EXPECT_TRUE(ProgressHelper::IsValid());
    bool force = true;
    // Reads the local variable by reference, so changing it later changes the answer without
    // installing a new function.
    ProgressNeighbours::Get().forceTeach = [&] { return force; };
    EXPECT_FALSE(ProgressHelper::IsValid());
    // Lifted again so that leaving the battle is the one remaining reason for the refusal below.
    force = false;
    battle.exitGame = true;
    EXPECT_FALSE(ProgressHelper::IsValid());
}

TEST_F(ProgressTest, SnapshotFollowsTheBoardSizeAndTheScreen) {
    Start();
    ProgressHelper::SaveData();
    EXPECT_EQ(ProgressHelper::Data()->grids.size(), 5u);
    // One column of two rows leaves (0,0) and (0,1).
    battle.width = 1;  // fewer cells: no stale entries
    battle.screenOpen = false;
    ProgressHelper::SaveData();
    EXPECT_EQ(ProgressHelper::Data()->grids.size(), 2u);
    // A closed screen empties the stored hand; the cards of the previous snapshot do not linger.
    EXPECT_TRUE(ProgressHelper::Data()->cards.empty());
    battle.width = 4;  // more cells: appended
    ProgressHelper::SaveData();
    // 4 by 2 is eight positions, less the missing (2, 1), which gives seven. The last is (3, 1).
    EXPECT_EQ(ProgressHelper::Data()->grids.size(), 7u);
    EXPECT_EQ(ProgressHelper::Data()->grids.back().indexX, 3);

    // Carried towers are copied, not shared.
    TowerData t;
    t.TowerId = 42;
    SaveDataModule::TowerSave()->CarryTowerDatas = {t};
    ProgressHelper::SaveCarryCards();
    // Changes the source after the copy was taken. A level of 9 in the progress document would
    // mean the two share data.
    SaveDataModule::TowerSave()->CarryTowerDatas[0].TowerLevel = 9;
    ASSERT_EQ(ProgressHelper::Data()->carryCards.size(), 1u);
    EXPECT_EQ(ProgressHelper::Data()->carryCards[0].TowerLevel, 0);
}

// A buff of three layers is listed three times and resumed with three; one
// reported without layers still counts once.
TEST_F(ProgressTest, BuffLayersAreKeptForTheResume) {
    Start();
    battle.buffs = {{"buff_gold", 3}, {"buff_ice", 1}, {"buff_odd", 0}};
    ProgressHelper::SaveData();
    // 3 + 1 entries, and one more for the buff with no layers, make five.
    EXPECT_EQ(ProgressHelper::Data()->buffs,
              (std::vector<std::string>{"buff_gold", "buff_gold", "buff_gold", "buff_ice", "buff_odd"}));
    EXPECT_EQ(ProgressHelper::SavedBuffs(),
              (std::vector<ProgressBuff>{{"buff_gold", 3}, {"buff_ice", 1}, {"buff_odd", 1}}));
}

// Without a board no snapshot is taken: the stored, resumable one stays.
TEST_F(ProgressTest, NoSnapshotWithoutABoard) {
    LogLines log;
    Start();
    ProgressHelper::SaveData();
    const std::string before = Stored("ProgressData");
    battle.board = false;
    // Wave and crystals differ from the stored 2 and 55, so a snapshot that fills in some members
    // before noticing the missing board would show.
    battle.wave = 5;
    battle.crystals = 1;
    ProgressHelper::SaveData();
    EXPECT_TRUE(log.HasError("the battle has no board"));
    // Both the stored text and the document in memory have to stay as they were.
    EXPECT_EQ(Stored("ProgressData"), before);
    EXPECT_EQ(ProgressHelper::Data()->WaveIndex, 2);
    EXPECT_EQ(ProgressHelper::Data()->grids.size(), 5u);
}

TEST_F(ProgressTest, NothingHappensBeforeTheDocumentLoads) {
    LogLines log;
    // The module runs but the progress document is not loaded, so the helpers must cope with
    // having no record to work on.
    StartModule();
    ProgressHelper::SaveData();
    ProgressHelper::Invalid();
    EXPECT_FALSE(ProgressHelper::IsValid());
    // This is how the fixture reports a key with no stored value: neither call may create the
    // document.
    EXPECT_EQ(Stored("ProgressData"), "<absent>");
    EXPECT_TRUE(log.HasError("the progress document is not loaded"));
    // The run record's start tells the battle the pass id.
    SaveDataModule::TempSave()->StartLevel(5, cfg::E_TagType{});
    EXPECT_EQ(battle.passSet, 5);
    // A started run counts waves from 1, while the battle's own wave index can be 0.
    EXPECT_EQ(SaveDataModule::TempSave()->wave, 1);
}

}  // namespace
