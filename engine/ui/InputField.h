// A single-line text entry control. A click focuses it (it becomes the event
// system's selected object); while focused it takes the frame's typed text
// and keys in arrival order:
//
//   typed text   inserted at the caret, one code point at a time; invalid
//                UTF-8 and control characters are dropped, then the content
//                type and the character limit decide what may go in
//   Backspace    removes the code point before the caret (held: repeats)
//   Left, Right  move the caret by one code point
//   Return       onSubmit, then the focus ends (onEndEdit)
//   Escape       the focus ends (onEndEdit); the press is taken, so it does
//                not also reach the game (the driver quits on a free Escape)
//
// A press anywhere else ends the focus too. The text shows through the Text
// component (rich text off: typed tags stay literal), the placeholder shows
// while the text is empty and the field is not focused, and a caret blinks
// on unscaled time while focused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class InputField;

// The caret's quad, on an object the field creates below its text.
class InputFieldCaret : public Graphic {
public:
    WeakRef<InputField> field;
    void OnPopulateMesh(VertexHelper& vh) override;
    void Draw(const UIDrawContext& ctx) override;
};

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IUpdateSelectedHandler {
public:
    // Which characters may be typed. Standard: any; Alphanumeric: ASCII
    // letters and digits; IntegerNumber: digits with an optional leading '-';
    // DecimalNumber: the same with at most one '.'.
    enum class ContentType { Standard, Alphanumeric, IntegerNumber, DecimalNumber };
    enum class LineType { SingleLine };

    WeakRef<Text> textComponent;  // empty: the child Text named "Text"
    std::string textComponentPath;
    WeakRef<Graphic> placeholder;  // empty: the child graphic named "Placeholder" (if any)
    std::string placeholderPath;
    int characterLimit = 0;  // code points; 0 = no limit
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    bool readOnly = false;  // focusable and the caret moves, but nothing edits the text
    float caretBlinkRate = 0.85f;  // blinks per second; 0 keeps the caret on
    float caretWidth = 2.0f;
    Color caretColor = Color::FromBytes(50, 50, 50);

    UIEvent<std::string> onValueChanged;  // after each change, with the new text
    UIEvent<std::string> onEndEdit;       // the focus ended
    UIEvent<std::string> onSubmit;        // Return while focused (before onEndEdit)

    const std::string& text() const { return m_text; }
    // Both filter the text as typing would (content type, limit, invalid
    // bytes, control characters) and put the caret at its end.
    void SetText(std::string_view text);  // onValueChanged when it changes
    void SetTextWithoutNotify(std::string_view text);

    bool isFocused() const { return m_focused; }
    size_t caretPosition() const { return m_caret; }  // in code points
    void SetCaretPosition(size_t codePoint);           // clamped to the text
    // Takes or ends the focus through the current event system.
    void ActivateInputField();
    void DeactivateInputField();
    // The caret is drawn now (focused, and in the visible half of a blink).
    bool caretVisible() const;
    // The caret's rectangle in the text's local rectangle space.
    Rect CaretRect() const;

    void Awake() override;
    void OnCloned(const Component& original) override;
    void OnDisable() override;
    void ReadFields(FieldReader& reader) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnUpdateSelected() override;

private:
    std::string Filtered(std::string_view text) const;
    void Apply(std::string text, size_t caret, bool notify);
    void Insert(std::string_view typed);
    void Backspace();
    bool Accepts(char32_t c, const std::string& text, size_t at) const;
    void EndEdit();
    void Refresh();
    void RestartBlink();
    void EnsureCaret();

    std::string m_text;
    size_t m_caret = 0;
    bool m_focused = false;
    double m_blinkStart = 0.0;
    WeakRef<InputFieldCaret> m_caretGraphic;
    std::string m_caretPath;
};

}  // namespace engine
