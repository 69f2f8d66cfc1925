// Shared by the action tests: a clean engine, library and logger per test, a
// captured console, an owner on a plain actor, and a probe data kind that
// writes every call it gets into a journal.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/ActionStatus.h"
#include "actions/EventDataKinds.h"
#include "actions/PropertyMgr.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "foundation/LogSystem.h"
#include "foundation/QuarnLogging.h"
#include "framework/core/Actor.h"

namespace actions_test {

using namespace Tessary::ActionEngine;

// One vector for the whole test program: an inline function's static is shared by every file that
// includes this header. It outlives a test, so SetUp empties it.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}
// Runs inside the probe's call of that "<tag>.<Op>" (for example "a.Update").
inline std::map<std::string, std::function<void()>>& Hooks() {
    // The key carries no extra text: Update is looked up as "a.Update" whatever its dt. Hooks are
    // kept until cleared, so a hook set once runs at every matching call of that test.
    static std::map<std::string, std::function<void()>> h;
    return h;
}

// Writes "<tag>.<Op>" (Update adds ":<dt>") for every operation.
class Probe : public IEventData {
public:
    // The type comes from outside because one class stands in for both registered kinds; Clone has
    // to pass it on too.
    explicit Probe(EEventDataType type) : m_type(type) {}
    std::string tag;
    EEventDataType EventType() const override { return m_type; }
    // A file without a "tag" gives an empty one, and its journal lines then start with the dot.
    void Deserialize(const Json* json) override { tag = JsonHelper::ReadStringOrDefault(json, "tag"); }
    void Serialize(JsonWriter& w) const override { JsonHelper::WriteProperty(w, "tag", tag); }
    // The copy keeps type and tag, so a clone writes the same journal lines as its source and
    // finds the same hooks.
    std::unique_ptr<IEventData> Clone() const override {
        auto p = std::make_unique<Probe>(m_type);
        p->tag = tag;
        return p;
    }
    void Execute(Unit*) override { Note("Execute"); }
    void Enter(Unit*) override { Note("Enter"); }
    void Update(Unit*, int dt) override { Note("Update", ":" + std::to_string(dt)); }
    void Exit(Unit*) override { Note("Exit"); }

private:
    // With tag "a", Update(unit, 16) writes "a.Update:16" and then runs the hook "a.Update", if
    // there is one.
    void Note(const std::string& op, const std::string& extra = "") {
        // Written before the hook runs, so whatever the hook sets off comes later in the journal
        // than the call that caused it.
        Journal().push_back(tag + "." + op + extra);
        // find, not operator[], so that looking for a hook doesn't add an empty entry for every
        // call made.
        auto it = Hooks().find(tag + "." + op);
        // Calling an empty std::function throws, hence the second check. A hook must not erase or
        // replace its own entry, which would destroy the function while it is running.
        if (it != Hooks().end() && it->second) it->second();
    }
    EEventDataType m_type;
};

// The least a player needs as its owner: an actor to hand out and a count of the disposals, which
// a test reads through MakePlayer's unitOut.
class TestUnit : public Unit {
public:
    explicit TestUnit(::Actor* actor) : m_actor(actor) {}
    ::Actor* GetActor() const override { return m_actor.Get(); }
    int disposals = 0;

protected:
    // Counts every call, so a second disposal shows as 2, and lets go of the actor.
    void OnOwnerDispose() override {
        ++disposals;
        m_actor.Reset();
    }

private:
    // Weak because the actor sits on an engine object that the unit doesn't own.
    engine::WeakRef<::Actor> m_actor;
};

// A derived fixture calls this SetUp before its own steps and this TearDown after them, since both
// reset the state it builds on.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine, assets, logs and managers are process-wide, so each test starts by throwing
        // away what the one before may have left.
        engine::ResetForTests();
        engine::Assets::ResetForTests();
        Quarn::QuarnLogging::ResetForTests(false);
        Quarn::LogSystem::ResetForTests();
        PropertyMgr::ResetInstance();
        LogMgr::ResetInstance();
        // Must come before the two Register calls, or it would take the probes out again.
        EventDataFactory::ResetForTests();
        // Signals (effect type) and duration events (pursue type) are probes.
        EventDataFactory::Register(EEventDataType::EET_PlayEffect,
                                   [] { return std::make_unique<Probe>(EEventDataType::EET_PlayEffect); });
        EventDataFactory::Register(EEventDataType::EET_Pursue,
                                   [] { return std::make_unique<Probe>(EEventDataType::EET_Pursue); });
        // TearDown leaves the journal alone, so lines written while a test was being torn down are
        // dropped here.
        Journal().clear();
        Hooks().clear();
        // Started last, so that the entries a test counts come from after the resets.
        log = std::make_unique<engine::LogCapture>();
    }
    void TearDown() override {
        // First, because hooks often capture locals of the test body by reference. Those are gone
        // by now, and a probe called during the resets below would still run its hook.
        Hooks().clear();
        log.reset();
        PropertyMgr::ResetInstance();
        LogMgr::ResetInstance();
        EventDataFactory::ResetForTests();
        Quarn::QuarnLogging::ResetForTests(false);
        engine::Assets::ResetForTests();
        engine::ResetForTests();
    }

    // Writes the game logger's queued lines to the captured console.
    void FlushLog() {
        while (Quarn::QuarnLogging::Instance().QueuedCount() > 0) Quarn::QuarnLogging::Instance().UpdateFrame();
    }
    // Counts console entries, not occurrences: an entry that holds the needle twice counts once.
    // Nothing is removed, so a later call counts the earlier entries again.
    size_t LogCount(const std::string& needle) {
        // Lines still waiting in the game logger's queue would otherwise be missed, and a check
        // for zero could pass wrongly.
        FlushLog();
        size_t n = 0;
        for (const auto& e : log->entries())
            if (e.text.find(needle) != std::string::npos) ++n;
        return n;
    }

    // A unit on a fresh actor, and its player.
    std::shared_ptr<ActionStatus> MakePlayer(const std::string& group, std::shared_ptr<TestUnit>* unitOut = nullptr,
                                             const std::string& name = "unit") {
        ::Actor* actor = engine::GameObject::Create(name)->AddComponent<::Actor>();
        // Each call makes a new actor and unit, so two players never share an owner.
        auto unit = std::make_shared<TestUnit>(actor);
        if (unitOut) *unitOut = unit;
        auto player = std::make_shared<ActionStatus>(unit);
        // Only the group is chosen here; no action is started. The caller goes on with
        // ChangeAction, whose names belong to this group.
        player->SetActionGroup(group);
        return player;
    }

    std::vector<std::string> TakeJournal() {
        std::vector<std::string> j;
        // Swapping with an empty vector hands over the lines and clears the journal in one step,
        // so each call returns only what was written since the last.
        j.swap(Journal());
        return j;
    }

    std::unique_ptr<engine::LogCapture> log;
};

