// The web connection against a loopback server the tests start (127.0.0.1, an ephemeral port,
// bounded requests): bodies and headers both ways, a POST's length and a streamed body's chunks, a
// redirect reported by the connection and followed by the request (up to its limit), credentials
// moved out of the URL (its query kept) and answered once, a stalled server ending at the timeout,
// a cancel before the start, the default host allow-list refusing without a connection, the
// download cap, and replies no server should send (from a raw socket) ending as logged network errors.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Durez/Tests/TlsLoopbackServer.h"
#include "Classes/Durez/WWWConnection.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/LogCapture.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
void SetAllowedHosts(const char* hosts)
{
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption, std::strlen(kWebAllowedHostsBootOption), hosts,
                       hosts != nullptr ? std::strlen(hosts) : 0);
}

class WWWConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DurezWebRequestManagerInitialize();
        // The connection queue, made on the first start, stays for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        SetAllowedHosts("127.0.0.1");
    }
    void TearDown() override
    {
        DurezWebRequestManagerShutdown();
        SetAllowedHosts(nullptr);
        SetURLConnectionMaxDownloadBytes(uint64_t(64) << 20);
    }

    // Sends the request and advances web requests until it is done (at most 30 s of waiting).
    static void SendAndWait(DurezWebRequest& request)
    {
        request.Send();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!request.IsDone() && std::chrono::steady_clock::now() < deadline)
        {
            DurezWebRequestUpdate();
            if (!request.IsDone())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(request.IsDone()) << "the request never finished";
    }

    struct Made
    {
        DurezWebRequest* request;
        explicit Made(DurezWebRequest* made) : request(made) {}
        Made(Made&& other) noexcept : request(other.request) { other.request = nullptr; }
        Made(const Made&) = delete;
        Made& operator=(const Made&) = delete;
        ~Made()
        {
            if (request != nullptr)
                request->Release();
        }
        DurezWebRequest* operator->() const { return request; }
    };
    static Made Request(const std::string& url, WebRequestMethod method = WebRequestMethod::kGet)
    {
        return Made{DurezWebRequest::Create(url, method)};
    }

    ScopedWebTransport installed{GetWWWConnectionTransport()};
};

std::string Body(const DurezWebRequest& request)
{
    const std::vector<uint8_t> data = request.GetDownloadData();
    return std::string(data.begin(), data.end());
}

TEST_F(WWWConnectionTest, AGetReceivesTheBodyAndHeaders)
{
    LoopbackHttpServer server([](const LoopbackHttpRequest&)
                              { return LoopbackHttpResponse{200, {{"X-Answer", "forty two"}}, "hello there"}; });
    ASSERT_TRUE(server.IsListening());
    Made request = Request(server.Url("/file.txt?a=1"));
    request->SetRequestHeader("X-Asked", "yes");
    SendAndWait(*request.request);
    EXPECT_EQ(request->GetError(), WebErrorCode::kOk) << request->GetErrorText();
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(Body(*request.request), "hello there");
    std::string value;
    ASSERT_TRUE(request->GetResponseHeader("x-answer", value));
    EXPECT_EQ(value, "forty two");
    ASSERT_EQ(server.Requests().size(), 1u);
    const LoopbackHttpRequest seen = server.Requests()[0];
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/file.txt?a=1");
    EXPECT_EQ(seen.Header("X-Asked"), "yes");
}

// A body in memory goes with its length; one the engine produces goes chunked, 1,024 bytes at a time,
// and reports its upload progress.
TEST_F(WWWConnectionTest, BodiesGoWithTheirLengthOrChunked)
{
    LoopbackHttpServer server([](const LoopbackHttpRequest& seen) { return LoopbackHttpResponse{200, {}, seen.body}; });
    std::string payload;
    for (int i = 0; i < 3000; ++i)
        payload += static_cast<char>('a' + i % 26);
    for (bool chunked : {false, true})
    {
        SCOPED_TRACE(chunked);
        Made request = Request(server.Url("/upload"), WebRequestMethod::kPost);
        request->SetUploadData(std::vector<uint8_t>(payload.begin(), payload.end()), "application/octet-stream");
        request->SetChunkedTransfer(chunked);
        SendAndWait(*request.request);
        EXPECT_EQ(request->GetError(), WebErrorCode::kOk) << request->GetErrorText();
        EXPECT_EQ(Body(*request.request), payload);
        EXPECT_EQ(request->GetUploadProgress(), 1.0f);
    }
    const std::vector<LoopbackHttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Header("Content-Length"), "3000");
    EXPECT_FALSE(seen[0].chunked);
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/octet-stream");
    EXPECT_TRUE(seen[1].chunked);
    EXPECT_EQ(seen[1].Header("Content-Length"), "");
    EXPECT_EQ(seen[1].body, payload);
}

