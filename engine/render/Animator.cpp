/*
 * Plays one named state at a time and poses a target transform from that state's curves, measured
 * from the rest pose taken in Awake. Each Update runs Step, which consumes triggers, advances the
 * clock and then either poses the target or ends the state and moves to the next one. Each state
 * change goes through Enter, which restarts the clock, lifts a hold and records the name. The
 * current state is cached as an index into the state list, so code that rebuilds the list must
 * drop that index, as ReadFields does.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// End tests for this mark before it searches by name, so a state actually named "-" can't be
// reached through "next".
constexpr const char* kHold = "-";

// Equal bit for bit (0 and -0 differ, as they may downstream).
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool SameBits(Vector3 a, Vector3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }
bool SameBits(Quaternion a, Quaternion b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}
}  // namespace

// Clamps to the first and last key and interpolates linearly between neighbours. With keys (0, 1)
// and (0.08, 1.12), time 0.04 gives 1 + 0.12 * 0.04 / 0.08 = 1.06. Where two keys share a time,
// that exact time gives the earlier key's value and any later time starts from the last one, which
// makes a jump.
float Animator::Curve::Evaluate(float time, float fallback) const {
    if (keys.empty()) return fallback;
    if (time <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (time <= keys[i].first) {
            const auto& [t0, v0] = keys[i - 1];
            const auto& [t1, v1] = keys[i];
            float span = t1 - t0;
            return span <= 0.0f ? v1 : v0 + (v1 - v0) * (time - t0) / span;
        }
    }
    return keys.back().second;
}

// The getters use find rather than operator[], so asking for an unset name returns false or zero
// without adding an entry.
bool Animator::GetBool(const std::string& name) const {
    auto it = m_bools.find(name);
    return it != m_bools.end() && it->second;
}
int Animator::GetInteger(const std::string& name) const {
    auto it = m_ints.find(name);
    return it == m_ints.end() ? 0 : it->second;
}
float Animator::GetFloat(const std::string& name) const {
    auto it = m_floats.find(name);
    return it == m_floats.end() ? 0.0f : it->second;
}

// When names repeat, the first state in the list wins. The pointer refers into the list and is
// good only until the list changes.
const Animator::State* Animator::FindState(const std::string& name) const {
    for (const State& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const Animator::State* Animator::LookUpCurrentState() const {
    // The list may have moved in memory while its contents stayed the same, so the old index is
    // tried by name before a full search.
    if (m_currentIndex < states.size()) {
        if (states[m_currentIndex].name == m_current) {
            m_currentList = states.data();
            return &states[m_currentIndex];
        }
    }
    const State* s = FindState(m_current);
    m_currentIndex = s ? static_cast<size_t>(s - states.data()) : static_cast<size_t>(-1);
    m_currentList = states.data();
    return s;
}

int Animator::AddStateEndListener(StateEndHandler handler) {
    int h = m_nextListener++;
    m_listeners.emplace_back(h, std::move(handler));
    return h;
}

// Handles count up and are not reused, so an old handle can't remove a newer listener; an unknown
// one does nothing.
void Animator::RemoveStateEndListener(int handle) {
    std::erase_if(m_listeners, [handle](const auto& e) { return e.first == handle; });
}

void Animator::Awake() {
    m_target.Reset();
    m_poseSet = false;
    m_still = {};
    // If the child isn't found, the target stays empty: states still advance and end, but nothing
    // is posed.
    Transform* t = target.empty() ? transform() : transform()->Find(target);
    if (t) {
        m_target = t;
        m_restScale = t->localScale();
        m_restPos = t->localPosition();
        m_restEuler = t->localEulerAngles();
    }
    m_bound = true;
}

void Animator::OnEnable() {
    if (!m_bound) Awake();
    m_triggers.clear();
    m_held = false;
    // Puts back the rest pose that an earlier run may have left changed. The start state is
    // entered without posing, so its first pose appears with the first step.
    Rest();
    const std::string start = !defaultState.empty() ? defaultState : (states.empty() ? std::string() : states[0].name);
    m_current.clear();
    m_currentIndex = static_cast<size_t>(-1);
    m_time = 0.0f;
    if (!start.empty())
        if (const State* s = FindState(start)) Enter(*s);
}

bool Animator::Play(const std::string& name) {
    const State* s = FindState(name);
    if (!s) return false;
    Enter(*s);
    ApplyPose();
    return true;
}

// The state must be an element of the list, because its index comes from pointer subtraction.
// Entering the current state again restarts it.
void Animator::Enter(const State& state) {
    const std::string& name = state.name;
    m_current = name;
    m_currentIndex = static_cast<size_t>(&state - states.data());
    m_currentList = states.data();
    m_time = 0.0f;
    m_held = false;
    if (m_ringCount < kHistory) {
        m_ring[(m_ringStart + m_ringCount++) % kHistory] = name;
    } else {
        // Once full, the oldest slot is overwritten and the start moves on: the 17th entry lands
        // in slot 0 and the oldest is then slot 1.
        m_ring[m_ringStart] = name;
        m_ringStart = (m_ringStart + 1) % kHistory;
    }
    m_historyStale = true;
}

const std::vector<std::string>& Animator::history() const {
    if (m_historyStale) {
        m_history.resize(m_ringCount);
        for (size_t i = 0; i < m_ringCount; ++i) m_history[i] = m_ring[(m_ringStart + i) % kHistory];
        m_historyStale = false;
    }
    return m_history;
}

void Animator::Update() { Step(Time::deltaTime() * speed); }

void Animator::Step(float delta) {
    // Triggers come before the hold test, since entering a state is what releases a held pose. The
    // state entered here also receives this step's time.
    if (!m_triggers.empty()) ConsumeTriggers();
    if (m_held) return;  // a held pose stays as it is
    const State* s = CurrentState();
    if (!s) return;
    m_time += std::max(0.0f, delta);
    if (s->loop) {
        // Wrapping keeps the remainder: with length 0.5, a time of 0.7 becomes 0.2. A loop of
        // length zero is not wrapped, as the subtraction would never finish.
        if (s->length > 0.0f)
            while (m_time > s->length) m_time -= s->length;
        ApplyPose(s);
        return;
    }
    if (m_time < s->length) {
        ApplyPose(s);
        return;
    }
    End(*s);
}

void Animator::ConsumeTriggers() {
    // A trigger enters its state; several set at once enter in name order,
    // the last one wins (each is consumed).
    for (auto it = m_triggers.begin(); it != m_triggers.end();) {
        // A state cut short by a trigger does not pass through End, so its listeners are not
        // called.
        if (const State* t = FindState(*it)) {
            Enter(*t);
            it = m_triggers.erase(it);
        } else {
            ++it;
        }
    }
}

void Animator::End(const State& state) {
    // Ended: its last pose, then the next state and the listeners.
    const State* s = &state;
    // Time beyond the length is dropped, and the next state starts at zero. The last pose must be
    // set before Enter resets the clock.
    m_time = s->length;
    ApplyPose(s);
    const std::string ended = s->name;
    const std::string next = s->next.empty() ? defaultState : s->next;
    if (next == kHold) {
        // Makes later steps return early; otherwise the finished state would end again on each
        // one.
        m_held = true;
    } else if (const State* n = next.empty() ? nullptr : FindState(next)) {
        Enter(*n);
        ApplyPose();
    }
    // Handlers run from a copy, so they may add or remove listeners while being called. One
    // removed during this round is still called. The next state has already been entered, so
    // currentState() no longer names the ended one.
    auto listeners = m_listeners;
    for (auto& [h, fn] : listeners)
        if (fn) fn(ended);
}

void Animator::ApplyPose() { ApplyPose(CurrentState()); }

void Animator::ApplyPose(const State* s) {
    Transform* t = m_target.Get();
    if (!t || !s) return;
    // A state without curves (an idle loop) holds the rest pose: while the
    // target is untouched since that pose was set, there is nothing to set.
    const bool still = s->scale.empty() && s->offsetX.empty() && s->offsetY.empty() && s->rotation.empty();
    if (still && m_still.state == s && m_still.target == t && m_still.version == t->version()) return;
    Pose(t, s, still);
}

void Animator::Pose(Transform* t, const State* s, bool still) {
    // Most poses move one value of the three (a walk bobs, a hit squashes):
    // what is already in place is not set again, so the target's children
    // keep their derived world values and no rotation is converted.
    const float k = s->scale.Evaluate(m_time, 1.0f);
    const Vector3 scale{m_restScale.x * k, m_restScale.y * k, m_restScale.z};
    if (!SameBits(t->localScale(), scale)) t->SetLocalScale(scale);
    const Vector3 pos =
        m_restPos + Vector3{s->offsetX.Evaluate(m_time, 0.0f), s->offsetY.Evaluate(m_time, 0.0f), 0.0f};
    if (!SameBits(t->localPosition(), pos)) t->SetLocalPosition(pos);
    const Vector3 euler{m_restEuler.x, m_restEuler.y, m_restEuler.z + s->rotation.Evaluate(m_time, 0.0f)};
    if (!(m_poseSet && SameBits(euler, m_poseEuler) && SameBits(t->localRotation(), m_poseRotation))) {
        t->SetLocalEulerAngles(euler);
        m_poseEuler = euler;
        // Read back from the transform, so that the bitwise test above compares against the value
        // it really holds.
        m_poseRotation = t->localRotation();
        m_poseSet = true;
    }
    // The version is taken after the setters above, so their own changes don't count as outside
    // ones.
    m_still = still ? Still{s, t, t->version()} : Still{};
}

void Animator::Rest() {
    if (Transform* t = m_target.Get()) {
        t->SetLocalScale(m_restScale);
        t->SetLocalPosition(m_restPos);
        t->SetLocalEulerAngles(m_restEuler);
    }
}

void Animator::ReadFields(FieldReader& r) {
    r.Read("target", target);
    r.Read("defaultState", defaultState);
    r.Read("speed", speed);
    r.Read("applyRootMotion", applyRootMotion);
    nlohmann::json list;
    if (!r.Read("states", list)) return;
    if (!list.is_array()) r.Fail("states", "must be a list");
    states.clear();
    // Clearing a vector keeps its storage, so the new list can have the old address; without this,
    // CurrentState could return a different state at the old index.
    m_currentIndex = static_cast<size_t>(-1);
    auto curve = [&](const nlohmann::json& j, const std::string& key, Curve& out) {
        if (!j.contains(key)) return;
        const nlohmann::json& keys = j[key];
        if (!keys.is_array()) r.Fail(key, "must be a list of [time, value] pairs");
        for (const nlohmann::json& k : keys) {
            if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
                r.Fail(key, "must be a list of [time, value] pairs");
            out.keys.emplace_back(k[0].get<float>(), k[1].get<float>());
        }
        // Evaluate needs keys in time order. The stable sort keeps keys of equal time as listed,
        // so a jump keeps its direction.
        std::stable_sort(out.keys.begin(), out.keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    for (size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& j = list[i];
        const std::string at = "states[" + std::to_string(i) + "]";
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) r.Fail(at, "must be an object with a name");
        State s;
        s.name = j["name"].get<std::string>();
        if (j.contains("length")) {
            if (!j["length"].is_number()) r.Fail(at + ".length", "must be a number");
            s.length = std::max(0.0f, j["length"].get<float>());
        }
        if (j.contains("loop")) {
            if (!j["loop"].is_boolean()) r.Fail(at + ".loop", "must be true or false");
            s.loop = j["loop"].get<bool>();
        }
        if (j.contains("next")) {
            if (!j["next"].is_string()) r.Fail(at + ".next", "must be a text");
            s.next = j["next"].get<std::string>();
        }
        curve(j, "scale", s.scale);
        curve(j, "offsetX", s.offsetX);
        curve(j, "offsetY", s.offsetY);
        curve(j, "rotation", s.rotation);
        states.push_back(std::move(s));
    }
}

void RegisterAnimatorComponent() { RegisterComponentType<Animator>("Animator"); }

}  // namespace engine
