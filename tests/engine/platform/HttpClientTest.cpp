/*
 * Tests HttpClient against real servers on the loopback interface, so no outside network is
 * needed. Get only hands a request over; the response arrives in a callback run by Poll, and the
 * fixture's Fetch joins the two by polling until nothing is pending. Route gives the servers their
 * fixed behaviours: echo, delay, large body and redirect chains. Further tests cover cancelling,
 * refused requests, https with a certificate made for the test, and the escaping and
 * log-shortening helpers.
 */
#include "engine/platform/HttpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "LoopbackHttpServer.h"
#include "LoopbackTls.h"

namespace engine {
namespace {

using test::LoopbackHttpServer;
using test::ServerReply;
using test::ServerRequest;

// Routes of the test server.
ServerReply Route(const ServerRequest& req) {
    const std::string& t = req.target;
    // rfind with position 0 can match only at the start, so this is a prefix test that accepts a
    // query but not a path such as /echoes.
    if (t == "/echo" || t.rfind("/echo?", 0) == 0) {
        ServerReply reply;
        reply.body = "target=" + t + "\n";
        // The received headers become body text, which lets a test see what the client really
        // sent.
        for (const auto& [k, v] : req.headers) reply.body += k + ": " + v + "\n";
        reply.headers = {{"X-Echo-Count", std::to_string(req.headers.size())}, {"Content-Type", "text/plain"}};
        return reply;
    }
    // Held back long enough for the short timeouts in the tests to expire first.
    if (t == "/slow" || t.rfind("/slow?", 0) == 0) return {200, {}, "late", 5000};
    if (t == "/big") return {200, {}, std::string(200 * 1024, 'b'), 0};
    if (t.rfind("/hop/", 0) == 0) {
        // Skips the five characters of "/hop/". Each reply points one lower, so /hop/2 leads to
        // /hop/1 and then /hop/0, which makes the number in the path the count of redirects.
        const int left = std::stoi(t.substr(5));
        if (left == 0) return {200, {}, "arrived", 0};
        return {302, {{"Location", "/hop/" + std::to_string(left - 1)}}, "moved", 0};
    }
    return {404, {}, "not here", 0};
}

class HttpClientTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the client goes first and its open transfers end
    // while the server still exists.
    LoopbackHttpServer server{Route};
    HttpClient client;

    // Polls like a frame loop until the client is idle (bounded).
    void PollUntilIdle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client.pending() > 0) {
            // ASSERT macros return from the enclosing function, which must therefore return void.
            // They leave only this helper: Fetch carries on and reports the missing result itself.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "requests never completed";
            client.Poll(20);
        }
    }

    HttpResponse Fetch(HttpRequest request) {
        std::optional<HttpResponse> result;
        // The callback writes to a local by reference. That works because the polling finishes
        // before Fetch returns.
        client.Get(std::move(request), [&](const HttpResponse& r) { result = r; });
        PollUntilIdle();
        EXPECT_TRUE(result.has_value());
        // The check above does not stop the test, so a missing response is replaced by a default
        // one instead of reading an empty optional.
        return result.value_or(HttpResponse{});
    }
};

TEST_F(HttpClientTest, SuccessEchoesRequestHeaders) {
    HttpRequest req;
    req.url = server.Url("/echo");
    req.headers = {{"Content-Type", "application/json"}, {"X-Game-Token", "abc 123"}, {"X-Empty", ""}};
    const HttpResponse r = Fetch(req);
    EXPECT_TRUE(r.ok()) << r.errorText;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.error, HttpError::None);
    EXPECT_TRUE(r.errorText.empty());
    EXPECT_NE(r.body.find("Content-Type: application/json\n"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("X-Game-Token: abc 123\n"), std::string::npos) << r.body;
    // A header with an empty value must still be sent, not dropped.
    EXPECT_NE(r.body.find("X-Empty: \n"), std::string::npos) << r.body;
    // Response headers are found regardless of case; the server sent "Content-Type".
    EXPECT_EQ(r.Header("content-type"), "text/plain");
    EXPECT_FALSE(r.Header("X-ECHO-COUNT").empty());
    EXPECT_EQ(r.effectiveUrl, server.Url("/echo"));
}

