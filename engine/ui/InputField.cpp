/*
 * Keeps one UTF-8 string and a caret counted in code points, and edits both from the frame's typed
 * text and key presses while the field is focused. Text set from code passes through Filtered and
 * typed text through Insert; both put each code point to Accepts and hand the result to Apply,
 * which stores it, refreshes the visible parts and then notifies. Focus goes through the event
 * system: ActivateInputField only asks to be selected, OnSelect starts the edit and EndEdit closes
 * it. Listeners may end the edit or destroy the field, so OnUpdateSelected checks for both between
 * its steps.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Utf8.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIInternal.h"

namespace engine {

namespace {

// Newline and tab fall below 0x20, and U+2028 and U+2029 are the Unicode line and paragraph
// separators, so no line break can enter the single-line text.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The field's text is always valid UTF-8, so code points are found by their lead bytes.
size_t CountCodePoints(const std::string& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !IsContinuation(c); }));
}

// Turns a caret index into a byte index by counting lead bytes. In "aéb" the é takes two bytes, so
// code point 2 gives byte 3. An index at or past the end gives size(), which is what an insertion
// at the end needs.
size_t ByteOffset(const std::string& s, size_t codePoint) {
    size_t i = 0;
    for (size_t n = 0; i < s.size(); ++i) {
        if (IsContinuation(s[i])) continue;
        if (n++ == codePoint) return i;
    }
    return s.size();
}

// A part of the field: the T at a designer path below it, or (no path) the
// first T below it on an object named `defaultName`; null when absent.
template <class T>
T* FindPart(Component* field, const std::string& path, const char* defaultName) {
    GameObject* self = field->gameObject();
    if (!path.empty()) {
        GameObject* go = ui::FindBelow(self, path);
        T* part = go ? go->GetComponent<T>() : nullptr;
        // A designer path that leads nowhere is reported and does not fall back to the default
        // name. Without a path a missing part passes silently, since a field may have no
        // placeholder.
        if (!part)
            Log::Error(field->typeName() + " on \"" + self->name() + "\": \"" + path + "\" names no " +
                       ShortTypeName(typeid(T)) + " below it");
        return part;
    }
    for (T* part : self->GetComponentsInChildren<T>(true))
        if (part->gameObject() != self && part->gameObject()->name() == defaultName) return part;
    return nullptr;
}

}  // namespace

// ---- caret ----

void InputFieldCaret::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    InputField* f = field.Get();
    if (!f) return;
    Rect r = f->CaretRect();
    UIVertex q[4];
    Vector3 corners[4] = {{r.x, r.y, 0}, {r.x, r.yMax(), 0}, {r.xMax(), r.yMax(), 0}, {r.xMax(), r.y, 0}};
    for (int i = 0; i < 4; ++i) {
        q[i].position = corners[i];
        q[i].color = color();
    }
    vh.AddUIVertexQuad(q);
}

// Blinking only skips the draw; the quad stays built, so no mesh has to be regenerated at each
// blink.
void InputFieldCaret::Draw(const UIDrawContext& ctx) {
    InputField* f = field.Get();
    if (f && f->caretVisible()) Graphic::Draw(ctx);
}

// ---- field ----

void InputField::Awake() {
    Selectable::Awake();
    // A reference that is already set wins over the path and the default name.
    if (!textComponent.Get()) textComponent = FindPart<Text>(this, textComponentPath, "Text");
    if (!placeholder.Get()) placeholder = FindPart<Graphic>(this, placeholderPath, "Placeholder");
    if (!m_caretPath.empty()) {
        GameObject* go = ui::FindBelow(gameObject(), m_caretPath);
        m_caretGraphic = go ? go->GetComponent<InputFieldCaret>() : nullptr;
        m_caretPath.clear();
    }
    // A caret that already exists must point at this field, because both its rectangle and its
    // visibility are asked from the field it refers to.
    if (InputFieldCaret* c = m_caretGraphic.Get()) c->field = this;
    // Typed text is shown as typed: markup in it is not interpreted.
    if (Text* t = textComponent.Get()) t->supportRichText = false;
    // Has to follow the lookups above, as Refresh writes into the parts they found.
    SetTextWithoutNotify(m_text);  // a designer text passes the same filter
}

// Awake resolves a caret path left here and then clears it.
void InputField::OnCloned(const Component& original) {
    Selectable::OnCloned(original);
    ui::RemapOnClone(original, textComponent, textComponentPath);
    ui::RemapOnClone(original, placeholder, placeholderPath);
    ui::RemapOnClone(original, m_caretGraphic, m_caretPath);
    m_focused = false;  // the copy is not the selected object
}

// Disabling a focused field ends its edit, so onEndEdit still fires.
void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::ReadFields(FieldReader& r) {
    Selectable::ReadFields(r);
    r.Read("text", m_text);
    r.Read("textComponent", textComponentPath);
    r.Read("placeholder", placeholderPath);
    if (r.Read("characterLimit", characterLimit) && characterLimit < 0)
        r.Fail("characterLimit", "must be 0 (no limit) or more");
    r.ReadEnum("contentType", contentType,
               {{"Standard", ContentType::Standard}, {"Alphanumeric", ContentType::Alphanumeric},
                {"IntegerNumber", ContentType::IntegerNumber}, {"DecimalNumber", ContentType::DecimalNumber}});
    r.ReadEnum("lineType", lineType, {{"SingleLine", LineType::SingleLine}});
    r.Read("readOnly", readOnly);
    r.Read("caretBlinkRate", caretBlinkRate);
    r.Read("caretWidth", caretWidth);
    r.Read("caretColor", caretColor);
}

// Each code point is judged against what has been kept so far, so rejected ones do not count
// towards the limit. As a DecimalNumber "-1.2.3" becomes "-1.23", the second point being refused.
// The loop has no step of its own: it relies on utf8::Next moving i forward for invalid bytes too.
std::string InputField::Filtered(std::string_view text) const {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        if (utf8::Next(text, i, c) && Accepts(c, out, CountCodePoints(out))) utf8::Append(out, c);
    }
    return out;
}

// npos is cut down by Apply to the length of the text, which puts the caret at the end.
void InputField::SetText(std::string_view text) { Apply(Filtered(text), std::string::npos, true); }
void InputField::SetTextWithoutNotify(std::string_view text) { Apply(Filtered(text), std::string::npos, false); }

void InputField::SetCaretPosition(size_t codePoint) {
    m_caret = std::min(codePoint, CountCodePoints(m_text));
    RestartBlink();
    Refresh();
}

// Decides whether c may go into `text` at code point index `at`. The caller passes the text as it
// stands at that moment, since the limit, the sign and the single '.' all depend on it.
bool InputField::Accepts(char32_t c, const std::string& text, size_t at) const {
    if (IsControl(c)) return false;
    if (characterLimit > 0 && CountCodePoints(text) >= static_cast<size_t>(characterLimit)) return false;
    bool digit = c >= '0' && c <= '9';
    bool leadingMinus = !text.empty() && text[0] == '-';
    switch (contentType) {
        case ContentType::Standard: return true;
        case ContentType::Alphanumeric: return digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        case ContentType::IntegerNumber:
        case ContentType::DecimalNumber:
            if (at == 0 && leadingMinus) return false;  // nothing goes before the sign
            // A sign may be added in front of existing digits: with "12" and the caret at 0, '-'
            // gives "-12". A second one is refused by the check above at index 0 and by this one
            // elsewhere.
            if (c == '-') return at == 0;
            if (c == '.') return contentType == ContentType::DecimalNumber && text.find('.') == std::string::npos;
            return digit;
    }
    return false;
}

// Listeners run last, when text, caret and visible parts already agree, so a handler may read the
// field or set its text again. An unchanged text still moves the caret but does not notify.
void InputField::Apply(std::string text, size_t caret, bool notify) {
    bool changed = text != m_text;
    m_text = std::move(text);
    m_caret = std::min(caret, CountCodePoints(m_text));
    Refresh();
    if (changed && notify) onValueChanged.Invoke(m_text);
}

// Works on a copy and applies it once, so several characters typed together raise a single
// onValueChanged. The caret advances only for accepted code points.
void InputField::Insert(std::string_view typed) {
    if (readOnly) return;
    std::string next = m_text;
    size_t caret = m_caret;
    for (size_t i = 0; i < typed.size();) {
        char32_t c = 0;
        if (!utf8::Next(typed, i, c) || !Accepts(c, next, caret)) continue;
        std::string bytes;
        utf8::Append(bytes, c);
        next.insert(ByteOffset(next, caret), bytes);
        ++caret;
    }
    if (next == m_text) return;
    // Done before Apply because a listener called from there may destroy the field; nothing here
    // touches it afterwards.
    RestartBlink();
    Apply(std::move(next), caret, true);
}

void InputField::Backspace() {
    if (readOnly || m_caret == 0) return;
    // The two offsets enclose the whole code point, so a multi-byte character is never cut in
    // half.
    size_t from = ByteOffset(m_text, m_caret - 1), to = ByteOffset(m_text, m_caret);
    std::string next = m_text;
    next.erase(from, to - from);
    RestartBlink();
    Apply(std::move(next), m_caret - 1, true);
}

void InputField::OnPointerClick(PointerEventData&) {
    if (IsInteractable() && isActiveAndEnabled()) ActivateInputField();
}

// Does not set m_focused itself; that happens in OnSelect.
void InputField::ActivateInputField() {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    EventSystem* es = EventSystem::current();
    if (!es) {
        Log::Warning("InputField on \"" + gameObject()->name() + "\": no event system to take the focus");
        return;
    }
    es->SetSelectedGameObject(gameObject());
}

// The edit is closed before the selection is cleared, so an OnDeselect that follows finds
// m_focused false and onEndEdit is not raised twice. The selection is left alone if another object
// holds it.
void InputField::DeactivateInputField() {
    EndEdit();
    EventSystem* es = EventSystem::current();
    if (es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
}

void InputField::OnSelect() {
    if (m_focused || !IsInteractable()) return;
    m_focused = true;
    m_caret = CountCodePoints(m_text);
    Input::SetTextInputActive(true);
    // The caret object must exist before Refresh, which gives it its colour and marks its mesh for
    // rebuilding.
    EnsureCaret();
    RestartBlink();
    Refresh();
}

void InputField::OnDeselect() { EndEdit(); }

void InputField::EndEdit() {
    // The flag is cleared before the listeners run, so a handler that deactivates the field again
    // returns here.
    if (!m_focused) return;
    m_focused = false;
    Input::SetTextInputActive(false);
    Refresh();
    onEndEdit.Invoke(m_text);
}

void InputField::OnUpdateSelected() {
    if (!m_focused) return;
    if (!IsInteractable()) {  // switched off while focused: the typing goes nowhere
        DeactivateInputField();
        return;
    }
    const std::string& typed = Input::inputString();
    // Bytes of `typed` already inserted. Each key press carries the offset of the text that came
    // before it, which keeps keys and characters in order: for "ab" with Backspace at offset 1,
    // 'a' goes in, is removed, and then 'b' goes in.
    size_t done = 0;
    for (const KeyPress& p : Input::keyPresses()) {
        if (!m_focused || IsDestroyed()) return;  // a listener ended the edit
        size_t at = std::min(p.textOffset, typed.size());
        if (at > done) {
            Insert(std::string_view(typed).substr(done, at - done));
            done = at;
            if (!m_focused || IsDestroyed()) return;
        }
        switch (p.key) {
            case KeyCode::Backspace: Backspace(); break;
            case KeyCode::Left:
                if (m_caret > 0) SetCaretPosition(m_caret - 1);
                break;
            // May ask for one past the end; SetCaretPosition clamps it.
            case KeyCode::Right: SetCaretPosition(m_caret + 1); break;
            case KeyCode::Return:
                // A held Return must not submit again through its repeats.
                if (p.repeat) break;
                onSubmit.Invoke(m_text);
                if (!IsDestroyed()) DeactivateInputField();
                return;
            case KeyCode::Escape:
                Input::UseKeyDown(KeyCode::Escape);
                DeactivateInputField();
                return;
            default: break;
        }
    }
    // Text typed after the last key press, or all of it when no key was pressed.
    if (m_focused && !IsDestroyed() && done < typed.size()) Insert(std::string_view(typed).substr(done));
}

bool InputField::caretVisible() const {
    if (!m_focused) return false;
    if (caretBlinkRate <= 0.0f) return true;
    // At the default rate of 0.85 a period lasts about 1.18 seconds, and the caret shows for the
    // first 0.59. RestartBlink resets the phase, so the caret is visible right after typing or
    // moving.
    double period = 1.0 / caretBlinkRate;
    double phase = std::fmod(Time::unscaledTimeAsDouble() - m_blinkStart, period);
    return phase < period * 0.5;
}

Rect InputField::CaretRect() const {
    Text* t = textComponent.Get();
    RectTransform* rt = t ? t->rectTransform() : nullptr;
    if (!rt) return {};
    Rect r = rt->rect();
    float whole = t->MeasurePlainWidth(m_text);
    float before = t->MeasurePlainWidth(std::string_view(m_text).substr(0, ByteOffset(m_text, m_caret)));
    // The alignment value counts row by row, three columns to a row, starting at the upper left.
    // The line's left edge follows from the full text width: centred on 0 with a width of 40 it
    // starts at -20, and a caret after 10 units of text stands at -10.
    int col = static_cast<int>(t->alignment) % 3, row = static_cast<int>(t->alignment) / 3;
    float x = (col == 0 ? r.x : col == 1 ? r.center().x - whole * 0.5f : r.xMax() - whole) + before;
    float h = std::min(t->lineHeight(), r.height);
    float y = row == 0 ? r.yMax() - h : row == 1 ? r.center().y - h * 0.5f : r.y;
    // Centred on the gap between characters, so half its width lies on either side.
    return {x - caretWidth * 0.5f, y, caretWidth, h};
}

void InputField::RestartBlink() { m_blinkStart = Time::unscaledTimeAsDouble(); }

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) t->SetText(m_text);
    if (Graphic* p = placeholder.Get()) p->SetEnabled(m_text.empty() && !m_focused);
    if (InputFieldCaret* c = m_caretGraphic.Get()) {
        c->SetColor(caretColor);
        // The quad is computed from the text and m_caret when the mesh is built, so a change to
        // either has to come through Refresh to move it.
        c->SetVerticesDirty();
    }
}

// The caret lives on its own object below the text, stretched over the text's
// rectangle, so it draws after the text and moves with it.
void InputField::EnsureCaret() {
    // Created on first focus and reused later. Without a Text there is nothing to attach it to,
    // and the next OnSelect tries again.
    if (m_caretGraphic.Get()) return;
    Text* t = textComponent.Get();
    if (!t) return;
    GameObject* go = GameObject::Create("Caret", t->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    auto* caret = go->AddComponent<InputFieldCaret>();
    caret->raycastTarget = false;
    caret->field = this;
    m_caretGraphic = caret;
}

}  // namespace engine
