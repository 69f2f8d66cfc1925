/*
 * Runs queued actions one after another, with a manager that keeps one queue per integer id. An
 * enqueued action is wrapped, waits in its queue's vector, and is taken by Tick as the current
 * action, which moves through init, start, tick and uninit as its State changes. LateUpdate drives
 * Tick, spaced by the process interval, and lets an empty queue go to sleep. The manager holds
 * queues by weak reference, creates them on demand and returns removed ones to a pool for reuse. A
 * queue must be inited before it accepts actions.
 */
#include "foundation_extras/patterns/ActionQueue.h"

#include <exception>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "foundation/EngineBridge.h"
#include "foundation_extras/patterns/DL.h"

namespace Quarn {

namespace {
constexpr const char* kTag = "ActionQueueManager";

// Queue messages go out without a tag and manager messages carry kTag; a null tag pointer stands
// for no tag. The args fill the numbered placeholders in text.
template <class... A>
void QueueLog(bool tagged, QuarnLogLevel level, bool black, std::string text, const A&... args) {
    const std::string_view tag = kTag;
    detail::FacadePush(tagged ? &tag : nullptr, level, black ? detail::kBlack : detail::kNoColor, std::move(text), args...);
}
}  // namespace

// ---- wrapper ----

void ActionQueue::QueueActionWrapper::Init() {
    // State changes only after the action's own Init has returned, so if that throws, the wrapper
    // stays NotInited.
    _action->Init();
    State = QueueActionState::Inited;
}
// An action that cannot tick counts as finished as soon as Start returns, even if its IsFinished
// still says false. Otherwise one-shot actions would hold up the queue.
void ActionQueue::QueueActionWrapper::Start() {
    _action->Start();
    if (_action->IsFinished()) {
        State = QueueActionState::Finished;
    } else {
        State = _action->CanTick() ? QueueActionState::Running : QueueActionState::Finished;
    }
}
void ActionQueue::QueueActionWrapper::Tick() {
    _action->Tick();
    if (_action->IsFinished()) State = QueueActionState::Finished;
}
void ActionQueue::QueueActionWrapper::Abort() {
    _action->Abort();
    State = QueueActionState::Finished;
}
// The null check makes a second call harmless. Reset drops only the wrapper's share of the action,
// so a caller still holding the pointer returned by EnqueueAction keeps the object alive.
void ActionQueue::QueueActionWrapper::UnInit() {
    if (_action) _action->UnInit();
    _action.reset();
    State = QueueActionState::UnInited;
}

// ---- queue ----

int ActionQueue::ActionCount() const {
    if (!m_Inited) return 0;
    return static_cast<int>(_actionQueue->size()) + (_currAction ? 1 : 0);
}

// Null while actions are merely waiting: one becomes current only when Tick takes it from the
// front.
QueueActionPtr ActionQueue::CurrentAction() const {
    if (!m_Inited || !_currAction) return nullptr;
    return _currAction->_action;
}

void ActionQueue::Init() {
    if (m_Inited) return;
    _actionQueue = std::make_unique<std::vector<WrapperPtr>>();
    m_Inited = true;
}

void ActionQueue::UnInit() {
    if (!m_Inited) return;
    // Clear returns early on a queue that is not inited and needs the vector, so it must run
    // before the reset and before the flag is lowered.
    Clear(true);
    _actionQueue.reset();
    m_Inited = false;
}

// A cut-in goes ahead of the waiting actions but does not interrupt the current one. Successive
// cut-ins run in reverse order: with X waiting, cutting in A and then B gives B, A, X. A disabled
// queue still collects actions and its object is not woken.
void ActionQueue::EnqueueAction(const QueueActionPtr& action, bool cutIn) {
    if (!m_Inited) return;
    if (!action) {
        QueueLog(false, QuarnLogLevel::Error, true, "ActionQueue: Trying to enqeue null action. Ignoring.");
        return;
    }
    auto w = std::make_shared<QueueActionWrapper>();
    w->_action = action;
    if (cutIn) {
        _actionQueue->insert(_actionQueue->begin(), std::move(w));
    } else {
        _actionQueue->push_back(std::move(w));
    }
    if (_enabled) SetGameObjectActive(true);
}

// Index 0 is the current action if there is one, and waiting actions follow. With C current and A,
// B waiting, 1 gives A and 3 gives null; with no current action, 0 gives A.
QueueActionPtr ActionQueue::GetAction(int index) const {
    if (!m_Inited || index < 0) return nullptr;
    if (_currAction) {
        if (index == 0) return _currAction->_action;
        --index;
    }
    if (index >= static_cast<int>(_actionQueue->size())) return nullptr;
    return (*_actionQueue)[index]->_action;
}

bool ActionQueue::RemoveAction(int index) {
    if (!m_Inited || index < 0) return false;
    if (_currAction) {
        if (index == 0) {
            // Moving the pointer out empties _currAction first, so code called during the clean-up
            // no longer finds this action as current.
            WrapperPtr w = std::move(_currAction);
            SafeUnInitAction(*w);
            return true;
        }
        --index;
    }
    if (index >= static_cast<int>(_actionQueue->size())) return false;
    WrapperPtr w = (*_actionQueue)[index];
    _actionQueue->erase(_actionQueue->begin() + index);
    SafeUnInitAction(*w);
    return true;
}

// Unlike SafeUnInitAction, this does not look at State, so Abort and UnInit also reach waiting
// actions that were never inited and must cope with that. An action that still reports unfinished
// after Abort is logged and released anyway.
void ActionQueue::ClearOne(QueueActionWrapper& w) {
    if (w._action && !w._action->IsFinished()) w.Abort();
    if (w._action && !w._action->IsFinished()) {
        QueueLog(false, QuarnLogLevel::Error, false, "ActionQueue: Clear: Failed to abort action '{0}'", w.ToString());
    }
    w.UnInit();
}

void ActionQueue::Clear(bool clearCurrent) {
    if (!m_Inited) return;
    if (clearCurrent && _currAction) {
        WrapperPtr w = std::move(_currAction);
        ClearOne(*w);
    }
    // The waiting actions are swapped into a local vector before any callback runs. An action
    // enqueued from an Abort or UnInit callback therefore lands in the emptied live queue and does
    // not disturb this loop.
    std::vector<WrapperPtr> waiting;
    waiting.swap(*_actionQueue);
    for (auto& w : waiting) ClearOne(*w);
}

// Only a running action is aborted first. One that was never inited, or is already uninited, falls
// to the default and gets no callback at all; it is simply dropped.
void ActionQueue::SafeUnInitAction(QueueActionWrapper& w) {
    switch (w.State) {
        case QueueActionState::Running:
            w.Abort();
            w.UnInit();
            break;
        case QueueActionState::Inited:
        case QueueActionState::Finished:
            w.UnInit();
            break;
        default:
            break;
    }
}

// Prepares a queue for the pool: its actions are cleared and the pacing values go back to one
// action per tick with no interval. The queue stays inited but disabled, so SpawnQueue only has to
// enable it again.
void ActionQueue::DoReset() {
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
    Clear(true);
    _enabled = false;
    _maxActionsPerTick = 1;
    _processInterval = 0.0f;
    _lastTickTime = 0.0f;
    _shouldSleep = false;
}

void ActionQueue::SetEnabled(bool enabled) {
    _enabled = enabled;
    SetGameObjectActive(enabled);
}

void ActionQueue::SetGameObjectActive(bool active) {
    engine::GameObject* go = gameObject();
    if (go->activeSelf() == active) return;
    if (active) _shouldSleep = false;
    go->SetActive(active);
}

void ActionQueue::Tick() {
    // Each cycle advances one action, and an unfinished one keeps using the remaining cycles. With
    // a limit of 3, a one-shot A and a long B, the first cycle completes A, the second starts and
    // ticks B, and the third ticks B again. _enabled is tested every cycle so that an action which
    // disables the queue stops the loop.
    for (int cycle = 0; cycle < _maxActionsPerTick && _enabled; ++cycle) {
        if (!_currAction) {
            if (_actionQueue->empty()) break;
            _currAction = _actionQueue->front();
            _actionQueue->erase(_actionQueue->begin());
        }
        QueueActionWrapper& w = *_currAction;
        // These are separate tests and not an else chain, because each step may set the State the
        // next one looks for. A fresh action can thus be inited, started, ticked and finished
        // within one cycle.
        if (w.State == QueueActionState::NotInited) w.Init();
        if (w.State == QueueActionState::Inited) w.Start();
        if (w.State == QueueActionState::Running) w.Tick();
        if (w.State == QueueActionState::Finished) {
            // The slot is emptied before UnInit runs, so a finished action is no longer counted or
            // returned as current, even if its UnInit throws.
            WrapperPtr done = std::move(_currAction);
            done->UnInit();
        }
    }
}

void ActionQueue::LateUpdate() {
    if (!m_Inited) return;
    if (!_enabled) {
        if (gameObject()->activeSelf()) gameObject()->SetActive(false);
        return;
    }
    if (_shouldSleep) {
        _shouldSleep = false;
        gameObject()->SetActive(false);
    }
    const float now = engine::Time::time();
    const int count = ActionCount();
    const float elapsed = now - _lastTickTime;
    // The comparison is strict: with an interval of 0.5 and the last tick at 10.0, nothing runs at
    // 10.5. Even an interval of 0 needs the clock to have advanced.
    if (count >= 1 && elapsed > _processInterval) {
        // Stored before the actions run, so a pass that throws also waits out the interval before
        // the next one. Since only passes with work set it, the idle time below counts from the
        // last such pass.
        _lastTickTime = now;
        try {
            Tick();
        } catch (const std::exception& e) {
            QueueLog(false, QuarnLogLevel::Error, false, "TickCoroutine: Error occured while processing action queue {0}",
                     gameObject()->name());
            Bridge::ConsoleWrite(Bridge::ConsoleEntry::Error, e.what());
            HandleTickError();
        }
    } else if (count == 0 && elapsed > _timeEnterSleep) {
        _shouldSleep = true;
    }
}

void ActionQueue::OnDestroy() {
    // A queue already ended by ClearAllQueues is no longer inited, so UnInit returns at once for
    // it.
    if (!_applicationIsQuitting) UnInit();
}

// ---- routine action ----

namespace {
// Both parameters are taken by value so that they live in the coroutine frame across suspensions.
// The flag is shared with the action, so the write stays valid even if the action has been
// released by then.
engine::Routine QueueActionCoroutine(std::unique_ptr<engine::Routine> inner, std::shared_ptr<bool> finished) {
    if (inner && inner->valid()) co_yield std::move(*inner);
    *finished = true;
}
}  // namespace

// Without a valid routine the action is marked finished immediately. Otherwise the routine is
// moved into the wrapper coroutine, which leaves _coroutine empty, so it can be started only once.
void SimpleCoroutineQueueAction::Start() {
    if (!_coroutine || !_coroutine->valid()) {
        *_state = true;
        _held = false;
        return;
    }
    ActionQueueManager* mgr = ActionQueueManager::Instance();
    _handle = mgr->StartCoroutine(QueueActionCoroutine(std::move(_coroutine), _state));
}

// A stopped wrapper coroutine never reaches its own write to the flag, so the flag is set here. If
// no manager exists any more, there is nothing to stop and only the local state is settled.
void SimpleCoroutineQueueAction::Abort() {
    if (_held && _handle && _handle.IsRunning()) {
        if (ActionQueueManager* mgr = ActionQueueManager::InstanceNoAlloc()) mgr->StopCoroutine(_handle);
    }
    _held = false;
    _coroutine.reset();
    *_state = true;
}

// ---- manager ----

void ActionQueueManager::Init() {
    if (InitState() != QuarnCommon::InitableState::NotInited) {
        QueueLog(true, QuarnLogLevel::Error, true, "Trying to init more than once. Ignoring.");
        return;
    }
    // Both containers are in place before the base class Init runs, so anything it triggers can
    // already look up or spawn queues.
    _actionQueues = std::make_unique<std::unordered_map<int, engine::WeakRef<ActionQueue>>>();
    _queuePool = std::make_unique<std::deque<engine::WeakRef<ActionQueue>>>();
    SingletonManagerComponent::Init();
}

void ActionQueueManager::ResetAll() {
    if (!Ready()) return;
    ClearAllQueues();
    SingletonManagerComponent::ResetAll();
}

// ClearAllQueues needs both containers, so they are released only after it. ResetAll keeps them,
// empty, for further use.
void ActionQueueManager::UnInit() {
    if (!Ready()) return;
    ClearAllQueues();
    _actionQueues.reset();
    _queuePool.reset();
    SingletonManagerComponent::UnInit();
}

// Null means either an unknown id or a queue that has since been destroyed. A dead entry stays in
// the map until GetOrAddQueueInternal overwrites it.
ActionQueue* ActionQueueManager::FindQueueInternal(int queueId) const {
    if (!_actionQueues) return nullptr;
    auto it = _actionQueues->find(queueId);
    return it == _actionQueues->end() ? nullptr : it->second.Get();
}

ActionQueue* ActionQueueManager::CreateNewQueue() {
    engine::GameObject* go = engine::GameObject::Create("ActionQueue");
    go->transform()->SetParent(transform(), false);
    go->transform()->SetLocalPosition({0, 0, 0});
    go->transform()->SetLocalRotation(engine::Quaternion::identity());
    go->transform()->SetLocalScale({1, 1, 1});
    ActionQueue* q = go->AddComponent<ActionQueue>();
    q->Init();
    q->SetEnabled(true);
    return q;
}

// Takes the oldest pooled queue that is still alive and discards destroyed ones on the way. Pooled
// queues were disabled by DoReset, hence the enabling here.
ActionQueue* ActionQueueManager::SpawnQueue() {
    while (!_queuePool->empty()) {
        engine::WeakRef<ActionQueue> w = _queuePool->front();
        _queuePool->pop_front();
        if (ActionQueue* q = w.Get()) {
            if (q->Inited()) q->SetEnabled(true);
            return q;
        }
    }
    return CreateNewQueue();
}

ActionQueue* ActionQueueManager::GetOrAddQueueInternal(int queueId) {
    if (ActionQueue* q = FindQueueInternal(queueId)) return q;
    ActionQueue* q = SpawnQueue();
    (*_actionQueues)[queueId] = q;
    q->gameObject()->SetName("ActionQueue[" + std::to_string(queueId) + "]");
    return q;
}

// The returned pointer is the queued action itself, which the caller can keep to follow it; null
// means nothing was queued. The Info line is logged before the queue lookup, so a failure there
// adds an Error line after it.
QueueActionPtr ActionQueueManager::EnqueueAction(std::function<void()> action, std::function<bool()> tickAction, int queueId,
                                                 bool cutIn) {
    if (!Ready()) return nullptr;
    if (!action) {
        QueueLog(true, QuarnLogLevel::Error, false, "EnqueueAction: Try to enqueue null action. Ignoring.");
        return nullptr;
    }
    QueueActionPtr a = std::make_shared<SimpleQueueAction>(std::move(action), std::move(tickAction));
    QueueLog(true, QuarnLogLevel::Info, false, "EnqueueAction: Enqueueing action '{0}' , Queue id is {1}", a->ToString(),
             queueId);
    ActionQueue* q = GetOrAddQueueInternal(queueId);
    if (!engine::IsAlive(q)) {
        QueueLog(true, QuarnLogLevel::Error, false, "EnqueueAction: Failed to create queue for queue id '{0}'", queueId);
        return nullptr;
    }
    q->EnqueueAction(a, cutIn);
    return a;
}

QueueActionPtr ActionQueueManager::EnqueueAction(engine::Routine coroutine, int queueId, bool cutIn) {
    if (!Ready()) return nullptr;
    if (!coroutine.valid()) {
        QueueLog(true, QuarnLogLevel::Error, false, "EnqueueAction: Try to enqueue null coroutine. Ignoring.");
        return nullptr;
    }
    QueueLog(true, QuarnLogLevel::Info, false, "EnqueueAction: Enqueueing coroutine '{0}' Queue id is:{1}", "Routine",
             queueId);
    ActionQueue* q = GetOrAddQueueInternal(queueId);
    if (!engine::IsAlive(q)) {
        QueueLog(true, QuarnLogLevel::Error, false, "EnqueueAction: Failed to create queue for queue id '{0}'", queueId);
        return nullptr;
    }
    // The routine is moved only once a live queue is known to exist.
    QueueActionPtr a = std::make_shared<SimpleCoroutineQueueAction>(std::move(coroutine));
    q->EnqueueAction(a, cutIn);
    return a;
}

QueueActionPtr ActionQueueManager::EnqueueAction(const QueueActionPtr& action, int queueId, bool cutIn) {
    if (!Ready()) return nullptr;
    if (!action) {
        QueueLog(true, QuarnLogLevel::Error, false, "EnqueueAction: Try to enqueue null action. Ignoring , Queue id is {0}",
                 queueId);
        return nullptr;
    }
    QueueLog(true, QuarnLogLevel::Info, false, "EnqueueAction: Enqueueing action '{0}' , Queue id is {1}", action->ToString(),
             queueId);
    ActionQueue* q = GetOrAddQueueInternal(queueId);
    if (!engine::IsAlive(q)) {
        QueueLog(true, QuarnLogLevel::Error, false, "EnqueueAction: Failed to create queue for queue id '{0}'", queueId);
        return nullptr;
    }
    q->EnqueueAction(action, cutIn);
    return action;
}

// Reports the enabled setting and not the game object's state, so a queue that is merely asleep
// still counts as active.
bool ActionQueueManager::IsQueueActive(int queueId) const {
    if (!Ready()) return false;
    ActionQueue* q = FindQueueInternal(queueId);
    return q && q->Enabled();
}

// An unknown id gets a queue even when active is false, which lets a queue be paused before its
// first action arrives.
void ActionQueueManager::SetQueueActive(int queueId, bool active) {
    if (!Ready()) return;
    ActionQueue* q = GetOrAddQueueInternal(queueId);
    if (!engine::IsAlive(q)) {
        QueueLog(true, QuarnLogLevel::Error, false, "SetQueueActive: Failed to create queue for queue id '{0}'", queueId);
        return;
    }
    if (q->Inited()) q->SetEnabled(active);
}

// Also creates the queue if needed, so pacing can be set in advance. RemoveQueue discards the
// setting, since DoReset returns the interval to 0.
void ActionQueueManager::SetQueueInterval(int queueId, float interval) {
    if (!Ready()) return;
    ActionQueue* q = GetOrAddQueueInternal(queueId);
    if (!engine::IsAlive(q)) {
        QueueLog(true, QuarnLogLevel::Error, false, "SetQueueInterval: Failed to create queue for queue id '{0}'", queueId);
        return;
    }
    q->ProcessInterval(interval);
}

void ActionQueueManager::SetQueueMaxActionsPerTick(int queueId, int maxActionPerTick) {
    if (!Ready()) return;
    ActionQueue* q = GetOrAddQueueInternal(queueId);
    if (!engine::IsAlive(q)) {
        QueueLog(true, QuarnLogLevel::Error, false, "SetQueueMaxActionsPerTick: Failed to create queue for queue id '{0}'",
                 queueId);
        return;
    }
    q->MaxActionsPerTick(maxActionPerTick);
}

// Includes the current action. Like the other lookups below, it does not create a queue for an
// unknown id.
int ActionQueueManager::GetActionCount(int queueId) const {
    if (!Ready()) return 0;
    ActionQueue* q = FindQueueInternal(queueId);
    return q ? q->ActionCount() : 0;
}

QueueActionPtr ActionQueueManager::GetCurrentAction(int queueId) const {
    if (!Ready()) return nullptr;
    ActionQueue* q = FindQueueInternal(queueId);
    return q ? q->CurrentAction() : nullptr;
}

QueueActionPtr ActionQueueManager::GetAction(int queueId, int index) const {
    if (!Ready()) return nullptr;
    ActionQueue* q = FindQueueInternal(queueId);
    return q ? q->GetAction(index) : nullptr;
}

bool ActionQueueManager::RemoveAction(int queueId, int index) {
    if (!Ready()) return false;
    ActionQueue* q = FindQueueInternal(queueId);
    return q && q->RemoveAction(index);
}

void ActionQueueManager::ClearQueue(int queueId, bool clearCurrent) {
    if (!Ready()) return;
    if (ActionQueue* q = FindQueueInternal(queueId)) q->Clear(clearCurrent);
}

void ActionQueueManager::RemoveQueue(int queueId) {
    if (!Ready()) return;
    auto it = _actionQueues->find(queueId);
    if (it == _actionQueues->end()) return;
    // The reference is copied because erasing destroys the map entry. With the id already unmapped
    // and the queue not yet pooled, an enqueue to the same id from a callback in DoReset gets a
    // different queue.
    engine::WeakRef<ActionQueue> w = it->second;
    _actionQueues->erase(it);
    if (ActionQueue* q = w.Get()) {
        q->gameObject()->SetName("ActionQueue[In-Pool]");
        q->DoReset();
        _queuePool->push_back(w);
    }
}

// Empties the queues but keeps them mapped with their settings; with clearCurrent false, the
// actions in progress continue.
void ActionQueueManager::ClearAllQueuedActions(bool clearCurrent) {
    if (!Ready()) return;
    for (auto& [id, w] : *_actionQueues) {
        if (ActionQueue* q = w.Get()) q->Clear(clearCurrent);
    }
}

void ActionQueueManager::ClearAllQueues() {
    if (!_actionQueues || !_queuePool) return;
    auto end = [](ActionQueue* q) {
        q->Clear(true);
        q->UnInit();
        engine::Destroy(q->gameObject());
    };
    for (auto& [id, w] : *_actionQueues) {
        if (ActionQueue* q = w.Get()) end(q);
    }
    // Pooled queues are no longer in the map but still own game objects, so they need the same
    // teardown.
    for (auto& w : *_queuePool) {
        if (ActionQueue* q = w.Get()) end(q);
    }
    _actionQueues->clear();
    _queuePool->clear();
}

// ---- helper routines ----

engine::Routine ActionQueueHelper::DelayCoroutine(std::function<void()> action, float delayInSeconds) {
    co_yield engine::WaitForSeconds(delayInSeconds);
    if (action) action();
}

// The type of the delay selects the overload: 2 waits two frames, 2.0f waits two seconds. Zero or
// a negative count yields no frame, so the action runs as soon as the routine is first resumed.
engine::Routine ActionQueueHelper::DelayCoroutine(std::function<void()> action, int delayInFrames) {
    for (int i = 0; i < delayInFrames; ++i) co_yield nullptr;
    if (action) action();
}

}  // namespace Quarn
