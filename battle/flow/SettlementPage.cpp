/*
 * Builds the result page in code and plays its level-up animation. OnAwake creates the widgets and
 * keeps weak references to them; OnOpen fills in the texts and the starting level and experience.
 * From then on Update feeds Tick, which advances the level, its shown experience and its timer,
 * and Show turns these into the bar's width and the level text. The level to stop at is read from
 * the save on each tick, not passed to OnOpen.
 */
#include "battle/flow/SettlementPage.h"

#include <algorithm>

#include "battle/flow/UIBattleResultWidgets.h"
#include "config/records/PlayerLevelConfig.h"
#include "config/tables/Tables.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/AudioUtil.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/EGameModeType.h"
#include "framework/core/World.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIModule.h"
#include "player/save/GameSaveData.h"
#include "player/save/SaveDataModule.h"

using namespace engine;
namespace W = ResultWidgets;

namespace {
constexpr float kBarWidth = 600.0f;
constexpr float kBarHeight = 36.0f;

// Tick passes the level it is showing as the fallback, so without a save the animation has nothing
// to climb to and stands still.
int CurrentPlayerLevel(int fallback) {
    const GameSaveData* g = SaveDataModule::GameSave();
    return g ? g->playerLevel : fallback;
}
}  // namespace

// The cost of leaving a level sits in the next level's row: NeedExp(3) reads row 4. Show treats
// the 0 of a missing row as a full bar.
int SettlementPage::NeedExp(int level) {
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::PlayerLevelConfig* row = t ? t->TblPlayerLevel.GetOrDefault(level + 1) : nullptr;
    return row ? row->Exp : 0;
}

void SettlementPage::OnAwake() {
    GameObject* panel = W::Panel(gameObject(), {900, 900}, Color{0.08f, 0.10f, 0.14f, 0.96f});
    // The backdrops: a warm one for a win, a dark red one with its band for a defeat.
    GameObject* win = W::Rect("WinBackground", panel, {860, 860}, {0, 0})->gameObject();
    win->AddComponent<Image>()->SetColor(Color::FromBytes(36, 52, 40));
    GameObject* lose = W::Rect("DefeatBackground", panel, {860, 860}, {0, 0})->gameObject();
    lose->AddComponent<Image>()->SetColor(Color::FromBytes(60, 24, 28));
    W::Rect("DefeatBand", lose, {860, 150}, {0, 300})->gameObject()->AddComponent<Image>()->SetColor(
        Color::FromBytes(110, 30, 36));
    m_winBack = win;
    m_loseBack = lose;
    m_title = W::Label("Title", panel, {840, 140}, {0, 300}, 84, Color::FromBytes(255, 213, 74));
    m_coin = W::Label("Coin", panel, {700, 70}, {0, 150}, 44, Color::FromBytes(255, 213, 74));
    m_exp = W::Label("Exp", panel, {700, 70}, {0, 70}, 44, Color::FromBytes(140, 220, 255));
    m_levelText = W::Label("Level", panel, {300, 60}, {-kBarWidth * 0.5f + 60.0f, -20}, 40, Color::white());
    // The experience bar: a dark track and a fill that grows from its left edge.
    GameObject* track = W::Rect("ExpBar", panel, {kBarWidth, kBarHeight}, {0, -80})->gameObject();
    track->AddComponent<Image>()->SetColor(Color::FromBytes(30, 36, 44));
    engine::RectTransform* fill = W::Rect("Fill", track, {0, kBarHeight}, {-kBarWidth * 0.5f, 0});
    // With the pivot on its left edge the fill stays fixed at x -300, the track's left end, and
    // widens to the right only. The centred pivot that Rect sets would make it grow both ways.
    fill->SetPivot({0.0f, 0.5f});
    fill->gameObject()->AddComponent<Image>()->SetColor(Color::FromBytes(90, 200, 255));
    m_barFill = fill;
    W::ButtonWithKey("Replay", panel, {340, 110}, {-190, -300}, Color::FromBytes(58, 123, 213), "Battle_Replay",
                     [this] { OnReplayClick(); });
    W::ButtonWithKey("Menu", panel, {340, 110}, {190, -300}, Color::FromBytes(90, 96, 110), "Battle_Menu",
                     [this] { OnMenuClick(); });
}

