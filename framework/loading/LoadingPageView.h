// Draws the loading page with the engine's UI: a full-screen canvas with the
// game's title, the bar with its percentage, and, when a step failed, the
// error with a retry button.
//
// The loading page's fallback: the mode shows this view until the UI root has
// given the page manager its layers (or when the UI kit's page cannot be
// opened, so a failed LoadUI step still shows its error and retry).
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/loading/LoadingPage.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class LoadingPageView : public engine::Component {
public:
    // Builds the page under `parent`; `onRetry` runs when retry is pressed.
    static LoadingPageView* Create(engine::Transform* parent, std::function<void()> onRetry);
    void Show(const LoadingPage& page);


private:
    engine::WeakRef<engine::Image> m_fill;
    engine::WeakRef<engine::Text> m_percent;
    engine::WeakRef<engine::Text> m_error;
    engine::WeakRef<engine::GameObject> m_retry;
};
