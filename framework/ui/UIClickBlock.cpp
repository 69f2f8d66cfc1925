/*
 * Sends the event that cancels touches and decides which points UIMask catches.
 */
#include "framework/ui/UIClickBlock.h"

#include "engine/ui/RectTransform.h"
#include "framework/events/EventModule.h"

void BroadcastCancelAllTouch() { EventModule::BroadCast<E_GameEvent::CancelAllTouch>(); }

void UIMask::Awake() { rectTransform = dynamic_cast<engine::RectTransform*>(transform()); }

bool UIMask::IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) {
    // A disabled mask, or one without a RectTransform, catches no point, inside or outside.
    if (!isActiveAndEnabled() || !rectTransform) return false;
    return !engine::RectTransformUtility::RectangleContainsScreenPoint(rectTransform, screenPoint, eventCamera);
}
