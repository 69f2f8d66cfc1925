#include "framework/localisation/LocalisationLog.h"

#include <cstdio>
#include <string>

void LocalisationLog::Error(std::string_view text) {
    std::fprintf(stderr, "[Localisation] %.*s\n", static_cast<int>(text.size()), text.data());
}
