// A clean engine, event bus, clock and store for each save test, a module
// on a scene object, captured log lines and small configuration tables.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/records/SampleRows.h"
#include "config/records/Schema.h"
#include "config/tables/Tables.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/KeyValueStore.h"
#include "foundation/DateTime.h"
#include "foundation/EngineBridge.h"
#include "foundation/LogLineCapture.h"
#include "foundation/LogSystem.h"
#include "foundation/QuarnLogging.h"
#include "framework/assets/SoundModule.h"
#include "framework/events/EventModule.h"
#include "framework/core/DataTableModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "player/save/PlayerHooks.h"
#include "player/save/PlayerPrefsSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/SaveDataModule.h"

namespace savetest {

// Log lines written through LogUtil, captured at the call, and the entries
// written straight to the engine console.
class LogLines {
public:
    // The hook keeps this object's address, so the object must stay where it was built until the
    // destructor clears the hook.
    LogLines() {
        Quarn::Bridge::SetConsoleHook([this](Quarn::Bridge::ConsoleEntry e, std::string_view t) {
            // The text arrives as a view, so it is copied here to stay readable after the call.
            // Entries of other kinds are kept too, with error false.
            console.push_back({e == Quarn::Bridge::ConsoleEntry::Error, std::string(t)});
        });
    }
    ~LogLines() { Quarn::Bridge::SetConsoleHook(nullptr); }
    // Fills `lines`: the console's entries, then the captured lines.
    void Drain() {
        // Assigning, not appending, starts the list afresh, so repeated drains never count an
        // entry twice. The two sources are joined one after the other, so positions in the list do
        // not show which came first in time.
        lines = console;
        for (const auto& l : captured.Lines()) lines.push_back({l.level == Quarn::QuarnLogLevel::Error, l.head});
    }
    // Matches a substring of error entries only; the same text at another level does not count.
    bool HasError(std::string_view needle) {
        Drain();
        for (auto& l : lines)
            if (l.error && l.text.find(needle) != std::string::npos) return true;
        return false;
    }
    // Counts from the construction of this object, not from the previous call.
    int ErrorCount() {
        Drain();
        int n = 0;
        for (auto& l : lines) n += l.error ? 1 : 0;
        return n;
    }
    struct Line {
        bool error;
        std::string text;
    };
    std::vector<Line> lines;

private:
    Quarn::LogLineCapture captured;
    std::vector<Line> console;
};

// Table files by name ("tbl_tblglobal"); a table not given is empty, the
// global table is the sample row with the given changes.
inline std::shared_ptr<const cfg::Tables> MakeTables(std::map<std::string, nlohmann::json> files,
                                                     const nlohmann::json& globalChanges = nlohmann::json::object()) {
    const cfg::schema::TableInfo* global = cfg::schema::FindTableByFile("tbl_tblglobal");
    nlohmann::json g = cfg::schema::SampleTable(*global, 1);
    // Each change replaces a whole top-level value of the single row, without merging: a
    // startCurrency array given by a test takes the place of the sample's array.
    for (auto& [k, v] : globalChanges.items()) g[0][k] = v;
    // A global table passed in files wins, and globalChanges then has no effect.
    if (!files.count("tbl_tblglobal")) files["tbl_tblglobal"] = g;
    if (!files.count("tbl_tblpersonalinfo")) {
        const cfg::schema::TableInfo* info = cfg::schema::FindTableByFile("tbl_tblpersonalinfo");
        files["tbl_tblpersonalinfo"] = cfg::schema::SampleTable(*info, 1);
    }
    // The loader holds its own copy of files, so it does not depend on this function's locals.
    return std::make_shared<const cfg::Tables>([files](const std::string& file) -> nlohmann::json {
        auto it = files.find(file);
        return it == files.end() ? nlohmann::json() : it->second;
    });
}

class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ResetForTests();
        EventModule::Reset();
        PlayerHooks::Reset();
        SoundModule::ResetHooks();
        // Must follow the hooks' Reset. A first start stores this number as selectedLanguage, 40.
        PlayerHooks::Get().deviceLanguage = [] { return 40; };
        ProgressNeighbours::Reset();
        PlayerPrefsDoor::Reset();
        DataTableModule::SetTables(nullptr);
        GameSaveData::ResetStatics();
        SaveDataModule::ResetInstance();
        // 2026-12-27 10:00:00 local, UTC+8.
        clock = std::make_unique<Quarn::ManualDateClock>(Quarn::DateTime::FromParts(2026, 12, 27, 2, 0, 0, 0,
                                                                                   Quarn::DateTimeKind::Utc),
                                                         Quarn::TimeSpan::FromHours(8));
        Quarn::DateClock::Set(clock.get());
        dir = std::filesystem::temp_directory_path() /
              ("player_save_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        // The name of a parameterised test contains a slash, as in "/0", so the path can be more
        // than one level deep.
        std::filesystem::create_directories(dir);
        // A fatal failure in here makes gtest skip the test body, so tests can use store and prefs
        // unchecked.
        OpenStore();
    }
    void TearDown() override {
        engine::ResetForTests();
        SoundModule::ResetHooks();
        EventModule::Reset();
        PlayerPrefsDoor::Reset();
        DataTableModule::SetTables(nullptr);
        // prefs holds a raw pointer to the store, so it goes first; the store is closed before its
        // directory is removed.
        prefs.reset();
        store.reset();
        // Static because it stays installed after TearDown returns, when the fixture's own clock
        // is about to be destroyed.
        static Quarn::SystemDateClock system;
        Quarn::DateClock::Set(&system);
        std::filesystem::remove_all(dir);
    }

