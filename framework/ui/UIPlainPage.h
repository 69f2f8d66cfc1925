// A page with no behaviour of its own, for templates that are all layout (the
// top bar, the loading page): the id comes from its template, like the
// confirm dialog's, a child "Title" shows its title and a child "BtnClose"
// closes it. It takes any open arguments and ignores them.
#pragma once

#include <string>

#include "framework/ui/UIPageBase.h"

class UIPlainPage : public UIPageBase<> {
public:
    UIPlainPage() = default;
    UIPlainPage(const UIPlainPage& o) : UIPageBase<>(o), m_PageType(o.m_PageType), title(o.title) {}

    E_UIPageType m_PageType = E_UIPageType::None;
    // Language key or plain text of the title; empty shows the page id's name.
    std::string title;
    int opens = 0, shows = 0, hides = 0, closes = 0;

    E_UIPageType PageType() const override { return m_PageType; }
    bool AcceptsAnyArguments() const override { return true; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override { ++shows; }
    void OnHide() override { ++hides; }
    void OnClose() override { ++closes; }
    void ReadFields(engine::FieldReader& reader) override;
    // The text the title shows.
    std::string TitleText() const;
};

// A button that opens `page` (the top bar's and the talent pages' links),
// with the string argument `text` when `withText` is set (pages taking one
// text).
class UIPageLink : public engine::Component {
public:
    UIPageLink() = default;
    UIPageLink(const UIPageLink& o) : engine::Component(o), page(o.page), withText(o.withText), text(o.text) {}

    E_UIPageType page = E_UIPageType::None;
    bool withText = false;
    std::string text;

    void Awake() override;
    void ReadFields(engine::FieldReader& reader) override;
    void Open();
};

// Marks the rectangle under which the page manager builds its layer
// containers (placed in the UI root template "MenuCanvas").
class UIPageRoot : public engine::Component {
public:
    UIPageRoot() = default;
    UIPageRoot(const UIPageRoot& o) : engine::Component(o) {}
    void Awake() override;
};
