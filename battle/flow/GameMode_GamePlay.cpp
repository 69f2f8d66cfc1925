/*
 * Runs one battle from set-up through its waves to victory or defeat. Set-up checks the tables
 * first, then opens the battle page, loads the scene and instantiates the map; the MapInited event
 * continues it by filling the board, setting the lives and acquiring the first wave. From then on
 * OnUpdate sends monsters on timers, while event handlers move the two counts that CheckGameResult
 * judges, lives and living monsters. Level jumps release and initialise the mode again without
 * leaving it. Late callbacks test the shared alive flag, and m_dataError or gameOver stops the
 * spawner.
 */
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/BattleTeach.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "battle/board/BattleContent.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/CameraController.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/flow/BattleSettlement.h"
#include "battle/flow/UIGamePlayPage.h"
#include "battle/units/BACmpt_Property.h"
#include "framework/core/AnalyticsDoor.h"
#include "battle/units/BattleSys_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/GamePlayDatabase.h"
#include "config/records/GlobalConfig.h"
#include "config/records/GroupConfig.h"
#include "config/records/LevelConfig.h"
#include "config/records/LevelWaveConfig.h"
#include "config/records/PassConfig.h"
#include "config/records/UnitConfig.h"
#include "config/records/WaveConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/RunStatus.h"
#include "engine/render/RenderSystem.h"
#include "engine/core/Time.h"
#include "engine/core/Random.h"
#include "foundation/LogSystem.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/loading/LoadLevelAssetUtil.h"
#include "framework/ui/PageOpenFailure.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "battle/buffs/BattleSys_Buff.h"
#include "battle/combat/BattleSys_Gacha.h"
#include "battle/flow/UI_GachaPage_ThreeForOne.h"
#include "player/ledger/AccountUtil.h"
#include "player/progression/TalentTree.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveDataModule.h"

using cfg::E_PropertyType;

namespace {
using Quarn::Channel::Analytics::PassLevelMode;
void SendLevelEvent(PassLevelMode mode, int32_t passID, int32_t waveIndex) {
    Quarn::Analytics::AnalyticsDoor::Get().SendLevelEvent(static_cast<int32_t>(mode), passID, waveIndex);
}

// Null while no tables are loaded, so callers test it before they look up a row.
const cfg::Tables* T() { return DataTableModule::Tables(); }

int RoundHalfEvenD(double v) { return BattleUtil::RoundHalfEven(v); }

GamePlayDatabase& Db() { return GamePlayDatabase::Instance(); }

// A publisher progress point ("lv"), each also written to the log.
void TrackLevel(const std::string& value) {
    LogUtil::Info("[GameMode_GamePlay] Telvane lv " + value);
    Quarn::Analytics::AnalyticsDoor::Get().SendTelvaneEvent(Quarn::Analytics::TelvaneEvent::Level, value);
}

void SaveGame() {
    if (SaveDataModule* m = SaveDataModule::Instance()) m->gameStrategy.SaveData();
}

// The cells of a template's footprint from `index` are on the board, free
// build cells (the least of the drag checks the rewarded tower needs).
bool CheckPutIn(BattleActor& tpl, engine::Vector2Int index) {
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!map) return false;
    // A template without a position component is treated as covering the one cell at index.
    std::vector<engine::Vector2Int> cells =
        tpl.positionCmpt ? tpl.positionCmpt->FootprintFrom(index) : std::vector<engine::Vector2Int>{index};
    for (engine::Vector2Int c : cells) {
        if (!map->ValidIndex(c)) return false;
        Grid* g = map->GetGrid(c);
        if (!g || g->Mode() != E_GridMode::Build || g->Battle()) return false;
    }
    return true;
}

}  // namespace

// Load callbacks hold their own copy of this shared flag, so they can still read it after the mode
// is gone and return before touching a member.
GameMode_GamePlay::~GameMode_GamePlay() { *m_alive = false; }

// ---------------------------------------------------------------- properties

void GameMode_GamePlay::SetPlayerLiveNumber(int value) {
    // Negative values become 0, and an unchanged value is neither announced nor judged. With 3
    // lives, a value of -2 stores 0, broadcasts 0, and the result check then ends the battle as a
    // defeat.
    value = std::max(0, value);
    if (value == playerLiveNumber) return;
    playerLiveNumber = value;
    // The life-dependent cards pay on the lives reported here, and the card
    // offer keeps the most lives seen.
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumber>(playerLiveNumber);
    CheckGameResult();
}

void GameMode_GamePlay::SetMonsterAliveNumber(int value) {
    // Going through this setter rather than the field also judges the result, so a count that
    // falls to 0 after the last wave was sent wins the battle here.
    if (value == monsterAliveNumber) return;
    monsterAliveNumber = value;
    CheckGameResult();
}

void GameMode_GamePlay::SetCombineTowerCount(int value) {
    // The count is kept twice, here and in the database; setting it through this method keeps both
    // equal.
    combineTowerCount = value;
    Db().CombineTowerCount = value;
}

int GameMode_GamePlay::Wave() const {
    // The wave number lives in the temporary save, not in this object; without that save it reads
    // as 0.
    const TempSaveData* t = SaveDataModule::TempSave();
    return t ? t->wave : 0;
}

void GameMode_GamePlay::SetWave(int value) {
    if (TempSaveData* t = SaveDataModule::TempSave()) t->wave = value;
    // The old row is dropped before the range check, so an invalid wave leaves no row instead of a
    // stale one. Waves count from 1 here: wave 3 reads WaveList[2]. The spawner's waveIndex is
    // separate and counts from 0.
    curWaveConfig = nullptr;
    if (!levelConfig || !T() || value < 1 || value > static_cast<int>(levelConfig->WaveList.size())) return;
    const std::string& id = levelConfig->WaveList[static_cast<size_t>(value - 1)];
    if (!id.empty()) curWaveConfig = T()->TblLevelWave.GetOrDefault(id);
}

float GameMode_GamePlay::RoomTimeSinceStartup() const { return engine::Time::time() - m_roomStartTime; }

void GameMode_GamePlay::FailBattle(const std::string& problem) {
    // The first problem wins: later calls return here, so the stamina goes back once and one
    // failure page opens. Setting gameOver as well keeps CheckGameResult from settling a battle
    // that could not be played.
    if (m_dataError) return;
    m_dataError = true;
    gameOver = true;
    const std::string reason = "the battle of level " + std::to_string(passID) + " cannot be played: " + problem;
    LogUtil::Error("[GameMode_GamePlay] " + reason);
    ReturnStamina();
    // Headless, the run ends on it (exit code 5); in a window the player
    // reads the error and goes back to the main menu.
    engine::RunStatus::LoadingStopped(kContentStop, reason);
    ShowFailure(problem);
}

int GameMode_GamePlay::PassToPlay() const {
    // Stored progress comes first, then the developer's pass, then the database. OnInitGameMode
    // chooses in the same order, so the pass checked in advance is the pass that starts; a change
    // to one must be made to the other. Nothing is consumed here, debugPassId keeps its value.
    if (ProgressHelper::IsValid()) return ProgressHelper::Data()->PassID;
    return debugPassId > 0 ? debugPassId : Db().PassID();
}

std::string GameMode_GamePlay::ContentProblem(int pass) const {
    // An empty result means that no problem was found, which is also the answer when there are no
    // tables to check.
    if (!T()) return {};
    const GameSaveData* g = SaveDataModule::GameSave();
    const std::vector<std::string> problems = BattleContent::TableProblems(*T(), pass, g ? g->playerSelectedLv : pass);
    // The first problem is returned for the player and the others go to the log. Three problems
    // give the first text followed by " (and 2 more)", with two lines logged.
    for (size_t i = 1; i < problems.size(); ++i) LogUtil::Error("[GameMode_GamePlay] also: " + problems[i]);
    if (problems.empty()) return {};
    return problems.front() + (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "");
}

