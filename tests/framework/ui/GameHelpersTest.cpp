// Tag bits, grid shapes and formations, the current wave, names and cards.
#include <filesystem>

#include "UIKitFixture.h"
#include "config/tables/TableLoading.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/PlayerRecords.h"
#include "framework/ui/GameHelpers.h"

namespace {

// Checks the static UI helpers with hand-made inputs and with the shipped configuration tables.
// Tables, player records and helper caches are shared by the whole process, so the fixture resets
// the caches before and after each test and takes the tables and records out again at the end. A
// test that needs configuration calls ShippedTables, which installs the tables and returns them
// for comparison. Level, wave and script variables come in through lambdas in UIKitHooks, and the
// language through a FakeRecords object.
struct FakeRecords : IPlayerRecords {
    int32_t language = 40;
    std::optional<int64_t> LastRefreshDay() const override { return std::nullopt; }
    void NewDayReset(int64_t) override {}
    std::optional<int32_t> SelectedLanguage() const override { return language; }
};

class GameHelpersTest : public UIKitFixture {
protected:
    void SetUp() override {
        UIKitFixture::SetUp();
        TableHelper::ResetCache();
        CardHelper::ResetBases();
    }
    // FakeRecords objects are locals of a test body, so the global pointer has to be cleared here
    // or a later test could read a dead object. The caches are reset too, since they may hold
    // results taken from the tables being removed.
    void TearDown() override {
        DataTableModule::SetTables(nullptr);
        IPlayerRecords::Set(nullptr);
        TableHelper::ResetCache();
        CardHelper::ResetBases();
        UIKitFixture::TearDown();
    }
    static const cfg::Tables* ShippedTables() {
        // The folder is read and parsed once per process. The static shared_ptr keeps the tables
        // alive after TearDown has taken them out of the module, so the returned raw pointer stays
        // valid.
        static std::shared_ptr<const cfg::Tables> tables = [] {
            auto texts = cfg::ReadTableFolder(std::filesystem::path(GAME_DATA_DIR) / "Tables");
            cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
            return std::shared_ptr<const cfg::Tables>(std::move(r.tables));
        }();
        // Runs on every call, not only the first, because TearDown of the previous test has
        // uninstalled the tables.
        DataTableModule::SetTables(tables);
        return tables.get();
    }
};

TEST_F(GameHelpersTest, TagTestsAndIndices) {
    struct Case {
        int32_t value;
        int quality, race, type;
    };
    // An index exists when the bits of one group form a known tag; otherwise it is -1. For
    // instance 3 = 1 | 2 holds two quality bits and 96 = 32 | 64 two race bits, so both give -1.
    // 224 = 32 | 64 | 128 is the exception: the three race bits together are race 3.
    const Case cases[] = {{1, 0, -1, -1}, {16, 4, -1, -1}, {32, -1, 0, -1}, {96, -1, -1, -1}, {224, -1, 3, -1},
                          {2048, -1, -1, 1}, {3, -1, -1, -1}, {0, -1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(TagHelper::GetQualityId(c.value), c.quality) << c.value;
        EXPECT_EQ(TagHelper::GetRaceId(c.value), c.race) << c.value;
        EXPECT_EQ(TagHelper::GetTypeId(c.value), c.type) << c.value;
    }
    // An empty mask is contained in any value, so All holds, but it shares no bit with one, so Any
    // fails.
    EXPECT_TRUE(TagHelper::All(5, 0));
    EXPECT_FALSE(TagHelper::Any(5, 0));
    EXPECT_TRUE(TagHelper::All(1 | 32 | 1024, 32 | 1024));
    EXPECT_FALSE(TagHelper::All(1 | 32, 32 | 1024));
    // Ids without a quality give 0, a tag with no bits. The round trip below goes 8 to index 3 and
    // back to 8.
    EXPECT_EQ(TagHelper::GetQualityById(5), 0);
    EXPECT_EQ(TagHelper::GetQualityById(-1), 0);
    EXPECT_EQ(TagHelper::GetQualityById(TagHelper::GetQualityId(8)), 8);
    EXPECT_EQ(TagHelper::GetRaceTag(1 | 64 | 4096), 64);
    EXPECT_EQ(PathHelper::GetUnitPrefabForUI("Hero"), "Units/Hero_ForUI.prefab");
    EXPECT_EQ(SpriteHelper::GetCurrencyIcon("Gold"), "CurrencyIcon/Gold.png");
}

TEST_F(GameHelpersTest, GridShapesAndTheSquareFormation) {
    // Each row is count, rows, columns. The numbers fit rows = ceil(sqrt(count)) and columns =
    // ceil(count / rows): 5 gives 3 rows and ceil(5 / 3) = 2 columns.
    const int expected[][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2},
                               {6, 3, 2}, {7, 3, 3}, {9, 3, 3}, {10, 4, 3}};
    for (const auto& e : expected) {
        int row = -1, col = -1;
        FormationHelper::GetSquareRowCol(e[0], row, col);
        EXPECT_EQ(row, e[1]) << e[0];
        EXPECT_EQ(col, e[2]) << e[0];
    }
    // Starts with a stale point, so a size of exactly 5 shows that the output is replaced and not
    // appended to.
    std::vector<engine::Vector3> out = {{9, 9, 9}};
    FormationHelper::SquareFormation(5, {0, 0, 10, 10}, 1, &out);
    // Five units use the 3 by 2 grid. An inset of 1 leaves 8 of the 10 units of width, and 8 / 3 =
    // 2.667 is the pitch on both axes, centred on 5: x is 2.333, 5, 7.667 and y is 3.667, 6.333.
    // The y position runs fastest.
    const float pts[][2] = {{2.333f, 3.667f}, {2.333f, 6.333f}, {5, 3.667f}, {5, 6.333f}, {7.667f, 3.667f}};
    ASSERT_EQ(out.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(out[i].x, pts[i][0], 1e-3);
        EXPECT_NEAR(out[i].y, pts[i][1], 1e-3);
    }
    FormationHelper::SquareFormation(1, {0, 0, 10, 10}, 1, &out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 5, 1e-5);
    FormationHelper::SquareFormation(0, {0, 0, 10, 10}, 1, &out);
    EXPECT_TRUE(out.empty());
}

TEST_F(GameHelpersTest, FormationBandsGroupUnitsByAttackRange) {
    const cfg::Tables* t = ShippedTables();
    ASSERT_NE(t, nullptr);
    // Two units of the shipped table with different ranges.
    const cfg::UnitConfig *near = nullptr, *far = nullptr;
    // The near unit is the first row of the table and the far one the first later row whose range
    // is more than 0.5 greater. The test therefore depends on the shipped table having such a row.
    for (const cfg::UnitConfig& u : t->TblUnit.DataList()) {
        if (!near) near = &u;
        else if (u.AtkRange > near->AtkRange + 0.5f) {
            far = &u;
            break;
        }
    }
    ASSERT_TRUE(near && far);
    // The far unit stands between the two near ones, yet the results come band by band: both near
    // units first, then the far one.
    std::vector<std::string> units = {near->Key, far->Key, near->Key};
    std::vector<float> bands = {near->AtkRange, far->AtkRange};
    std::vector<engine::Vector3> out;
    for (bool forward : {true, false}) {
        FormationHelper::FormationUnits<std::string>(&units, {10, 20, 0}, forward, {4, 2}, 1, bands,
                                                     [](const std::string& k) { return k; }, &out);
        ASSERT_EQ(out.size(), 3u);
        // The band distance 3 fits the cell height 2 plus the gap 1, and forward moves later bands
        // towards smaller y. Along x the cell width 4 separates the near units, giving 10 - 2 and
        // 10 + 2.
        float step = forward ? -3.0f : 3.0f;
        EXPECT_FLOAT_EQ(out[0].x, 8);  // the two near units side by side along x
        EXPECT_FLOAT_EQ(out[1].x, 12);
        EXPECT_FLOAT_EQ(out[0].y, 20);
        EXPECT_FLOAT_EQ(out[2].x, 10);  // the far unit alone in the next band
        EXPECT_FLOAT_EQ(out[2].y, 20 + step);
    }
}

TEST_F(GameHelpersTest, TheCurrentWaveClampsItsIndexAndIsCached) {
    const cfg::Tables* t = ShippedTables();
    const cfg::LevelConfig* level = nullptr;
    // Two waves are needed so that clamping to the first and to the last can give different list
    // entries.
    for (int id = 1; id < 200 && !level; ++id)
        if (const cfg::LevelConfig* l = t->TblLevel.GetOrDefault(id); l && l->WaveList.size() >= 2) level = l;
    ASSERT_NE(level, nullptr);
    int wave = 1;
    UIKitHooks::Get().tempLevel = [&] { return level->Id; };
    UIKitHooks::Get().tempWave = [&] { return wave; };
    // Wave numbers start at 1 and list positions at 0, so wave 1 is row(0).
    auto row = [&](size_t i) { return t->TblLevelWave.GetOrDefault(level->WaveList[i]); };
    EXPECT_EQ(TableHelper::CurWaveConfig(), row(0));
    // The hook reads this variable by reference. A cached row must therefore give way when the
    // wave number changes, even though the level stays the same.
    wave = 99;
    EXPECT_EQ(TableHelper::CurWaveConfig(), row(level->WaveList.size() - 1));
    wave = 0;
    EXPECT_EQ(TableHelper::CurWaveConfig(), row(0));
    UIKitHooks::Get().tempLevel = [] { return -5; };
    EXPECT_EQ(TableHelper::CurWaveConfig(), nullptr);
    EXPECT_EQ(TableHelper::CurLevelConfig(), nullptr);
}

TEST_F(GameHelpersTest, NamesJoinWithASpaceOnlyInEnglish) {
    // Called only to install the tables; the result is not needed.
    ShippedTables();
    FakeRecords records;
    IPlayerRecords::Set(&records);
    for (int lang : {6, 40, 41}) {
        records.language = lang;
        EXPECT_FALSE(PersonalInfoHelper::IsEnglish());
        // The name is random, so only the presence of the separating space can be checked.
        EXPECT_EQ(PersonalInfoHelper::GetRandomName().find(' '), std::string::npos);
    }
    records.language = 10;
    EXPECT_TRUE(PersonalInfoHelper::IsEnglish());
    EXPECT_NE(PersonalInfoHelper::GetRandomName().find(' '), std::string::npos);
    EXPECT_FALSE(PersonalInfoHelper::GetRandomHeadIcon().empty());
}

TEST_F(GameHelpersTest, MaxLevelAddsTheScriptVariableAndBaseCardsComeFromTheGlobalTable) {
    const cfg::Tables* t = ShippedTables();
    const auto& keys = t->TblGlobal.Data().RaceBaseKey;
    const cfg::CardConfig* other = nullptr;
    // Takes the first card outside the base keys, to serve as the counterexample for IsBase
    // further down.
    for (const cfg::CardConfig& c : t->TblCard.DataList())
        if (std::find(keys.begin(), keys.end(), c.Key) == keys.end()) {
            other = &c;
            break;
        }
    ASSERT_NE(other, nullptr);
    const cfg::CardConfig& card = *other;
    EXPECT_EQ(CardHelper::GetMaxLv(card), card.LvMax);
    std::string var = card.Key + "_ExLvMax";
    // The hook answers 0 for other keys, so the extra levels can only arrive through the exact
    // name built above. The fraction is cut off: 2.7 adds 2.
    UIKitHooks::Get().globalVarFloat = [var](const std::string& k) { return k == var ? 2.7f : 0.0f; };
    EXPECT_EQ(CardHelper::GetMaxLv(card), card.LvMax + 2);
    UIKitHooks::Get().globalVarFloat = [var](const std::string& k) { return k == var ? 1e20f : 0.0f; };
    EXPECT_EQ(CardHelper::GetMaxLv(card), INT32_MAX) << "clamped, not converted out of range";
    // With a positive LvMax, limiting the variable alone would end at INT32_MIN + LvMax. Reaching
    // INT32_MIN itself means the sum is what gets limited.
    UIKitHooks::Get().globalVarFloat = [var](const std::string& k) { return k == var ? -1e20f : 0.0f; };
    EXPECT_EQ(CardHelper::GetMaxLv(card), INT32_MIN);
    ASSERT_FALSE(keys.empty());
    const cfg::CardConfig* base = t->TblCard.GetByKey(keys[0]);
    ASSERT_NE(base, nullptr);
    // The pointer, id and key overloads must agree on the same card.
    EXPECT_TRUE(CardHelper::IsBase(base));
    EXPECT_TRUE(CardHelper::IsBase(base->Id));
    EXPECT_TRUE(CardHelper::IsBase(base->Key));
    EXPECT_FALSE(CardHelper::IsBase(&card));
    EXPECT_FALSE(CardHelper::IsBase(std::string("no such card")));
}

}  // namespace
