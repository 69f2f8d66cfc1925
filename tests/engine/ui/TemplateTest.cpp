// UI trees built from JSON templates, as pages are.
#include "UIFixture.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "engine/assets/Asset.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIComponents.h"

using namespace uitest;

namespace {

// Builds objects from JSON text and checks them by world rectangle, click, clip playback and error
// message. The JSON is parsed into a Template, whose constructor already rejects bad fields with
// AssetError; InstantiateOrThrow then makes the objects, and a Frame runs before layout is read.
// SetUp registers the component types ahead of the first Template. The expected numbers rest on
// the fixture's 540x960 screen, where one canvas unit is one pixel.
const char* kPage = R"({
  "name": "Page",
  "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "ClipAnimation", "clips": [
      {"name": "anim_show", "length": 0.2, "curves": [{"property": "alpha", "keys": [[0, 0], [0.2, 1]]}]}
    ]},
    {"type": "CanvasGroup"}
  ],
  "children": [
    {"name": "Title", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
       "sizeDelta": [300, 60], "anchoredPosition": [0, -20]},
      {"type": "Text", "text": "<color=red>标题</color>", "fontSize": 30, "alignment": "MiddleCenter"}
    ]},
    {"name": "Ok", "components": [
      {"type": "RectTransform", "sizeDelta": [160, 60], "anchoredPosition": [0, -100]},
      {"type": "Image", "sprite": "ui/btn_ok", "imageType": "Sliced", "spriteBorder": [10, 10, 10, 10]},
      {"type": "Button"}
    ]},
    {"name": "List", "components": [
      {"type": "RectTransform", "sizeDelta": [200, 200], "anchoredPosition": [0, 150]},
      {"type": "EmptyGraphic"},
      {"type": "RectMask2D"},
      {"type": "ScrollRect", "content": "Content", "horizontal": false, "movementType": "Clamped"}
    ], "children": [
      {"name": "Content", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 400]},
        {"type": "VerticalLayoutGroup", "spacing": 4, "childControlWidth": true}
      ]}
    ]}
  ]
})";

class TemplateTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        RegisterUIComponents();
    }
};

TEST_F(TemplateTest, APageTemplateBuildsAWorkingTree) {
    GameObject* canvas = MakeCanvas();
    Template tpl("ui/TestPage", nlohmann::json::parse(kPage));
    GameObject* page = tpl.InstantiateOrThrow(canvas->transform());
    ASSERT_NE(page, nullptr);
    Frame();
    auto* title = page->transform()->Find("Title");
    ASSERT_NE(title, nullptr);
    // Title hangs from the middle of the page's top edge, (270, 960): half of its 300 width to the
    // left gives x = 120, and the offset of -20 puts its top at 940.
    Rect r = dynamic_cast<RectTransform*>(title)->worldRect();
    EXPECT_NEAR(r.x, 120, 1e-3);
    EXPECT_NEAR(r.yMax(), 940, 1e-3);  // 20 below the top
    auto* ok = page->transform()->Find("Ok")->gameObject();
    // Ok gives no anchors, so this also pins the default: the parent's centre at 480, less 100, is
    // 380.
    EXPECT_NEAR(dynamic_cast<RectTransform*>(ok->transform())->worldRect().center().y, 380, 1e-3);
    EXPECT_TRUE(SpriteCatalog::Instance().Info("ui/btn_ok").hasBorder());
    auto* list = page->transform()->Find("List")->gameObject()->GetComponent<ScrollRect>();
    // The template gives the content as a name, and that node is a child of the ScrollRect's own
    // object, so the reference has to be resolved against the built tree.
    ASSERT_NE(list->content.Get(), nullptr);
    EXPECT_EQ(list->content.Get()->gameObject()->name(), "Content");

    // The button clicks through the event system.
    MakeEventSystem();
    int clicks = 0;
    ok->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // The point is the centre of Ok. Press and release are queued before a single Frame, which
    // must still count them as one click.
    Pointer(0, PointerPhase::Down, {270, 380});
    Pointer(0, PointerPhase::Up, {270, 380});
    Frame();
    EXPECT_EQ(clicks, 1);

    // The show clip fades the page in through its canvas group.
    auto* anim = page->GetComponent<ClipAnimation>();
    ASSERT_TRUE(anim->Play("anim_show"));
    // Read before a Frame runs: Play itself has to apply the key at time 0, or the page could be
    // drawn once at its old alpha.
    EXPECT_EQ(page->GetComponent<CanvasGroup>()->alpha, 0.0f);
    Frame(0.1f);
    // Halfway between the keys [0, 0] and [0.2, 1]: 0.1 / 0.2 = 0.5.
    EXPECT_NEAR(page->GetComponent<CanvasGroup>()->alpha, 0.5f, 1e-4);
    Frame(0.1f);
    EXPECT_FALSE(anim->isPlaying());

    // A clone keeps the layout.
    GameObject* copy = GameObject::Instantiate(*page, canvas->transform());
    Frame();
    EXPECT_NEAR(dynamic_cast<RectTransform*>(copy->transform()->Find("Title"))->worldRect().yMax(), 940, 1e-3);
}

