// The back key (Escape on the desktop, a phone's back button). A press
// closes the topmost page laid over the main menu or the battle, exactly as
// that page's own close button does (so the page runs its own close step:
// the settings page lets the battle go on, a resume dialog keeps its battle).
// A page without a close button asks for an answer (a card pick, a
// settlement, a tutorial step): there the press asks before quitting, as it
// does when nothing lies over the main menu or the battle. The quit question
// holds one pause of the world while it is open; a second press answers it
// with "cancel".
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}
class TweenButtonBase;

namespace BackKey {

enum class Result {
    ClosedPage,   // the topmost page's close button was pressed
    AskedToQuit,  // the quit question opened
    Cancelled,    // a dialog (the quit question among them) was answered "cancel"
    Waits,        // the topmost page's close button cannot be pressed yet
    Quit,         // no page manager (a failed start): the game quits at once
};

// One press of the back key.
Result Press();

// The names a close button has in the page templates.
const std::vector<std::string>& CloseButtonNames();

// The close button below a page's object: the first button so named that is
// active in the hierarchy, or none. `waits` is set when such a button exists
// but cannot be pressed now (hidden for a moment or not interactable).
TweenButtonBase* FindCloseButton(engine::GameObject* pageRoot, bool& waits);

// Whether the quit question is open (and holds its pause).
bool QuitQuestionOpen();

// What a confirmed quit does (by default the engine's quit); tests replace it.
std::function<void()>& QuitAction();

// Forgets the quit question and restores the quit action (tests).
void ResetForTests();

}  // namespace BackKey
