/*
 * Checks which text, formatted text and shortened number come out for a key or value in the chosen
 * language, and that labels on scene objects follow a change of language. The language system,
 * tables, event listeners and player records are global state, so the fixtures reset them around
 * their tests. Tables have to be set before SetCurLanguage, which throws without them; a
 * successful call switches the system and then broadcasts the change to listeners such as the
 * labels. Until a language is chosen, a default system answers a key with the key itself. The
 * number printing test stands apart and needs none of this state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include <filesystem>

#include "config/records/Enums.h"
#include "config/tables/TableLoading.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/PlayerRecords.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageHelper.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/TextFormat.h"

namespace {

// Gives its tests no tables, no player records, no listeners and the default language system; a
// test that needs texts calls LoadTables itself.
class LocalisationTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventModule::Reset();
        LanguageUtil::Reset();
        DataTableModule::SetTables(nullptr);
        IPlayerRecords::Set(nullptr);
    }
    // The call is virtual: for the label fixture further down it reaches that class's own SetUp,
    // so the engine is reset once more there.
    void TearDown() override { SetUp(); }

    // The shipped tables with test rows for the two language tables.
    static void LoadTables(bool withHK = true) {
        // The shipped texts are read into memory and two entries are replaced there, so the
        // remaining tables stay real and the files are not touched. The assertions in this helper
        // only leave the helper; the calling test goes on.
        auto texts = cfg::ReadTableFolder(std::filesystem::path(GAME_DATA_DIR) / "Tables");
        ASSERT_TRUE(texts.has_value());
        (*texts)["tbl_tbllanguage"] = R"J([
            {"Id":"Title_Tips","ZH_CN":"提示","ZH_HK":"提示(繁)","EN":"Tips"},
            {"Id":"UI_Game_NameXCount","ZH_CN":"{0}x{1}","ZH_HK":"{0}×{1}","EN":"{0} x{1}"},
            {"Id":"Lang_English","ZH_CN":"英语","ZH_HK":"英語","EN":"English"},
            {"Id":"Broken","ZH_CN":"{0} and {3}","ZH_HK":"","EN":"{0} and {3} {"}])J";
        // numList and textList pair up by index: a value takes the suffix of the largest step it
        // reaches, so 12345 in ZH_CN uses step 10000 and its suffix. The array is left open here
        // so that another row can be appended before it is closed.
        std::string rows = R"([{"lang":"ZH_CN","numList":[1,10000,100000000],"textList":["","万","亿"]},
                               {"lang":"EN","numList":[1,1000,1000000,1000000000],"textList":["","K","M","B"]})";
        // Without this row a change to traditional Chinese must fail, which the test of the failed
        // change relies on.
        if (withHK) rows += R"(,{"lang":"ZH_HK","numList":[1,10000],"textList":["","萬"]})";
        (*texts)["tbl_tbllangnum"] = rows + "]";
        cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
        ASSERT_TRUE(r.Ok()) << r.error;
        DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(r.tables)));
    }
};

TEST_F(LocalisationTest, DefaultSystemAnswersKeysWithThemselves) {
    EXPECT_EQ(LanguageUtil::GetText("Title_Tips"), "Title_Tips");
    // An answer that is only the key is not formatted, so the argument is dropped.
    EXPECT_EQ(LanguageUtil::GetFormatText("UI_Game_NameXCount", 1), "UI_Game_NameXCount");
    // The same holds when the key itself contains a placeholder; surplus arguments do no harm.
    EXPECT_EQ(LanguageUtil::GetFormatText("X {0}", 1, 2), "X {0}");
}

TEST_F(LocalisationTest, LanguageChoosesColumn) {
    LoadTables();
    struct Case {
        SystemLanguage lang;
        const char* expected;
    } cases[] = {
        {SystemLanguage::Chinese, "提示"},
        {SystemLanguage::ChineseSimplified, "提示"},
        {SystemLanguage::ChineseTraditional, "提示(繁)"},
        {SystemLanguage::English, "Tips"},
        {SystemLanguage::Japanese, "Tips"},
        {SystemLanguage::Unknown, "Tips"},
    };
    // Chinese and ChineseSimplified share one column, and languages without a column, such as
    // Japanese, fall back to English. Setting Unknown is not the same as choosing nothing: it
    // gives the English text, while the default system would answer with the key.
    for (const Case& c : cases) {
        LanguageUtil::SetCurLanguage(c.lang);
        EXPECT_EQ(LanguageUtil::GetText("Title_Tips"), c.expected) << SystemLanguageName(c.lang);
        EXPECT_EQ(LanguageUtil::GetText("NoSuchKey"), "NoSuchKey");
    }
}

TEST_F(LocalisationTest, FormattedLookups) {
    LoadTables();
    LanguageUtil::SetCurLanguage(SystemLanguage::English);
    // The row's EN text is "{0} x{1}", so the arguments fill it in order.
    EXPECT_EQ(LanguageUtil::GetFormatText("UI_Game_NameXCount", "Coin", 5), "Coin x5");
    // A key without a row comes back unformatted through LanguageUtil...
    EXPECT_EQ(LanguageUtil::GetFormatText("Missing {0}", 7), "Missing {0}");
    // ...and formatted through LanguageHelper.
    EXPECT_EQ(LanguageHelper::GetFormatText("Missing {0}", 7), "Missing 7");
    // The key has no row and serves as the format itself. It shows how each argument type prints:
    // the float without trailing zeros and the bool as "True".
    EXPECT_EQ(LanguageHelper::GetFormatText("{0}-{1}-{2}", 1, 2.5f, true), "1-2.5-True");
    // An unmatched placeholder is left as written, never throws.
    EXPECT_EQ(LanguageUtil::GetFormatText("Broken", "a"), "a and {3} {");
    // Doubled braces stand for a single literal one, so {{literal}} is not taken for a
    // placeholder.
    EXPECT_EQ(LanguageHelper::GetFormatText("{{literal}} {0}", "x"), "{literal} x");
}

TEST_F(LocalisationTest, LanguageChangeBroadcastsEvenForTheSameLanguage) {
    LoadTables();
    int changes = 0;
    // The closure refers to a local counter; the fixture's reset of the event module drops the
    // listener after the test.
    auto l = GameEventDeliver<E_GameEvent::LanguageChange>::FromClosure([&] { ++changes; });
    EventModule::AddListener<E_GameEvent::LanguageChange>(l);
    LanguageUtil::SetCurLanguage(SystemLanguage::English);
    const LanguageSystem* first = &LanguageUtil::System();
    LanguageUtil::SetCurLanguage(SystemLanguage::English);
    // One broadcast for each call: the second is not skipped although the language is unchanged.
    EXPECT_EQ(changes, 2);
    EXPECT_NE(first, nullptr);
}

TEST_F(LocalisationTest, FailedChangeKeepsOldSystemAndBroadcastsNothing) {
    int changes = 0;
    auto l = GameEventDeliver<E_GameEvent::LanguageChange>::FromClosure([&] { ++changes; });
    EventModule::AddListener<E_GameEvent::LanguageChange>(l);
    // No tables yet.
    EXPECT_THROW(LanguageUtil::SetCurLanguage(SystemLanguage::English), std::runtime_error);
    // The default system is still in place after the throw, so the key answers itself.
    EXPECT_EQ(LanguageUtil::GetText("Title_Tips"), "Title_Tips");
    // Tables without the traditional Chinese number row.
    LoadTables(/*withHK=*/false);
    LanguageUtil::SetCurLanguage(SystemLanguage::English);
    // The language table does have a traditional column; the missing number row alone makes the
    // change fail. The failure must come before the running system is replaced, or the next check
    // would no longer find the English text.
    EXPECT_THROW(LanguageUtil::SetCurLanguage(SystemLanguage::ChineseTraditional), std::runtime_error);
    EXPECT_EQ(LanguageUtil::GetText("Title_Tips"), "Tips");
    // Only the successful change to English was broadcast, neither of the two failed ones.
    EXPECT_EQ(changes, 1);
}

