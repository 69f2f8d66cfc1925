// Compiles every public header of the library on its own.
#include "engine/assets/Asset.h"
#include "engine/assets/Assets.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
