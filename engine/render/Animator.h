// Stand-in for the engine's animation controller: named states entered by a
// trigger of the same name (or Play), bool, int and float parameters, and one
// simple pose per state, curves over the state's length of a uniform scale,
// an offset and a turn, applied to a target child relative to the pose it had
// when the controller woke. A state that ends goes on to its next state (the
// default state unless named) and tells the end listeners; a looping state
// never ends. Enabling the controller again (a pooled object reused) starts
// it over in the default state with no trigger set.
//
//   {"type": "Animator", "target": "Body", "defaultState": "Idle",
//    "states": [{"name": "Attack", "length": 0.2,
//                "scale": [[0, 1], [0.08, 1.12], [0.2, 1]],
//                "offsetY": [[0, 0], [0.1, 0.05], [0.2, 0]]},
//               {"name": "Death", "length": 0.3, "scale": [[0, 1], [0.3, 0]], "next": "-"}]}
//
// "next": "-" holds the state's last pose once it ends (no state follows).
#pragma once

#include <array>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Animator : public Component {
public:
    struct Curve {
        std::vector<std::pair<float, float>> keys;  // (time, value), sorted by time
        bool empty() const { return keys.empty(); }
        float Evaluate(float time, float fallback) const;
    };
    struct State {
        std::string name;
        float length = 0.0f;  // 0: ends on its first step
        bool loop = false;
        std::string next;     // empty: the default state; "-": none
        Curve scale, offsetX, offsetY, rotation;
    };
    using StateEndHandler = std::function<void(const std::string& state)>;

    Animator() = default;
    // A copy (a pooled instance) keeps the designer data, not the play state.
    Animator(const Animator& o)
        : Component(o), target(o.target), defaultState(o.defaultState), states(o.states), speed(o.speed) {}

    // ---- designer ----
    std::string target;        // path of the animated child; empty for the object itself
    std::string defaultState;  // empty: the first state
    std::vector<State> states;
    float speed = 1.0f;
    bool applyRootMotion = false;

    // ---- parameters ----
    // A trigger stays set until a step consumes it by entering the state of
    // its name; a trigger without such a state stays set until reset.
    void SetTrigger(const std::string& name) {
        auto it = std::lower_bound(m_triggers.begin(), m_triggers.end(), name);
        if (it == m_triggers.end() || *it != name) m_triggers.insert(it, name);
    }
    void ResetTrigger(const std::string& name) {
        auto it = std::lower_bound(m_triggers.begin(), m_triggers.end(), name);
        if (it != m_triggers.end() && *it == name) m_triggers.erase(it);
    }
    bool IsTriggerSet(const std::string& name) const {
        return std::binary_search(m_triggers.begin(), m_triggers.end(), name);
    }
    void SetBool(const std::string& name, bool value) { m_bools[name] = value; }
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int value) { m_ints[name] = value; }
    int GetInteger(const std::string& name) const;
    void SetFloat(const std::string& name, float value) { m_floats[name] = value; }
    float GetFloat(const std::string& name) const;

    // ---- states ----
    bool HasState(const std::string& name) const { return FindState(name) != nullptr; }
    // Enters a state from its start at once; false when there is none of that name.
    bool Play(const std::string& name);
    const std::string& currentState() const { return m_current; }
    float stateTime() const { return m_time; }
    // Every state entered since the controller started, oldest first (kept short).
    const std::vector<std::string>& history() const;
    static constexpr size_t kHistory = 16;

    int AddStateEndListener(StateEndHandler handler);
    void RemoveStateEndListener(int handle);

    // Consumes triggers, advances the current state and applies its pose.
    void Step(float delta);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void ReadFields(FieldReader& reader) override;

private:
    const State* FindState(const std::string& name) const;
    // The state named m_current: the one entered or found last time while
    // the list is the same (the designer list is not renamed in play), else
    // looked up again.
    const State* CurrentState() const {
        // Asked every step: the list it was taken from answers without a compare.
        if (m_currentIndex < states.size() && m_currentList == states.data()) return &states[m_currentIndex];
        return LookUpCurrentState();
    }
    const State* LookUpCurrentState() const;
    void Enter(const State& state);
    void ApplyPose();
    void ApplyPose(const State* current);  // current: CurrentState(), already looked up
    // Past the quick cases of Step and ApplyPose, apart so those stay light.
    [[gnu::noinline]] void ConsumeTriggers();
    [[gnu::noinline]] void End(const State& state);
    [[gnu::noinline]] void Pose(Transform* target, const State* current, bool still);
    void Rest();

    WeakRef<Transform> m_target;
    Vector3 m_restScale{1, 1, 1}, m_restPos, m_restEuler;
    bool m_bound = false;
    // The Euler angles a pose last set and the rotation they gave: while the
    // target still has that rotation, the same angles are not converted again.
    Vector3 m_poseEuler;
    Quaternion m_poseRotation;
    bool m_poseSet = false;
    // The curveless state whose rest pose was set last, on which target, and
    // the target's version then.
    struct Still {
        const State* state = nullptr;
        const Transform* target = nullptr;
        uint64_t version = 0;
    } m_still;
    // The set triggers in name order; a sorted list keeps its room, so a
    // trigger set on every hit allocates nothing.
    std::vector<std::string> m_triggers;
    std::map<std::string, bool> m_bools;
    std::map<std::string, int> m_ints;
    std::map<std::string, float> m_floats;
    std::string m_current;
    mutable size_t m_currentIndex = static_cast<size_t>(-1);
    mutable const State* m_currentList = nullptr;  // states.data() when m_currentIndex was taken
    float m_time = 0.0f;
    bool m_held = false;  // ended with "next": "-"
    // The last kHistory states entered, as a ring written in place (a state
    // entered on every hit allocates and shifts nothing); history() lays it
    // out oldest first when asked.
    std::array<std::string, kHistory> m_ring;
    size_t m_ringStart = 0, m_ringCount = 0;
    mutable std::vector<std::string> m_history;
    mutable bool m_historyStale = false;
    std::vector<std::pair<int, StateEndHandler>> m_listeners;
    int m_nextListener = 1;
};

// Registers the controller with the component registry (idempotent).
void RegisterAnimatorComponent();

}  // namespace engine
