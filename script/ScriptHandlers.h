// The instruction handlers written for any owner type, registered for every
// owner under their class names (an owner's own handler of the same name
// takes precedence). The jumps the compiler writes for the block keywords:
// GoTo (line) and IfNotGoTo (condition, line); line numbers are the argument
// truncated toward zero, clamped into the int range. The variables:
// SetFloat (name, value), SetArrFloat (name, index, value). The waits:
// WaitTime (seconds of the runner's dt), StartSuspend (tag). The page,
// pause, blocker and report handlers are in PageHandlers.h.
#pragma once

#include "script/QuarnScript.h"
#include "script/ScriptMath.h"

namespace teachhandlers {
template <class T>
void RegisterPageHandlers(InstructionHandlerRegistry<T>& r);
}

// The class names are the keywords; the namespace keeps them apart from
// owners' own handler classes.
namespace handlers {

template <class T>
class GoTo : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "GoTo";
    void Start(InstructionData<T>& data) override {
        const int32_t line = ScriptMath::ToInt(data.GetFloat(0));
        data.End = true;
        if (QuarnScript<T>* script = data.Script()) script->GoTo(line);
    }
};

template <class T>
class IfNotGoTo : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "IfNotGoTo";
    void Start(InstructionData<T>& data) override {
        const bool holds = data.GetBool(0);
        const int32_t line = ScriptMath::ToInt(data.GetFloat(1));
        data.End = true;
        if (!holds)
            if (QuarnScript<T>* script = data.Script()) script->GoTo(line);
    }
};

// The variable name is the text of the first argument: a bare name or a
// quoted text; a number there names the variable with the empty name.
template <class T>
class SetFloat : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "SetFloat";
    void Start(InstructionData<T>& data) override {
        const std::string name = data.GetString(0);
        const float value = data.GetFloat(1);
        data.End = true;
        if (T* owner = data.Data()) static_cast<IVarManager<>*>(owner)->SetFloat(name, value);
    }
};

template <class T>
class SetArrFloat : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "SetArrFloat";
    void Start(InstructionData<T>& data) override {
        const std::string name = data.GetString(0);
        const int32_t index = ScriptMath::ToInt(data.GetFloat(1));
        const float value = data.GetFloat(2);
        data.End = true;
        if (T* owner = data.Data()) static_cast<IVarManager<>*>(owner)->SetArrFloat(name, index, value);
    }
};

// Keeps the rest of the time in the line's storage; finishes at the first
// update at which it has run out (WaitTime 0: at its first update).
template <class T>
class WaitTime : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "WaitTime";
    void Start(InstructionData<T>& data) override {
        data.Storage().clear();
        data.Storage().push_back(data.GetFloat(0));
    }
    void Update(InstructionData<T>& data, float dt) override {
        auto& storage = data.Storage();
        if (storage.empty() || !std::holds_alternative<float>(storage[0])) {
            data.End = true;
            return;
        }
        float& left = std::get<float>(storage[0]);
        left -= dt;
        if (left <= 0.0f) data.End = true;
    }
};

template <class T>
class StartSuspend : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "StartSuspend";
    void Start(InstructionData<T>& data) override { data.StartSuspend(data.GetString(0)); }
};

}  // namespace handlers

template <class T>
void RegisterGenericInstructionHandlers(InstructionHandlerRegistry<T>& registry) {
    registry.template AddIfAbsent<handlers::GoTo<T>>();
    registry.template AddIfAbsent<handlers::IfNotGoTo<T>>();
    registry.template AddIfAbsent<handlers::SetFloat<T>>();
    registry.template AddIfAbsent<handlers::SetArrFloat<T>>();
    registry.template AddIfAbsent<handlers::WaitTime<T>>();
    registry.template AddIfAbsent<handlers::StartSuspend<T>>();
    teachhandlers::RegisterPageHandlers<T>(registry);
}

#include "script/PageHandlers.h"
