// Three small state-machine facilities: a controller-and-state pair on plain
// objects and on scene components, a callback machine keyed by a value
// type, and a trigger pair that decides whether a handle fires for a moment
// and an information object. One thread, no locks.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "foundation/LogSystem.h"
#include "foundation_extras/collections/CollectionErrors.h"
#include "foundation_extras/utilities/EnumInfo.h"

namespace Quarn {

namespace detail {
// Text of a key for log and exception messages: an enumeration goes through its name table, any
// other type through KeyToText.
template <class T>
std::string StateText(const T& v) {
    if constexpr (std::is_enum_v<T>) {
        return QuarnCommon::EnumInfo<T>::NameOf(v);
    } else {
        return QuarnCommon::KeyToText(v);
    }
}
// One hash for both kinds of keys. An enumeration is hashed by its underlying number; any other
// key type needs a std::hash specialisation. The constexpr branch keeps underlying_type from being
// instantiated for a type that is not an enumeration.
struct EnumAwareHash {
    template <class T>
    size_t operator()(const T& v) const {
        if constexpr (std::is_enum_v<T>) {
            return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(v));
        } else {
            return std::hash<T>{}(v);
        }
    }
};
}  // namespace detail

// The calls a controller makes on a state: Enter and Leave around the time it is current, and
// Update on each UpdateState in between.
template <class T>
class IFsmState {
public:
    virtual ~IFsmState() = default;
    virtual T GetStateType() const = 0;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    virtual void Update() = 0;
};

// Declared ahead because states point to their controller while the controller's map names the
// state type.
template <class T>
class FsmControllerBase;

// The three hooks are empty, so a derived state overrides just those it needs.
template <class T>
class FsmStateBase : public IFsmState<T> {
public:
    FsmStateBase(T stateType, FsmControllerBase<T>* controller) : stateType(stateType), controller(controller) {}
    T GetStateType() const override { return stateType; }
    FsmControllerBase<T>* Controller() const { return controller; }
    void Enter() override {}
    void Update() override {}
    void Leave() override {}

protected:
    T stateType;
    // Not owned. The controller shares ownership of its states, so a state held elsewhere can
    // outlive it and must not use this pointer afterwards.
    FsmControllerBase<T>* controller;
};

template <class T>
class IFsmController {
public:
    virtual ~IFsmController() = default;
    virtual IFsmState<T>* GetCurrentState() const = 0;
    virtual void InitState() = 0;
    virtual IFsmState<T>* GetState(T stateType) const = 0;
    virtual void SwitchState(T stateType) = 0;
    virtual void UpdateState() = 0;
};

// States are shared with the controller. InitState must run before the
// state operations; using them earlier throws InvalidOperationException.
template <class T>
class FsmControllerBase : public IFsmController<T> {
public:
    using StatePtr = std::shared_ptr<FsmStateBase<T>>;

    // A second call replaces the map with an empty one, dropping the states added so far, but
    // leaves currentState as it is.
    void InitState() override { allStates = std::make_unique<Map>(); }
    // A type already present keeps its first state.
    void AddState(T stateType, StatePtr state) { States().try_emplace(stateType, std::move(state)); }
    // The return type is narrowed from the interface's. An unknown type gives nullptr, whereas a
    // call before InitState throws from States().
    FsmStateBase<T>* GetState(T stateType) const override {
        auto it = States().find(stateType);
        return it == States().end() ? nullptr : it->second.get();
    }
    bool HasState(T stateType) const { return States().count(stateType) != 0; }
    FsmStateBase<T>* GetCurrentState() const override { return currentState.get(); }
    // Without a current state this gives T{}, which may also be the type of a real state;
    // GetCurrentState tells the two cases apart.
    T GetCurrentStateType() const { return currentState ? currentState->GetStateType() : T{}; }

