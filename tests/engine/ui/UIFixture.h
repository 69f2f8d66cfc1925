// A clean engine per test with a headless draw recorder, and builders for UI trees.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/render/HeadlessBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteCatalog.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

using namespace engine;

// Gives each UI test a reset engine that draws into a headless recorder on a 540x960 screen, with
// builders for canvases, rectangles and images. A test builds its tree from MakeCanvas down,
// queues input with Pointer and calls Frame to have the engine act on it. Probe and ClickProbe
// append what they receive to this one list, which Joined turns into text for comparison. As the
// static of an inline function it is shared by the sources that include it, and SetUp empties it
// before each test.
inline std::vector<std::string>& Events() {
    static std::vector<std::string> e;
    return e;
}

inline std::string Joined() {
    std::string s;
    // The separator is picked while s is still empty for the first event, so there is no leading
    // space: two events give "a.down a.up".
    for (auto& e : Events()) s += (s.empty() ? "" : " ") + e;
    return s;
}

// Records every pointer event it receives as "<object>.<event>".
class Probe : public Component,
              public IPointerEnterHandler,
              public IPointerExitHandler,
              public IPointerDownHandler,
              public IPointerUpHandler,
              public IPointerClickHandler,
              public IBeginDragHandler,
              public IDragHandler,
              public IEndDragHandler,
              public IDropHandler,
              public IPointerCancelHandler {
public:
    void Note(const char* e) { Events().push_back(gameObject()->name() + "." + e); }
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnBeginDrag(PointerEventData&) override { Note("beginDrag"); }
    void OnDrag(PointerEventData&) override { Note("drag"); }
    void OnEndDrag(PointerEventData&) override { Note("endDrag"); }
    void OnDrop(PointerEventData&) override { Note("drop"); }
    void OnPointerCancel(PointerEventData&) override { Note("cancel"); }
};

// Only clicks: to see which object the routing picks.
class ClickProbe : public Component, public IPointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override { Events().push_back(gameObject()->name() + ".click"); }
};

class UITest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetForTests();
        // Cleared after the reset, so events noted during it are dropped as well.
        Events().clear();
        // The same size as the recorder and MakeCanvas's default reference, which lets tests write
        // positions in pixels.
        Screen::SetSize(540, 960);
        SpriteCatalog::ResetInstance();
        SpriteCatalog::Instance().SetDataRoot(std::string(GAME_SOURCE_DIR) + "/tests/engine/ui/no-images");
        recorder = std::make_unique<HeadlessBackend>(Vector2Int{540, 960});
        // The system gets a plain pointer. The recorder stays owned by the fixture and is
        // destroyed after TearDown, so it outlives the engine reset there.
        RenderSystem::Instance().SetBackend(recorder.get());
        RenderSystem::Instance().Install();
    }
    void TearDown() override {
        ResetForTests();
        SpriteCatalog::ResetInstance();
        // Screen size and text language are process-wide and would otherwise carry over into the
        // next test.
        Screen::ResetForTests();
        Text::SetCurrentLanguage("");
    }

    void Frame(float dt = 1.0f / 60.0f) { Engine::Tick(dt); }

    GameObject* MakeCanvas(Vector2 reference = {540, 960}, float match = 0.5f, int order = 0,
                           const std::string& name = "Canvas") {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        auto* c = go->AddComponent<Canvas>();
        c->sortingOrder = order;
        auto* s = go->AddComponent<CanvasScaler>();
        s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        s->referenceResolution = reference;
        s->matchWidthOrHeight = match;
        // Comes after the scaler's fields are filled in, so the root is worked out from them
        // without waiting for a Frame.
        c->UpdateRoot();
        return go;
    }

    RectTransform* MakeRect(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                            Vector2 pivot, Vector2 size, Vector2 pos) {
        GameObject* go = GameObject::Create(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors(anchorMin, anchorMax);
        rt->SetPivot(pivot);
        // The size is added to the span between the anchors: with equal anchors it is the real
        // size, and with {0, 0} to {1, 1} a size of {0, 0} fills the parent.
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }

    // A centred rectangle with an image.
    Image* MakeImage(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, Color color = Color::white()) {
        RectTransform* rt = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos);
        auto* img = rt->gameObject()->AddComponent<Image>();
        img->SetColor(color);
        return img;
    }

    EventSystem* MakeEventSystem() {
        return GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    }

    // This only queues the change; a Frame has to follow for it to be delivered, and one Frame can
    // take several.
    static void Pointer(int id, PointerPhase phase, Vector2 pos) { Input::QueuePointer(id, phase, pos); }

    std::unique_ptr<HeadlessBackend> recorder;
};

}  // namespace uitest
