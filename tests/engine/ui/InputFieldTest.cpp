// The text field driven through the frame loop: queued text and keys reach
// the focused field in arrival order; pointers focus and unfocus it.
#include "UIFixture.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIComponents.h"

using namespace uitest;

namespace {

// The 540 x 960 screen has its centre at (270, 480). SetUp places the field 100 units above that,
// hence 580, which holds as long as one canvas unit is one pixel.
constexpr Vector2 kFieldAt{270, 580};  // screen centre of the field
constexpr Vector2 kOtherAt{270, 280};  // screen centre of another image

// Each test starts with an empty, unfocused field that has a text and a placeholder child, next to
// a second image that serves as the place to click elsewhere.
class InputFieldTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        es = MakeEventSystem();
        canvas = MakeCanvas();
        MakeImage("Other", canvas, {300, 60}, {0, -200});
        Image* bg = MakeImage("Field", canvas, {300, 60}, {0, 100});
        // Neither this text nor the placeholder is ever assigned to the field here. The tests
        // still expect the typed text to show up in it, so the field has to find both among its
        // own children.
        text = MakeRect("Text", bg->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                   ->gameObject()
                   ->AddComponent<Text>();
        text->alignment = TextAnchor::MiddleLeft;
        text->fontSize = 20;
        placeholder = MakeRect("Placeholder", bg->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                          ->gameObject()
                          ->AddComponent<Text>();
        placeholder->SetText("Enter code");
        field = bg->gameObject()->AddComponent<InputField>();
        // All three events go into one log with a prefix, so a test can check the order between
        // different events as well as their values.
        field->onValueChanged.AddListener([this](std::string s) { log.push_back("changed:" + s); });
        field->onSubmit.AddListener([this](std::string s) { log.push_back("submit:" + s); });
        field->onEndEdit.AddListener([this](std::string s) { log.push_back("end:" + s); });
        Frame();
    }
    // Press and release are both sent before the single frame, so one frame has to handle a
    // complete click.
    void Click(Vector2 p) {
        Pointer(0, PointerPhase::Down, p);
        Pointer(0, PointerPhase::Up, p);
        Frame();
    }
    // The release is queued in the same frame as the press. GetKeyDown still answers for that
    // frame after this returns, which the Escape checks rely on.
    void Key(KeyCode k) {
        Input::QueueKey(k, true);
        Input::QueueKey(k, false);
        Frame();
    }
    void Type(const std::string& s) {
        Input::QueueText(s);
        Frame();
    }

    EventSystem* es = nullptr;
    GameObject* canvas = nullptr;
    Text* text = nullptr;
    Text* placeholder = nullptr;
    InputField* field = nullptr;
    // Filled by the listeners from SetUp and never cleared by the helpers, so a test that checks a
    // later phase clears it first.
    std::vector<std::string> log;
};

// One step of typing: text (when `key` is None) or a key press.
struct Step {
    // A step such as {"hello"} sets the text alone and leaves the key at None, which is how the
    // loop tells the two kinds apart.
    std::string text;
    KeyCode key = KeyCode::None;
};
Step K(KeyCode k) { return {"", k}; }
const Step kBack = K(KeyCode::Backspace), kLeft = K(KeyCode::Left), kRight = K(KeyCode::Right);

struct TypingCase {
    const char* name;
    std::vector<Step> steps;
    std::string expected;
    // Counted in code points, not bytes: "兑换码A1" takes 11 bytes in UTF-8 but puts the caret at 5.
    size_t caret;  // code points
    // Zero means no limit, as the rows that leave it out type well past zero characters.
    int limit = 0;
    InputField::ContentType type = InputField::ContentType::Standard;
    bool oneFrame = false;  // queue every step into one frame instead of a frame each
};

// All rows share one field, so each row first puts it back to an empty, unfocused state.
TEST_F(InputFieldTest, TypingTable) {
    using CT = InputField::ContentType;
    // With limit 3, "中文字符" is cut to "中文字", backspace leaves "中文", and of "ab" only "a" still
    // fits. In the invalid UTF-8 row the bytes E4 B8 and AD would form one character together, but
    // they arrive in two separate texts and are dropped, not joined. The literals are split after
    // a hex escape because a following letter such as "b" would otherwise be read as part of it,
    // and the explicit length 3 keeps the zero byte inside "i\0j".
    const TypingCase cases[] = {
        {"ascii", {{"hello"}, {" world"}}, "hello world", 11},
        {"chinese", {{"兑换码"}, {"A1"}}, "兑换码A1", 5},
        {"backspace removes whole code points", {{"a中😀é"}, kBack, kBack, kBack}, "a", 1},
        {"backspace at the start does nothing", {{"ab"}, kLeft, kLeft, kBack}, "ab", 0},
        {"caret moves by code points", {{"中文"}, kLeft, {"a"}, kRight, {"b"}}, "中a文b", 4},
        {"caret stops at both ends", {{"xy"}, kRight, kRight, {"z"}, kLeft, kLeft, kLeft, kLeft, {"0"}}, "0xyz", 1},
        {"backspace mid-text", {{"a中b"}, kLeft, kBack}, "ab", 1},
        {"limit counts code points", {{"中文字符"}, kBack, {"ab"}}, "中文a", 3, 3},
        {"limit holds inserts in the middle", {{"abc"}, kLeft, {"XY"}}, "abc", 2, 3},
        {"alphanumeric", {{"ab-1 2中c_Z9"}}, "ab12cZ9", 7, 0, CT::Alphanumeric},
        {"integer", {{"-12-3.4x"}}, "-1234", 5, 0, CT::IntegerNumber},
        {"integer sign only first", {{"12"}, kLeft, kLeft, {"-"}, {"-"}}, "-12", 1, 0, CT::IntegerNumber},
        {"nothing before the sign", {{"-5"}, kLeft, kLeft, {"7"}}, "-5", 0, 0, CT::IntegerNumber},
        {"decimal", {{"-1.2.3"}}, "-1.23", 5, 0, CT::DecimalNumber},
        {"invalid utf-8 dropped",
         {{"a\xFF" "b\xC0\xAF" "c\xED\xA0\x80" "d\xF4\x90\x80\x80" "e\xE4\xB8"}, {"\xAD" "f"}, {"\xC3\xA9"}},
         "abcdefé", 7},
        {"control bytes dropped", {{"a\tb\nc\rd\x7F" "e\x1B" "f\xC2\x85" "g\xE2\x80\xA8" "h"}, {std::string("i\0j", 3)}},
         "abcdefghij", 10},
        {"text and keys keep their order in one frame", {{"ab"}, kBack, {"c"}, kLeft, {"中"}}, "a中c", 2, 0,
         CT::Standard, true},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A click on a focused field keeps the focus, so without this the next row would go on
        // with the previous row's editing session instead of starting a new one.
        field->DeactivateInputField();
        field->SetTextWithoutNotify("");
        field->characterLimit = c.limit;
        field->contentType = c.type;
        Click(kFieldAt);
        // Stops the test here, since without focus every later check of the row would fail for the
        // same reason.
        ASSERT_TRUE(field->isFocused());
        for (const Step& s : c.steps) {
            if (s.key == KeyCode::None) Input::QueueText(s.text);
            else {
                Input::QueueKey(s.key, true);
                Input::QueueKey(s.key, false);
            }
            if (!c.oneFrame) Frame();
        }
        // In the one-frame row the queue must play in order: "ab", backspace to "a", then "ac",
        // left to caret 1, and "中" goes in between, which gives "a中c" with the caret at 2.
        if (c.oneFrame) Frame();
        EXPECT_EQ(field->text(), c.expected);
        // The child text must show the same content as the field, so a filter that only cleaned
        // one of them is caught.
        EXPECT_EQ(text->text(), c.expected);
        EXPECT_EQ(field->caretPosition(), c.caret);
    }
}

TEST_F(InputFieldTest, HeldBackspaceRepeats) {
    Click(kFieldAt);
    Type("abcd");
    Input::QueueKey(KeyCode::Backspace, true);
    Frame();
    for (int i = 0; i < 2; ++i) {
        // The third argument marks a repeat of a key that is still down, and no release comes in
        // between. One press and two repeats take three characters off "abcd".
        Input::QueueKey(KeyCode::Backspace, true, true);
        Frame();
    }
    EXPECT_EQ(field->text(), "a");
}

TEST_F(InputFieldTest, FocusComesByClickAndEndsByClickElsewhereEscapeOrReturn) {
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(placeholder->enabled());
    Type("lost");  // nobody is focused: the text goes nowhere
    EXPECT_EQ(field->text(), "");

    Click(kFieldAt);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(es->currentSelectedGameObject(), field->gameObject());
    EXPECT_TRUE(Input::textInputActive());
    EXPECT_FALSE(placeholder->enabled());  // focused: the placeholder steps aside
    Type("ab");
    // This must not log an end of editing either: the log checked below holds a single "end:ab".
    Click(kFieldAt);  // a click on the focused field keeps the focus
    Click(kOtherAt);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
    EXPECT_FALSE(Input::textInputActive());
    // One queued text gives one change event, so "ab" is reported once and not letter by letter.
    EXPECT_EQ(log, (std::vector<std::string>{"changed:ab", "end:ab"}));

    log.clear();
    Click(kFieldAt);
    // All three are queued into the same frame. Return has to end the focus in the middle of the
    // queue, so that "c" before it is kept and "d" after it is dropped.
    Input::QueueText("c");
    Input::QueueKey(KeyCode::Return, true);
    Input::QueueText("d");  // after Return: the field is no longer focused
    Frame();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->text(), "abc");
    // Return submits first and ends the edit second, both with the final text.
    EXPECT_EQ(log, (std::vector<std::string>{"changed:abc", "submit:abc", "end:abc"}));
    // No frame follows here; the release is handled in the frame of the next click.
    Input::QueueKey(KeyCode::Return, false);

