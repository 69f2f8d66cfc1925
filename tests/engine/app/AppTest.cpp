// The frame driver: headless stepping, frame limits, quit, and (with a display)
// the window's Escape and pointer input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/Window.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Tests the frame driver by running short programs and checking how many frames ran, what
// components saw and what was left afterwards. Objects are created directly or in the start
// callback passed to App::Run, and results are read from the static App, Time and Window state
// once the run returns. Because that state is shared by the whole process, the fixture resets the
// engine before and after each test. The last test drives a real window with synthetic SDL events
// and is skipped where none can be opened.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override { ResetForTests(); }
    void TearDown() override { ResetForTests(); }
};

struct Counter : Component {
    int updates = 0;
    bool quitSeen = false;
    void Update() override { ++updates; }
    void OnApplicationQuit() override { quitSeen = true; }
};

TEST_F(AppTest, HeadlessDriverStepsFixedDeltas) {
    HeadlessDriver driver(0.25f);
    auto* c = GameObject::Create("C")->AddComponent<Counter>();
    driver.Step(3);
    EXPECT_EQ(c->updates, 3);
    EXPECT_EQ(driver.framesRun(), 3);
    EXPECT_FLOAT_EQ(Time::time(), 0.75f);
    // One second at 0.25 s per step is 4 more frames, so 3 + 4 = 7 frames and 7 * 0.25 = 1.75 s in
    // total. The realtime clock is expected to follow the stepped time too, not the wall clock.
    driver.StepSeconds(1.0f);
    EXPECT_EQ(driver.framesRun(), 7);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.75f);
}

