// The game executable. Starts the engine and plays; --headless runs without a window.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/EngineSetup.h"
#include "app/GameStartup.h"
#include "engine/render/RenderSystem.h"
#include "engine/app/App.h"
#include "engine/assets/Assets.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/RunStatus.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/UserPaths.h"
#include "framework/loading/LoadingPageView.h"
#include "framework/ui/BackKey.h"
#include "player/save/SaveDataModule.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/combat/EmitterInEditor.h"
#include "player/save/SaveDataModule.h"

namespace {

const char* kUsage =
    "usage: gear_defence [options]\n"
    "  --headless      run without a window (without a display, a run without --frames needs it)\n"
    "  --frames N      stop after N frames\n"
    "  --seed N        seed of the game's random source\n"
    "  --save PATH     the save database to use (default $XDG_DATA_HOME/gear-defence/save.db)\n"
    "  --data DIR      the game's data folder (default $GAME_DATA_DIR, else the built-in one)\n"
    "  --screenshot FILE     write a PNG of frame --screenshot-frame (works headless too)\n"
    "  --screenshot-frame N  the frame to capture (default the last of --frames, else 60)\n"
    "  --tap X,Y@FRAME       tap the screen at pixel X,Y (from the top-left) in frame FRAME; repeatable\n"
    "  --drag X1,Y1>X2,Y2@FRAME  press at X1,Y1 in frame FRAME, drag to X2,Y2, release 10 frames later; repeatable\n"
    "                        (@FRAME~N: a quick drag, N moving frames, released N+1 frames after the press)\n"
    "  --key escape@FRAME    press Escape (the back key) in frame FRAME; repeatable\n"
    "  --placeholder-addresses  print each placeholder image's address on it (debugging art)\n"
    "  --place-tower ID@X,Y  developer: a tower of unit ID on board cell X,Y when a battle starts; repeatable\n"
    "  --preview-pattern NAME  developer: instead of the game, a test scene with one emitter playing pattern NAME\n"
    "  --level N             developer: the first new battle plays level N (a TblPass id) instead\n"
    "  --fixed-step          in a window too, every frame advances the game by 1/60 s without waiting (scripted runs)\n"
    "  --help          show this text\n";

bool ParseNumber(const char* text, long long min, long long& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < min) return false;
    out = v;
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "gear_defence: %s\n%s", message.c_str(), kUsage);
    return 2;
}

std::string DefaultDataRoot() {
    if (const char* env = std::getenv("GAME_DATA_DIR"); env && *env) return env;
#ifdef GAME_DATA_DIR
    std::error_code ec;
    if (std::filesystem::is_directory(GAME_DATA_DIR, ec)) return GAME_DATA_DIR;
#endif
    return "data";
}

// The levels of the data folder's pass table (the group folders hold the
// same rows), read before anything starts so --level can refuse an unknown
// one; empty when the table cannot be read (the loading reports that).
std::vector<int> KnownLevels(const std::string& dataRoot) {
    std::ifstream in(std::filesystem::path(dataRoot) / "Tables" / "tbl_tblpass.json");
    const nlohmann::json rows = nlohmann::json::parse(in, nullptr, false);
    std::vector<int> ids;
    if (rows.is_array())
        for (const nlohmann::json& row : rows)
            if (row.is_object() && row.contains("id") && row["id"].is_number_integer()) ids.push_back(row["id"].get<int>());
    std::sort(ids.begin(), ids.end());
    return ids;
}

const char* const kStartSceneAddress = "Scenes/Start.scene.json";

// Without its start scene the game has nothing to run: the reason (naming the
// file and the place in it) goes to the log and the screen, and the run
// reports a stopped start.
void StartSceneFailed(const std::string& reason, bool logged) {
    if (!logged) engine::Log::Error(reason);
    engine::SceneManager::SetActiveScene(engine::SceneManager::CreateScene("Start"));
    LoadingPage page;
    page.errorText = "加载失败 Load failed: " + reason;
    LoadingPageView::Create(nullptr, nullptr)->Show(page);
    engine::RunStatus::LoadingStopped("start scene", reason);
}

}  // namespace

