// Registers the board's component types for templates and the position
// component of units. Idempotent.
#pragma once

struct BattleBoardInstall {
    static void Install();
};
