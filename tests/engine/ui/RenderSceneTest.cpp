// A small UI scene drawn twice: recorded by the headless backend and compared
// with the stored record, and drawn by the SDL2 software renderer into a PNG
// whose pixels are checked at known places.
#include "UIFixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/render/SdlBackend.h"

using namespace uitest;

namespace {

class SceneTest : public UITest {
protected:
    // Screen 540 x 960, reference 1080 x 1920: everything at half size.
    void BuildScene() {
        GameObject* canvas = MakeCanvas({1080, 1920}, 0.5f);
        RectTransform* bg = MakeRect("Background", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        bg->gameObject()->AddComponent<Image>()->SetColor(Color::FromBytes(20, 30, 60));

        // Health bar: 600 x 40 reference units at the top centre.
        Image* barBack = MakeImage("BarBack", canvas, {600, 40}, {0, 700}, Color::FromBytes(80, 80, 80));
        Image* fill = MakeImage("BarFill", barBack->gameObject(), {600, 40}, {0, 0}, Color::FromBytes(220, 30, 30));
        fill->type = Image::Type::Filled;
        fill->fillMethod = FillMethod::Horizontal;
        fill->SetFillAmount(0.6f);

        // A button with a label and a sprite icon placeholder.
        Image* button = MakeImage("Button", canvas, {400, 120}, {0, -300}, Color::FromBytes(40, 160, 60));
        RectTransform* label = MakeRect("Label", button->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        auto* text = label->gameObject()->AddComponent<Text>();
        text->SetText("开始 <color=#FFD700>Start</color>");
        text->fontSize = 48;
        text->alignment = TextAnchor::MiddleCenter;
        Image* icon = MakeImage("Icon", canvas, {200, 200}, {0, 0});
        icon->SetSprite("ui/icon/coin");
        // A masked list: its item is clipped to the view; a half-transparent group.
        RectTransform* view = MakeRect("View", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200}, {0, 400});
        view->gameObject()->AddComponent<RectMask2D>();
        MakeImage("Item", view->gameObject(), {300, 300}, {0, 0}, Color::FromBytes(200, 200, 0));
        view->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
        // A hidden object draws nothing.
        MakeImage("Hidden", canvas, {100, 100}, {0, 0})->gameObject()->SetActive(false);
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(SceneTest, HeadlessRecordMatchesTheStoredRecord) {
    BuildScene();
    Frame();
    std::string actual = recorder->Record();
    const std::string expectedPath = std::string(GAME_SOURCE_DIR) + "/tests/engine/ui/expected/small_scene.txt";
    if (const char* update = std::getenv("GAME_UPDATE_EXPECTED"); update && *update == '1') {
        std::ofstream(expectedPath, std::ios::binary) << actual;
    }
    std::string expected = ReadFile(expectedPath);
    ASSERT_FALSE(expected.empty()) << "missing " << expectedPath << " (run with GAME_UPDATE_EXPECTED=1)";
    EXPECT_EQ(actual, expected);
    // The same frame again gives the same record.
    Frame();
    EXPECT_EQ(recorder->Record().substr(recorder->Record().find('\n')), expected.substr(expected.find('\n')));
}

TEST_F(SceneTest, TheGreyMaterialDrawsShapesAndTextsWithoutHue) {
    GameObject* canvas = MakeCanvas({540, 960}, 0.5f);
    Image* button = MakeImage("Buy", canvas, {200, 80}, {0, 0}, Color::FromBytes(40, 160, 60));
    RectTransform* label = MakeRect("Label", button->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->SetText("35");
    text->SetColor(Color::FromBytes(255, 215, 0));
    auto colours = [&](const char* kind) {
        Frame();
        std::vector<std::string> out;
        for (const std::string& line : recorder->Lines()) {
            if (line.rfind(kind, 0) != 0) continue;
            for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1))
                out.push_back(line.substr(at + 1, 8));
        }
        return out;
    };
    auto grey = [](const std::string& hex) { return hex.substr(0, 2) == hex.substr(2, 2) && hex.substr(2, 2) == hex.substr(4, 2); };
    for (const std::string& c : colours("mesh")) EXPECT_FALSE(grey(c)) << c;
    for (const std::string& c : colours("text")) EXPECT_FALSE(grey(c)) << c;
    button->material = "UIGray";
    text->material = "UIGray";
    const auto meshes = colours("mesh"), texts = colours("text");
    ASSERT_FALSE(meshes.empty());
    ASSERT_FALSE(texts.empty());
    for (const std::string& c : meshes) EXPECT_TRUE(grey(c)) << c;
    for (const std::string& c : texts) EXPECT_TRUE(grey(c)) << c;
    // Back to the default material: the colours return.
    button->material.clear();
    for (const std::string& c : colours("mesh")) EXPECT_FALSE(grey(c)) << c;
}

// A text too long for its rectangle is drawn smaller until it fits: too wide
// on one line, or wrapped into more lines than the rectangle holds; a text
// that fits keeps its size, and one that opts out runs over.
TEST_F(SceneTest, ATextThatDoesNotFitItsBoxIsDrawnSmaller) {
    GameObject* canvas = MakeCanvas({540, 960}, 0.5f);
    auto label = [&](const std::string& name, Vector2 size, const std::string& s, bool wrap) {
        RectTransform* r = MakeRect(name, canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, {0, 0});
        auto* t = r->gameObject()->AddComponent<Text>();
        t->SetText(s);
        t->fontSize = 40;
        t->alignment = TextAnchor::MiddleCenter;
        t->horizontalOverflow = wrap ? Text::Overflow::Wrap : Text::Overflow::Overflow;
        return t;
    };
    Text* fits = label("Fits", {400, 60}, "OK", true);
    Text* wide = label("Wide", {200, 60}, "Unbreakable", true);            // one word wider than the box
    Text* tall = label("Tall", {300, 100}, "Watch an ad to revive and replay this wave", true);
    Text* line = label("Line", {200, 60}, "Give Up Now", false);            // no wrapping
    Text* over = label("Over", {200, 60}, "Overlong", true);
    over->shrinkToFit = false;
    Frame();
    ApproxTextMeasurer m;
    auto drawn = [&](const Text* t) {
        for (const std::string& l : recorder->Lines())
            if (l.rfind("text \"" + t->text() + "\"", 0) == 0) {
                const size_t at = l.find(" size=");
                return std::stof(l.substr(at + 6));
            }
        return -1.0f;
    };
    // The canvas draws at its reference size: units are pixels.
    EXPECT_FLOAT_EQ(drawn(fits), 40.0f);
    EXPECT_FLOAT_EQ(drawn(over), 40.0f);
    for (const Text* t : {wide, tall, line}) {
        const float size = drawn(t);
        SCOPED_TRACE(t->text());
        EXPECT_LT(size, 40.0f);
        EXPECT_GE(size, 40.0f * Text::kSmallestFit);
        // At that size the text fits its box.
        const Vector2 box = t->rectTransform()->rect().size();
        TextStyle st;
        st.fontSize = size;
        st.wrap = t->horizontalOverflow == Text::Overflow::Wrap;
        st.face = t->ResolvedFace();
        const TextLayout layout = LayoutText(t->text(), {0, 0, box.x, box.y}, st, m);
        EXPECT_LE(layout.size.x, box.x + 0.5f);
        if (layout.lineCount > 1) {
            EXPECT_LE(layout.size.y, box.y + 0.5f);
        }
    }
}

TEST_F(SceneTest, SoftwareRendererDrawsTheSceneToPng) {
    ASSERT_TRUE(RenderSystem::Instance().AttachOffscreen(540, 960));
    BuildScene();
    Frame();
    auto file = std::filesystem::temp_directory_path() / "engine_ui_scene.png";
    std::string error;
    ASSERT_TRUE(RenderSystem::Instance().SaveScreenshot(file, &error)) << error;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(img, nullptr);
    auto at = [&](int x, int yFromTop) {
        const uint8_t* p = static_cast<uint8_t*>(img->pixels) + yFromTop * img->pitch + x * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        return std::abs(a[0] - b[0]) <= 3 && std::abs(a[1] - b[1]) <= 3 && std::abs(a[2] - b[2]) <= 3;
    };
    // Screen positions (top-left origin): bar centre y = 480 - 350 = 130, x from 120 to 420.
    EXPECT_TRUE(near(at(5, 5), {20, 30, 60}));
    EXPECT_TRUE(near(at(140, 130), {220, 30, 30}));   // filled part
    EXPECT_TRUE(near(at(290, 130), {220, 30, 30}));   // 56 % along: still filled
    EXPECT_TRUE(near(at(320, 130), {80, 80, 80}));    // 66 %: the unfilled back
    EXPECT_TRUE(near(at(80, 130), {20, 30, 60}));     // outside the bar
    // Button: 200 x 60 around (270, 630); its left end is plain green.
    EXPECT_TRUE(near(at(175, 630), {40, 160, 60}));
    // The label draws bright pixels (white Chinese, gold Latin) on the button.
    int white = 0, gold = 0;
    for (int y = 605; y < 655; ++y)
        for (int x = 175; x < 365; ++x) {
            auto c = at(x, y);
            if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++white;
            if (c[0] > 200 && c[1] > 170 && c[2] < 80) ++gold;
        }
    EXPECT_GT(white, 20);
    EXPECT_GT(gold, 20);
    // The masked item (y 205..355): half-transparent yellow inside the view (y 230..330), nothing outside it.
    auto inside = at(270, 280);
    EXPECT_NEAR(inside[0], (200 + 20) / 2, 3);
    EXPECT_NEAR(inside[2], (0 + 60) / 2, 3);
    EXPECT_TRUE(near(at(270, 218), {20, 30, 60}));  // above the view: clipped
    EXPECT_TRUE(near(at(270, 342), {20, 30, 60}));  // below it
    // The coin placeholder covers the centre with its own opaque colour.
    auto centre = at(270, 480);
    EXPECT_FALSE(near(centre, {20, 30, 60}));
    SDL_FreeSurface(img);
    // GAME_SCREENSHOT=<file.png> keeps a copy of the picture.
    if (const char* keep = std::getenv("GAME_SCREENSHOT"); keep && *keep) std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(file);
}

}  // namespace
