// Assets by address: async loads, cache, labels, missing and bad files;
// templates and their errors; scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Filled by Gun's hooks and shared by the whole file. SetUp clears it, so the exact list a test
// compares holds that test's own events alone.
std::vector<std::string> g_events;

// Has one field for each kind of value the reader handles: number, integer, text, vector, colour,
// list and enum. A field read with Read may be absent from the JSON: the "Off" child of kTower
// gives only "range" and the template still loads.
struct Gun : Component {
    float range = 1.0f;
    int ammo = 0;
    std::string sound;
    Vector3 offset;
    Color tint;
    std::vector<int> pattern;
    enum class Mode { Single, Burst } mode = Mode::Single;
    void ReadFields(FieldReader& r) override {
        r.Read("range", range);
        r.Read("ammo", ammo);
        r.Read("sound", sound);
        r.Read("offset", offset);
        r.Read("tint", tint);
        r.Read("pattern", pattern);
        // The table is the complete set of accepted texts. A value outside it, such as "Laser" in
        // the badEnum case, is an error that names the field.
        r.ReadEnum("mode", mode, {{"Single", Mode::Single}, {"Burst", Mode::Burst}});
    }
    // Recording the range shows that fields were filled before Awake ran. The cast cuts 3.5 to 3,
    // so the event reads "Tower.Awake range 3"; the initial value would have given 1.
    void Awake() override { g_events.push_back(gameObject()->name() + ".Awake range " + std::to_string(static_cast<int>(range))); }
    void OnEnable() override { g_events.push_back(gameObject()->name() + ".OnEnable"); }
};

// The counterpart to Gun for mandatory fields: Require turns an absent "id" into an error, which
// the missingRequired case relies on.
struct Target : Component {
    std::string id;
    void ReadFields(FieldReader& r) override { r.Require("id", id); }
};

// Gives each test an empty data folder of its own and an engine that has been reset. Tests write
// files, ask for them by address and call Frame to let the pending loads end.
class AssetsTest : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        ResetForTests();
        g_events.clear();
        // Both types must be registered before a template that uses them is parsed, because
        // parsing reports a name it does not know as an unknown component type.
        RegisterComponentType<Gun>("Gun");
        RegisterComponentType<Target>("Target");
        // The test name keeps tests from sharing files. For a parameterized test that name
        // contains a slash, as in "NamesTemplateObjectAndField/badEnum", so the folder is nested;
        // create_directories makes both levels.
        root = fs::path(::testing::TempDir()) / ("assets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by a run that ended before TearDown would otherwise be found by this one, for
        // example by a label that lists a whole folder.
        fs::remove_all(root);
        fs::create_directories(root);
        Assets::SetRoot(root);
    }
    void TearDown() override {
        ResetForTests();
        fs::remove_all(root);
    }
    // Takes a path relative to the data folder and makes the folders in between. The stream is a
    // temporary, so the file is flushed and closed when the statement ends and a load right after
    // it sees the whole text.
    void Write(const std::string& rel, const std::string& text) {
        fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // One step of the engine loop. Load callbacks run inside it, so a test checks "not yet" before
    // the call and the result after it.
    void Frame() { Engine::Tick(1.0f / 60.0f); }
};

