// The action-file reader on arbitrary text: never crashes; every action it
// accepts writes back to a text that reads to the same text again, and plays
// for a while (signal and duration events, interrupts, default actions)
// without hanging.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "actions/ActionStatus.h"
#include "actions/PropertyMgr.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "foundation/QuarnLogging.h"
#include "framework/core/Actor.h"

using namespace Tessary::ActionEngine;

namespace {

// The least a player needs as its owner: a unit that hands out an actor. It does not own the
// actor, which is a static shared by all inputs.
class FuzzUnit : public Unit {
public:
    explicit FuzzUnit(::Actor* a) : m_actor(a) {}
    ::Actor* GetActor() const override { return m_actor; }

private:
    ::Actor* m_actor;
};

struct Quiet {
    Quiet() {
        engine::Log::SetMinimumLevel(engine::LogLevel::Error);
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        Quarn::QuarnLogging::ResetForTests(false);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Quiet quiet;
    static ::Actor* actor = engine::GameObject::Create("fuzz")->AddComponent<::Actor>();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Starts each input with a new library, so groups read from an earlier input cannot affect
    // this one.
    PropertyMgr::ResetInstance();
    PropertyMgr& lib = PropertyMgr::Instance();
    if (lib.ReadActionFile("Fuzz", text)) {
        for (const auto& action : lib.GroupActions("Fuzz")) {
            const std::string written = action->SerializeToText();
            PropertyMgr::ResetInstance();
            PropertyMgr& again = PropertyMgr::Instance();
            // Wraps the single action in the outer object of an action file and reads it under
            // another group name.
            if (!again.ReadActionFile("Again", "{\"Property\": [" + written + "]}")) std::abort();
            // The comparison is with the first written text, not the input, whose layout may
            // differ. One action must come back as exactly one.
            auto copy = again.GroupActions("Again");
            if (copy.size() != 1 || copy[0]->SerializeToText() != written) std::abort();
        }
        // The round trips replaced the library, so the input is read again before its actions are
        // played from the group "Fuzz".
        PropertyMgr::ResetInstance();
        PropertyMgr::Instance().ReadActionFile("Fuzz", text);
        for (const auto& action : PropertyMgr::Instance().GroupActions("Fuzz")) {
            auto player = std::make_shared<ActionStatus>(std::make_shared<FuzzUnit>(actor));
            player->SetActionGroup("Fuzz");
            player->ChangeAction(action->Name);
            // 40 steps of 0.05 make two seconds of play.
            for (int i = 0; i < 40; ++i) player->Update(0.05f);
            player->Dispose();
        }
    }
    // Together with the loop below, which drains queued log messages, this keeps data from piling
    // up between inputs.
    PropertyMgr::ResetInstance();
    while (Quarn::QuarnLogging::Instance().QueuedCount() > 0) Quarn::QuarnLogging::Instance().UpdateFrame();
    return 0;
}