// The connection reports a redirect without following it (the Location made absolute), and the
// request follows it: one exchange per hop, the hop's own body never delivered.
TEST_F(WWWConnectionTest, ARedirectIsReportedByTheConnectionAndFollowedByTheRequest)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest& seen)
        {
            if (seen.target == "/start")
                return LoopbackHttpResponse{302, {{"Location", "/elsewhere"}}, "moved"};
            return LoopbackHttpResponse{200, {{"X-Hop", "last"}}, "arrived"};
        });
    Made request = Request(server.Url("/start"));
    SendAndWait(*request.request);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(request->GetError(), WebErrorCode::kOk) << request->GetErrorText();
    EXPECT_EQ(Body(*request.request), "arrived") << "the redirect's own body is not delivered";
    EXPECT_EQ(request->GetRedirectCount(), 1);
    EXPECT_EQ(request->GetUrl(), server.Url("/elsewhere")) << "the relative Location made absolute";
    std::string hop;
    ASSERT_TRUE(request->GetResponseHeader("X-Hop", hop));
    EXPECT_EQ(hop, "last");
    const std::vector<LoopbackHttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/start");
    EXPECT_EQ(seen[1].target, "/elsewhere");
    EXPECT_EQ(server.Connections(), 2);
}

// Over the wire: a POST answered by 303 goes on as a GET without its body, one answered by 307
// repeats the POST with the body, and an absolute Location is followed as it is.
TEST_F(WWWConnectionTest, ARedirectedPostChangesItsMethodAndBodyByTheStatus)
{
    for (const int status : {303, 307})
    {
        SCOPED_TRACE(status);
        LoopbackHttpServer target([](const LoopbackHttpRequest& seen)
                                  { return LoopbackHttpResponse{200, {}, seen.method + ":" + seen.body}; });
        LoopbackHttpServer server(
            [&](const LoopbackHttpRequest&)
            { return LoopbackHttpResponse{status, {{"Location", target.Url("/landed")}}, ""}; });
        Made request = Request(server.Url("/form"), WebRequestMethod::kPost);
        request->SetUploadData({'k', '=', 'v'}, "application/x-www-form-urlencoded");
        DownloadHandlerBuffer* handler = DownloadHandlerBufferCreate();
        request->SetDownloadHandler(handler);
        handler->Release();
        SendAndWait(*request.request);
        EXPECT_EQ(request->GetError(), WebErrorCode::kOk) << request->GetErrorText();
        EXPECT_EQ(request->GetResponseCode(), 200);
        EXPECT_EQ(Body(*request.request), status == 303 ? "GET:" : "POST:k=v");
        ASSERT_EQ(target.Requests().size(), 1u);
        EXPECT_EQ(target.Requests()[0].target, "/landed");
        EXPECT_EQ(target.Requests()[0].Header("X-Durez-Version"), "2018.2.18f1");
    }
}