TEST_F(AssetsTest, AsyncLoadCompletesOnALaterFrameAndCaches) {
    Write("Texts/hello.txt", "hello");
    AssetResult<TextAsset> got;
    int calls = 0;
    // The last argument asks for the asset to be kept in the cache; the IsCached check below
    // depends on it.
    Assets::LoadAsync<TextAsset>("Texts/hello.txt", [&](const AssetResult<TextAsset>& r) { got = r; ++calls; }, true);
    EXPECT_EQ(calls, 0);  // never before it returns
    Frame();
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.asset->text(), "hello");
    EXPECT_EQ(got.asset->address(), "Texts/hello.txt");
    EXPECT_TRUE(Assets::IsCached("Texts/hello.txt"));
    EXPECT_EQ(Assets::filesRead(), 1);

    fs::remove(root / "Texts/hello.txt");  // the cache answers now
    AssetResult<TextAsset> again;
    // This request does not ask for caching, yet the entry left by the first one answers it. The
    // callback still waits for the next frame, so callers see the same order of events whether or
    // not the asset was cached.
    Assets::LoadAsync<TextAsset>("Texts/hello.txt", [&](const AssetResult<TextAsset>& r) { again = r; });
    EXPECT_FALSE(again.ok);
    Frame();
    ASSERT_TRUE(again.ok);
    // Compares pointers: both requests share one object, and the read count stays at 1.
    EXPECT_EQ(again.asset, got.asset);
    EXPECT_EQ(Assets::filesRead(), 1);
    // Drops the cache entry only. The asset itself lives on here because got and again still hold
    // shared pointers to it.
    Assets::Release("Texts/hello.txt");
    EXPECT_FALSE(Assets::IsCached("Texts/hello.txt"));
}

TEST_F(AssetsTest, FailuresAlwaysComplete) {
    Write("Data/bad.json", "{ not json");
    Write("Data/good.json", "{\"a\": 1}");
    // One row per request, where errorPart is a piece of text the error must contain. The order of
    // the rows matters, since a later check picks a result by index.
    struct Case {
        const char* address;
        bool ok;
        const char* errorPart;
    } cases[] = {
        {"Data/missing.json", false, "no asset at address"},
        {"Data/bad.json", false, "malformed JSON"},
        {"../outside.json", false, "leaves the data folder"},
        {"/etc/passwd", false, "leaves the data folder"},
        {"", false, "leaves the data folder"},
        {"Data/good", true, ""},  // extension added by the kind
        {"Data/good.json", true, ""},
    };
    LogCapture log;
    // Sized up front because the callbacks write into the elements by index during Frame; the
    // vector must not be resized in between.
    std::vector<AssetResult<JsonAsset>> results(std::size(cases));
    // The index is captured by value. The callbacks run after this loop has ended, when a
    // reference to i would dangle.
    for (size_t i = 0; i < std::size(cases); ++i)
        Assets::LoadAsync<JsonAsset>(cases[i].address, [&, i](const AssetResult<JsonAsset>& r) { results[i] = r; });
    Frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(results[i].ok, cases[i].ok) << cases[i].address;
        // The result carries the address exactly as it was asked for, so "Data/good" comes back
        // without the extension that was added to find the file.
        EXPECT_EQ(results[i].address, cases[i].address);
        if (!cases[i].ok) {
            EXPECT_NE(results[i].error.find(cases[i].errorPart), std::string::npos) << results[i].error;
            EXPECT_EQ(results[i].asset, nullptr);
        }
    }
    // One error for each of the first five rows, so a failure is logged once and a success logs
    // none.
    EXPECT_EQ(log.Count(LogLevel::Error), 5u);
    // Row 5 is "Data/good", the address without an extension; its content shows that good.json was
    // really read.
    EXPECT_EQ(results[5].asset->data()["a"], 1);
}

TEST_F(AssetsTest, TaskFormAndKindMismatch) {
    Write("Data/x.json", "[1, 2]");
    AssetResult<JsonAsset> got;
    // The result is passed as a reference parameter instead of being captured. The closure is a
    // temporary that dies with this statement, while the coroutine resumes in the later Frame,
    // when captures would be gone but got is still alive.
    auto t = [](AssetResult<JsonAsset>& out) -> Task<void> {
        out = co_await Assets::Load<JsonAsset>("Data/x.json", true);
    }(got);
    Frame();
    ASSERT_TRUE(got.ok);
    // Cached as JSON; asking for text loads afresh instead of failing.
    AssetResult<TextAsset> text;
    Assets::LoadAsync<TextAsset>("Data/x.json", [&](const AssetResult<TextAsset>& r) { text = r; });
    Frame();
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.asset->text(), "[1, 2]");
    // One read for the JSON and one for the text: a cached asset of another kind does not count as
    // a hit.
    EXPECT_EQ(Assets::filesRead(), 2);
}