TEST_F(LocalisationTest, CurLanguageNeedsTheSettingsDocument) {
    // Without player records there is nowhere to read the selected language from. This is a
    // logic_error, unlike the runtime_error of a change that lacks its tables.
    EXPECT_THROW(LanguageUtil::CurLanguage(), std::logic_error);
    // Minimal player records in which only the selected language matters. The stored integer is
    // read as a SystemLanguage value, so 41 comes back as ChineseTraditional.
    struct Settings : IPlayerRecords {
        std::optional<int64_t> LastRefreshDay() const override { return std::nullopt; }
        void NewDayReset(int64_t) override {}
        std::optional<int32_t> SelectedLanguage() const override { return 41; }
    } settings;
    IPlayerRecords::Set(&settings);
    EXPECT_EQ(LanguageUtil::CurLanguage(), SystemLanguage::ChineseTraditional);
    // The records are a local object registered by address, so they are withdrawn before it goes
    // out of scope.
    IPlayerRecords::Set(nullptr);
}

TEST_F(LocalisationTest, NumberAbbreviationTable) {
    LoadTables();
    struct Case {
        SystemLanguage lang;  // Unknown: the default system
        // The expected texts round down, not to nearest: 1550 / 1000 = 1.55 gives 1.5K and 1999
        // gives 1.9K, while -1.55 goes down to -1.6K. Below the first suffix the value is floored
        // to a whole number, so 0.5 gives 0 and -0.5 gives -1.
        float num;
        const char* expected;
    } cases[] = {
        {SystemLanguage::Unknown, 999.0f, "999"},
        {SystemLanguage::Unknown, 1000.0f, "1K"},
        {SystemLanguage::Unknown, 1550.0f, "1.5K"},
        {SystemLanguage::Unknown, -1550.0f, "-1.6K"},
        {SystemLanguage::Unknown, 0.5f, "0"},
        {SystemLanguage::Unknown, -0.5f, "-1"},
        {SystemLanguage::Unknown, 0.0f, "0"},
        {SystemLanguage::Unknown, 12.0f, "12"},
        {SystemLanguage::Unknown, 2500000.0f, "2.5M"},
        {SystemLanguage::Unknown, 3000000000.0f, "3B"},
        {SystemLanguage::English, 1999.0f, "1.9K"},
        {SystemLanguage::English, 1000000.0f, "1M"},
        {SystemLanguage::ChineseSimplified, 9999.0f, "9999"},
        {SystemLanguage::ChineseSimplified, 12345.0f, "1.2万"},
        {SystemLanguage::ChineseSimplified, 250000000.0f, "2.5亿"},
        {SystemLanguage::ChineseTraditional, 10000.0f, "1萬"},
    };
    for (const Case& c : cases) {
        // Resetting for each case lets the Unknown entries reach the default system; otherwise
        // they would be answered in the language of the case before.
        LanguageUtil::Reset();
        if (c.lang != SystemLanguage::Unknown) LanguageUtil::SetCurLanguage(c.lang);
        EXPECT_EQ(LanguageUtil::System().GetFormatNum(c.num), c.expected)
            << SystemLanguageName(c.lang) << " " << c.num;
    }
    LanguageUtil::Reset();
    // The static shortcut uses the current system, here the default one again after the reset.
    EXPECT_EQ(LanguageUtil::GetFormatNum(1550), "1.5K");
}

