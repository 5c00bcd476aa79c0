// The request's own transports: which one CreateTransport makes for a URL, the local file reader's
// abort and refused-piece rules and its method rule, and the connection transport's abort, result
// code and refusal of URLs outside the web.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Modules/DurezWebRequest/Public/TransportiPhone.h"
#include "Modules/DurezWebRequest/Public/WebRequestFileTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// The piece size the file tests count in: 3 * 32768 + 100 = 98404 bytes have to arrive as four
// pieces, so the counts expected below hold only while the local reader hands over pieces of this
// size.
constexpr size_t kPiece = 32768;

class WebRequestTransportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DurezWebRequestManagerInitialize();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/webtransport-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        DurezWebRequestManagerShutdown();
        // The file goes first because rmdir removes only an empty directory. A test that wrote no
        // file makes this call fail, and the result is ignored.
        std::remove(file.c_str());
        ::rmdir(folder.c_str());
    }
    // A file of `pieces` full read pieces and `extra` bytes more.
    std::string WriteFile(size_t pieces, size_t extra)
    {
        // The path is the same on every call, so a second call within one test overwrites the
        // first file.
        file = folder + "/data.bin";
        std::ofstream out(file, std::ios::binary);
        for (size_t i = 0; i < pieces * kPiece + extra; ++i)
            out.put(static_cast<char>('a' + i % 26));
        // The folder is absolute, so the URL has three slashes and an empty host. The stream is
        // closed on return, so the caller finds the bytes written out.
        return "file://" + file;
    }
    std::string folder;
    std::string file;
    RecordingWebTransport connection;
};

// Takes pieces until `refuseAt` (0-based), of which it keeps only half; counts what it saw.
class PieceHandler final : public DownloadHandler
{
public:
    // A refuseAt of -1 matches no piece, since counting starts at 0. The request pointer is
    // borrowed, not owned, and has to stay valid while pieces arrive.
    explicit PieceHandler(int refuseAt, DurezWebRequest* abortAfterFirst = nullptr)
        : m_RefuseAt(refuseAt), m_AbortAfterFirst(abortAfterFirst)
    {
    }
    bool ReceiveData(const uint8_t* bytes, size_t length) override
    {
        (void)bytes;
        // Counted before the abort and the refusal, so a refused piece is included: refuseAt 2
        // ends with pieces at 3.
        const int piece = pieces++;
        // The abort comes from inside the delivery, while the transport is still reading. The
        // piece itself is still accepted, so with refuseAt at -1 only the abort can end the read.
        if (m_AbortAfterFirst != nullptr && piece == 0)
            m_AbortAfterFirst->Abort();
        if (piece == m_RefuseAt)
        {
            AddReceivedBytes(length / 2);
            return false;
        }
        AddReceivedBytes(length);
        return true;
    }
    int pieces = 0;

private:
    const int m_RefuseAt;
    DurezWebRequest* const m_AbortAfterFirst;
};

struct Sent
{
    WebErrorCode error;
    int pieces;
    WebRequestState state;
};

// Runs one GET to its end and returns the outcome by value, because the request and handler it
// came from are released here.
Sent SendWith(const std::string& url, int refuseAt, bool abortAfterFirst)
{
    DurezWebRequest* request = DurezWebRequest::Create(url, WebRequestMethod::kGet);
    // The request has to exist first, since the handler may need its pointer for the abort.
    auto* handler =
        NEW_WITH_LABEL(PieceHandler, kMemWebRequest)(refuseAt, abortAfterFirst ? request : nullptr);
    request->SetDownloadHandler(handler);
    request->Send();
    // The bound turns a request that never finishes into failed expectations instead of a hanging
    // test.
    for (int update = 0; update < 10 && !request->IsDone(); ++update)
        DurezWebRequestUpdate();
    // Read before the two releases below, after which neither object may be touched.
    const Sent sent{request->GetError(), handler->pieces, request->GetState()};
    handler->Release();
    request->Release();
    return sent;
}

TEST_F(WebRequestTransportsTest, TheRequestMakesTheTransportOfItsUrl)
{
    ScopedWebTransport installed(connection);
    // This has to run before the table is built: the other local URLs are put together from the
    // path it stores in the fixture.
    const std::string local = WriteFile(0, 10);
    struct Case
    {
        std::string url;
        bool local;
    };
    // The local spellings cover an upper-case scheme, two names for this machine and a single
    // slash with no host part. The last two rows use the file scheme but still count as not local.
    const Case cases[] = {
        {local, true},
        {"FILE://" + file, true},
        {"file://localhost" + file, true},
        {"file://127.0.0.1" + file, true},
        {"file:" + file, true},
        {"https://saves.example/x", false},
        {"file:////x", false},
        {"file://server/x", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsLocalFileUrl(c.url), c.local);
        DurezWebRequest* request = DurezWebRequest::Create(c.url, WebRequestMethod::kGet);
        EXPECT_EQ(request->GetTransport(), nullptr) << "made by the prepare step";
        request->Send();
        DurezWebRequestUpdate();
        ASSERT_TRUE(request->IsDone());
        // The transport is obtained from the request, so it is examined before the request is
        // released.
        DurezWebRequestTransport* transport = request->GetTransport();
        ASSERT_NE(transport, nullptr);
        EXPECT_EQ(dynamic_cast<TransportVFS*>(transport) != nullptr, c.local);
        EXPECT_EQ(dynamic_cast<TransportiPhone*>(transport) != nullptr, !c.local);
        EXPECT_EQ(transport->CompletesInPerform(), c.local);
        if (c.local)
        {
            // Ten bytes is what WriteFile(0, 10) wrote, so each spelling has to reach that same
            // file.
            EXPECT_EQ(request->GetError(), WebErrorCode::kOk);
            EXPECT_EQ(request->GetDownloadData().size(), 10u);
        }
        request->Release();
    }
    // The non-web ones were refused before the connection: it saw only the https one.
    ASSERT_EQ(connection.Requests().size(), 1u);
    EXPECT_EQ(connection.Requests()[0].url, "https://saves.example/x");
}

