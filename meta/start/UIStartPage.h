// The start page (UI_StartPage, 10000): the main-menu page from which the
// player starts a level. It holds the level carousel (three level cards side
// by side, moved only by its arrow buttons, each card with its chapter
// boxes), the level's name and progress, the stamina and currency bars, the
// start button (which pays StartGamePassStamina and switches to the battle
// mode) and the task and seven-day buttons with their red dots. On opening
// it offers the resume of a saved battle and the daily sign-in.
//
// Also here: the red-dot widget other pages place on their buttons
// (RedPointUIItem), a star-and-picture level widget (LvImage) and a bare
// start button (BtnStart). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/progression/RedPointMgrSystem.h"

class ImageModel;

namespace engine {
class Image;
class Text;
class RectTransform;
class SkeletonGraphic;
}  // namespace engine
class RewardBox;
class UIStartPassBtn;

// A widget bound to a red-dot node: its object is active exactly while the
// node shows.
class RedPointUIItem : public engine::Component {
public:
    RedPointUIItem() = default;
    RedPointUIItem(const RedPointUIItem& o)
        : engine::Component(o), rootKey(o.rootKey), nodeKey(o.nodeKey), autoBind(o.autoBind), childKey(o.childKey) {}
    E_RedPoint rootKey = E_RedPoint::None;
    E_RedPoint nodeKey = E_RedPoint::None;
    bool autoBind = true;
    int childKey = -1;

    void ReadFields(engine::FieldReader& reader) override;
    void Start() override;
    void OnDestroy() override;
    void Bind();
    void Unbind();
    bool Bound() const { return m_handle != 0; }

private:
    int m_handle = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Stars won on a level and its picture.
class LvImage : public engine::Component {
public:
    LvImage() = default;
    LvImage(const LvImage& o) : engine::Component(o) {}
    engine::Image* icon = nullptr;                // child "icon" unless set
    std::vector<engine::GameObject*> starFills;   // children "star0", "star1", ... unless set
    void Awake() override;
    void Init(int lv);
};

// A start button without stamina: starts level 0 with no race. No page of
// the game uses it.
class BtnStart : public TweenButtonBase {
public:
    BtnStart() = default;
    BtnStart(const BtnStart& o) : TweenButtonBase(o) {}
    void Click() override;
};

// The difficulty tip of a level (the start page's, under the level card):
// shows the localised PowerTips text of a TblPass row on a
// Text of its object or its child "Text", and hides itself when the row or
// the text is missing.
class GameLevelPowerTips : public engine::Component {
public:
    GameLevelPowerTips() = default;
    GameLevelPowerTips(const GameLevelPowerTips& o) : engine::Component(o) {}
    engine::Text* text = nullptr;
    void Awake() override;
    void Init(int level);
};

// One card of the card-progress widget: a card icon (100 x 100, "CardIcon/")
// or a relic image (120 x 120, "RelicImage/") shown through an image model on
// child "cardIcon", the level on child "cardLv", and the taken mark with its
// point (children "isGet", "isGetPoint") that Get shows. Init hides them, so
// a card reused for another milestone starts untaken.
class RewardCard : public engine::Component {
public:
    RewardCard();
    RewardCard(const RewardCard& o);
    ~RewardCard() override;
    engine::GameObject* isGet = nullptr;
    engine::GameObject* isGetPoint = nullptr;
    engine::Image* cardIcon = nullptr;
    engine::Text* cardLv = nullptr;
    std::unique_ptr<ImageModel> cardModel;  // made on first use
    int lv = 0;
    void Awake() override;
    void Init(bool isCard, const std::string& icon, int level);
    void Get();
    bool Taken() const;
};

// The unlock-progress strip: the levels at which new cards and relics
// unlock, five to a page, with a bar towards the next one. No page of the
// game uses it.
class CardProgress : public engine::Component {
public:
    struct Milestone {
        int id = 0;
        int level = 0;
        bool isCard = true;
        std::string icon;
    };

    CardProgress() = default;
    CardProgress(const CardProgress& o) : engine::Component(o) {}
    std::vector<RewardCard*> rewardCardList;
    engine::Image* receiveCardsImage = nullptr;  // child "receiveCardsImage": the fill bar
    engine::Transform* rewardCardPos = nullptr;   // child "rewardCardPos": the cards' parent
    RewardCard* rewardCard = nullptr;             // child "rewardCard": the template (kept inactive)
    std::vector<int> numList;                     // the sorted unlock levels
    int a = 0;
    int end = 0;

    // One milestone per unlock level: the first card row of each level (not
    // 0, 1 or 9999), then the relic rows the same way (not 0 or 1), sorted
    // by level (a sorted copy; the tables stay as loaded).
    static std::vector<Milestone> Milestones();

