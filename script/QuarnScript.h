// The script runner. QuarnScript<T> runs one compiled script at a time for an
// owner of type T, which is also the scripts' variable source (T is an
// IVarManager<>). It walks the flat instruction list line by line; each line
// is run by the stateless handler registered under its keyword, and whatever
// belongs to the running line (finished flag, scratch values, the tag it
// waits for, its token) lives in one reused InstructionData<T>.
//
// Update: while the current line is started and not finished, it gets its
// Update; otherwise lines are ended and started one after another until one
// does not finish at once or the script ends. At most kLineBudget lines start
// in one Update: a script over it (a loop without a waiting line) is stopped
// and logged instead of hanging the frame. A line whose keyword has no
// handler throws ScriptRunError naming the script and line when it is
// reached; the pointer has moved past it, so the next Update goes on with the
// line after it.
//
// A handler that finishes its line later (a page that opens asynchronously)
// keeps a LineHandle: it finishes or suspends only the line it was taken for,
// never a later line that reuses the record. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "framework/ui/E_UIPageType.h"
#include "script/IVarManager.h"
#include "script/ScriptConfig.h"

template <class T>
class QuarnScript;
template <class T>
class InstructionData;

// An error of a running script (an unknown keyword), naming script and line.
class ScriptRunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace ScriptRuntime {
// A fresh token for a started line; never 0, never repeated in a process.
uint64_t NextLineToken();
}  // namespace ScriptRuntime

// One keyword's handler: shared by every run of owner type T, so it keeps no
// state of its own.
template <class T>
class IInstructionHandler {
public:
    virtual ~IInstructionHandler() = default;
    virtual void Start(InstructionData<T>& data) = 0;
    virtual void OnEnd(InstructionData<T>& data) {}
    virtual void Update(InstructionData<T>& data, float dt) {}

    // The handler registered under the keyword, or null.
    static IInstructionHandler<T>* GetHandler(const std::string& name);
};

// The handlers of one owner type, filled at first use.
template <class T>
class InstructionHandlerRegistry {
public:
    // Adds a handler class H<T> or H under H::kName; a name taken twice is an error.
    template <class H>
    void Add() {
        Add(H::kName, std::make_unique<H>());
    }
    void Add(const std::string& name, std::unique_ptr<IInstructionHandler<T>> handler) {
        if (!m_handlers.emplace(name, std::move(handler)).second)
            throw std::logic_error("two instruction handlers named " + name);
    }
    // Adds the handler unless one of that name is already registered.
    template <class H>
    void AddIfAbsent() {
        if (!Find(H::kName)) Add<H>();
    }
    IInstructionHandler<T>* Find(const std::string& name) const {
        auto it = m_handlers.find(name);
        return it == m_handlers.end() ? nullptr : it->second.get();
    }
    size_t Count() const { return m_handlers.size(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& [name, h] : m_handlers) names.push_back(name);
        return names;
    }

    static const InstructionHandlerRegistry& Get();

private:
    std::map<std::string, std::unique_ptr<IInstructionHandler<T>>> m_handlers;
};

// The handlers written for exactly one owner type: specialise this for T with
// a static Register(InstructionHandlerRegistry<T>&). The default has none.
template <class T>
struct OwnerInstructionHandlers {
    static void Register(InstructionHandlerRegistry<T>&) {}
};

// The handlers written for any owner type (GoTo, IfNotGoTo, ...): defined in
// ScriptHandlers.h, which fills the registry of every owner type with them.
template <class T>
void RegisterGenericInstructionHandlers(InstructionHandlerRegistry<T>& registry);

// A handler's scratch value.
using ScriptStorageValue = std::variant<std::monostate, bool, int32_t, float, double, uint64_t>;

// A weak reference to one started line: acts only while that very line is
// still running.
template <class T>
class LineHandle {
public:
    LineHandle() = default;
    LineHandle(std::weak_ptr<InstructionData<T>> data, uint64_t token) : m_data(std::move(data)), m_token(token) {}

    // The line's record while the line is still the one started with this handle.
    InstructionData<T>* Get() const {
        auto d = m_data.lock();
        if (!d || !d->Inited || d->End || d->Token() != m_token || m_token == 0) return nullptr;
        return d.get();
    }
    bool IsCurrent() const { return Get() != nullptr; }
    // Finishes the line; false (nothing done) when it is no longer current.
    bool Finish() const {
        InstructionData<T>* d = Get();
        if (d) d->End = true;
        return d != nullptr;
    }
    bool Suspend(const std::string& tag) const {
        InstructionData<T>* d = Get();
        if (d) d->StartSuspend(tag);
        return d != nullptr;
    }
    bool SuspendOnPage(E_UIPageType page) const {
        InstructionData<T>* d = Get();
        if (d) d->StartPageSuspend(page);
        return d != nullptr;
    }
    uint64_t Token() const { return m_token; }

private:
    std::weak_ptr<InstructionData<T>> m_data;
    uint64_t m_token = 0;
};

