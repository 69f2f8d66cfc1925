// Start-up and shutdown of the engine services of the game executable.
#include "app/EngineSetup.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/app/App.h"
#include "engine/app/Window.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/RunStatus.h"
#include "engine/core/Time.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics3D.h"
#include "engine/platform/PlatformServices.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteCatalog.h"
#include "engine/ui/UIComponents.h"
#include "foundation/GameObjectPool.h"
#include "foundation/QuarnLogging.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/localisation/UILanguageLabel.h"

namespace {

// The same value main's Fail returns for a bad option, so both places that refuse a command line
// end with exit code 2; the codes in the header start at 3 to stay clear of it.
constexpr int kExitBadCommandLine = 2;
constexpr int64_t kDefaultScreenshotFrame = 60;

// The copy SetupEngineServices keeps of its argument, because StartEngineOutput and
// ShutdownEngineServices take no options and read them from here.
AppSetupOptions g_options;
bool g_outputStarted = false;

// To stderr (the player sees it) and to the log file.
void ReportError(const std::string& message) {
    std::fprintf(stderr, "gear_defence: %s\n", message.c_str());
    engine::Log::Error(message);
}

void RegisterComponentTypes() {
    engine::RegisterUIComponents();  // also the render components
    engine::RegisterAudioComponents();
    engine::RegisterAudioAssetLoader();
    engine::RegisterPhysics2DComponents();
    engine::RegisterPhysics3DComponents();
    QuarnCommon::RegisterFoundationComponentTypes();
    // GameStartup::InstallLibraries calls this registration and the next one again in the start
    // callback, so both have to stand being repeated.
    FrameworkStartup::RegisterComponents();
    LocalisationStartup::RegisterComponents();
}

// Whether the store failed because its file is damaged (not a database, or
// a failed integrity check), as KeyValueStore words its errors; locked or
// unwritable files are not damaged and must not be moved.
bool IsDamagedStore(const std::string& message) {
    // The status carries only text, so the kind of failure is read from its wording. A change to
    // how the store phrases its errors must be matched here, or a damaged file is treated like a
    // locked one and stops the start.
    return message.find("(SQLite code 26)") != std::string::npos ||  // SQLITE_NOTADB
           message.find("(SQLite code 11)") != std::string::npos ||  // SQLITE_CORRUPT
           message.find("the database is damaged") != std::string::npos;
}

// Opens the save store. A damaged file is moved aside (kept for the player,
// with its -wal and -shm files) and a fresh store started; any other failure
// (held by another running game or program, a read-only file or folder, a
// path that is no regular file) leaves the file alone and stops the start.
bool OpenSaveStore(engine::PlatformServices& platform, const std::string& path) {
    engine::KeyValueStoreSettings store;
    store.path = path;  // empty: the user's default save file
    engine::Status opened = platform.OpenStore(store);
    if (opened) return true;
    bool movedAside = false;
    // An empty path names no file to hand to MoveAside, so damage is then only reported and the
    // start stops.
    if (IsDamagedStore(opened.message()) && !path.empty()) {
        auto moved = engine::KeyValueStore::MoveAside(path);
        if (moved) {
            movedAside = true;
            ReportError("the save database is damaged; it is kept as " + moved.value() +
                        " and a fresh one is started: " + opened.message());
            // Tried once more only. If this fails too, its error replaces the first one and falls
            // through to the reports below, where movedAside picks the wording.
            opened = platform.OpenStore(store);
            if (opened) return true;
        } else {
            // Both messages are kept in one, so the held-elsewhere test below sees the text of
            // either failure.
            opened = engine::Status::Error(opened.message() + "; moving it aside failed: " + moved.message());
        }
    }
    if (opened.message().find(engine::KeyValueStore::kHeldElsewhere) != std::string::npos) {
        // Most often a second game on the same save: say so first.
        ReportError("another game (or another program) holds the save " + (path.empty() ? std::string("file") : path) +
                    ", so this game does not start: close the other one, or choose another save with --save PATH (" +
                    opened.message() + ")");
        return false;
    }
    ReportError(std::string("the save database cannot be opened, so the game does not start (") +
                (movedAside ? "the damaged file is kept aside" : "the file is left as it is") +
                "; --save PATH chooses another): " + opened.message());
    return false;
}

// Sound and drawing hold SDL objects of the window, which App::Run closes
// right after the quit notification: let go of them first.
void DetachOutput() {
    engine::RenderSystem& render = engine::RenderSystem::Instance();
    if (render.backend() && render.drawOnDemand())
        engine::Log::Info("headless run: " + std::to_string(render.framesDrawn()) + " of " +
                          std::to_string(engine::Time::frameCount()) + " frames drawn (only for screenshots)");
    render.AttachRenderer(nullptr);
    engine::AudioSystem::Instance().UseBackend(engine::CreateSilentAudioBackend());
}

}  // namespace

