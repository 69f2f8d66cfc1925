// The player pages' start-up: their component types, so templates can name
// them, and the floating tips their pages and gift codes show.
#pragma once

struct PlayerPages {
    static void RegisterComponents();
    // RegisterComponents, then binds the UI kit's services: the tips of the
    // tower pages, the gift codes and the saves (progress that cannot be
    // saved) go to its floating tips (language keys
    // resolved, plain texts as they are), the reward popup opens through the
    // page manager, level locks read the player's highest unlocked level and
    // the UI kit's run helpers the current run's level and wave.
    static void Install();
};