TEST_F(HttpClientTest, NotFoundIsAnErrorStatusWithBody) {
    const HttpResponse r = Fetch({.url = server.Url("/nothing")});
    // ok() looks at the status too, so a caller that tests only error would take a 404 for
    // success.
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.error, HttpError::None);  // the transfer itself worked
    EXPECT_EQ(r.body, "not here");
}

TEST_F(HttpClientTest, TimeOutEndsTheRequest) {
    const auto start = std::chrono::steady_clock::now();
    const HttpResponse r = Fetch({.url = server.Url("/slow"), .timeout = std::chrono::milliseconds(150)});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, HttpError::Timeout);
    EXPECT_NE(r.errorText.find("timed out after 150 ms"), std::string::npos) << r.errorText;
    EXPECT_NE(r.errorText.find(server.Url("/slow")), std::string::npos) << r.errorText;
    EXPECT_TRUE(r.body.empty());
    // The bound lies below the delay of /slow, so a client that waited for the late reply would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// One redirect chain and its expected outcome. The redirects field is compared only when ok is
// true, so its value in the failing rows has no effect.
struct RedirectCase {
    int hops;
    int limit;
    bool ok;
    int redirects;
    friend void PrintTo(const RedirectCase& c, std::ostream* os) {
        *os << c.hops << " hops, limit " << c.limit;
    }
};