TEST_F(AssetsTest, LabelsListAddressesAndFolders) {
    Write("Actions/b.json", "{\"n\": 2}");
    Write("Actions/a.json", "{\"n\": 1}");
    Write("Actions/sub/c.json", "{\"n\": 3}");
    Write("Actions/readme.md", "not json");
    Write("Extra/e.json", "{\"n\": 4}");
    // An entry ending in a slash takes in a folder with its subfolders; any other entry is one
    // address, with or without its extension.
    Write("labels.json", R"({"QXActions": ["Actions/", "Extra/e"], "broken": ["Extra/missing.json"], "bad": ["../x"]})");
    // Folder entries come out sorted (a before b, although b was written first) and filtered by
    // the kind's extension, which drops readme.md. Entries keep the order of the label, so
    // "Extra/e" comes last, spelled as it was listed.
    EXPECT_EQ(Assets::LabelAddresses<JsonAsset>("QXActions"),
              (std::vector<std::string>{"Actions/a.json", "Actions/b.json", "Actions/sub/c.json", "Extra/e"}));
    AssetListResult<JsonAsset> good, broken, unknown, bad;
    Assets::LoadByLabelAsync<JsonAsset>("QXActions", [&](const AssetListResult<JsonAsset>& r) { good = r; });
    Assets::LoadByLabelAsync<JsonAsset>("broken", [&](const AssetListResult<JsonAsset>& r) { broken = r; });
    Assets::LoadByLabelAsync<JsonAsset>("nope", [&](const AssetListResult<JsonAsset>& r) { unknown = r; });
    Assets::LoadByLabelAsync<JsonAsset>("bad", [&](const AssetListResult<JsonAsset>& r) { bad = r; });
    LogCapture log;
    Frame();
    ASSERT_TRUE(good.ok) << good.error;
    ASSERT_EQ(good.assets.size(), 4u);
    // The files hold n = 1 to 4 in the order of the address list, so this shows that the assets
    // arrive in that same order.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(good.assets[static_cast<size_t>(i)]->data()["n"], i + 1);
    // One missing file fails the whole label, and the error names the address at fault.
    EXPECT_FALSE(broken.ok);
    EXPECT_NE(broken.error.find("Extra/missing.json"), std::string::npos);
    EXPECT_FALSE(unknown.ok);
    EXPECT_NE(unknown.error.find("unknown label \"nope\""), std::string::npos);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(Assets::IsCached("Actions/a.json"));  // label loads are not cached
}

