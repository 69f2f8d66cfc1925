// The battle game mode: one instance runs one battle of one pass. It sets the
// battle up (fresh or resumed from a saved battle), opens the battle screen,
// loads the battle scene and the pass's map, starts the battle when the map
// reports it is ready, and tears everything down again; it can restart itself
// in place for a level jump or restart.
//
// The running half: every frame it releases the pass's monsters wave by wave
// and group by group by their timers, counts the living monsters and the
// lives, and decides the battle: victory the moment every wave has been sent
// and no counted monster is left, defeat when the lives reach 0. Wave
// restarts (a revive) replay or continue the wave.
//
// Designer data is checked before the battle starts (BattleContent): a
// level, pass, wave, group or unit row that does not resolve, a road the map
// lacks, a map or unit template that does not load. A battle that cannot be
// played stops at once: the error names the file and row, the stamina paid
// for it is returned, the run reports a stopped load (exit code 5 headless)
// and a window shows the error with the way back to the main menu.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/units/BattleActor.h"
#include "engine/core/Routine.h"
#include "framework/loading/LoadLevelAssetUtil.h"
#include "framework/core/GameModeBase.h"
#include "framework/events/E_GameEvent.h"
#include "framework/events/EventModule.h"

class BattleSys_Map;
class Grid;
class UIGamePlayPage;
namespace cfg {
class PassConfig;
class LevelConfig;
class LevelWaveConfig;
class WaveConfig;
class GroupConfig;
}  // namespace cfg

class GameMode_GamePlay : public GameModeBase<GameMode_GamePlay> {
public:
    static constexpr int kPageType = 6020;
    GameMode_GamePlay() = default;
    GameMode_GamePlay(const GameMode_GamePlay& o) : GameModeBase<GameMode_GamePlay>(o) {}
    ~GameMode_GamePlay() override;

    // ---- fields ----
    int passID = -1;
    const cfg::PassConfig* passConfig = nullptr;
    const cfg::LevelConfig* levelConfig = nullptr;
    const cfg::LevelWaveConfig* curWaveConfig = nullptr;
    int waveIndex = 0;
    int realWaveIndex = -1;
    int groupIndex = 0, realGroupIndex = 0, groupRefreshNumber = 0;
    const cfg::WaveConfig* waveConfig = nullptr;
    const cfg::GroupConfig* groupConfig = nullptr;
    float lastWaveTime = 0.0f, lastGroupTime = 0.0f, lastGroupNumberTime = 0.0f;
    bool refreshCompleted = false, waitNextWaveRefresh = false;
    int monsterAliveNumber = 0;
    int obstacleIndex = 0;
    float spawnObstacleDelay = 0.0f;
    bool isSpawnObstacle = false;
    int playerLiveNumber = 0;
    int combineTowerCount = 0;
    bool isInit = false;
    bool freezingTime = false;
    bool gameOver = false;
    engine::WeakRef<BattleSys_Map> map;
    engine::WeakRef<UIGamePlayPage> uiGamePlayPage;
    std::vector<Grid*> cacheEmptyBuildGrid;
    std::vector<BattleActor*> carryUnlockTower;
    std::vector<BattleActor*> lockTower;
    float m_roomStartTime = 0.0f;

    // ---- properties ----
    int PassId() const { return passID; }
    int WaveIndex() const { return realWaveIndex; }
    int GroupIndex() const { return realGroupIndex; }
    int PlayerLiveNumber() const { return playerLiveNumber; }
    // Acts only on a change: stores it (floored at 0) and checks the result.
    void SetPlayerLiveNumber(int value);
    int MonsterAliveNumber() const { return monsterAliveNumber; }
    void SetMonsterAliveNumber(int value);
    int CombineTowerCount() const { return combineTowerCount; }
    void SetCombineTowerCount(int value);
    const cfg::LevelWaveConfig* CurWaveConfig() const { return curWaveConfig; }
    // The temporary save's wave number; writing also takes its level-wave row.
    int Wave() const;
    void SetWave(int value);
    float RoomTimeSinceStartup() const;
    // Stopped because the battle cannot be played (bad designer data, a
    // template that did not load); reported once.
    bool DataError() const { return m_dataError; }
    // The background preloader of the level's assets (none before set-up).
    const LoadingLevelAssetsByFrames* LevelLoader() const { return _loader.get(); }
    // The run-status key of a battle that cannot be played.
    static constexpr const char* kContentStop = "battle";
    // Language keys of the error page's title and button shown then.
    static constexpr const char* kFailedTitle = "Battle_CannotPlay";
    static constexpr const char* kFailedBack = "Battle_BackToMainMenu";
    // Stops the battle that cannot be played (once): logs `problem`, returns
    // the stamina paid for it, reports the stop and shows the error page.
    void FailBattle(const std::string& problem);

