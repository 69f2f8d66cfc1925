// The action player's frame: a battle's worth of units each stepping an
// action with signal and duration events, an interrupt and a default action.
// The target: 1,000 units in well under a millisecond per frame, with no
// allocation in the steady state beyond the players' own lists.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/ActionStatus.h"
#include "actions/PropertyMgr.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/core/Actor.h"

using namespace Tessary::ActionEngine;

namespace {

// The least a player needs from its unit: access to an actor. The pointer is not owned; the actor
// is a component of its GameObject.
class BenchUnit : public Unit {
public:
    explicit BenchUnit(::Actor* a) : m_actor(a) {}
    ::Actor* GetActor() const override { return m_actor; }

private:
    ::Actor* m_actor;
};

// Builds one event as JSON, pairing each event type with the data it takes. The 300 duration is
// written for signals too.
std::string Event(int i, int time, bool duration) {
    return std::string(R"({"TrackName": "e", "TrackIndex": )") + std::to_string(i) + R"(, "TriggerType": ")" +
           (duration ? "Duration" : "Signal") + R"(", "TriggerTime": )" + std::to_string(time) +
           R"(, "Duration": 300, "EventType": ")" + (duration ? "EET_Pursue" : "EET_AddBuff") +
           R"(", "EventData": )" + (duration ? R"({"DashSpeed": 1})" : R"({"BuffId": "Buff_Regen"})") + "}";
}

std::string File() {
    std::string events;
    // Twelve events start at 0, 80, up to 880. Indices 0, 4 and 8 are durations, covering 0-300,
    // 320-620 and 640-940, so they do not overlap; the other nine are signals.
    for (int i = 0; i < 12; ++i) events += (i ? "," : "") + Event(i, i * 80, i % 4 == 0);
    const std::string flags = R"("CanMove": true, "CanRotate": true, "CanHurt": true, "CanHit": true,
        "IgnoreGravity": false, "FaceTarget": false, "IsGod": false, "Level": 1, "ActionStatus": "Skill")";
    // Triggers at 900, after the last event at 880 and before Skill's total time of 1200, and
    // names Move as its target.
    const std::string interrupt = R"({"TrackName": "i", "TrackIndex": 20, "TriggerType": "Signal", "TriggerTime": 900,
        "Duration": 0, "EventType": "EET_Interrupt", "EventData": {"InterruptName": "i", "ActionID": "Move",
        "Enabled": true, "CheckAllCondition": false, "Conditions": [{"InterruptType": "EIT_AlwayTRUE"}]}})";
    // Each action names the other as its default, so players keep having work instead of going
    // idle.
    return R"({"Property": [{"ID": "s", "Name": "Skill", )" + flags + R"(, "TotalTime": 1200, "DefaultAction": "Move",
        "Events": [)" + events + R"(], "Interrupts": [)" + interrupt + R"(]},
        {"ID": "m", "Name": "Move", )" + flags + R"(, "TotalTime": 1000, "DefaultAction": "Skill",
        "Events": [)" + events + R"(], "Interrupts": []}]})";
}

// Only the state loop is timed. The library may call this function several times with different
// iteration counts, so the engine and the property manager are reset at both ends.
void BM_ActionPlayerFrame(benchmark::State& state) {
    engine::ResetForTests();
    engine::Log::SetMinimumLevel(engine::LogLevel::Error);
    PropertyMgr::ResetInstance();
    PropertyMgr::Instance().ReadActionFile("Bench", File());
    std::vector<std::shared_ptr<ActionStatus>> players;
    const int units = static_cast<int>(state.range(0));
    for (int i = 0; i < units; ++i) {
        ::Actor* actor = engine::GameObject::Create("u")->AddComponent<::Actor>();
        auto p = std::make_shared<ActionStatus>(std::make_shared<BenchUnit>(actor));
        p->SetActionGroup("Bench");
        // Odd units start in Skill and even ones in Move, so both actions are in the mix from the
        // first frame.
        p->ChangeAction(i % 2 ? "Skill" : "Move");
        players.push_back(std::move(p));
    }
    for (auto _ : state) {
        // A fixed step keeps the simulated time per iteration the same however fast the machine
        // runs.
        for (auto& p : players) p->Update(1.0f / 60.0f);
    }
    // Counts unit updates, not frames: 500 iterations over 1000 units are 500,000 items.
    state.SetItemsProcessed(state.iterations() * units);
    // Players go before the engine reset, because their units hold raw pointers to its actors.
    for (auto& p : players) p->Dispose();
    players.clear();
    PropertyMgr::ResetInstance();
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
    engine::ResetForTests();
}
// Two sizes ten times apart show whether the cost per unit stays level as the crowd grows.
BENCHMARK(BM_ActionPlayerFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