int64_t ScreenshotFrameFor(const AppSetupOptions& options, int64_t frames) {
    // Zero or more counts as given; -1 means not given. With --frames 200 and no explicit frame
    // the result is 200. With --frames 0 it is 60, which SetupEngineServices then refuses as
    // beyond the run.
    if (options.screenshotFrame >= 0) return options.screenshotFrame;
    return frames > 0 ? frames : kDefaultScreenshotFrame;
}

// True means the argument was recognised, not that it was good: the caller must also look at
// `error`. On a bad value `i` and `options` stay as they were, since both change only after the
// value has parsed.
bool ParseEngineOption(int argc, char** argv, int& i, AppSetupOptions& options, std::string& error) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--screenshot") {
        if (!value || !*value) {
            error = "--screenshot needs a PNG file path";
            return true;
        }
        options.screenshotFile = value;
        ++i;
        return true;
    }
    if (arg == "--tap") {
        ScriptedTap tap;
        if (!value || !ParseScriptedTap(value, tap)) {
            error = "--tap needs X,Y@FRAME: screen pixels from the top-left corner and a frame, 1 or more";
            return true;
        }
        options.taps.push_back(tap);
        ++i;
        return true;
    }
    if (arg == "--drag") {
        ScriptedDrag drag;
        if (!value || !ParseScriptedDrag(value, drag)) {
            error = "--drag needs X1,Y1>X2,Y2@FRAME: two screen points from the top-left corner and a frame, 1 or more";
            return true;
        }
        options.drags.push_back(drag);
        ++i;
        return true;
    }
    if (arg == "--key") {
        ScriptedKey key;
        if (!value || !ParseScriptedKey(value, key)) {
            error = "--key needs NAME@FRAME: the key (escape) and a frame, 1 or more";
            return true;
        }
        options.keys.push_back(key);
        ++i;
        return true;
    }
    if (arg == "--placeholder-addresses") {
        options.placeholderAddresses = true;
        return true;
    }
    if (arg == "--screenshot-frame") {
        // strtoll reports an out-of-range number only through errno and does not clear it on
        // success, so an older error would otherwise reject a good value.
        errno = 0;
        char* end = nullptr;
        long long n = value ? std::strtoll(value, &end, 10) : 0;
        // The null test must stay first: without a value strtoll is never called and `end` is
        // still null when *end would be read. An empty text is caught by *value, because strtoll
        // would accept it as 0 with nothing left over.
        if (!value || !*value || errno != 0 || *end != '\0' || n < 1) {
            error = "--screenshot-frame needs a whole number of frames, 1 or more";
            return true;
        }
        options.screenshotFrame = n;
        ++i;
        return true;
    }
    return false;
}