    log.clear();
    Click(kFieldAt);
    Key(KeyCode::Escape);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));  // the focused field took it
    // Escape ends the edit without a submit and keeps the text as it was.
    EXPECT_EQ(log, (std::vector<std::string>{"end:abc"}));
    Key(KeyCode::Escape);  // nothing focused: the press stays for the driver (which quits)
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));

    // Emptied and unfocused, the placeholder shows again.
    Click(kFieldAt);
    // One press for each letter of "abc".
    for (int i = 0; i < 3; ++i) Key(KeyCode::Backspace);
    Click(kOtherAt);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(placeholder->enabled());
}

TEST_F(InputFieldTest, NotInteractableIgnoresClicksAndTyping) {
    field->SetInteractable(false);
    Click(kFieldAt);
    EXPECT_FALSE(field->isFocused());
    Type("x");
    EXPECT_EQ(field->text(), "");

    field->SetInteractable(true);
    Click(kFieldAt);
    ASSERT_TRUE(field->isFocused());
    // The focus is still there at this moment. The next frame has to give it up and leave both the
    // queued text and the Escape press unused.
    field->SetInteractable(false);  // switched off while focused
    Input::QueueText("y");
    Input::QueueKey(KeyCode::Escape, true);
    Frame();
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));  // not taken by a field that ignores input

    // A canvas group that is not interactable does the same.
    field->SetInteractable(true);
    // The field's own flag is on again, so only the group on its ancestor can refuse the click.
    canvas->AddComponent<CanvasGroup>()->interactable = false;
    Click(kFieldAt);
    EXPECT_FALSE(field->isFocused());
}

