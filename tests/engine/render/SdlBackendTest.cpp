// Draws with the real SDL2 software renderer into a surface and checks pixels.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/render/SdlBackend.h"
#include "engine/render/SpriteCatalog.h"

using namespace engine;

namespace {

// Compares the four channels one by one, alpha included. The default tolerance of 0.02 is about 5
// steps of 255, enough for rounding when a colour passes through 8-bit pixels.
bool Near(Color a, Color b, float tol = 0.02f) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
           std::fabs(a.a - b.a) <= tol;
}

class SdlBackendTest : public ::testing::Test {
protected:
    // The data root points at a folder meant to hold no images, so sprites fall back to
    // placeholders unless a test sets another root. The reset comes first so that the root is set
    // on the new catalog instance.
    void SetUp() override {
        SpriteCatalog::ResetInstance();
        SpriteCatalog::Instance().SetDataRoot(std::filesystem::temp_directory_path() / "render-test-empty-root");
        ASSERT_TRUE(surface.ok()) << SDL_GetError();
    }
    // The catalog is shared by the whole process; styles or a data root set by one test would
    // otherwise reach the next.
    void TearDown() override { SpriteCatalog::ResetInstance(); }
    // Must be declared before backend, which is built from this surface's renderer. Members are
    // destroyed in reverse order, so the renderer also outlives the backend.
    SoftwareSurface surface{200, 120};
    SdlBackend backend{surface.renderer()};
};

TEST_F(SdlBackendTest, ShapesLandWhereTheyAreDrawnWithSoftEdges) {
    const Color bg = Color::FromBytes(10, 20, 30);
    backend.BeginFrame(bg);
    backend.FillCircle({50, 50}, 20, Color::red());
    backend.FillRoundedRect({100, 20, 60, 40}, 8, Color::FromBytes(0, 0, 255));
    backend.DrawLine({10, 100}, {190, 100}, 4, Color::green());
    std::vector<Vector2> tri{{170, 70}, {190, 90}, {150, 90}};
    backend.FillPolygon(tri, Color::white());
    backend.EndFrame();

    EXPECT_TRUE(Near(surface.PixelAt(50, 50), Color::red()));
    // 17 px above the centre of a circle of radius 20, so inside; the next sample is 25 px above
    // it, so outside.
    EXPECT_TRUE(Near(surface.PixelAt(50, 33), Color::red()));      // inside the edge
    EXPECT_TRUE(Near(surface.PixelAt(50, 25), bg));                // outside
    EXPECT_TRUE(Near(surface.PixelAt(130, 40), Color::blue()));
    // The corner's arc has its centre at (108,28). This pixel is 7 px away on both axes, about 9.9
    // in all, which is beyond the radius of 8, so it must not be solid blue.
    EXPECT_TRUE(Near(surface.PixelAt(101, 21), bg, 0.25f) || surface.PixelAt(101, 21).b < 0.9f);  // rounded corner
    EXPECT_TRUE(Near(surface.PixelAt(100, 100), Color::green()));
    EXPECT_TRUE(Near(surface.PixelAt(100, 96), bg));
    EXPECT_TRUE(Near(surface.PixelAt(170, 85), Color::white()));
    // The circle's rim is blended, neither background nor full red.
    bool partial = false;
    // The leftmost point of the circle is at x = 30. A few pixels on both sides are scanned
    // because the exact place of the blended one is left open.
    for (int x = 28; x <= 32; ++x) {
        Color c = surface.PixelAt(x, 50);
        if (c.r > bg.r + 0.1f && c.r < 0.9f) partial = true;
    }
    EXPECT_TRUE(partial);
}

TEST_F(SdlBackendTest, MissingSpritesDrawTheirPlaceholderTheSameEveryTime) {
    backend.BeginFrame(Color::black());
    backend.DrawSprite({"tower/cannon", {0, 0, 100, 100}});
    backend.EndFrame();
    Color centre = surface.PixelAt(50, 20);
    EXPECT_GT(centre.a, 0.9f);
    EXPECT_FALSE(Near(centre, Color::black()));
    EXPECT_EQ(backend.CachedSpriteCount(), 1u);

    // A second surface and backend share no texture cache with the first, so equal pixels mean the
    // placeholder was generated the same way twice. Pixels are compared exactly, on a grid of 7
    // px.
    SoftwareSurface other(200, 120);
    SdlBackend second(other.renderer());
    second.BeginFrame(Color::black());
    second.DrawSprite({"tower/cannon", {0, 0, 100, 100}});
    second.EndFrame();
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 100; x += 7) ASSERT_EQ(surface.PixelAt(x, y), other.PixelAt(x, y)) << x << "," << y;
}

