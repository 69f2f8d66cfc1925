/*
 * Sends a ping, waits for its answer, and sends the next once more than REFRESH_RATE seconds have
 * passed since the last was sent. Start sends the first, Step the later ones, and OnAnswer passes
 * the outcome to SetNetStatus, which picks the message for the player. isDone is false while an
 * answer is due, and Step then holds back the next ping.
 */
#include "framework/core/NetworkCheck.h"

#include <chrono>

#include "engine/core/Time.h"
#include "engine/platform/PlatformServices.h"
#include "framework/core/FrameworkLog.h"
#include "framework/core/World.h"

namespace {
bool g_dialogOpen = false;

NetworkCheckServices Defaults() {
    NetworkCheckServices s;
    s.pingAddress = [] { return std::string(); };
    // The engine's HTTP client: completes on the main thread in a later frame.
    s.httpGet = [](const std::string& url, float timeoutSeconds, int redirectLimit, std::function<void(bool)> done) {
        engine::HttpRequest request;
        request.url = url;
        // Seconds become milliseconds: 3.0 gives 3000.
        request.timeout = std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000.0f));
        request.maxRedirects = redirectLimit;
        request.maxBodyBytes = 64 * 1024;
        engine::PlatformServices::Instance().http().Get(std::move(request), [done = std::move(done)](const engine::HttpResponse& r) {
            if (done) done(r.ok());
        });
    };
    s.openNetDisconnectTipsPage = [] {
        FrameworkLog::Info("network check: connection lost");
        // However often it is asked for, the dialog holds one pause.
        if (!g_dialogOpen) {
            g_dialogOpen = true;
            if (World* w = World::Current()) w->SetIsPause(true);
        }
    };
    s.showDictTips = [](const std::string& key, float) { FrameworkLog::Info("tip: " + key); };
    return s;
}
}  // namespace

NetworkCheckServices& NetworkCheckServices::Get() {
    static NetworkCheckServices s = Defaults();
    return s;
}

void NetworkCheckServices::Reset() {
    Get() = Defaults();
    g_dialogOpen = false;
}

bool NetworkCheckServices::DisconnectDialogOpen() { return g_dialogOpen; }

void NetworkCheckServices::ConfirmDisconnectDialog() {
    // A confirm without an open dialog must not release a pause that something else took.
    if (!g_dialogOpen) return;
    g_dialogOpen = false;
    if (World* w = World::Current()) w->SetIsPause(false);
}

void NetworkCheck::Start() {
    if (auto& addr = NetworkCheckServices::Get().pingAddress) url = addr();
    SendRequest();
}

// Unscaled time keeps the pings coming while the time scale is 0.
void NetworkCheck::Update() { Step(engine::Time::unscaledDeltaTime()); }

void NetworkCheck::OnDestroy() {
    m_alive = false;
    ++m_requestId;
}

void NetworkCheck::Step(float unscaledDelta) {
    // The time is tested before this step is added: with steps of 1.0 after the ping from Start,
    // the values seen are 0, 1, 2, 3 and 4, so the fifth step sends if the answer is in.
    if (isDone && lastRefreshTime > REFRESH_RATE) SendRequest();
    lastRefreshTime += unscaledDelta;
}

void NetworkCheck::SendRequest() {
    isDone = false;
    lastRefreshTime = 0.0f;
    // An address that is empty or not http(s) sends nothing, ever again.
    if (url.empty() || url.rfind("http", 0) != 0) return;
    auto& get = NetworkCheckServices::Get().httpGet;
    if (!get) return;
    int id = ++m_requestId;
    engine::WeakRef<NetworkCheck> self(this);
    get(url, kTimeoutSeconds, 0, [self, id](bool ok) {
        NetworkCheck* me = self.Get();
        // Drops an answer that comes after the component is gone or destroyed, or that belongs to
        // an older request.
        if (me && me->m_alive && me->m_requestId == id) me->OnAnswer(ok);
    });
}

void NetworkCheck::OnAnswer(bool ok) {
    SetNetStatus(ok);
    isDone = true;
}

void NetworkCheck::SetNetStatus(bool value) {
    // The first answer only sets the starting state. Answers false, false, true, true give
    // nothing, the dialog, the tip and nothing: a loss is reported at each failed ping, a return
    // only once.
    if (fluctuateCount > 0) {
        auto& services = NetworkCheckServices::Get();
        if (!value) {
            if (services.openNetDisconnectTipsPage) services.openNetDisconnectTipsPage();
        } else if (!isNetStatus) {
            if (services.showDictTips) services.showDictTips("网络已连接", 3.0f);
        }
    }
    isNetStatus = value;
    ++fluctuateCount;
}
