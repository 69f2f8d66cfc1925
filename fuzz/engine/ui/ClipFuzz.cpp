// Clip animation data from arbitrary bytes: parsing either succeeds or throws
// the documented error; evaluating a parsed clip never crashes.
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ui/ClipAnimation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    try {
        for (const auto& clip : engine::AnimationClip::ListFromJson(j, "fuzz")) {
            for (const auto& c : clip.curves)
                for (float t : {-1.0f, 0.0f, clip.length * 0.5f, clip.length, clip.length * 3})
                    (void)c.Evaluate(t);
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
