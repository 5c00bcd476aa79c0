// The phone transport over the application layer's connections: what it asks the layer for each
// hop (method, header dictionary, URL, body, whole-second timeout, certificate flag), the events
// the connection reports through the transport's table and what the request makes of them, the
// completion reported once per hop (finished, a redirect's response, an abort, a passed timeout),
// and the connection cancelled when the request finalises and destroyed when it cleans up.
// Without a background queue the steps run in the send and the web-request update, so every event
// is fired here on the test's own thread.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Modules/DurezWebRequest/Public/TransportiPhone.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/Jobs/BackgroundWorker.h"

namespace
{
// Declared ahead because the two classes need each other: a connection refers to its layer, and
// the layer creates the connections.
class EventLayer;

// A connection that does no work: it notes each call in its layer and fires no event by itself, so
// a test decides when and in which order events arrive.
class FakeConnection final : public WebConnection
{
public:
    explicit FakeConnection(EventLayer& layer);
    ~FakeConnection() override;
    void Start(const void* bytes, uint64_t length, int unused, int64_t timeoutSeconds,
               bool wantCertificateCallback) override;
    void Cancel() override;

private:
    // Not owned; the layer has to outlive every connection it made, since the destructor still
    // writes to it.
    EventLayer& m_Layer;
};

// Records what the transport asks for and fires the connection's events through its table.
class EventLayer final : public WebRequestTransport
{
public:
    void Begin(DurezWebRequest& request) override
    {
        (void)request;
        // Reaching this means that the transport bypassed the connection path these tests are
        // about.
        ADD_FAILURE() << "the transport makes its connections through CreateConnection";
    }
    // Remembers the table and user pointer of the newest hop, so after a redirect the helpers
    // below fire at the second connection's receiver. The caller owns the returned connection;
    // `live` shows whether it was destroyed.
    WebConnection* CreateConnection(const WebConnectionEvents& table, void* user, DurezWebRequest& request,
                                    const char* methodText, const NSDictionary& dictionary,
                                    const char* address) override
    {
        (void)request;
        // Only the address is kept, so the table must outlast this call; the first test checks
        // that it is the transport's own static one.
        events = &table;
        userData = user;
        method = methodText;
        headers = dictionary;
        url = address;
        log.push_back("create " + url);
        return new FakeConnection(*this);
    }

    // This and the following helpers go straight through the stored table on the calling thread,
    // so they may be used only after a hop has called CreateConnection.
    void Status(int32_t code) { events->status(userData, code); }
    void Header(const char* name, const char* value) { events->responseHeader(userData, name, value); }
    void Response(uint64_t expected) { events->responseReceived(userData, expected); }
    void Data(const std::string& bytes)
    {
        events->dataReceived(userData, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
    }
    void Failed(int32_t platformCode) { events->failed(userData, platformCode); }
    void HostFailed(TransportErrorCode code) { events->hostFailed(userData, code); }
    void Finished() { events->finished(userData); }

    const WebConnectionEvents* events = nullptr;
    void* userData = nullptr;
    std::string method;
    std::string url;
    NSDictionary headers;
    // Tells a null body pointer from an empty body, which `body` alone cannot do.
    bool bodyGiven = false;
    std::string body;
    // Kept apart from `body`, because a streamed upload announces its length while passing no
    // bytes.
    uint64_t length = 0;
    // Starts at a value that no test expects, so a missing Start cannot pass for "no timeout",
    // which is 0.
    int64_t timeoutSeconds = -5;
    bool wantCertificate = false;
    int cancels = 0;
    // Connections created minus connections destroyed; 0 means that none leaked.
    int live = 0;
    // Holds creations, starts and destructions in order. Cancels are only counted, so they do not
    // appear here.
    std::vector<std::string> log;
};

FakeConnection::FakeConnection(EventLayer& layer) : m_Layer(layer)
{
    ++m_Layer.live;
}

FakeConnection::~FakeConnection()
{
    --m_Layer.live;
    m_Layer.log.push_back("destroy");
}

void FakeConnection::Start(const void* bytes, uint64_t length, int unused, int64_t timeoutSeconds,
                           bool wantCertificateCallback)
{
    EXPECT_EQ(unused, 0);
    m_Layer.bodyGiven = bytes != nullptr;
    // Built from pointer and length, so zero bytes inside a body are kept.
    m_Layer.body = bytes != nullptr ? std::string(static_cast<const char*>(bytes), length) : "";
    m_Layer.length = length;
    m_Layer.timeoutSeconds = timeoutSeconds;
    m_Layer.wantCertificate = wantCertificateCallback;
    m_Layer.log.push_back("start");
}

void FakeConnection::Cancel()
{
    // No event follows a cancel here, so a hop that ends after one was ended by the transport
    // itself.
    ++m_Layer.cancels;
}

class WebRequestConnectionEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a queue the steps would run on another thread, and the checks made right after a
        // send or an event would race with them.
        ASSERT_EQ(GetBackgroundJobQueue(), nullptr);
        DurezWebRequestManagerInitialize();
    }
    void TearDown() override
    {
        // Null when the test released the request itself or none was made. The release comes
        // before the manager shuts down.
        if (request != nullptr)
            request->Release();
        DurezWebRequestManagerShutdown();
    }
    // Sends a request to `url`; the first hop's connection is made and started in the send.
    void Send(const std::string& url, WebRequestMethod method = WebRequestMethod::kGet,
              const std::function<void(DurezWebRequest&)>& configure = {})
    {
        // Holds the test's reference until TearDown or the test releases it. `configure` runs
        // before the send because the hop's method, headers, body and timeout are taken during it.
        request = DurezWebRequest::Create(url, method);
        if (configure)
            configure(*request);
        ASSERT_TRUE(request->Send());
        ASSERT_NE(layer.events, nullptr) << "the hop began in the send";
    }
    std::string Body() const
    {
        const std::vector<uint8_t> bytes = request->GetDownloadData();
        return std::string(bytes.begin(), bytes.end());
    }
    EventLayer layer;
    // Declared after `layer`, so it is destroyed first and the layer is still there while it is
    // installed.
    ScopedWebTransport installed{layer};
    DurezWebRequest* request = nullptr;
};

