// The connectivity ping over the engine's HTTP client against a loopback
// server the test starts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CoreFixture.h"
#include "engine/platform/PlatformServices.h"

namespace {

// Answers every connection with a fixed status until stopped.
class LoopbackServer {
public:
    // The port is known and the socket is listening before the constructor returns, so a test may
    // call Url() and connect at once.
    explicit LoopbackServer(int status) : m_status(status) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port. getsockname then reads back the chosen one for
        // Url().
        addr.sin_port = 0;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 8);
        // Started last because Serve accepts on m_fd straight away.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        // The flag alone cannot wake a thread blocked in accept. The shutdown makes accept return
        // an error, Serve leaves its loop and the join can finish.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/ping"; }
    int Hits() const { return m_hits; }

private:
    // Handles one connection at a time. The request is read but not looked at, so any path gets
    // the same status.
    void Serve() {
        while (!m_stop) {
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[1024];
            (void)::recv(c, buf, sizeof buf, 0);
            // Content-Length must match the two-byte body "ok".
            std::string reply = "HTTP/1.1 " + std::to_string(m_status) +
                                " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            (void)::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
            ++m_hits;
        }
    }
    int m_status;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_hits{0};
    std::thread m_thread;
};

class NetworkLoopbackTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // Only the dialog and tip hooks are replaced. httpGet is not assigned here, so the ping
        // goes over real sockets.
        auto& s = NetworkCheckServices::Get();
        s.openNetDisconnectTipsPage = [this] { ++dialogs; };
        s.showDictTips = [this](const std::string& key, float) { tips.push_back(key); };
    }
    void TearDown() override {
        engine::PlatformServices::ResetInstance();
        CoreFixture::TearDown();
    }
    NetworkCheck* Start(const std::string& url) {
        // The address must be in place before Frame() starts the component. The lambda keeps its
        // own copy of url because it is called after this function's argument may be gone.
        NetworkCheckServices::Get().pingAddress = [url] { return url; };
        auto* n = engine::GameObject::Create("Net")->AddComponent<NetworkCheck>();
        Frame();  // Start sends the first request
        return n;
    }
    // Frames until the pending answer has arrived (real sockets; at most ~2 s).
    static void WaitAnswer(NetworkCheck* n) {
        // 400 rounds of 5 ms give the 2 s limit. A failed assertion below ends only this helper,
        // not the calling test.
        for (int i = 0; i < 400 && !n->IsDone(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(n->IsDone());
    }
    int dialogs = 0;
    std::vector<std::string> tips;
};

TEST_F(NetworkLoopbackTest, ReachableServerIsConnected) {
    LoopbackServer server(200);
    NetworkCheck* n = Start(server.Url());
    WaitAnswer(n);
    EXPECT_TRUE(n->IsNetStatus());
    EXPECT_EQ(server.Hits(), 1);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(NetworkLoopbackTest, ErrorStatusCountsAsLost) {
    LoopbackServer server(500);
    NetworkCheck* n = Start(server.Url());
    WaitAnswer(n);
    EXPECT_FALSE(n->IsNetStatus());
    EXPECT_EQ(dialogs, 0);  // the first answer is stored silently
    // This step only brings the elapsed time past the 3 s interval. The step after it sees that
    // and sends.
    n->Step(3.5f);
    n->Step(0.0f);  // the next request
    WaitAnswer(n);
    EXPECT_EQ(dialogs, 1);
}

}  // namespace
