// Registers the combat component types for templates, binds the combat parts
// the lower battle libraries and the loading steps call (clearing bullets,
// prewarming the emitter patterns). Idempotent.
#pragma once

struct BattleCombatInstall {
    static void Install();
};