// A placeholder shows its shape and, when styled, its glyph; the address
// appears only under the debug switch.
TEST_F(SdlBackendTest, PlaceholdersShowTheirGlyphAndNeverTheirAddressUnlessAsked) {
    const std::string address = "Icons/Tower_Long_Address_1001.png";
    // Builds a new backend for each call, so no texture cached under an earlier style or debug
    // setting can be reused.
    auto draw = [&](SoftwareSurface& target) {
        SdlBackend b(target.renderer());
        b.BeginFrame(Color::black());
        b.DrawSprite({address, {0, 0, 128, 128}});
        b.EndFrame();
    };
    // Pixels of the drawn image that differ from the bare shape (text drawn on it).
    auto marked = [&](SoftwareSurface& target, const PlaceholderLook& look) {
        // Holds four bytes per pixel. The index below assumes rows of 128 pixels, so
        // kPlaceholderSize has to stay 128, the size at which the sprite is drawn; then one image
        // pixel matches one screen pixel.
        std::vector<uint8_t> raw = RasterizePlaceholder(look, kPlaceholderSize, kPlaceholderSize);
        int n = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // Rows follow each other without padding: pixel (3,1) starts at byte (1 * 128 + 3)
                // * 4 = 524.
                const uint8_t* p = &raw[(static_cast<size_t>(y) * 128 + x) * 4];
                // Pixels that are not fully opaque are blended with the black background on
                // screen, so they would differ from the raw image even with no text on them.
                if (p[3] != 255) continue;
                if (!Near(target.PixelAt(x, y), Color::FromBytes(p[0], p[1], p[2]), 0.08f)) ++n;
            }
        return n;
    };

    SoftwareSurface plain(128, 128);
    draw(plain);
    EXPECT_EQ(marked(plain, PlaceholderLookFor(address)), 0);  // no label at all

    std::vector<std::string> errors;
    // The rule's pattern ends in a star, so it covers the long address used here. Styles are set
    // before the look is fetched and the glyph is drawn, since both depend on them.
    SpriteCatalog::Instance().SetStyles(PlaceholderStyles::Parse(
        R"({"rules": [{"match": "Icons/Tower_*", "shape": "circle", "fill": "#F2C230", "glyph-color": "#000000", "glyph": "金"}]})",
        "styles", errors));
    ASSERT_TRUE(errors.empty());
    const PlaceholderLook styled = SpriteCatalog::Instance().PlaceholderFor(address);
    SoftwareSurface glyph(128, 128);
    draw(glyph);
    const int glyphPixels = marked(glyph, styled);
    EXPECT_GT(glyphPixels, 300);  // a large glyph
    // It stays in the shape's middle: the band around it is the bare shape.
    int outside = 0;
    std::vector<uint8_t> raw = RasterizePlaceholder(styled, 128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // 63.5 is the middle of pixels 0 to 127. With a limit of 42 the skipped square covers
            // pixels 22 to 105 on each axis.
            const float dx = x - 63.5f, dy = y - 63.5f;
            if (std::fabs(dx) < 42.0f && std::fabs(dy) < 42.0f) continue;  // the glyph's box, shadow included
            const uint8_t* p = &raw[(static_cast<size_t>(y) * 128 + x) * 4];
            if (p[3] == 255 && !Near(glyph.PixelAt(x, y), Color::FromBytes(p[0], p[1], p[2]), 0.08f)) ++outside;
        }
    EXPECT_EQ(outside, 0);

    SpriteCatalog::ShowPlaceholderAddresses(true);
    SoftwareSurface debug(128, 128);
    draw(debug);
    // Switched off right after the draw and before the checks, because the flag belongs to the
    // class and not to this test's backend.
    SpriteCatalog::ShowPlaceholderAddresses(false);
    const int addressPixels = marked(debug, styled);
    EXPECT_GT(addressPixels, 50);
    // A different count shows that the debug switch changed what is drawn and that the glyph was
    // not simply drawn again.
    EXPECT_NE(addressPixels, glyphPixels);
}

