// The frame driver: SDL2 window with pointer input, or headless.
#include "engine/app/App.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "engine/app/Window.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Opens an SDL window, or goes on without one, and repeats frames until something asks it to stop.
// A windowed frame turns queued SDL events into engine input and notifications, ticks the engine,
// applies the Escape rule, presents the picture and may wait out the rest of the frame time; a
// headless frame only ticks and applies the Escape rule. Run sets the shared state below, and the
// App and Window accessors read it. Shutdown has a fixed order: quit notification, object
// destruction, then the window.
SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
// Starts true, so a query before the first Run answers headless. It is not reset when a run ends
// and keeps that run's answer.
bool g_headless = true;
bool g_running = false;
int64_t g_frames = 0;
std::atomic<bool> g_signalled{false};

// A signal can interrupt the engine anywhere, so the handler only stores a flag. Run's loop tests
// it between frames and leaves by the normal shutdown path.
void OnSignal(int) { g_signalled = true; }

// Stays installed when a run ends, so whatever the handler captures must live as long as it is
// installed.
std::function<void()> g_escapeHandler;

// A variable that is set but empty counts as unset. When this returns false, Run goes headless
// without touching SDL video.
bool DisplayNamed() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return true;  // the user chose a driver (offscreen, kmsdrm, ...)
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// A failure after SDL_Init undoes what was opened before it and leaves g_window and g_renderer
// null, so Run can carry on headless.
bool OpenWindow(const AppOptions& o) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Asks for linear filtering of scaled textures. SDL reads the hint when a texture is created,
    // so it has to be set before drawing code makes one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Warning(std::string("No window (SDL video: ") + SDL_GetError() + ")");
        return false;
    }
    g_window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.logicalWidth,
                                o.logicalHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!g_window) {
        Log::Warning(std::string("No window (") + SDL_GetError() + ")");
        SDL_Quit();
        return false;
    }
    g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
    // Without a usable accelerated driver the window still opens, drawn by the CPU.
    if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
    if (!g_renderer) {
        Log::Warning(std::string("No renderer (") + SDL_GetError() + ")");
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_RenderSetLogicalSize(g_renderer, o.logicalWidth, o.logicalHeight);
    // With the default 540 by 960 the window cannot shrink below 135 by 240.
    SDL_SetWindowMinimumSize(g_window, o.logicalWidth / 4, o.logicalHeight / 4);
    return true;
}

// The renderer goes before the window it draws into. Nulling both pointers makes Window::isOpen
// false and the pixel sizes 0 again.
void CloseWindow() {
    if (g_renderer) SDL_DestroyRenderer(g_renderer);
    if (g_window) SDL_DestroyWindow(g_window);
    g_renderer = nullptr;
    g_window = nullptr;
    SDL_Quit();
}

// Window points to logical pixels, origin bottom-left.
Vector2 ToLogical(float windowX, float windowY) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(g_window, &ww, &wh);
    float lw = static_cast<float>(Screen::width()), lh = static_cast<float>(Screen::height());
    // The smaller ratio keeps the whole picture visible, and the other axis gets equal bars on
    // both sides. For a 1080 by 1080 window and 540 by 960 logical pixels, scale is min(2, 1.125)
    // = 1.125 and offX is (1080 - 607.5) / 2 = 236.25, so window point (540, 540) becomes (270,
    // 480).
    float scale = std::min(ww / lw, wh / lh);
    // A window size of 0 would otherwise lead to a division by zero below.
    if (scale <= 0.0f) scale = 1.0f;
    float offX = (ww - lw * scale) * 0.5f, offY = (wh - lh * scale) * 0.5f;
    float x = (windowX - offX) / scale, y = (windowY - offY) / scale;
    return {x, lh - y};
}