// Whole numbers and tenths take a short way past the general formatting: both must
// print every number alike, up to where %.7G turns to an exponent.
TEST(FloatTextTest, WholeNumbersAndTenthsPrintAsTheGeneralFormatDoes) {
    // The reference result: up to seven significant digits, trailing zeros dropped, and an
    // exponent once a whole number needs more than seven digits.
    auto general = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
        return std::string(buf);
    };
    // The values crowd around that limit on both sides of zero: 9999999 still prints as digits,
    // while 10000000 becomes 1E+07. Fractions and a very small number are mixed in.
    const float cases[] = {1.0f,       -1.0f,      7.0f,        10.0f,       99.0f,       100.0f,     12345.0f,
                           -12345.0f,  999999.0f,  1000000.0f,  1234567.0f,  9999999.0f,  -9999999.0f, 10000000.0f,
                           -10000000.0f, 16777216.0f, 3.0e9f,   0.5f,        -0.5f,       1.25f,      123.4f,
                           9999998.5f, 1.0e-7f,    2147483648.0f};
    for (float v : cases) EXPECT_EQ(FloatText(v), general(v)) << v;
    // Every tenth the short way takes, and the first it leaves alone.
    int mismatches = 0;
    // k counts tenths, so the loop runs from -8193.0 to 8193.0 in steps of 0.1. Dividing an
    // integer gives the float nearest to each tenth, the form in which such values normally occur.
    for (int32_t k = -81930; k <= 81930; ++k) {
        const float v = static_cast<float>(k) / 10.0f;
        // Every mismatch is counted but only the first five are printed, so a broken format does
        // not flood the output; the total is checked after the loop.
        if (FloatText(v) != general(v) && ++mismatches <= 5) ADD_FAILURE() << v << ": " << FloatText(v);
    }
    EXPECT_EQ(mismatches, 0);
    // 0.3f is not exactly 0.3, but the difference lies beyond the seventh digit and must not show.
    EXPECT_EQ(FloatText(0.3f), "0.3");
    EXPECT_EQ(FloatText(-1.6f), "-1.6");
    EXPECT_EQ(FloatText(0.0f), "0");
    // Negative zero is the one place where the two ways differ: %.7G would print "-0". It is
    // therefore checked on its own, and the loop above does not meet it because k = 0 gives
    // positive zero.
    EXPECT_EQ(FloatText(-0.0f), "0");
}

