// The expression reader and evaluator on arbitrary text: every text either
// reads or fails with the reader's own error, and whatever reads evaluates
// without failing, against variables that answer every name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/ParseResult.h"

namespace {

class AnyVars : public IVarManager<> {
public:
    float GetFloat(const std::string& key) override { return static_cast<float>(key.size()) - 2.0f; }
    void SetFloat(const std::string&, float) override {}
    float GetArrFloat(const std::string& key, int32_t index) override {
        return static_cast<float>(key.size()) * static_cast<float>(index % 7);
    }
    void SetArrFloat(const std::string&, int32_t, float) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ParseResult r;
    try {
        r = ParseResult::Parse(text);
    } catch (const ScriptParseError&) {
        return 0;
    }
    AnyVars vars;
    volatile float f = r.GetFloat(vars);
    volatile bool b = r.GetBool(vars);
    (void)f;
    (void)b;
    if (r.IsExpression() && !r.GetExpression()) std::abort();
    return 0;
}