// Mouse ids are negative and finger ids start at 0, so the two cannot collide as pointers. The
// result 0 means a button that is not handled, and PumpEvents drops it.
int MouseId(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return -1;
        case SDL_BUTTON_RIGHT: return -2;
        case SDL_BUTTON_MIDDLE: return -3;
        default: return 0;
    }
}

// Keys outside this list give None and are not queued as keys; typed characters arrive separately
// as SDL_TEXTINPUT.
KeyCode MapKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_F1: return KeyCode::F1;
        case SDLK_BACKQUOTE: return KeyCode::BackQuote;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        default: return KeyCode::None;
    }
}

// Gives SDL's arbitrary finger ids small pointer ids that stay the same from touch to lift.
struct Fingers {
    std::map<SDL_FingerID, int> ids;
    // A known finger keeps its id; a new one gets the lowest free number. With 0 and 1 down,
    // lifting 0 and touching again gives 0, not 2.
    int Acquire(SDL_FingerID f) {
        auto it = ids.find(f);
        if (it != ids.end()) return it->second;
        int id = 0;
        for (bool taken = true; taken; ++id) {
            taken = false;
            for (auto& [k, v] : ids) taken = taken || v == id;
            if (!taken) break;
        }
        ids[f] = id;
        return id;
    }
    // A finger that was not seen going down gets an id just for this call, so its Up event can
    // still be queued.
    int Release(SDL_FingerID f) {
        int id = Acquire(f);
        ids.erase(f);
        return id;
    }
};

// Empties SDL's queue before the tick, so the coming frame works with the input that has arrived
// so far. Run owns the finger table because touches last over many frames.
void PumpEvents(Fingers& fingers) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                Application::Quit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeats pass as repeats: a held Backspace keeps deleting in a text field,
                // while GetKeyDown still sees one press. Escape quits after the frame (below).
                KeyCode k = MapKey(e.key.keysym.sym);
                if (k != KeyCode::None) Input::QueueKey(k, e.type == SDL_KEYDOWN, e.key.repeat != 0);
                break;
            }
            case SDL_TEXTINPUT:
                Input::QueueText(e.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Mouse events that SDL makes from touches are dropped, since the finger events
                // already report them.
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                int id = MouseId(e.button.button);
                if (id == 0) break;
                // With a logical size set, SDL reports mouse positions in logical pixels.
                Vector2 p{static_cast<float>(e.button.x), static_cast<float>(Screen::height() - e.button.y)};
                Input::QueuePointer(id, e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up, p);
                break;
            }
            case SDL_MOUSEMOTION: {
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Vector2 p{static_cast<float>(e.motion.x), static_cast<float>(Screen::height() - e.motion.y)};
                // Buttons are separate pointers, so one motion sends a Move for each of the three
                // that is held.
                for (uint32_t b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE})
                    if (e.motion.state & SDL_BUTTON(b)) Input::QueuePointer(MouseId(static_cast<uint8_t>(b)), PointerPhase::Move, p);
                if (!(e.motion.state & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK)))
                    Input::QueuePointer(-1, PointerPhase::Move, p);  // hover
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int ww = 0, wh = 0;
                SDL_GetWindowSize(g_window, &ww, &wh);
                Vector2 p = ToLogical(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
                if (e.type == SDL_FINGERDOWN) Input::QueuePointer(fingers.Acquire(e.tfinger.fingerId), PointerPhase::Down, p);
                else if (e.type == SDL_FINGERMOTION) Input::QueuePointer(fingers.Acquire(e.tfinger.fingerId), PointerPhase::Move, p);
                else Input::QueuePointer(fingers.Release(e.tfinger.fingerId), PointerPhase::Up, p);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: Application::NotifyFocus(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        Application::NotifyFocus(false);
                        // The release of a held button or finger may go to another window, which
                        // would leave the pointer stuck down.
                        Input::CancelAllPointers();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED: Application::NotifyPause(true); break;
                    case SDL_WINDOWEVENT_RESTORED: Application::NotifyPause(false); break;
                    case SDL_WINDOWEVENT_CLOSE: Application::Quit(); break;
                    default: break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND: Application::NotifyPause(true); break;
            case SDL_APP_DIDENTERFOREGROUND: Application::NotifyPause(false); break;
            default: break;
        }
    }
}