    void Awake() override;
    void OnDestroy() override;
    // At the player's level, after clearing the strip.
    void Init();
    // At `startLv`, keeping what the strip holds.
    void Init(int startLv);
    // The bar runs from `startLv` to the player's level, page by page.
    void PlayAnim(int startLv);

private:
    void Build(int level, bool clear);
    void ShowPage(int index, int reachedLevel);
    void MarkAt(int index);
    std::vector<Milestone> m_milestones;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// One level card of the carousel.
class UI_LvImageWeight : public engine::Component {
public:
    UI_LvImageWeight() = default;
    UI_LvImageWeight(const UI_LvImageWeight& o) : engine::Component(o) {}
    engine::Image* LevelImage = nullptr;             // child "LevelImage" (template data)
    GameLevelPowerTips* m_PowerTips = nullptr;       // child with GameLevelPowerTips
    std::vector<RewardBox*> RewardBoxes;             // the card's chapter boxes, template order
    engine::Text* LevelText = nullptr;               // child "LevelText": the card's level name
    engine::SkeletonGraphic* skeleton = nullptr;     // the card's skeletal animation, when it has one
    int shownLevel = 0;

    void Awake() override;
    void ShowLevelInfo(int curLevel);
};

// The carousel: three cards (left, middle, right) at x = -1000, 0, 1000.
class LevelsChoose : public engine::Component {
public:
    static constexpr float kSpacing = 1000.0f;
    static constexpr float kMoveSeconds = 0.3f;

    LevelsChoose() = default;
    LevelsChoose(const LevelsChoose& o) : engine::Component(o), Normal(o.Normal), Hard(o.Hard) {}
    std::string Normal = "StartPage/BG_Normal.png";  // backdrop sprites
    std::string Hard = "StartPage/BG_Hard.png";
    engine::Image* BG = nullptr;                     // child "BG"
    engine::GameObject* lvImage = nullptr;           // child "lvImage": the card template (kept inactive)
    UITweenButton* leftBtn = nullptr;
    UITweenButton* rightBtn = nullptr;
    int currentLv = 1;
    std::vector<engine::RectTransform*> obj;         // the three cards, in creation order
    bool isPlayeAnim = false;
    engine::Text* lvName = nullptr;
    engine::Text* LevelProgress = nullptr;
    engine::GameObject* LeftRewardTip = nullptr;
    engine::GameObject* RightRewardTip = nullptr;
    UITweenButton* LeftRewardBtn = nullptr;
    UITweenButton* RightRewardBtn = nullptr;

    void ReadFields(engine::FieldReader& reader) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // The set-up of the first run (also called by Start).
    void SetUp();
    bool IsSetUp() const { return m_setUp; }
    void MoveLeft();
    void MoveRight();
    // The level name, progress, backdrop and reward marks of currentLv.
    void RefreshInfo();
    // The card showing `level` among the three, null when none does.
    UI_LvImageWeight* CardOf(int level) const;

private:
    void Move(int direction);
    void OnMoveComplete(engine::RectTransform* card, int direction);
    void OnLanguageChange();
    bool m_setUp = false;
    bool m_listening = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class UIStartPage : public UIPageBase<> {
public:
    UIStartPage() = default;
    UIStartPage(const UIStartPage& o) : UIPageBase<>(o) {}
    UITweenButton* btnStart = nullptr;
    UITweenButton* TaskBtn = nullptr;
    UITweenButton* CarnivalBtn = nullptr;
    LevelsChoose* levels = nullptr;
    UIStartPassBtn* passBtn = nullptr;    // on btnStart: what the start button costs
    // The empty column at the page's left edge that holds the daily buttons
    // (online reward, rewards wall, sign-in) of the pages that own them.
    engine::Transform* SideButtons = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_StartPage; }
    void OnAwake() override;
    void Start() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}

    // The start button: pays StartGamePassStamina through TryConsume
    // ("StartLevle"), starts a run of the selected level and switches to the
    // battle mode. False (the stamina tip shown) when there is too little,
    // or when the save or the world is missing.
    static bool StartSelectedLevel();

private:
    void FirstRun();
    bool m_firstRunDone = false;
};

// The cost display of a start button: the icon of the item `key` names (by
// default stamina, "IA00003") and the stamina a start costs
// (StartGamePassStamina) as "x5". It shows only; the button's own action
// pays. Refreshed each time it becomes active.
class UIStartPassBtn : public engine::Component {
public:
    UIStartPassBtn() = default;
    UIStartPassBtn(const UIStartPassBtn& o) : engine::Component(o), key(o.key) {}
    engine::Image* Icon = nullptr;      // child "CostIcon" unless set
    engine::Text* costUGIUI = nullptr;  // child "StaminaCost" unless set
    std::string key = "IA00003";

    void ReadFields(engine::FieldReader& reader) override;
    void Awake() override;
    void OnEnable() override { Show(); }
    void Show();
};

namespace MetaStart {
// Registers the start page's, the carousel's, the chapter boxes' and the
// resume page's components (Install() calls it).
void RegisterStartPage();
// Registers UIStamina, UIStartPassBtn and the start page's components, and
// checks the stamina settings and the player-level table on DataTableLoaded.
void Install();
}  // namespace MetaStart