// The shipped tables hold a number row for each of the three languages.
TEST_F(LocalisationTest, ShippedTablesServeEveryLanguage) {
    // Loads the shipped texts unchanged, unlike LoadTables, which would put test rows in place of
    // the very rows checked here.
    auto texts = cfg::ReadTableFolder(std::filesystem::path(GAME_DATA_DIR) / "Tables");
    ASSERT_TRUE(texts.has_value());
    cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
    ASSERT_TRUE(r.Ok()) << r.error;
    DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(r.tables)));
    for (SystemLanguage l : {SystemLanguage::ChineseSimplified, SystemLanguage::ChineseTraditional, SystemLanguage::English}) {
        // A change of language throws when its number row is missing, so not throwing shows that
        // the row exists.
        ASSERT_NO_THROW(LanguageUtil::SetCurLanguage(l)) << SystemLanguageName(l);
        EXPECT_EQ(LanguageUtil::GetText("NoSuchKey_xyz"), "NoSuchKey_xyz");
    }
    // The loop ends on English, so these two numbers are formatted with the English row; another
    // order of languages would change what is checked.
    EXPECT_EQ(LanguageUtil::GetFormatNum(999), "999");
    EXPECT_EQ(LanguageUtil::GetFormatNum(1550), "1.5K");
}

enum class TestTag : int { Common = 1, Legend = 16, Human = 32 };
// Has to stay in the namespace of TestTag: the key helpers come from a header included earlier, so
// they can find this overload only through the type of their argument.
std::string_view EnumMemberName(TestTag t) {
    switch (t) {
        case TestTag::Common: return "Common";
        case TestTag::Legend: return "Legend";
        case TestTag::Human: return "Human";
    }
    return "";
}

TEST_F(LocalisationTest, HelperKeys) {
    LoadTables();
    LanguageUtil::SetCurLanguage(SystemLanguage::Chinese);
    EXPECT_EQ(LanguageHelper::GetLangKey(SystemLanguage::English), "Lang_English");
    // The key names English, but its text comes from the current language, hence the Chinese word
    // for it.
    EXPECT_EQ(LanguageUtil::GetText(LanguageHelper::GetLangKey(SystemLanguage::English)), "英语");
    EXPECT_EQ(LanguageHelper::GetTagKey(TestTag::Legend), "Quality_Legend");
    EXPECT_EQ(LanguageHelper::GetTagKey(TestTag::Human), "CardTag_Human");
    // The method chooses the prefix here, not the enumeration: the same member gives Prop_ or
    // Currency_ depending on which helper is called.
    EXPECT_EQ(LanguageHelper::GetPropKey(TestTag::Common), "Prop_Common");
    EXPECT_EQ(LanguageHelper::GetCurrencyKey(TestTag::Common), "Currency_Common");
    EXPECT_STREQ(LanguageHelper::Title_Tips, "Title_Tips");
}

