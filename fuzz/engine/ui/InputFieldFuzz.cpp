// Arbitrary bytes typed into a focused text field, mixed with its keys and
// frames: it never crashes, and after every frame its text is valid UTF-8
// without control characters, within its limit and its content type, with
// the caret inside the text.
//
// Input: byte 0 picks the character limit (low nibble, 0 = none) and the
// content type (high bits); then 0x01 ends a frame, 0x02..0x08 press
// Backspace, Left, Right, Return, Escape, a Backspace auto-repeat or a click
// on the field, and every other byte is typed text.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/render/HeadlessBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Strict UTF-8 walk, written apart from the field's own decoder; returns the
// code points, or -1 when the text is not valid.
long CheckedCodePoints(const std::string& s, InputField::ContentType type) {
    long n = 0;
    for (size_t i = 0; i < s.size(); ++n) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return -1;
        uint32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return -1;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return -1;
        bool digit = cp >= '0' && cp <= '9';
        bool alnum = digit || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
        switch (type) {
            case InputField::ContentType::Standard: break;
            case InputField::ContentType::Alphanumeric: Check(alnum); break;
            case InputField::ContentType::IntegerNumber: Check(digit || (cp == '-' && i == 0)); break;
            case InputField::ContentType::DecimalNumber: Check(digit || cp == '.' || (cp == '-' && i == 0)); break;
        }
        i += static_cast<size_t>(len);
    }
    return n;
}

struct FieldScene {
    std::unique_ptr<HeadlessBackend> backend = std::make_unique<HeadlessBackend>(Vector2Int{540, 960});
    InputField* field = nullptr;

    FieldScene() {
        ResetForTests();
        RenderSystem::Instance().SetBackend(backend.get());
        RenderSystem::Instance().Install();
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* go = GameObject::Create("Field", canvas->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta({300, 60});
        go->AddComponent<Image>();
        GameObject* t = GameObject::Create("Text", go->transform());
        auto* trt = t->AddComponent<RectTransform>();
        trt->SetAnchors({0, 0}, {1, 1});
        trt->SetSizeDelta({0, 0});
        t->AddComponent<Text>();
        field = go->AddComponent<InputField>();
    }
    ~FieldScene() {
        ResetForTests();
        RenderSystem::ResetInstance();
    }
    void Click() {
        Input::QueuePointer(0, PointerPhase::Down, {270, 480});
        Input::QueuePointer(0, PointerPhase::Up, {270, 480});
    }
    void Frame() {
        Engine::Tick(1.0f / 60.0f);
        long n = CheckedCodePoints(field->text(), field->contentType);
        Check(n >= 0);
        Check(field->characterLimit == 0 || n <= field->characterLimit);
        Check(field->caretPosition() <= static_cast<size_t>(n));
        Check(field->textComponent->text() == field->text());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FieldScene scene;
    scene.field->characterLimit = data[0] & 0x0F;
    scene.field->contentType = static_cast<InputField::ContentType>((data[0] >> 4) % 4);
    scene.Click();
    scene.Frame();
    std::string text;
    auto flush = [&] {
        Input::QueueText(text);
        text.clear();
    };
    auto press = [&](KeyCode k, bool repeat = false) {
        flush();
        Input::QueueKey(k, true, repeat);
        if (!repeat) Input::QueueKey(k, false);
    };
    for (size_t i = 1; i < size; ++i) {
        switch (data[i]) {
            case 0x01: flush(); scene.Frame(); break;
            case 0x02: press(KeyCode::Backspace); break;
            case 0x03: press(KeyCode::Left); break;
            case 0x04: press(KeyCode::Right); break;
            case 0x05: press(KeyCode::Return); break;
            case 0x06: press(KeyCode::Escape); break;
            case 0x07: press(KeyCode::Backspace, true); break;
            case 0x08: flush(); scene.Click(); break;
            default: text += static_cast<char>(data[i]); break;
        }
    }
    flush();
    scene.Frame();
    return 0;
}
