#include "framework/loading/LoadingStartup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/UIComponents.h"
#include "framework/assets/AssetsStartup.h"
#include "framework/ui/UIKit.h"
#include "framework/loading/GameMode_Loading.h"
#include "framework/loading/LoadingPageView.h"
#include "framework/loading/TextAssetList.h"
#include "framework/platform/PlatformStartup.h"

void LoadingStartup::Install() {
    engine::RegisterUIComponents();
    // The UI kit's types: the UI root and the page manager are built from them.
    UIKit::RegisterComponents();
    AssetsStartup::Install();
    PlatformStartup::Install();
    TextAssetList::RegisterLoader();
    engine::RegisterComponentType<GameMode_Loading>("GameMode_Loading");
    engine::RegisterComponentType<Logo_Switch>("Logo_Switch");
}
