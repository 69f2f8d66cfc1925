// Three small main-menu features: the player-level widget (head, name, level
// and experience bar), the chapter boxes that sit three to a level card of
// the carousel (a won level makes one box claimable per star; a click claims
// it, or shows what it holds in a bubble), and the resume page that offers a
// battle saved between waves. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/save/SaveRecords.h"

namespace engine {
class Image;
class Text;
class Transform;
class TweenPlayer;
}  // namespace engine
namespace cfg {
class ChapterBoxConfig;
}
class UIItem;
class ImageModel;

// The player's head, name, level and the experience towards the next level.
// The bar shows the experience held against what the next level costs (the
// Exp of the next TblPlayerLevel row, which levelling up pays); at the last
// level it is full.
class PlayerLevelWeight : public engine::Component {
public:
    PlayerLevelWeight();
    PlayerLevelWeight(const PlayerLevelWeight& o);
    ~PlayerLevelWeight() override;
    engine::Image* progress = nullptr;  // child "progress" unless set
    std::unique_ptr<ImageModel> head;   // over child "head"
    engine::Text* playerName = nullptr;
    engine::Text* level = nullptr;
    engine::Text* expText = nullptr;
    UITweenButton* headBtn = nullptr;  // no behaviour

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;
    // The head, name, "Lv.N" and the experience held against the next
    // level's cost ("E/N" and the fill).
    void Refresh();
    void OpenPlayerInfoPanel() {}

    // Whether the level table can drive the bar: every level above 1 costs
    // a positive amount; else `error` names the first bad row.
    static bool LevelTableValid(std::string* error = nullptr);

private:
    GameEventDeliver<E_GameEvent::PlayerInfo_Refresh> m_onRefresh;
    GameEventDeliver<E_GameEvent::CurrencyChange> m_onCurrency;
    GameEventDeliver<E_GameEvent::PlayerLevelUp> m_onLevelUp;
    bool m_listening = false;
    bool m_started = false;
};

// One chapter box of a level card: box i of level L is id 3L - 2 + i.
class RewardBox : public engine::Component {
public:
    RewardBox() = default;
    RewardBox(const RewardBox& o) : engine::Component(o) {}
    engine::GameObject* RewardObj = nullptr;    // child "RewardObj": the closed box
    engine::GameObject* MaskObj = nullptr;      // child "MaskObj": the locked cover
    engine::GameObject* RewardedObj = nullptr;  // child "RewardedObj": the claimed mark
    engine::GameObject* LightObj = nullptr;     // child "LightObj": the claimable glow
    engine::TweenPlayer* RewardAnim = nullptr;  // on "LightObj" or a child; runs while claimable
    UITweenButton* RewardBoxBtn = nullptr;      // child "RewardBoxBtn"
    engine::GameObject* RewardTip = nullptr;    // child "RewardTip": the contents bubble
    engine::Transform* Content = nullptr;       // the bubble's "Content"
    UIItem* ItemTemplate = nullptr;             // the bubble's cell template "ItemTemplate"
    engine::Text* TipText = nullptr;            // the bubble's "TipText"
    LvRewardData* m_RewardData = nullptr;  // looked up again before each use
    const cfg::ChapterBoxConfig* m_CurConfig = nullptr;
    int m_RewardId = 0;
    bool m_IsShowTip = false;
    std::vector<engine::WeakRef<UIItem>> m_RewardLists;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // Binds the box to chapter box 3 * curLvl - 2 + index.
    void SetReawrdBox(int curLvl, int index);
    void SetState(E_LvRewardType state);
    E_LvRewardType State() const { return m_state; }
    // A claimable box is claimed; any other shows its contents.
    void OnClick();
    // Grants the row's rewards (drop pools drawn), saves the claimed flag
    // with the grant in one transaction, then opens the reward popup.
    void Claim();
    void ShowRewardTip();
    void HideRewardTip();

private:
    void ReleaseCells();
    E_LvRewardType m_state = E_LvRewardType::None;
    int64_t m_clickFrame = -10;
};

// The resume page (UI_ProgressPage, 21600): continue the battle saved
// between waves (no stamina), or give it up for good.
class ProgressPage : public UIPageBase<> {
public:
    ProgressPage() = default;
    ProgressPage(const ProgressPage& o) : UIPageBase<>(o) {}
    UITweenButton* closeBtn = nullptr;
    UITweenButton* cancelBtn = nullptr;
    UITweenButton* okButton = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_ProgressPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;
    void Resume();
    void GiveUp();
};