// Splits at the first comma and the first @: "12,34@5" gives x 12, y 34 and frame 5. `out` is
// written only after all three parts have passed, so a refused text leaves it untouched. The drag
// and key parsers below reuse this for their points and frames.
bool ParseScriptedTap(const std::string& text, ScriptedTap& out) {
    const size_t comma = text.find(',');
    const size_t at = text.find('@');
    if (comma == std::string::npos || at == std::string::npos || comma > at) return false;
    // The whole part must be one number between min and a million. strtod also reads "inf" and
    // "nan", hence the isfinite test, and the upper bound keeps the later casts to float and
    // int64_t in range.
    auto number = [](const std::string& part, double min, double& v) {
        if (part.empty()) return false;
        errno = 0;
        char* end = nullptr;
        v = std::strtod(part.c_str(), &end);
        return errno == 0 && *end == '\0' && std::isfinite(v) && v >= min && v <= 1e6;
    };
    double x = 0, y = 0, frame = 0;
    // The frame is read as a double like the coordinates, so the floor comparison is what refuses
    // a fraction such as 2.5.
    if (!number(text.substr(0, comma), 0, x) || !number(text.substr(comma + 1, at - comma - 1), 0, y) ||
        !number(text.substr(at + 1), 1, frame) || frame != std::floor(frame))
        return false;
    out.x = static_cast<float>(x);
    out.y = static_cast<float>(y);
    out.frame = static_cast<int64_t>(frame);
    return true;
}

// Takes off an optional "~N", then reads two taps. For "10,20>110,20@30~2" the body is
// "10,20>110,20@30"; the first tap is parsed from "10,20@30" and the second from "110,20@30", so
// both share the one frame and get the checks of ParseScriptedTap.
bool ParseScriptedDrag(const std::string& text, ScriptedDrag& out) {
    std::string body = text;
    int moveFrames = ScriptedDrag::kMoveFrames, upAfter = ScriptedDrag::kUpAfter;
    if (const size_t tilde = text.find('~'); tilde != std::string::npos) {
        // "~N": a quick drag of N moving frames.
        const std::string n = text.substr(tilde + 1);
        char* end = nullptr;
        errno = 0;
        const long v = n.empty() ? -1 : std::strtol(n.c_str(), &end, 10);
        // N runs from 0 to kMoveFrames. An empty N becomes -1 and is refused here, with `end`
        // still null, which is why it is tested before it is read.
        if (errno != 0 || v < 0 || v > ScriptedDrag::kMoveFrames || (end && *end != '\0')) return false;
        moveFrames = static_cast<int>(v);
        // The release comes one frame after the last move, without the hold of a normal drag: ~6
        // comes up 7 frames after the press, the default 10 frames after it.
        upAfter = moveFrames + 1;
        body = text.substr(0, tilde);
    }
    const size_t gt = body.find('>');
    const size_t at = body.find('@');
    if (gt == std::string::npos || at == std::string::npos || gt > at) return false;
    ScriptedTap a, b;
    if (!ParseScriptedTap(body.substr(0, gt) + body.substr(at), a) || !ParseScriptedTap(body.substr(gt + 1), b))
        return false;
    out = {a.x, a.y, b.x, b.y, a.frame, moveFrames, upAfter};
    return true;
}

bool ParseScriptedKey(const std::string& text, ScriptedKey& out) {
    const size_t at = text.find('@');
    if (at == std::string::npos || text.substr(0, at) != "escape") return false;
    ScriptedTap frame;
    // Puts a dummy point before the "@FRAME" part so that the tap parser checks the frame:
    // "escape@12" is read as "0,0@12".
    if (!ParseScriptedTap("0,0" + text.substr(at), frame)) return false;
    out.key = static_cast<int>(engine::KeyCode::Escape);
    out.frame = frame.frame;
    return true;
}

