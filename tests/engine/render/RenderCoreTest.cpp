/*
 * Tests the render code that needs no window: placeholder looks and their style table, the sprite
 * catalogue, camera conversions and shake, draw ordering, the text-recording backend and shape
 * tessellation. Many tests run a table of cases through one function and print the failing case.
 * SpriteCatalog and SortingLayers are process-wide instances, so the tests that change them reset
 * them before and after; otherwise a style, border or layer would carry over into the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/HeadlessBackend.h"
#include "engine/render/Placeholder.h"
#include "engine/render/SpriteCatalog.h"
#include "engine/render/Tessellator.h"

using namespace engine;

namespace {

TEST(Placeholder, SameAddressSameLookDifferentAddressesDiffer) {
    PlaceholderLook a1 = PlaceholderLookFor("ui/icon/coin.png");
    PlaceholderLook a2 = PlaceholderLookFor("ui/icon/coin.png");
    EXPECT_EQ(a1.shape, a2.shape);
    EXPECT_EQ(a1.fill, a2.fill);
    EXPECT_EQ(a1.label, "");  // players never read an address
    // The hash is fixed, so the look is fixed across runs and machines.
    EXPECT_EQ(HashAddress("ui/icon/coin.png"), 2200906614u);
    int differentShapes = 0, differentColours = 0;
    const char* others[] = {"ui/icon/gem", "tower/1001", "monster/slime", "card/fire", "bg/main"};
    for (const char* o : others) {
        PlaceholderLook b = PlaceholderLookFor(o);
        // A bool adds 0 or 1, so each sum counts the addresses that differ from the first one.
        differentShapes += b.shape != a1.shape;
        differentColours += !(b.fill == a1.fill);
    }
    // Two addresses may share a shape, so one difference is enough here, while the fills of all
    // five must differ.
    EXPECT_GT(differentShapes, 0);
    EXPECT_EQ(differentColours, 5);
    // The debug switch prints the address's last segment, cut to 10 characters.
    const PlaceholderStyles none;
    // The file extension is dropped as well as the folders: "ui/icon/coin.png" gives "coin".
    EXPECT_EQ(PlaceholderLookFor("ui/icon/coin.png", none, true).label, "coin");
    EXPECT_EQ(PlaceholderLookFor("a/very_long_sprite_name", none, true).label, "very_long_");
    EXPECT_EQ(PlaceholderLookFor("塔/火焰炮", none, true).label, "火焰炮");
    EXPECT_TRUE(PlaceholderLookFor("塔/火焰炮", none, true).labelIsAddress);
    EXPECT_EQ(PlaceholderLookFor("塔/火焰炮", none, false).label, "");
}

TEST(Placeholder, AddressPatternsMatchWholeAddresses) {
    // A star matches any run of characters, including none and including slashes; a question mark
    // matches exactly one. The dot is literal, which is why "Tower_1001.*" does not take in
    // "Tower_10011.png". Without a star at the front, the pattern must match from the first
    // character.
    struct Case { const char* pattern; const char* address; bool match; } cases[] = {
        {"Coin", "Coin", true},
        {"Coin", "UI/Coin", false},
        {"*Coin", "UI/Coin", true},
        {"TowerCard/Tower_1001.*", "TowerCard/Tower_1001.png", true},
        {"TowerCard/Tower_1001.*", "TowerCard/Tower_10011.png", false},
        {"FourthMerge/Icon_*_0.*", "FourthMerge/Icon_1001_0.png", true},
        {"FourthMerge/Icon_*_0.*", "FourthMerge/Icon_1001_1.png", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"?oin", "Coin", true},
        {"?oin", "oin", false},
        {"*", "", true},
        {"", "x", false},
        {"**x", "abx", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchAddressPattern(c.pattern, c.address), c.match) << c.pattern << " ~ " << c.address;
}

TEST(Placeholder, StyleTableGivesChosenAddressesTheirShapeColoursAndGlyph) {
    std::vector<std::string> errors;
    // A rule takes fields from the styles named in "use" and may set its own beside them. "match"
    // can be one pattern or a list.
    PlaceholderStyles styles = PlaceholderStyles::Parse(R"({
        "styles": {"human": {"fill": "#B8743A"}, "rare": {"frame": "#3D8BFF", "frame-width": 0.14},
                   "tower": {"shape": "hexagon", "glyph": "塔"}},
        "rules": [
            {"match": ["Merge/Icon_*_1.*"], "shape": "circle", "glyph": "连"},
            {"match": ["Card/Tower_1001.*", "Merge/Icon_1001_*"], "use": ["human", "rare", "tower"], "glyph": "弓"},
            {"match": "Coin", "shape": "circle", "fill": "#F2C230", "glyph-color": "#5A3A05", "glyph": "金"}
        ]})", "styles.json", errors);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(styles.ruleCount(), 3u);

    PlaceholderLook card = PlaceholderLookFor("Card/Tower_1001.png", styles, false);
    // Only the second rule matches this address. The hexagon comes from "tower", the fill from
    // "human" and the frame from "rare".
    EXPECT_EQ(card.shape, PlaceholderShape::Hexagon);
    EXPECT_EQ(card.fill, Color::FromBytes(0xB8, 0x74, 0x3A));
    EXPECT_EQ(card.outline, Color::FromBytes(0x3D, 0x8B, 0xFF));
    EXPECT_FLOAT_EQ(card.outlineWidth, 0.14f);
    EXPECT_EQ(card.label, "弓");  // the rule's own glyph before its styles'
    EXPECT_FALSE(card.labelIsAddress);
    // Neither the rule nor its styles give a glyph-color, so the text is white.
    EXPECT_EQ(card.labelColor, Color::white());

    // A specific rule above a general one: the variant's shape and glyph, the tower's colours.
    PlaceholderLook variant = PlaceholderLookFor("Merge/Icon_1001_1.png", styles, false);
    // This address matches the first two rules. The first sets shape and glyph, and those win over
    // "tower"; it sets no fill, so the fill still comes from the second rule through "human".
    EXPECT_EQ(variant.shape, PlaceholderShape::Circle);
    EXPECT_EQ(variant.label, "连");
    EXPECT_EQ(variant.fill, card.fill);

    PlaceholderLook coin = PlaceholderLookFor("Coin", styles, false);
    EXPECT_EQ(coin.label, "金");
    EXPECT_EQ(coin.labelColor, Color::FromBytes(0x5A, 0x3A, 0x05));

    // Unstyled addresses keep the hashed look, with no text; the debug switch wins over glyphs.
    PlaceholderLook other = PlaceholderLookFor("Card/Tower_1002.png", styles, false);
    EXPECT_EQ(other.label, "");
    EXPECT_EQ(other.fill, PlaceholderLookFor("Card/Tower_1002.png").fill);
    EXPECT_EQ(PlaceholderLookFor("Card/Tower_1001.png", styles, true).label, "Tower_1001");

    // The frame is drawn: a wide frame's colour at the edge, the fill at the centre.
    auto px = RasterizePlaceholder(card, 64, 64);
    auto rgb = [&](int x, int y) {
        // Pixels are stored row by row, four bytes each. For (32, 8) the offset is (8 * 64 + 32) *
        // 4 = 2176. The fourth byte, alpha, is not compared.
        const uint8_t* p = &px[(static_cast<size_t>(y) * 64 + x) * 4];
        return Color::FromBytes(p[0], p[1], p[2]);
    };
    EXPECT_EQ(rgb(32, 32), card.fill);
    EXPECT_EQ(rgb(32, 8), card.outline);  // just inside the hexagon's flat top edge: the frame band
}

TEST(Placeholder, MalformedStyleTablesNameTheFileRuleAndFieldAndKeepTheGoodRules) {
    // Each table holds one mistake. The error text is the expected start of the message, and
    // rulesKept is the number of rules that survive: in the "#GG0000" case rule 0 is dropped and
    // rule "B" stays, giving 1. A mistake under "styles" leaves the rules in place.
    struct Case { const char* text; const char* error; size_t rulesKept; } cases[] = {
        {"not json", "t.json: not valid JSON", 0},
        {R"({"rules": [{"match": "A", "frame-width": 1e999}]})", "t.json: not valid JSON", 0},  // a number too large
        {"[1, 2]", "t.json: the table must be an object", 0},
        {R"({"rules": {}})", "t.json: rules: must be an array", 0},
        {R"({"rules": [{"match": "A", "fill": "#GG0000"}, {"match": "B", "glyph": "b"}]})",
         "t.json: rules[0]: fill: \"#GG0000\" is not a colour", 1},
        {R"({"rules": [{"match": "A", "fill": "red"}]})", "t.json: rules[0]: fill: \"red\" is not a colour", 0},
        {R"({"rules": [{"glyph": "x"}]})", "t.json: rules[0]: match: needs an address pattern", 0},
        {R"({"rules": [{"match": [""], "glyph": "x"}]})", "t.json: rules[0]: match: needs an address pattern", 0},
        {R"({"rules": [{"match": "A", "shape": "blob"}]})", "t.json: rules[0]: shape: \"blob\" is not one of", 0},
        {R"({"rules": [{"match": "A", "glyph": "abcde"}]})", "t.json: rules[0]: glyph: \"abcde\" is not a text of at most 4", 0},
        {R"({"rules": [{"match": "A", "frame-width": 3}]})", "t.json: rules[0]: frame-width: 3 is not a number", 0},
        {R"({"rules": [{"match": "A", "colour": "#fff"}]})", "t.json: rules[0]: unknown field \"colour\"", 0},
        {R"({"rules": [{"match": "A", "use": ["gold"]}]})", "t.json: rules[0]: use: no style named \"gold\"", 0},
        {R"({"rules": [{"match": "A", "use": [3]}]})", "t.json: rules[0]: use: needs a style name", 0},
        {R"({"styles": {"s": {"match": "A"}}, "rules": [{"match": "A", "glyph": "a"}]})",
         "t.json: styles.s: a style has no \"match\"", 1},
        {R"({"styles": [], "rules": [{"match": "A", "glyph": "a"}]})", "t.json: styles: must be an object", 1},
        {R"({"rule": []})", "t.json: unknown field \"rule\"", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        PlaceholderStyles s = PlaceholderStyles::Parse(c.text, "t.json", errors);
        // Exactly one message for one mistake: a dropped rule must not cause follow-up errors. The
        // ASSERT also guards errors[0] below.
        ASSERT_EQ(errors.size(), 1u) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test and the
        // message may go on after it.
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
        EXPECT_EQ(s.ruleCount(), c.rulesKept) << c.text;
    }
}

TEST(Placeholder, RasterHasOpaqueCentreAndClearCorners) {
    for (const char* address : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        auto px = RasterizePlaceholder(address, 64, 64);
        ASSERT_EQ(px.size(), 64u * 64u * 4u);
        // The alpha byte of pixel (32, 32) is at (32 * 64 + 32) * 4 + 3 = 8323. Index 3 below is
        // the alpha of the first pixel, a corner.
        EXPECT_EQ(px[(32 * 64 + 32) * 4 + 3], 255) << address;  // centre opaque
        EXPECT_EQ(px[3], 0) << address;                          // corner transparent
        // Drawing the same address twice must give identical bytes, not merely a similar picture.
        EXPECT_EQ(px, RasterizePlaceholder(address, 64, 64));
    }
    // A zero side gives an empty buffer, even though the other side is positive.
    EXPECT_TRUE(RasterizePlaceholder("x", 0, 10).empty());
}

TEST(SpriteCatalog, UnsafeAddressesNeverReachTheFileSystem) {
    // Only a path segment that is exactly ".." is refused for climbing, so "ui/..x/y" passes.
    // Empty and absolute addresses, backslashes and drive letters are refused too.
    struct Case { const char* address; bool safe; } cases[] = {
        {"ui/icon/coin", true}, {"coin.png", true},    {"", false},          {"/etc/passwd", false},
        {"../secret", false},   {"ui/../../x", false}, {"ui\\coin", false},  {"C:/x", false},
        {"ui/..x/y", true},
    };
    for (const auto& c : cases) EXPECT_EQ(SpriteCatalog::IsSafeAddress(c.address), c.safe) << c.address;
}

TEST(SpriteCatalog, PlaceholderFactsAndOverrides) {
    SpriteCatalog::ResetInstance();
    SpriteCatalog& cat = SpriteCatalog::Instance();
    // With no such folder there is no file to find, so Info must describe a placeholder of the
    // standard size.
    cat.SetDataRoot(std::filesystem::temp_directory_path() / "no-such-data-root");
    const SpriteInfo& i = cat.Info("ui/panel");
    EXPECT_FALSE(i.fromFile);
    EXPECT_EQ(i.width, kPlaceholderSize);
    EXPECT_FALSE(i.hasBorder());
    cat.SetBorder("ui/panel", {10, 10, 10, 10});
    // Asks for the info again, so the check does not depend on whether the earlier reference
    // follows the change.
    EXPECT_TRUE(cat.Info("ui/panel").hasBorder());
    SpriteCatalog::ResetInstance();
}

TEST(SpriteCatalog, ReadsThePlaceholderStyleTableFromTheDataRoot) {
    const auto root = std::filesystem::temp_directory_path() / "sprite-catalog-styles";
    // The folder name is fixed, so leftovers from a run that stopped early have to go first; a
    // table left there would spoil the "no table" checks.
    std::filesystem::remove_all(root);
    SpriteCatalog::ResetInstance();
    SpriteCatalog& cat = SpriteCatalog::Instance();
    cat.SetDataRoot(root);  // no table: the hashed looks, no errors
    EXPECT_TRUE(cat.Styles().empty());
    EXPECT_TRUE(cat.styleErrors().empty());
    EXPECT_EQ(cat.PlaceholderFor("Coin").label, "");

    std::filesystem::create_directories(root / "Config");
    std::ofstream(root / kPlaceholderStylesAddress)
        << R"({"rules": [{"match": "Coin", "glyph": "金"}, {"match": "Gem", "fill": "pink"}]})";
    // The path is the same as before. Setting it again is what makes the catalogue look for the
    // table anew, after it had found none.
    cat.SetDataRoot(root);  // a new root reads its own table
    EXPECT_EQ(cat.PlaceholderFor("Coin").label, "金");
    // "pink" is not a colour in the table's format, so rule 1 gives the one error while rule 0
    // still applies.
    ASSERT_EQ(cat.styleErrors().size(), 1u);
    EXPECT_NE(cat.styleErrors()[0].find("PlaceholderStyles.json: rules[1]: fill"), std::string::npos)
        << cat.styleErrors()[0];
    EXPECT_EQ(cat.PlaceholderFor("Gem").fill, PlaceholderLookFor("Gem").fill);  // the bad rule is left out

    // A folder where the table should be: reported, not read.
    std::filesystem::remove(root / kPlaceholderStylesAddress);
    // This creates a directory under the table's own name, so the path exists but cannot be read
    // as a file.
    std::filesystem::create_directories(root / kPlaceholderStylesAddress);
    cat.SetDataRoot(root);
    EXPECT_TRUE(cat.Styles().empty());
    ASSERT_EQ(cat.styleErrors().size(), 1u);
    EXPECT_NE(cat.styleErrors()[0].find("cannot be read"), std::string::npos);
    SpriteCatalog::ResetInstance();
    std::filesystem::remove_all(root);
}

// A world point and the screen point expected for it; the screen z is the depth in front of the
// camera.
struct CameraCase { Vector3 world; Vector3 screen; };

TEST(Camera2D, WorldScreenViewportConversions) {
    Camera2D cam;
    cam.SetScreenSize(1080, 1920);
    cam.position = {0, 0, -10};
    // The orthographic size is half the visible height: 1920 / (2 * 9.6) = 100.
    cam.orthographicSize = 9.6f;  // 100 pixels per unit
    EXPECT_NEAR(cam.PixelsPerUnit(), 100.0f, 1e-4);
    // The camera's position lands at the screen centre, (540, 960). World (1, 2) is therefore 540
    // + 100 and 960 + 200, with y pointing up. Depth is measured from the camera at z = -10, so
    // world z 5 gives 15.
    const CameraCase cases[] = {
        {{0, 0, 0}, {540, 960, 10}},
        {{1, 2, 0}, {640, 1160, 10}},
        {{-5.4f, -9.6f, 0}, {0, 0, 10}},
        {{5.4f, 9.6f, 5}, {1080, 1920, 15}},
    };
    for (const auto& c : cases) {
        Vector3 s = cam.WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3);
        EXPECT_NEAR(s.z, c.screen.z, 1e-3);
        // The way back needs the depth in s.z to recover the world z; the last case would
        // otherwise lose its 5.
        Vector3 w = cam.ScreenToWorldPoint(s);
        EXPECT_NEAR(w.x, c.world.x, 1e-3);
        EXPECT_NEAR(w.y, c.world.y, 1e-3);
        EXPECT_NEAR(w.z, c.world.z, 1e-3);
    }
    // Pixel space is flipped vertically.
    Vector2 p = cam.WorldToPixel({1, 2});
    // Pixel y counts down from the top: 1920 - 1160 = 760, where the screen point has 1160.
    EXPECT_NEAR(p.x, 640, 1e-3);
    EXPECT_NEAR(p.y, 760, 1e-3);
    Vector2 back = cam.PixelToWorld(p);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 2, 1e-4);
    // Canvas conversions with a scale factor of 2 pixels per canvas unit.
    Vector2 cp = cam.WorldToCanvasPoint({1, 2, 0}, 2.0f);
    // Canvas points are screen points divided by the scale factor, 640 / 2 and 1160 / 2, so y
    // still points up.
    EXPECT_NEAR(cp.x, 320, 1e-3);
    EXPECT_NEAR(cp.y, 580, 1e-3);
    Vector3 wp = cam.CanvasToWorldPoint(cp, 2.0f);
    EXPECT_NEAR(wp.x, 1, 1e-3);
    EXPECT_NEAR(wp.y, 2, 1e-3);

    // A viewport on the upper half of the screen.
    cam.viewport = {0, 0.5f, 1, 0.5f};
    Vector3 s = cam.WorldToScreenPoint({0, 0, 0});
    // The viewport starts at y = 960 and is 960 high, so its centre is at 960 + 480 = 1440.
    EXPECT_NEAR(s.y, 1440, 1e-3);
}

TEST(Camera2D, ShakeMovesTheViewDeterministicallyAndSettles) {
    auto run = [](uint32_t seed) {
        Camera2D cam;
        cam.Shake(0.5f, 1.0f, 20, 90, true, seed);
        std::vector<Vector2> offsets;
        // Forty steps of 1/60 s make about 0.67 s, longer than the 0.5 s shake, so the camera
        // returned here must have settled.
        for (int i = 0; i < 40; ++i) {
            cam.Update(1.0f / 60.0f);
            offsets.push_back(cam.ShakeOffset());
        }
        return std::make_pair(offsets, cam);
    };
    auto [a, camA] = run(7);
    auto [b, camB] = run(7);
    // The same seed must give exactly equal offsets at every step, so no tolerance is used.
    EXPECT_EQ(a, b);
    float maxOffset = 0;
    for (auto o : a) maxOffset = std::max(maxOffset, o.magnitude());
    // The lower bound shows that the view really moved; the upper one holds the offset to the
    // strength of 1, with a little room for rounding.
    EXPECT_GT(maxOffset, 0.2f);
    EXPECT_LE(maxOffset, 1.0f + 1e-4f);
    EXPECT_FALSE(camA.IsShaking());
    EXPECT_EQ(camA.ShakeOffset(), Vector2{});
    EXPECT_EQ(camA.position, (Vector3{0, 0, -10}));  // the camera itself never moves

    Camera2D bad;
    // NaN compares false with every number, so a shake of that length could slip past ordinary
    // range checks; it must not start at all.
    bad.Shake(std::nanf(""), 1.0f);
    EXPECT_FALSE(bad.IsShaking());
}

TEST(DrawList, SubmitsBySortingLayerThenOrderThenSubmission) {
    SortingLayers::ResetInstance();
    int units = SortingLayers::Instance().Add("Units");
    int fx = SortingLayers::Instance().Add("Effects");
    EXPECT_EQ(SortingLayers::Instance().IndexOf("Units"), units);
    // An unknown name gives layer 0 and does not add a layer.
    EXPECT_EQ(SortingLayers::Instance().IndexOf("nope"), 0);
    DrawList list;
    // Each circle's x is its label, numbered in the order of the calls, so the recorded order can
    // be read back from the centres.
    list.SetSortKey({fx, 0});
    list.FillCircle({1, 0}, 1, Color::red());
    list.SetSortKey({units, 5});
    list.FillCircle({2, 0}, 1, Color::red());
    list.SetSortKey({units, -1});
    list.FillCircle({3, 0}, 1, Color::red());
    list.SetSortKey({units, 5});
    list.FillCircle({4, 0}, 1, Color::red());
    list.SetSortKey({0, 100});
    list.FillCircle({5, 0}, 1, Color::red());
    HeadlessBackend rec;
    list.Submit(rec);
    std::vector<std::string> xs;
    // "circle c=(" is ten characters long, so index 10 is the first digit of x. This works only
    // while the labels have one digit.
    for (const auto& l : rec.Lines()) xs.push_back(l.substr(10, 1));
    // Layer 0 comes first although its order is 100, because the layer outranks the order. Within
    // Units, -1 precedes 5, and the two circles with order 5 keep their submission order, 2 then
    // 4. Effects was added after Units, so 1 is last.
    EXPECT_EQ(xs, (std::vector<std::string>{"5", "3", "2", "4", "1"}));
    SortingLayers::ResetInstance();
}

TEST(HeadlessBackend, RecordsCallsAsStableText) {
    HeadlessBackend rec({200, 100});
    rec.BeginFrame(Color::black());
    rec.FillCircle({10, 20}, 5, Color::red());
    // The y of -0.001 would print as "-0.00" with two decimals; the record must show "0.00" so
    // that rounding noise does not change the text.
    rec.DrawLine({0, 0}, {10, -0.001f}, 2, Color::white());
    TextStyle st;
    st.anchor = TextAnchor::MiddleCenter;
    // The quotes and the line break must come out escaped, which keeps each recorded call on one
    // line.
    rec.DrawText("hi \"you\"\n", {0, 0, 50, 20}, st);
    rec.SetClip(std::nullopt);
    rec.EndFrame();
    EXPECT_EQ(rec.Record(),
              "frame 0 size=200x100 clear=#000000FF\n"
              "circle c=(10.00,20.00) r=5.00 color=#FF0000FF\n"
              "line (0.00,0.00)-(10.00,0.00) w=2.00 color=#FFFFFFFF\n"
              "text \"hi \\\"you\\\"\\n\" (0.00,0.00,50.00,20.00) size=24.00 color=#FFFFFFFF anchor=MiddleCenter "
              "face=Auto\n"
              "clip none\n");
    EXPECT_EQ(rec.FrameCount(), 1);
}

TEST(Tessellator, ShapesHaveASolidCoreAndATransparentRim) {
    Geometry g;
    // The edge is softened across one unit centred on the true radius: full colour ends at 10 -
    // 0.5 and the rim ends at 10 + 0.5.
    tess::Circle(g, {0, 0}, 10, Color::red());
    ASSERT_FALSE(g.indices.empty());
    EXPECT_EQ(g.indices.size() % 3, 0u);
    float maxSolid = 0, minClear = 1e9f;
    for (const auto& v : g.vertices) {
        float r = v.position.magnitude();
        // Any vertex below full alpha counts as rim, so the two extremes measure the gap between
        // core and rim.
        if (v.color.a == 1.0f) maxSolid = std::max(maxSolid, r);
        else minClear = std::min(minClear, r);
    }
    EXPECT_NEAR(maxSolid, 9.5f, 1e-3);
    EXPECT_NEAR(minClear, 10.5f, 1e-3);

    // A polygon in either winding feathers outwards.
    for (bool reversed : {false, true}) {
        // Reversing the points turns the winding round. An outward direction taken from the
        // winding alone would then put the solid vertices outside the square.
        std::vector<Vector2> sq{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        if (reversed) std::reverse(sq.begin(), sq.end());
        g.Clear();
        tess::ConvexPolygon(g, sq, Color::white());
        for (const auto& v : g.vertices) {
            // The comparison is strict, so a vertex exactly on the square's edge counts as outside
            // and must not be solid.
            bool inside = v.position.x > 0 && v.position.x < 10 && v.position.y > 0 && v.position.y < 10;
            EXPECT_EQ(inside, v.color.a == 1.0f) << reversed;
        }
    }
    g.Clear();
    // A zero radius, a line with equal ends and a two-point polygon have no area, so they must add
    // no vertices.
    tess::Circle(g, {0, 0}, 0, Color::red());
    tess::Line(g, {1, 1}, {1, 1}, 3, Color::red());
    tess::ConvexPolygon(g, std::vector<Vector2>{{0, 0}, {1, 1}}, Color::red());
    EXPECT_TRUE(g.vertices.empty());
    // Without a radius each corner is a single point, not an arc, which leaves the plain
    // rectangle.
    EXPECT_EQ(tess::RoundedRectPoints({0, 0, 10, 10}, 0).size(), 4u);
}

}  // namespace