// A 16 MiB upload goes whole; a 64 MiB download streams through a handler that writes each piece
// to a file and keeps none, never handed more than a piece at a time.
TEST_F(WWWConnectionTest, LargeBodiesGoBothWays)
{
    const size_t upload = size_t(16) << 20;
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest& seen)
        { return LoopbackHttpResponse{200, {}, "got " + std::to_string(seen.body.size())}; });
    Made sent = Request(server.Url("/up"), WebRequestMethod::kPut);
    sent->SetUploadData(std::vector<uint8_t>(upload - 64, uint8_t('u')), "application/octet-stream");
    SendAndWait(*sent.request);
    EXPECT_EQ(sent->GetError(), WebErrorCode::kOk) << sent->GetErrorText();
    EXPECT_EQ(Body(*sent.request), "got " + std::to_string(upload - 64));

    class FileHandler final : public DownloadHandler
    {
    public:
        explicit FileHandler(std::FILE* file) : m_File(file) {}
        bool ReceiveData(const uint8_t* bytes, size_t length) override
        {
            largest = std::max(largest, length);
            AddReceivedBytes(length);
            return std::fwrite(bytes, 1, length, m_File) == length;
        }
        size_t largest = 0;

    private:
        std::FILE* m_File;
    };
    const size_t download = size_t(64) << 20;
    const std::string body(download - 1024, 'd');
    LoopbackHttpServer big([&](const LoopbackHttpRequest&) { return LoopbackHttpResponse{200, {}, body}; });
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    auto* handler = NEW_WITH_LABEL(FileHandler, kMemWebRequest)(file);
    Made fetched = Request(big.Url("/down"));
    fetched->SetDownloadHandler(handler);
    SendAndWait(*fetched.request);
    EXPECT_EQ(fetched->GetError(), WebErrorCode::kOk) << fetched->GetErrorText();
    EXPECT_EQ(handler->GetReceivedBytes(), body.size());
    EXPECT_EQ(static_cast<size_t>(std::ftell(file)), body.size());
    EXPECT_LE(handler->largest, size_t(4) << 20) << "the engine hands the body on in pieces";
    EXPECT_TRUE(fetched->GetDownloadData().empty()) << "nothing kept besides the handler";
    EXPECT_TRUE(handler->IsDone());
    handler->Release();
    std::fclose(file);
}

// A server that redirects for ever: 32 hops are followed, the 33rd redirect fails the request.
TEST_F(WWWConnectionTest, ARedirectLoopEndsAtTheLimit)
{
    LoopbackHttpServer server([](const LoopbackHttpRequest&)
                              { return LoopbackHttpResponse{301, {{"Location", "/again"}}, ""}; },
                              40);
    Made request = Request(server.Url("/again"));
    SendAndWait(*request.request);
    EXPECT_EQ(request->GetError(), WebErrorCode::kTooManyRedirects);
    EXPECT_EQ(request->GetError(), WebErrorCode::kTooManyRedirects);
    EXPECT_EQ(request->GetErrorText(), "Redirect limit exceeded");
    EXPECT_EQ(server.Requests().size(), 33u) << "the first request and 32 redirects";
}

TEST_F(WWWConnectionTest, CredentialsLeaveTheUrlKeepingItsQuery)
{
    DurezWWWConnectionDelegate* delegate =
        CreateWebConnection("http://ann:s%40cret@127.0.0.1:8080/path/file?x=1&y=2#part", "GET", {}, nullptr);
    EXPECT_EQ(delegate->url, "http://127.0.0.1:8080/path/file?x=1&y=2#part");
    EXPECT_EQ(delegate->user, "ann");
    EXPECT_EQ(delegate->password, "s@cret");
    EXPECT_EQ(delegate->request.url, delegate->url);
    DestroyWebConnection(delegate);
}

