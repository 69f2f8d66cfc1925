// Outcome of a platform operation: success, or an error with a readable
// message (what failed, where, and the library's own words).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace engine {

class Status {
public:
    Status() = default;  // success
    static Status Ok() { return Status(); }
    static Status Error(std::string message) { return Status(std::move(message), true); }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // Empty on success.
    const std::string& message() const { return message_; }

private:
    Status(std::string message, bool failed) : message_(std::move(message)), failed_(failed) {}
    std::string message_;
    bool failed_ = false;
};

// A value or the error that prevented it.
template <class T>
class Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Status error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Precondition: ok().
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Success status when ok().
    Status status() const { return ok() ? Status::Ok() : std::get<1>(data_); }
    const std::string& message() const {
        static const std::string kEmpty;
        return ok() ? kEmpty : std::get<1>(data_).message();
    }

private:
    std::variant<T, Status> data_;
};

}  // namespace engine
