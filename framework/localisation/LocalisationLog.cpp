/*
 * Passes localisation's error texts on to LogUtil unchanged.
 */
#include "framework/localisation/LocalisationLog.h"

#include "foundation/LogSystem.h"

void LocalisationLog::Error(std::string_view text) { LogUtil::Error(text); }