// ---- building action files --------------------------------------------------------

inline std::string Event(const std::string& tag, int time, int duration = 0, bool isDuration = false,
                         const std::string& type = "") {
    // The two defaults are the kinds SetUp registers as probes: a signal becomes EET_PlayEffect, a
    // duration event EET_Pursue. A type given by the caller wins over both.
    const std::string t = !type.empty() ? type : (isDuration ? "EET_Pursue" : "EET_PlayEffect");
    // The tag goes in twice, as the track's name and as the probe's data. It is pasted unescaped,
    // so a quote or backslash in it would break the JSON.
    return R"({"TrackName": ")" + tag + R"(", "TrackIndex": 0, "TriggerType": ")" +
           (isDuration ? "Duration" : "Signal") + R"(", "TriggerTime": )" + std::to_string(time) +
           R"(, "Duration": )" + std::to_string(duration) + R"(, "EventType": ")" + t + R"(", "EventData": {"tag": ")" +
           tag + R"("}})";
}
// Span("b", 100, 50) is a duration event that starts at 100 and lasts 50.
inline std::string Span(const std::string& tag, int time, int duration) { return Event(tag, time, duration, true); }

// Built as a signal on track 1 whose single default condition always holds, so only the time and
// the enabled flag matter unless a test passes its own conditions.
inline std::string Interrupt(const std::string& name, const std::string& target, int time, bool enabled = true,
                             const std::string& extra = "",
                             const std::string& conditions = R"([{"InterruptType": "EIT_AlwayTRUE"}])",
                             bool checkAll = false) {
    // extra is pasted right behind a value, so it has to start with a comma, and conditions has to
    // be a whole JSON array.
    return R"({"TrackName": "I", "TrackIndex": 1, "TriggerType": "Signal", "TriggerTime": )" + std::to_string(time) +
           R"(, "Duration": 0, "EventType": "EET_Interrupt", "EventData": {"InterruptName": ")" + name +
           R"(", "ActionID": ")" + target + R"(", "Enabled": )" + (enabled ? "true" : "false") +
           R"(, "CheckAllCondition": )" + (checkAll ? "true" : "false") + extra + R"(, "Conditions": )" + conditions +
           "}}";
}

inline std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    // The comma goes before every part but the first: "x" and "y" give "x,y", and no parts give an
    // empty text, which leaves a valid "[]" around it.
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? "," : "") + parts[i];
    return s;
}

// Events and interrupts are finished JSON objects from the builders above. An empty defaultAction
// is written as an empty text, and extra has to start with a comma because it follows the
// Interrupts array.
inline std::string ActionJson(const std::string& name, int total, const std::vector<std::string>& events = {},
                              const std::vector<std::string>& interrupts = {}, const std::string& defaultAction = "",
                              const std::string& extra = "") {
    // The ID differs from the name on purpose of lookup tests: name "Run" gets the ID "id_Run".
    return R"({"ID": "id_)" + name + R"(", "Name": ")" + name +
           R"(", "CanMove": true, "CanRotate": true, "CanHurt": false, "CanHit": true, "IgnoreGravity": false,
              "FaceTarget": false, "IsGod": false, "Level": 1, "ActionStatus": "Skill", "TotalTime": )" +
           std::to_string(total) + R"(, "DefaultAction": ")" + defaultAction + R"(", "Events": [)" + Join(events) +
           R"(], "Interrupts": [)" + Join(interrupts) + "]" + extra + "}";
}

// Takes texts from ActionJson; with none it gives a valid file whose "Property" list is empty.
inline std::string FileJson(const std::vector<std::string>& actions) {
    return R"({"Property": [)" + Join(actions) + "]}";
}

}  // namespace actions_test
