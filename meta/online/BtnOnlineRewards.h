// Online rewards: a button that counts the time the game has run, up to 30
// minutes, kept across launches in the main save record. At 30 minutes a
// click grants the configured rewards and restarts the count; after such a
// claim the same rewards may be taken once more by a rewarded advertisement
// while the next 30 minutes run. Time with the game closed does not count,
// and a clock set back never lowers the count. Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/UIButtons.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine
class GameSaveData;

class BtnOnlineRewards : public TweenButtonBase {
public:
    static constexpr int64_t maxTime = 1800000;
    static constexpr float REFRESH_INTERVAL = 60.0f;  // declared, not used
    static constexpr float CLAIM_INTERVAL = 30.0f;    // declared, not used
    static constexpr const char* kReason = "OnlineRewards";

    engine::GameObject* redDot = nullptr;  // child "RedDot" unless set
    engine::Image* iconImage = nullptr;    // child "Icon" unless set
    engine::Image* adImage = nullptr;      // child "AdImage" unless set
    const char* uiGray = "UIGray";
    engine::Text* timer = nullptr;  // child "Timer" unless set

    // The count continues from the record (after it loads) / is stored in it
    // (before each write).
    static void Init();
    static void InitFrom(const GameSaveData& game);
    static void BeforeSave(GameSaveData& game);
    // min(counted before this run + time of this run, maxTime). A clock set
    // back never lowers it: what the run had counted up to the last reading
    // is carried over and the run counts on from the new time.
    static int64_t TotalPassTime();
    static bool canClai();
    static bool canADClai();
    // Grants OnlineRewardTowers (drawn) and OnlineRewards, writes the record
    // with the grants, opens the reward popup.
    static void GrantRewards();
    static void ResetForTests();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Click() override;
    void RefreshActive();
    void RefreshTimer();

private:
    static inline int64_t getRewardTime = 0;
    static inline int64_t lastLoginTime = 0;
    static inline int64_t lastSeenTime = 0;  // the clock at the last reading, to notice it going back
    float m_nextTimer = 0.0f;
};

namespace MetaOnline {
// Registers BtnOnlineRewards and binds the save record's online-time hooks to it.
void Install();
}  // namespace MetaOnline
