// Installs the price, lifetime and health-display components, the battle
// view with its pop-up texts and the floating widgets: their component
// types, the unit slots of price and lifetime, and the board's hooks for
// prices, lifetimes and pop-up numbers.
#pragma once

struct BattleHudInstall {
    static void Install();
};
