// The rewards wall: six reward slots in a row walking through
// TblRewardWallConfig (wrapping at its end). Only the first slot can be
// claimed, free or by a rewarded advertisement as its row says; a claim plays
// the slot's clips, grants its items, slides the other five one place forward
// and puts the claimed slot at the end with the next row. Every row can be
// claimed once per period; the wall resets at TblGlobal's refresh time every
// RewardWallRefreshInterval days on the UTC+8 clock (RewardWallSaveData).
// The grant and the claim record are written in one save transaction when
// the grant is made, so a quit during the slide never grants a row twice.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class ClipAnimation;
class GameObject;
class Image;
class Text;
}  // namespace engine
class UIItem;

class UI_RewardWallItem : public engine::Component {
public:
    enum class E_AcquireMode { None = 0, Free = 1, AD = 2 };
    enum class E_Status { None = 0, Lock = 1, Unlock = 2, Play = 3, Stop = 4, UpperLimit = 5 };
    static constexpr const char* kReason = "reward_wall";

    UI_RewardWallItem() = default;
    UI_RewardWallItem(const UI_RewardWallItem& o)
        : engine::Component(o),
          freeLockSprite(o.freeLockSprite),
          freeUnLockSprite(o.freeUnLockSprite),
          adLockSprite(o.adLockSprite),
          adUnLockSprite(o.adUnLockSprite) {}

    // Sprite addresses of the variant images (template; empty keeps the image).
    std::string freeLockSprite, freeUnLockSprite, adLockSprite, adUnLockSprite;
    engine::GameObject* Free = nullptr;
    engine::GameObject* FreeNormal = nullptr;
    engine::Image* FreeNormalImage = nullptr;
    engine::GameObject* FreeFinish = nullptr;
    UITweenButton* FreeOKButton = nullptr;
    engine::GameObject* FreeNormalLock = nullptr;
    engine::GameObject* FreeNormalUnLock = nullptr;
    engine::GameObject* AD = nullptr;
    engine::GameObject* ADNormal = nullptr;
    engine::Image* ADNormalImage = nullptr;
    engine::GameObject* ADFinish = nullptr;
    UITweenButton* ADOKButton = nullptr;
    engine::GameObject* ADNormalLock = nullptr;
    engine::GameObject* ADNormalUnLock = nullptr;
    engine::ClipAnimation* anim = nullptr;
    std::vector<UIItem*> Items;
    std::function<void()> NextCallback;

    void Awake() override;
    void OnDestroy() override;
    void ReadFields(engine::FieldReader& reader) override;

    int RewardWallID() const { return rewardWallID; }
    void RewardWallID(int id);
    E_AcquireMode Mode() const { return mode; }
    void Mode(E_AcquireMode value);
    E_Status Status() const { return status; }
    void Status(E_Status value);
    // The clip-end events of the template's clips ("Play", "Stop", "None").
    void OnClipEnd(const std::string& clip);

    void OnFreeClick();
    void OnADClick();
    // Grants the row and records the claim (one transaction); false when the
    // slot's id is not the wall's claimable head any more.
    bool GrantRewards();

private:
    E_AcquireMode RowMode() const;
    void SetSprites(bool unlocked);
    int rewardWallID = 0;
    E_AcquireMode mode = E_AcquireMode::None;
    E_Status status = E_Status::None;
};

class UI_RewardWallPage : public UIPageBase<> {
public:
    UI_RewardWallPage() = default;
    UI_RewardWallPage(const UI_RewardWallPage& o)
        : UIPageBase<>(o), duration(o.duration), refreshInterval(o.refreshInterval) {}

    UITweenButton* ClostBtn = nullptr;
    std::vector<UI_RewardWallItem*> rewardWallItems;  // screen order
    engine::Text* timeUIGUI = nullptr;
    std::vector<engine::Vector2> rewardWallPosition;
    float duration = 0.3f;
    float nextRefreshTime = 0.0f;
    float refreshInterval = 0.5f;

    E_UIPageType PageType() const override { return E_UIPageType::UI_RewardWallPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override { Refresh(); }
    void OnHide() override {}
    void OnClose() override;
    void ReadFields(engine::FieldReader& reader) override;
    void Update() override;

    void Refresh();
    // The slide after a claim; the claimed slot goes to the end when it ends.
    void Move();
    bool IsMoving() const { return m_moving; }
    void OnClose_Click();
    // The countdown text for D milliseconds ("27:05:09"); empty when D <= 0.
    static std::string CountdownText(int64_t ms);

private:
    void MoveFirstToEnd();
    bool m_moving = false;
    engine::Sequence motionSequence;
};

class UI_RewardWallBtn : public TweenButtonBase {
public:
    static constexpr float REFRESH_INTERVAL = 1.0f;

    UI_RewardWallBtn() = default;
    UI_RewardWallBtn(const UI_RewardWallBtn& o) : TweenButtonBase(o) {}

    engine::GameObject* redDot = nullptr;  // child "RedDot" unless set
    float lastRefreshTime = 0.0f;
    bool showRedDot = false;

    void Awake() override;
    void Start() override { showRedDot = true; }
    void Update() override;
    void Click() override;
};

namespace MetaRewardWall {
void RegisterComponents();
}  // namespace MetaRewardWall