void GameMode_GamePlay::ReturnStamina() {
    TempSaveData* temp = SaveDataModule::TempSave();
    if (!temp || temp->staminaPaid <= 0) return;
    const int paid = temp->staminaPaid;
    // Cleared before the credit, so a second call finds 0 and returns nothing. OnReleaseGameMode
    // clears the same field, so a refund has to happen before the release.
    temp->staminaPaid = 0;
    if (AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Stamina, paid, "battle_not_played", false))
        LogUtil::Info("[GameMode_GamePlay] the stamina paid for the battle is returned: " + std::to_string(paid));
}

void GameMode_GamePlay::ShowFailure(const std::string& problem) {
    UIModule* ui = UIModule::Instance();
    // Without a configured page manager there is nothing to show the text on; FailBattle has
    // already logged it.
    if (!ui || !ui->GetUIConfig()) return;
    UICommonConfirmPageInitParam param;
    param.title = LanguageUtil::GetText(kFailedTitle);
    param.text = problem;
    param.textConfirm = LanguageUtil::GetText(kFailedBack);
    param.onConfirm = [] {
        // Lifts the stop that FailBattle recorded under the same key before the change to the main
        // menu.
        engine::RunStatus::LoadingResumed(kContentStop);
        if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
    };
    ui->OpenPage(E_UIPageType::UI_CommonConfirmPage, true, std::move(param)).Forget();
}

// ---------------------------------------------------------------- life cycle

void GameMode_GamePlay::Awake() {
    GameModeBase<GameMode_GamePlay>::Awake();
    // The systems sit on the mode's own game object, and one that is already there is reused.
    gameObject()->GetOrAddComponent<BattleSys_Unit>();
    gameObject()->GetOrAddComponent<BattleSys_Property>();
    gameObject()->GetOrAddComponent<BattleSys_Buff>();
    gameObject()->GetOrAddComponent<BattleSys_Gacha>();
}

void GameMode_GamePlay::OnInit() {
    GameModeBase<GameMode_GamePlay>::OnInit();
    // Refreshes the talent additions that InitGameMode reads when it works out the base hit
    // points.
    TalentUtil::RefreshPlayerUnitPropertyAddition();
    if (GameSaveData* g = SaveDataModule::GameSave(); g && !g->GuideRecord) {
        LogUtil::Info("[GameMode_GamePlay] first battle");
        Quarn::Analytics::AnalyticsDoor::Get().SendTelvaneEvent(Quarn::Analytics::TelvaneEvent::Guide, "guide1");
        // The record is set and saved at once, so the guide event goes out for the first battle of
        // a save and not for later ones.
        g->GuideRecord = 1;
        SaveGame();
    }
}

void GameMode_GamePlay::InitGameMode() {
    GameSaveData* game = SaveDataModule::GameSave();
    // The developer's --level: the first new battle plays that level as if the
    // player had selected it, so its level row, loading and settlement agree.
    if (debugPassId > 0 && game && !ProgressHelper::IsValid()) game->playerSelectedLv = debugPassId;
    const int level = game ? game->playerSelectedLv : 1;
    levelConfig = T() ? T()->TblLevel.GetOrDefault(level) : nullptr;
    // Without its level row the battle does not start (the set-up's content check says so).
    if (levelConfig)
        if (TempSaveData* temp = SaveDataModule::TempSave()) {
            // The flat addition x applies before the factor y: a LoseCount of 20 with x = 4 and y
            // = 0.5 gives (20 + 4) * 1.5 = 36. Without a BaseHp entry LoseCount is used as it is.
            int hp = levelConfig->LoseCount;
            auto it = TalentUtil::PlayerUnitPropertyAddition.find(static_cast<int>(E_PropertyType::BaseHp));
            if (it != TalentUtil::PlayerUnitPropertyAddition.end())
                hp = RoundHalfEvenD((static_cast<double>(levelConfig->LoseCount) + it->second.x) * (it->second.y + 1.0));
            // Stored hit points are kept while some are left and their maximum is set, so entering
            // a battle does not refill them.
            if (temp->playerHp < 1 || temp->playerHpMax <= 0) temp->playerHp = temp->playerHpMax = hp;
            const int waves = static_cast<int>(levelConfig->WaveList.size());
            // A stored wave of 0 becomes 1 and one past the list becomes the last wave. With an
            // empty list the upper bound is still 1, which keeps the clamp range valid, and
            // SetWave then finds no row.
            SetWave(std::clamp(temp->wave, 1, std::max(1, waves)));
            temp->level = level;
        }
    // A battle that cannot be played starts nothing: no game counted, no
    // lesson, no level start for the rest of the game to hear.
    if (const std::string problem = ContentProblem(PassToPlay()); !problem.empty()) {
        // Set before the failure because FailBattle quotes passID in its message, and
        // OnInitGameMode, which normally sets it, is not reached.
        passID = PassToPlay();
        FailBattle(problem);
        return;
    }
    if (game) {
        ++game->gameTimes;
        SaveGame();
    }
    BattleTeach::LevelStarted();
    EventModule::BroadCast<E_GameEvent::LevelStart>();
    OnInitGameMode();
}