TEST_F(InputFieldTest, ReadOnlyFocusesAndMovesTheCaretButKeepsTheText) {
    field->SetText("abc");
    field->readOnly = true;
    // SetText above has logged a change, and the final check expects that editing a read-only
    // field logs nothing.
    log.clear();
    Click(kFieldAt);
    ASSERT_TRUE(field->isFocused());
    Type("x");
    Key(KeyCode::Backspace);
    Key(KeyCode::Left);
    EXPECT_EQ(field->text(), "abc");
    // SetText left the caret at 3, behind the last letter; Left moved it to 2 while the typed
    // letter and the backspace changed nothing.
    EXPECT_EQ(field->caretPosition(), 2u);
    EXPECT_TRUE(log.empty());
}

TEST_F(InputFieldTest, SetTextFiltersAsTypingAndOnlyNotifiesOnChange) {
    field->characterLimit = 4;
    // The newline and the invalid byte are removed without using up the limit, so four characters
    // remain: a, b, 中 and 文. The last one, 字, is cut off.
    field->SetText("a\nb\xFF中文字");
    EXPECT_EQ(field->text(), "ab中文");
    EXPECT_EQ(field->caretPosition(), 4u);
    // The same text again is no change and logs nothing. The next call does change the text, but
    // silently, so one entry is all the log may hold.
    field->SetText("ab中文");
    field->SetTextWithoutNotify("z");
    EXPECT_EQ(log, (std::vector<std::string>{"changed:ab中文"}));
    EXPECT_EQ(text->text(), "z");
    // Rich-text markup typed by the player is shown as typed.
    EXPECT_FALSE(text->supportRichText);
}