// The execution record of the current line, reused for every line of a run.
template <class T>
class InstructionData : public std::enable_shared_from_this<InstructionData<T>> {
public:
    InstructionData() { storage.reserve(4); }
    ~InstructionData() { StopListening(); }
    InstructionData(const InstructionData&) = delete;
    InstructionData& operator=(const InstructionData&) = delete;

    // A line has been started and not yet ended.
    bool Inited = false;
    // The current line has finished; the runner moves on at its next step.
    bool End = false;

    T* Data() const { return m_script ? m_script->Data() : nullptr; }
    QuarnScript<T>* Script() const { return m_script; }
    const Instruction* GetInstruction() const { return instruction; }
    IInstructionHandler<T>* Handler() const { return handler; }
    std::vector<ScriptStorageValue>& Storage() { return storage; }
    const std::string& SuspendTag() const { return suspendTag; }
    // The token of the started line (0 when none).
    uint64_t Token() const { return token; }
    // A handle that finishes or suspends only this line.
    LineHandle<T> Handle() { return LineHandle<T>(this->weak_from_this(), token); }

    // Looks the keyword up and starts the line; throws ScriptRunError
    // ("没有找到指令处理者 handler key ::: " + keyword) when no handler has it.
    void Start(const Instruction& line, QuarnScript<T>* script) {
        instruction = &line;
        handler = IInstructionHandler<T>::GetHandler(line.Key());
        if (!handler) {
            instruction = nullptr;
            throw ScriptRunError("没有找到指令处理者 handler key ::: " + line.Key());
        }
        m_script = script;
        Inited = true;
        End = false;
        token = ScriptRuntime::NextLineToken();
        handler->Start(*this);
    }
    void Update(float dt) {
        if (handler) handler->Update(*this, dt);
    }
    // The handler's OnEnd, then Clear.
    void OnEnd() {
        // Taken first: a handler's OnEnd that clears the runner ends nothing twice.
        IInstructionHandler<T>* h = handler;
        handler = nullptr;
        if (h) h->OnEnd(*this);
        Clear();
    }
    void Clear() {
        m_script = nullptr;
        handler = nullptr;
        instruction = nullptr;
        Inited = false;
        End = false;
        token = 0;
        suspendTag.clear();
        StopListening();
        storage.clear();
    }

    // The argument computed against the owner; false / 0 when missing.
    bool GetBool(size_t index) const {
        const ParseResult* p = Param(index);
        IVarManager<>* it = Owner();
        return p && it ? p->GetBool(*it) : false;
    }
    float GetFloat(size_t index) const {
        const ParseResult* p = Param(index);
        IVarManager<>* it = Owner();
        return p && it ? p->GetFloat(*it) : 0.0f;
    }
    // The argument's text, not computed: a quoted text, or a bare name; empty
    // for numbers, expressions and missing arguments.
    std::string GetString(size_t index) const {
        const ParseResult* p = Param(index);
        if (!p || !(p->IsString() || p->IsFloatVariable())) return {};
        return p->String();
    }

    // Waits for ScriptEndSuspend with this tag; the line finishes when it comes.
    void StartSuspend(const std::string& tag) {
        suspendTag = tag;
        if (!m_relay) {
            m_relay = std::make_shared<Relay>();
            m_relay->owner = this;
            m_listener = GameEventDeliver<E_GameEvent::ScriptEndSuspend>::FromClosure(
                [relay = m_relay](const std::string& arrived) {
                    if (relay->owner) relay->owner->OnEndSuspend(arrived);
                });
            EventModule::AddListener<E_GameEvent::ScriptEndSuspend>(m_listener);
        }
    }
    void StartPageSuspend(E_UIPageType page) { StartSuspend(ScriptUtil::GetPageCloseTag(page)); }
    bool Listening() const { return m_relay != nullptr; }

private:
    // The bus keeps the listener it is calling alive: the relay outlives this
    // record when a broadcast is under way, and reaches nothing afterwards.
    struct Relay {
        InstructionData* owner = nullptr;
    };