TEST_F(SdlBackendTest, TextInBothFacesIsDrawnAndCached) {
    // Stops here if a font is missing, since the pixel and cache counts below would then say
    // nothing about drawing text.
    ASSERT_TRUE(backend.HasFont(FontFace::Latin));
    ASSERT_TRUE(backend.HasFont(FontFace::CJK));
    backend.BeginFrame(Color::black());
    TextStyle st;
    st.fontSize = 20;
    backend.DrawText("Hello", {0, 0, 100, 30}, st);
    backend.DrawText("你好<color=#FF0000>世界</color>", {0, 40, 200, 30}, st);
    backend.EndFrame();
    int white = 0, red = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 200; ++x) {
            Color c = surface.PixelAt(x, y);
            // White is counted over both lines of text, but red only from y = 40 down, where the
            // tagged text is drawn.
            if (c.r > 0.8f && c.g > 0.8f) ++white;
            if (c.r > 0.8f && c.g < 0.2f && y >= 40) ++red;
        }
    EXPECT_GT(white, 30);
    EXPECT_GT(red, 20);
    size_t cached = backend.CachedTextCount();
    // One entry for "Hello" and one for each of the two colour runs of the second string.
    EXPECT_EQ(cached, 3u);
    // The same text, box and style again must find its cached entry and leave the count as it was.
    backend.DrawText("Hello", {0, 0, 100, 30}, st);
    EXPECT_EQ(backend.CachedTextCount(), cached);
    // Real measurement: Chinese is wider per character than the Latin approximation of it.
    EXPECT_GT(backend.Measurer().Width("你好", FontFace::CJK, 20, false), 30.0f);
}

TEST_F(SdlBackendTest, ClipLimitsDrawing) {
    backend.BeginFrame(Color::black());
    backend.SetClip(Rect{0, 0, 50, 120});
    // Covers the whole surface, so the only thing that can keep the right side black is the clip
    // at x = 50.
    backend.FillRoundedRect({0, 0, 200, 120}, 0, Color::white());
    backend.SetClip(std::nullopt);
    backend.EndFrame();
    EXPECT_TRUE(Near(surface.PixelAt(25, 60), Color::white()));
    EXPECT_TRUE(Near(surface.PixelAt(100, 60), Color::black()));
}

TEST_F(SdlBackendTest, ScreenshotWritesAPngWithTheFramesPixels) {
    backend.BeginFrame(Color::FromBytes(0, 128, 0));
    backend.FillCircle({100, 60}, 30, Color::FromBytes(255, 255, 0));
    backend.EndFrame();
    auto file = std::filesystem::temp_directory_path() / "engine_render_shot.png";
    std::string error;
    ASSERT_TRUE(backend.SaveScreenshot(file, &error)) << error;
    SDL_Surface* img = IMG_Load(file.string().c_str());
    ASSERT_NE(img, nullptr);
    // The file may load in another pixel format. RGBA32 fixes the byte order in memory as red,
    // green, blue, alpha, which the reader below relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(img);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 200);
    auto at = [&](int x, int y) {
        // Rows are stepped by pitch, which is in bytes and may be larger than width * 4.
        const uint8_t* p = static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Color::FromBytes(p[0], p[1], p[2], p[3]);
    };
    EXPECT_TRUE(Near(at(100, 60), Color::FromBytes(255, 255, 0)));
    EXPECT_TRUE(Near(at(5, 5), Color::FromBytes(0, 128, 0)));
    SDL_FreeSurface(rgba);
    std::filesystem::remove(file);

    // A folder that does not exist must give false and a message that names the path, not a silent
    // failure.
    EXPECT_FALSE(backend.SaveScreenshot("/no/such/folder/x.png", &error));
    EXPECT_NE(error.find("/no/such/folder/x.png"), std::string::npos);
}

TEST_F(SdlBackendTest, SpriteFilesReplaceTheirPlaceholder) {
    auto root = std::filesystem::temp_directory_path() / "render-test-root";
    std::filesystem::create_directories(root / "ui");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    // Saved as ui/blue.png under the root and looked up below as "ui/blue", without the extension.
    ASSERT_EQ(IMG_SavePNG(s, (root / "ui" / "blue.png").string().c_str()), 0);
    SDL_FreeSurface(s);
    // Set only after the file is written, so the lookup that follows can find it.
    SpriteCatalog::Instance().SetDataRoot(root);
    EXPECT_TRUE(SpriteCatalog::Instance().Info("ui/blue").fromFile);
    EXPECT_EQ(SpriteCatalog::Instance().Info("ui/blue").width, 8);
    backend.BeginFrame(Color::black());
    backend.DrawSprite({"ui/blue", {0, 0, 40, 40}});
    backend.EndFrame();
    EXPECT_TRUE(Near(surface.PixelAt(20, 20), Color::blue()));
    // An 8 x 4 image fitted with its proportions kept would be 20 px high and leave this corner
    // black. Blue here means it was stretched to the square.
    EXPECT_TRUE(Near(surface.PixelAt(2, 2), Color::blue()));  // a file fills its rectangle
    std::filesystem::remove_all(root);
}

}  // namespace
