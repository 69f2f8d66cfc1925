/*
 * Drives the settings page from lookup to closing. OnAwake finds the widgets by child name, OnOpen
 * binds the buttons, takes the pause and fills in the page, and OnClose gives the pause back. The
 * switch handlers share one path: flip the flag in the setting record, tint the icon, save, then
 * report the new state. The record holds the truth, and the icons are redrawn from it at each
 * opening.
 */
#include "meta/settings/UISettingPage.h"

#include "battle/units/GamePlayDatabase.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "foundation/UIRectUtil.h"
#include "framework/core/World.h"
#include "framework/localisation/TextFormat.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIModule.h"
#include "meta/settings/SettingsNeighbours.h"
#include "player/save/SaveDataModule.h"
#include "framework/ui/PageLookup.h"

namespace {

using pagelookup::Bind;
using pagelookup::Find;
}  // namespace

bool SettingsGame::InBattle() {
    World* w = World::Current();
    GameModeBase<>* mode = w ? w->CurGameMode() : nullptr;
    return mode != nullptr && mode->GameModeType() == EGameModeType::GamePlay;
}

// Returns true just when a pause was taken, so a caller should pair ResumeBattle with a true
// result. InBattle has already checked that the world exists.
bool SettingsGame::PauseBattle() {
    if (!InBattle()) return false;
    World::Current()->SetIsPause(true);
    return true;
}

// Does not check the game mode, so keeping pauses and resumes balanced is up to the caller.
void SettingsGame::ResumeBattle() {
    if (World* w = World::Current()) w->SetIsPause(false);
}

void UISettingPage::ReadFields(engine::FieldReader& reader) {
    UIPageBase<>::ReadFields(reader);
    reader.Read("userUrl", userUrl);
    reader.Read("privacyUrl", privacyUrl);
}

// The copy constructor carries over just the two addresses, so a copied page starts with null
// widgets and finds its own here.
void UISettingPage::OnAwake() {
    engine::GameObject* root = gameObject();
    blankBtn = Find<UITweenButton>(root, "blankBtn");
    menuBtn = Find<UITweenButton>(root, "menuBtn");
    closeBtn = Find<UITweenButton>(root, "closeBtn");
    MusicBtn = Find<UITweenButton>(root, "MusicBtn");
    VoiceBtn = Find<UITweenButton>(root, "VoiceBtn");
    ShakeBtn = Find<UITweenButton>(root, "ShakeBtn");
    userBtn = Find<UITweenButton>(root, "userBtn");
    privacyBtn = Find<UITweenButton>(root, "privacyBtn");
    cdkeyBtn = Find<UITweenButton>(root, "cdkeyBtn");
    MusicImage = Find<engine::Image>(root, "MusicImage");
    VoiceImage = Find<engine::Image>(root, "VoiceImage");
    ShakeImage = Find<engine::Image>(root, "ShakeImage");
    textGUID = Find<engine::Text>(root, "textGUID");
    textVersion = Find<engine::Text>(root, "textVersion");
    // Cleared first so that a repeated call does not list the same group twice.
    gameplayState.clear();
    menuState.clear();
    if (auto* t = Find<engine::Transform>(root, "gameplayState")) gameplayState.push_back(t->gameObject());
    if (auto* t = Find<engine::Transform>(root, "menuState")) menuState.push_back(t->gameObject());
}

void UISettingPage::OnOpen() {
    Bind(blankBtn, [this] { CloseSelf(); });
    Bind(closeBtn, [this] { CloseSelf(); });
    Bind(menuBtn, [this] { OnMenuBtn(); });
    Bind(userBtn, [this] { OpenDocument(userUrl, "Setting_User", kUserDocKey); });
    Bind(privacyBtn, [this] { OpenDocument(privacyUrl, "Setting_Privacy", kPrivacyDocKey); });
    Bind(MusicBtn, [this] { OnMusicBtn(); });
    Bind(VoiceBtn, [this] { OnVoiceBtn(); });
    Bind(ShakeBtn, [this] { OnShakeBtn(); });
    Bind(cdkeyBtn, [this] { OnCdkeyBtn(); });

    // The flag keeps a second OnOpen without an OnClose between them from pausing the world twice.
    // It is set just when a world was there to pause.
    if (!m_pausing)
        if (World* w = World::Current()) {
            w->SetIsPause(true);
            m_pausing = true;
        }

    const bool battle = SettingsGame::InBattle();
    // The two groups get opposite states, so the battle group and the menu group are not shown
    // together.
    for (engine::GameObject* go : gameplayState)
        if (go) go->SetActive(battle);
    for (engine::GameObject* go : menuState)
        if (go) go->SetActive(!battle);

    RefreshImages();

    if (const ChannelSaveData* channel = SaveDataModule::ChannelSave(); channel && !channel->guid.empty() && textGUID) {
        // The last ten characters (a shorter guid whole) directly followed by the user group.
        const std::string& g = channel->guid;
        // For example, the 12-character guid "abcdefghijkl" is cut at position 2 to "cdefghijkl";
        // with user group "B" the label reads "cdefghijklB". The size test also keeps the unsigned
        // subtraction from wrapping on a short guid.
        std::string tail = g.size() > 10 ? g.substr(g.size() - 10) : g;
        textGUID->SetText(FormatText("{0}{1}", {tail, channel->userGroup()}));
    }
    if (textVersion) textVersion->SetText("v" + Quarn::Channel::ChannelConfig::Instance()->VersionString());
}

