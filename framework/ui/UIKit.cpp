#include "framework/ui/UIKit.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/UIComponents.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UIStandInPage.h"

void UIKit::RegisterComponents() {
    using engine::RegisterComponentType;
    engine::RegisterUIComponents();
    RegisterComponentType<UIModule>("UIModule");
    RegisterComponentType<LoadingBlock>("LoadingBlock");
    RegisterComponentType<TeachBlock>("TeachBlock");
    RegisterComponentType<TopBlock>("TopBlock");
    RegisterComponentType<UIMask>("UIMask");
    RegisterComponentType<UIPageRoot>("UIPageRoot");
    RegisterComponentType<UIStandInPage>("UIStandInPage");
    RegisterComponentType<UICommonConfirmPage>("UICommonConfirmPage");
    RegisterComponentType<UICommonSystemConfirmPage>("UICommonSystemConfirmPage");
    RegisterComponentType<UITweenButton>("UITweenButton");
    RegisterComponentType<QuarnButton>("QuarnButton");
    RegisterComponentType<UIButtonAnimation>("UIButtonAnimation");
}