// The platform's text input (IME, on-screen keyboard) is on only while a field wants text.
void SyncTextInput() {
    bool want = Input::textInputActive();
    // SDL is called only when the wanted state differs from the current one, so this can run in
    // each frame.
    if (want == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
}

// The quit notification goes first, while the objects still exist and can react to it, for example
// by saving.
void Teardown() {
    Application::NotifyQuit();
    RoutineRunner::ResetForTests();
    TaskScheduler::ResetForTests();
    ObjectRegistry::DestroyAll();
}
}  // namespace

SDL_Window* Window::sdlWindow() { return g_window; }
SDL_Renderer* Window::sdlRenderer() { return g_renderer; }
// Counts real pixels of the renderer's output, which on a high-DPI display can exceed the window
// size in points.
int Window::pixelWidth() {
    int w = 0, h = 0;
    if (g_renderer) SDL_GetRendererOutputSize(g_renderer, &w, &h);
    return w;
}
int Window::pixelHeight() {
    int w = 0, h = 0;
    if (g_renderer) SDL_GetRendererOutputSize(g_renderer, &w, &h);
    return h;
}

bool App::IsHeadless() { return g_headless; }
bool App::HasDisplay() { return DisplayNamed(); }

const char* App::NoWindowMessage() {
    return "gear_defence: no display to open a window on; to run without one, use --headless --frames N";
}

void App::SetEscapeHandler(std::function<void()> handler) { g_escapeHandler = std::move(handler); }

// Escape goes to the handler (or quits) unless something in the frame took
// the press (a focused text field).
void App::HandleEscape() {
    if (!Input::GetKeyDown(KeyCode::Escape)) return;
    // Marks the press as taken before acting on it, so that other code asking for a free press
    // does not handle it again.
    Input::UseKeyDown(KeyCode::Escape);
    if (g_escapeHandler) g_escapeHandler();
    else Application::Quit();
}
bool App::IsRunning() { return g_running; }
// Keeps the last run's total until the next Run sets it to zero.
int64_t App::framesRun() { return g_frames; }

