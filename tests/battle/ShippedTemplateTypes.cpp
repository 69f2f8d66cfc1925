// The shipped unit templates carry components of every battle library (the
// merge levels and gear wheels of the board, the emitter groups of combat):
// register them all once, so tests of any battle folder can load them.
#include <gtest/gtest.h>

#include "battle/combat/BattleCombatInstall.h"

namespace {
class ShippedTemplateTypes : public ::testing::Environment {
public:
    void SetUp() override { BattleCombatInstall::Install(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new ShippedTemplateTypes);
}  // namespace
