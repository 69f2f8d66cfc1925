/*
 * Puts a group of buttons under the start page whenever that page opens. Installing registers the
 * component types first, then subscribes to the open-page event, whose listener ignores other page
 * types and calls the attach step for the start page.
 */
#include "meta/daily/MetaDaily.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIModule.h"
#include "meta/online/BtnOnlineRewards.h"
#include "meta/rewardwall/RewardWall.h"
#include "meta/signin/SignIn.h"

namespace MetaDaily {

void RegisterComponents() {
    MetaSignIn::RegisterComponents();
    MetaRewardWall::RegisterComponents();
    engine::RegisterComponentType<BtnOnlineRewards>("BtnOnlineRewards");
}

bool AttachButtons() {
    UIModule* ui = UIModule::Instance();
    UIModule::Page* page = ui ? ui->FindOpenedPage(E_UIPageType::UI_StartPage) : nullptr;
    if (page == nullptr) return false;
    // The search covers inactive children too, so hidden buttons count as present. Without it, a
    // page that opens twice would get a second set.
    if (page->gameObject()->GetComponentInChildren<SignInBtn>(true) != nullptr) return true;
    std::string error;
    auto buttons = engine::Assets::LoadNow<engine::Template>(kButtonsAddress, &error);
    if (!buttons) {
        LogUtil::Error(std::string("main menu: the daily buttons \"") + kButtonsAddress + "\" cannot be loaded: " + error);
        return false;
    }
    return buttons->Instantiate(page->transform()) != nullptr;
}

void Install() {
    RegisterComponents();
    MetaOnline::Install();
    static auto onOpen = GameEventDeliver<E_GameEvent::OpenPage>::FromClosure([](E_UIPageType type) {
        if (type == E_UIPageType::UI_StartPage) AttachButtons();
    });
    // The delegate is static, so a repeated Install removes the same one before adding it, and one
    // opening still runs AttachButtons once.
    EventModule::RemoveListener<E_GameEvent::OpenPage>(onOpen);
    EventModule::AddListener<E_GameEvent::OpenPage>(onOpen);
}

}  // namespace MetaDaily
