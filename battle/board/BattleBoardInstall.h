// Registers the board's component types for templates, the position and
// view components of units, and binds the view's flags for the registry and
// the board. Idempotent.
#pragma once

struct BattleBoardInstall {
    static void Install();
};
