/*
 * Takes a page through its open and close steps, either within one call or across a clip. Without
 * a clip name, the final hook runs at once; with one, a coroutine polls the player until the clip
 * stops, and AnimationPlayFinish picks the next step from the clip's name. m_closing joins the two
 * halves of an animated close: it is set before the hide clip starts, and the clip's end or
 * FinishCloseBeforeDestroy, whichever comes first, clears it and runs OnClose.
 */
#include "framework/ui/UIPageBase.h"

#include "framework/core/AnalyticsDoor.h"

#include <exception>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/RectTransform.h"
#include "foundation/LogSystem.h"
#include "framework/ui/UIModule.h"

engine::ClipAnimation* UIPageBase<>::Animation() {
    // A failed lookup is not remembered, so a player added later is still found on the next call.
    if (!m_animation) m_animation = GetComponent<engine::ClipAnimation>();
    return m_animation;
}

engine::RectTransform* UIPageBase<>::RectTransform() {
    if (!m_rectTransform) m_rectTransform = dynamic_cast<engine::RectTransform*>(transform());
    return m_rectTransform;
}

void UIPageBase<>::Awake() {
    Animation();
    OnAwake();
}

void UIPageBase<>::ReadFields(engine::FieldReader& reader) {
    reader.Read("m_animOnShow", m_animOnShow);
    reader.Read("m_animOnHide", m_animOnHide);
}

void UIPageBase<>::OpenPage_CallByFramework() {
    try {
        // If OnOpen throws, ShowPage is skipped and the exception ends here, so the caller gets no
        // sign of the failure.
        OnOpen();
        ShowPage();
    } catch (const std::exception& e) {
        LogUtil::Info("打开界面内部报错:");
        LogUtil::Error(e.what());
    }
}

void UIPageBase<>::ClosePage_CallByFramework() {
    try {
        OnHide();
        HidePage();
    } catch (const std::exception& e) {
        // HidePage sets the flag before it tries to play the clip. With no player PlayAnimation
        // throws, and the flag must drop again or IsClosing would stay true with no clip to end
        // it.
        m_closing = false;
        LogUtil::Error(std::string("关闭界面内部报错: ") + e.what() + "堆栈:" + engine::CaptureStackTrace(0));
    }
}

void UIPageBase<>::ShowPage() {
    if (!m_animOnShow.empty()) {
        PlayAnimation(m_animOnShow);
        return;
    }
    OnShow();
    Quarn::Analytics::AnalyticsDoor::Get().ShowViewEvent(UIPageTypes::Name(PageType()));
}

void UIPageBase<>::HidePage() {
    if (!m_animOnHide.empty()) {
        m_closing = true;
        PlayAnimation(m_animOnHide);
        return;
    }
    OnClose();
    if (UIModule* ui = UIModule::Instance()) ui->ClosePage_CallByFramework(this);
}

void UIPageBase<>::PlayAnimation(const std::string& animation) {
    engine::ClipAnimation* player = Animation();
    if (!player) throw std::runtime_error("page " + UIPageTypes::Name(PageType()) + " has no clip player for clip \"" + animation + "\"");
    if (animation == m_animOnHide) player->Stop();
    StartCoroutine(PlayAnimationCortious(animation));
}

// The name is taken by value because the coroutine keeps using it after PlayAnimation has
// returned.
engine::Routine UIPageBase<>::PlayAnimationCortious(std::string animation) {
    engine::ClipAnimation* player = Animation();
    player->Play(animation);
    while (true) {
        if (!player->IsPlaying(animation)) {
            AnimationPlayFinish(animation);
            co_return;
        }
        co_yield nullptr;
    }
}

void UIPageBase<>::AnimationPlayFinish(const std::string& animationName) {
    if (animationName == m_animOnHide) {
        if (!m_closing) return;  // finished already (destroyed by a layer clear)
        // Cleared before OnClose, so a destroy triggered from inside that hook finds nothing left
        // to finish and OnClose is not run twice.
        m_closing = false;
        try {
            OnClose();
            if (UIModule* ui = UIModule::Instance()) ui->ClosePage_CallByFramework(this);
        } catch (const std::exception& e) {
            LogUtil::Error(std::string("关闭界面内部报错: ") + e.what() + "堆栈:" + engine::CaptureStackTrace(0));
        }
    } else if (animationName == m_animOnShow) {
        OnShow();
    } else {
        OnAnimationFinish(animationName);
    }
}

void UIPageBase<>::FinishCloseBeforeDestroy() {
    if (!m_closing) return;
    m_closing = false;
    try {
        OnClose();
    } catch (const std::exception& e) {
        LogUtil::Error(std::string("关闭界面内部报错: ") + e.what());
    }
}

void UIPageBase<>::CloseSelf() {
    if (UIModule* ui = UIModule::Instance()) ui->ClosePage(this);
}