    void OnEndSuspend(const std::string& arrived) {
        if (!suspendTag.empty() && arrived == suspendTag) End = true;
    }
    void StopListening() {
        if (!m_relay) return;
        m_relay->owner = nullptr;
        EventModule::RemoveListener<E_GameEvent::ScriptEndSuspend>(m_listener);
        m_listener = {};
        m_relay.reset();
    }
    const ParseResult* Param(size_t index) const {
        if (!instruction || index >= instruction->Params().size()) return nullptr;
        return &instruction->Params()[index];
    }
    IVarManager<>* Owner() const {
        T* owner = Data();
        return owner ? static_cast<IVarManager<>*>(owner) : nullptr;
    }

    IInstructionHandler<T>* handler = nullptr;
    const Instruction* instruction = nullptr;
    QuarnScript<T>* m_script = nullptr;
    std::vector<ScriptStorageValue> storage;
    std::string suspendTag;
    uint64_t token = 0;
    std::shared_ptr<Relay> m_relay;
    GameEventDeliver<E_GameEvent::ScriptEndSuspend> m_listener;
};

template <class T>
class QuarnScript {
public:
    // Steps (lines ended and started) in one Update before the script is stopped.
    static constexpr int kLineBudget = 1000;
    // Running data kept for reuse per owner type.
    static constexpr size_t kPoolSize = 3;

    // One run: the script, its line pointer, its owner and the line record.
    class RunningData {
    public:
        RunningData() : orderData(std::make_shared<InstructionData<T>>()) {}
        void Init(std::shared_ptr<const ScriptConfig> config, T* owner) {
            script = std::move(config);
            key = script ? script->Key() : std::string();
            index = 0;
            data = owner;
        }
        // Ends the current line first, so that its handler still sees the owner.
        void Clear() {
            orderData->OnEnd();
            key.clear();
            script.reset();
            index = 0;
            data = nullptr;
        }
        const std::string& Key() const { return key; }
        const std::vector<Instruction>& Instructions() const {
            static const std::vector<Instruction> none;
            return script ? script->Action() : none;
        }
        int32_t Count() const { return static_cast<int32_t>(Instructions().size()); }
        int32_t Index() const { return index; }
        T* Data() const { return data; }
        InstructionData<T>& OrderData() { return *orderData; }
        // At or past the last line with no line started.
        bool End() const { return index >= Count() && !orderData->Inited; }

    private:
        friend class QuarnScript<T>;
        std::string key;
        std::shared_ptr<const ScriptConfig> script;
        int32_t index = 0;
        T* data = nullptr;
        std::shared_ptr<InstructionData<T>> orderData;
    };

    QuarnScript() = default;
    QuarnScript(const QuarnScript&) = delete;
    QuarnScript& operator=(const QuarnScript&) = delete;
    ~QuarnScript() { Clear(); }

    // Ends any run, then sets up the script at line 0 for the owner; the
    // first Update starts line 0.
    void Init(std::shared_ptr<const ScriptConfig> config, T* owner) {
        Clear();
        std::shared_ptr<RunningData> run = TakeFromPool();
        run->Init(std::move(config), owner);
        runningData = std::move(run);
        ++m_serial;
    }
    // Ends any run and adopts the given one as it stands.
    void Init(std::shared_ptr<RunningData> data) {
        Clear();
        runningData = std::move(data);
        ++m_serial;
    }
    // Puts the given run in place without ending anything; returns the old one.
    std::shared_ptr<RunningData> SwicthRunningData(std::shared_ptr<RunningData> data) {
        std::shared_ptr<RunningData> old = std::move(runningData);
        runningData = std::move(data);
        ++m_serial;
        return old;
    }

    void Update(float dt) {
        if (!runningData) return;
        // Kept alive for the whole call, whatever a handler does to the runner.
        std::shared_ptr<RunningData> keep = runningData;
        InstructionData<T>& line = keep->OrderData();
        if (line.Inited && !line.End) {
            line.Update(dt);
            return;
        }
        for (int steps = 0;; ++steps) {
            if (!runningData) return;
            if (steps >= kLineBudget) {
                StopOverBudget();
                return;
            }
            Step();
            if (!runningData) return;
            InstructionData<T>& current = runningData->OrderData();
            if (current.Inited && !current.End) return;
        }
    }

    // Moves the line pointer; 0 to the number of lines (the end) only.
    void GoTo(int32_t line) {
        if (!runningData) return;
        if (line < 0 || line > runningData->Count()) return;
        runningData->index = line;
    }