// The first 401 is answered with the URL's credentials; a second one is not, and the request fails.
TEST_F(WWWConnectionTest, AChallengeIsAnsweredOnce)
{
    struct Case
    {
        const char* name;
        bool acceptCredentials;
        WebErrorCode error;
        size_t requests;
    } cases[] = {
        {"accepted", true, WebErrorCode::kOk, 2},
        {"refused again", false, WebErrorCode::kLoginFailed, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(
            [&](const LoopbackHttpRequest& seen)
            {
                // "ann:s@cret" in base64.
                if (c.acceptCredentials && seen.Header("Authorization") == "Basic YW5uOnNAY3JldA==")
                    return LoopbackHttpResponse{200, {}, "welcome"};
                return LoopbackHttpResponse{401, {{"WWW-Authenticate", "Basic realm=\"saves\""}}, "no"};
            });
        const std::string url = "http://ann:s%40cret@127.0.0.1:" + std::to_string(server.Port()) + "/private?k=v";
        Made request = Request(url);
        SendAndWait(*request.request);
        EXPECT_EQ(request->GetError(), c.error) << request->GetErrorText();
        const std::vector<LoopbackHttpRequest> seen = server.Requests();
        ASSERT_EQ(seen.size(), c.requests);
        EXPECT_EQ(seen[0].Header("Authorization"), "");
        EXPECT_EQ(seen[0].target, "/private?k=v");
        EXPECT_EQ(seen[1].Header("Authorization"), "Basic YW5uOnNAY3JldA==");
        if (c.acceptCredentials)
        {
            EXPECT_EQ(Body(*request.request), "welcome");
        }
    }
}

TEST_F(WWWConnectionTest, AStalledServerEndsAtTheTimeout)
{
    LoopbackHttpServer server([](const LoopbackHttpRequest&)
                              { return LoopbackHttpResponse{200, {{"Content-Length", "10"}}, "late", 20000}; });
    Made request = Request(server.Url("/slow"));
    request->SetTimeoutSeconds(1);
    SendAndWait(*request.request);
    EXPECT_EQ(request->GetError(), WebErrorCode::kTimeout) << request->GetErrorText();
    server.Stop();
}

// Nothing opens a socket for a host off the list (empty by default), nor for a connection cancelled
// before its start.
TEST_F(WWWConnectionTest, NothingConnectsOffTheAllowList)
{
    LoopbackHttpServer server([](const LoopbackHttpRequest&) { return LoopbackHttpResponse{}; });
    for (const char* hosts : {static_cast<const char*>(nullptr), "", "localhost, 10.0.0.1", "127.0.0.10"})
    {
        SCOPED_TRACE(hosts == nullptr ? "(unset)" : hosts);
        SetAllowedHosts(hosts);
        LogCapture log;
        Made request = Request(server.Url("/"));
        SendAndWait(*request.request);
        EXPECT_EQ(request->GetError(), WebErrorCode::kCannotConnectToHost);
        EXPECT_EQ(log.Count("is not on the web-allowed-hosts list"), 1u);
    }
    SetAllowedHosts("example.org,127.0.0.1");
    DurezWWWConnectionDelegate* delegate = CreateWebConnection(server.Url("/").c_str(), "GET", {}, nullptr);
    CancelWebConnection(delegate);
    StartWebConnection(delegate, nullptr, 0, 0, 5, false);
    DestroyWebConnection(delegate);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(URLConnectionHostAllowed(server.Url("/")));
    EXPECT_TRUE(URLConnectionHostAllowed("https://EXAMPLE.org/x"));
    EXPECT_FALSE(URLConnectionHostAllowed("https://example.org.evil.test/x"));
}

TEST_F(WWWConnectionTest, ADownloadPastTheCapFails)
{
    LoopbackHttpServer server([](const LoopbackHttpRequest&) { return LoopbackHttpResponse{200, {}, std::string(5000, 'x')}; });
    SetURLConnectionMaxDownloadBytes(1000);
    Made request = Request(server.Url("/big"));
    SendAndWait(*request.request);
    EXPECT_EQ(request->GetError(), WebErrorCode::kWriteError);
    EXPECT_LE(request->GetDownloadedBytes(), 1000u);
}
} // namespace

namespace
{
// The application layer's asynchronous request: one exchange, its response, data and error handed
// to the completion on the queue's thread; a host off the list refused without a connection.
TEST_F(WWWConnectionTest, AnAsynchronousRequestCompletesOnTheQueue)
{
    LoopbackHttpServer server([](const LoopbackHttpRequest& seen)
                              { return LoopbackHttpResponse{201, {{"X-Seen", seen.method}}, "made " + seen.body}; });
    struct Outcome
    {
        std::mutex mutex;
        std::condition_variable done;
        bool called = false;
        URLResponse response;
        std::thread::id thread;
    };
    for (bool allowed : {true, false})
    {
        SCOPED_TRACE(allowed);
        SetAllowedHosts(allowed ? "127.0.0.1" : "");
        auto outcome = std::make_shared<Outcome>();
        URLRequest request;
        request.url = server.Url("/things");
        request.method = "POST";
        request.body = {'a', 'b'};
        CustomSendAsynchronousRequest(request,
                                      [outcome](const URLResponse& response)
                                      {
                                          std::lock_guard<std::mutex> lock(outcome->mutex);
                                          outcome->response = response;
                                          outcome->thread = std::this_thread::get_id();
                                          outcome->called = true;
                                          outcome->done.notify_all();
                                      });
        std::unique_lock<std::mutex> lock(outcome->mutex);
        ASSERT_TRUE(outcome->done.wait_for(lock, std::chrono::seconds(30), [&] { return outcome->called; }));
        if (allowed)
        {
            EXPECT_FALSE(outcome->response.failed);
            EXPECT_EQ(outcome->response.status, 201);
            EXPECT_EQ(std::string(outcome->response.data.begin(), outcome->response.data.end()), "made ab");
            EXPECT_NE(outcome->thread, std::this_thread::get_id());
        }
        else
        {
            EXPECT_TRUE(outcome->response.failed);
            EXPECT_EQ(outcome->response.error, URLConnectionError::kCannotConnect);
        }
    }
    EXPECT_EQ(server.Connections(), 1);
}
} // namespace

