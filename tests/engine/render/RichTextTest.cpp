/*
 * Checks the rich text parser, the UTF-8 helpers, the font face choice and the line layout without
 * opening a window or loading a font. The parser tests turn tagged strings into runs and compare
 * text, colour, weight and size. The layout tests feed strings through LayoutText with an
 * ApproxTextMeasurer, whose fixed widths per character let the expected positions be worked out by
 * hand. Each test builds its own style and measurer, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "engine/render/RichText.h"

using namespace engine;

namespace {

// One row of the table: the input and the runs it must give, in order. Colours are kept as
// eight-digit hex with alpha last, so six-digit input such as #FF0000 is expected back as
// #FF0000FF.
struct RunCase {
    const char* name;
    const char* text;
    std::vector<std::pair<std::string, std::string>> runs;  // text, colour hex
};

TEST(RichText, ParsesColourTagsIntoRuns) {
    const RunCase cases[] = {
        {"plain", "hello", {{"hello", "#FFFFFFFF"}}},
        {"hex6", "a<color=#FF0000>b</color>c", {{"a", "#FFFFFFFF"}, {"b", "#FF0000FF"}, {"c", "#FFFFFFFF"}}},
        {"hex8 and name", "<color=#00FF0080>x</color><color=red>y</color>", {{"x", "#00FF0080"}, {"y", "#FF0000FF"}}},
        {"nested", "<color=red>a<color=blue>b</color>c</color>",
         {{"a", "#FF0000FF"}, {"b", "#0000FFFF"}, {"c", "#FF0000FF"}}},
        {"unclosed runs to the end", "<color=#112233>abc", {{"abc", "#112233FF"}}},
        {"stray close stays literal", "a</color>b", {{"a</color>b", "#FFFFFFFF"}}},
        {"unknown tag stays literal", "<foo>x", {{"<foo>x", "#FFFFFFFF"}}},
        {"bad colour stays literal", "<color=#12>x</color>", {{"<color=#12>x</color>", "#FFFFFFFF"}}},
        {"lone angle bracket", "1 < 2", {{"1 < 2", "#FFFFFFFF"}}},
        {"chinese", "获得<color=#FFD700>金币</color>", {{"获得", "#FFFFFFFF"}, {"金币", "#FFD700FF"}}},
    };
    for (const auto& c : cases) {
        auto runs = ParseRichText(c.text, TextStyle{});
        // Must be an ASSERT: the loop below indexes both lists by the same i and would read past
        // the shorter one if the counts differed.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].first) << c.name;
            EXPECT_EQ(ColorToHex(runs[i].color), c.runs[i].second) << c.name;
        }
    }
}

TEST(RichText, BoldAndSizeTagsAndPlainMode) {
    TextStyle st;
    st.fontSize = 20;
    auto runs = ParseRichText("a<b>b</b><size=40>c</size>", st);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_FALSE(runs[0].bold);
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[2].size, 40.0f);
    // Bold ends at its closing tag, so the run after it is plain again.
    EXPECT_EQ(runs[2].bold, false);

    // With rich text off the tags are ordinary characters and the string comes back as one run.
    // StripRichText takes no style, so it removes tags whatever this flag says.
    st.richText = false;
    runs = ParseRichText("<color=red>x</color>", st);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "<color=red>x</color>");
    EXPECT_EQ(StripRichText("<color=red>x</color>y"), "xy");
}

TEST(RichText, Utf8RoundTripAndInvalidBytes) {
    std::string s = "A金€😀";
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(s)), s);
    // The literal is split in two because a hex escape takes as many hex digits as follow it, and
    // "a" is one.
    EXPECT_EQ(DecodeUtf8("\xFF" "a"), std::u32string(U"\uFFFDa"));
    // E4 B8 starts a three-byte character. Each of the two bytes gives its own replacement
    // character.
    EXPECT_EQ(DecodeUtf8("\xE4\xB8"), std::u32string(U"\uFFFD\uFFFD"));  // truncated sequence
    EXPECT_EQ(ResolveFace("Hello", FontFace::Auto), FontFace::Latin);
    // An accented letter lies outside ASCII but must not switch the text to the CJK face.
    EXPECT_EQ(ResolveFace("Hé", FontFace::Auto), FontFace::Latin);
    EXPECT_EQ(ResolveFace("你好", FontFace::Auto), FontFace::CJK);
    // Auto looks at the characters; a face asked for by name is kept even for Chinese text.
    EXPECT_EQ(ResolveFace("你好", FontFace::Latin), FontFace::Latin);
}

TEST(TextLayout, WrapsAtWordsAndBetweenCjkCharacters) {
    ApproxTextMeasurer m;  // 0.55 em per Latin character, 1 em per CJK character
    TextStyle st;
    st.fontSize = 10;
    // "aaaa bbbb" is 9 chars = 49.5 px; box 30 px wide holds one word per line.
    TextLayout l = LayoutText("aaaa bbbb", {0, 0, 30, 100}, st, m);
    EXPECT_EQ(l.lineCount, 2);
    ASSERT_EQ(l.runs.size(), 2u);
    EXPECT_EQ(l.runs[0].text, "aaaa");
    EXPECT_EQ(l.runs[1].text, "bbbb");
    // A line is 1.2 times the font size high, so at size 10 the second line starts at 12.
    EXPECT_FLOAT_EQ(l.runs[1].position.y, 12.0f);

    // Five CJK characters of 10 px in a 25 px box: 2 + 2 + 1.
    l = LayoutText("一二三四五", {0, 0, 25, 100}, st, m);
    EXPECT_EQ(l.lineCount, 3);
    EXPECT_EQ(l.face, FontFace::CJK);

    st.wrap = false;
    l = LayoutText("aaaa bbbb", {0, 0, 30, 100}, st, m);
    EXPECT_EQ(l.lineCount, 1);

    st.wrap = true;
    l = LayoutText("a\nb\n", {0, 0, 100, 100}, st, m);
    // The newline at the end opens a third, empty line, which still counts.
    EXPECT_EQ(l.lineCount, 3);
}

TEST(TextLayout, AnchorsPlaceTheBlockInsideTheBox) {
    ApproxTextMeasurer m;
    TextStyle st;
    st.fontSize = 10;  // "ab" = 11 px wide, 12 px high
    // In a 100 x 50 box the free space is 100 - 11 = 89 across and 50 - 12 = 38 down. Right and
    // lower anchors use the whole of it, the centre half: 44.5 and 19.
    struct Case { TextAnchor anchor; float x, y; } cases[] = {
        {TextAnchor::UpperLeft, 0, 0},       {TextAnchor::UpperRight, 89, 0},
        {TextAnchor::MiddleCenter, 44.5f, 19}, {TextAnchor::LowerLeft, 0, 38},
        {TextAnchor::LowerRight, 89, 38},
    };
    for (const auto& c : cases) {
        st.anchor = c.anchor;
        TextLayout l = LayoutText("ab", {0, 0, 100, 50}, st, m);
        ASSERT_EQ(l.runs.size(), 1u);
        EXPECT_NEAR(l.runs[0].position.x, c.x, 1e-4) << ToString(c.anchor);
        EXPECT_NEAR(l.runs[0].position.y, c.y, 1e-4) << ToString(c.anchor);
    }
}

TEST(TextLayout, ColouredRunsKeepTheirColourAcrossWraps) {
    ApproxTextMeasurer m;
    TextStyle st;
    st.fontSize = 10;
    TextLayout l = LayoutText("x <color=red>aaaa bbbb</color>", {0, 0, 30, 100}, st, m);
    // "x aaaa" is 6 characters = 33 px and does not fit in 30, so the text breaks both before
    // "aaaa" and inside the red tag.
    ASSERT_GE(l.runs.size(), 3u);
    EXPECT_EQ(l.runs.back().text, "bbbb");
    EXPECT_EQ(ColorToHex(l.runs.back().color), "#FF0000FF");
}

}  // namespace
