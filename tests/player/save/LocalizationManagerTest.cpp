// The language row's text in the player's language.
#include "SaveFixture.h"

#include <cstdlib>

#include "player/save/LocalizationManager.h"

using namespace savetest;

namespace {

// The texts hold a backslash followed by the letter n, while the expected results hold a real line
// break, so the tests cover that conversion too. ZH_HK has its own text to expose a wrong column.
cfg::LanguageConfig Row() {
    return cfg::LanguageConfig(nlohmann::json{{"Id", "k"}, {"ZH_CN", "你好\\n世界"}, {"ZH_HK", "hk"}, {"EN", "hello\\nworld"}});
}

class LocalizationManagerTest : public SaveFixture {
protected:
    void TearDown() override {
        if (saved) {
            setenv("LC_ALL", saved->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
        SaveFixture::TearDown();
    }
    void Locale(const char* value) {
        if (!saved && std::getenv("LC_ALL")) saved = std::getenv("LC_ALL");
        // The last argument lets setenv replace an existing value, so a second call in one test
        // takes effect.
        setenv("LC_ALL", value, 1);
    }
    std::optional<std::string> saved;
};

TEST_F(LocalizationManagerTest, DeviceLanguageUntilTheRecordsExist) {
    Locale("zh_CN.UTF-8");
    EXPECT_EQ(LocalizationManager::GetTextByLanguage(Row()), "你好\n世界");
    // A device language without a column in the row falls back to English.
    Locale("fr_FR.UTF-8");
    EXPECT_EQ(LocalizationManager::GetTextByLanguage(Row()), "hello\nworld");
}

TEST_F(LocalizationManagerTest, TheSelectedLanguageWinsOnceLoaded) {
    // The device stays English throughout, so Chinese text in the loop can only come from the
    // selected language.
    Locale("en_US.UTF-8");
    SaveDataModule* m = StartModule();
    EXPECT_EQ(LocalizationManager::GetTextByLanguage(Row()), "hello\nworld");  // no player record yet: the device
    m->gameStrategy.LoadData();  // the player record loads in its loading step
    ASSERT_NE(SaveDataModule::GameSave(), nullptr);
    ASSERT_NE(SaveDataModule::SettingSave(), nullptr);
    struct Case {
        SystemLanguage language;
        const char* text;
    };
    // Traditional Chinese reads the ZH_CN column, not ZH_HK, whose text would be "hk".
    for (Case c : {Case{SystemLanguage::ChineseTraditional, "你好\n世界"}, Case{SystemLanguage::Chinese, "你好\n世界"},
                   Case{SystemLanguage::English, "hello\nworld"}}) {
        SaveDataModule::SettingSave()->selectedLanguage = static_cast<int32_t>(c.language);
        EXPECT_EQ(LocalizationManager::GetTextByLanguage(Row()), c.text);
    }
}

}  // namespace
