/*
 * Connects the UI kit to the engine in one start-up call. The types are registered first, then the
 * connectivity service gets its two UI callbacks, and last UIModule is named as a start-up module.
 * Nothing is created here: objects come later, when a template or scene names a registered type or
 * the game instance starts its modules.
 */
#include "framework/ui/UIKit.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/UIComponents.h"
#include "framework/core/GameInstance.h"
#include "framework/core/NetworkCheck.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/ui/BottomMenu.h"
#include "framework/ui/ImageEffects.h"
#include "framework/ui/SmallComponents.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UIPlainPage.h"
#include "framework/ui/UITips.h"

void UIKit::RegisterComponents() {
    using engine::RegisterComponentType;
    // The engine's own UI types and the language label go in before the kit's types, so a template
    // that mixes them finds each name.
    engine::RegisterUIComponents();
    LocalisationStartup::RegisterComponents();  // the language label the templates carry
    // The string is the lookup key: UIModule::ReportedPageType passes a template's "type" text to
    // the registry and skips names it does not find. Renaming a string here therefore breaks the
    // templates that use it, even if the C++ class stays the same.
    RegisterComponentType<UIModule>("UIModule");
    RegisterComponentType<LoadingBlock>("LoadingBlock");
    RegisterComponentType<TeachBlock>("TeachBlock");
    RegisterComponentType<TopBlock>("TopBlock");
    RegisterComponentType<UIMask>("UIMask");
    RegisterComponentType<UIPageRoot>("UIPageRoot");
    RegisterComponentType<UIPlainPage>("UIPlainPage");
    RegisterComponentType<UIPageLink>("UIPageLink");
    RegisterComponentType<UICommonConfirmPage>("UICommonConfirmPage");
    RegisterComponentType<UICommonSystemConfirmPage>("UICommonSystemConfirmPage");
    RegisterComponentType<UITweenButton>("UITweenButton");
    RegisterComponentType<QuarnButton>("QuarnButton");
    RegisterComponentType<UIButtonAnimation>("UIButtonAnimation");
    RegisterComponentType<UITips>("UITips");
    RegisterComponentType<BottomMenu>("BottomMenu");
    RegisterComponentType<CameraHandler>("CameraHandler");
    RegisterComponentType<CountDown>("CountDown");
    RegisterComponentType<LevelLock>("LevelLock");
    RegisterComponentType<MultiScrollItem>("MultiScrollItem");
    RegisterComponentType<SaveArea>("SaveArea");
    RegisterComponentType<StayTuned>("StayTuned");
    RegisterComponentType<Empty4Raycast>("Empty4Raycast");
    RegisterComponentType<ShaderImage>("ShaderImage");
    RegisterComponentType<FlipImage>("FlipImage");
    RegisterComponentType<UVscroll>("UVscroll");
    RegisterComponentType<UITillingTween>("UITillingTween");
    RegisterComponentType<SimpleSpriteAnimation>("SimpleSpriteAnimation");
    RegisterComponentType<SpriteAnimationPro>("SpriteAnimationPro");
    RegisterComponentType<UIMainBottomMenuPage>("UIMainBottomMenuPage");
    RegisterComponentType<UITipsModule>("UITipsModule");
    // The connectivity check tells the player through the UI kit: a lost
    // connection opens the network-loss dialog, a recovery shows a tip.
    NetworkCheckServices& net = NetworkCheckServices::Get();
    // Neither callback captures anything, so both can outlive this call, and a second call just
    // assigns equal ones again.
    net.openNetDisconnectTipsPage = [] { UICommonConfirmPage::OpenNetDisconnectTipsPage(); };
    net.showDictTips = [](const std::string& key, float seconds) { UITipsModule::ShowDictTips(key, seconds); };
    // The page manager takes the fourth start-up slot.
    GameInstance::SetStartupModule<UIModule>(3, "UIModule");
}
