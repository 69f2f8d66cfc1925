// A log system that writes straight to the engine console, bypassing the
// threaded logger; the tagged forms prefix "[tag] ".
#pragma once

#include <string_view>

#include "foundation/LogSystem.h"

namespace Quarn {

class EngineLogSystem : public ILogSystem {
public:
    void Info(std::string_view content) override;
    void Info(std::string_view tag, std::string_view content) override;
    void Warn(std::string_view content) override;
    void Warn(std::string_view tag, std::string_view content) override;
    void Error(std::string_view content) override;
    void Error(std::string_view tag, std::string_view content) override;
};

}  // namespace Quarn
