// The settings page (UI_SettingPage, 103): music, sound and vibration
// switches, the player's short id and the game's version, the user agreement
// and privacy policy, the gift-code page and, in a battle, the way back to the
// main menu. While open it holds one pause of the world. Every switch is
// applied to the sound module and written to "SettingData" at once.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"

// The battle as the settings page sees it, through the world's game mode.
struct SettingsGame {
    // The current game mode is the battle.
    static bool InBattle();
    // One more pause of the world when a battle runs; whether it paused.
    static bool PauseBattle();
    static void ResumeBattle();
};

class UISettingPage : public UIPageBase<> {
public:
    UISettingPage() = default;
    UISettingPage(const UISettingPage& o) : UIPageBase<>(o), userUrl(o.userUrl), privacyUrl(o.privacyUrl) {}

    UITweenButton* blankBtn = nullptr;
    UITweenButton* menuBtn = nullptr;
    UITweenButton* closeBtn = nullptr;
    UITweenButton* MusicBtn = nullptr;
    UITweenButton* VoiceBtn = nullptr;
    UITweenButton* ShakeBtn = nullptr;
    UITweenButton* userBtn = nullptr;
    UITweenButton* privacyBtn = nullptr;
    UITweenButton* cdkeyBtn = nullptr;
    // The addresses of the user agreement and the privacy policy (template
    // values). Empty, as in this build, the page shows the document itself:
    // the language key's text in the common dialog.
    std::string userUrl;
    std::string privacyUrl;
    static constexpr const char* kUserDocKey = "Doc_UserAgreement";
    static constexpr const char* kPrivacyDocKey = "Doc_Privacy";
    std::vector<engine::GameObject*> gameplayState;
    std::vector<engine::GameObject*> menuState;
    engine::Image* MusicImage = nullptr;
    engine::Image* VoiceImage = nullptr;
    engine::Image* ShakeImage = nullptr;
    engine::Text* textGUID = nullptr;
    engine::Text* textVersion = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_SettingPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;
    void ReadFields(engine::FieldReader& reader) override;

    void OnMusicBtn();
    void OnVoiceBtn();
    void OnShakeBtn();
    void OnMenuBtn();
    void OnCdkeyBtn();
    // The user agreement or privacy policy button: its address in the
    // platform's browser, or without one the document in the common dialog
    // (titled with `titleKey`, the button's own text).
    void OpenDocument(const std::string& url, const char* titleKey, const char* textKey);
    // Whether this page holds its pause of the world.
    bool HoldsPause() const { return m_pausing; }

private:
    void RefreshImages();
    bool m_pausing = false;
};