void SettlementPage::OnOpen(bool isWin, int coin, int exp, int startLevel, int startExp) {
    m_win = isWin;
    // Level and experience are held to at least 1 and 0. The timer starts at zero, so a first
    // level that is already partly filled still takes the full kSecondsPerLevel.
    m_level = std::max(1, startLevel);
    m_shownExp = static_cast<float>(std::max(0, startExp));
    m_levelTime = 0.0f;
    if (Text* t = m_title.Get()) t->SetText(LanguageUtil::GetText(isWin ? "Battle_YouWin" : "Battle_YouLose"));
    if (GameObject* g = m_winBack.Get()) g->SetActive(isWin);
    if (GameObject* g = m_loseBack.Get()) g->SetActive(!isWin);
    if (Text* t = m_coin.Get()) t->SetText(LanguageUtil::GetText("Currency_Coin") + " +" + std::to_string(coin));
    if (Text* t = m_exp.Get()) t->SetText(LanguageUtil::GetText("Currency_Exp") + " +" + std::to_string(exp));
    AudioUtil::PlayOneShot(isWin ? kWinSound : kLoseSound, 0.15f);
    // Draws the starting state at once instead of leaving the old bar up until the first Update.
    Show();
}

// Unscaled time keeps the bar moving while the game's time scale is 0.
void SettlementPage::Update() { Tick(Time::unscaledDeltaTime()); }

void SettlementPage::Tick(float dt) {
    // Level by level up to the player's level now: each fills from where it
    // stood to full in kSecondsPerLevel, then the next starts empty.
    const int target = CurrentPlayerLevel(m_level);
    if (m_level < target && dt > 0.0f) {
        const float need = static_cast<float>(NeedExp(m_level));
        const float from = m_shownExp;
        const float rest = kSecondsPerLevel - m_levelTime;
        const float step = std::min(dt, rest);
        m_levelTime += step;
        // Closes step/rest of the gap that is left, which gives a steady speed at any frame rate.
        // With need 100, a start at 40 and one-second steps: 40 + 60 * 1/3 = 60, then 60 + 40 *
        // 1/2 = 80, then 100.
        m_shownExp = rest > 0.0f ? from + (need - from) * (step / rest) : need;
        // The small tolerance lets a level finish when the summed float steps land just short of 3
        // seconds.
        if (m_levelTime >= kSecondsPerLevel - 1e-6f) {
            ++m_level;
            m_shownExp = 0.0f;
            m_levelTime = 0.0f;
            // Time left over goes to the next level, so a long frame loses nothing: a dt of 4 on a
            // fresh level spends 3 here and passes on 1.
            if (dt - step > 0.0f) Tick(dt - step);
            return;
        }
    }
    Show();
}

void SettlementPage::Show() {
    const int need = NeedExp(m_level);
    // The test on need avoids a division by zero, and the clamp keeps surplus experience inside
    // the track. 50 of 200 gives 0.25, a fill 150 wide.
    m_fill = need > 0 ? std::clamp(m_shownExp / static_cast<float>(need), 0.0f, 1.0f) : 1.0f;
    if (engine::RectTransform* f = m_barFill.Get()) f->SetSizeDelta({kBarWidth * m_fill, kBarHeight});
    if (Text* t = m_levelText.Get()) t->SetText("LV." + std::to_string(m_level));
}

void SettlementPage::OnReplayClick() {
    CloseSelf();
    // The mode change is started and not waited for. Without a World the click just closes the
    // page.
    if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::GamePlay, true).Forget();
}

void SettlementPage::OnMenuClick() {
    CloseSelf();
    if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
}

void SettlementPage::OnClose() {
    if (UIModule* ui = UIModule::Instance()) ui->CoinExp();
}

// These getters read the live labels, so they give an empty string once a label is gone.
std::string SettlementPage::TitleText() const { return m_title.Get() ? m_title.Get()->text() : std::string(); }
std::string SettlementPage::CoinText() const { return m_coin.Get() ? m_coin.Get()->text() : std::string(); }
std::string SettlementPage::ExpText() const { return m_exp.Get() ? m_exp.Get()->text() : std::string(); }
std::string SettlementPage::LevelText() const { return m_levelText.Get() ? m_levelText.Get()->text() : std::string(); }
bool SettlementPage::DefeatBackgroundShown() const { return m_loseBack.Get() && m_loseBack.Get()->activeSelf(); }
