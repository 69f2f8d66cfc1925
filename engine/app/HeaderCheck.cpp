// Compiles every public header of the library on its own.
#include "engine/app/App.h"
#include "engine/app/Window.h"
