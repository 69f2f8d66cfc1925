// A small threaded HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for
// tests of the HTTP client. One thread accepts; each connection gets its own
// thread, reads one request and writes the reply the test's handler returns.
// Given a TLS identity it speaks https instead (LoopbackTls.h).
#pragma once

#include <memory>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::test {

struct ServerRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string Header(const std::string& name) const;  // case-insensitive
};

struct ServerReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int delayMs = 0;  // wait before answering (cut short when the server stops)
};

class TlsIdentity;

class LoopbackHttpServer {
public:
    using Handler = std::function<ServerReply(const ServerRequest&)>;

    explicit LoopbackHttpServer(Handler handler, std::shared_ptr<const TlsIdentity> tls = nullptr);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& target) const;
    // Requests fully read so far.
    std::vector<ServerRequest> requests() const;

private:
    struct Connection;
    void AcceptLoop();
    void Serve(int fd);

    Handler handler_;
    std::shared_ptr<const TlsIdentity> tls_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<std::thread> workers_;
    std::vector<ServerRequest> requests_;
};

}  // namespace engine::test