namespace
{
// A certificate no system root vouches for: refused without a certificate handler; with one, its
// leaf's DER bytes go to the handler, whose answer decides.
TEST_F(WWWConnectionTest, AnUntrustedCertificateGoesToTheHandler)
{
    TlsLoopbackServer server;
    ASSERT_TRUE(server.IsListening());
    struct Case
    {
        const char* name;
        bool handler;
        bool verdict;
        WebErrorCode error;
    } cases[] = {
        {"no handler", false, false, WebErrorCode::kSslCannotConnect},
        {"accepted", true, true, WebErrorCode::kOk},
        {"refused", true, false, WebErrorCode::kSslCannotConnect},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        std::vector<uint8_t> seen;
        int asked = 0;
        Made request = Request(server.Url("/vault"));
        if (c.handler)
            request->SetCertificateHandler(
                [&](const uint8_t* der, size_t length)
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    seen.assign(der, der + length);
                    ++asked;
                    return c.verdict;
                });
        SendAndWait(*request.request);
        EXPECT_EQ(request->GetError(), c.error) << request->GetErrorText();
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(asked, c.handler ? 1 : 0);
        if (c.handler)
        {
            EXPECT_EQ(seen, server.CertificateDer());
        }
        if (c.error == WebErrorCode::kOk)
        {
            EXPECT_EQ(Body(*request.request), "secure");
        }
    }
    EXPECT_EQ(server.Answered(), 1);
}

// Only a certificate that parses reaches the handler: bytes merely shaped like DER are refused first.
// Under the connection tests' set-up: the manager started and shut down around the test, and the
// engine's own allocations left out of its memory check as for every web request test here (the
// process-wide connection queue and its worker live apart from any one test).
class WebRequestCertificateTest : public WWWConnectionTest
{
};

TEST_F(WebRequestCertificateTest, OnlyParsedCertificatesReachTheHandler)
{
    TlsLoopbackServer server(1);
    ASSERT_FALSE(server.CertificateDer().empty());
    DurezWebRequest* request = DurezWebRequest::Create("https://127.0.0.1/", WebRequestMethod::kGet);
    int asked = 0;
    EXPECT_FALSE(TransportValidateCertificate(request, server.CertificateDer().data(), server.CertificateDer().size()))
        << "no handler: refused";
    request->SetCertificateHandler([&](const uint8_t*, size_t) { return ++asked > 0; });
    std::vector<uint8_t> truncated = server.CertificateDer();
    truncated.pop_back();
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {server.CertificateDer(), true},
        {{0x30, 0x01, 0x00}, false}, // a sequence, but no certificate
        {{0x30, 0x81, 0x01, 0x00}, false},
        {{0x30, 0x02, 0x00}, false},          // shorter than its length
        {{0x31, 0x01, 0x00}, false},          // not a sequence
        {{0x30, 0x85, 1, 2, 3, 4, 5}, false}, // a length of five bytes
        {truncated, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransportValidateCertificate(request, c.bytes.data(), c.bytes.size()), c.accepted) << c.bytes.size();
    EXPECT_EQ(asked, 1);
    request->Release();
}
} // namespace

