// The parts both tools of the battle screen's tool bar (the mine and the
// freeze) are built from and show their stock with: a rectangle on a fixed
// anchor, a caption, the green counter badge and the advertisement badge that
// stands in its place when the stock is empty.
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/localisation/UILanguageLabel.h"

namespace toolbutton {

// A new child `name` of `parent`: anchored at `anchor`, centred, `size` at `pos`.
inline engine::RectTransform* ToolRect(const std::string& name, engine::GameObject* parent, engine::Vector2 anchor,
                                   engine::Vector2 size, engine::Vector2 pos) {
    engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

// A centred text that lets touches through.
inline engine::Text* Caption(engine::GameObject* parent, const std::string& name, engine::Vector2 size,
                             engine::Vector2 pos, int fontSize, engine::Color color, const std::string& text) {
    auto* t = ToolRect(name, parent, {0.5f, 0.5f}, size, pos)->gameObject()->AddComponent<engine::Text>();
    t->fontSize = fontSize;
    t->alignment = engine::TextAnchor::MiddleCenter;
    t->SetColor(color);
    t->raycastTarget = false;
    t->SetText(text);
    return t;
}

// The two badges in the top-right corner of a tool button.
struct Badges {
    engine::GameObject* count = nullptr;
    engine::Text* countText = nullptr;
    engine::GameObject* ad = nullptr;
};

// A badge: a coloured plate that lets touches through, with its caption.
inline engine::GameObject* Badge(engine::GameObject* button, const std::string& name, engine::Vector2 size,
                                 engine::Vector2 pos, engine::Color color, int fontSize, const std::string& text,
                                 engine::Text** caption = nullptr) {
    engine::GameObject* plate = ToolRect(name, button, {0.5f, 0.5f}, size, pos)->gameObject();
    auto* image = plate->AddComponent<engine::Image>();
    image->SetColor(color);
    image->raycastTarget = false;
    engine::Text* t = Caption(plate, "Text", size, {0, 0}, fontSize, engine::Color::white(), text);
    if (caption) *caption = t;
    return plate;
}

// The counter badge `countName` ("0") and the advertisement badge of `button`.
inline Badges AddBadges(engine::GameObject* button, const std::string& countName) {
    Badges b;
    b.count = Badge(button, countName, {50, 40}, {44, 38}, engine::Color::FromBytes(60, 170, 90), 26, "0",
                    &b.countText);
    engine::Text* adText = nullptr;
    b.ad = Badge(button, "AD", {58, 36}, {40, 38}, engine::Color::FromBytes(230, 160, 40), 24, "", &adText);
    UILanguageLabel::Bind(adText->gameObject(), "UI_AdMark");
    return b;
}

// The stock on the counter, which shows while there is some; the
// advertisement badge shows instead when there is none.
inline void ShowStock(engine::Text* countText, engine::GameObject* count, engine::GameObject* ad, int stock) {
    if (countText) countText->SetText(std::to_string(stock));
    if (count) count->SetActive(stock > 0);
    if (ad) ad->SetActive(stock <= 0);
}

}  // namespace toolbutton
