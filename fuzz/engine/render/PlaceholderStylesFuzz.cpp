// The placeholder style table from arbitrary bytes: never crashes, every
// fault is reported with the table's name, and whatever rules are kept give
// looks with finite colours and a frame within its bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Placeholder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    engine::PlaceholderStyles styles = engine::PlaceholderStyles::Parse(text, "fuzz.json", errors);
    for (const std::string& e : errors)
        if (e.rfind("fuzz.json: ", 0) != 0) std::abort();
    for (const char* address : {"Coin", "TowerCard/Tower_1001.png", "a/b/c", ""}) {
        for (bool debug : {false, true}) {
            engine::PlaceholderLook look = engine::PlaceholderLookFor(address, styles, debug);
            for (float v : {look.fill.r, look.fill.g, look.fill.b, look.outline.r, look.outline.a})
                if (!std::isfinite(v) || v < 0 || v > 1) std::abort();
            if (!(look.outlineWidth >= 0.02f && look.outlineWidth <= 0.4f)) std::abort();
            if (look.labelIsAddress != debug) std::abort();
        }
    }
    // Pattern matching on the input itself (patterns with many stars stay fast).
    const size_t half = size / 2;
    (void)engine::MatchAddressPattern(text.substr(0, half), text.substr(half));
    return 0;
}
