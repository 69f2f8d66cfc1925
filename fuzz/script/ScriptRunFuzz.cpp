// The script compiler and runner on arbitrary text: a text either compiles
// or fails with a compile error; a compiled script runs for a few updates
// with handlers that do nothing but finish (some after an update, some on a
// page-close tag) and always gives the frame back within its line budget.
// An unknown keyword is the runner's own error.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/events/EventModule.h"
#include "script/QuarnScript.h"
#include "script/ScriptConfig.h"

namespace {

struct FuzzOwner : IVarManager<> {
    float GetFloat(const std::string& key) override { return static_cast<float>(key.size() % 3); }
    void SetFloat(const std::string&, float) override {}
    float GetArrFloat(const std::string&, int32_t index) override { return static_cast<float>(index & 1); }
    void SetArrFloat(const std::string&, int32_t, float) override {}
};

// Finishes at once, reading its arguments as a handler would.
class NoOp : public IInstructionHandler<FuzzOwner> {
public:
    void Start(InstructionData<FuzzOwner>& d) override {
        (void)d.GetFloat(0);
        (void)d.GetBool(1);
        (void)d.GetString(2);
        d.End = true;
    }
};
// Finishes at its first update.
class NextUpdate : public IInstructionHandler<FuzzOwner> {
public:
    void Start(InstructionData<FuzzOwner>&) override {}
    void Update(InstructionData<FuzzOwner>& d, float) override { d.End = true; }
};
// Waits for a page-close tag.
class PageClose : public IInstructionHandler<FuzzOwner> {
public:
    void Start(InstructionData<FuzzOwner>& d) override { d.StartPageSuspend(E_UIPageType::UI_TeachTip); }
};

}  // namespace

template <>
struct OwnerInstructionHandlers<FuzzOwner> {
    static void Register(InstructionHandlerRegistry<FuzzOwner>& r) {
        for (const char* k : {"SetFloat", "SetArrFloat", "PauseGame", "ClosePage", "ShowTeachBlock", "ShowTopBlock",
                              "TeachReportData", "SetTeachState"})
            r.Add(k, std::make_unique<NoOp>());
        for (const char* k : {"WaitTime", "OpenPage", "ShowMaskByPath"}) r.Add(k, std::make_unique<NextUpdate>());
        for (const char* k : {"StartSuspend", "ShowTeachTips", "ShowTeachDragTower"})
            r.Add(k, std::make_unique<PageClose>());
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<ScriptConfig> config;
    try {
        config = ScriptConfig::Parse(text);
    } catch (const ScriptCompileError&) {
        return 0;
    }
    FuzzOwner owner;
    {
        QuarnScript<FuzzOwner> script;
        script.Init(config, &owner);
        for (int frame = 0; frame < 8 && !script.End(); ++frame) {
            try {
                script.Update(0.016f);
            } catch (const ScriptRunError&) {
                // an unknown keyword: the next update goes on after it
            }
            if (frame == 4) EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(std::string("Close_UI_TeachTip"));
        }
    }
    if (EventModule::ListenerCount(E_GameEvent::ScriptEndSuspend) != 0) std::abort();
    return 0;
}
