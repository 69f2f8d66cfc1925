// Running parts of a test as an unprivileged user. File modes do not bind
// root (CI runs the suite as root), so a test of a read-only file or folder
// runs its checks in a child process that drops to the user "nobody" (65534)
// when the test runs as root, and as the test's own user otherwise.
//
// The child can only reach what that user may: UnprivilegedDir makes a
// folder under /tmp that it owns; CopyForAnyone copies a program or data
// there for it, readable by everyone (a fresh clone under /root is not).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace testsupport {

constexpr uid_t kUnprivilegedId = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// In a child process: drops to the unprivileged user when root. False when
// that failed (the child must then not go on as root).
inline bool DropPrivileges() {
    if (!RunningAsRoot()) return true;
    if (::setgroups(0, nullptr) != 0) return false;
    if (::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0) return false;
    return ::geteuid() != 0 && ::getuid() != 0;
}

// Hands a file or folder to the user the child runs as (a no-op when not root).
inline void GiveToRunUser(const std::string& path) {
    if (RunningAsRoot() && ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
        throw std::runtime_error("cannot hand " + path + " to the unprivileged user");
}

// A fresh folder under /tmp (searchable by everyone), owned by the user the
// child runs as, removed with its contents.
class UnprivilegedDir {
public:
    UnprivilegedDir() {
        std::string pattern = "/tmp/gd-unprivileged-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        GiveToRunUser(path_);
    }
    ~UnprivilegedDir() {
        std::error_code ec;
        // Read-only folders left by a test are opened up so they can go.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    UnprivilegedDir(const UnprivilegedDir&) = delete;
    UnprivilegedDir& operator=(const UnprivilegedDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Copies a file or folder to `to`, with every folder 0755 and every file 0644
// (0755 when `executable`), whatever the umask.
inline void CopyForAnyone(const std::string& from, const std::string& to, bool executable = false) {
    namespace fs = std::filesystem;
    fs::copy(from, to, fs::copy_options::recursive);
    const fs::perms dirMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
    const fs::perms fileMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read;
    auto fix = [&](const fs::path& p) {
        if (fs::is_directory(p)) fs::permissions(p, dirMode);
        else fs::permissions(p, executable ? dirMode : fileMode);
    };
    fix(to);
    if (fs::is_directory(to))
        for (const auto& entry : fs::recursive_directory_iterator(to)) fix(entry.path());
}

// Whether the unprivileged user can read `path` (and run it, when `execute`).
bool ReachableByRunUser(const std::string& path, bool execute);

// `path` when the unprivileged user can reach it already; else a hard link
// or, across file systems, a copy at `to` (made with CopyForAnyone).
inline std::string ReachableForRunUser(const std::string& path, const std::string& to, bool executable = false) {
    if (ReachableByRunUser(path, executable)) return path;
    std::error_code ec;
    if (!std::filesystem::is_directory(path)) {
        std::filesystem::create_hard_link(path, to, ec);
        if (!ec && ReachableByRunUser(to, executable)) return to;
        std::filesystem::remove(to, ec);
    }
    CopyForAnyone(path, to, executable);
    return to;
}

// Runs `body` in a child process as the unprivileged user (see above) and
// returns the text it returned; empty optional when the child could not drop
// its privileges or did not finish normally.
inline std::optional<std::string> RunUnprivileged(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        if (!DropPrivileges()) ::_exit(90);
        const std::string text = body();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) ::_exit(91);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

inline bool ReachableByRunUser(const std::string& path, bool execute) {
    std::optional<std::string> answer = RunUnprivileged([&] {
        namespace fs = std::filesystem;
        std::error_code ec;
        bool ok = ::access(path.c_str(), R_OK | (execute ? X_OK : 0)) == 0;
        if (ok && fs::is_directory(path, ec)) {
            for (auto it = fs::recursive_directory_iterator(path, ec); ok && !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                ok = ::access(it->path().c_str(), it->is_directory() ? R_OK | X_OK : R_OK) == 0;
            ok = ok && !ec;
        }
        return std::string(ok ? "yes" : "no");
    });
    return answer && *answer == "yes";
}

// Starts a program with `args` (args[0] is the program) and the environment
// `env` (added to this one's), its stdout and stderr to `outputFile`; as the
// unprivileged user when `unprivileged`. Returns its process id.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& outputFile, bool unprivileged) {
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error("cannot create " + outputFile);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (unprivileged && !DropPrivileges()) ::_exit(90);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out);
    return pid;
}

// Waits for the process; its exit code, 128 + the signal that ended it, or
// -1 when it was still running after `timeout` (it is killed then).
inline int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace testsupport