void GameMode_GamePlay::OnInitGameMode() {
    // Shared by the first start and by level jumps, so whatever a previous battle left behind has
    // to be reset here, in ResetCounters or in OnReleaseGameMode.
    GamePlayDatabase& db = Db();
    if (ProgressHelper::IsValid()) {
        const ProgressSaveData* d = ProgressHelper::Data();
        db.SetPassID(d->PassID);
        db.SetWaveIndex(d->WaveIndex);
        db.SetCrystalNumber(d->CrystalNumber);
        SetCombineTowerCount(d->CombineTowerCount);
        // The spawner continues at the saved wave; AcquireWaveConfig reads this index once the map
        // is ready.
        waveIndex = db.WaveIndex();
    } else {
        ProgressHelper::SaveCarryCards();
        if (debugPassId > 0) {
            db.SetPassID(debugPassId);
            // The developer's pass is used up by the first new battle. A later jump sets the
            // database's pass itself and must not be overridden by this one.
            debugPassId = 0;
        }
    }
    passID = db.PassID();
    db.ADCount = 0;
    gameOver = false;
    // -1 means that no wave has started yet. AcquireWaveConfig uses it to recognise a fresh battle
    // and to delay the first snapshot.
    realWaveIndex = -1;
    // Must come before the loads below, since the MapInited event is what continues the set-up. A
    // battle refused just below is subscribed too and so still hears a level jump.
    Subscribe(true);
    // Cleared so that a jump after a failed battle can start again; FailBattle would otherwise
    // return at once and hide a new problem.
    m_dataError = false;
    // A battle whose rows do not resolve shows nothing and never ends: it
    // does not start (a level jump or restart lands here directly).
    if (const std::string problem = ContentProblem(passID); !problem.empty()) {
        FailBattle(problem);
        return;
    }
    InitCarryTower();

    // The loads below finish later, perhaps after this mode has gone. The lambdas therefore
    // capture the shared flag and a weak reference, and test both before using a member.
    std::shared_ptr<bool> alive = m_alive;
    engine::WeakRef<GameMode_GamePlay> self(this);
    // Last link of the chain page, scene, map. It runs once the scene is there, so the camera
    // looked up first is the one of that scene.
    auto loadMap = [this, alive, self] {
        if (!*alive || !self) return;
        EnsureCameraController();
        passConfig = T() ? T()->TblPass.GetOrDefault(passID) : nullptr;
        if (!passConfig) {
            ReportDataError("关卡" + std::to_string(passID) + " 在关卡表中找不到 (TblPass)");
            return;
        }
        GameModule_Asset* assets = GameModule_Asset::Instance();
        if (!assets) return;
        const std::string mapField = BattleContent::PassRow(*T(), *passConfig) + ", field \"MapID\": the map \"" + passConfig->MapID + "\"";
        assets->LoadGameObject(
            passConfig->MapID,
            [this, alive, self, mapField](const std::string&, std::shared_ptr<engine::Template> tpl) {
                // A battle that failed while the template was loading gets no board, so no
                // MapInited follows from it.
                if (!*alive || !self || !tpl || m_dataError) return;
                // Kept loaded, so a later load of the address (the level's preloader)
                // does not build a second board singleton to check the template.
                engine::Assets::AddCache(passConfig->MapID, tpl);
                engine::GameObject* go = tpl->Instantiate();
                map = go ? go->GetComponent<BattleSys_Map>() : nullptr;
                if (!map) FailBattle(mapField + " has no BattleSys_Map");
            },
            false,
            [this, alive, self, mapField](const std::string&, const std::string& error) {
                if (*alive && self) FailBattle(mapField + " did not load: " + error);
            });
    };
    auto loadScene = [alive, self, loadMap] {
        if (!*alive || !self) return;
        if (GameModule_Asset* assets = GameModule_Asset::Instance())
            // The asset module logs the reason; the first screen without its
            // scene is a start that stopped, which the run reports.
            assets->LoadSceneAndUnloadCurSceneWithBlock("GamePlay", loadMap, [](const std::string& resPath, const std::string& error) {
                engine::RunStatus::LoadingStopped("scene " + resPath, error);
            });
        else
            loadMap();
    };
    UIModule* ui = UIModule::Instance();
    if (ui && ui->GetUIConfig()) {
        // The task is held by a shared pointer that its own completion callback captures, so the
        // result can still be read when the page finishes opening after this method has returned.
        auto task = std::make_shared<engine::Task<UIModule::Page*>>(ui->OpenPage(E_UIPageType::UI_GamePlayPage, true));
        task->OnCompleted([task, alive, self, loadScene] {
            const std::string why = PageOpenFailure(*task);
            if (!why.empty()) {
                // The battle's screen is the first screen of a new player.
                ReportFirstPageFailed("[GameMode_GamePlay]", E_UIPageType::UI_GamePlayPage, why);
                // Without its page the battle goes no further: neither the scene nor the map is
                // loaded.
                return;
            }
            if (!*alive || !self) return;
            self->uiGamePlayPage = dynamic_cast<UIGamePlayPage*>(task->Result());
            loadScene();
        });
    } else {
        loadScene();
    }
    // RoomTimeSinceStartup counts from here; a level jump passes here again and restarts the
    // clock.
    m_roomStartTime = engine::Time::time();
    // Assigning a new loader destroys the one that served the previous level.
    _loader = std::make_unique<LoadingLevelAssetsByFrames>();
    if (GameSaveData* g = SaveDataModule::GameSave()) _loader->StartLoad(g->playerSelectedLv, 2, 5.0f);
}

void GameMode_GamePlay::EnsureCameraController() {
    // One controller is enough: if one exists already, after a level jump for instance, it is kept
    // and no camera is touched.
    if (CameraController::Instance()) return;
    engine::Camera* cam = engine::Camera::main();
    engine::GameObject* go = cam ? cam->gameObject() : nullptr;
    if (!go) {
        // A scene without a camera still shows the board.
        go = engine::GameObject::Create("BattleCamera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 0, -10});
        go->AddComponent<engine::Camera>();
    }
    go->AddComponent<CameraController>();
}

void GameMode_GamePlay::InitCarryTower() {
    carryUnlockTower.clear();
    lockTower.clear();
    TowerSaveData* save = SaveDataModule::TowerSave();
    // Without a tower save both lists stay empty, and the reward towers of OnWaveStart are then
    // simply not given.
    if (!save) return;
    // The two lists come from different sources: unlocked towers from the carried ones, locked
    // towers from all that the player's data knows. OnWaveStart draws its rewards from one or the
    // other.
    std::vector<int32_t> unlock, lock;
    for (const TowerData& t : save->CarryTowerDatas)
        if (t.TowerType() != E_TowerLockType::Lock) unlock.push_back(t.TowerId);
    for (const TowerData& t : save->GetAllTowerData())
        if (t.TowerType() == E_TowerLockType::Lock) lock.push_back(t.TowerId);
    LoadTowerTemplates(unlock, carryUnlockTower);
    LoadTowerTemplates(lock, lockTower);
}

void GameMode_GamePlay::LoadTowerTemplates(const std::vector<int32_t>& towerIds, std::vector<BattleActor*>& into) {
    // The callbacks keep a reference to the target list, so it must be a member that lives as long
    // as the mode; a local vector would be gone when a template arrives. Templates are added as
    // their loads finish, so the order of the list need not be that of the ids.
    GameModule_Asset* assets = GameModule_Asset::Instance();
    if (!assets || !T()) return;
    std::shared_ptr<bool> alive = m_alive;
    for (int32_t id : towerIds) {
        const cfg::UnitConfig* row = T()->TblUnit.GetById(id);
        if (!row) continue;
        assets->LoadGameObject(row->ResPath, [this, alive, row, &into](const std::string&, std::shared_ptr<engine::Template> tpl) {
            if (!*alive || !tpl) return;
            // A template instance kept inactive: it is read, never spawned.
            engine::GameObject* go = tpl->Instantiate();
            if (!go) return;
            go->SetActive(false);
            // This list owns the instances, while the target list just points at their actors.
            // OnReleaseGameMode destroys the objects and clears the lists together.
            m_towerTemplateObjects.push_back(go);
            BattleActor* actor = go->GetComponent<BattleActor>();
            if (!actor) return;
            actor->InitComponent();
            // The row is attached by hand because AcquiredThreeHierarchyTower later takes the unit
            // id to spawn from it.
            actor->config = row;
            into.push_back(actor);
        });
    }
}

void GameMode_GamePlay::OnMapInited() {
    // Opens OnUpdate. It is set before the checks below, but a battle that fails them sends
    // nothing, because OnUpdate also tests m_dataError.
    isInit = true;
    if (World* w = World::Current()) w->SetIsPause(false);
    if (m_dataError) return;
    // The roads and cells the waves use exist only now, on the started map.
    if (BattleSys_Map* m = map.Get(); m && passConfig && T()) {
        const std::vector<std::string> problems = BattleContent::MapProblems(*T(), *passConfig, *m);
        for (size_t i = 1; i < problems.size(); ++i) LogUtil::Error("[GameMode_GamePlay] also: " + problems[i]);
        if (!problems.empty()) {
            FailBattle(problems.front());
            return;
        }
    }
    // Remembered in a member because AcquireWaveConfig needs to know later whether this battle was
    // resumed, in which case it keeps the stored snapshot.
    m_resumed = ProgressHelper::IsValid();
    if (m_resumed) {
        // The lives come before any wave, because a result check with 0 lives is a defeat and
        // SpawnMember makes such a check.
        SetPlayerLiveNumber(ProgressHelper::Data()->PlayerLiveNumber);
        SpawnInitProgress();
        StartCoroutine(ReportResume());
    } else {
        int lives = T() ? T()->TblGlobal.Data().PlayerLives : 0;
        // Talent lives are added to the table's value: 10 lives with a talent sum of 2 start the
        // battle with 12.
        if (const TalentData* talents = SaveDataModule::TalentSave()) lives += talents->GetTalentNum(cfg::E_TalentType::AddHp);
        SetPlayerLiveNumber(lives);
        SpawnInitObstacles();
        // Placed after the board's own units so that a cell they have taken is refused.
        SpawnDebugTowers();
    }
    // The wave must be acquired before the group, since AcquireGroupConfig looks the group up in
    // the current wave.
    AcquireWaveConfig();
    AcquireGroupConfig();
    Quarn::Analytics::AnalyticsDoor::Get().SendLevelStartEvent();
}

void GameMode_GamePlay::SpawnInitObstacles() {
    BattleSys_Map* m = map.Get();
    if (!m || !m->gridGroup) return;
    const int w = m->gridGroup->sizeX, h = m->gridGroup->sizeY;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            Grid* g = m->gridGroup->At(x, y);
            if (!g) {
                // The message counts rows from the opposite edge: with h = 8, the cell at y = 0 is
                // reported as row 7. The scan then goes on with the next cell.
                UITipsModule::ShowDebugTips("关卡" + std::to_string(passID) + " 坐标 " + std::to_string(x) + "," +
                                                std::to_string(h - 1 - y) + " 缺少格子",
                                            3.0f);
                continue;
            }
            switch (g->Mode()) {
                case E_GridMode::SourceAxis: BattleUtil::SpawnSourceAxis(g, nullptr); break;
                case E_GridMode::SourceWheel: BattleUtil::SpawnSourceWheel(g, nullptr); break;
                case E_GridMode::Obstacle: BattleUtil::SpawnObstacle(g, nullptr); break;
                default: break;
            }
        }
}

