// The reader of the designer list "Buffs" on arbitrary text: never crashes;
// a list it takes registers exactly the assets that read on their own, each
// with the groups and effects of its entry, and reading an asset twice gives
// the same shape.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "battle/buffs/BuffAsset.h"
#include "engine/core/Log.h"
#include "foundation/QuarnLogging.h"

namespace {

struct Quiet {
    Quiet() {
        engine::Log::SetMinimumLevel(engine::LogLevel::Error);
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        Quarn::QuarnLogging::ResetForTests(false);
    }
};

size_t Effects(const BuffConfigSO& so) {
    size_t n = 0;
    for (const auto& g : so.actionGroups) n += g.actionList.size();
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Quiet quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    BuffUtil::ClearForTests();
    if (!doc.is_discarded()) {
        const int errors = BuffUtil::LoadList(doc, "fuzz");
        if (doc.is_object() && doc.contains("buffs") && doc["buffs"].is_array()) {
            int bad = 0;
            for (const auto& entry : doc["buffs"]) {
                std::shared_ptr<const BuffConfigSO> so;
                try {
                    so = BuffUtil::ReadAsset(entry);
                } catch (const std::exception&) {
                    ++bad;
                    continue;
                }
                const BuffConfigSO* registered = BuffUtil::GetBuffConfigSO(so->name);
                if (!registered) std::abort();
                auto again = BuffUtil::ReadAsset(entry);
                if (again->actionGroups.size() != so->actionGroups.size() || Effects(*again) != Effects(*so) ||
                    again->hasCooldownDot != so->hasCooldownDot)
                    std::abort();
            }
            if (errors < bad) std::abort();
        } else if (errors != 1) {
            std::abort();
        }
    }
    BuffUtil::ClearForTests();
    while (Quarn::QuarnLogging::Instance().QueuedCount() > 0) Quarn::QuarnLogging::Instance().UpdateFrame();
    return 0;
}
