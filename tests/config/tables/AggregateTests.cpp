// The aggregate: load order, missing files, and the failure that stops it.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "config/records/ConfigErrors.h"

namespace {

using cfgtest::FakeFiles;
using cfgtest::LogCapture;
using cfg::ConfigLogLevel;

// The load order, written out independently of the generated code.
const char* const kExpectedOrder[] = {
    "tbl_tblcard", "tbl_tblrelic", "tbl_tbltrigger", "tbl_tblteach", "tbl_tblbullet", "tbl_tblbulletx",
    "tbl_tblemittergroup", "tbl_tblunit", "tbl_tblglobal", "tbl_tblskill", "tbl_tblbuff", "tbl_tbllanguage",
    "tbl_tbllangnum", "tbl_tblaudio", "tbl_tblfxaudio", "tbl_tblrolltalentprop", "tbl_tblrolltalentlevel",
    "tbl_tblgpuinfo", "tbl_tbllevel", "tbl_tbllevelwave", "tbl_tblladderrank", "tbl_tblplayerlevel",
    "tbl_tblpersonalinfo", "tbl_tblcurrency", "tbl_tblpile", "tbl_tbltalent", "tbl_tbltalent2", "tbl_tblitem",
    "tbl_tbldrop", "tbl_tblchapterbox", "tbl_tblwave", "tbl_tblgroup", "tbl_tblpass", "tbl_tbltower",
    "tbl_tblhero", "tbl_tblfourthmerge", "tbl_tblqualityconfig", "tbl_tbltowerup", "tbl_tblheroup",
    "tbl_tblheroskill", "tbl_tblcombine", "tbl_tblshopbox", "tbl_tblshopdailyconfig", "tbl_tblshopgoldconfig",
    "tbl_tblroleboxlevelconfig", "tbl_tblshopchapterboxconfig", "tbl_tbldailytaskconfig",
    "tbl_tblmaintaskconfig", "tbl_tblactivitytaskconfig", "tbl_tblgachacardconfig", "tbl_tblunitrewardsconfig",
    "tbl_tblvfx", "tbl_tblgachacardtypeconfig", "tbl_tblgachacardweight", "tbl_tblcdkeyconfig",
    "tbl_tblsigninconfig", "tbl_tblrewardwallconfig", "tbl_tblcarnivaldailytaskconfig",
    "tbl_tblcarnivalactivitytaskconfig", "tbl_tbltalenttree",
};

TEST(Aggregate, AsksForEverySixtyFilesOnceInTheFixedOrder) {
    FakeFiles files(4);
    LogCapture log;
    const cfg::Tables tables(files.Loader());
    // Stops the test on a wrong count, because the loop below indexes requests up to 59.
    ASSERT_EQ(files.requests.size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) EXPECT_EQ(files.requests[i], kExpectedOrder[i]) << i;
    // The order is checked twice: once as the files were really requested, and here as the static
    // list states it. The two can drift apart when a table is added or moved.
    for (std::size_t i = 0; i < 60; ++i) EXPECT_STREQ(cfg::Tables::kFiles[i], kExpectedOrder[i]);
    EXPECT_TRUE(log.lines.empty());

    // Sizes from the first table, the last one and one between show that the four sample rows
    // arrive in ordinary tables. The two one-row tables are reached through their own accessors
    // instead.
    EXPECT_EQ(tables.TblCard.DataList().size(), 4u);
    EXPECT_EQ(tables.TblTalentTree.DataList().size(), 4u);
    EXPECT_EQ(tables.TblCombine.DataList().size(), 4u);
    EXPECT_EQ(tables.TblGlobal.Data().GetTypeId(), cfg::GlobalConfig::__ID__);
    EXPECT_EQ(tables.TblPersonalInfo.FirstName().size(), 2u);
}

TEST(Aggregate, MissingFileGivesAnEmptyTableAndOneLogLine) {
    FakeFiles files;
    // Takes the file out of the fake set only. The aggregate still asks for it, which is why the
    // request count below stays at 60.
    files.files.erase("tbl_tblwave");
    LogCapture log;
    const cfg::Tables tables(files.Loader());
    EXPECT_EQ(files.requests.size(), 60u);
    EXPECT_TRUE(tables.TblWave.DataList().empty());
    // The two lookups differ on an absent key: GetOrDefault returns a null pointer, while Get
    // throws.
    EXPECT_EQ(tables.TblWave.GetOrDefault(1), nullptr);
    EXPECT_THROW(tables.TblWave.Get(1), cfg::KeyNotFoundException);
    EXPECT_EQ(log.Count(ConfigLogLevel::Error, "配置不存在：tbl_tblwave"), 1);
    // Together with the count above, this proves that the missing file is the only thing logged
    // and that the other tables load silently.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Aggregate, MissingOneRowTableAbortsAndLaterFilesAreNeverAsked) {
    // A missing file leaves no rows, which an ordinary table accepts. These two need exactly one
    // row, so the same situation becomes an exception after the log line.
    for (const char* missing : {"tbl_tblglobal", "tbl_tblpersonalinfo"}) {
        SCOPED_TRACE(missing);
        FakeFiles files;
        files.files.erase(missing);
        LogCapture log;
        try {
            cfg::Tables tables(files.Loader());
            ADD_FAILURE() << "built without " << missing;
        } catch (const cfg::SerializationException& e) {
            EXPECT_EQ(e.Message(), "table mode=one, but size != 1");
            EXPECT_EQ(e.File(), missing);
        }
        // Calling back() on an empty vector is undefined, so the test has to stop here if nothing
        // was requested.
        ASSERT_FALSE(files.requests.empty());
        // The last request is the file that failed, so each table is built before the next file is
        // requested. Fetching all files first would break this.
        EXPECT_EQ(files.requests.back(), missing);
        EXPECT_EQ(log.Count(ConfigLogLevel::Error, std::string("配置不存在：") + missing), 1);
    }
    FakeFiles files;
    files.files.erase("tbl_tblglobal");
    EXPECT_THROW(cfg::Tables{files.Loader()}, cfg::SerializationException);
    // tbl_tblglobal is the ninth entry of kExpectedOrder, after eight tables that load normally.
    // Moving it in the load order changes this number.
    EXPECT_EQ(files.requests.size(), 9u);  // "tbl_tblskill" and later never asked
}

TEST(Aggregate, SchemaErrorInTheFirstTableStopsAtOnceNamingFileRowAndField) {
    FakeFiles files;
    // Replaces a text field with a number in the second row, so the row index in the error can be
    // told apart from a default of 0.
    files.files["tbl_tblcard"][1]["key"] = 5;
    try {
        cfg::Tables tables(files.Loader());
        ADD_FAILURE();
    } catch (const cfg::SerializationException& e) {
        EXPECT_EQ(e.File(), "tbl_tblcard");
        EXPECT_EQ(e.Row(), 1);  // the second row: the text counts from 1
        EXPECT_EQ(e.Field(), "key");
        // The first 37 characters end inside the word after the colon. They fix the file, row and
        // field part of the message and leave the rest of its wording open.
        EXPECT_EQ(std::string(e.what()).substr(0, 37), "tbl_tblcard: row 2, field \"key\": expe");
    }
    EXPECT_EQ(files.requests.size(), 1u);
}

TEST(Aggregate, EveryRecordHasItsTypeIdAndTextForm) {
    FakeFiles files(1);
    const cfg::Tables t(files.Loader());
    EXPECT_EQ(t.TblAudio.DataList()[0].GetTypeId(), 1647377048);
    EXPECT_EQ(t.TblTrigger.DataList()[0].GetTypeId(), 1858654172);
    EXPECT_EQ(t.TblCard.DataList()[0].GetTypeId(), cfg::TypeIdOf("CardConfig"));
    EXPECT_EQ(t.TblTalentTree.DataList()[0].GetTypeId(), cfg::TypeIdOf("TalentTreeConfig"));
    const std::string bullet = t.TblBullet.DataList()[0].ToString();
    EXPECT_EQ(bullet.substr(0, 11), "{ id:Bullet");
    // The label is hitFxGround although the JSON key is hitFx_Ground; the next check makes sure
    // that the spelling with the underscore does not appear as well.
    EXPECT_NE(bullet.find(",hitFxGround:"), std::string::npos);
    EXPECT_EQ(bullet.find("hitFx_Ground"), std::string::npos);
    EXPECT_EQ(bullet.substr(bullet.size() - 2), ",}");
}

}  // namespace
