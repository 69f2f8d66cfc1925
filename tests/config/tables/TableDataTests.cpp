// The data part of the table module: texts in, aggregate published only
// when it is complete.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "config/records/ConfigErrors.h"
#include "config/tables/TableData.h"

namespace {

using cfg::ConfigLogLevel;
using cfgtest::LogCapture;

TEST(TableData, PublishesOnlyACompleteAggregate) {
    cfg::TableData data;
    EXPECT_FALSE(data.IsReady());
    EXPECT_EQ(data.Get(), nullptr);

    auto texts = cfg::schema::SampleTexts(2);
    texts["tbl_tblcard"] = R"([{"id": 1}])";
    LogCapture log;
    EXPECT_THROW(data.LoadTable(texts), cfg::SerializationException);
    EXPECT_FALSE(data.IsReady());

    // Every table is required, also one nothing reads yet.
    texts = cfg::schema::SampleTexts(2);
    texts.erase("tbl_tblpile");
    EXPECT_THROW(data.LoadTable(texts), cfg::ConfigError);
    EXPECT_FALSE(data.IsReady());
    EXPECT_EQ(log.Count(ConfigLogLevel::Error, "配置不存在：tbl_tblpile"), 1);
    EXPECT_THROW(data.LoadJson("tbl_tblpile"), cfg::ConfigError);
    EXPECT_EQ(data.LoadJson("tbl_tblitem").size(), 2u);
    data.LoadTable(cfg::schema::SampleTexts(2));
    EXPECT_TRUE(data.IsReady());
}

TEST(TableData, ALaterLoadKeepsTheRecordsReadersHold) {
    cfg::TableData data;
    data.LoadTable(cfg::schema::SampleTexts(2));
    const cfg::ItemConfig* held = &data.Get()->TblItem.DataList()[1];
    const std::string id = held->Id;

    auto texts = cfg::schema::SampleTexts(3);
    texts["tbl_tblglobal"] = "[]";
    EXPECT_THROW(data.LoadTable(texts), cfg::SerializationException);
    EXPECT_EQ(&data.Get()->TblItem.DataList()[1], held);  // a failed reload changes nothing

    data.LoadTable(cfg::schema::SampleTexts(3));
    EXPECT_EQ(data.Get()->TblItem.DataList().size(), 3u);
    EXPECT_EQ(held->Id, id);  // still alive
    data.Reset();
    EXPECT_FALSE(data.IsReady());
}

}  // namespace