int App::Run(const AppOptions& options, const std::function<void()>& onStarted) {
    if (g_running) {
        Log::Error("App::Run is already running");
        return 1;
    }
    g_running = true;
    g_frames = 0;
    g_signalled = false;
    auto oldInt = std::signal(SIGINT, OnSignal);
    auto oldTerm = std::signal(SIGTERM, OnSignal);
    // A closed terminal (or a session's end) quits as cleanly as Ctrl+C: the
    // quit save still runs.
    auto oldHup = std::signal(SIGHUP, OnSignal);
    Scheduler::MarkMainThread();
    Screen::SetSize(options.logicalWidth, options.logicalHeight);
    // Evaluated left to right: OpenWindow is tried only when headless was not asked for and a
    // display is named.
    g_headless = options.headless || !DisplayNamed() || !OpenWindow(options);
    if (g_headless && !options.headless && options.windowOrStop) {
        std::fprintf(stderr, "%s\n", NoWindowMessage());
        std::signal(SIGINT, oldInt);
        std::signal(SIGTERM, oldTerm);
        g_running = false;
        return kNoWindowExitCode;
    }
    // 0 stands for no system, so a headless run has nothing to remove at the end.
    Engine::SystemId clear = 0;
    if (!g_headless) {
        SyncTextInput();  // SDL starts with text input on; it stays off until a field is focused
        clear = Engine::AddSystem(FramePhase::Render, "app.clear", [] {
            SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
            SDL_RenderClear(g_renderer);
        }, -1000000);
    }
    Log::Info(std::string("Running ") + (g_headless ? "headless" : "in a window"));
    if (onStarted) onStarted();

    using Clock = std::chrono::steady_clock;
    // The clock starts after onStarted, so the time spent loading the first scene does not turn up
    // as a huge first delta.
    const auto start = Clock::now();
    auto last = start;
    auto lastShown = start;
    Fingers fingers;
    int vsync = -1;
    // A negative limit means no limit, and 0 runs no frame. A quit requested in onStarted also
    // ends the run before its first frame.
    while (!Application::isQuitRequested() && !g_signalled && (options.frames < 0 || g_frames < options.frames)) {
        if (g_headless) {
            Engine::Tick(options.headlessDelta);
            HandleEscape();
        } else {
            PumpEvents(fingers);
            // A quit found among the events skips the tick, and the unfinished frame is not
            // counted.
            if (Application::isQuitRequested()) break;
            auto now = Clock::now();
            float delta = std::chrono::duration<float>(now - last).count();
            last = now;
            bool shown = true;
            if (options.fixedStep) {
                // The first frame is shown, then one whenever 100 ms have passed since the last
                // shown one. With frames of 2 ms that is about one in fifty.
                shown = g_frames == 0 || now - lastShown >= std::chrono::milliseconds(100);
                if (shown) lastShown = now;
                // Has to come before Tick, because the drawing it controls happens in the Render
                // phase inside Tick.
                if (options.onFramePacing) options.onFramePacing(shown);
                Engine::Tick(options.headlessDelta);
            } else {
                Engine::Tick(delta, std::chrono::duration<double>(now - start).count());
            }
            HandleEscape();
            SyncTextInput();
            // Starting from -1 makes the first frame apply the setting; after that only a change
            // reaches SDL.
            if (Application::vSyncCount() != vsync) {
                vsync = Application::vSyncCount();
                SDL_RenderSetVSync(g_renderer, vsync > 0 ? 1 : 0);
            }
            if (shown) SDL_RenderPresent(g_renderer);
            int fps = Application::targetFrameRate();
            if (fps > 0 && vsync == 0 && !options.fixedStep) {
                // The deadline counts from the start of the frame, so work already done shortens
                // the wait. At 60 fps a frame lasts about 16.7 ms; after 5 ms of work the thread
                // sleeps about 10.7 ms and yields through the last one.
                auto frameEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
                auto left = frameEnd - Clock::now();
                // A sleep can overrun, so it stops 1 ms early and the loop below meets the
                // deadline more exactly.
                if (left > std::chrono::milliseconds(1)) std::this_thread::sleep_for(left - std::chrono::milliseconds(1));
                while (Clock::now() < frameEnd) std::this_thread::yield();
            }
        }
        ++g_frames;
    }
    // Objects are destroyed while the renderer is still open, and the clear system is removed
    // before the renderer it draws with goes away.
    Teardown();
    if (clear) Engine::RemoveSystem(clear);
    if (!g_headless) CloseWindow();
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::signal(SIGHUP, oldHup);
    g_running = false;
    return 0;
}

// Counts its own frames and time, apart from App::framesRun. It does not apply the Escape rule; a
// caller that wants it calls App::HandleEscape.
void HeadlessDriver::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        m_realtime += m_delta;
        Engine::Tick(m_delta);
        ++m_frames;
    }
}

void HeadlessDriver::StepSeconds(float seconds) {
    // A delta of zero or less would never reach the requested time, so no frame is run.
    if (m_delta <= 0.0f) return;
    // Rounds up to whole frames, with a small tolerance so that a rounding error does not add one.
    // With a delta of 0.25, 1 second gives ceil(3.9999) = 4 frames and 1.1 seconds gives 5. A
    // negative time gives none.
    int n = static_cast<int>(std::ceil(seconds / m_delta - 1e-4f));
    Step(n < 0 ? 0 : n);
}

}  // namespace engine
