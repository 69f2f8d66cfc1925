// A stored serializable-dictionary state read from outside text: the text
// either restores (and the dictionary then works: every key is found, adds
// and removals keep it consistent) or is refused with ArgumentException.
// Anything else escaping is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation_extras/collections/SerializableDictionaryJson.h"

using namespace QuarnCommon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return 0;
    SerializableDictionary<int32_t, std::string> d;
    try {
        SerializableDictionaryFromJson(d, j);
    } catch (const ArgumentException&) {
        return 0;
    }
    std::vector<int32_t> keys;
    d.CopyKeysTo(&keys);
    for (int32_t k : keys) {
        if (!d.ContainsKey(k)) __builtin_trap();
    }
    for (int32_t k = -3; k < 40; ++k) {
        d.Set(k, "v");
        if (k % 3 == 0) d.Remove(k);
    }
    auto e = d.GetEnumerator();
    int32_t n = 0;
    while (e.MoveNext()) ++n;
    if (n != d.Count()) __builtin_trap();
    return 0;
}
