// The per-actor order queue and state machine. Orders are short instructions
// queued from outside (walk to a point, run a callback) and worked off first
// in, first out while no state is current; a state is what the actor does now.
// A state can be replaced only by a request of at least its interrupt
// priority: death overrides walking, nothing overrides death.
//
// Orders and states are pooled per concrete type (Quarn::StaticSimplePool):
// take them with StaticSimplePool::GetPool<T>().Get() or make them new, hand
// them over as std::unique_ptr, and the manager gives them back to the pool of
// their run-time type when they end. A state or order whose call leads to the
// actor's release (its state removed, its queue cleared) stays alive until
// that call returns, and the manager does not touch the queue again in it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "battle/units/BattleEnums.h"
#include "engine/core/Component.h"
#include "foundation/SimplePool.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/IUpdate.h"

template <class T>
class ActorFsmMgr_cmpt;

// The short name of a state type, worked out once per type: a pooled
// bullet's machine meets its state's type anew at every launch.
inline const std::string& FsmStateTypeName(const std::type_info& type) {
    static std::unordered_map<const std::type_info*, std::string> names;
    auto it = names.find(&type);
    if (it == names.end()) it = names.emplace(&type, engine::ShortTypeName(type)).first;
    return it->second;
}

template <class T>
class ActorFSM {
public:
    virtual ~ActorFSM() = default;
    virtual E_FsmInterruptPriority InterruptPriorityType() const { return E_FsmInterruptPriority::Always; }
    // The state becomes current.
    virtual void Start(ActorFsmMgr_cmpt<T>& mgr) {}
    // One step; true when finished.
    virtual bool Update(ActorFsmMgr_cmpt<T>& mgr, float deltaTime) { return true; }
    // The state stops being current.
    virtual void OnDestroy(ActorFsmMgr_cmpt<T>& mgr) {}
};

template <class T>
class ActorOrder {
public:
    virtual ~ActorOrder() = default;
    // True when the order is done and leaves the queue.
    virtual bool Update(ActorFsmMgr_cmpt<T>& mgr) = 0;
    virtual void OnDestroy(ActorFsmMgr_cmpt<T>& mgr) {}
};

// Runs its callback and is done.
template <class T>
class ActorCallbackOrder : public ActorOrder<T>, public Quarn::IOnRelease {
public:
    std::function<void()> action;
    void Init(std::function<void()> a) { action = std::move(a); }
    bool Update(ActorFsmMgr_cmpt<T>&) override {
        if (action) action();
        return true;
    }
    void OnRelease() override { action = nullptr; }
};

// Installs its state (priority Always) and is done.
template <class T>
class ActorChangeFSMOrder : public ActorOrder<T>, public Quarn::IOnRelease {
public:
    void Init(std::unique_ptr<ActorFSM<T>> fsm) { _fsm = std::move(fsm); }
    bool Update(ActorFsmMgr_cmpt<T>& mgr) override;
    void OnRelease() override { _fsm.reset(); }

private:
    std::unique_ptr<ActorFSM<T>> _fsm;
};

template <class T>
class ActorFsmMgr_cmpt : public ActorComponent<T>, public IUpdate {
public:
    using Fsm = ActorFSM<T>;
    using Order = ActorOrder<T>;

    ActorFsmMgr_cmpt() = default;
    // Copies (template instances) start idle.
    ActorFsmMgr_cmpt(const ActorFsmMgr_cmpt& o) : ActorComponent<T>(o) {}

    // Full type name of the current state after the last update that left one.
    std::string state;

    Fsm* FSM() const { return _fsm.get(); }
    void SetFSM(std::unique_ptr<Fsm> value) { ChangeFSM(std::move(value), E_FsmInterruptPriority::Always); }

    // Refused (false; the offered state is dropped unstarted) when a state is
    // current and `priority` is below its interrupt priority; otherwise the
    // current state ends and `value` (may be none) starts.
    bool ChangeFSM(std::unique_ptr<Fsm> value, E_FsmInterruptPriority priority) {
        if (_fsm && static_cast<int32_t>(priority) < static_cast<int32_t>(_fsm->InterruptPriorityType())) return false;
        CallScope scope(*this);
        RemoveCurFsm();
        _fsm = std::move(value);
        // A state or an order wakes a manager that slept with neither.
        this->SetPassAwake(true);
        if (Fsm* f = _fsm.get()) f->Start(*this);
        return true;
    }

    void AddOrder(std::unique_ptr<Order> order) {
        if (!order) return;
        _orders.push_back(std::move(order));
        this->SetPassAwake(true);
        if (_orders.size() == 1 && !_fsm) UpdateOrder();
    }

    // Empties the queue (dropped orders are neither ended nor pooled), queues
    // `order`, and unless a state of priority Force or higher runs, removes
    // the current state and works the queue.
    void SetOrder(std::unique_ptr<Order> order) {
        CallScope scope(*this);
        ++m_queueGen;
        while (!_orders.empty()) {
            m_dropped.push_back(std::move(_orders.front()));
            _orders.pop_front();
        }
        if (order) _orders.push_back(std::move(order));
        this->SetPassAwake(true);
        if (_fsm && static_cast<int32_t>(_fsm->InterruptPriorityType()) >=
                        static_cast<int32_t>(E_FsmInterruptPriority::Force))
            return;
        RemoveCurFsm();
        UpdateOrder();
    }