    // A type without a state is logged ("无目标状态:" and the type) and ignored.
    void SwitchState(T stateType) override {
        // Tested before anything changes, so a request for an unknown type leaves the current
        // state running and does not call its Leave.
        if (!HasState(stateType)) {
            LogUtil::Error("无目标状态:" + detail::StateText(stateType));
            return;
        }
        // There is no test for the same type: switching to the current state calls its Leave and
        // then its Enter, which restarts it.
        if (currentState) currentState->Leave();
        // Set before Enter, so a state that asks the controller from its Enter finds itself
        // current.
        currentState = States().at(stateType);
        currentState->Enter();
    }
    void UpdateState() override {
        if (currentState) currentState->Update();
    }
    // The current state's Leave runs while it is still current, and then it is forgotten. The map
    // is kept, so a later SwitchState can start again without adding the states anew.
    void StopStateManager() {
        if (currentState) currentState->Leave();
        currentState.reset();
    }

protected:
    using Map = std::unordered_map<T, StatePtr, detail::EnumAwareHash>;
    // The single gate to the map, which turns a missing InitState into an exception. It can hand
    // out a mutable map from a const method because the constness of a unique_ptr does not extend
    // to what it points to.
    Map& States() const {
        if (!allStates) throw QuarnCommon::InvalidOperationException("FsmControllerBase: InitState has not run");
        return *allStates;
    }
    StatePtr currentState;
    std::unique_ptr<Map> allStates;
};

template <class T>
class FsmControllerBaseComponent;

// The counterpart of FsmStateBase for states that are scene components, again with empty hooks and
// a controller pointer that is not owned.
template <class T>
class FsmStateComponentBase : public engine::Component, public IFsmState<T> {
public:
    FsmStateComponentBase(T stateType, FsmControllerBaseComponent<T>* controller)
        : stateType(stateType), controller(controller) {}
    T GetStateType() const override { return stateType; }
    void Enter() override {}
    void Leave() override {}
    void Update() override {}

protected:
    T stateType;
    FsmControllerBaseComponent<T>* controller;
};

// Derived controllers fill allStates themselves; a destroyed state
// component counts as no state.
template <class T>
class FsmControllerBaseComponent : public engine::Component, public IFsmController<T> {
public:
    // Creates just the empty map; entries have to be put in after this call, since another call
    // discards them.
    void InitState() override { allStates = std::make_unique<Map>(); }
    FsmStateComponentBase<T>* GetCurrentState() const override { return currentState.Get(); }
    // A type without a state throws KeyNotFoundException.
    FsmStateComponentBase<T>* GetState(T stateType) const override { return Lookup(stateType); }
    // The old state leaves before the lookup, so a missing type throws after it left.
    void SwitchState(T stateType) override {
        if (FsmStateComponentBase<T>* cur = currentState.Get()) cur->Leave();
        FsmStateComponentBase<T>* next = Lookup(stateType);
        // As in the plain controller, the new state is already current when its Enter runs.
        currentState = next;
        next->Enter();
    }
    void UpdateState() override {
        if (FsmStateComponentBase<T>* cur = currentState.Get()) cur->Update();
    }
    T GetCurrrentStateType() const {
        FsmStateComponentBase<T>* cur = currentState.Get();
        return cur ? cur->GetStateType() : T{};
    }

protected:
    using Map = std::unordered_map<T, engine::WeakRef<FsmStateComponentBase<T>>, detail::EnumAwareHash>;
    // Tells the two failures apart: no map yet means InitState was not called, while a missing key
    // means the type was never registered. The map holds weak references, so an entry does not
    // keep its component alive.
    FsmStateComponentBase<T>* Lookup(T stateType) const {
        if (!allStates) throw QuarnCommon::InvalidOperationException("FsmControllerBaseComponent: InitState has not run");
        auto it = allStates->find(stateType);
        if (it == allStates->end()) {
            throw QuarnCommon::KeyNotFoundException("The given key '" + detail::StateText(stateType) +
                                                    "' was not present in the dictionary.");
        }
        return it->second.Get();
    }
    // Weak, so each use fetches the pointer once into a local, tests it and then calls through
    // that local.
    engine::WeakRef<FsmStateComponentBase<T>> currentState;
    std::unique_ptr<Map> allStates;
};