TEST_F(AppTest, RunHeadlessStopsAtTheFrameLimitAndTearsDown) {
    AppOptions o;
    o.headless = true;
    o.frames = 30;
    // A weak reference can be tested after the run has destroyed the component, where a raw
    // pointer would dangle.
    WeakRef<Counter> counter;
    bool started = false;
    int code = App::Run(o, [&] {
        started = true;
        counter = GameObject::Create("C")->AddComponent<Counter>();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(started);
    EXPECT_EQ(App::framesRun(), 30);
    EXPECT_EQ(Time::frameCount(), 30);
    EXPECT_TRUE(App::IsHeadless());
    EXPECT_FALSE(counter);  // every object is destroyed at the end
    EXPECT_EQ(GameObject::liveCount(), 0u);
    EXPECT_EQ(Window::sdlWindow(), nullptr);
}

TEST_F(AppTest, QuitEndsTheRunAfterTheFrameAndNotifiesComponents) {
    AppOptions o;
    o.headless = true;
    bool quitSeen = false;
    struct Quitter : Component {
        // Points at a local of the test and is dereferenced unchecked on quit, so it must be
        // assigned as soon as the component is added.
        bool* seen = nullptr;
        void Update() override {
            if (Time::frameCount() == 5) Application::Quit();
        }
        void OnApplicationQuit() override { *seen = true; }
    };
    App::Run(o, [&] { GameObject::Create("Q")->AddComponent<Quitter>()->seen = &quitSeen; });
    // Quit is called during the fifth update, and that frame still counts, so the run ends at 5
    // rather than 4.
    EXPECT_EQ(App::framesRun(), 5);
    EXPECT_TRUE(quitSeen);
}

TEST_F(AppTest, EscapeQuitsAfterItsFrameUnlessSomethingInTheFrameTookIt) {
    struct Taker : Component {
        bool take = false;
        void Update() override {
            if (take) Input::UseKeyDown(KeyCode::Escape);
        }
    };
    AppOptions o;
    o.headless = true;
    o.frames = 10;
    for (bool take : {false, true}) {
        // The fixture resets only once per test, so each pass needs its own reset to start from
        // fresh input and time.
        ResetForTests();
        App::Run(o, [&] {
            GameObject::Create("T")->AddComponent<Taker>()->take = take;
            // Queued before the first frame, so the key press arrives in frame 1: left free it
            // ends the run there, while taken it lets the run reach its limit of 10.
            Input::QueueKey(KeyCode::Escape, true);
        });
        EXPECT_EQ(App::framesRun(), take ? 10 : 1) << (take ? "taken" : "free");
    }
}

TEST_F(AppTest, AnEscapeHandlerDecidesWhatAFreeEscapeDoes) {
    int handled = 0;
    App::SetEscapeHandler([&] { ++handled; });
    AppOptions o;
    o.headless = true;
    o.frames = 10;
    App::Run(o, [] { Input::QueueKey(KeyCode::Escape, true); });
    // The handler holds a reference to the local counter, so it is removed before that counter
    // goes out of scope.
    App::SetEscapeHandler({});
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(App::framesRun(), 10) << "the handler, not the driver, decides whether to quit";
}

// Runs `body` with the display variables unset, restoring them afterwards.
template <class F>
void WithoutDisplay(F body) {
    // Values are copied into strings because the pointer from getenv may not survive unsetenv. The
    // names are literals and can stay as pointers.
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        if (const char* v = std::getenv(name)) saved.push_back({name, v});
        ::unsetenv(name);
    }
    body();
    // A variable that was unset at the start was never saved, so it stays unset.
    for (const auto& [name, value] : saved) ::setenv(name, value.c_str(), 1);
}

TEST_F(AppTest, WithoutADisplayARunThatNeedsItsWindowStopsBeforeStarting) {
    WithoutDisplay([] {
        EXPECT_FALSE(App::HasDisplay());
        AppOptions o;
        o.windowOrStop = true;
        bool started = false;
        testing::internal::CaptureStderr();
        EXPECT_EQ(App::Run(o, [&] { started = true; }), kNoWindowExitCode);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(started);
        EXPECT_EQ(App::framesRun(), 0);
        EXPECT_NE(err.find("--headless --frames N"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
        // Asked to be headless, the same run plays as before.
        o.headless = true;
        // The same options are reused with windowOrStop still true, which shows that headless
        // takes precedence. The flag started is still false here, so only this second run can set
        // it.
        o.frames = 3;
        EXPECT_EQ(App::Run(o, [&] { started = true; }), 0);
        EXPECT_TRUE(started);
        EXPECT_EQ(App::framesRun(), 3);
    });
}

bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as no display.
    return d && *d;
}

TEST_F(AppTest, WindowTurnsMouseIntoPointersAndEscapeQuits) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    AppOptions o;
    o.frames = 120;  // safety net: Escape should end it long before
    std::vector<PointerEvent> seen;
    bool windowOpen = false;
    std::vector<bool> textInput;  // the platform's text input at frames 1 and 3
    // Runs once per frame in the input phase. It first records what the engine delivered, then
    // pushes raw SDL events for a later pump to translate: press in frame 2, release in frame 3,
    // Escape in frame 5.
    Engine::SystemId id = Engine::AddSystem(FramePhase::Input, "test.input", [&] {
        for (const PointerEvent& e : Input::pointerEvents()) seen.push_back(e);
        windowOpen = windowOpen || Window::sdlWindow() != nullptr;
        // Sampled on either side of the request made in frame 2, so the expected pair is false,
        // then true.
        if (Time::frameCount() == 1 || Time::frameCount() == 3) textInput.push_back(SDL_IsTextInputActive() == SDL_TRUE);
        if (Time::frameCount() == 2) Input::SetTextInputActive(true);  // as a focused field does
        SDL_Event ev{};
        if (Time::frameCount() == 2) {
            ev.type = SDL_MOUSEBUTTONDOWN;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = SDL_PRESSED;
            ev.button.x = 100;
            ev.button.y = 900;
            ev.button.windowID = SDL_GetWindowID(Window::sdlWindow());
            SDL_PushEvent(&ev);
        } else if (Time::frameCount() == 3) {
            ev.type = SDL_MOUSEBUTTONUP;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = SDL_RELEASED;
            ev.button.x = 100;
            ev.button.y = 900;
            ev.button.windowID = SDL_GetWindowID(Window::sdlWindow());
            SDL_PushEvent(&ev);
        } else if (Time::frameCount() == 5) {
            // Sent two frames after the release, so both pointer events have been recorded before
            // the run ends.
            ev.type = SDL_KEYDOWN;
            ev.key.keysym.sym = SDLK_ESCAPE;
            ev.key.state = SDL_PRESSED;
            SDL_PushEvent(&ev);
        }
    });
    EXPECT_EQ(App::Run(o), 0);
    // The system captures this test's locals by reference and must be gone before they are.
    Engine::RemoveSystem(id);
    // A display variable may be set and the window still fail to open, in which case the run went
    // headless and the window checks below cannot hold.
    if (App::IsHeadless()) GTEST_SKIP() << "the display could not open a window";
    EXPECT_TRUE(windowOpen);
    EXPECT_LT(App::framesRun(), 10);
    // Asserted rather than expected, since the lines below index both elements.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].pointerId, -1);
    EXPECT_EQ(seen[0].phase, PointerPhase::Down);
    EXPECT_EQ(seen[1].phase, PointerPhase::Up);
    EXPECT_FLOAT_EQ(seen[0].position.y, 60.0f);  // 960 - 900: origin bottom-left
    EXPECT_EQ(textInput, (std::vector<bool>{false, true}));
}

}  // namespace
