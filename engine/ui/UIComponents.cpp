/*
 * Fills the component registry in one call, tying each UI type to the text name that templates use
 * for it. The call has to come before a template naming one of these types is read, and a new UI
 * component needs a line here to be nameable.
 */
#include "engine/ui/UIComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TweenPlayer.h"

namespace engine {

void RegisterUIComponents() {
    // The render component types come in with this call too, so callers get both sets from one
    // function.
    RegisterRenderComponents();
    RegisterComponentType<RectTransform>("RectTransform");
    RegisterComponentType<Canvas>("Canvas");
    RegisterComponentType<CanvasScaler>("CanvasScaler");
    RegisterComponentType<CanvasGroup>("CanvasGroup");
    RegisterComponentType<RectMask2D>("RectMask2D");
    RegisterComponentType<Image>("Image");
    RegisterComponentType<Text>("Text");
    RegisterComponentType<EmptyGraphic>("EmptyGraphic");
    RegisterComponentType<SkeletonGraphic>("SkeletonGraphic");
    RegisterComponentType<EventSystem>("EventSystem");
    // Selectable itself has no entry: templates name Button or Toggle, which take its fields
    // through ReadFields.
    RegisterComponentType<Button>("Button");
    RegisterComponentType<Toggle>("Toggle");
    RegisterComponentType<InputField>("InputField");
    RegisterComponentType<ToggleGroup>("ToggleGroup");
    RegisterComponentType<ScrollRect>("ScrollRect");
    RegisterComponentType<LayoutElement>("LayoutElement");
    RegisterComponentType<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    RegisterComponentType<VerticalLayoutGroup>("VerticalLayoutGroup");
    RegisterComponentType<GridLayoutGroup>("GridLayoutGroup");
    RegisterComponentType<ContentSizeFitter>("ContentSizeFitter");
    RegisterComponentType<ClipAnimation>("ClipAnimation");
    RegisterComponentType<TweenPlayer>("TweenPlayer");
}

}  // namespace engine
