// The instruction handlers written for any owner type, registered for every
// owner under their class names. The jumps the compiler writes for the block
// keywords are here: GoTo (line) and IfNotGoTo (condition, line). Line
// numbers are the argument truncated toward zero, clamped into the int range.
#pragma once

#include "script/QuarnScript.h"
#include "script/ScriptMath.h"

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

template <class T>
void RegisterGenericInstructionHandlers(InstructionHandlerRegistry<T>& registry) {
    registry.template Add<GoTo<T>>();
    registry.template Add<IfNotGoTo<T>>();
}
