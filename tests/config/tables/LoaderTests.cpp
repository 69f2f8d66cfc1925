#include <gtest/gtest.h>
#include "config/records/SampleRows.h"
#include "config/tables/TableLoading.h"
TEST(Smoke, AllSampleTablesLoad) {
  auto texts = cfg::schema::SampleTexts(3);
  auto r = cfg::LoadTablesFromTexts(texts);
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(r.tables->TblCard.DataList().size(), 3u);
}