void UISettingPage::OnClose() {
    if (m_pausing) {
        // Cleared before resuming, so a second OnClose does not release a pause this page no
        // longer holds.
        m_pausing = false;
        if (World* w = World::Current()) w->SetIsPause(false);
    }
}

void UISettingPage::RefreshImages() {
    const SettingSaveData* s = SaveDataModule::SettingSave();
    if (s == nullptr) return;
    // The flag is negated because gray means off. The handlers below follow the same rule.
    UIUtil::SetGrayColor(!s->enableMusic, MusicImage);
    UIUtil::SetGrayColor(!s->enableSound, VoiceImage);
    UIUtil::SetGrayColor(!s->enableVibrate, ShakeImage);
}

void UISettingPage::OnMusicBtn() {
    SettingSaveData* s = SaveDataModule::SettingSave();
    if (s == nullptr) return;
    // Flipped before the tint, the save and the event, which all use the new value. Without a
    // record the press does nothing.
    s->enableMusic = !s->enableMusic;
    UIUtil::SetGrayColor(!s->enableMusic, MusicImage);
    s->SaveData();  // applies the switch and writes the record at once
    SettingsNeighbours::Get().sendSwitchEvent("Music_Switch", s->enableMusic);
}

void UISettingPage::OnVoiceBtn() {
    SettingSaveData* s = SaveDataModule::SettingSave();
    if (s == nullptr) return;
    s->enableSound = !s->enableSound;
    UIUtil::SetGrayColor(!s->enableSound, VoiceImage);
    s->SaveData();
    SettingsNeighbours::Get().sendSwitchEvent("Sound_Switch", s->enableSound);
}

void UISettingPage::OnShakeBtn() {
    SettingSaveData* s = SaveDataModule::SettingSave();
    if (s == nullptr) return;
    s->enableVibrate = !s->enableVibrate;
    UIUtil::SetGrayColor(!s->enableVibrate, ShakeImage);
    s->SaveData();
    SettingsNeighbours::Get().sendSwitchEvent("Vibrate_Switch", s->enableVibrate);
}

void UISettingPage::OnMenuBtn() {
    // Nothing after this call uses a member of the page, so the rest does not depend on the page
    // still being there.
    CloseSelf();
    GamePlayDatabase& db = GamePlayDatabase::Instance();
    // The exit flag is set, and the pass id and wave are read, before the change to the main menu
    // is requested. Forget means this handler does not wait for that change to finish.
    db.SetIsExitGame(true);
    SettingsNeighbours::Get().sendPassExit(db.PassID(), db.WaveIndex());
    if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
}

void UISettingPage::OpenDocument(const std::string& url, const char* titleKey, const char* textKey) {
    // A non-empty address ends the method here, so the dialog is the fallback and the two are not
    // shown together.
    if (!url.empty()) {
        SettingsNeighbours::Get().openUrl(url);
        return;
    }
    UICommonConfirmPageInitParam p;
    p.title = LanguageUtil::GetText(titleKey);
    p.text = LanguageUtil::GetText(textKey);
    // The dialog just shows text, so confirming it has nothing further to do.
    p.onConfirm = [] {};
    if (UIModule* ui = UIModule::Instance())
        ui->OpenPage<UICommonConfirmPageInitParam>(E_UIPageType::UI_CommonConfirmPage, true, p).Forget();
}

void UISettingPage::OnCdkeyBtn() {
    // The gift-code page is requested before this one closes, and this one closes even when there
    // is no UI module.
    if (UIModule* ui = UIModule::Instance()) ui->OpenPage<std::string>(E_UIPageType::UI_CdkeyPage, true, std::string()).Forget();
    CloseSelf();
}