TEST_F(InputFieldTest, CaretBlinksOnUnscaledTimeAndFollowsTheText) {
    field->caretBlinkRate = 1.0f;  // on 0.5 s, off 0.5 s
    Time::SetTimeScale(0.0f);      // a paused game still blinks
    Click(kFieldAt);
    // Counts the recorded drawing lines that start with "mesh". The caret is one of them while it
    // shows, and texts are recorded under another word.
    auto caretDrawn = [&] {
        const auto& lines = recorder->Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("mesh", 0) == 0; });
    };
    // Taken right after the click, while the caret is on, so the hidden state is expected to count
    // exactly one less.
    auto shown = caretDrawn();
    EXPECT_TRUE(field->caretVisible());
    // The blink period is 1 s. 0.3 is in the first half, 0.6 and 0.9 in the second, 1.2 is 0.2
    // into the next period, and 1.5 lands on the switch point, which counts as off.
    const bool expected[] = {true, false, false, true, false};  // at 0.3 s, 0.6 s, ... after the focus
    for (bool visible : expected) {
        Frame(0.3f);
        EXPECT_EQ(field->caretVisible(), visible) << Time::unscaledTime();
        EXPECT_EQ(caretDrawn(), visible ? shown : shown - 1);  // the hidden half draws one quad fewer
    }
    // The loop above ended with the caret hidden, so seeing it now proves the restart.
    Type("a");  // typing restarts the blink
    EXPECT_TRUE(field->caretVisible());

    float afterA = field->CaretRect().x;
    Type("bc");
    float afterC = field->CaretRect().x;
    EXPECT_GT(afterC, afterA);
    Key(KeyCode::Left);
    Key(KeyCode::Left);
    // Two steps left from behind "abc" lead back behind "a", where the caret must have the same x
    // as before.
    EXPECT_FLOAT_EQ(field->CaretRect().x, afterA);

    Click(kOtherAt);
    EXPECT_FALSE(field->caretVisible());
    EXPECT_EQ(caretDrawn(), shown - 1);
}

TEST_F(InputFieldTest, DisablingTheFocusedFieldEndsTheEdit) {
    Click(kFieldAt);
    Type("q");
    // No frame runs after this, so the edit must end within the call itself, including the end
    // event and the cleared selection.
    field->gameObject()->SetActive(false);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
    EXPECT_FALSE(Input::textInputActive());
    EXPECT_EQ(log, (std::vector<std::string>{"changed:q", "end:q"}));
}

TEST_F(InputFieldTest, TemplateBuildsAFieldWithItsChildrenAndACopyEditsOnItsOwn) {
    // Template builds components from their type names, so the UI types have to be registered
    // first.
    RegisterUIComponents();
    nlohmann::json rect = {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
    // The integer filter drops the "x" and the limit of 2 keeps "12" of the remaining digits.
    nlohmann::json j = {
        {"name", "Code"},
        {"components",
         {{{"type", "RectTransform"}, {"sizeDelta", {300, 60}}, {"anchoredPosition", {0, -200}}},
          {{"type", "Image"}},
          {{"type", "InputField"}, {"characterLimit", 2}, {"contentType", "IntegerNumber"}, {"text", "x12345"}}}},
        {"children",
         {{{"name", "Text"}, {"components", {rect, {{"type", "Text"}}}}},
          {{"name", "Placeholder"}, {"components", {rect, {{"type", "Text"}, {"text", "Code"}}}}}}}};
    // Placed over "Other" (and drawn above it), so kOtherAt now clicks this field.
    GameObject* go = Template("test", j).InstantiateOrThrow(canvas->transform());
    auto* f = go->GetComponent<InputField>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(), "12");  // the designer text passes the same filter
    ASSERT_NE(f->textComponent.Get(), nullptr);
    EXPECT_EQ(f->textComponent->gameObject()->name(), "Text");
    EXPECT_EQ(f->textComponent->text(), "12");
    ASSERT_NE(f->placeholder.Get(), nullptr);
    EXPECT_FALSE(f->placeholder->enabled());  // there is text

    // Focused once (so it has a caret), then copied: the copy has its own text and caret.
    Click(kOtherAt);
    ASSERT_TRUE(f->isFocused());
    Key(KeyCode::Return);
    // The copy's reference to its text must lead to its own child. If it still led to the
    // original's child, setting "7" on the copy would overwrite the "12" checked below.
    GameObject* copy = GameObject::Instantiate(*go, canvas->transform());
    auto* g = copy->GetComponent<InputField>();
    EXPECT_FALSE(g->isFocused());
    EXPECT_EQ(g->textComponent->gameObject()->transform()->parent(), copy->transform());
    g->SetText("7");
    EXPECT_EQ(f->textComponent->text(), "12");
    EXPECT_EQ(g->textComponent->text(), "7");
    // The template checker rejects a negative limit.
    j["components"][2]["characterLimit"] = -1;
    // Index 2 is the InputField entry. The constructor alone must throw, before anything is
    // instantiated.
    EXPECT_ANY_THROW(Template("bad", j));
}

}  // namespace