// The keys of the configuration enumerations themselves, and their texts.
TEST_F(LocalisationTest, HelperKeysOfTheCatalogueEnumerations) {
    // LoadTables cannot be used, because its language table has just four rows and none for these
    // keys.
    auto texts = cfg::ReadTableFolder(std::filesystem::path(GAME_DATA_DIR) / "Tables");
    ASSERT_TRUE(texts.has_value());
    cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
    ASSERT_TRUE(r.Ok()) << r.error;
    DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(r.tables)));
    LanguageUtil::SetCurLanguage(SystemLanguage::ChineseSimplified);
    // The key built by the helper, the key it should be, and the text found for it in simplified
    // Chinese. Where text repeats the key, the shipped table has no row for it.
    struct Case {
        std::string key, expected, text;
    };
    const Case cases[] = {
        {LanguageHelper::GetTagKey(cfg::E_TagType::Common), "Quality_Common", "普通"},
        {LanguageHelper::GetTagKey(cfg::E_TagType::Legend), "Quality_Legend", "传说"},
        {LanguageHelper::GetTagKey(cfg::E_TagType::Human), "CardTag_Human", "人类"},
        {LanguageHelper::GetTagKey(cfg::E_TagType::ZumaLittle), "CardTag_ZumaLittle", "蛇节"},
        // Named groups of bits keep their own member name.
        {LanguageHelper::GetTagKey(cfg::E_TagType::Race), "CardTag_Race", "CardTag_Race"},
        // A combination without a member of its own: its number, quality first.
        {LanguageHelper::GetTagKey(cfg::E_TagType::Rare | cfg::E_TagType::Mage), "Quality_68", "Quality_68"},
        {LanguageHelper::GetPropKey(cfg::E_PropertyType::CritRate), "Prop_CritRate", "暴击率"},
        {LanguageHelper::GetPropKey(cfg::E_PropertyType::BaseHp), "Prop_BaseHp", "基础生命"},
        {LanguageHelper::GetCurrencyKey(cfg::E_Currency::Coin), "Currency_Coin", "金币"},
        {LanguageHelper::GetCurrencyKey(cfg::E_Currency::None), "Currency_None", "无"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.key, c.expected);
        EXPECT_EQ(LanguageUtil::GetText(c.key), c.text) << c.key;
    }
    // The name helpers do both steps at once, building the key and looking up its text.
    EXPECT_EQ(LanguageHelper::GetPropName(cfg::E_PropertyType::Attack), "攻击力");
    EXPECT_EQ(LanguageHelper::GetCurrencyName(cfg::E_Currency::Token), "代币");
    LanguageUtil::SetCurLanguage(SystemLanguage::English);
    // The name is looked up at each call, so it follows the change of language without further
    // work.
    EXPECT_EQ(LanguageHelper::GetCurrencyName(cfg::E_Currency::Exp), "Experience");
}

}  // namespace

// The language label on a scene object, with a text label that records what it shows.
#include "engine/core/Engine.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Graphic.h"
#include "framework/localisation/UILanguageLabel.h"