    // Ends the current line and the run without raising OnEnd.
    void Clear() {
        if (!runningData || m_clearing) return;
        std::shared_ptr<RunningData> run = runningData;
        ++m_serial;
        m_clearing = true;
        run->Clear();  // the line ends while its owner still answers
        m_clearing = false;
        if (runningData == run) runningData.reset();
        ReleaseToPool(std::move(run));
    }

    bool End() const { return runningData == nullptr; }
    T* Data() const { return runningData ? runningData->Data() : nullptr; }
    RunningData* Running() const { return runningData.get(); }

    // Raised when a run passes its last line.
    int AddOnEnd(std::function<void()> callback) {
        m_onEnd.push_back({++m_nextHandle, std::move(callback)});
        return m_nextHandle;
    }
    void RemoveOnEnd(int handle) {
        for (auto it = m_onEnd.begin(); it != m_onEnd.end(); ++it)
            if (it->first == handle) {
                m_onEnd.erase(it);
                return;
            }
    }

    // Tests: the pooled runs of this owner type.
    static size_t PoolCount() { return Pool().size(); }

private:
    // One step: ends the current line, then starts the next or ends the run.
    void Step() {
        std::shared_ptr<RunningData> run = runningData;
        InstructionData<T>& line = run->OrderData();
        if (line.Inited) {
            line.OnEnd();
            EventModule::BroadCast<E_GameEvent::ScriptEnd>(run->key, run->index - 1);
            if (runningData != run) return;
        }
        if (run->index < run->Count()) {
            const int32_t at = run->index;
            EventModule::BroadCast<E_GameEvent::ScriptStart>(run->key, at);
            if (runningData != run) return;
            const Instruction& instruction = run->Instructions()[static_cast<size_t>(at)];
            run->index = at + 1;
            try {
                line.Start(instruction, this);
            } catch (const ScriptRunError& e) {
                throw ScriptRunError("script " + run->key + " line " + std::to_string(at) + " (text line " +
                                     std::to_string(instruction.TextLine()) + "): " + e.what());
            }
            return;
        }
        const uint64_t serial = m_serial;
        // A copy: a callback may unsubscribe.
        auto callbacks = m_onEnd;
        for (auto& [handle, cb] : callbacks)
            if (cb) cb();
        // A callback that started another run keeps it.
        if (m_serial == serial) Clear();
    }

    void StopOverBudget() {
        const std::string key = runningData->key;
        const int32_t at = runningData->index - 1;
        int32_t textLine = 0;
        if (at >= 0 && at < runningData->Count()) textLine = runningData->Instructions()[static_cast<size_t>(at)].TextLine();
        LogUtil::Error("[Script] script " + key + " ran " + std::to_string(kLineBudget) +
                       " lines in one update without waiting (a loop without a waiting line?); stopped at line " +
                       std::to_string(at) + " (text line " + std::to_string(textLine) + ")");
        Clear();
    }

    static std::vector<std::shared_ptr<RunningData>>& Pool() {
        static std::vector<std::shared_ptr<RunningData>> pool;
        return pool;
    }
    static std::shared_ptr<RunningData> TakeFromPool() {
        auto& pool = Pool();
        if (pool.empty()) return std::make_shared<RunningData>();
        std::shared_ptr<RunningData> run = std::move(pool.back());
        pool.pop_back();
        return run;
    }
    static void ReleaseToPool(std::shared_ptr<RunningData> run) {
        auto& pool = Pool();
        if (pool.size() < kPoolSize) pool.push_back(std::move(run));
    }

    std::shared_ptr<RunningData> runningData;
    uint64_t m_serial = 0;
    bool m_clearing = false;
    int m_nextHandle = 0;
    std::vector<std::pair<int, std::function<void()>>> m_onEnd;
};

template <class T>
IInstructionHandler<T>* IInstructionHandler<T>::GetHandler(const std::string& name) {
    return InstructionHandlerRegistry<T>::Get().Find(name);
}

template <class T>
const InstructionHandlerRegistry<T>& InstructionHandlerRegistry<T>::Get() {
    // Never destroyed: an owner torn down at exit after the statics (a
    // tutorial still running) ends its line through these handlers.
    static const InstructionHandlerRegistry<T>* registry = [] {
        auto* r = new InstructionHandlerRegistry<T>();
        // The owner's own handlers first: one of the same name takes the
        // generic handler's place.
        OwnerInstructionHandlers<T>::Register(*r);
        RegisterGenericInstructionHandlers<T>(*r);
        return r;
    }();
    return *registry;
}

// The handlers written for any owner type.
#include "script/ScriptHandlers.h"
