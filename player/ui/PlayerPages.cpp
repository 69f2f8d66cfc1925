#include "player/ui/PlayerPages.h"

#include "engine/core/ComponentRegistry.h"
#include "player/progression/GameModule_RedPoint.h"
#include "player/ui/TalentTreePage.h"
#include "player/ui/UINewTowerTip.h"
#include "player/ui/UIRedPoint.h"
#include "player/ui/UI_CardInfo.h"
#include "player/ui/UI_CdkeyPage.h"
#include "player/ui/UI_HeroPage.h"
#include "player/ui/UI_TowerPage.h"

void PlayerPages::RegisterComponents() {
    engine::RegisterComponentType<UI_CdkeyPage>("UI_CdkeyPage");
    engine::RegisterComponentType<TalentTreePage>("TalentTreePage");
    engine::RegisterComponentType<UINewTowerTip>("UINewTowerTip");
    engine::RegisterComponentType<UIRedPoint>("UIRedPoint");
    engine::RegisterComponentType<GameModule_RedPoint>("GameModule_RedPoint");
    engine::RegisterComponentType<UI_TowerPage>("UI_TowerPage");
    engine::RegisterComponentType<UI_CardInfo>("UI_CardInfo");
    engine::RegisterComponentType<UI_HeroPage>("UI_HeroPage");
    engine::RegisterComponentType<UI_HeroInfo>("UI_HeroInfo");
}
