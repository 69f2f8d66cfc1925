// The value records of the tower modifiers: every arithmetic operator of the
// cooldown cut works on its seconds alone and keeps the left side's target,
// a division by or of zero gives zero, and equality looks at both fields.
#include <gtest/gtest.h>

#include "battle/units/TowerModifierTypes.h"

namespace {

TEST(TowerModifierTypesTest, CooldownCutsCombineTheirSecondsAlone) {
    const BulletDamageCD laser{ECDMode::Laser, 0.5f}, circle{ECDMode::Circle, 0.25f}, none{ECDMode::Buff, 0.0f};
    struct Case {
        const char* what;
        BulletDamageCD result;
        ECDMode target;
        float seconds;
    } cases[] = {
        {"laser + circle", laser + circle, ECDMode::Laser, 0.75f},
        {"circle + laser", circle + laser, ECDMode::Circle, 0.75f},
        {"laser - circle", laser - circle, ECDMode::Laser, 0.25f},
        {"circle - laser", circle - laser, ECDMode::Circle, -0.25f},
        {"laser * circle", laser * circle, ECDMode::Laser, 0.125f},
        {"laser / circle", laser / circle, ECDMode::Laser, 2.0f},
        {"laser / zero", laser / none, ECDMode::Laser, 0.0f},
        {"zero / laser", none / laser, ECDMode::Buff, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.target, c.target);
        EXPECT_FLOAT_EQ(c.result.DamageCD, c.seconds);
    }
    EXPECT_EQ(laser, (BulletDamageCD{ECDMode::Laser, 0.5f}));
    EXPECT_NE(laser, (BulletDamageCD{ECDMode::Circle, 0.5f})) << "the target counts for equality";
    EXPECT_NE(laser, (BulletDamageCD{ECDMode::Laser, 0.4f}));
}

}  // namespace
