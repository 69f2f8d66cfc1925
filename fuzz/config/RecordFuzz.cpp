// The record reader on arbitrary values: the first byte picks a table, the
// rest is the JSON text of one row of it. Ends in a loaded table or a
// loader error, never anything else.
#include "FuzzSupport.h"
#include "config/records/StrictJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto& table = cfgfuzz::Pick(data[0]);
    nlohmann::json row;
    try {
        row = cfg::ParseStrict(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), "fuzz");
    } catch (const cfg::ConfigError&) {
        return 0;
    }
    cfgfuzz::BuildWith(table, [&](const std::string&) { return nlohmann::json::array({row}); });
    return 0;
}
