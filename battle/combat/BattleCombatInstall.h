// Registers the combat component types for templates, binds the combat parts
// the lower battle libraries and the loading steps call (clearing bullets,
// prewarming the emitter patterns, the towers' stat synthesis on merge-level
// and gear-wheel changes). Idempotent.
#pragma once

struct BattleCombatInstall {
    static void Install();
    // The hooks through which the buffs see config bullets (their placement
    // and owner, the destroy-bullet action); part of Install.
    static void InstallConfigBulletHooks();
};
