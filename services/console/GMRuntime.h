// The developer console (GMRuntime): an overlay for testers with a title row
// ("GM" shows or hides it, "Pause" toggles the console's pause), a frame-time
// label and the command panel of GMCommands.h. It sits on the child
// "UIDocument" of the persistent GameInstance object, where the gift-code
// page finds it. It opens on the editor, debug and test platforms, and on any
// other once the player has entered, on the gift-code page, the developer
// code that the console downloads from the channel's server
// ("ServerConfig/GM_CDKEY.txt"). Its key (F1 or `) shows and hides it where it
// may open; Left Ctrl + Space toggles its pause wherever it runs.
//
// The code file is fetched over https only, or read from a local file
// ("file://" below the application's data folder); its text is data only, a
// trailing newline is trimmed, and it is never logged. An empty downloaded
// code never matches. Every pause the console takes is its own: it releases
// only pauses it took, never another owner's. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "framework/ui/E_UIPageType.h"
#include "services/console/GMElements.h"

namespace Quarn::GM {

// What the console reaches outside the game's libraries, replaceable by tests.
struct GMNeighbours {
    // Language tips (UITipsModule.ShowDictTips by default).
    std::function<void(const std::string& key, float seconds)> showDictTips;
    // Opens a page with up to two int arguments (the page manager by default).
    std::function<void(E_UIPageType page, std::vector<int> args)> openPage;
    // BattleSys_Buff.AddGlobalBuff(id, layers) of the running battle; with no
    // battle the request is logged and dropped.
    std::function<void(const std::string& buffId, int layers)> addGlobalBuff;
    static GMNeighbours& Get();
    static void Reset();
};

class GMRuntime : public engine::Component {
public:
    static constexpr const char* ServerConfigPath = "GM_CDKEY.txt";
    static constexpr float REFRESH_RATE = 3.4028235e38f;
    static constexpr int kCodeTimeoutMs = 3000;
    // The longest code file read; anything longer is no code.
    static constexpr size_t kMaxCodeBytes = 4096;

    GMRuntime() = default;
    GMRuntime(const GMRuntime& o) : engine::Component(o) {}
    ~GMRuntime() override;

    // The console on the game instance, or null.
    static GMRuntime* Find();

    std::string GMCDKEY_URL;
    // Trusts a private certificate for the code request instead of the system's.
    std::string caFile;
    float lastTime = 0.0f;
    bool isInit = false;

    bool IsValid() const;
    // True when the downloaded code is not empty and equals `cdkey` exactly.
    bool CheckCDKEY(const std::string& cdkey) const;
    const std::string& GM_CDKEY() const { return gm_CDKEY; }
    void SetGM_CDKEY(const std::string& value);
    const std::string& RealGM_CDKEY() const { return realGM_CDKEY; }
    void SetRealGM_CDKEY(const std::string& value);
    bool IsShowHide() const { return isShowHide; }
    void SetIsShowHide(bool value);
    void Show();
    void Hide();

    void OnClickGMShowHide();
    void OnClickPauseBtn();
    // The pause key and the Pause button: releases the pauses the console
    // holds, or takes one when it holds none.
    void TogglePause();
    // "Game Pause" / "Game Play": one pause more, or one of the console's own less.
    void AddPause();
    void RemovePause();
    int HeldPauses() const { return m_heldPauses; }

    // Requests the code file now (nothing without an address).
    void RequestCode();
    // The text of a code file as the console keeps it: one trailing newline
    // ("\n" or "\r\n") trimmed.
    static std::string TrimCode(std::string text);
    // Where "file://" addresses point: the data folder + "/../" + the rest.
    static std::string LocalCodePath(const std::string& fileUrl);

    // The panel's two elements, refreshed every frame of the update.
    FpsLableElement fpsElement;  // the frame-time label
    GMElement gameElement;       // the command panel
    std::vector<std::string>& FieldValues(const std::string& command) { return gameElement.FieldValues(command); }
    bool GameRunning() const;
    // Shows a language tip (GMNeighbours).
    void Tip(const std::string& key, float seconds) const;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Tests: pretend the save module arrived / run LoadData now.
    void LoadData();

private:
    void ReleaseHeldPauses();

    std::string gm_CDKEY;
    std::string realGM_CDKEY;
    bool isShowHide = false;
    int m_heldPauses = 0;
    int m_requestId = 0;
};

}  // namespace Quarn::GM
