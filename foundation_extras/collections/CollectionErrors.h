// The error kinds of the library's containers, and the text form of keys in
// their messages.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/CompositeFormat.h"
#include "foundation/Singleton.h"

namespace QuarnCommon {

// A bad argument; some carry the container's own (Chinese) message.
class ArgumentException : public std::invalid_argument {
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), ParamName(std::move(paramName)) {}
    std::string ParamName;
};

class ArgumentOutOfRangeException : public std::out_of_range {
public:
    explicit ArgumentOutOfRangeException(std::string paramName, const std::string& message = {})
        : std::out_of_range(message.empty() ? "Specified argument was out of the range of valid values. (Parameter '" +
                                                  paramName + "')"
                                            : message),
          ParamName(std::move(paramName)) {}
    std::string ParamName;
};

class KeyNotFoundException : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class NotSupportedException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class ObjectDisposedException : public std::logic_error {
public:
    explicit ObjectDisposedException(std::string objectName)
        : std::logic_error("Cannot access a disposed object. Object name: '" + objectName + "'."),
          ObjectName(std::move(objectName)) {}
    std::string ObjectName;
};

// The key's own text form where it has one.
template <class K>
concept HasTextForm = std::is_arithmetic_v<K> || std::is_enum_v<K> || std::is_convertible_v<const K&, std::string_view> ||
                      requires(const K& k) { k.ToString(); };

template <class K>
std::string KeyToText(const K& key) {
    if constexpr (HasTextForm<K>) {
        return Quarn::ToText(key);
    } else {
        return "(key)";
    }
}

namespace detail {
// Whether a key or value is absent (a null pointer or handle); value types never are.
template <class T>
bool IsAbsent(const T& v) {
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        return v == nullptr;
    } else if constexpr (requires { v == nullptr; }) {
        return v == nullptr;
    } else {
        return false;
    }
}
}  // namespace detail

}  // namespace QuarnCommon