int main(int argc, char** argv) {
    engine::EngineSettings& settings = engine::EngineSettings::Instance();
    settings.savePath = engine::UserPaths::FromEnvironment().DefaultSavePath();
    settings.logPath = engine::UserPaths::FromEnvironment().DefaultLogPath();
    AppSetupOptions setup;
    std::string previewPattern;  // --preview-pattern: the developer test scene instead of the game
    bool fixedStep = false;      // --fixed-step: a window's frames advance the game as headless ones do
    settings.dataRoot = DefaultDataRoot();

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--headless") {
            settings.headless = true;
        } else if (arg == "--fixed-step") {
            fixedStep = true;
        } else if (arg == "--frames") {
            long long n = 0;
            if (!ParseNumber(value("--frames"), 0, n)) return Fail("--frames needs a whole number of frames, 0 or more");
            settings.frames = n;
        } else if (arg == "--seed") {
            const char* v = value("--seed");
            long long n = 0;
            if (!ParseNumber(v, LLONG_MIN, n)) return Fail("--seed needs a whole number");
            settings.seed = static_cast<uint64_t>(n);
            settings.seedGiven = true;
        } else if (arg == "--save") {
            const char* v = value("--save");
            if (!v || !*v) return Fail("--save needs a file path");
            settings.savePath = v;
        } else if (arg == "--data") {
            const char* v = value("--data");
            if (!v || !*v) return Fail("--data needs a folder");
            settings.dataRoot = v;
        } else if (arg == "--place-tower") {
            const char* v = value("--place-tower");
            int id = 0, x = 0, y = 0;
            char end = 0;
            if (!v || std::sscanf(v, "%d@%d,%d%c", &id, &x, &y, &end) != 3 || id <= 0 || x < 0 || y < 0)
                return Fail("--place-tower needs ID@X,Y: a unit id and a board cell, counted from 0");
            GameMode_GamePlay::debugTowers.push_back({id, {x, y}});
        } else if (arg == "--preview-pattern") {
            const char* v = value("--preview-pattern");
            if (!v || !*v) return Fail("--preview-pattern needs the name of an emitter pattern");
            previewPattern = v;
        } else if (arg == "--level") {
            long long n = 0;
            if (!ParseNumber(value("--level"), 1, n) || n > INT_MAX) return Fail("--level needs a level number, 1 or more");
            GameMode_GamePlay::debugPassId = static_cast<int>(n);
        } else if (std::string error; ParseEngineOption(argc, argv, i, setup, error)) {
            if (!error.empty()) return Fail(error);
        } else {
            return Fail("unknown option " + arg);
        }
    }

    if (GameMode_GamePlay::debugPassId > 0) {
        const std::vector<int> levels = KnownLevels(settings.dataRoot);
        if (!levels.empty() && !std::binary_search(levels.begin(), levels.end(), GameMode_GamePlay::debugPassId))
            return Fail("--level " + std::to_string(GameMode_GamePlay::debugPassId) + ": no such level (tbl_tblpass has levels " +
                        std::to_string(levels.front()) + " to " + std::to_string(levels.back()) + ")");
    }

    // Without a display only an explicit headless run goes on: a plain start
    // would otherwise play on its own, unseen, on the player's save.
    const bool needsWindow = !settings.headless && settings.frames < 0;
    if (needsWindow && !engine::App::HasDisplay()) {
        std::fprintf(stderr, "%s\n", engine::App::NoWindowMessage());
        return engine::kNoWindowExitCode;
    }

    engine::Log::SetLogFile(settings.logPath);
    if (!settings.seedGiven) settings.seed = (static_cast<uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
    engine::Random::InitState(settings.seed);
    engine::Assets::SetRoot(settings.dataRoot);
    engine::Log::Info("Gear Defence starting: data " + settings.dataRoot + ", save " + settings.savePath + ", seed " +
                      std::to_string(settings.seed));
    if (int failed = SetupEngineServices(setup)) return failed;

    engine::AppOptions options;
    options.headless = settings.headless;
    options.frames = settings.frames;
    options.fixedStep = fixedStep;
    options.windowOrStop = needsWindow;  // a display whose window cannot open stops the run the same way
    // Escape is the back key: it closes the topmost page, or asks before quitting.
    engine::App::SetEscapeHandler([] { BackKey::Press(); });
    // A frame the window does not show is not drawn either (unless a screenshot is due).
    options.onFramePacing = [](bool shown) { engine::RenderSystem::Instance().SetDrawOnDemand(!shown); };
    int code = engine::App::Run(options, [previewPattern] {
        StartEngineOutput();  // sound and drawing, now that the window is open (or not)
        GameStartup::InstallLibraries();  // every library's component types, systems and doors
        // Developer: the pattern preview replaces the game.
        if (!previewPattern.empty()) {
            engine::SceneManager::SetActiveScene(engine::SceneManager::CreateScene("PatternPreview"));
            EmitterUtil::Prewarm([previewPattern] {
                std::string error = PatternPreview::Open(previewPattern);
                if (error.empty()) return;
                engine::Log::Error("pattern preview: " + error);
                engine::RunStatus::LoadingStopped("pattern preview", error);
            }, [](const std::string& what) { engine::RunStatus::LoadingStopped("pattern preview", what); });
            return;
        }
        // The start scene: data/Scenes/Start.scene.json. Without it nothing starts.
        if (engine::Assets::Resolve<engine::JsonAsset>(kStartSceneAddress)) {
            engine::SceneManager::LoadScene("Start", engine::LoadSceneMode::Single, [](const engine::SceneLoadResult& r) {
                if (!r.ok) StartSceneFailed(r.error, true);  // the scene manager logged it
            });
        } else {
            StartSceneFailed("the start scene " + (engine::Assets::Root() / kStartSceneAddress).string() +
                                 " is missing",
                             false);
        }
    });
    // A session whose progress could not be kept does not end as a clean run.
    if (SaveDataModule::QuitSaveFailed()) {
        std::fprintf(stderr, "gear_defence: the progress of this session could not be saved to %s (see the log)\n",
                     settings.savePath.c_str());
        if (code == 0) code = kExitSaveUnavailable;
    }
    code = ShutdownEngineServices(code);
    engine::Log::Info("Gear Defence stopped");
    engine::Log::SetLogFile("");
    return code;
}
