// One headless frame of the whole game in the main menu and on the tower
// page, as `gear_defence --headless` runs it: drawing only for screenshots,
// against the same frame rasterised by the software renderer every frame
// (how headless runs drew before). The game starts once, as main.cpp starts
// it, on a scratch save of a returning player (a new one starts in the first
// battle's lesson), so it opens on the main menu; a scripted tap then opens
// the Towers tab.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/EngineSetup.h"
#include "app/GameStartup.h"
#include "engine/app/App.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "player/ui/UI_TowerPage.h"
#include "tests/app/SaveFile.h"
#include "tests/app/ScratchGame.h"

namespace {

constexpr int64_t kMenuReady = 300;
// Screen pixels (from the top-left) of the button the tap presses.
constexpr engine::Vector2 kTowersTab{142, 915};  // the bottom bar's "Towers"

// The save of a player who has cleared level 1 and signed in for five days: the game
// opens on the main menu, with no sign-in page over it.
bool WriteReturningPlayer(const std::string& save) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(save.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok && savefile::Store(save, "GameData", {{"playerUnlockedLv", 2}, {"playerSelectedLv", 1}}) &&
           savefile::Store(save, "SignInSaveData", {{"signInDays", 5}, {"lastSgnInDay", 1}});
}

class Game {
public:
    static Game& Get() {
        static Game game;
        return game;
    }
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void Frame() { engine::Engine::Tick(1.0f / 60.0f); }
    void StepTo(int64_t frame) {
        while (engine::Time::frameCount() < frame) Frame();
    }
    // Taps at a screen pixel (from the top-left) now: down in the next frame, up in the one after.
    void Tap(engine::Vector2 at) {
        const engine::Vector2 p{at.x, static_cast<float>(engine::Screen::height()) - at.y};
        engine::Input::QueuePointer(-1, engine::PointerPhase::Down, p);
        Frame();
        engine::Input::QueuePointer(-1, engine::PointerPhase::Up, p);
        Frame();
    }
    bool OnTowerPage() {
        auto* page = engine::GameObject::FindObjectOfType<UI_TowerPage>();
        return page && page->gameObject()->activeInHierarchy();
    }

private:
    Game() {
        dir_ = scratchgame::Prepare("gd-frame-bench", 7);
        if (dir_.empty()) {
            error_ = "no scratch folder";
            return;
        }
        if (!WriteReturningPlayer(dir_ + "/save.db")) {
            error_ = "the scratch save could not be written";
            return;
        }
        AppSetupOptions setup;
        if (SetupEngineServices(setup) != 0) {
            error_ = "the engine services did not start";
            return;
        }
        scratchgame::StartLikeTheExecutable();
        StepTo(kMenuReady);
        if (OnTowerPage()) error_ = "the tower page is open before its tap";
    }
    ~Game() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string dir_;
    std::string error_;
};

void RunFrames(benchmark::State& state, bool drawEveryFrame) {
    Game& game = Game::Get();
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    engine::RenderSystem& render = engine::RenderSystem::Instance();
    render.SetDrawOnDemand(!drawEveryFrame);
    const int64_t drawnBefore = render.framesDrawn();
    for (auto _ : state) game.Frame();
    const int64_t drawn = render.framesDrawn() - drawnBefore;
    render.SetDrawOnDemand(true);
    if (!drawEveryFrame && drawn != 0) state.SkipWithError("a headless frame was rasterised");
    state.counters["drawn"] = static_cast<double>(drawn);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void BM_MainMenuFrame_Headless(benchmark::State& state) { RunFrames(state, false); }
void BM_MainMenuFrame_DrawnEveryFrame(benchmark::State& state) { RunFrames(state, true); }

void OpenTowerPage(benchmark::State& state) {
    Game& game = Game::Get();
    if (!game.ok()) return;
    if (game.OnTowerPage()) return;
    game.Tap(kTowersTab);
    game.StepTo(engine::Time::frameCount() + 100);  // the page opens and its cards settle
    if (!game.OnTowerPage()) state.SkipWithError("the Towers tab did not open the tower page");
}
void BM_TowerPageFrame_Headless(benchmark::State& state) {
    OpenTowerPage(state);
    if (!state.error_occurred()) RunFrames(state, false);
}
void BM_TowerPageFrame_DrawnEveryFrame(benchmark::State& state) {
    OpenTowerPage(state);
    if (!state.error_occurred()) RunFrames(state, true);
}

// The menu cases run first: the tower page stays open once its tap was played.
BENCHMARK(BM_MainMenuFrame_DrawnEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainMenuFrame_Headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TowerPageFrame_DrawnEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TowerPageFrame_Headless)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