// A gate holds requests across frames; each ends when and how the test
// says, in the order the test releases them, as a real load would end.
TEST_F(AssetsTest, AGateHoldsRequestsUntilTheTestReleasesThemWithSuccessOrFailure) {
    Write("Texts/a.txt", "file a");
    Write("Texts/b.txt", "file b");
    Write("Texts/c.txt", "file c");
    Write("labels.json", R"({"L": ["Texts/a.txt", "Texts/b.txt"]})");
    // Takes hold of requests from here until it is destroyed at the end of the test, so it has to
    // exist before the first load is asked for.
    AssetLoadGate gate;
    std::vector<std::string> ended;
    // Turns each ending into one line of text, such as "Texts/c.txt=file c" or "Texts/a.txt
    // failed: the disk went away", so a single comparison covers order, outcome and content.
    auto note = [&](const AssetResult<TextAsset>& r) {
        ended.push_back(r.address + (r.ok ? "=" + r.asset->text() : " failed: " + r.error));
    };
    Assets::LoadAsync<TextAsset>("Texts/a.txt", note, true);
    Assets::LoadAsync<TextAsset>("Texts/b.txt", note, true);
    Assets::LoadAsync<TextAsset>("Texts/c.txt", note);
    Assets::LoadAsync<TextAsset>("Texts/missing.txt", note);
    AssetListResult<TextAsset> label;
    int labelCalls = 0;
    Assets::LoadByLabelAsync<TextAsset>("L", [&](const AssetListResult<TextAsset>& r) {
        label = r;
        ++labelCalls;
    });
    // Many frames pass to show that held requests do not time out, and that their files are not
    // even read.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(Assets::filesRead(), 0);
    // Requests are listed in the order they were made. A label appears under its own name as a
    // single entry, not as the files it stands for.
    EXPECT_EQ(gate.HeldAddresses(),
              (std::vector<std::string>{"Texts/a.txt", "Texts/b.txt", "Texts/c.txt", "Texts/missing.txt", "L"}));
    auto held = gate.Held();
    // Index 0 asked for caching, index 2 did not and index 4 is the label request, so the gate
    // passes on how each request was made.
    EXPECT_TRUE(held[0].cache);
    EXPECT_FALSE(held[2].cache);
    EXPECT_TRUE(held[4].label);
    EXPECT_LT(held[0].id, held[1].id);

    // Released out of request order: c as usual, a failed, b with a given asset.
    LogCapture log;
    EXPECT_TRUE(gate.Release("Texts/c.txt"));
    EXPECT_TRUE(gate.Fail("Texts/a.txt", "the disk went away"));
    EXPECT_TRUE(gate.Succeed("Texts/b.txt", std::make_shared<TextAsset>("given b")));
    // A false return means no held request matches. The earlier Release already used up the only
    // request for c, though its callback has not run yet.
    EXPECT_FALSE(gate.Release("Texts/c.txt")) << "no longer held";
    EXPECT_FALSE(gate.Fail("Texts/never.txt", "x"));
    EXPECT_TRUE(ended.empty()) << "released requests end on the next pump, not at the release";
    Frame();
    // The order is that of the release calls (c, a, b), not of the requests (a, b, c). The text
    // "given b" shows that the file on disk, which says "file b", was passed over.
    EXPECT_EQ(ended, (std::vector<std::string>{"Texts/c.txt=file c", "Texts/a.txt failed: the disk went away",
                                               "Texts/b.txt=given b"}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Asset load failed: the disk went away"));
    EXPECT_TRUE(Assets::IsCached("Texts/b.txt")) << "a given asset is cached as the request asked";
    EXPECT_FALSE(Assets::IsCached("Texts/a.txt"));
    // Only c was served from disk: a was made to fail and b was handed its asset.
    EXPECT_EQ(Assets::filesRead(), 1);

    // A label: failed, then (asked again) given its list.
    EXPECT_TRUE(gate.Fail("L", "label gone"));
    Frame();
    EXPECT_EQ(labelCalls, 1);
    EXPECT_FALSE(label.ok);
    EXPECT_EQ(label.error, "label gone");
    Assets::LoadByLabelAsync<TextAsset>("L", [&](const AssetListResult<TextAsset>& r) { label = r; });
    // A label takes a list of base class pointers, while the callback receives them as TextAsset;
    // the objects given must therefore be of the kind the request asked for.
    EXPECT_TRUE(gate.Succeed("L", std::vector<std::shared_ptr<Asset>>{std::make_shared<TextAsset>("one")}));
    Frame();
    ASSERT_TRUE(label.ok);
    ASSERT_EQ(label.assets.size(), 1u);
    EXPECT_EQ(label.assets[0]->text(), "one");
    // This request was never released, so it is still held after all these frames, and its missing
    // file has raised no error.
    EXPECT_EQ(gate.HeldAddresses(), std::vector<std::string>{"Texts/missing.txt"});
}

TEST_F(AssetsTest, AGateHoldsOnlyWhatItMatchesAndLeavesTheRestServedWhenItGoes) {
    Write("Texts/a.txt", "a");
    Write("Texts/slow.txt", "slow");
    std::vector<std::string> ended;
    auto note = [&](const AssetResult<TextAsset>& r) { ended.push_back(r.address); };
    {
        // The filter sees the address and returns true for the requests to hold. Here
        // "Texts/slow.txt" is held and "Texts/a.txt" passes through.
        AssetLoadGate gate([](const std::string& address) { return address.find("slow") != std::string::npos; });
        // Only one gate may exist at a time; making a second throws and leaves the first one
        // working, as the checks below show.
        EXPECT_THROW(AssetLoadGate second, std::logic_error);
        Assets::LoadAsync<TextAsset>("Texts/slow.txt", note);
        Assets::LoadAsync<TextAsset>("Texts/a.txt", note);
        Frame();
        EXPECT_EQ(ended, std::vector<std::string>{"Texts/a.txt"});
        EXPECT_TRUE(gate.IsHeld("Texts/slow.txt"));
        // The same address asked twice is held twice; a release takes the oldest.
        Assets::LoadAsync<TextAsset>("Texts/slow.txt", [&](const AssetResult<TextAsset>&) { ended.push_back("second"); });
        // Returns how many requests it let go: the two for slow.txt. The third is asked for
        // afterwards, so it is still held when the gate goes out of scope.
        EXPECT_EQ(gate.ReleaseAll(), 2);
        Assets::LoadAsync<TextAsset>("Texts/slow.txt", [&](const AssetResult<TextAsset>&) { ended.push_back("third"); });
    }
    // Gone: the third, still held, is served as usual after the released ones.
    Frame();
    EXPECT_EQ(ended, (std::vector<std::string>{"Texts/a.txt", "Texts/slow.txt", "second", "third"}));
    // Without a gate loads end on the next frame again.
    Assets::LoadAsync<TextAsset>("Texts/slow.txt", note);
    Frame();
    EXPECT_EQ(ended.back(), "Texts/slow.txt");
}

TEST_F(AssetsTest, BuiltInResourcesLoadAtOnce) {
    // Resources addresses are relative to the Resources folder, and the kind adds ".json", which
    // is how the shorter address below reaches this file.
    Write("Resources/Quarn/ChannelConfig/ChannelConfigTable.json", "{\"platformType\": 1}");
    auto cfg = Resources::Load<JsonAsset>("Quarn/ChannelConfig/ChannelConfigTable");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->data()["platformType"], 1);
    LogCapture log;
    // A missing resource gives a null pointer and a logged error instead of an exception, so
    // callers have to test the pointer.
    EXPECT_EQ(Resources::Load<JsonAsset>("Missing"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Resources/Missing"));
}

// The position has two numbers on purpose, to show that z becomes 0. The children cover a nested
// component and an object that starts inactive.
const char* kTower = R"({
  "name": "Tower", "layer": 3, "position": [1, 2],
  "components": [ {"type": "Gun", "range": 3.5, "ammo": 4, "sound": "SFX_Shot", "offset": [0, 1, 0],
                   "tint": "#FF000080", "pattern": [1, 2, 3], "mode": "Burst"} ],
  "children": [
    {"name": "Barrel", "rotation": 90, "components": [{"type": "Target", "id": "b"}]},
    {"name": "Off", "active": false, "components": [{"type": "Gun", "range": 9}]}
  ]
})";

TEST_F(AssetsTest, TemplateInstantiatesFreshTrees) {
    Template t("Tower", nlohmann::json::parse(kTower));
    GameObject* a = t.Instantiate();
    ASSERT_NE(a, nullptr);
    GameObject* b = t.Instantiate();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->layer(), 3);
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{1, 2, 0}));
    Gun* g = a->GetComponent<Gun>();
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->range, 3.5f);
    EXPECT_EQ(g->ammo, 4);
    EXPECT_EQ(g->sound, "SFX_Shot");
    EXPECT_EQ(g->offset, (Vector3{0, 1, 0}));
    // The last two hex digits of "#FF000080" are the alpha: 0x80 is 128, so 128 / 255, about
    // 0.502.
    EXPECT_NEAR(g->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(g->pattern, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g->mode, Gun::Mode::Burst);
    // Changes one copy and checks the other: instances share no component state, so b keeps the 4
    // from the template.
    g->ammo = 99;
    EXPECT_EQ(b->GetComponent<Gun>()->ammo, 4);
    ASSERT_EQ(a->transform()->childCount(), 2);
    EXPECT_EQ(a->transform()->Find("Barrel")->GetComponent<Target>()->id, "b");
    EXPECT_NEAR(a->transform()->Find("Barrel")->localEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_FALSE(a->transform()->Find("Off")->gameObject()->activeSelf());
    // Hooks ran once the tree was complete (fields already read); the inactive child woke nobody.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Tower.Awake range 3", "Tower.OnEnable", "Tower.Awake range 3",
                                                  "Tower.OnEnable"}));
    auto* parent = GameObject::Create("Parent");
    // The position passed in replaces the template's own (1, 2, 0) instead of being added to it.
    GameObject* c = t.Instantiate(Vector3{5, 5, 0}, Quaternion::identity(), parent->transform());
    EXPECT_EQ(c->transform()->parent(), parent->transform());
    EXPECT_EQ(c->transform()->position(), (Vector3{5, 5, 0}));
}