void GameMode_GamePlay::SpawnDebugTowers() {
    BattleSys_Map* m = map.Get();
    if (!m || debugTowers.empty()) return;
    for (const DebugTower& t : debugTowers) {
        const std::string where = std::to_string(t.unitId) + "@" + std::to_string(t.cell.x) + "," + std::to_string(t.cell.y);
        const cfg::UnitConfig* row = T() ? T()->TblUnit.GetById(t.unitId) : nullptr;
        Grid* g = m->ValidIndex(t.cell) ? m->GetGrid(t.cell) : nullptr;
        if (!row) {
            LogUtil::Error("--place-tower " + where + ": no unit row with that id");
        } else if (!g || g->Mode() != E_GridMode::Build || g->Battle()) {
            LogUtil::Error("--place-tower " + where + ": not a free build cell of the map");
        } else {
            // Reserved before the spawn is asked for. If two entries name the same cell, the
            // second finds Reserve instead of Build and is logged as not free, even while the
            // first tower is still loading.
            g->SetMode(E_GridMode::Reserve);
            BattleUtil::SpawnTower(g, t.unitId, nullptr, "debug", 0, 0);
        }
    }
}

void GameMode_GamePlay::SpawnInitProgress() {
    const ProgressSaveData* d = ProgressHelper::Data();
    BattleSys_Map* m = map.Get();
    // On a resume this takes the place of SpawnInitObstacles, so the board's own units come back
    // through their saved records and not from the map's cell modes.
    if (!d || !m) return;
    for (const GridSaveData& s : d->grids) {
        const engine::Vector2Int index{s.indexX, s.indexY};
        if (!m->ValidIndex(index)) continue;
        Grid* g = m->GetGrid(index);
        if (!g) continue;
        // The flags are tested in the order obstacle, tower, null, and the first one set decides.
        // A record with none of them set leaves the cell's mode alone and just clears its
        // occupant.
        if (s.isObstacle) {
            g->SetMode(E_GridMode::Reserve);
            // SpawnObstacle receives the cell and no id, so the id has to be on the cell before
            // the call.
            g->ObstacleID = s.unitID;
            // Copied for the callback, which may run after the progress data behind the reference
            // has been replaced by a new snapshot.
            const GridSaveData saved = s;
            BattleUtil::SpawnObstacle(g, [saved](BattleActorUnit u) {
                BattleActor* unit = u.Actor();
                if (!unit) return;
                if (unit->viewCmpt) unit->viewCmpt->SetIsAD(saved.isAD);
                unit->SetRuning(saved.isRun);
                if (unit->propertyCmpt)
                    unit->propertyCmpt->SetBaseValue(E_PropertyType::HP, saved.Hp, E_PropertyChangeReason::None);
            });
        } else if (s.isTower) {
            g->SetMode(E_GridMode::Reserve);
            const GridSaveData saved = s;
            BattleUtil::SpawnTower(
                g, s.unitID,
                [saved](BattleActorUnit u) {
                    BattleActor* unit = u.Actor();
                    if (!unit) return;
                    // The handlers for hierarchy and price are hooks that may be unset; the tower
                    // then stands without that part of its saved state.
                    if (auto& set = BoardNeighbours::Get().setHierarchy) set(*unit, saved.hierarchy, true);
                    if (unit->viewCmpt) unit->viewCmpt->SetIsAD(saved.isAD);
                    unit->SetRuning(saved.isRun);
                    if (auto& price = BoardNeighbours::Get().setBuyPrice) price(*unit, saved.crystalNumber);
                },
                "", 0, 0);
        } else if (s.isNull) {
            g->SetMode(E_GridMode::None);
        } else {
            g->ForceSetBattle(nullptr);
        }
    }
}

void GameMode_GamePlay::OnJumpToLevel(int passId) {
    // The order matters: the actors are destroyed while the old battle is still set up, the
    // release then sets the database's pass to 0, and the new pass is written after that so it is
    // not wiped before OnInitGameMode reads it.
    ResetCounters();
    EventModule::BroadCast<E_GameEvent::RequestDestroyAllBattleActor>();
    OnReleaseGameMode();
    Db().SetPassID(passId);
    OnInitGameMode();
}

// The member passID outlives the release, which clears just the database's copy, and it is passed
// by value.
void GameMode_GamePlay::OnRestartLevel() { OnJumpToLevel(passID); }

void GameMode_GamePlay::ResetCounters() {
    isInit = false;
    // The fields are written directly, not through the setters: SetPlayerLiveNumber(0) would
    // broadcast the loss of all lives and open the defeat settlement in the middle of a jump.
    groupIndex = groupRefreshNumber = obstacleIndex = playerLiveNumber = monsterAliveNumber = waveIndex = 0;
    spawnObstacleDelay = lastWaveTime = lastGroupTime = lastGroupNumberTime = 0.0f;
    refreshCompleted = waitNextWaveRefresh = isSpawnObstacle = gameOver = false;
    ForgetAskedMembers();
}

// Settlement rewards still pending are credited on this way out as well as in ReleaseGameMode.
void GameMode_GamePlay::OnApplicationQuit() { SettlementRewards::CreditPending(); }

void GameMode_GamePlay::ReleaseGameMode() {
    LogUtil::Info("ReleaseGameMode");
    SettlementRewards::CreditPending();
    // A wave restart that is still waiting is stopped here and can no longer lift its own pause;
    // OnReleaseGameMode does that instead.
    StopAllCoroutines();
    if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig()) {
        const int base = ui->GetUIConfig()->GetLayerByName("BaseLayer");
        if (base >= 0) ui->CloseAndDestroyLayerAllPage(base);
        ui->ClosePage(E_UIPageType::UI_PhaseBanner);
    }
    OnReleaseGameMode();
}

void GameMode_GamePlay::OnReleaseGameMode() {
    // Unsubscribed first, so events raised while the battle is taken apart no longer reach this
    // mode.
    Subscribe(false);
    ForgetAskedMembers();
    // A wave restart's pause is released whatever happens meanwhile.
    ReleaseRestartPause();
    isInit = freezingTime = refreshCompleted = isSpawnObstacle = false;
    obstacleIndex = 0;
    spawnObstacleDelay = 0.0f;
    realWaveIndex = -1;
    SetCombineTowerCount(0);
    if (BattleSys_Map* m = map.Get()) engine::Destroy(m->gameObject());
    map = nullptr;
    if (UIGamePlayPage* page = uiGamePlayPage.Get())
        if (UIModule* ui = UIModule::Instance()) ui->ClosePage(page);
    uiGamePlayPage = nullptr;
    // These are the instances kept for reading. The two tower lists point into them and must be
    // emptied in the same step.
    for (engine::GameObject* go : m_towerTemplateObjects)
        if (go) engine::Destroy(go);
    m_towerTemplateObjects.clear();
    carryUnlockTower.clear();
    lockTower.clear();
    Db().SetPassID(0);
    gameOver = true;
    if (World* w = World::Current()) w->SetTimeScale(1.0f);
    // The battle was played (or left): its stamina is spent.
    if (TempSaveData* temp = SaveDataModule::TempSave()) temp->staminaPaid = 0;
}

