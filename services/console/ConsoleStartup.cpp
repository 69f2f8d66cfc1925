/*
 * Hooks the developer console into the running game. Install adds a per-frame system that creates
 * the console once a game instance exists, binds the gift-code callbacks, and can add the ImGui
 * window. The callbacks and the window look the console up on each call, so they can be installed
 * before it exists.
 */
#include "services/console/ConsoleStartup.h"

#include <cstdlib>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/imgui/ImGuiLayer.h"
#include "framework/core/GameInstance.h"
#include "player/progression/CdkeyRedeem.h"
#include "services/console/GMCommands.h"
#include "services/console/GMPanel.h"
#include "services/console/GMRuntime.h"

namespace Quarn::GM::ConsoleStartup {
namespace {
// Handles from the engine and the ImGui layer; 0 means not installed, which keeps a repeated
// Install from adding a second system or window.
int g_attachSystem = 0;
int g_window = 0;

// GAME_CONSOLE=open shows the console as soon as it may open (screenshots
// and scripted runs have no key to press).
bool OpenAtStart() {
    const char* v = std::getenv("GAME_CONSOLE");
    return v != nullptr && std::string(v) == "open";
}

// Runs each frame, so it must do nothing while the game instance is missing or a console already
// exists.
void AttachToGameInstance() {
    GameInstance* gi = GameInstance::Instance();
    if (gi == nullptr || GMRuntime::Find() != nullptr) return;
    engine::GameObject* doc = engine::GameObject::Create("UIDocument", gi->gameObject()->transform());
    doc->AddComponent<GMRuntime>();
}
}  // namespace

void RegisterComponents() { engine::RegisterComponentType<GMRuntime>("GMRuntime"); }

void Install(bool drawPanel) {
    RegisterComponents();
    if (g_attachSystem == 0) {
        g_attachSystem = engine::Engine::AddSystem(engine::FramePhase::Input, "GMRuntimeAttach", [] {
            AttachToGameInstance();
            // Set only after the console was really shown, so the attempt repeats each frame until
            // the console is initialised and valid.
            static bool opened = false;
            if (!opened && OpenAtStart()) {
                GMRuntime* gm = GMRuntime::Find();
                if (gm != nullptr && gm->isInit && gm->IsValid()) {
                    gm->SetIsShowHide(true);
                    opened = true;
                }
            }
        }, -1000);
    }
    CdkeyNeighbours& cdkey = CdkeyNeighbours::Get();
    cdkey.checkConsoleCode = [](const std::string& code) {
        GMRuntime* gm = GMRuntime::Find();
        return gm != nullptr && gm->CheckCDKEY(code);
    };
    cdkey.setConsoleCode = [](const std::string& code) {
        if (GMRuntime* gm = GMRuntime::Find()) gm->SetGM_CDKEY(code);
    };
    if (drawPanel) {
        // Uninstall doesn't remove the quit listener, so this flag outlives it and a later Install
        // adds no second one.
        static bool quitHooked = false;
        if (!quitHooked) {
            quitHooked = true;
            engine::Application::AddQuitListener([] { engine::ImGuiLayer::Shutdown(); });
        }
        engine::ImGuiLayer& layer = engine::ImGuiLayer::Instance();
        layer.Install(GMGlyphText());
        if (g_window == 0)
            g_window = layer.AddWindow([] {
                if (GMRuntime* gm = GMRuntime::Find()) DrawGMPanel(*gm);
            });
    }
}

// Clearing both handles lets a later Install register the system and the window again.
void Uninstall() {
    if (g_attachSystem) engine::Engine::RemoveSystem(g_attachSystem);
    g_attachSystem = 0;
    g_window = 0;
    engine::ImGuiLayer::Shutdown();
    CdkeyNeighbours::Get().checkConsoleCode = nullptr;
    CdkeyNeighbours::Get().setConsoleCode = nullptr;
}

}  // namespace Quarn::GM::ConsoleStartup