class HttpRedirect : public HttpClientTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(HttpRedirect, FollowsOnlyWithinLimit) {
    const RedirectCase c = GetParam();
    const HttpResponse r = Fetch({.url = server.Url("/hop/" + std::to_string(c.hops)), .maxRedirects = c.limit});
    EXPECT_EQ(r.ok(), c.ok) << r.errorText;
    if (c.ok) {
        EXPECT_EQ(r.body, "arrived");
        EXPECT_EQ(r.redirects, c.redirects);
        EXPECT_EQ(r.effectiveUrl, server.Url("/hop/0"));
    } else {
        EXPECT_EQ(r.error, HttpError::TooManyRedirects);
        // A limit of 0 has its own wording, as no redirect was allowed at all. With 3 hops and a
        // limit of 2, the client gets as far as /hop/1 and the third redirect exceeds the limit.
        EXPECT_NE(r.errorText.find(c.limit == 0 ? "redirect refused" : "more than"), std::string::npos) << r.errorText;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpRedirect,
                         ::testing::Values(RedirectCase{0, 0, true, 0}, RedirectCase{1, 0, false, 0},
                                           RedirectCase{1, 1, true, 1}, RedirectCase{2, 2, true, 2},
                                           RedirectCase{3, 2, false, 0}));

// The request sets no limit, so this also pins the default: a redirect is not followed unless the
// caller asks for it.
TEST_F(HttpClientTest, RefusedRedirectNeverReachesTheTarget) {
    (void)Fetch({.url = server.Url("/hop/1")});
    for (const auto& req : server.requests()) EXPECT_NE(req.target, "/hop/0");
}

TEST_F(HttpClientTest, CallbackRunsOnlyInsidePollOnTheCallingThread) {
    int calls = 0;
    std::thread::id where;
    client.Get({.url = server.Url("/echo")}, [&](const HttpResponse&) {
        ++calls;
        where = std::this_thread::get_id();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the server answers meanwhile
    // Even with the reply probably waiting on the socket, nothing may run before the client is
    // polled.
    EXPECT_EQ(calls, 0);
    PollUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(where, std::this_thread::get_id());
    // A further Poll must not deliver the same response twice.
    client.Poll();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, CancelledRequestNeverCallsBack) {
    int calls = 0;
    const HttpRequestId slow = client.Get({.url = server.Url("/slow")}, [&](const HttpResponse&) { ++calls; });
    client.Poll();
    EXPECT_EQ(client.pending(), 1u);
    EXPECT_TRUE(client.Cancel(slow));
    // The first Cancel removed the request, so its id is no longer known and the second returns
    // false.
    EXPECT_FALSE(client.Cancel(slow));
    EXPECT_EQ(client.pending(), 0u);

    // Also a request whose failure was already queued.
    const HttpRequestId bad = client.Get({.url = "ftp://127.0.0.1/"}, [&](const HttpResponse&) { ++calls; });
    // An unsupported scheme fails without any transfer, but the request stays cancellable until
    // Poll delivers the failure.
    EXPECT_TRUE(client.Cancel(bad));
    // Several polls give a wrongly kept callback the chance to show itself.
    for (int i = 0; i < 5; ++i) client.Poll(10);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(client.Cancel(12345));
}

TEST_F(HttpClientTest, CallbackMayCancelAnotherFinishedRequest) {
    std::vector<int> order;
    // Captured by reference because the first callback is created before the second id exists. The
    // id is filled in before Poll runs either callback.
    HttpRequestId second = 0;
    // Both fail at once and are delivered in the same Poll.
    client.Get({.url = "ftp://127.0.0.1/a"}, [&](const HttpResponse&) {
        order.push_back(1);
        // Cancel must succeed although the second response is already waiting in the same delivery
        // round, so Poll has to check for cancellation again before each callback.
        EXPECT_TRUE(client.Cancel(second));
    });
    second = client.Get({.url = "ftp://127.0.0.1/b"}, [&](const HttpResponse&) { order.push_back(2); });
    client.Poll();
    EXPECT_EQ(order, std::vector<int>{1});
}

TEST_F(HttpClientTest, RequestStartedFromCallbackCompletesLater) {
    std::vector<std::string> bodies;
    client.Get({.url = server.Url("/hop/0")}, [&](const HttpResponse& r) {
        bodies.push_back(r.body);
        // The new request must count as pending when the current Poll returns; otherwise
        // PollUntilIdle would stop after the first body.
        client.Get({.url = server.Url("/nothing")}, [&](const HttpResponse& r2) { bodies.push_back(r2.body); });
    });
    PollUntilIdle();
    EXPECT_EQ(bodies, (std::vector<std::string>{"arrived", "not here"}));
}

TEST_F(HttpClientTest, ThrowingCallbackDoesNotLoseOthers) {
    int later = 0;
    client.Get({.url = "ftp://127.0.0.1/x"}, [](const HttpResponse&) { throw std::runtime_error("boom"); });
    client.Get({.url = "ftp://127.0.0.1/y"}, [&](const HttpResponse&) { ++later; });
    // The exception reaches the caller of Poll, but only after the other waiting callback has run:
    // there is no second Poll before later is checked.
    EXPECT_THROW(client.Poll(), std::runtime_error);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(client.pending(), 0u);
}

// A request that must be refused, with a fragment of the expected error text. The name also
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct InvalidCase {
    const char* name;
    HttpRequest request;
    const char* words;
    friend void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
};

// Uses no server, since these requests must fail before anything is sent.
class HttpInvalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(HttpInvalid, RefusedBeforeSendingAndReportedInPoll) {
    HttpClient client;
    std::optional<HttpResponse> result;
    client.Get(GetParam().request, [&](const HttpResponse& r) { result = r; });
    EXPECT_FALSE(result.has_value());  // never before Get returns
    client.Poll();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->error, HttpError::InvalidRequest);
    EXPECT_EQ(result->status, 0);
    EXPECT_NE(result->errorText.find(GetParam().words), std::string::npos) << result->errorText;
}

// In the HeaderInjection row, the CR LF inside the value would end that header line and begin a
// second header, so the whole request is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpInvalid,
    ::testing::Values(
        InvalidCase{"Empty", {.url = ""}, "empty URL"},
        InvalidCase{"FileScheme", {.url = "file:///etc/passwd"}, "only http"},
        InvalidCase{"FtpScheme", {.url = "ftp://127.0.0.1/"}, "only http"},
        InvalidCase{"SpaceInUrl", {.url = "http://127.0.0.1/a b"}, "space"},
        InvalidCase{"HeaderInjection",
                    {.url = "http://127.0.0.1/", .headers = {{"X-A", "1\r\nX-Injected: 2"}}},
                    "line break"},
        InvalidCase{"BadHeaderName", {.url = "http://127.0.0.1/", .headers = {{"Bad Name", "1"}}}, "header name"},
        InvalidCase{"NegativeRedirects", {.url = "http://127.0.0.1/", .maxRedirects = -1}, "redirect"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, OversizedBodyIsRefused) {
    // The body is 200 * 1024 = 204800 bytes against a limit of 65536, and the error text is
    // expected to name the limit.
    const HttpResponse r = Fetch({.url = server.Url("/big"), .maxBodyBytes = 64 * 1024});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, HttpError::BodyTooLarge);
    EXPECT_NE(r.errorText.find("65536"), std::string::npos) << r.errorText;
}

TEST_F(HttpClientTest, ConnectionRefusedIsAConnectError) {
    // A port that was just free: nothing listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the kernel choose a free one; getsockname then reads it back.
    // The socket never listens, and closing it frees the port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    const HttpResponse r = Fetch({.url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"});
    EXPECT_EQ(r.error, HttpError::Connect) << r.errorText;
    EXPECT_FALSE(r.ok());
}

TEST_F(HttpClientTest, HttpsToAPlainServerFailsInsteadOfFallingBack) {
    const HttpResponse r = Fetch({.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/echo",
                                  .timeout = std::chrono::milliseconds(2000)});
    EXPECT_FALSE(r.ok());
    // The server answers in plain text, so the handshake fails; an http retry would have succeeded
    // and hidden the difference.
    EXPECT_EQ(r.error, HttpError::Tls) << r.errorText;
}

// https on loopback: a server with a certificate made for the test, which
// the requests trust through caFile (verification stays on), beside the
// plain server of the fixture.
class HttpsTest : public HttpClientTest {
protected:
    // Declared before the server that takes it, since members are initialised in declaration
    // order.
    std::shared_ptr<test::TlsIdentity> identity = std::make_shared<test::TlsIdentity>();
    LoopbackHttpServer secure{[this](const ServerRequest& r) { return SecureRoute(r); }, identity};
    // Sends /up on to the https server.
    LoopbackHttpServer plainUp{[this](const ServerRequest& r) -> ServerReply {
        // The address is built when a request arrives, not when the lambda is made, so the port of
        // the running server is used.
        if (r.target == "/up") return {302, {{"Location", secure.Url("/hop/0")}}, "moved", 0};
        return {404, {}, "not here", 0};
    }};

    ServerReply SecureRoute(const ServerRequest& r) {
        if (r.target == "/to-secure") return {302, {{"Location", secure.Url("/hop/0")}}, "moved", 0};
        // To the plain server, with a token in the query as sign-in links carry.
        if (r.target == "/to-plain") return {302, {{"Location", server.Url("/hop/0?token=s3cret")}}, "moved", 0};
        return Route(r);
    }
    HttpResponse FetchTrusting(std::string url, int maxRedirects) {
        // The certificate is passed per request; a Fetch without caFile does not trust this
        // server.
        return Fetch({.url = std::move(url), .maxRedirects = maxRedirects, .caFile = identity->certFile()});
    }
};

TEST_F(HttpsTest, RedirectsWithinHttpsAndFromHttpUpAreFollowed) {
    HttpResponse r = FetchTrusting(secure.Url("/to-secure"), 2);
    EXPECT_TRUE(r.ok()) << r.errorText;
    EXPECT_EQ(r.body, "arrived");
    EXPECT_EQ(r.effectiveUrl, secure.Url("/hop/0"));
    // Going from http up to https is allowed, unlike the opposite direction.
    r = FetchTrusting(plainUp.Url("/up"), 2);
    EXPECT_TRUE(r.ok()) << r.errorText;
    EXPECT_EQ(r.effectiveUrl, secure.Url("/hop/0"));
}

// A request that starts on https is never carried on in the clear: the
// redirect is refused before anything reaches the plain server, and the
// error names the target without its query.
TEST_F(HttpsTest, RedirectFromHttpsToHttpIsRefused) {
    // The limit of 3 leaves room for this single redirect, so the refusal can come only from the
    // change of scheme.
    const HttpResponse r = FetchTrusting(secure.Url("/to-plain"), 3);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, HttpError::InsecureRedirect) << r.errorText;
    EXPECT_NE(r.errorText.find("redirect from https to " + server.Url("/hop/0?...") + " refused"), std::string::npos)
        << r.errorText;
    EXPECT_EQ(r.errorText.find("s3cret"), std::string::npos) << r.errorText;
    // The streamed text is evaluated only when the check fails, and then the list is not empty, so
    // front() is valid.
    EXPECT_TRUE(server.requests().empty()) << "the plain server was reached: " << server.requests().front().target;
    ASSERT_EQ(secure.requests().size(), 1u);
    EXPECT_EQ(secure.requests().front().target, "/to-plain");
}

TEST_F(HttpsTest, UntrustedCertificateIsATlsError) {
    const HttpResponse r = Fetch({.url = secure.Url("/hop/0"), .timeout = std::chrono::milliseconds(3000)});
    EXPECT_EQ(r.error, HttpError::Tls) << r.errorText;
    // The handshake fails before the request is sent, so the server has no request to record.
    EXPECT_TRUE(secure.requests().empty());
}

TEST(UrlForLog, HidesUserInformationQueryAndFragment) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://example.com/a/b", "https://example.com/a/b"},
        {"https://example.com/a?token=s3cret&x=1", "https://example.com/a?..."},
        {"https://example.com/a#access_token=s3cret", "https://example.com/a?..."},
        {"https://user:pw@example.com/a", "https://example.com/a"},
        {"https://user:pw@example.com?k=v", "https://example.com?..."},
        {"https://example.com/" + std::string(300, 'p'), "https://example.com/" + std::string(180, 'p') + "..."},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(UrlForLog(url), shown) << url;
}