namespace {
// Feeds the scripted key presses to the input queue, as the taps below.
void InstallScriptedKeys(std::vector<ScriptedKey> keys) {
    if (keys.empty()) return;
    engine::Engine::AddSystem(engine::FramePhase::EndOfFrame, "ScriptedKeys", [keys = std::move(keys)] {
        // What is queued now arrives in the next frame, so each entry is compared with that one. A
        // key with frame 12 is queued down at the end of frame 11 and up at the end of frame 12.
        const int64_t next = engine::Time::frameCount() + 1;
        for (const ScriptedKey& k : keys) {
            if (k.frame == next) engine::Input::QueueKey(static_cast<engine::KeyCode>(k.key), true);
            if (k.frame + 1 == next) engine::Input::QueueKey(static_cast<engine::KeyCode>(k.key), false);
        }
    });
}

// Feeds the scripted drags to the input queue, as the taps below.
void InstallScriptedDrags(std::vector<ScriptedDrag> drags) {
    if (drags.empty()) return;
    engine::Engine::AddSystem(engine::FramePhase::EndOfFrame, "ScriptedDrags", [drags = std::move(drags)] {
        const int64_t next = engine::Time::frameCount() + 1;
        const float h = static_cast<float>(engine::Screen::height());
        for (const ScriptedDrag& d : drags) {
            // Frames since the press: 0 is the press, upAfter the release, and anything outside
            // that span queues nothing for this drag.
            const int64_t k = next - d.frame;
            if (k < 0 || k > d.upAfter) continue;
            // The share of the way covered. By default k = 3 gives 3/6 = 0.5, k = 6 reaches 1, and
            // 7 to 9 hold there through std::min until the release at 10. With ~0 moveFrames is 0,
            // so the first branch avoids the division: the press is at the start point and the
            // release, one frame later, at the end point.
            const float t = k >= d.upAfter || d.moveFrames <= 0
                                ? (k == 0 ? 0.0f : 1.0f)
                                : std::min(1.0f, static_cast<float>(k) / static_cast<float>(d.moveFrames));
            const engine::Vector2 at{d.x1 + (d.x2 - d.x1) * t, h - (d.y1 + (d.y2 - d.y1) * t)};
            const engine::PointerPhase phase = k == 0 ? engine::PointerPhase::Down
                                               : k == d.upAfter ? engine::PointerPhase::Up
                                                                : engine::PointerPhase::Move;
            engine::Input::QueuePointer(-1, phase, at);
        }
    });
}

// Feeds the scripted taps to the input queue: the input queued at the end of
// a frame is delivered in the next one.
void InstallScriptedTaps(std::vector<ScriptedTap> taps) {
    if (taps.empty()) return;
    engine::Engine::AddSystem(engine::FramePhase::EndOfFrame, "ScriptedTaps", [taps = std::move(taps)] {
        const int64_t next = engine::Time::frameCount() + 1;
        for (const ScriptedTap& t : taps) {
            // Scripted points count y down from the top while the queue takes it up from the
            // bottom: on a screen 720 high, y 100 becomes 620. The height is read every frame, so
            // a changed size is followed.
            const engine::Vector2 at{t.x, static_cast<float>(engine::Screen::height()) - t.y};
            if (t.frame == next) engine::Input::QueuePointer(-1, engine::PointerPhase::Down, at);
            if (t.frame + 1 == next) engine::Input::QueuePointer(-1, engine::PointerPhase::Up, at);
        }
    });
}
}  // namespace

int SetupEngineServices(const AppSetupOptions& options) {
    const engine::EngineSettings& settings = engine::EngineSettings::Instance();
    g_options = options;
    g_outputStarted = false;

    // The option checks come before anything is registered or opened, so a refusal has no store to
    // close.
    if (options.screenshotFile.empty() && options.screenshotFrame >= 0) {
        ReportError("--screenshot-frame needs --screenshot FILE");
        return kExitBadCommandLine;
    }
    // Only a limited run can be judged in advance: --frames 100 with --screenshot-frame 150 is
    // refused here. If an unlimited run ends too early, ShutdownEngineServices reports it.
    if (!options.screenshotFile.empty() && settings.frames >= 0) {
        int64_t at = ScreenshotFrameFor(options, settings.frames);
        if (at > settings.frames) {
            ReportError("the screenshot frame " + std::to_string(at) + " is never reached: the run stops after " +
                        std::to_string(settings.frames) + " frames (--frames)");
            return kExitBadCommandLine;
        }
    }

    RegisterComponentTypes();
    // Placeholder images print their address only when a developer asks.
    const char* labels = std::getenv("GAME_PLACEHOLDER_ADDRESSES");
    // The variable counts as set unless it is empty or exactly "0"; the command-line option turns
    // the labels on whatever the variable says.
    engine::SpriteCatalog::ShowPlaceholderAddresses(options.placeholderAddresses ||
                                                    (labels && *labels && std::string(labels) != "0"));

    engine::PlatformServices& platform = engine::PlatformServices::Instance();
    platform.SetHeadless(settings.headless);
    if (!OpenSaveStore(platform, settings.savePath)) {
        // main returns at once on a non-zero result and does not reach ShutdownEngineServices, so
        // the platform services and the logger are taken down here, the logger last.
        engine::PlatformServices::ResetInstance();
        Quarn::QuarnLogging::Instance().Shutdown();
        return kExitSaveUnavailable;
    }
    engine::Log::Info("save database " + platform.store()->path());
    return 0;
}