TEST_F(WebRequestConnectionEventsTest, TheTransportMakesAndStartsTheConnectionAndHearsItsEvents)
{
    int certificateCalls = 0;
    Send("https://saves.example/up", WebRequestMethod::kPost,
         [&](DurezWebRequest& r)
         {
             r.SetUploadData({'p', 'a', 'y', 'l', 'o', 'a', 'd'}, "text/plain");
             r.SetRequestHeader("X-One", "1");
             r.SetTimeoutSeconds(1.5);
             r.SetCertificateHandler([&](const uint8_t*, size_t) { return ++certificateCalls, true; });
         });
    EXPECT_EQ(layer.events, &TransportiPhone::Events());
    EXPECT_EQ(layer.userData, request->GetTransport()) << "the connection reports to the transport";
    EXPECT_EQ(layer.method, "POST");
    EXPECT_EQ(layer.url, "https://saves.example/up");
    // The whole dictionary is compared, so an extra header fails the test just as a missing one
    // does.
    const NSDictionary expected = {
        {"X-One", "1"}, {"X-Durez-Version", kWebRequestEngineVersion}, {"Content-Type", "text/plain"}};
    EXPECT_EQ(layer.headers, expected);
    EXPECT_TRUE(layer.bodyGiven);
    EXPECT_EQ(layer.body, "payload");
    EXPECT_EQ(layer.timeoutSeconds, 2) << "whole seconds, a part second rounded up";
    EXPECT_TRUE(layer.wantCertificate);

    const uint8_t notDer[] = {0x01, 0x02, 0x03};
    // The event's answer is the verdict on the certificate: bytes that do not parse are refused
    // even though the handler would accept anything.
    EXPECT_FALSE(layer.events->certificate(layer.userData, notDer, sizeof notDer));
    EXPECT_EQ(certificateCalls, 0) << "bytes that are no certificate never reach the handler";

    layer.Status(200);
    layer.Header("X-Answer", "yes");
    layer.Response(5);
    layer.Data("hello");
    auto* transport = static_cast<TransportiPhone*>(request->GetTransport());
    // Data alone does not end the hop: the transport waits until the finished event, and only then
    // does the request count its transport as finished.
    EXPECT_TRUE(transport->IsWaitingForCompletion());
    EXPECT_FALSE(request->IsTransportFinished());
    layer.Finished();
    EXPECT_FALSE(transport->IsWaitingForCompletion());
    EXPECT_TRUE(request->IsTransportFinished());
    // Late events on a finished hop: had they been taken, the body would read "hello and more".
    layer.Data(" and more");
    layer.Finished();

    // The finished event only marks the hop; the request becomes done in this update, which also
    // cancels and destroys the connection.
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetState(), WebRequestState::kDone);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(Body(), "hello") << "nothing after the finished event";
    std::string value;
    EXPECT_TRUE(request->GetResponseHeader("x-answer", value));
    EXPECT_EQ(value, "yes");
    EXPECT_EQ(layer.cancels, 1) << "cancelled when the request finalised";
    EXPECT_EQ(layer.live, 0) << "destroyed in the clean-up";
}

