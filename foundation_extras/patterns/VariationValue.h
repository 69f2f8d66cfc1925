// A per-frame value that knows whether it changed since the previous update.
// The test is by identity, not content: for pointer types two updates with
// the same object are no change; any other value is a fresh copy each frame
// and never the same object as the previous one, so it always counts as a
// change.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace QuarnCommon {

namespace detail {
template <class T>
struct IsIdentityType : std::is_pointer<T> {};
template <class T>
struct IsIdentityType<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

template <class T>
class VariationValue {
public:
    T currentFrameValue{};
    T previousFrameValue{};
    bool isChangeValue = true;

    void UpdateValue(T CurrentFrameValue) {
        currentFrameValue = CurrentFrameValue;
        if constexpr (detail::IsIdentityType<T>::value) {
            isChangeValue = !(CurrentFrameValue == previousFrameValue);
        } else {
            isChangeValue = true;
        }
        previousFrameValue = std::move(CurrentFrameValue);
    }
    void Reset() { isChangeValue = false; }
};

}  // namespace QuarnCommon
