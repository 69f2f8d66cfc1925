// Where localisation writes its errors (LogUtil).
#pragma once

#include <string_view>

namespace LocalisationLog {
void Error(std::string_view text);
}