void GameMode_GamePlay::Subscribe(bool on) {
    // Repeated calls with the same value do nothing, so a handler is not added or removed twice.
    // Both directions share the list below: a new event needs one line here to be connected and
    // disconnected.
    if (on == m_subscribed) return;
    m_subscribed = on;
    using G = GameMode_GamePlay;
    EventModule::SetListener<E_GameEvent::JumpToLevel, &G::OnJumpToLevel>(this, on);
    EventModule::SetListener<E_GameEvent::RestartLevel, &G::OnRestartLevel>(this, on);
    EventModule::SetListener<E_GameEvent::JumpToWave, &G::OnJumpToWave>(this, on);
    EventModule::SetListener<E_GameEvent::RestartWave, &G::OnRestartWave>(this, on);
    EventModule::SetListener<E_GameEvent::RequestOpenThreeForOne, &G::RespondOpenThreeForOne>(this, on);
    EventModule::SetListener<E_GameEvent::MapInited, &G::OnMapInited>(this, on);
    EventModule::SetListener<E_GameEvent::BattleActorDead, &G::OnMonsterDead>(this, on);
    EventModule::SetListener<E_GameEvent::BattleActorExplode, &G::OnMonsterExplode>(this, on);
    EventModule::SetListener<E_GameEvent::PlayerLiveNumberChanged, &G::PlayerLiveNumberChanged>(this, on);
    EventModule::SetListener<E_GameEvent::WaveStart, &G::OnWaveStart>(this, on);
    EventModule::SetListener<E_GameEvent::ForcedGameWin, &G::ForcedGameWin>(this, on);
    EventModule::SetListener<E_GameEvent::ForcedGameFailure, &G::ForcedGameFailure>(this, on);
    EventModule::SetListener<E_GameEvent::FreezingTime, &G::OnFreezingTime>(this, on);
}

void GameMode_GamePlay::Pause() {
    if (GameMode_GamePlay* m = Instance()) m->PauseGame();
}
void GameMode_GamePlay::Resume() {
    if (GameMode_GamePlay* m = Instance()) m->ResumeGame();
}
void GameMode_GamePlay::PauseGame() {
    if (World* w = World::Current()) w->SetIsPause(true);
}
void GameMode_GamePlay::ResumeGame() {
    if (World* w = World::Current()) w->SetIsPause(false);
}
void GameMode_GamePlay::SetTempTimeScale(float value) { engine::Time::SetTimeScale(value); }

// ---------------------------------------------------------------- spawner

void GameMode_GamePlay::OnUpdate(float delta) {
    // While any of these hold, the timers below do not advance either, so a freeze postpones the
    // rest of the wave by its full length instead of releasing a burst of monsters afterwards.
    if (!isInit || freezingTime || gameOver || m_dataError) return;
    if (refreshCompleted) {
        CheckGameResult();
        return;
    }
    if (waitNextWaveRefresh) {
        // The next wave waits until the living count reaches 0, which is why spawns that never
        // arrive must be taken off it in OnSpawnDropped.
        if (monsterAliveNumber > 0) return;
        // Reported with realWaveIndex, the wave just finished, because waveIndex already names the
        // next one. The last wave does not come through here; CheckGameResult reports it.
        SendLevelEvent(PassLevelMode::PassSucceed, passID, realWaveIndex);
        // The wave is over (all sent, none left): the wave cards count it.
        EventModule::BroadCast<E_GameEvent::WaveEnd>(passID, realWaveIndex);
        waitNextWaveRefresh = false;
        groupIndex = groupRefreshNumber = 0;
        AcquireWaveConfig();
        AcquireGroupConfig();
        return;
    }
    if (map) FitCamera();
    // Three clocks run side by side: since the wave started, since the group was acquired, and
    // since the last member was sent.
    lastWaveTime += delta;
    lastGroupTime += delta;
    lastGroupNumberTime += delta;
    // Obstacles share the wave clock. While the mode waits for the next wave this point is not
    // reached and that clock stands still.
    if (isSpawnObstacle) SpawnTimedObstacle();
    if (!waveConfig || !groupConfig) return;
    // All three waits must be over. With a wave interval of 3, a group delay of 5 and a member
    // interval of 1, the first group's opening member comes about 5 seconds into the wave; after
    // that just the member interval holds the next ones back.
    if (lastWaveTime < waveConfig->Interval || lastGroupTime < groupConfig->Delay ||
        lastGroupNumberTime < groupConfig->Interval)
        return;
    const int groups = static_cast<int>(waveConfig->Groups.size());
    if (groupIndex >= groups) {
        // waveIndex moves on as soon as the wave is sent, while its monsters may still be alive;
        // realWaveIndex stays on the running wave. OnRestartWave relies on this difference. With
        // 10 waves, the index reaches 10 after the last one and the sending is complete.
        ++waveIndex;
        if (!passConfig || waveIndex >= static_cast<int>(passConfig->WaveIDArray.size())) {
            refreshCompleted = true;
            return;
        }
        // Execution falls through on purpose of the checks below: the last group is already sent
        // in full, so nothing more is spawned, and groupIndex starts again from 0 with the next
        // wave.
        waitNextWaveRefresh = true;
    }
    if (groupRefreshNumber < groupConfig->Number) {
        ++groupRefreshNumber;
        lastGroupNumberTime = 0.0f;
        SpawnMember();
        return;
    }
    // The group is used up. After the last one the method leaves, and the next update finds
    // groupIndex equal to the number of groups and ends the wave.
    ++groupIndex;
    if (groupIndex >= groups) return;
    groupRefreshNumber = 0;
    AcquireGroupConfig();
    if (!groupConfig) return;
    lastGroupNumberTime = 0.0f;
    // The first member of a following group is sent in the same update that acquires it, so that
    // group's Delay holds back its second member. With Delay 5 and Interval 1, the second comes
    // about 5 seconds after the first.
    groupRefreshNumber = 1;
    SpawnMember();
}

void GameMode_GamePlay::SpawnMember() {
    // Callers must have a group: OnUpdate returns earlier when groupConfig is null.
    const cfg::GroupConfig& g = *groupConfig;
    if (!g.ZumaMonsterList.empty() && !g.ZumaNumberList.empty()) {
        // A chain counts by its bodies: numbers {3, 2} raise the living count by 5, and the head
        // adds nothing of its own. The request is noted in m_chainsAsked so that dropped spawns
        // can be subtracted later.
        const int sum = std::accumulate(g.ZumaNumberList.begin(), g.ZumaNumberList.end(), 0);
        ChainAsked chain{g.MonsterId, sum, {}};
        for (size_t i = 0; i < g.ZumaMonsterList.size() && i < g.ZumaNumberList.size(); ++i)
            chain.bodies.emplace_back(g.ZumaMonsterList[i], g.ZumaNumberList[i]);
        m_chainsAsked.push_back(std::move(chain));
        BattleUtil::SpawnZuma(g);
        monsterAliveNumber += sum;
        if (sum == 0) return;
    } else {
        // Single monsters are noted by key and number, since several of the same kind may be on
        // their way at once.
        ++m_membersAsked[g.MonsterId];
        BattleUtil::SpawnMonster(g);
        monsterAliveNumber += 1;
    }
    CheckGameResult();
}

