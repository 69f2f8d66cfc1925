// A clean engine per test, and a component that records its hooks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace enginetest {

// Being a static inside an inline function, this is one vector for the whole test program, so
// recorders in different test files write to the same journal. It keeps growing until something
// clears it.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class EngineTest : public ::testing::Test {
protected:
    // The reset also runs before the test body, so a test does not depend on how the state was
    // left before it.
    void SetUp() override {
        engine::ResetForTests();
        Journal().clear();
    }
    void TearDown() override {
        // Systems are wiring that outlives engine resets: drop the ones this test added.
        for (engine::Engine::SystemId id : m_systems) engine::Engine::RemoveSystem(id);
        // The journal is cleared after the reset, so entries recorded while the engine resets are
        // dropped too.
        engine::ResetForTests();
        Journal().clear();
    }
    // Keeps the id for TearDown. A system added straight through Engine::AddSystem is not in
    // m_systems and would stay for later tests.
    engine::Engine::SystemId AddSystem(engine::FramePhase phase, std::string name, std::function<void()> fn,
                                       int order = 0) {
        m_systems.push_back(engine::Engine::AddSystem(phase, std::move(name), std::move(fn), order));
        return m_systems.back();
    }
    std::vector<engine::Engine::SystemId> m_systems;
    // One frame of `dt` seconds.
    void Frame(float dt = 0.02f) { engine::Engine::Tick(dt); }
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
};

// Writes "<tag>.<Hook>" for every hook; optional actions run inside a hook.
class Recorder : public engine::Component {
public:
    explicit Recorder(std::string t = "R") : tag(std::move(t)) {}
    std::string tag;
    std::function<void(Recorder&)> onUpdate, onAwake, onStart, onEnable, onDisable, onDestroy, onLate;

    void Note(const char* hook) { Journal().push_back(tag + "." + hook); }
    // As in the other hooks, the note comes before the action, so entries caused by the action
    // follow the hook's own.
    void Awake() override { Note("Awake"); if (onAwake) onAwake(*this); }
    void OnEnable() override { Note("OnEnable"); if (onEnable) onEnable(*this); }
    void Start() override { Note("Start"); if (onStart) onStart(*this); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); if (onUpdate) onUpdate(*this); }
    void LateUpdate() override { Note("LateUpdate"); if (onLate) onLate(*this); }
    void OnDisable() override { Note("OnDisable"); if (onDisable) onDisable(*this); }
    void OnDestroy() override { Note("OnDestroy"); if (onDestroy) onDestroy(*this); }
};

// The tag names both the object and its recorder. Under an active parent or none, Awake and
// OnEnable are already in the journal on return.
inline Recorder* MakeRecorder(const std::string& tag, engine::Transform* parent = nullptr) {
    auto* go = engine::GameObject::Create(tag, parent);
    return go->AddComponent<Recorder>(tag);
}

inline std::string JoinJournal() {
    std::string s;
    for (auto& e : Journal()) {
        if (!s.empty()) s += " ";
        s += e;
    }
    return s;
}

}  // namespace enginetest
