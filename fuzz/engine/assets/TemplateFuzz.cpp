// Arbitrary text as a template: it is refused with an AssetError or builds a
// tree; it never crashes, hangs or leaks.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace {

// Offers the field reader a range of target types, so that input can pair each with a value of the
// wrong kind or size: 300, for instance, does not fit the int8_t in small. The names passed to
// Read are the keys the input must use.
struct FuzzFields : engine::Component {
    bool flag = false;
    int8_t small = 0;
    uint32_t count = 0;
    double ratio = 0;
    std::string text;
    engine::Vector2 v2;
    engine::Vector3 v3;
    engine::Vector2Int cell;
    engine::Color color;
    engine::Rect rect;
    engine::Quaternion rotation;
    std::vector<std::vector<int>> grid;
    enum class Kind { A, B } kind = Kind::A;
    void ReadFields(engine::FieldReader& r) override {
        r.Read("flag", flag);
        r.Read("small", small);
        r.Read("count", count);
        r.Read("ratio", ratio);
        r.Read("text", text);
        r.Read("v2", v2);
        r.Read("v3", v3);
        r.Read("cell", cell);
        r.Read("color", color);
        r.Read("rect", rect);
        r.Read("rotation", rotation);
        r.Read("grid", grid);
        r.ReadEnum("kind", kind, {{"A", Kind::A}, {"B", Kind::B}});
    }
};

// A transform with a field of its own, so that reading fields is also tried on the node type and
// not just on components.
struct FuzzNode : engine::Transform {
    engine::Vector2 size;
    void ReadFields(engine::FieldReader& r) override { r.Read("size", size); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Registers the types once per process, under the names by which input can refer to them.
    static bool once = [] {
        engine::RegisterComponentType<FuzzFields>("Fields");
        engine::RegisterComponentType<FuzzNode>("Node");
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)once;
    // Exceptions are switched off for parsing; malformed text gives a discarded value and ends the
    // run early.
    nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    try {
        engine::Template t("fuzz", j);
        // Copies the built tree as well, which exercises cloning of live objects besides building
        // from the template.
        if (engine::GameObject* go = t.Instantiate()) engine::GameObject::Instantiate(*go);
        engine::Engine::Tick(1.0f / 60.0f);
    } catch (const engine::AssetError&) {
    }
    // Runs after success and refusal alike, so no objects carry over to the next input. The silent
    // sink is then set again, since the static block above runs only once.
    engine::ResetForTests();
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    return 0;
}