TEST_F(WebRequestConnectionEventsTest, AStreamedBodyIsPulledInPiecesThroughTheTable)
{
    Send("http://saves.example/chunked", WebRequestMethod::kPut,
         [](DurezWebRequest& r)
         {
             r.SetUploadData({'a', 'b', 'c', 'd', 'e', 'f', 'g'}, "");
             EXPECT_EQ(r.SetChunkedTransfer(true), WebErrorCode::kOk);
         });
    EXPECT_EQ(layer.method, "PUT");
    EXPECT_FALSE(layer.bodyGiven) << "a chunked body is not made whole";
    EXPECT_EQ(layer.length, 7u);
    EXPECT_EQ(layer.timeoutSeconds, 0) << "no timeout";
    EXPECT_FALSE(layer.wantCertificate);
    std::string pulled;
    // Bounded so that a source which never runs dry fails the comparison below instead of hanging.
    // Pieces of up to 4 bytes need two pulls for the 7, and one more that answers null.
    for (int piece = 0; piece < 10; ++piece)
    {
        // A value the transport would not give, so the check for 0 proves that the call wrote it.
        size_t available = 99;
        const uint8_t* bytes = layer.events->bodyChunkRequest(layer.userData, 4, available);
        if (bytes == nullptr)
        {
            EXPECT_EQ(available, 0u);
            break;
        }
        ASSERT_LE(available, 4u);
        pulled.append(reinterpret_cast<const char*>(bytes), available);
        // Reported only after the bytes were copied, so the copy does not depend on the pointer
        // staying valid. These reports add up to the uploaded byte count checked below.
        layer.events->bodyChunkSent(layer.userData, available);
    }
    EXPECT_EQ(pulled, "abcdefg");
    EXPECT_EQ(request->GetUploadedBytes(), 7u);
    layer.events->bodySent(layer.userData, 7, 7);
    EXPECT_FLOAT_EQ(request->GetUploadProgress(), 1.0f);
    layer.Status(204);
    layer.Response(0);
    layer.Finished();
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetState(), WebRequestState::kDone);
}

TEST_F(WebRequestConnectionEventsTest, HowAHopEndsDecidesTheRequestsCode)
{
    // One way for a hop to end: the events to fire, then the error, state and body the request
    // must show after the update.
    struct Row
    {
        const char* name;
        std::function<void(EventLayer&)> events;
        WebErrorCode error;
        WebRequestState state;
        std::string body;
    };
    // The failing rows fire the finished event too, which must not replace the error already set.
    // The last row has no transport failure: the 404 status alone makes the error, and the body is
    // still kept.
    const Row rows[] = {
        {"no connection", [](EventLayer& l) { l.Failed(-1009), l.Finished(); },
         WebErrorCode::kNoInternetConnection, WebRequestState::kNetworkError, ""},
        {"cancelled", [](EventLayer& l) { l.Failed(-999), l.Finished(); }, WebErrorCode::kAborted,
         WebRequestState::kNetworkError, ""},
        {"unlisted code", [](EventLayer& l) { l.Failed(-4242), l.Finished(); }, WebErrorCode::kUnknown,
         WebRequestState::kNetworkError, ""},
        {"host read failure",
         [](EventLayer& l) { l.HostFailed(TransportErrorCode::kReadFailure), l.Finished(); },
         WebErrorCode::kFailedToReceiveData, WebRequestState::kNetworkError, ""},
        {"not found, body kept",
         [](EventLayer& l)
         {
             l.Status(404);
             l.Response(7);
             l.Data("missing");
             l.Finished();
         },
         WebErrorCode::kGenericHttpError, WebRequestState::kHttpError, "missing"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Clears the records in place, so the installed transport keeps the same address. This
        // relies on the previous row having destroyed its connection, which would otherwise count
        // down in the fresh record.
        layer = EventLayer();
        Send("https://saves.example/row");
        row.events(layer);
        EXPECT_TRUE(request->IsTransportFinished());
        DurezWebRequestUpdate();
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(request->GetError(), row.error);
        EXPECT_EQ(request->GetState(), row.state);
        EXPECT_EQ(Body(), row.body);
        // The transport can still be asked for its error after its connection is gone.
        EXPECT_EQ(request->GetTransport()->GetTransportError(), row.error);
        EXPECT_EQ(layer.live, 0);
        request->Release();
        // Cleared so that TearDown does not release the last row's request a second time.
        request = nullptr;
    }
}

TEST_F(WebRequestConnectionEventsTest, ARedirectsResponseEndsItsHopAndItsBodyIsDropped)
{
    Send("https://saves.example/first");
    layer.Status(302);
    layer.Header("Location", "https://saves.example/second");
    layer.Response(13);
    EXPECT_TRUE(request->IsTransportFinished()) << "the redirect's response ended the hop";
    // The first hop is over, so none of these three events may count: the body would mix into the
    // final one, and the failure would turn a good redirect into a network error.
    layer.Data("redirect body");
    layer.Failed(-1009); // the first hop's connection failing while it is let go
    layer.Finished();

    DurezWebRequestUpdate();
    // This update starts the second hop instead of completing the request.
    ASSERT_FALSE(request->IsDone());
    const std::vector<std::string> order = {"create https://saves.example/first", "start", "destroy",
                                            "create https://saves.example/second", "start"};
    EXPECT_EQ(layer.log, order) << "the first hop's connection goes before the next is made";
    EXPECT_EQ(layer.method, "GET");
    // From here the helpers reach the second hop, since its creation replaced the stored table and
    // user pointer.
    layer.Status(200);
    layer.Response(5);
    layer.Data("final");
    layer.Finished();
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetState(), WebRequestState::kDone);
    EXPECT_EQ(Body(), "final");
    EXPECT_EQ(request->GetRedirectCount(), 1);
    EXPECT_EQ(layer.live, 0);
}

