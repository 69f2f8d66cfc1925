// Numbered queues that run actions strictly one after another: each queue
// steps its current action once per cycle, runs at most MaxActionsPerTick
// cycles per processing pass and no pass sooner than ProcessInterval seconds
// of game time after the last; an idle queue deactivates its scene object
// (and so its per-frame pass) after TimeEnterSleep seconds and wakes when
// work arrives. The manager singleton owns the queues, creates them by id on
// first use and pools removed ones. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "foundation/SingletonComponent.h"

namespace Quarn {

class IQueueAction {
public:
    virtual ~IQueueAction() = default;
    virtual bool CanTick() const = 0;
    virtual bool IsFinished() const = 0;
    virtual void Init() = 0;
    virtual void UnInit() = 0;
    virtual void Start() = 0;
    virtual void Tick() = 0;
    virtual void Abort() = 0;
    // The action's text form in messages.
    virtual std::string ToString() const { return "IQueueAction"; }
};
using QueueActionPtr = std::shared_ptr<IQueueAction>;

enum class QueueActionState : int32_t { NotInited = 0, Inited = 1, Running = 2, Finished = 3, UnInited = 4 };

class ActionQueue : public engine::Component {
public:
    bool Inited() const { return m_Inited; }
    void Inited(bool v) { m_Inited = v; }
    bool Enabled() const { return _enabled; }
    int32_t MaxActionsPerTick() const { return _maxActionsPerTick; }
    void MaxActionsPerTick(int32_t v) { _maxActionsPerTick = v; }
    float ProcessInterval() const { return _processInterval; }
    void ProcessInterval(float v) { _processInterval = v; }
    float TimeEnterSleep() const { return _timeEnterSleep; }
    void TimeEnterSleep(float v) { _timeEnterSleep = v; }
    bool ShouldSleep() const { return _shouldSleep; }
    int ActionCount() const;
    QueueActionPtr CurrentAction() const;
    QueueActionPtr GetCurrentAction() const { return CurrentAction(); }

    void Init();
    void UnInit();
    // cutIn puts the action first among the waiting ones (never before the
    // running one); an enabled queue wakes.
    void EnqueueAction(const QueueActionPtr& action, bool cutIn);
    // Index 0 is the running action when there is one, else the first waiting.
    QueueActionPtr GetAction(int index) const;
    bool RemoveAction(int index);
    void Clear(bool clearCurrent);
    void DoReset();
    void SetEnabled(bool enabled);
    void SetGameObjectActive(bool active);

    void LateUpdate() override;
    void OnDestroy() override;
    void OnApplicationQuit() override { _applicationIsQuitting = true; }

private:
    struct QueueActionWrapper {
        QueueActionState State = QueueActionState::NotInited;
        QueueActionPtr _action;
        std::string ToString() const { return _action ? _action->ToString() : "QueueActionWrapper"; }
        void Init();
        void UnInit();
        void Start();
        void Tick();
        void Abort();
    };
    using WrapperPtr = std::shared_ptr<QueueActionWrapper>;

    void Tick();
    static void SafeUnInitAction(QueueActionWrapper& w);
    static void ClearOne(QueueActionWrapper& w);
    void HandleTickError() { _currAction.reset(); }

