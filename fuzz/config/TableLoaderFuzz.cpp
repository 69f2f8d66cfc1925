// The table loader on arbitrary file text: the first byte picks the file,
// the rest is its text, read through the loader the game uses. Ends in a
// loaded aggregate or a loader error, never anything else.
#include "FuzzSupport.h"
#include "config/tables/TableLoading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto& table = cfgfuzz::Pick(data[0]);
    cfg::TableTexts texts;
    texts.emplace(std::string(table.file), std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const cfg::Loader fromText = cfg::MakeTextLoader(texts);
    cfgfuzz::BuildWith(table, [&](const std::string& file) { return fromText(file); });
    return 0;
}