namespace {

// Keeps every text it is given, in order, so a test can count the refreshes as well as see the
// latest text.
class RecordingText : public engine::Component, public ILanguageTextLabel {
public:
    std::vector<std::string> shown;
    void SetLabelText(const std::string& text) override { shown.push_back(text); }
};

class LanguageLabelTest : public LocalisationTest {
protected:
    void SetUp() override {
        // The engine goes first both here and in TearDown, so that scene objects are dealt with
        // before the events and the language system their labels depend on are reset.
        engine::ResetForTests();
        LocalisationTest::SetUp();
    }
    void TearDown() override {
        engine::ResetForTests();
        LocalisationTest::TearDown();
    }
};

TEST_F(LanguageLabelTest, RefreshesWhenSwitchedOnAndOnEveryLanguageChange) {
    LoadTables();
    // Created switched off so that the key is set before FinishCreation switches the label on; its
    // first refresh then already shows this key.
    auto* go = engine::GameObject::CreateUnactivated("Label");
    auto* text = go->AddComponent<RecordingText>();
    auto* label = go->AddComponent<UILanguageLabel>();
    label->key = "Title_Tips";
    go->FinishCreation();
    EXPECT_EQ(text->shown, (std::vector<std::string>{"Title_Tips"}));  // default system
    LanguageUtil::SetCurLanguage(SystemLanguage::English);
    LanguageUtil::SetCurLanguage(SystemLanguage::English);  // the same language refreshes too
    LanguageUtil::SetCurLanguage(SystemLanguage::Chinese);
    EXPECT_EQ(text->shown, (std::vector<std::string>{"Title_Tips", "Tips", "Tips", "提示"}));
    // Switched off: unsubscribed.
    label->SetEnabled(false);
    LanguageUtil::SetCurLanguage(SystemLanguage::English);
    // Still the four texts from before: the change to English did not reach the disabled label.
    EXPECT_EQ(text->shown.size(), 4u);
    EXPECT_EQ(EventModule::ListenerCount(E_GameEvent::LanguageChange), 0);
    label->SetEnabled(true);
    // No language change happens after switching on, and the last recorded text was Chinese, so
    // this one shows that enabling refreshes the label and catches up with what it missed.
    EXPECT_EQ(text->shown.back(), "Tips");
}

TEST_F(LanguageLabelTest, WithoutATextLabelNothingHappens) {
    LoadTables();
    // The object has neither a text component nor a recording label, so a refresh finds nothing to
    // write to. Both ways into it are tried, through the broadcast and by a direct call.
    auto* go = engine::GameObject::Create("Bare");
    auto* label = go->AddComponent<UILanguageLabel>();
    label->key = "Title_Tips";
    EXPECT_NO_THROW(LanguageUtil::SetCurLanguage(SystemLanguage::English));
    EXPECT_NO_THROW(label->Refresh());
}

// The UI toolkit's text and the world's text renderer are written directly;
// a label asked to keep its designer text does so until a language is chosen.
TEST_F(LanguageLabelTest, WritesTheToolkitTextAndTheWorldTextAndCanWaitForTheLanguage) {
    LoadTables();
    auto* ui = engine::GameObject::CreateUnactivated("UiText");
    // This text equals neither the key nor any column of its row, so any write by the label would
    // be noticed.
    ui->AddComponent<engine::Text>()->SetText("提示 Tips");
    auto* waiting = ui->AddComponent<UILanguageLabel>();
    waiting->key = "Title_Tips";
    waiting->keepUntilChosen = true;
    ui->FinishCreation();
    auto* world = engine::GameObject::Create("WorldText");
    world->AddComponent<engine::TextRenderer>()->text = "?";
    // Bind works on an object that is already active and writes at once: the "?" is replaced
    // before any language change.
    UILanguageLabel::Bind(world, "Title_Tips");
    EXPECT_FALSE(LanguageUtil::IsChosen());
    EXPECT_EQ(ui->GetComponent<engine::Text>()->text(), "提示 Tips") << "kept until a language is chosen";
    EXPECT_EQ(world->GetComponent<engine::TextRenderer>()->text, "Title_Tips") << "the default system's answer";
    LanguageUtil::SetCurLanguage(SystemLanguage::English);
    EXPECT_TRUE(LanguageUtil::IsChosen());
    EXPECT_EQ(ui->GetComponent<engine::Text>()->text(), "Tips");
    EXPECT_EQ(world->GetComponent<engine::TextRenderer>()->text, "Tips");
    LanguageUtil::SetCurLanguage(SystemLanguage::ChineseTraditional);
    EXPECT_EQ(ui->GetComponent<engine::Text>()->text(), "提示(繁)");
    EXPECT_EQ(world->GetComponent<engine::TextRenderer>()->text, "提示(繁)");
    // Binding again changes the key of the label already there.
    UILanguageLabel* again = UILanguageLabel::Bind(world, "Lang_English");
    EXPECT_EQ(world->GetComponents<UILanguageLabel>().size(), 1u);
    EXPECT_EQ(again->key, "Lang_English");
    // The new key shows without a broadcast, in the traditional Chinese chosen above, so Bind also
    // refreshes a label that was already there.
    EXPECT_EQ(world->GetComponent<engine::TextRenderer>()->text, "英語");
    LanguageUtil::Reset();
    // Resetting also forgets that a language was chosen, which labels with keepUntilChosen depend
    // on.
    EXPECT_FALSE(LanguageUtil::IsChosen());
}

}  // namespace