void GameMode_GamePlay::OnSpawnDropped(const std::string& unitKey, int32_t campId) {
    // Camp 0 is not part of the living count, the same rule that OnMonsterDead applies.
    if (campId == 0) return;
    int lost = 0;
    // The key is tried as a chain's head first, then as a single monster, then as a chain's body.
    // The first match decides how many are lost.
    auto chain = std::find_if(m_chainsAsked.begin(), m_chainsAsked.end(),
                              [&](const ChainAsked& c) { return c.head == unitKey; });
    if (chain != m_chainsAsked.end()) {
        // No head, no bodies: none of the chain will come.
        lost = chain->members;
        m_chainsAsked.erase(chain);
    } else if (auto it = m_membersAsked.find(unitKey); it != m_membersAsked.end() && it->second > 0) {
        --it->second;
        lost = 1;
    } else {
        // A chain's body: its chain still runs without it.
        for (ChainAsked& c : m_chainsAsked)
            for (auto& [key, count] : c.bodies)
                if (key == unitKey && count > 0 && lost == 0) {
                    // The chain's total falls along with the body's count. From bodies A = 3 and B
                    // = 2, one dropped B leaves B = 1 and 4 members; if the head is dropped later,
                    // 4 are subtracted and not 5.
                    --count;
                    --c.members;
                    lost = 1;
                }
    }
    if (lost == 0) return;
    LogUtil::Info("[GameMode_GamePlay] " + std::to_string(lost) + " monster(s) of " + unitKey +
                  " will not come: the living count follows");
    // Uses the setter so that the result is judged: if the dropped unit was the last one awaited
    // after the final wave, the battle ends here instead of hanging.
    SetMonsterAliveNumber(std::max(0, monsterAliveNumber - lost));
}

void GameMode_GamePlay::OnUnitTemplateFailed(const std::string& resPath) {
    // A chain starts only once every body template has loaded: a chain with
    // a body of this template sends none of its members.
    int lost = 0;
    for (ChainAsked& c : m_chainsAsked) {
        // Chains store unit keys while the failure names a resource path, so each body's row is
        // looked up to compare paths.
        const bool waits = std::any_of(c.bodies.begin(), c.bodies.end(), [&](const auto& body) {
            const cfg::UnitConfig* row = T() ? T()->TblUnit.GetByKey(body.first) : nullptr;
            return row && row->ResPath == resPath;
        });
        if (!waits || c.members <= 0) continue;
        lost += c.members;
        // The chain stays listed with zero members and zero bodies, so a later drop report for its
        // head or bodies does not subtract them a second time.
        c.members = 0;
        for (auto& body : c.bodies) body.second = 0;
    }
    if (lost == 0) return;
    LogUtil::Info("[GameMode_GamePlay] " + std::to_string(lost) + " chain member(s) of " + resPath +
                  " will not come: the living count follows");
    SetMonsterAliveNumber(std::max(0, monsterAliveNumber - lost));
    // Without its monsters the battle cannot be played.
    FailBattle("the unit template \"" + resPath + "\" did not load");
}

void GameMode_GamePlay::ForgetAskedMembers() {
    // Called whenever the living count starts afresh, so that a late drop from the earlier count
    // finds no entry and leaves the new count alone.
    m_membersAsked.clear();
    m_chainsAsked.clear();
}

void GameMode_GamePlay::FitCamera() {
    CameraController* cam = CameraController::Instance();
    BattleSys_Map* m = map.Get();
    if (!cam || !m) return;
    // Worked out from the current screen size on each call, so a resized window is followed while
    // a wave is being sent.
    cam->baseOrthSize = CameraController::BaseOrthSizeFor(static_cast<float>(engine::Screen::width()),
                                                          static_cast<float>(engine::Screen::height()), m->OrthSize);
    cam->followPosition = m->FollowPoint();
}

void GameMode_GamePlay::AcquireWaveConfig() {
    if (!passConfig) return;
    if (waveIndex < 0 || waveIndex >= static_cast<int>(passConfig->WaveIDArray.size())) {
        ReportDataError("关卡" + std::to_string(passID) + " 波次下标 " + std::to_string(waveIndex) +
                        " 超出 WaveIDArray");
        return;
    }
    // The snapshot of each wave's start; a fresh battle takes its first one
    // as it starts, so a kill during the first wave leaves it resumable (the
    // stamina it cost is not lost), whatever an earlier battle left stored.
    // A resumed battle takes none at the wave it resumes, whose snapshot is
    // the one stored.
    const bool fresh = realWaveIndex < 0 && !m_resumed;
    // Apart from a fresh battle, a snapshot is taken when the stored one is invalid or belongs to
    // another pass or wave. Resuming at wave 3 with wave 3 stored takes none, and reaching wave 4
    // takes one. Replaying a wave also finds its index stored and keeps the snapshot made at its
    // first start.
    if (const ProgressSaveData* d = ProgressHelper::Data();
        d && (fresh || !d->IsValid || d->PassID != passID || d->WaveIndex != waveIndex)) {
        Db().SetWaveIndex(waveIndex);
        // Before the first wave the board's units may still be loading, so the snapshot is left to
        // a coroutine that waits for them; later waves save at once.
        if (realWaveIndex < 0)
            StartCoroutine(SaveFirstSnapshot());
        else
            ProgressHelper::SaveData();
    }
    const int waveId = passConfig->WaveIDArray[static_cast<size_t>(waveIndex)];
    waveConfig = T() ? T()->TblWave.GetOrDefault(waveId) : nullptr;
    if (!waveConfig || waveConfig->Groups.empty()) {
        const bool found = waveConfig != nullptr;
        // A wave without groups is treated like one that does not exist: with no waveConfig,
        // AcquireGroupConfig finds no group and the spawner sends nothing.
        waveConfig = nullptr;
        ReportDataError("配置出错 波次id=" + std::to_string(waveId) + (found ? " 没有怪物组" : " 在波次表中找不到"));
        return;
    }
    // The index, the row and the clock are set before the broadcast, because this mode's own
    // OnWaveStart listens to it and reads waveConfig for the rewards and obstacle times.
    realWaveIndex = waveIndex;
    lastWaveTime = 0.0f;
    EventModule::BroadCast<E_GameEvent::WaveStart>(passConfig->Id, waveIndex);
    if (waveConfig && waveConfig->ShowGacha == 1) RespondOpenThreeForOne();
    if (GameSaveData* g = SaveDataModule::GameSave()) {
        // The start of wave index n means that n waves are done: pass 3 at index 2 gives
        // success_lv_3_2 here and start_lv_3_3 below. Index 0 completes nothing. Pass is compared
        // before wave and the records just move forward, so replaying an earlier wave sends no
        // point again.
        if (realWaveIndex >= 1 && (passID > g->SuccessLevelRecord ||
                                   (passID == g->SuccessLevelRecord && realWaveIndex > g->SuccessWaveRecord))) {
            if (passID <= 20)
                TrackLevel("success_lv_" + std::to_string(passID) + "_" + std::to_string(realWaveIndex));
            // The record moves on for passes above 20 too; just the progress point is limited to
            // the first 20.
            g->SuccessLevelRecord = passID;
            g->SuccessWaveRecord = realWaveIndex;
        }
        if (passID > g->StartLevelRecord ||
            (passID == g->StartLevelRecord && realWaveIndex + 1 > g->StartWaveRecord)) {
            if (passID <= 20)
                TrackLevel("start_lv_" + std::to_string(passID) + "_" + std::to_string(realWaveIndex + 1));
            g->StartLevelRecord = passID;
            g->StartWaveRecord = realWaveIndex + 1;
        }
    }
    SendLevelEvent(PassLevelMode::PassStart, passID, realWaveIndex);
}

void GameMode_GamePlay::AcquireGroupConfig() {
    // Cleared first, so that every early return leaves no group and OnUpdate stops at its null
    // check.
    groupConfig = nullptr;
    if (!waveConfig) return;
    if (groupIndex < 0 || groupIndex >= static_cast<int>(waveConfig->Groups.size())) return;
    const int id = waveConfig->Groups[static_cast<size_t>(groupIndex)];
    groupConfig = T() ? T()->TblGroup.GetOrDefault(id) : nullptr;
    if (!groupConfig) {
        ReportDataError("配置出错 怪物组id=" + std::to_string(id) + " 在怪物组表中找不到");
        return;
    }
    // The group's Delay is measured from this moment.
    lastGroupTime = 0.0f;
    realGroupIndex = groupIndex;
}

