// The loading page opened through the UI kit: page id UI_GameMode_Loading,
// template "UI/Pages/UI_GameMode_Loading" (on the base layer). The template is
// made of the UI kit's and the engine's own components only, so the page
// manager can open it without this library: the title, the bar "Bar/Fill" (a
// horizontally filled image), the percentage "Percent", the error "Error" and
// the retry button "BtnRetry" (an engine button: the titled page's close
// handler binds the kit's tween buttons only). This binding finds those parts
// on the opened page and shows the loading mode's LoadingPage state on them.
#pragma once

#include <functional>

#include "engine/core/Object.h"
#include "framework/loading/LoadingPage.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

class LoadingPageUI {
public:
    // Finds the parts on `page`; `onRetry` runs when retry is pressed. False
    // (logged) when a part is missing; the parts found still show.
    bool Attach(UIPageBase<>* page, std::function<void()> onRetry);
    // The page is still open (not closed, pooled or destroyed).
    UIPageBase<>* Page() const;
    void Show(const LoadingPage& page);

    engine::Image* Fill() const { return m_fill.Get(); }
    engine::Text* Percent() const { return m_percent.Get(); }
    engine::Text* Error() const { return m_error.Get(); }
    engine::GameObject* Retry() const { return m_retry.Get(); }

private:
    engine::WeakRef<UIPageBase<>> m_page;
    engine::WeakRef<engine::Image> m_fill;
    engine::WeakRef<engine::Text> m_percent;
    engine::WeakRef<engine::Text> m_error;
    engine::WeakRef<engine::GameObject> m_retry;
};