TEST_F(TemplateTest, NodesWithoutAnAnchoredPositionSitOnTheirAnchorsUnderAnyParentPivot) {
    // A bar pinned to the bottom edge by its pivot; its children stretch over
    // it and give no anchored position of their own.
    const char* bar = R"({
      "name": "Bar",
      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                      "sizeDelta": [0, 180]}],
      "children": [{"name": "Fill", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Image"}],
        "children": [{"name": "Corner", "components": [
          {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [40, 40]}]}]}]
    })";
    GameObject* canvas = MakeCanvas();
    Template tpl("ui/Bar", nlohmann::json::parse(bar));
    for (bool clone : {false, true}) {
        SCOPED_TRACE(clone ? "a clone" : "built from the template");
        GameObject* root = tpl.InstantiateOrThrow(canvas->transform());
        // The copy is taken before the new tree has been through a Frame; root then points at the
        // copy, so the checks below read the clone.
        if (clone) root = GameObject::Instantiate(*root, canvas->transform());
        Frame();
        Rect fill = dynamic_cast<RectTransform*>(root->transform()->Find("Fill"))->worldRect();
        // Bar's pivot is at y = 0, while the centre of Fill is at y = 90. Reading the omitted
        // position as no distance from the parent's pivot would shift Fill down by 90.
        EXPECT_NEAR(fill.y, 0, 1e-3);
        EXPECT_NEAR(fill.height, 180, 1e-3);
        EXPECT_NEAR(fill.width, 540, 1e-3);
        Rect corner = dynamic_cast<RectTransform*>(root->transform()->Find("Fill/Corner"))->worldRect();
        EXPECT_NEAR(corner.xMax(), 540, 1e-3);
        EXPECT_NEAR(corner.yMax(), 180, 1e-3);
    }
}

TEST_F(TemplateTest, ClipsComeFromASharedLibraryFile) {
    auto root = std::filesystem::temp_directory_path() / "ui-clip-library";
    std::filesystem::create_directories(root / "ui");
    // The unnamed stream is destroyed at the end of the statement, which closes the file before a
    // template reads it.
    std::ofstream(root / "ui" / "clips.json") << R"({"clips": [{"name": "pop", "curves": [{"property": "localScale", "keys": [[0, 0], [0.1, 1]]}]}]})";
    std::ofstream(root / "ui" / "broken.json") << R"({"clips": [{"name": "pop", "wrapMode": "Never"}]})";
    // clipLibrary paths are relative to this root, so it is set before the first Template is
    // built.
    Assets::SetRoot(root);
    Template tpl("ui/Pop", nlohmann::json::parse(R"({"name": "P", "components": [{"type": "ClipAnimation", "clipLibrary": "ui/clips.json"}]})"));
    GameObject* go = tpl.InstantiateOrThrow();
    ASSERT_NE(go->GetComponent<ClipAnimation>()->GetClip("pop"), nullptr);
    // A file that cannot be found and one with an unaccepted wrapMode must both be reported under
    // the field that named the file.
    for (const char* bad : {"ui/missing.json", "ui/broken.json"}) {
        nlohmann::json j = nlohmann::json::parse(R"({"name": "P", "components": [{"type": "ClipAnimation"}]})");
        j["components"][0]["clipLibrary"] = bad;
        try {
            // The constructor alone has to throw: the library is read while the template is built,
            // not at instantiation. ADD_FAILURE records a miss without leaving the loop, so the
            // other file is still tried.
            Template t("ui/Pop", j);
            ADD_FAILURE() << bad;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find("clipLibrary"), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(root);
}

TEST_F(TemplateTest, BadFieldsNameTheTemplateObjectAndField) {
    // One wrong field per case, among them an unknown word (Spiral), text in place of numbers
    // (middle), a number in place of a word (3) and two numbers for a border of four. Fields
    // inside the tweens list are expected with their index, as in tweens[0].ease.
    struct Case { const char* json; const char* field; } cases[] = {
        {R"({"name": "P", "components": [{"type": "Image", "fillMethod": "Spiral"}]})", "fillMethod"},
        {R"({"name": "P", "components": [{"type": "RectTransform", "pivot": "middle"}]})", "pivot"},
        {R"({"name": "P", "components": [{"type": "Text", "alignment": "Sideways"}]})", "alignment"},
        {R"({"name": "P", "components": [{"type": "TweenPlayer", "tweens": [{"property": "wobble"}]}]})", "tweens[0].property"},
        {R"({"name": "P", "components": [{"type": "TweenPlayer", "tweens": [{"property": "alpha", "ease": "Zig"}]}]})", "tweens[0].ease"},
        {R"({"name": "P", "components": [{"type": "ClipAnimation", "clips": [{"name": "x", "wrapMode": 3}]}]})", "wrapMode"},
        {R"({"name": "P", "components": [{"type": "Image", "sprite": "a", "spriteBorder": [1, 2]}]})", "spriteBorder"},
    };
    for (const auto& c : cases) {
        try {
            Template tpl("ui/Bad", nlohmann::json::parse(c.json));
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const AssetError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("ui/Bad"), std::string::npos) << what;
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
        }
    }
}

}  // namespace