void GameMode_GamePlay::OnWaveStart(int, int) {
    if (!waveConfig) return;
    if (waveConfig->AcquiredCarryUnlockTower) AcquiredThreeHierarchyTower(carryUnlockTower);
    if (waveConfig->AcquiredLockTower) AcquiredThreeHierarchyTower(lockTower);
    if (!waveConfig->ObstacleDisplayTime.empty()) {
        obstacleIndex = 0;
        // Obstacle times are compared with lastWaveTime, which AcquireWaveConfig set to 0 just
        // before announcing the wave.
        spawnObstacleDelay = waveConfig->ObstacleDisplayTime[0];
        isSpawnObstacle = true;
    } else {
        isSpawnObstacle = false;
    }
}

void GameMode_GamePlay::AcquiredThreeHierarchyTower(const std::vector<BattleActor*>& templates) {
    std::vector<Grid*> free = GetAllEmptyBuildGrid();
    if (free.empty() || templates.empty()) return;
    engine::Random& r = engine::Random::Instance();
    // The template is drawn before its fit is known. If the drawn tower fits on no free cell, no
    // other is tried and the wave gives no reward from this list.
    BattleActor* tpl = templates[static_cast<size_t>(r.Range(0, static_cast<int32_t>(templates.size())))];
    if (!tpl || !tpl->config) return;
    std::vector<Grid*> fit;
    for (Grid* g : free)
        if (CheckPutIn(*tpl, g->index)) fit.push_back(g);
    if (fit.empty()) return;
    Grid* cell = fit[static_cast<size_t>(r.Range(0, static_cast<int32_t>(fit.size())))];
    // Takes the cell out of Build mode at once, so it is not offered again by GetAllEmptyBuildGrid
    // while the tower is still loading.
    cell->SetMode(E_GridMode::Reserve);
    BattleUtil::SpawnTower(
        cell, tpl->config->Id,
        [](BattleActorUnit u) {
            BattleActor* tower = u.Actor();
            if (!tower) return;
            if (tower->viewCmpt) tower->viewCmpt->SetIsAD(true);
            tower->SetRuning(false);
            if (auto& set = BoardNeighbours::Get().setHierarchy) set(*tower, 2, true);
        },
        "ads_three_tower", 0, 3);
}

void GameMode_GamePlay::SpawnTimedObstacle() {
    // Display times count from the start of the wave, not from the previous obstacle: times {5,
    // 12} place one at 5 seconds and the next at 12. At most one is placed per update.
    if (!waveConfig || spawnObstacleDelay > lastWaveTime) return;
    // The three lists are read with the same index. Running out of ids is a data error, whereas an
    // obstacle without a duration entry gets 0.
    const size_t i = static_cast<size_t>(obstacleIndex);
    if (i >= waveConfig->ObstacleIds.size()) {
        ReportDataError("配置出错 波次id=" + std::to_string(waveConfig->Id) + " ObstacleIds 少于 ObstacleDisplayTime");
        isSpawnObstacle = false;
        return;
    }
    const int id = waveConfig->ObstacleIds[i];
    const float duration = i < waveConfig->ObstacleDuration.size() ? waveConfig->ObstacleDuration[i] : 0.0f;
    if (!T() || !T()->TblUnit.GetById(id)) {
        UITipsModule::ShowDebugTips("配置出错 障碍物id=" + std::to_string(id) + " 在障碍物表中找不到", 3.0f);
        isSpawnObstacle = false;
        return;
    }
    Grid* cell = GetRandomEmptyBuildGrid();
    // On a full board the index has not advanced yet, so the same obstacle is tried again in the
    // next update until a cell is free.
    if (!cell) return;
    ++obstacleIndex;
    if (obstacleIndex < static_cast<int>(waveConfig->ObstacleDisplayTime.size()))
        spawnObstacleDelay = waveConfig->ObstacleDisplayTime[static_cast<size_t>(obstacleIndex)];
    else
        isSpawnObstacle = false;
    // The id travels on the cell, as SpawnObstacle is given no id of its own.
    cell->ObstacleID = id;
    cell->SetMode(E_GridMode::Reserve);
    BattleUtil::SpawnObstacle(cell, [duration](BattleActorUnit u) {
        if (BattleActor* o = u.Actor(); o && o->viewCmpt) o->viewCmpt->ObstacleADDuration = duration;
    });
}

std::vector<Grid*> GameMode_GamePlay::GetAllEmptyBuildGrid() {
    cacheEmptyBuildGrid.clear();
    if (BattleSys_Map* m = map.Get())
        for (Grid* g : m->GetGrid(E_GridMode::Build))
            if (!g->Battle()) cacheEmptyBuildGrid.push_back(g);
    // Returned by value, so a caller's list is not changed when the cached one is filled again.
    return cacheEmptyBuildGrid;
}

Grid* GameMode_GamePlay::GetRandomEmptyBuildGrid() {
    std::vector<Grid*> free = GetAllEmptyBuildGrid();
    // Null when no build cell is free; callers have to handle it.
    if (free.empty()) return nullptr;
    return free[static_cast<size_t>(engine::Random::Instance().Range(0, static_cast<int32_t>(free.size())))];
}

// ---------------------------------------------------------------- monsters, lives, result

void GameMode_GamePlay::OnMonsterDead(BattleActor* unit) {
    if (!unit || unit->campId == 0) return;
    // Obstacles and units that cannot be targeted do not lower the count. CountedMonsters uses the
    // same tags, and the two tests must stay alike or a wave restart would miscount.
    const int32_t tags = unit->Tags();
    if (tags & (static_cast<int32_t>(cfg::E_TagType::CanNotTarget) | static_cast<int32_t>(cfg::E_TagType::Obstacle)))
        return;
    SetMonsterAliveNumber(monsterAliveNumber - 1);
    CheckGameResult();
}

void GameMode_GamePlay::OnMonsterExplode(BattleActor* unit) {
    if (!unit || unit->campId == 0) return;
    Quarn::Analytics::AnalyticsDoor::Get().SendPlayerHurtEvent();
    // The life is taken through the event, not on the field, so this mode's
    // PlayerLiveNumberChanged handler does the clamping, the announcement and the result check.
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-1);
}

void GameMode_GamePlay::PlayerLiveNumberChanged(int delta) {
    if (delta < 0) Quarn::Analytics::AnalyticsDoor::Get().SendPlayerHurtEvent();
    if (delta == 0) return;
    // The incoming event carries a difference, and the PlayerLiveNumber broadcast below carries
    // the new total. With 2 lives, a change of -5 leaves 0 and announces 0.
    const int lives = std::max(0, playerLiveNumber + delta);
    if (lives != playerLiveNumber) {
        playerLiveNumber = lives;
        EventModule::BroadCast<E_GameEvent::PlayerLiveNumber>(playerLiveNumber);
    }
    // Reached even when the clamped total did not move, so a hit taken at 0 lives still has the
    // result judged.
    CheckGameResult();
}

void GameMode_GamePlay::OnFreezingTime(bool freezing) { freezingTime = freezing; }

void GameMode_GamePlay::CheckGameResult() {
    // Once the battle is over nothing more is judged, which keeps a second settlement from opening
    // as further monsters die.
    if (gameOver) return;
    // Defeat is tested before victory: if the last monster takes the last life, both conditions
    // hold and the battle is lost.
    if (playerLiveNumber <= 0) {
        ForcedGameFailure();
        return;
    }
    // An empty board is not enough to win; all waves must have been sent as well, since the count
    // also drops to 0 between waves.
    if (monsterAliveNumber > 0 || !refreshCompleted) return;
    gameOver = true;
    SendLevelEvent(PassLevelMode::PassSucceed, passID, realWaveIndex);
    PlayerInfoTool::OpenSettlementPage(true);
}