TEST_F(WebRequestConnectionEventsTest, AnAbortCancelsOnceAndLaterEventsAreIgnored)
{
    Send("https://saves.example/abort");
    layer.Status(200);
    request->Abort();
    // The abort cancels the connection and ends the hop at once, with no event from the
    // connection.
    EXPECT_EQ(layer.cancels, 1);
    EXPECT_TRUE(request->IsTransportFinished());
    request->GetTransport()->AbortTransport();
    EXPECT_EQ(layer.cancels, 1) << "a second abort does nothing";
    // Neither the late data nor the late failure may change the outcome: the body stays empty and
    // the error stays an abort, not a lost connection.
    layer.Response(4);
    layer.Data("late");
    layer.Failed(-1009);
    layer.Finished();
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetError(), WebErrorCode::kAborted);
    EXPECT_EQ(request->GetState(), WebRequestState::kNetworkError);
    EXPECT_EQ(Body(), "");
    EXPECT_EQ(layer.cancels, 1) << "an aborted request does not finalise";
    EXPECT_EQ(layer.live, 0);
}

TEST_F(WebRequestConnectionEventsTest, DataAfterTheTimeoutEndsTheHopWithTheTimeout)
{
    Send("https://saves.example/slow", WebRequestMethod::kGet,
         [](DurezWebRequest& r) { r.SetTimeoutSeconds(0.001); });
    // 0 would mean no timeout, so 0.001 seconds must round up to 1. The request's own limit stays
    // at the exact millisecond, which is why the short sleep below is enough to pass it.
    EXPECT_EQ(layer.timeoutSeconds, 1) << "a part second is never sent as none";
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the millisecond surely passed
    layer.Status(200);
    layer.Response(4);
    layer.Data("slow");
    // The hop ended without a finished event, and the four bytes that came too late are not kept.
    EXPECT_TRUE(request->IsTransportFinished());
    layer.Finished();
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetError(), WebErrorCode::kTimeout);
    EXPECT_EQ(Body(), "");
}

TEST(WebRequestConnectionEntriesTest, LayersWithoutConnectionsOfTheirOwnStillServeTheTransport)
{
    DurezWebRequestManagerInitialize();
    RecordingWebTransport recording;
    ScopedWebTransport installed(recording);
    // Queued before the send, so the answer is ready when the hop begins and one update completes
    // the request.
    recording.QueueBody(200, "through Begin");
    DurezWebRequest* request = DurezWebRequest::Create("https://saves.example/old", WebRequestMethod::kGet);
    ASSERT_TRUE(request->Send());
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    const std::vector<uint8_t> body = request->GetDownloadData();
    EXPECT_EQ(std::string(body.begin(), body.end()), "through Begin");
    EXPECT_EQ(recording.AbortCount(), 0) << "finalising a hop that ended is no abort";
    request->Release();

    // With this layer installed no connection is made, so the answer is null. The three calls
    // after it must accept that null and do nothing; the test passes if they return.
    EXPECT_EQ(WebConnectionCreate(nullptr, "GET", {}, "https://saves.example/"), nullptr);
    WebConnectionStart(nullptr, nullptr, 0, 0, 0, false);
    WebConnectionCancel(nullptr);
    WebConnectionDestroy(nullptr);
    DurezWebRequestManagerShutdown();
}
} // namespace
