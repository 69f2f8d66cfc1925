// The player pages' start-up: their component types, so templates can name
// them, and the floating tips their pages and gift codes show.
#pragma once

struct PlayerPages {
    static void RegisterComponents();
    // RegisterComponents, then the tips of the tower pages and the gift codes
    // go to the UI kit's floating tips (language keys resolved, plain texts as
    // they are).
    static void Install();
};
