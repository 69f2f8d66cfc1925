// Puts the action runtime into the game: the view components for templates,
// and the loading step that prepares skills, which reads every action file of
// "QXActions" into the library and then preloads the action views. A label
// that cannot be loaded (or a view preload that fails) fails the step with the
// loading page's error naming it; files dropped for an error are logged with
// their names and the rest loads.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Task.h"

namespace ActionsStartup {
void RegisterComponents();
// RegisterComponents, and binds the loading step.
void Install();
// The step's work: empties the library (a retried step starts afresh), loads
// every action file, then preloads the views.
engine::Task<void> LoadActions();
}  // namespace ActionsStartup