    void OpenStore() {
        // The door is emptied before the object behind it is destroyed. A repeated call closes the
        // current store and opens the same path again, so saved documents remain.
        PlayerPrefsDoor::Install(nullptr);
        prefs.reset();
        store.reset();
        engine::KeyValueStoreSettings s;
        s.path = (dir / "save.db").string();
        s.durability = engine::KeyValueDurability::ProcessCrash;
        auto r = engine::KeyValueStore::Open(s);
        ASSERT_TRUE(r.ok()) << r.message();
        store = std::move(r).value();
        prefs = std::make_unique<EnginePlayerPrefs>(store.get());
        PlayerPrefsDoor::Install(prefs.get());
    }

    // A module on its own scene object, initialised (nine documents loaded).
    SaveDataModule* StartModule() {
        engine::GameObject* go = engine::GameObject::Create("SaveDataModule_DynamicInstance");
        SaveDataModule* m = go->AddComponent<SaveDataModule>();
        // Loading happens in this call, so texts a test wants read must be Put before StartModule.
        m->InitGameModule();
        return m;
    }
    // Ends the module as a process end would (no quit save).
    void StopModule() {
        // Store, clock and tables are left alone, so the next StartModule reads what was saved,
        // and unsaved changes are lost. Module and record pointers from before must not be used
        // again.
        engine::ResetForTests();
        EventModule::Reset();
        SaveDataModule::ResetInstance();
        GameSaveData::ResetStatics();
    }

    std::vector<std::string> Keys() {
        auto r = store->Keys();
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : std::vector<std::string>{};
    }
    std::string Stored(const std::string& key) {
        auto r = store->Get(key);
        EXPECT_TRUE(r.ok());
        // The result wraps an optional: an empty stored text gives "", a missing key "<absent>". A
        // failed read also gives "<absent>", but the check above has already failed the test.
        return r.ok() && *r ? **r : std::string("<absent>");
    }
    // Writes directly to the store, past PlayerPrefsDoor, so it works even while a test's own
    // prefs object refuses writes.
    void Put(const std::string& key, const std::string& value) { ASSERT_TRUE(store->Set(key, value).ok()); }

    // Engine frames of `delta` real seconds each.
    static void Frames(int n, float delta) {
        // The time scale applies on top: at scale 2 a frame of 0.25 moves game time by 0.5.
        for (int i = 0; i < n; ++i) engine::Engine::Tick(delta);
    }

    std::unique_ptr<Quarn::ManualDateClock> clock;
    std::filesystem::path dir;
    // Declared before prefs, so that member destruction, which runs in reverse, also drops prefs
    // first.
    std::unique_ptr<engine::KeyValueStore> store;
    std::unique_ptr<EnginePlayerPrefs> prefs;
};

}  // namespace savetest
