// Registers the player pages' component types, so templates can name them.
#pragma once

struct PlayerPages {
    static void RegisterComponents();
};
