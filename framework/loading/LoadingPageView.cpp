/*
 * Builds the whole loading page in code, without a template, and shows the loading state on it.
 * Create makes the canvas, background, titles, bar, texts and retry button, and returns the view
 * component that sits on the canvas. The view keeps references to just the four parts that change,
 * and Show writes to those.
 */
#include "framework/loading/LoadingPageView.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "framework/localisation/UILanguageLabel.h"

using namespace engine;

namespace {
// Positions and sizes in this page are in units of a 1080 x 1920 portrait screen; the 0.5 gives
// width and height equal weight when scaling to another shape.
GameObject* MakeCanvas(const std::string& name, Transform* parent, int order) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<RectTransform>();
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = order;
    auto* s = go->AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = {1080, 1920};
    s->matchWidthOrHeight = 0.5f;
    c->UpdateRoot();
    return go;
}

// The size is relative to the anchors: with both at one point it is the actual size, while anchors
// {0,0} and {1,1} with size {0,0} stretch the rectangle over its whole parent, as the background
// does.
RectTransform* MakeRect(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 size,
                        Vector2 pos) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

// Anchored to the parent's centre, so a negative y lies below the middle.
Image* MakeImage(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, Color color) {
    auto* img = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos)->gameObject()->AddComponent<Image>();
    img->SetColor(color);
    return img;
}

// A text; with `key` it follows the language once one is chosen and shows
// `s` (both languages) until then.
Text* MakeText(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, const std::string& s, int fontSize,
               Color color = Color::white(), const char* key = nullptr) {
    auto* t = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos)->gameObject()->AddComponent<Text>();
    t->SetText(s);
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    t->SetColor(color);
    // The flag and key are set before Refresh so that the first refresh already works with both.
    if (key) {
        auto* label = t->gameObject()->AddComponent<UILanguageLabel>();
        label->keepUntilChosen = true;
        label->key = key;
        label->Refresh();
    }
    return t;
}

}  // namespace

LoadingPageView* LoadingPageView::Create(Transform* parent, std::function<void()> onRetry) {
    GameObject* canvas = MakeCanvas("LoadingPage", parent, 100);
    auto* view = canvas->AddComponent<LoadingPageView>();
    RectTransform* bg = MakeRect("Background", canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    bg->gameObject()->AddComponent<Image>()->SetColor(Color::FromBytes(18, 24, 48));
    MakeText("Title", canvas, {1000, 200}, {0, 500}, "齿轮防线 Gear Defence", 96, Color::FromBytes(255, 215, 0), "Game_Title");
    MakeText("Subtitle", canvas, {1000, 100}, {0, 360}, "正在加载… Loading…", 48, Color::white(), "Loading_Tip");
    Image* back = MakeImage("BarBack", canvas, {800, 48}, {0, -500}, Color::FromBytes(70, 70, 90));
    // A child of the bar's back with the same size and no offset, so a full bar covers it exactly.
    // Filling crops the image instead of resizing it: at 0.25, 200 of the 800 units show.
    Image* fill = MakeImage("BarFill", back->gameObject(), {800, 48}, {0, 0}, Color::FromBytes(60, 190, 90));
    fill->type = Image::Type::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->SetFillAmount(0.0f);
    view->m_fill = fill;
    // The percentage and the error take no language key, since Show sets their text from the
    // loading state.
    view->m_percent = MakeText("Percent", canvas, {400, 80}, {0, -580}, "0%", 48);
    view->m_error = MakeText("Error", canvas, {1000, 160}, {0, -700}, "", 40, Color::FromBytes(255, 90, 90));
    Image* retry = MakeImage("Retry", canvas, {360, 110}, {0, -840}, Color::FromBytes(200, 120, 40));
    MakeText("Label", retry->gameObject(), {360, 110}, {0, 0}, "重试 Retry", 44, Color::white(), "Loading_Retry");
    auto* button = retry->gameObject()->AddComponent<Button>();
    button->onClick.AddListener([onRetry] {
        if (onRetry) onRetry();
    });
    // Starts hidden to agree with retryOffered, which is false by default; the label is a child
    // and hides with it.
    retry->gameObject()->SetActive(false);
    view->m_retry = retry->gameObject();
    return view;
}

// Compares with what the parts hold now, not with a remembered state, so repeated calls with the
// same page leave the texts and the button untouched.
void LoadingPageView::Show(const LoadingPage& page) {
    if (Image* f = m_fill.Get()) f->SetFillAmount(page.fillAmount);
    if (Text* t = m_percent.Get(); t && t->text() != page.progressText) t->SetText(page.progressText);
    if (Text* e = m_error.Get(); e && e->text() != page.errorText) e->SetText(page.errorText);
    if (GameObject* r = m_retry.Get(); r && r->activeSelf() != page.retryOffered) r->SetActive(page.retryOffered);
}