// States are sets of callbacks; the owner calls OnUpdate and OnFixedUpdate
// with its own deltas. The current key starts at the default value.
template <class T, class Hash = detail::EnumAwareHash, class KeyEqual = std::equal_to<T>>
class SimpleStateMachine {
public:
    using Callback = std::function<void()>;
    using DeltaCallback = std::function<void(float)>;

    struct State {
        State(Callback OnEnter, DeltaCallback OnUpdate, DeltaCallback OnFixedUpdate, Callback OnExit)
            : m_onEnter(std::move(OnEnter)), m_onUpdate(std::move(OnUpdate)), m_onFixedUpdate(std::move(OnFixedUpdate)),
              m_onExit(std::move(OnExit)), m_updataEnable(static_cast<bool>(m_onUpdate)),
              m_fixedUpdateEnable(static_cast<bool>(m_onFixedUpdate)) {}
        Callback m_onEnter;
        DeltaCallback m_onUpdate;
        DeltaCallback m_onFixedUpdate;
        Callback m_onExit;
        // Both flags are computed from the members, not from the parameters, which have been moved
        // from by then. Members are initialised in declaration order, so the flags must stay
        // declared below the callbacks.
        bool m_updataEnable;
        bool m_fixedUpdateEnable;
    };

    // The 0 is the bucket count, passed just to reach the hash and comparer arguments. A custom
    // comparer must agree with Hash: keys it calls equal need equal hashes.
    explicit SimpleStateMachine(KeyEqual comparer = KeyEqual{}) : m_stateMap(0, Hash{}, std::move(comparer)) {}

    T CurrentState() const { return m_currentState; }

    // A key already present throws ArgumentException.
    void AddState(T key, Callback OnEnter = nullptr, Callback OnExit = nullptr, DeltaCallback OnUpdate = nullptr,
                  DeltaCallback OnFixedUpdate = nullptr) {
        // The test is needed because emplace would keep the first state and silently drop the new
        // one.
        if (m_stateMap.count(key)) {
            throw QuarnCommon::ArgumentException("An item with the same key has already been added. Key: " +
                                                     detail::StateText(key),
                                                 "key");
        }
        // The argument order changes here: AddState takes enter, exit, update, fixed update, while
        // State takes enter, update, fixed update, exit.
        m_stateMap.emplace(key, State(std::move(OnEnter), std::move(OnUpdate), std::move(OnFixedUpdate), std::move(OnExit)));
    }
    // The current key stays, even when it was this one.
    void RemoveState(T key) { m_stateMap.erase(key); }

    // Exits the current key's state (when it has one) and enters the new;
    // no test for the same key.
    void ChangeState(T key) {
        auto next = m_stateMap.find(key);
        // An unknown key returns before the exit callback, so the current state goes on
        // undisturbed.
        if (next == m_stateMap.end()) return;
        auto cur = m_stateMap.find(m_currentState);
        // The exit callback still sees the old key from CurrentState, and the enter callback below
        // sees the new one.
        if (cur != m_stateMap.end() && cur->second.m_onExit) cur->second.m_onExit();
        m_currentState = key;
        next = m_stateMap.find(key);  // the exit callback may have changed the map
        // If the exit callback removed the target, the key has already moved to it but no enter
        // callback runs, and updates do nothing until a state is added under that key.
        if (next != m_stateMap.end() && next->second.m_onEnter) next->second.m_onEnter();
    }
    void OnUpdate(float delta) { UpdateState(delta); }
    void OnFixedUpdate(float delta) { FixedUpdateState(delta); }
    // Drops the states without running the exit callback of the current one.
    void Clear() {
        m_stateMap.clear();
        m_currentState = T{};
    }

private:
    void UpdateState(float deltaTime) {
        // Looked up on every call, because states may be added or removed between updates. A
        // current key without a state is simply skipped.
        auto it = m_stateMap.find(m_currentState);
        if (it != m_stateMap.end() && it->second.m_updataEnable) it->second.m_onUpdate(deltaTime);
    }
    void FixedUpdateState(float deltaTime) {
        auto it = m_stateMap.find(m_currentState);
        if (it != m_stateMap.end() && it->second.m_fixedUpdateEnable) it->second.m_onFixedUpdate(deltaTime);
    }

