// The five-day sign-in: on each login day the player claims the next day's
// rewards once, until five days are claimed (SignInSaveData). The page
// (UI_SignInPage, 21700) shows the day entries placed in its template; the
// main-menu button opens it and carries a red dot while a claim is possible.
// A claim grants the day's row and records the day in one save transaction,
// so the grant and its claimed mark are stored together. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class GameObject;
class Text;
class TweenPlayer;
}  // namespace engine
class UIItem;

class SignInDailyItem : public engine::Component {
public:
    SignInDailyItem() = default;
    SignInDailyItem(const SignInDailyItem& o) : engine::Component(o) {}

    engine::Text* countTextUGUI = nullptr;  // child "Count"
    UIItem* uiItem = nullptr;               // child "UIItem"
    std::string goodsID;
    int goodsCount = 0;

    void Awake() override;
    // Shows one reward: the cell without its own count, "x{count}" beside it.
    void Refresh(const std::string& id, int count);
};

class SignInDailyEntry : public engine::Component, public engine::IPointerClickHandler {
public:
    enum class E_Status { NotGain = 0, CanGain = 1, Gained = 2 };
    static constexpr const char* kReason = "SignInDaily";

    SignInDailyEntry() = default;
    SignInDailyEntry(const SignInDailyEntry& o)
        : engine::Component(o), signInID(o.signInID), titleKey(o.titleKey) {}

    E_Status status = E_Status::NotGain;
    std::string signInID;  // the TblSignInConfig key of this day (template)
    std::string titleKey;  // language key of the day's title (template)
    engine::Text* title = nullptr;         // child "Title"
    std::vector<SignInDailyItem*> items;   // the reward cells, in child order
    engine::GameObject* gained = nullptr;  // child "Gained": the claimed mark
    engine::TweenPlayer* player = nullptr; // the highlight of the claimable day

    void Awake() override;
    void Start() override;
    void ReadFields(engine::FieldReader& reader) override;
    void OnPointerClick(engine::PointerEventData& e) override { Click(); }

    void Refresh(E_Status s);
    // Fills the cells from the day's row.
    void Refresh();
    // Grants the day's row (no popup yet); false when the row is missing.
    bool GiveReward();
    void Click();
};

class SignInPage : public UIPageBase<> {
public:
    SignInPage() = default;
    SignInPage(const SignInPage& o) : UIPageBase<>(o) {}

    std::vector<SignInDailyEntry*> entrys;
    UITweenButton* closeBtn = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_SignInPage; }
    void OnOpen() override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override;
};

class SignInBtn : public TweenButtonBase {
public:
    static constexpr float REFRESH_INTERVAL = 1.0f;

    SignInBtn() = default;
    SignInBtn(const SignInBtn& o) : TweenButtonBase(o) {}

    engine::GameObject* redDot = nullptr;  // child "RedDot" unless set
    float lastRefreshTime = 0.0f;

    bool ShowRedDot() const { return showRedDot; }
    void ShowRedDot(bool value);

    void Awake() override;
    void Start() override;
    void Update() override;
    void Click() override;

private:
    bool showRedDot = false;
};

namespace MetaSignIn {
void RegisterComponents();
}  // namespace MetaSignIn