// One malformed template. The name becomes the test's suffix and message is a piece of text the
// error must contain.
struct TemplateErrorCase {
    const char* name;
    const char* json;
    const char* message;
};
// GoogleTest finds this by argument type and prints the name for a failing case; without it the
// struct would be shown as raw bytes.
void PrintTo(const TemplateErrorCase& c, std::ostream* os) { *os << c.name; }

// Deriving from AssetsTest brings in its SetUp, so Gun and Target are known types and the cases
// fail for the reason they name.
class TemplateErrorTest : public AssetsTest, public ::testing::WithParamInterface<TemplateErrorCase> {};

TEST_P(TemplateErrorTest, NamesTemplateObjectAndField) {
    const TemplateErrorCase& c = GetParam();
    try {
        // All checking happens in the constructor, before anything is instantiated. If it throws
        // nothing, FAIL reports the JSON and leaves the test at once.
        Template t("Bad", nlohmann::json::parse(c.json));
        FAIL() << "accepted " << c.json;
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("template \"Bad\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(GameObject::liveCount(), 0u);  // checking builds no objects
}

// Messages give the path to the fault: nested objects join as "A/B", and list items carry an
// index, as in "pattern[1]". The number 9999999999 does not fit a 32-bit int, whose largest value
// is 2147483647, and layer 40 is above the limit of 31. The last argument builds the test names,
// which must be unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateErrorTest,
    ::testing::Values(
        TemplateErrorCase{"unknownType", R"({"name": "A", "components": [{"type": "Laser"}]})",
                          "object \"A\", field \"components[0].type\" names unknown component type \"Laser\""},
        TemplateErrorCase{"wrongFieldType", R"({"name": "A", "components": [{"type": "Gun", "range": "far"}]})",
                          "object \"A\", component \"Gun\" (components[0]), field \"range\" must be a number"},
        TemplateErrorCase{"outOfRange", R"({"name": "A", "components": [{"type": "Gun", "ammo": 9999999999}]})",
                          "field \"ammo\" is out of range"},
        TemplateErrorCase{"badEnum", R"({"name": "A", "components": [{"type": "Gun", "mode": "Laser"}]})",
                          "field \"mode\" has unknown value \"Laser\""},
        TemplateErrorCase{"badListItem", R"({"name": "A", "components": [{"type": "Gun", "pattern": [1, "x"]}]})",
                          "field \"pattern[1]\" must be an integer"},
        TemplateErrorCase{"missingRequired", R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Target"}]}]})",
                          "object \"A/B\", component \"Target\" (components[0]), field \"id\" is required"},
        TemplateErrorCase{"noName", R"({"components": []})", "field \"name\" must be a text"},
        TemplateErrorCase{"badPosition", R"({"name": "A", "position": [1]})", "field \"position\" must be"},
        TemplateErrorCase{"badLayer", R"({"name": "A", "layer": 40})", "field \"layer\" must be 0 to 31"},
        TemplateErrorCase{"componentsNotList", R"({"name": "A", "components": {}})", "field \"components\" must be a list"},
        TemplateErrorCase{"notObject", R"([1, 2])", "must be a JSON object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetsTest, TemplateLoadsByAddressAndBadOnesFail) {
    Write("Templates/Tower.prefab.json", kTower);
    Write("Templates/Broken.prefab.json", R"({"name": "B", "components": [{"type": "Nope"}]})");
    AssetResult<Template> good, bad;
    // The template kind adds ".prefab.json" to the address.
    Assets::LoadAsync<Template>("Templates/Tower", [&](const AssetResult<Template>& r) { good = r; });
    Assets::LoadAsync<Template>("Templates/Broken", [&](const AssetResult<Template>& r) { bad = r; });
    LogCapture log;
    Frame();
    ASSERT_TRUE(good.ok) << good.error;
    // The template is named after its address, not after the root object "Tower", so errors point
    // to the file to correct.
    EXPECT_EQ(good.asset->name(), "Templates/Tower");
    EXPECT_NE(good.asset->Instantiate(), nullptr);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("template \"Templates/Broken\", object \"B\", field \"components[0].type\""), std::string::npos)
        << bad.error;
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Nope"));
}

TEST_F(AssetsTest, UnknownFieldsAreWarned) {
    LogCapture log;
    // Both keys are misspelled or unknown on purpose. That is a warning, not an error, so the
    // template is still built and can be instantiated.
    Template t("Warn", nlohmann::json::parse(R"({"name": "A", "colour": 1, "components": [{"type": "Gun", "rnage": 2}]})"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "unknown field \"rnage\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "unknown field \"colour\""));
    // Drops the two warnings from parsing, so the count below covers Instantiate alone.
    log.Clear();
    ASSERT_NE(t.Instantiate(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);  // warned once, at load
}

TEST_F(AssetsTest, SceneFilesLoadByName) {
    Write("Templates/Tower.prefab.json", kTower);
    // An entry is either written out in place or refers to a template, in which case its own name
    // and position replace those of the template.
    Write("Scenes/Loading.scene.json", R"({"objects": [
        {"name": "GameInstance", "components": [{"type": "Target", "id": "gi"}]},
        {"template": "Templates/Tower", "name": "T1", "position": [4, 0, 0]}
    ]})");
    Write("Scenes/Bad.scene.json", R"({"objects": [{"name": "X", "components": [{"type": "Gun", "range": true}]}]})");
    SceneLoadResult loaded, missing, bad;
    // Scenes are asked for by bare name, which stands for "Scenes/<name>.scene.json". All three
    // loads are requested first and end in the same Frame.
    SceneManager::LoadScene("Loading", LoadSceneMode::Single, [&](const SceneLoadResult& r) { loaded = r; });
    SceneManager::LoadScene("Nowhere", LoadSceneMode::Additive, [&](const SceneLoadResult& r) { missing = r; });
    SceneManager::LoadScene("Bad", LoadSceneMode::Additive, [&](const SceneLoadResult& r) { bad = r; });
    LogCapture log;
    Frame();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // Only GameInstance and T1 are roots; the tower's Barrel and Off hang below T1.
    EXPECT_EQ(loaded.scene->rootCount(), 2);
    GameObject* t1 = GameObject::Find("T1");
    ASSERT_NE(t1, nullptr);
    // The scene's (4, 0, 0) wins over the (1, 2, 0) stored in the template.
    EXPECT_EQ(t1->transform()->localPosition(), (Vector3{4, 0, 0}));
    EXPECT_EQ(t1->scene(), loaded.scene);
    EXPECT_EQ(GameObject::Find("GameInstance")->GetComponent<Target>()->id, "gi");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("Scenes/Nowhere.scene.json"), std::string::npos) << missing.error;
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("field \"range\" must be a number"), std::string::npos) << bad.error;
    EXPECT_NE(bad.error.find("Scenes/Bad.scene.json), objects[0]"), std::string::npos) << "names the file: " << bad.error;
    // Just the Loading scene is left: neither the missing nor the malformed one leaves an empty
    // scene behind.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(GameObject::Find("X"), nullptr);  // nothing of the failed scene stays
}

}  // namespace
