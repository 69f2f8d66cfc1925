// Registers the framework runtime's component types with the engine and
// starts the game the way the build's first scene does.
#pragma once

namespace FrameworkStartup {
// Component types by name for templates and scenes; idempotent.
void RegisterComponents();
// Registers the components, then creates the entry object of the first scene
// (EnterLoading), which loads the scene "Loading" holding the game instance.
void Boot();
}  // namespace FrameworkStartup
