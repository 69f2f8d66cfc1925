// Opens a web address in the user's browser through the desktop's opener
// (xdg-open). Only http and https addresses are accepted. The address is
// handed to the opener as its single argument through fork and exec; it
// never passes through a shell, so no character in it can run a command.
// Messages show the address as the HTTP client's do (UrlForLog: no user
// information, query or fragment).
#pragma once

#include <string>
#include <string_view>

#include "engine/platform/Status.h"

namespace engine {

class UrlOpener {
public:
    // `program`: a name looked up in PATH, or a path containing '/'.
    explicit UrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}

    // Starts the opener detached (it is not waited for and leaves no zombie)
    // and returns once it has been executed. Errors: the address is refused,
    // the program is not found, or it could not be executed.
    Status Open(std::string_view url) const;

    // An absolute http:// or https:// address with a host, printable ASCII
    // only (non-ASCII must be percent-encoded), at most 8192 characters.
    static Status ValidateUrl(std::string_view url);

    const std::string& program() const { return program_; }

    // Headless backend: Open still checks the address but only logs it.
    void SetLaunchEnabled(bool enabled) { launchEnabled_ = enabled; }
    bool launchEnabled() const { return launchEnabled_; }

private:
    std::string program_;
    bool launchEnabled_ = true;
};

}  // namespace engine
