/*
 * Checks a web address and hands it to an external opener program in a detached grandchild
 * process. Open validates the address, resolves the program, then forks twice: the middle process
 * exits at once and is reaped, while the grandchild resets its signals and descriptors and execs.
 * A close-on-exec pipe carries an errno back from either child, so the caller waits just until the
 * exec has succeeded or failed. With launching disabled the address is checked and logged, and no
 * process starts.
 */
#include "engine/platform/UrlOpener.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/HttpClient.h"

namespace engine {
namespace {

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsExecutableFile(const std::string& path) {
    // The regular-file test is needed because directories usually pass the X_OK check too, where
    // it means search permission.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Resolves the program before forking, so the child only calls
// async-signal-safe functions.
std::string ResolveProgram(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : std::string();
    const char* env = std::getenv("PATH");
    const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        // An empty entry stands for the current directory: "/bin::/usr/bin" tries /bin, then ".",
        // then /usr/bin. The <= in the loop condition gives a trailing colon its empty entry as
        // well.
        const std::string dir = end > start ? path.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + program;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

// Runs between fork and exec, so it keeps to write, which is async-signal-safe. Short writes and
// EINTR are continued; on another failure it gives up, as the child has no other way to report.
void WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// In the grandchild: a clean signal state, no inherited descriptors but the
// standard ones (stdin from /dev/null) and the error pipe, then exec.
[[noreturn]] void ExecOpener(const char* path, char* const argv[], int errorFd) {
    ::setsid();
    // Blocked and ignored signals survive an exec, so without these resets the opener would
    // inherit the engine's settings.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);  // invalid numbers just fail
    // Moving the pipe to descriptor 3 lets the rest be closed as one range from 4 up. dup2 leaves
    // close-on-exec off on the copy, so the flag is set again afterwards; without it the running
    // opener would hold the pipe open and the parent would keep waiting for EOF.
    if (errorFd != 3) {
        if (::dup2(errorFd, 3) < 0) ::_exit(126);
        errorFd = 3;
    }
    ::fcntl(errorFd, F_SETFD, FD_CLOEXEC);
    if (::close_range(4, ~0u, 0) != 0) {
        for (int fd = 4; fd < 4096; ++fd) ::close(fd);
    }
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        ::dup2(devNull, 0);
        if (devNull > 3) ::close(devNull);
    }
    ::execv(path, argv);
    // Reached only when execv failed, since a successful exec does not return. errno is saved
    // before further calls can change it.
    const int err = errno;
    WriteAll(errorFd, &err, sizeof err);
    ::_exit(127);
}

}  // namespace

Status UrlOpener::ValidateUrl(std::string_view url) {
    constexpr std::size_t kMaxLength = 8192;
    if (url.empty()) return Status::Error("refused to open an empty address");
    if (url.size() > kMaxLength) return Status::Error("refused to open an address longer than 8192 characters");
    std::size_t hostStart;
    if (StartsWithIgnoreCase(url, "http://")) hostStart = 7;
    else if (StartsWithIgnoreCase(url, "https://")) hostStart = 8;
    else return Status::Error("refused to open '" + UrlForLog(url.substr(0, 100)) + "': only http and https addresses");
    for (char ch : url) {
        // Unsigned, so that bytes from 0x80 up compare as large values rather than negative ones.
        // Accepted characters are 0x21 to 0x7e.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f) {
            return Status::Error("refused to open an address with a space, control or non-ASCII character");
        }
    }
    const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    const std::string_view authority = url.substr(hostStart, hostEnd == std::string_view::npos ? url.npos : hostEnd - hostStart);
    if (authority.empty() || authority.front() == ':' || authority.front() == '@') {
        return Status::Error("refused to open '" + UrlForLog(url.substr(0, 100)) + "': no host");
    }
    return Status::Ok();
}

Status UrlOpener::Open(std::string_view url) const {
    if (Status valid = ValidateUrl(url); !valid) return valid;
    if (!launchEnabled_) {
        Log::Info("open address (not launched): " + UrlForLog(url));
        return Status::Ok();
    }
    const std::string path = ResolveProgram(program_);
    if (path.empty()) return Status::Error("cannot open the address: program '" + program_ + "' not found");

    // Everything the children need is built before fork.
    std::string arg0 = program_;
    // A string_view need not end in a null byte, which execv requires, so the address is copied.
    std::string arg1(url);
    std::vector<char*> argv = {arg0.data(), arg1.data(), nullptr};

    int pipeFds[2];
    // The flag is set as the pipe is created, so a program started from another thread at this
    // moment cannot inherit the write end and delay the EOF.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return Status::Error(std::string("cannot open the address: pipe failed: ") + std::strerror(errno));
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return Status::Error(std::string("cannot open the address: fork failed: ") + std::strerror(err));
    }
    if (child == 0) {
        // The middle process exits at once; the opener is re-parented to init,
        // so nobody has to reap it.
        ::close(pipeFds[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) ExecOpener(path.c_str(), argv.data(), pipeFds[1]);
        // A failed second fork travels through the same pipe as a failed exec, so the parent
        // handles both in one place.
        if (grandchild < 0) {
            const int err = errno;
            WriteAll(pipeFds[1], &err, sizeof err);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // EOF without data: exec succeeded (the pipe closed on exec).
    int childErrno = 0;
    std::size_t got = 0;
    while (got < sizeof childErrno) {
        const ssize_t n = ::read(pipeFds[0], reinterpret_cast<char*>(&childErrno) + got, sizeof childErrno - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    // Reaps the middle process, which exits right after its own fork, so this does not wait for
    // the opener.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == sizeof childErrno) {
        return Status::Error("cannot open the address: cannot run '" + path + "': " + std::strerror(childErrno));
    }
    return Status::Ok();
}

}  // namespace engine