TEST_F(HttpClientTest, EscapedQuerySurvivesTheTrip) {
    // The & and = inside the value must be escaped, or the server would see extra parameters. Each
    // of the two Chinese characters becomes three escaped UTF-8 bytes.
    const std::string query = BuildQuery({{"appId", "a&b=c"}, {"version", "1.0 测试"}});
    const HttpResponse r = Fetch({.url = server.Url("/echo?" + query)});
    ASSERT_TRUE(r.ok()) << r.errorText;
    EXPECT_NE(r.body.find("target=/echo?appId=a%26b%3Dc&version=1.0%20%E6%B5%8B%E8%AF%95\n"), std::string::npos)
        << r.body;
}

TEST_F(HttpClientTest, ErrorTextsHideQueryAndUserInformation) {
    const HttpResponse r = Fetch({.url = "http://user:pw@127.0.0.1:" + std::to_string(server.port()) +
                                         "/slow?token=s3cret#frag",
                                  .timeout = std::chrono::milliseconds(50)});
    EXPECT_EQ(r.error, HttpError::Timeout);
    // The port and path stay readable so the failing request can still be recognised.
    EXPECT_NE(r.errorText.find("GET http://127.0.0.1:" + std::to_string(server.port()) + "/slow?..."),
              std::string::npos)
        << r.errorText;
    EXPECT_EQ(r.errorText.find("s3cret"), std::string::npos) << r.errorText;
    EXPECT_EQ(r.errorText.find("pw"), std::string::npos) << r.errorText;
}