    // Runs the front order; a finished order leaves the queue (NextOrder).
    void UpdateOrder() {
        if (_orders.empty()) return;
        CallScope scope(*this);
        Order* front = _orders.front().get();
        const uint32_t gen = m_queueGen;
        const bool done = front->Update(*this);
        if (gen != m_queueGen || _orders.empty() || _orders.front().get() != front) return;
        if (done) NextOrder();
    }

    // Drops the front order (pooled), then works the queue while no state is current.
    void NextOrder() {
        if (!_orders.empty()) {
            CallScope scope(*this);
            std::unique_ptr<Order> front = std::move(_orders.front());
            _orders.pop_front();
            Retire(std::move(front));
        }
        if (!_fsm) UpdateOrder();
    }

    void RemoveCurFsm() {
        if (!_fsm) return;
        CallScope scope(*this);
        std::unique_ptr<Fsm> old = std::move(_fsm);
        old->OnDestroy(*this);
        Retire(std::move(old));
    }

    // Ends the current state and every queued order, in order.
    void Clear() {
        CallScope scope(*this);
        RemoveCurFsm();
        ++m_queueGen;
        while (!_orders.empty()) {
            std::unique_ptr<Order> o = std::move(_orders.front());
            _orders.pop_front();
            o->OnDestroy(*this);
            Retire(std::move(o));
        }
    }

    size_t OrderCount() const { return _orders.size(); }

    void OnRelease() override { Clear(); }
    void OnUpdate(float delta) override { UpdateBase(delta); }

protected:
    // One frame: work the queue while idle, then step the current state.
    void UpdateBase(float delta) {
        if (!_fsm) {
            UpdateOrder();
            if (!_fsm) return;
        }
        {
            CallScope scope(*this);
            Fsm* f = _fsm.get();
            const bool done = f->Update(*this, delta);
            if (done && _fsm.get() == f) RemoveCurFsm();
        }
        if (_fsm) {
            // The name is worked out once per change of state type.
            const std::type_info& type = typeid(*_fsm);
            if (m_stateType != &type) {
                state = FsmStateTypeName(type);
                m_stateType = &type;
            }
        }
    }

private:
    // Keeps states and orders that end during a call alive until the
    // outermost call returns, then gives them back to their pools.
    struct CallScope {
        ActorFsmMgr_cmpt& m;
        explicit CallScope(ActorFsmMgr_cmpt& mgr) : m(mgr) { ++m.m_depth; }
        ~CallScope() {
            // Most calls retire nothing: only then is the pool hand-back worth a call.
            if (--m.m_depth == 0 && !(m.m_retiredFsm.empty() && m.m_retiredOrders.empty() && m.m_dropped.empty()))
                m.Flush();
        }
    };
    void Retire(std::unique_ptr<Fsm> f) {
        if (f) m_retiredFsm.push_back(std::move(f));
    }
    void Retire(std::unique_ptr<Order> o) {
        if (o) m_retiredOrders.push_back(std::move(o));
    }
    // The lists keep their room: a pooled actor retires a state or two at
    // every use. Out of line, so that the scope's end stays a test.
    [[gnu::noinline]] void Flush() {
        if (m_flushing) return;  // the running hand-back takes what a release retired
        m_flushing = true;
        while (!m_retiredFsm.empty() || !m_retiredOrders.empty() || !m_dropped.empty()) {
            m_flushFsm.swap(m_retiredFsm);
            m_flushOrders.swap(m_retiredOrders);
            m_dropped.clear();
            for (auto& f : m_flushFsm) Quarn::StaticSimplePool::Release(std::move(f));
            for (auto& o : m_flushOrders) Quarn::StaticSimplePool::Release(std::move(o));
            m_flushFsm.clear();
            m_flushOrders.clear();
        }
        m_flushing = false;
    }

    std::unique_ptr<Fsm> _fsm;
    const std::type_info* m_stateType = nullptr;  // the type `state` names
    std::deque<std::unique_ptr<Order>> _orders;
    int m_depth = 0;
    uint32_t m_queueGen = 0;
    std::vector<std::unique_ptr<Fsm>> m_retiredFsm;
    std::vector<std::unique_ptr<Order>> m_retiredOrders;
    std::vector<std::unique_ptr<Order>> m_dropped;
    std::vector<std::unique_ptr<Fsm>> m_flushFsm;  // what Flush is handing back
    std::vector<std::unique_ptr<Order>> m_flushOrders;
    bool m_flushing = false;
};

template <class T>
bool ActorChangeFSMOrder<T>::Update(ActorFsmMgr_cmpt<T>& mgr) {
    mgr.ChangeFSM(std::move(_fsm), E_FsmInterruptPriority::Always);
    return true;
}
