// Assertions that log instead of stopping: a failure is queued at level Error
// under the tag "断言" in black, with a stack trace requested. Engine objects
// count as null when missing or destroyed; other pointers when they are null.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"
#include "foundation_extras/patterns/DL.h"

namespace Quarn {

// Tests a condition, a callable's result or a pointer's state and hands a message to Fail when the
// expectation is not met. Execution then carries on, so a caller must still handle the bad case
// itself. Calls without a message fall back on one of the default texts. Pointer checks split on
// whether the type converts to engine::Object, so that an engine object is judged by IsAlive and
// not by its address.
class AS {
public:
    static constexpr const char* kTag = "断言";
    // The default texts are Chinese: the value was expected to be true, to be false, the object
    // should be null, the object should not be null.
    static constexpr const char* kExpectTrue = "断言失败,期望值为真";
    static constexpr const char* kExpectFalse = "断言失败,期望值为假";
    static constexpr const char* kExpectNull = "断言失败,对象需要为空";
    static constexpr const char* kExpectNotNull = "断言失败,对象需要不为空";

    static void IsTrue(bool value) { IsTrue(value, kExpectTrue); }
    // The message is taken by value, so its text is built on every call, even when the check
    // passes.
    static void IsTrue(bool value, std::string message) {
        if (!value) Fail(std::move(message));
    }
    // The callable runs exactly once, whether or not the check passes. A captureless lambda could
    // also turn into a bool through a function pointer, but this template is the closer match, so
    // the lambda is called and not merely tested for being non-null.
    template <class F>
        requires std::is_invocable_r_v<bool, F&>
    static void IsTrue(F&& func) {
        IsTrue(static_cast<bool>(func()), kExpectTrue);
    }
    template <class F>
        requires std::is_invocable_r_v<bool, F&>
    static void IsTrue(F&& func, std::string message) {
        IsTrue(static_cast<bool>(func()), std::move(message));
    }

    static void IsFalse(bool value) { IsFalse(value, kExpectFalse); }
    static void IsFalse(bool value, std::string message) {
        if (value) Fail(std::move(message));
    }
    // Spelled so by the library.
    template <class F>
        requires std::is_invocable_r_v<bool, F&>
    static void IsFlase(F&& func) {
        IsFalse(static_cast<bool>(func()), kExpectFalse);
    }
    template <class F>
        requires std::is_invocable_r_v<bool, F&>
    static void IsFlase(F&& func, std::string message) {
        IsFalse(static_cast<bool>(func()), std::move(message));
    }

    // Engine objects: null means missing or destroyed.
    static void IsNull(const engine::Object* value, std::string message) {
        if (engine::IsAlive(value)) Fail(std::move(message));
    }
    static void IsNotNull(const engine::Object* value, std::string message) {
        if (!engine::IsAlive(value)) Fail(std::move(message));
    }
    // Held engine objects: a destroyed one reads as null through its handle.
    template <class T>
    static void IsNull(const engine::WeakRef<T>& value, std::string message = kExpectNull) {
        if (value.IsAlive()) Fail(std::move(message));
    }
    template <class T>
    static void IsNotNull(const engine::WeakRef<T>& value, std::string message = kExpectNotNull) {
        if (!value.IsAlive()) Fail(std::move(message));
    }

    // Engine types are kept out because a destroyed engine object can still have a non-null
    // address. T must be fully defined at the call: a class that is only forward-declared does not
    // show its engine base and would be compared by address.
    template <class T>
        requires(!std::is_convertible_v<T*, const engine::Object*>)
    static void IsNull(const T* value) {
        IsNull(value, kExpectNull);
    }
    template <class T>
        requires(!std::is_convertible_v<T*, const engine::Object*>)
    static void IsNull(const T* value, std::string message) {
        if (value != nullptr) Fail(std::move(message));
    }
    template <class T>
    static void IsNull(const std::shared_ptr<T>& value, std::string message = kExpectNull) {
        // Overload choice on the raw pointer picks the IsAlive check for engine types and the
        // plain null comparison for others.
        IsNull(value.get(), std::move(message));
    }
    template <class T>
        requires(!std::is_convertible_v<T*, const engine::Object*>)
    static void IsNotNull(const T* value) {
        IsNotNull(value, kExpectNotNull);
    }
    template <class T>
        requires(!std::is_convertible_v<T*, const engine::Object*>)
    static void IsNotNull(const T* value, std::string message) {
        if (value == nullptr) Fail(std::move(message));
    }
    template <class T>
    static void IsNotNull(const std::shared_ptr<T>& value, std::string message = kExpectNotNull) {
        IsNotNull(value.get(), std::move(message));
    }
    // Engine-object pointers through the generic forms.
    template <class T>
        requires std::is_convertible_v<T*, const engine::Object*>
    static void IsNull(const T* value) {
        // The cast selects the engine::Object overload, which has no default message, so the text
        // is supplied here.
        IsNull(static_cast<const engine::Object*>(value), kExpectNull);
    }
    template <class T>
        requires std::is_convertible_v<T*, const engine::Object*>
    static void IsNotNull(const T* value) {
        IsNotNull(static_cast<const engine::Object*>(value), kExpectNotNull);
    }

private:
    static void Fail(std::string message) {
        const std::string_view tag = kTag;
        detail::FacadePush(&tag, QuarnLogLevel::Error, detail::kBlack, std::move(message));
        KeepCallerFrame();
    }
};

}  // namespace Quarn