TEST_F(HttpClientTest, BlockingHelperForTools) {
    // A static call that returns the response directly, so the fixture's client and its polling
    // are not involved.
    const HttpResponse r = HttpClient::GetBlocking({.url = server.Url("/hop/0")});
    EXPECT_TRUE(r.ok()) << r.errorText;
    EXPECT_EQ(r.body, "arrived");
}

TEST_F(HttpClientTest, DestroyingWithPendingRequestsCallsNothing) {
    int calls = 0;
    {
        HttpClient local;
        local.Get({.url = server.Url("/slow")}, [&](const HttpResponse&) { ++calls; });
        // Leaves one request under way, while the next one is only queued, so the destructor meets
        // both states. The counter is declared outside the block and outlives the client.
        local.Poll();
        local.Get({.url = "ftp://x/"}, [&](const HttpResponse&) { ++calls; });  // queued for the next Poll
    }
    EXPECT_EQ(calls, 0);
}

// Letters, digits and - . _ ~ pass unchanged; other bytes become % and two upper-case hex digits.
// The row with the zero byte gives its length explicitly, because a plain C string would end
// there.
TEST(UrlEscape, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a&b=c?d#e/f+g%", "a%26b%3Dc%3Fd%23e%2Ff%2Bg%25"},
        {"中", "%E4%B8%AD"},
        {std::string("\0\n", 2), "%00%0A"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(UrlEscape(in), out) << in;
    EXPECT_EQ(BuildQuery({}), "");
    // Keys are escaped like values, and an empty value keeps its equals sign.
    EXPECT_EQ(BuildQuery({{"k", "v"}, {"a b", ""}}), "k=v&a%20b=");
}

}  // namespace
}  // namespace engine