void StartEngineOutput() {
    // A second call would add the scripted input systems and the quit listener again, and each tap
    // would be queued twice.
    if (g_outputStarted) return;
    g_outputStarted = true;
    // Asks App and not the settings, because only now is it settled whether this run has a window;
    // the platform services are told again for the same reason.
    const bool headless = engine::App::IsHeadless();
    engine::PlatformServices::Instance().SetHeadless(headless);
    engine::AudioSystem::Instance().InitDefault(headless);

    engine::RenderSystem& render = engine::RenderSystem::Instance();
    render.Install();
    if (!headless && engine::Window::sdlRenderer()) {
        render.AttachRenderer(engine::Window::sdlRenderer());  // the app clears and presents it
    } else if (render.AttachOffscreen(engine::Screen::width(), engine::Screen::height())) {
        // Nobody sees a headless frame: rasterise only the ones a screenshot is taken of.
        render.SetDrawOnDemand(true);
    } else {
        engine::Log::Warning("no offscreen drawing surface; headless frames are not drawn");
    }
    if (!g_options.screenshotFile.empty())
        render.ScheduleScreenshot(g_options.screenshotFile,
                                  ScreenshotFrameFor(g_options, engine::EngineSettings::Instance().frames));
    InstallScriptedTaps(g_options.taps);
    InstallScriptedDrags(g_options.drags);
    InstallScriptedKeys(g_options.keys);
    engine::Application::AddQuitListener(DetachOutput);
    // Clears any listener left from before, then sets one only for a headless run without a limit.
    // With a window the player can act on the error, and a limited run ends by itself.
    engine::RunStatus::SetStopListener(nullptr);
    if (headless && engine::EngineSettings::Instance().frames < 0)
        engine::RunStatus::SetStopListener([](const std::string&) { engine::Application::Quit(); });
}

int ShutdownEngineServices(int exitCode) {
    engine::RunStatus::SetStopListener(nullptr);
    if (engine::RunStatus::IsLoadingStopped()) {
        ReportError("the game's loading stopped: " + engine::RunStatus::StopReason());
        // An exit code already set is kept, so the first reason wins: if loading stopped and the
        // screenshot is missing too, both are reported but the result is 5, not 4.
        if (exitCode == 0) exitCode = kExitLoadingStopped;
    }
    if (!g_options.screenshotFile.empty()) {
        // Three outcomes: no value means the frame was never reached, "ok" means the file was
        // written, and other text is the reason it was not. This is a reference into the render
        // system, so it has to be read before ResetInstance below.
        const std::optional<std::string>& result = engine::RenderSystem::Instance().screenshotResult();
        if (!result) {
            ReportError("screenshot " + g_options.screenshotFile + " not written: the game stopped after " +
                        std::to_string(engine::App::framesRun()) + " frames, before frame " +
                        std::to_string(ScreenshotFrameFor(g_options, engine::EngineSettings::Instance().frames)));
            if (exitCode == 0) exitCode = kExitScreenshotFailed;
        } else if (*result != "ok") {
            ReportError("screenshot " + g_options.screenshotFile + " not written: " + *result);
            if (exitCode == 0) exitCode = kExitScreenshotFailed;
        }
    }
    DetachOutput();  // already done when App::Run ran; harmless again
    engine::RenderSystem::ResetInstance();
    engine::PlatformServices::ResetInstance();  // closes the save store
    // Last, so that what the shutdown logged is written too.
    Quarn::QuarnLogging::Instance().Shutdown();
    return exitCode;
}
