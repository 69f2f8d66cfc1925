// The engine services the game runs on, started and stopped in one place:
// the component types of every library, sound, drawing (window or offscreen),
// the save store, the threaded logger, and the --screenshot options.
//
// Order in main: parse the command line into EngineSettings (and the options
// below through ParseEngineOption), SetupEngineServices before App::Run,
// StartEngineOutput first thing in App::Run's start callback (the window is
// open or headless was chosen by then), ShutdownEngineServices after App::Run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Exit codes of the services (2 is a bad command line).
constexpr int kExitSaveUnavailable = 3;   // the save database cannot be opened
constexpr int kExitScreenshotFailed = 4;  // --screenshot was asked and not written
constexpr int kExitLoadingStopped = 5;    // the game's loading stopped on an error (a table, template or scene)

// A scripted tap (--tap X,Y@FRAME): the pointer goes down at screen pixel
// (x, y), counted from the top-left corner as in a screenshot, in frame
// `frame` and comes up there in the next frame.
struct ScriptedTap {
    float x = 0, y = 0;
    int64_t frame = 0;
};

// A scripted drag (--drag X1,Y1>X2,Y2@FRAME): the pointer goes down at
// (x1, y1) in `frame`, moves in kMoveFrames even steps to (x2, y2), holds
// there and comes up in frame + kUpAfter (pixels from the top-left corner).
// A quick drag (--drag X1,Y1>X2,Y2@FRAME~N) moves in N steps (0: none, the
// pointer comes up at the end point) and comes up N + 1 frames after the press.
struct ScriptedDrag {
    static constexpr int kMoveFrames = 6;
    static constexpr int kUpAfter = 10;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int64_t frame = 0;
    int moveFrames = kMoveFrames;
    int upAfter = kUpAfter;
};

// A scripted key press (--key NAME@FRAME): the key goes down in frame
// `frame` and comes up in the next one. Only "escape" (the back key) is named.
struct ScriptedKey {
    int key = 0;  // engine::KeyCode
    int64_t frame = 0;
};

struct AppSetupOptions {
    std::string screenshotFile;    // --screenshot FILE: empty for none
    int64_t screenshotFrame = -1;  // --screenshot-frame N: -1 is the last frame of --frames, else frame 60
    std::vector<ScriptedTap> taps;  // --tap X,Y@FRAME, repeatable
    std::vector<ScriptedDrag> drags;  // --drag X1,Y1>X2,Y2@FRAME, repeatable
    std::vector<ScriptedKey> keys;    // --key NAME@FRAME, repeatable
    bool placeholderAddresses = false;  // --placeholder-addresses (or $GAME_PLACEHOLDER_ADDRESSES=1): debug labels
};

// Reads "X,Y@FRAME" (pixels 0 or more, frame 1 or more); false when malformed.
bool ParseScriptedTap(const std::string& text, ScriptedTap& out);
// Reads "X1,Y1>X2,Y2@FRAME"; false when malformed.
bool ParseScriptedDrag(const std::string& text, ScriptedDrag& out);
// Reads "NAME@FRAME" (a key name the option knows, a frame 1 or more); false otherwise.
bool ParseScriptedKey(const std::string& text, ScriptedKey& out);

// The frame a screenshot is taken at: `screenshotFrame` when given, else the
// last of `frames` when that is limited, else 60.
int64_t ScreenshotFrameFor(const AppSetupOptions& options, int64_t frames);

// Reads argv[i] when it is one of the options above, moving i past its value,
// and returns true; `error` is set when its value is missing or bad. Returns
// false (nothing read) for any other argument.
bool ParseEngineOption(int argc, char** argv, int& i, AppSetupOptions& options, std::string& error);

// Before App::Run, with EngineSettings filled in (savePath, headless,
// frames): registers every library's component types and asset loaders,
// tells the platform services whether the run is headless, opens the save
// store at settings.savePath (empty: the user's default; a damaged file is
// moved aside and kept, a fresh store started; one held by another game or
// program, read-only or unwritable stops the start with kExitSaveUnavailable;
// an open store is held until the shutdown) and checks the screenshot options. Returns 0, or an exit code after writing the reason to
// stderr and the log.
int SetupEngineServices(const AppSetupOptions& options);

// First thing in App::Run's start callback: sound (silent when headless or
// without a sound device), the render system on the window's renderer or,
// headless, on an offscreen software surface of the logical size, and the
// scheduled screenshot. A headless run without a frame limit ends as soon as
// its loading stops on an error: nobody is there to retry. Sound and drawing
// are detached again when the app quits, before the window closes.
void StartEngineOutput();

// After App::Run: reports a loading that stopped and the screenshot's outcome,
// closes the save store and the platform services, drains and joins the
// threaded logger. Returns `exitCode`, else kExitLoadingStopped when the
// run ended with its loading stopped on an error, else kExitScreenshotFailed
// when an asked-for screenshot was not written (each reason goes to stderr
// and the log).
int ShutdownEngineServices(int exitCode);