    // ---- game mode ----
    // Adds the battle systems the mode needs that its template does not carry
    // (the unit registry, the level-wide properties, the battle-wide buffs and
    // the three-for-one draw).
    void Awake() override;
    void OnInit() override;
    void OnUpdate(float delta) override;
    EGameModeType GameModeType() const override { return EGameModeType::GamePlay; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(kPageType); }
    void InitGameMode() override;
    void ReleaseGameMode() override;
    // Settlement rewards still waiting for their page are credited when the
    // battle mode ends or the game quits.
    void OnApplicationQuit() override;

    static void Pause();
    static void Resume();
    void PauseGame();
    void ResumeGame();
    static void SetTempTimeScale(float value);

    void OnInitGameMode();
    void OnReleaseGameMode();
    void AcquireWaveConfig();
    void AcquireGroupConfig();
    void SpawnInitProgress();
    void SpawnInitObstacles();
    void InitCarryTower();

    // Developer towers (the game's --place-tower option): placed on their
    // free build cells when a fresh battle starts, until the player's hand
    // can place towers. A tower id without a unit row, or a cell that is not
    // a free build cell, is logged and skipped.
    struct DebugTower {
        int32_t unitId = 0;
        engine::Vector2Int cell;
    };
    static inline std::vector<DebugTower> debugTowers;
    // Developer level (the game's --level option): the first fresh battle
    // plays this pass instead of the one it was started for (0: none).
    static inline int debugPassId = 0;
    void SpawnDebugTowers();

    // ---- result ----
    void CheckGameResult();
    void ForcedGameFailure();
    void ForcedGameWin();
    void RespondOpenThreeForOne();
    std::vector<Grid*> GetAllEmptyBuildGrid();
    Grid* GetRandomEmptyBuildGrid();

    // ---- handlers ----
    void OnJumpToLevel(int passId);
    void OnRestartLevel();
    void OnJumpToWave(int wave);
    void OnRestartWave();
    // A wave restart waits its three frames (the battle goes on after it).
    bool RestartPending() const { return m_restartPaused; }
    void OnMapInited();
    void OnMonsterDead(BattleActor* unit);
    void OnMonsterExplode(BattleActor* unit);
    void PlayerLiveNumberChanged(int delta);
    void OnWaveStart(int passId, int wave);
    void OnFreezingTime(bool freezing);
    // A spawn the unit registry dropped (its template never loaded): a
    // member this mode counted no longer comes, so the count follows; a
    // chain's head takes its whole chain with it.
    void OnSpawnDropped(const std::string& unitKey, int32_t campId);
    // A unit template that never loaded: a chain counted with bodies of it
    // waits for it in vain, so none of its members counts any more.
    void OnUnitTemplateFailed(const std::string& resPath);

private:
    void Subscribe(bool on);
    void ResetCounters();
    void FitCamera();
    // The scene's main camera follows the board through a camera controller.
    void EnsureCameraController();
    void SpawnMember();
    void SpawnTimedObstacle();
    void AcquiredThreeHierarchyTower(const std::vector<BattleActor*>& templates);
    void LoadTowerTemplates(const std::vector<int32_t>& towerIds, std::vector<BattleActor*>& into);
    engine::Routine RestartWaveAfterFrames(bool replay);
    // A resumed battle logs what it restored once its towers and hand stand
    // (a coroutine: it runs while the pick the resumed wave opens pauses the battle).
    engine::Routine ReportResume();
    // A fresh battle's first snapshot, once the board's own units stand.
    engine::Routine SaveFirstSnapshot();
    void ReportDataError(const std::string& text) { FailBattle(text); }
    // The pass the coming set-up plays: the saved battle's, the developer's
    // --level, else the battle record's.
    int PassToPlay() const;
    // The first problem (and how many more) the tables show for the battle
    // of `pass`; empty when it can be set up. Logs every problem after the first.
    std::string ContentProblem(int pass) const;
    // The stamina the start page took for this battle goes back (once).
    void ReturnStamina();
    void ShowFailure(const std::string& problem);
    int CountedMonsters() const;
    void ReleaseRestartPause();

    bool m_restartPaused = false;
    // What the counted members asked for stand for until they arrive or are
    // dropped: members by unit key, and chains by their head's key.
    struct ChainAsked {
        std::string head;
        int members = 0;
        std::vector<std::pair<std::string, int>> bodies;
    };
    std::unordered_map<std::string, int> m_membersAsked;
    std::deque<ChainAsked> m_chainsAsked;
    void ForgetAskedMembers();
    // The battle resumed a saved one (its start took no snapshot of its own).
    bool m_resumed = false;

    bool m_subscribed = false;
    bool m_dataError = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<LoadingLevelAssetsByFrames> _loader;
    std::vector<engine::GameObject*> m_towerTemplateObjects;
};

// Settles a finished battle and opens the settlement page (BattleSettlement.cpp).
struct PlayerInfoTool {
    static void OpenSettlementPage(bool isWIN);
};