    bool m_Inited = false;
    std::unique_ptr<std::vector<WrapperPtr>> _actionQueue;
    WrapperPtr _currAction;
    bool _enabled = false;
    int32_t _maxActionsPerTick = 1;
    float _processInterval = 0.0f;
    float _timeEnterSleep = 3.0f;
    float _lastTickTime = 0.0f;
    bool _shouldSleep = false;
    bool _applicationIsQuitting = false;
};

// A callback, an optional tick function (true keeps running) and an abort callback.
class SimpleQueueAction : public IQueueAction {
public:
    SimpleQueueAction(std::function<void()> action, std::function<bool()> tickAction = nullptr,
                      std::function<void()> abortAction = nullptr)
        : _action(std::move(action)), _tickAction(std::move(tickAction)), _abortAction(std::move(abortAction)),
          _canTick(static_cast<bool>(_tickAction)) {}
    bool CanTick() const override { return _canTick; }
    bool IsFinished() const override { return _isFinished; }
    void Init() override {}
    void Start() override {
        if (_action) _action();
    }
    void Tick() override {
        if (_tickAction) _isFinished = !_tickAction();
    }
    void Abort() override {
        if (_abortAction) _abortAction();
        _isFinished = true;
    }
    void UnInit() override {
        _action = nullptr;
        _tickAction = nullptr;
        _abortAction = nullptr;
    }
    std::string ToString() const override { return "SimpleQueueAction"; }

private:
    std::function<void()> _action;
    std::function<bool()> _tickAction;
    std::function<void()> _abortAction;
    bool _canTick;
    bool _isFinished = false;
};

// A routine run on the manager's component; finished when it has ended or
// has been aborted.
class SimpleCoroutineQueueAction : public IQueueAction {
public:
    explicit SimpleCoroutineQueueAction(engine::Routine coroutine)
        : _coroutine(std::make_unique<engine::Routine>(std::move(coroutine))), _state(std::make_shared<bool>(false)) {}
    bool CanTick() const override { return true; }
    bool IsFinished() const override { return *_state; }
    void Init() override {}
    void Start() override;
    void Tick() override {}
    void Abort() override;
    void UnInit() override { _coroutine.reset(); }
    std::string ToString() const override { return "SimpleCoroutineQueueAction"; }

private:
    std::unique_ptr<engine::Routine> _coroutine;  // held until started, then by the runner
    engine::RoutineHandle _handle;
    bool _held = true;
    std::shared_ptr<bool> _state;  // finished; shared with the running wrapper
};

struct ActionQueueId {
    static constexpr int ACTION_QUEUE_DEFAULT = 0;
};

class ActionQueueManager : public QuarnCommon::SingletonManagerComponent<ActionQueueManager> {
public:
    static constexpr const char* LogTag = "ActionQueueManager";

    QueueActionPtr EnqueueAction(std::function<void()> action, std::function<bool()> tickAction = nullptr,
                                 int queueId = ActionQueueId::ACTION_QUEUE_DEFAULT, bool cutIn = false);
    QueueActionPtr EnqueueAction(engine::Routine coroutine, int queueId = ActionQueueId::ACTION_QUEUE_DEFAULT,
                                 bool cutIn = false);
    QueueActionPtr EnqueueAction(const QueueActionPtr& action, int queueId = ActionQueueId::ACTION_QUEUE_DEFAULT,
                                 bool cutIn = false);
    bool IsQueueActive(int queueId) const;
    void SetQueueActive(int queueId, bool active);
    void SetQueueInterval(int queueId, float interval);
    void SetQueueMaxActionsPerTick(int queueId, int maxActionPerTick);
    int GetActionCount(int queueId) const;
    QueueActionPtr GetCurrentAction(int queueId) const;
    QueueActionPtr GetAction(int queueId, int index) const;
    bool RemoveAction(int queueId, int index);
    void ClearQueue(int queueId, bool clearCurrent);
    void RemoveQueue(int queueId);
    void ClearAllQueuedActions(bool clearCurrent);
    void ClearAllQueues();
    // The queue of an id, or null (no creation).
    ActionQueue* FindQueue(int queueId) const { return FindQueueInternal(queueId); }

    void Init() override;
    void ResetAll() override;
    void UnInit() override;

protected:
    void OnAwakeCalled() override { Init(); }
    void OnDestroyCalled() override { UnInit(); }

private:
    bool Ready() const { return InitState() == QuarnCommon::InitableState::Standby; }
    ActionQueue* FindQueueInternal(int queueId) const;
    ActionQueue* GetOrAddQueueInternal(int queueId);
    ActionQueue* SpawnQueue();
    ActionQueue* CreateNewQueue();

    std::unique_ptr<std::unordered_map<int, engine::WeakRef<ActionQueue>>> _actionQueues;
    std::unique_ptr<std::deque<engine::WeakRef<ActionQueue>>> _queuePool;
};

class ActionQueueHelper {
public:
    // Waits the scaled seconds in one wait, then calls the action.
    static engine::Routine DelayCoroutine(std::function<void()> action, float delayInSeconds);
    // Waits one frame at a time, delayInFrames times, then calls the action.
    static engine::Routine DelayCoroutine(std::function<void()> action, int delayInFrames);
};

}  // namespace Quarn
