// Pages: the component on a page template's root. UIPageBase<> is the page
// without open arguments; UIPageBase<A ...> (1 to 5 types) receives typed
// arguments in OnOpen(a ...). The page manager (UIModule) drives the hooks:
//   open:  OpenPage_CallByFramework(..) -> OnOpen(..) -> ShowPage -> OnShow (after the show clip)
//   close: ClosePage_CallByFramework() -> OnHide -> HidePage -> OnClose (after the hide clip)
//          -> UIModule::ClosePage_CallByFramework(this) (deactivate, destroy or pool)
#pragma once

#include <functional>
#include <string>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "foundation/SimplePool.h"
#include "framework/ui/E_UIPageType.h"
#include "framework/ui/UIKitHooks.h"

namespace engine {
class ClipAnimation;
class RectTransform;
}  // namespace engine

template <class... A>
class UIPageBase;

// Reads a page id field written as its name or its number.
void ReadPageTypeField(engine::FieldReader& reader, const char* key, E_UIPageType& out);

template <>
class UIPageBase<> : public engine::Component, public IPoolElement {
public:
    // Reset before a closed page goes into the pool.
    void PoolReset() override {}
    virtual E_UIPageType PageType() const = 0;
    virtual void OnAwake() {}
    virtual void OnOpen() = 0;
    virtual void OnShow() = 0;
    virtual void OnHide() = 0;
    virtual void OnClose() = 0;
    virtual void OnAnimationFinish(const std::string& animationName) {}
    // Plain pages take any argument list (they ignore the values), so every
    // id can be opened however its callers pass arguments.
    virtual bool AcceptsAnyArguments() const { return false; }

    engine::ClipAnimation* Animation();
    engine::RectTransform* RectTransform();
    const std::string& AnimaOnShow() const { return m_animOnShow; }
    void AnimaOnShow(const std::string& name) {
        if (name != m_animOnShow) m_animOnShow = name;
    }
    const std::string& AnimaOnHide() const { return m_animOnHide; }

    // Called by the page manager.
    void OpenPage_CallByFramework();
    void ClosePage_CallByFramework();
    // Whether a hide clip is playing (the page waits for its final close).
    bool IsClosing() const { return m_closing; }
    // The page's object is about to be destroyed by the manager while its hide
    // clip plays: finish the close step now (OnClose) without handing it back.
    void FinishCloseBeforeDestroy();

    // The way a page closes itself.
    void CloseSelf();

    void Awake() override;
    void ReadFields(engine::FieldReader& reader) override;

protected:
    UIPageBase() = default;
    UIPageBase(const UIPageBase& o) : engine::Component(o), m_animOnShow(o.m_animOnShow), m_animOnHide(o.m_animOnHide) {}

    void ShowPage();
    void HidePage();
    void PlayAnimation(const std::string& animation);

    engine::ClipAnimation* m_animation = nullptr;
    engine::RectTransform* m_rectTransform = nullptr;
    std::string m_animOnShow;
    std::string m_animOnHide;

private:
    engine::Routine PlayAnimationCortious(std::string animation);
    void AnimationPlayFinish(const std::string& animationName);
    bool m_closing = false;
};

// Typed page bases: the arguments reach OnOpen(a ...) by value; OnOpen() of a
// typed page is empty (an open without arguments only shows it).
template <class... A>
class UIPageBase : public UIPageBase<> {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 5, "pages take 1 to 5 open arguments");

public:
    void OnOpen() override {}
    virtual void OnOpen(A... args) = 0;
    // Not caught here: the page manager logs what it throws.
    void OpenPage_CallByFramework(A... args) {
        OnOpen(args...);
        ShowPage();
    }
    using UIPageBase<>::OpenPage_CallByFramework;

protected:
    UIPageBase() = default;
    UIPageBase(const UIPageBase& o) : UIPageBase<>(o) {}
};