void GameMode_GamePlay::ForcedGameFailure() {
    // gameOver stays set while the revive page is open, so the spawner rests.
    // RestartWaveAfterFrames clears it when the wave goes on.
    gameOver = true;
    SendLevelEvent(PassLevelMode::PassLose, passID, realWaveIndex);
    if (passID <= 20)
        TrackLevel("fail_lv_" + std::to_string(passID) + "_" + std::to_string(realWaveIndex + 1));
    // A revive still allowed opens the revive page (which settles on giving
    // up); without a page manager to show it the defeat is settled at once.
    const BattleSys_Property* props = BattleSys_Property::Instance();
    if (props && props->GetLevelFixedProperty(E_LevelPropertyType::ReviveCount) > 0)
        if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig()) {
            // A revive page that cannot open settles the defeat instead.
            auto task = std::make_shared<engine::Task<UIModule::Page*>>(ui->OpenPage(E_UIPageType::UI_RevivePage, true));
            task->OnCompleted([task] {
                const std::string why = PageOpenFailure(*task);
                if (why.empty()) return;
                LogUtil::Error("[GameMode_GamePlay] the revive page could not be opened: " + why);
                PlayerInfoTool::OpenSettlementPage(false);
            });
            return;
        }
    PlayerInfoTool::OpenSettlementPage(false);
}

void GameMode_GamePlay::ForcedGameWin() {
    // Wins at once, whatever monsters are left or waves unsent.
    gameOver = true;
    SendLevelEvent(PassLevelMode::PassSucceed, passID, realWaveIndex);
    PlayerInfoTool::OpenSettlementPage(true);
}

void GameMode_GamePlay::RespondOpenThreeForOne() {
    if (gameOver) return;
    if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig()) UI_GachaPage_ThreeForOne::RequestOpen(0, 2147483647);
}

// ---------------------------------------------------------------- wave restarts

void GameMode_GamePlay::OnJumpToWave(int wave) {
    waveIndex = wave;
    // Cleared before the restart, which would otherwise take one off waveIndex: a jump to index 4
    // made between two waves would replay index 3.
    refreshCompleted = waitNextWaveRefresh = false;
    SetCombineTowerCount(0);
    OnRestartWave();
}

void GameMode_GamePlay::OnRestartWave() {
    LogUtil::Info("[GameMode_GamePlay] OnRestartWave");
    if (!waveConfig) return;
    const cfg::E_RestartMode mode = waveConfig->RestartMode;
    if (mode == cfg::E_RestartMode::RestartWave) {
        // Keeps OnUpdate out until RestartWaveAfterFrames opens it again.
        isInit = freezingTime = false;
        groupIndex = groupRefreshNumber = 0;
        // The index had already moved to the next wave, so it is stepped back to the one just
        // played: after the last of 10 waves it goes from 10 to 9.
        if (waitNextWaveRefresh || refreshCompleted) --waveIndex;
        waitNextWaveRefresh = refreshCompleted = false;
        // Set on the fields and not through the setters, so no defeat is judged. The lives must be
        // exactly 0, because the coroutine gives them back as a difference.
        obstacleIndex = playerLiveNumber = monsterAliveNumber = 0;
        spawnObstacleDelay = 0.0f;
        isSpawnObstacle = false;
        // The wave is counted afresh: what was asked for before no longer counts.
        ForgetAskedMembers();
    } else {
        // Send back; any other mode would leave the battle over with no way
        // on, so it continues the wave as a send-back does.
        if (mode != cfg::E_RestartMode::SendBack)
            LogUtil::Error("[GameMode_GamePlay] wave restart mode " + std::to_string(static_cast<int>(mode)) +
                           " does not restart; the wave continues");
        isInit = false;
        playerLiveNumber = 0;
    }
    PauseGame();
    // Marks the pause as the restart's own, so that ReleaseRestartPause lifts this one and nothing
    // else.
    m_restartPaused = true;
    // Counted before and after the removal, so monsters asked for but not yet on the board stay
    // expected. With 8 alive by the count and 5 standing, removing all 5 leaves 8 - (5 - 0) = 3.
    const int before = CountedMonsters();
    EventModule::BroadCast<E_GameEvent::RequestDestroyAllMonsterBattleActor>();
    // Removed monsters do not die: the count follows the units actually
    // removed, so the battle can still end.
    if (mode != cfg::E_RestartMode::RestartWave) monsterAliveNumber = std::max(0, monsterAliveNumber - (before - CountedMonsters()));
    StartCoroutine(RestartWaveAfterFrames(mode == cfg::E_RestartMode::RestartWave));
}

int GameMode_GamePlay::CountedMonsters() const {
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    if (!units) return 0;
    const int32_t skip = static_cast<int32_t>(cfg::E_TagType::CanNotTarget) | static_cast<int32_t>(cfg::E_TagType::Obstacle);
    int n = 0;
    for (BattleActor* u : units->Camp2.allUnits)
        if (u && !(u->Tags() & skip)) ++n;
    return n;
}

void GameMode_GamePlay::ReleaseRestartPause() {
    // Called by the coroutine and by the release of the mode. Whichever comes first resumes the
    // world; the other does nothing, so a pause taken elsewhere since then is left in place.
    if (!m_restartPaused) return;
    m_restartPaused = false;
    ResumeGame();
}

engine::Routine GameMode_GamePlay::ReportResume() {
    // The restored towers spawn through the unit loader: report once the last
    // has stood up and the battle screen holds the restored hand.
    for (int frames = 0; frames < 600; ++frames) {
        // The mode may have been replaced during the wait, in which case there is nothing left to
        // report.
        if (Instance() != this) co_return;
        const BattleSys_Unit* units = BattleSys_Unit::Instance();
        const IProgressBattle* battle = ProgressNeighbours::Get().battle;
        if ((!units || units->PendingActorCnt() == 0) && battle && battle->BattleScreenOpen()) break;
        co_yield engine::WaitForFrames(1);
    }
    if (Instance() == this) LogUtil::Info("[GameMode_GamePlay] battle resumed: " + ProgressHelper::Describe());
}

engine::Routine GameMode_GamePlay::SaveFirstSnapshot() {
    // The board's own units (source wheels, axes, obstacles) spawn through the
    // unit loader: the snapshot waits until they stand, so a resume finds them.
    for (int frames = 0; frames < 600; ++frames) {
        if (Instance() != this) co_return;
        const BattleSys_Unit* units = BattleSys_Unit::Instance();
        if (!units || units->PendingActorCnt() == 0) break;
        co_yield engine::WaitForFrames(1);
    }
    // Still in the first wave (a later wave's start took its own snapshot).
    if (Instance() != this || m_dataError || realWaveIndex != 0) co_return;
    ProgressHelper::SaveData();
}

engine::Routine GameMode_GamePlay::RestartWaveAfterFrames(bool replay) {
    co_yield engine::WaitForFrames(3);
    // Released before the instance check, so the world does not stay paused when another mode has
    // taken over.
    ReleaseRestartPause();
    if (Instance() != this) co_return;
    isInit = true;
    // Brings a lost battle back to life. From here until the lives are given below the count is
    // still 0, so a result check in between would be another defeat.
    gameOver = false;
    // A replay acquires its wave and group again and so announces WaveStart a second time. A
    // send-back keeps its group, member count and clocks and goes on where it stopped.
    if (replay) {
        AcquireWaveConfig();
        AcquireGroupConfig();
    }
    const int lives = T() ? T()->TblGlobal.Data().PlayerLives : 0;
    // Sent as a change on top of the 0 that OnRestartWave left, so the total becomes the table's
    // PlayerLives.
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(lives);
    EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(200);
}
