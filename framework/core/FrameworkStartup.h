// Registers the framework runtime's component types with the engine and
// starts the game the way the build's first scene does.
#pragma once

namespace FrameworkStartup {
// Component types by name for templates and scenes; idempotent. Also
// registers ResetForTests as an engine reset hook, so engine::ResetForTests()
// resets the framework runtime too.
void RegisterComponents();
// Every singleton and hook of the framework runtime back to its start state:
// the event bus, the game instance, the start-up and sub-system slots, the
// service hooks, the tables, the save documents, the game-mode configuration
// and the guid counter.
void ResetForTests();
// Registers the components, then creates the entry object of the first scene
// (EnterLoading), which loads the scene "Loading" holding the game instance.
void Boot();
}  // namespace FrameworkStartup
