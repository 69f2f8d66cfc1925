// The game's libraries installed in layer order: their component types (so
// scenes and templates can name them), systems, doors and page types. Called
// once in the app's start callback, after the engine output is started; the
// game executable and the whole-game tests share it.
#pragma once

namespace GameStartup {
void InstallLibraries();
}
