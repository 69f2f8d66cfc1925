#include "LoopbackHttpServer.h"

#include <openssl/ssl.h>
#include <sys/time.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

#include "LoopbackTls.h"

namespace engine::test {
namespace {

std::string Lower(std::string s) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 127 can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

// One accepted socket, plain or TLS. Reads wait at most 20 ms, so the
// server's stop is seen.
struct LoopbackHttpServer::Connection {
    // Owns both handles, so returning early from Serve at any point frees the TLS state first and
    // then closes the socket.
    int fd = -1;
    SSL* ssl = nullptr;

    ~Connection() {
        if (ssl) SSL_free(ssl);
        if (fd >= 0) ::close(fd);
    }
    // A TLS handshake (when TLS is on); false when it failed.
    bool Start(const TlsIdentity* tls) {
        if (!tls) return true;
        // 20,000 microseconds, or 20 ms. A silent client makes SSL_accept return "want read" after
        // that time, and 250 tries of 20 ms give the 5 seconds below. The setting stays on the
        // socket, so later TLS reads have the same limit.
        timeval tv{0, 20000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ssl = SSL_new(tls->context());
        if (!ssl) return false;
        SSL_set_fd(ssl, fd);
        for (int tries = 0; tries < 250; ++tries) {  // 5 seconds at most
            const int r = SSL_accept(ssl);
            if (r == 1) return true;
            const int e = SSL_get_error(ssl, r);
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return false;
        }
        return false;
    }
    // > 0 bytes read, 0 nothing yet, < 0 closed or failed.
    ssize_t Read(char* buf, std::size_t size) {
        if (ssl) {
            const int n = SSL_read(ssl, buf, static_cast<int>(size));
            if (n > 0) return n;
            // A receive time-out appears as "want read" and becomes 0, meaning try again; other
            // results end the connection.
            const int e = SSL_get_error(ssl, n);
            return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ? 0 : -1;
        }
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 20) < 0) return -1;
        if (!(pfd.revents & (POLLIN | POLLHUP))) return 0;
        const ssize_t n = ::recv(fd, buf, size, 0);
        // recv returns 0 when the client has closed. That is turned into -1 because 0 already
        // means "nothing yet" to the callers.
        return n > 0 ? n : -1;
    }
    void SendAll(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // A send may take part of the data, so the loop continues from `sent`. On a plain
            // socket MSG_NOSIGNAL makes writing to a closed client an error return; the signal
            // sent otherwise ends the process by default.
            const ssize_t n = ssl ? SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent))
                                  : ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;  // the client went away (a time-out or cancel)
            sent += static_cast<std::size_t>(n);
        }
    }
    void EndWriting() {
        // Sends TLS's own end-of-data notice before the socket's write side is shut. The read side
        // stays open, so Serve can wait for the client to finish.
        if (ssl) SSL_shutdown(ssl);
        ::shutdown(fd, SHUT_WR);
    }
};

// Header names are compared without regard to case and the first match wins. An absent header
// gives an empty string, the same as one sent with no value.
std::string ServerRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        if (Lower(k) == Lower(name)) return v;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, std::shared_ptr<const TlsIdentity> tls)
    : handler_(std::move(handler)), tls_(std::move(tls)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so servers can run side by side. The chosen
    // number is read back below, before the accept thread starts.
    addr.sin_port = 0;
    // The destructor does not run when a constructor throws, so the failure branch closes the
    // socket itself.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 32) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;
    {
        // Taking the lock before notifying closes a gap: a worker that has just seen `stopping_`
        // as false, but is not yet waiting, would otherwise miss the wake-up and sleep out its
        // whole delay.
        std::lock_guard lock(mutex_);
        stopped_.notify_all();
    }
    // Joined first, so that no new worker can be added and the listening socket is no longer
    // polled when it is closed.
    acceptThread_.join();
    ::close(listenFd_);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        // The threads are moved out under the lock and joined without it. Workers take the same
        // mutex to record a request or wait out a delay, so joining while holding it could
        // deadlock.
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
}

std::string LoopbackHttpServer::Url(const std::string& target) const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + target;
}

std::vector<ServerRequest> LoopbackHttpServer::requests() const {
    // Returns a copy made under the lock, so a test can go through it while workers add more.
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::AcceptLoop() {
    while (!stopping_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0) continue;  // wakes regularly to see `stopping_`
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackHttpServer::Serve(int fd) {
    Connection conn;
    conn.fd = fd;
    if (!conn.Start(tls_.get())) return;
    std::string data;
    char buf[4096];
    std::size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (stopping_) return;
        const ssize_t n = conn.Read(buf, sizeof buf);
        // Limits the request head to about 1 MiB. The size is checked before the new bytes are
        // added, so it can be passed by one buffer of 4096 bytes.
        if (n < 0 || data.size() > (1u << 20)) return;
        if (n == 0) continue;
        data.append(buf, static_cast<std::size_t>(n));
        // HTTP methods start with a capital letter, while a TLS hello starts with byte 0x16. The
        // bytes are non-empty here, since n is above zero.
        if (!std::isupper(static_cast<unsigned char>(data[0]))) {
            // Not HTTP (a TLS hello, say): answer like a plain server and hang up.
            conn.SendAll("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            return;
        }
    }

    ServerRequest request;
    std::size_t lineStart = 0;
    bool first = true;
    while (lineStart < headerEnd) {
        // This always finds a line end, because the blank line that closes the head begins with
        // one at `headerEnd`. Bytes after the head are not parsed.
        std::size_t lineEnd = data.find("\r\n", lineStart);
        const std::string line = data.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            first = false;
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the method is the first 3
            // characters and the target is the 2 characters from position 4, "/a".
            const std::size_t sp1 = line.find(' ');
            const std::size_t sp2 = line.find(' ', sp1 + 1);
            request.method = line.substr(0, sp1);
            request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so once a client has its reply, requests() already
        // lists the request.
        requests_.push_back(request);
    }

    // Called without the lock, so a handler may use requests(). Several workers can be in the
    // handler at once, so state it shares needs its own protection.
    const ServerReply reply = handler_(request);
    if (reply.delayMs > 0) {
        std::unique_lock lock(mutex_);
        // Waiting releases the mutex, so other connections carry on. When the server stops, the
        // wait ends early and the reply is still sent.
        stopped_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping_.load(); });
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    // The handler's headers are added to the fixed ones above and do not replace them.
    for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    out += "\r\n";
    out += reply.body;
    conn.SendAll(out);
    conn.EndWriting();
    // Let the client read everything before the socket closes.
    for (int i = 0; i < 50; ++i) {
        // Closing a socket with unread input can reset the connection and cost the client the end
        // of the reply. Up to 50 reads of about 20 ms give a quiet client roughly a second to
        // close first.
        if (conn.Read(buf, sizeof buf) < 0) break;
        if (stopping_) break;
    }
}

}  // namespace engine::test