TEST_F(WebRequestTransportsTest, ALocalFileUrlOfAnotherHostIsRefusedAsMalformed)
{
    ScopedWebTransport installed(connection);
    for (const char* url : {"file:////etc/hostname", "file://server/etc/hostname"})
    {
        DurezWebRequest* request = DurezWebRequest::Create(url, WebRequestMethod::kGet);
        request->Send();
        DurezWebRequestUpdate();
        ASSERT_TRUE(request->IsDone()) << url;
        EXPECT_EQ(request->GetError(), WebErrorCode::kMalformedUrl) << url;
        EXPECT_TRUE(request->GetDownloadData().empty()) << url << ": no local file was read";
        request->Release();
    }
    // A refused file URL must not fall back to the connection either.
    EXPECT_TRUE(connection.Requests().empty());
}

// A refused piece stops the reading with 17 at the next piece, unless it was the last; an abort
// during the reading stops it after the current piece.
TEST_F(WebRequestTransportsTest, ALocalReadStopsAfterARefusedPieceOrAnAbort)
{
    const std::string url = WriteFile(3, 100); // four pieces, the last one short
    struct Case
    {
        int refuseAt;
        bool abortAfterFirst;
        WebErrorCode error;
        int pieces;
    };
    // With refuseAt 2, pieces 0, 1 and 2 are delivered and the fourth is not, giving 3. With
    // refuseAt 3 the refusal comes after the last read, so nothing is left to stop.
    const Case cases[] = {
        {-1, false, WebErrorCode::kOk, 4},
        {0, false, WebErrorCode::kAborted, 1},
        {2, false, WebErrorCode::kAborted, 3},
        {3, false, WebErrorCode::kOk, 4}, // the last piece: the file is read whole
        {-1, true, WebErrorCode::kAborted, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.refuseAt << " " << c.abortAfterFirst);
        const Sent sent = SendWith(url, c.refuseAt, c.abortAfterFirst);
        EXPECT_EQ(sent.error, c.error);
        EXPECT_EQ(sent.pieces, c.pieces);
        EXPECT_EQ(sent.state, WebRequestFinalStateOf(c.error));
    }
}

TEST_F(WebRequestTransportsTest, TheLocalReaderServesOnlyGet)
{
    // The file exists and is readable, which leaves the method as the only reason to fail.
    const std::string url = WriteFile(0, 5);
    for (const WebRequestMethod method :
         {WebRequestMethod::kPost, WebRequestMethod::kHead, WebRequestMethod::kPut})
    {
        DurezWebRequest* request = DurezWebRequest::Create(url, method);
        request->Send();
        DurezWebRequestUpdate();
        EXPECT_EQ(request->GetError(), WebErrorCode::kInvalidMethod);
        EXPECT_EQ(request->GetState(), WebRequestState::kNetworkError);
        request->Release();
    }
}

// The connection transport: an abort stops the connection once and stays; 400 or more is an
// HTTP error as the result code; without a connection layer nothing is sent.
TEST_F(WebRequestTransportsTest, TheConnectionTransportsAbortAndResultCode)
{
    ScopedWebTransport installed(connection);
    // Queued before the send, so that the recording connection has this answer ready for the
    // request.
    connection.QueueBody(404, "missing");
    DurezWebRequest* request = DurezWebRequest::Create("https://saves.example/gone", WebRequestMethod::kGet);
    request->Send();
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    DurezWebRequestTransport* transport = request->GetTransport();
    ASSERT_NE(transport, nullptr);
    // The exchange itself worked, so the transport error stays kOk while the result code reports
    // the 404.
    EXPECT_EQ(transport->GetStatusCode(), 404);
    EXPECT_EQ(transport->GetResultCode(), WebErrorCode::kGenericHttpError);
    EXPECT_EQ(transport->GetTransportError(), WebErrorCode::kOk);
    request->Release();

    TransportiPhone direct(&connection);
    // Never sent: it only fills the description's request pointer, and the transports below are
    // driven directly.
    DurezWebRequest* other = DurezWebRequest::Create("https://saves.example/a", WebRequestMethod::kGet);
    TransportProto description;
    description.url = "https://saves.example/a";
    description.request = other;
    direct.AbortTransport();
    direct.AbortTransport();
    EXPECT_EQ(direct.GetTransportError(), WebErrorCode::kAborted);
    EXPECT_EQ(direct.Perform(description), WebErrorCode::kAborted) << "the aborted flag never clears";
    EXPECT_EQ(connection.AbortCount(), 0) << "no hop had begun";
    // The one recorded request is the 404 exchange above, as both parts of the test share the
    // connection.
    EXPECT_EQ(connection.Requests().size(), 1u) << "nothing more was sent";

    TransportiPhone none(nullptr);
    // The URL is an acceptable https one, so the error comes from the absent connection.
    EXPECT_EQ(none.Perform(description), WebErrorCode::kUnsupportedProtocol);
    description.url = "ftp://saves.example/a";
    // A fresh transport is needed, because the aborted one would answer kAborted whatever the URL.
    TransportiPhone web(&connection);
    EXPECT_EQ(web.Perform(description), WebErrorCode::kMalformedUrl);
    EXPECT_EQ(connection.Requests().size(), 1u);
    // Released only after the last Perform, since the description holds its raw pointer.
    other->Release();
}
} // namespace
