// The analytics channel configuration asset.
#include <gtest/gtest.h>

#include "framework/platform/GravityConfig.h"

using namespace Quarn::Channel;

// Checks that the analytics configuration takes a default for a missing or wrongly typed JSON
// field, and that an instance set by hand is the one handed out.
TEST(GravityConfigTest, FieldsWithTheirDefaults) {
    const GravityConfig empty = GravityConfig::FromJson(nlohmann::json::object());
    EXPECT_EQ(empty.accessToken, "");
    EXPECT_FALSE(empty.debug);
    EXPECT_EQ(empty.channel, "editor");
    const GravityConfig set =
        GravityConfig::FromJson(nlohmann::json{{"channel", "wx"}, {"accessToken", "t0k"}, {"debug", true}});
    EXPECT_EQ(set.channel, "wx");
    EXPECT_EQ(set.accessToken, "t0k");
    EXPECT_TRUE(set.debug);
    EXPECT_FALSE(GravityConfig::FromJson(nlohmann::json{{"debug", "yes"}}).debug);  // wrong kind: default
    // The instance is process-wide: it is reset before use, and again afterwards so that the test
    // token does not reach other tests.
    GravityConfig::ResetForTests();
    GravityConfig::SetInstanceForTests(std::make_shared<GravityConfig>(set));
    EXPECT_EQ(GravityConfig::Instance()->accessToken, "t0k");
    GravityConfig::ResetForTests();
    EXPECT_EQ(GravityConfig::ResourcesPath(), std::string(ChannelConfigTable::folderPath) + "GravityConfig");
}