namespace
{
// Many requests at once over several servers: every one finishes with its own body, waited for
// with WaitForFinish (no polling), and a request never sent does not finish.
TEST_F(WWWConnectionTest, ManyRequestsAtOnceEachGetTheirOwnBody)
{
    constexpr int kServers = 4;
    constexpr int kPerServer = 6;
    std::vector<std::unique_ptr<LoopbackHttpServer>> servers;
    for (int i = 0; i < kServers; ++i)
        servers.push_back(std::make_unique<LoopbackHttpServer>(
            [](const LoopbackHttpRequest& seen) { return LoopbackHttpResponse{200, {}, "body of " + seen.target}; },
            kPerServer));
    std::vector<Made> requests;
    for (int i = 0; i < kServers * kPerServer; ++i)
    {
        requests.push_back(Request(servers[static_cast<size_t>(i % kServers)]->Url("/" + std::to_string(i))));
        requests.back()->Send();
    }
    for (Made& request : requests)
        ASSERT_TRUE(request->WaitForFinish(30.0));
    DurezWebRequestUpdate();
    for (size_t i = 0; i < requests.size(); ++i)
    {
        ASSERT_TRUE(requests[i]->IsDone());
        EXPECT_EQ(requests[i]->GetError(), WebErrorCode::kOk) << requests[i]->GetErrorText();
        EXPECT_EQ(Body(*requests[i].request), "body of /" + std::to_string(i));
    }
    Made idle = Request(servers[0]->Url("/idle"));
    EXPECT_FALSE(idle->WaitForFinish(0.01));
}
} // namespace

namespace
{
// Answers one connection on 127.0.0.1 with bytes as they are (a reply no well-behaved server would
// send), after reading the request head; every wait is bounded.
class RawReplyServer
{
public:
    explicit RawReplyServer(std::string reply) : m_Reply(std::move(reply))
    {
        m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Listener < 0 ||
            ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_Listener, 1) != 0 ||
            ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~RawReplyServer()
    {
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Listener >= 0)
            ::close(m_Listener);
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    bool IsListening() const { return m_Port != 0; }

private:
    static bool WaitFor(int fd, short events)
    {
        pollfd entry{fd, events, 0};
        return ::poll(&entry, 1, 10000) == 1;
    }
    void Serve()
    {
        if (!WaitFor(m_Listener, POLLIN))
            return;
        const int connection = ::accept(m_Listener, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 &&
               WaitFor(connection, POLLIN))
        {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            head.append(buffer, size_t(got));
        }
        size_t sent = 0;
        while (sent < m_Reply.size() && WaitFor(connection, POLLOUT))
        {
            const ssize_t put =
                ::send(connection, m_Reply.data() + sent, m_Reply.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += size_t(put);
        }
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    }

    std::string m_Reply;
    int m_Listener = -1;
    uint16_t m_Port = 0;
    std::thread m_Thread;
};
} // namespace

// Replies a server should never send end the request as a network error with a code, never as a
// success; bytes past the announced length are never delivered.
TEST_F(WWWConnectionTest, BrokenRepliesEndAsNetworkErrors)
{
    SetAllowedHosts("127.0.0.1");
    struct Case
    {
        const char* name;
        std::string reply;
    };
    const Case broken[] = {
        {"status not a number", "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n"},
        {"no status line", "hello\r\n\r\n"},
        {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"},
        {"chunked body cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"},
    };
    for (const Case& c : broken)
    {
        SCOPED_TRACE(c.name);
        RawReplyServer server(c.reply);
        ASSERT_TRUE(server.IsListening());
        Made request = Request(server.Url("/broken"));
        LogCapture capture;
        SendAndWait(*request.request);
        EXPECT_EQ(request->GetState(), WebRequestState::kNetworkError) << request->GetErrorText();
        EXPECT_NE(GetWebErrorString(request->GetError()), nullptr);
        // The server was reached: its reply could not be received, the address was not malformed.
        EXPECT_EQ(request->GetError(), WebErrorCode::kFailedToReceiveData) << request->GetErrorText();
        EXPECT_EQ(capture.Count(("Web request to '" + server.Url("/broken") + "' failed").c_str()), 1u)
            << "the log names the address";
    }

    RawReplyServer longer("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef");
    ASSERT_TRUE(longer.IsListening());
    Made request = Request(longer.Url("/longer"));
    SendAndWait(*request.request);
    EXPECT_EQ(Body(*request.request), "abc") << "nothing past the announced length";
    EXPECT_EQ(request->GetDownloadedBytes(), 3u);
}
