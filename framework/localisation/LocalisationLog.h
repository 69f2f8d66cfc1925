// Where localisation writes its errors.
// STAND-IN for the foundation library's LogUtil: writes to the engine console
// (standard error until the engine core lands). Replace the body with
// LogUtil.Error once the foundation library is merged.
#pragma once

#include <string_view>

namespace LocalisationLog {
void Error(std::string_view text);
}
