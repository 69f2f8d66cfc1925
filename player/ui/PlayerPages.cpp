#include "player/ui/PlayerPages.h"

#include "engine/core/ComponentRegistry.h"
#include "player/ui/TalentTreePage.h"
#include "player/ui/UINewTowerTip.h"
#include "player/ui/UI_CdkeyPage.h"

void PlayerPages::RegisterComponents() {
    engine::RegisterComponentType<UI_CdkeyPage>("UI_CdkeyPage");
    engine::RegisterComponentType<TalentTreePage>("TalentTreePage");
    engine::RegisterComponentType<UINewTowerTip>("UINewTowerTip");
}
