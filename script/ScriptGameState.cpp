/*
 * Holds the one shared state object; resetting it unbinds both functions.
 */
#include "script/ScriptGameState.h"

ScriptGameState& ScriptGameState::Get() {
    static ScriptGameState s;
    return s;
}

void ScriptGameState::Reset() { Get() = ScriptGameState{}; }