    // The default key is current without having been entered. With int keys and a state under 0,
    // OnUpdate drives that state from the start, and the first ChangeState(1) runs its exit
    // callback.
    T m_currentState{};
    std::unordered_map<T, State, Hash, KeyEqual> m_stateMap;
};

// ---- triggers ----

template <class TimeT>
class ITriggerInfo {
public:
    virtual ~ITriggerInfo() = default;
    virtual TimeT TimePoint() const = 0;
};

// Contains and Priority just answer questions about the trigger; Emit does the work and reports
// whether it fired.
template <class TimeT, class InfoT>
class ITrigger {
public:
    virtual ~ITrigger() = default;
    virtual bool Contains(const TimeT& timePoint) const = 0;
    virtual int Priority() const = 0;
    virtual bool Emit(const InfoT& info) = 0;
};

// The part that decides and acts: the moments it listens to, a further condition on the
// information, and the attempt itself.
template <class TimeT, class InfoT>
class ITriggerHandle {
public:
    virtual ~ITriggerHandle() = default;
    virtual std::vector<TimeT> TimePoints() const = 0;
    virtual bool CheckCondition(const InfoT& info) = 0;
    virtual bool Emit(const InfoT& info) = 0;
};

template <class TimeT, class InfoT, class TriggerT, class ActorT>
class ITriggerMananger {
public:
    virtual ~ITriggerMananger() = default;
    virtual ActorT* Actor() const = 0;
    virtual const std::vector<TriggerT*>& AllTriggers() const = 0;
    virtual void AddTrigger(TriggerT* trigger) = 0;
    virtual void RemoveTrigger(TriggerT* trigger) = 0;
    virtual void Emit(const InfoT& info) = 0;
};

template <class TimeT>
class IReadOnlyTrigger {
public:
    virtual ~IReadOnlyTrigger() = default;
};

// Adds an on/off switch and a priority to a handle and leaves Contains to the derived class. The
// handle is shared, so several triggers can use the same one.
template <class TimeT, class InfoT>
class TriggerBase : public ITrigger<TimeT, InfoT> {
public:
    explicit TriggerBase(std::shared_ptr<ITriggerHandle<TimeT, InfoT>> handle_) : handle(std::move(handle_)) {}
    int Priority() const override { return priority; }
    void Priority(int p) { priority = p; }
    bool Enable = true;
    // A disabled trigger answers false without asking its handle; its own
    // Contains is not consulted.
    bool Emit(const InfoT& info) override { return Enable && handle->Emit(info); }

protected:
    // Must not be null while the trigger is enabled, because Emit calls it without a test.
    std::shared_ptr<ITriggerHandle<TimeT, InfoT>> handle;
    int priority = 0;
};

template <class TimeT, class InfoT>
class TriggerHandleBase : public ITriggerHandle<TimeT, InfoT> {
public:
    // Fixes the order of time point, condition, action; being final, it leaves derived classes to
    // supply those three parts. True means that DoAction ran.
    bool Emit(const InfoT& info) final {
        // TimePoints returns by value, so the result is kept in one vector; calling it once for
        // begin and again for end would mix iterators of two different vectors.
        const std::vector<TimeT> points = this->TimePoints();
        // The moment has to equal a listed point exactly, with no range or tolerance: with points
        // 1 and 3, an information object at 2 gives false.
        if (std::find(points.begin(), points.end(), info.TimePoint()) == points.end()) return false;
        // Asked only after the time matched, so a costly condition is not evaluated for other
        // moments.
        if (!this->CheckCondition(info)) return false;
        DoAction(info);
        return true;
    }

protected:
    virtual void DoAction(const InfoT& info) = 0;
};

}  // namespace Quarn
