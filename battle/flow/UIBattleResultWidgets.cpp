/*
 * Builds the result pages' widgets, each as a new child object of the given parent, which must not
 * be null. Rect does the placing for all of them; the other helpers add a text, a coloured image
 * or a button on top of it. The keyed forms create the widget first and then bind its text object
 * to the language key.
 */
#include "battle/flow/UIBattleResultWidgets.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "framework/localisation/UILanguageLabel.h"

using namespace engine;

namespace ResultWidgets {

RectTransform* Rect(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    // Anchors and pivot are all centred, so pos is the offset between the two centres and size is
    // the widget's own size, whatever the parent measures.
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

// The text is left unset; the caller or a language binding supplies it.
Text* Label(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, int fontSize, Color color) {
    auto* t = Rect(name, parent, size, pos)->gameObject()->AddComponent<Text>();
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    t->SetColor(color);
    return t;
}

GameObject* Panel(GameObject* parent, Vector2 size, Color color) {
    GameObject* go = Rect("Panel", parent, size, {0, 0})->gameObject();
    go->AddComponent<Image>()->SetColor(color);
    return go;
}

GameObject* ButtonWith(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, Color color,
                       const std::string& label, std::function<void()> onClick) {
    GameObject* go = Rect(name, parent, size, pos)->gameObject();
    go->AddComponent<Image>()->SetColor(color);
    // The caption covers the whole button and is centred on it. ButtonWithKey finds this child by
    // the name "Label", so the two must change together.
    Label("Label", go, size, {0, 0}, 40, Color::white())->SetText(label);
    go->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
    return go;
}

GameObject* ButtonWithKey(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, Color color,
                          const std::string& key, std::function<void()> onClick) {
    // The caption starts empty because the binding below provides the text.
    GameObject* go = ButtonWith(name, parent, size, pos, color, "", std::move(onClick));
    if (Transform* label = go->transform()->Find("Label")) {
        // Narrows the caption to leave 12 units free on each side: a button 340 wide gets a text
        // 316 wide.
        if (auto* r = label->gameObject()->GetComponent<RectTransform>()) r->SetSizeDelta({size.x - 24, size.y});
        UILanguageLabel::Bind(label->gameObject(), key);
    }
    return go;
}

Text* KeyLabel(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, int fontSize, Color color,
               const std::string& key) {
    Text* t = Label(name, parent, size, pos, fontSize, color);
    UILanguageLabel::Bind(t->gameObject(), key);
    return t;
}

}  // namespace ResultWidgets
