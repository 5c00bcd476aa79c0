// The engine's web requests over their transports: "file:" addresses read from disk (regular files
// only, without blocking on a pipe), "http(s):" ones through the installed transport (a recording
// one here) with what it answers (status, body, headers, transport errors), completion in the
// web-request update, and the refusals (a second send, bad addresses, header injection, a body past
// the cap).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestAsyncOperation.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestFileTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Tests/LogCapture.h"

namespace
{
// A request of the test's (one reference, released at the end of the scope).
struct RequestRef
{
    // Takes over the reference that Create hands out and adds none of its own, so the destructor's
    // single Release balances it. A RequestRef must not be copied, because both copies would
    // release the same reference.
    explicit RequestRef(const std::string& url, WebRequestMethod method = WebRequestMethod::kGet)
        : request(DurezWebRequest::Create(url, method))
    {
    }
    ~RequestRef() { request->Release(); }
    DurezWebRequest* operator->() const { return request; }
    // Kept reachable because the TransportReport functions and UpdateUntilDone take the plain
    // request. It is only borrowed from here and must not be released by the caller.
    DurezWebRequest* request;
};

// Gives each test an initialised manager and a temporary folder of its own. The recording
// transport is a member but is not installed here: a test that wants http(s) to work puts it
// behind a ScopedWebTransport, and the tests without one rely on its absence.
class WebRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DurezWebRequestManagerInitialize();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal. The name is copied to folder only after the call has filled it in.
        char pattern[] = "/tmp/webrequest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // TearDown runs after the test body has returned, so the requests held by its RequestRef
        // locals have already been released when the manager shuts down.
        DurezWebRequestManagerShutdown();
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Returns the full path of the new file. The stream is a temporary that is flushed and closed
    // at the end of its statement, so the contents are on disk before the path is handed back.
    std::string WriteFile(const std::string& name, const std::string& contents)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // Builds the string from the byte range and not from a C string, so zero bytes in a body would
    // stay part of the comparison.
    static std::string TextOf(const std::vector<uint8_t>& bytes)
    {
        return std::string(bytes.begin(), bytes.end());
    }

    std::string folder;
    // As a member it outlives the ScopedWebTransport locals of a test body that refer to it.
    RecordingWebTransport transport;
};

TEST_F(WebRequestTest, AFileAddressIsReadWholeAndCompletesInTheNextUpdate)
{
    std::string contents = "first line\n";
    // The 11 bytes of the first line and these 20000 make 20011. The running alphabet makes a
    // chunk that is lost or read twice show up in the comparison, unless its length is a multiple
    // of 26, and then the total length still differs.
    for (int i = 0; i < 20000; ++i)
        contents += static_cast<char>('a' + i % 26); // several read chunks
    const std::string path = WriteFile("save data.bin", contents);
    // The name on disk contains a real space, so the request only finds the file if %20 is decoded
    // before the path is opened.
    RequestRef request("file://" + folder + "/save%20data.bin");
    EXPECT_TRUE(request->Send());
    // Both hold at once: the transport's part is over, but the request stays in the executing
    // state until an update completes it. Code that polls IsDone right after Send therefore still
    // gets false, even for a file.
    EXPECT_TRUE(request->IsExecuting() && request->IsTransportFinished()) << "a file is read within Send";
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 1u);
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 0u);
    EXPECT_EQ(request->GetError(), WebErrorCode::kOk);
    EXPECT_EQ(request->GetErrorText(), "");
    EXPECT_EQ(request->GetResponseCode(), 200) << "a file answers as a server would";
    EXPECT_EQ(request->GetDownloadedBytes(), contents.size());
    EXPECT_EQ(TextOf(request->GetDownloadData()), contents);
    EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
}

// A missing file answers 404 as an HTTP error; what cannot be read fails as a network error.
TEST_F(WebRequestTest, FileAddressesThatCannotBeReadFailAsNetworkErrors)
{
    // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here.
    // If the transport opened it in the ordinary way, this test would hang instead of failing.
    const std::string pipe = folder + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    WriteFile("plain", "x");
    struct Case
    {
        std::string url;
        WebErrorCode error;
    };
    // Two ways of being missing: no entry of that name, and a path that goes on below "plain",
    // which is a regular file and not a folder. Both have to give the same 404.
    for (const std::string& missing : {"file://" + folder + "/missing", "file://" + folder + "/plain/below"})
    {
        RequestRef request(missing);
        request->Send();
        DurezWebRequestUpdate();
        ASSERT_TRUE(request->IsDone()) << missing;
        // The 404 comes with a response code and counts as an HTTP error, so a caller can treat a
        // missing file like a missing page. The cases further down have no such answer and count
        // as network errors.
        EXPECT_EQ(request->GetError(), WebErrorCode::kGenericHttpError) << missing;
        EXPECT_TRUE(request->IsHttpError()) << missing;
        EXPECT_FALSE(request->IsNetworkError()) << missing;
        EXPECT_EQ(request->GetResponseCode(), 404) << missing;
        EXPECT_EQ(request->GetErrorText(), "HTTP/1.1 404 Not Found") << missing;
    }
    const Case cases[] = {
        {"file://" + pipe, WebErrorCode::kReadError}, // refused, never blocks on the open
        {"file://" + folder, WebErrorCode::kReadError},
        {"file:///dev/zero", WebErrorCode::kReadError},
        {"file://elsewhere.example/etc/hosts", WebErrorCode::kMalformedUrl},
        {"file:///" + folder + "/plain", WebErrorCode::kMalformedUrl},
        {"file:relative/path", WebErrorCode::kMalformedUrl},
        {"file://" + folder + "/plain%0", WebErrorCode::kMalformedUrl},
        {"file://" + folder + "/plain%00", WebErrorCode::kMalformedUrl},
    };
    for (const Case& c : cases)
    {
        RequestRef request(c.url);
        request->Send();
        DurezWebRequestUpdate();
        ASSERT_TRUE(request->IsDone()) << c.url;
        EXPECT_EQ(request->GetError(), c.error) << c.url;
        EXPECT_TRUE(request->IsNetworkError()) << c.url;
        EXPECT_FALSE(request->GetErrorText().empty()) << c.url;
        // No partial data may remain. For /dev/zero this also shows that the device was turned
        // down before anything was read from its endless content.
        EXPECT_EQ(request->GetDownloadedBytes(), 0u) << c.url;
    }
}

// Checks the address-to-path conversion alone: no request is made and none of these paths needs to
// exist.
TEST_F(WebRequestTest, FilePathsOfFileAddresses)
{
    struct Case
    {
        const char* url;
        bool ok;
        const char* path;
    };
    const Case cases[] = {
        {"file:///a/b.txt", true, "/a/b.txt"},
        {"FILE:///a/b.txt", true, "/a/b.txt"},
        {"file://localhost/a", true, "/a"},
        {"file://LOCALHOST/var/x", true, "/var/x"},
        {"file://127.0.0.1/var/x", true, "/var/x"},
        {"FILE:///var/x", true, "/var/x"},
        {"file:////x", false, ""},
        {"file://server/x", false, ""},
        {"file://127.0.0.2/x", false, ""},
        {"file:/a/b", true, "/a/b"},
        {"file:///a%2Fb%41?query#part", true, "/a/bA"},
        {"file://host/a", false, ""},
        {"file://", false, ""},
        {"file:", false, ""},
        {"http:///a", false, ""},
        {"file:///a%4", false, ""},
        {"file:///a%zz", false, ""},
    };
    for (const Case& c : cases)
    {
        std::string path;
        EXPECT_EQ(WebRequestFilePath(c.url, path), c.ok) << c.url;
        // The path is compared only on success. What a refused address leaves in the output string
        // is not part of the contract tested here.
        if (c.ok)
        {
            EXPECT_EQ(path, c.path) << c.url;
        }
    }
}

TEST_F(WebRequestTest, UploadsToAFileAddressAreRefused)
{
    // The old contents are the witness: they are read back at the end, after the POST and both
    // other methods have run against the same file.
    WriteFile("target", "old");
    RequestRef request("file://" + folder + "/target", WebRequestMethod::kPost);
    request->SetUploadData({'n', 'e', 'w'}, "text/plain");
    LogCapture capture;
    request->Send();
    DurezWebRequestUpdate();
    EXPECT_EQ(request->GetError(), WebErrorCode::kInvalidMethod);
    EXPECT_EQ(request->GetError(), WebErrorCode::kInvalidMethod);
    // Neither of these requests carries a body, so it is the method itself that is refused and not
    // the presence of upload data.
    for (const WebRequestMethod method : {WebRequestMethod::kHead, WebRequestMethod::kPut})
    {
        RequestRef other("file://" + folder + "/target", method);
        other->Send();
        DurezWebRequestUpdate();
        EXPECT_EQ(other->GetError(), WebErrorCode::kInvalidMethod);
        EXPECT_EQ(other->GetDownloadedBytes(), 0u);
    }
    // Read only after the last request has completed, so a write by any of the three would be
    // seen. Extraction stops at white space, which "old" does not contain.
    std::ifstream in(folder + "/target");
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "old");
}

TEST_F(WebRequestTest, TheTransportReceivesTheRequestAndItsAnswersAreKept)
{
    ScopedWebTransport installed(transport);
    // The closing "end" brings the body to 3003 bytes and differs from the filler, so a missing or
    // misplaced last chunk changes the comparison.
    std::string body(3000, 'q'); // more than one upload chunk
    body += "end";
    WebTransportAnswer answer;
    answer.status = 201;
    answer.body = "created";
    answer.headers = {{"X-Stored", "yes"}};
    // The answer has to be queued before Send, because the recording transport answers
    // synchronously once the exchange begins.
    transport.Queue(answer);
    RequestRef request("https://saves.example/upload?x=1", WebRequestMethod::kPost);
    request->SetUploadData(std::vector<uint8_t>(body.begin(), body.end()),
                           "application/x-www-form-urlencoded");
    request->SetRequestHeader("X-Extra", "1");
    // Header names match without regard to case, so this replaces the value set one line above
    // instead of adding a second header.
    request->SetRequestHeader("x-extra", "2"); // one header per name, the last value
    EXPECT_TRUE(request->Send());
    DurezWebRequestUpdate();

    ASSERT_EQ(transport.Requests().size(), 1u);
    const RecordedWebRequest& sent = transport.Requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, "https://saves.example/upload?x=1");
    EXPECT_EQ(sent.BodyText(), body);
    EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.Header("X-Extra"), "2");
    EXPECT_EQ(sent.Header("X-Durez-Version"), kWebRequestEngineVersion) << "the engine's own header";
    // The three are Content-Type, X-Extra and X-Durez-Version. Had "x-extra" been stored beside
    // "X-Extra", there would be four.
    EXPECT_EQ(sent.headers.size(), 3u);

    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetResponseCode(), 201);
    EXPECT_EQ(TextOf(request->GetDownloadData()), "created");
    EXPECT_EQ(request->GetError(), WebErrorCode::kOk);
    std::string value;
    // The answer named the header "X-Stored": the lookup in the response ignores case as well.
    EXPECT_TRUE(request->GetResponseHeader("x-stored", value));
    EXPECT_EQ(value, "yes");
    EXPECT_FALSE(request->GetResponseHeader("X-Missing", value));
    EXPECT_EQ(request->GetUploadProgress(), 1.0f);
}

TEST_F(WebRequestTest, StatusesAndTransportFailuresSetTheErrorFields)
{
    ScopedWebTransport installed(transport);
    struct Case
    {
        // The braces fill status, body, headers and transport error in that order. An empty last
        // pair of braces means that the transport did not fail.
        WebTransportAnswer answer;
        WebErrorCode error;
        bool network;
        const char* text;
        int64_t code;
        const char* body;
    };
    // The border lies between 399, which is still a success, and the statuses from 400 on. A 500
    // keeps its body, so a server's explanation can be read. 499 has no known reason phrase, so
    // its text ends after the number. When the transport fails before any status arrived, the
    // response code stays 0.
    const Case cases[] = {
        {{200, "ok", {}, {}}, WebErrorCode::kOk, false, "", 200, "ok"},
        {{399, "", {}, {}}, WebErrorCode::kOk, false, "", 399, ""},
        {{404, "", {}, {}}, WebErrorCode::kGenericHttpError, false, "HTTP/1.1 404 Not Found", 404, ""},
        {{500, "trace", {}, {}},
         WebErrorCode::kGenericHttpError,
         false,
         "HTTP/1.1 500 Internal Server Error",
         500,
         "trace"},
        {{499, "", {}, {}}, WebErrorCode::kGenericHttpError, false, "HTTP/1.1 499", 499, ""},
        {{0, "", {}, TransportErrorCode::kCannotConnect},
         WebErrorCode::kCannotConnectToHost,
         true,
         "Cannot connect to destination host",
         0,
         ""},
        {{0, "", {}, TransportErrorCode::kCannotResolveHost},
         WebErrorCode::kCannotResolveHost,
         true,
         "Cannot resolve destination host",
         0,
         ""},
        {{0, "", {}, TransportErrorCode::kTimeout}, WebErrorCode::kTimeout, true, "Request timeout", 0, ""},
    };
    for (const Case& c : cases)
    {
        transport.Queue(c.answer);
        RequestRef request("http://127.0.0.1:8080/save");
        request->Send();
        DurezWebRequestUpdate();
        ASSERT_TRUE(request->IsDone()) << c.text;
        EXPECT_EQ(request->GetError(), c.error) << c.text;
        EXPECT_EQ(request->IsNetworkError(), c.network) << c.text;
        // The expected value is derived from the error code, so the rows with a transport failure
        // also check that a network error is not reported as an HTTP error.
        EXPECT_EQ(request->IsHttpError(), c.error == WebErrorCode::kGenericHttpError) << c.text;
        EXPECT_EQ(request->GetErrorText(), c.text);
        EXPECT_EQ(request->GetResponseCode(), c.code) << c.text;
        EXPECT_EQ(TextOf(request->GetDownloadData()), c.body) << c.text;
    }
}

TEST_F(WebRequestTest, AddressesWithoutATransportOrSchemeAreRefusedWithALog)
{
    struct Case
    {
        std::string url;
        WebErrorCode error;
    };
    // The overlong address is its 22-byte prefix plus a full cap of letters, 22 bytes past the
    // limit. The address with a line break has to be refused before it reaches a transport, where
    // its second line could pass for a header.
    const Case cases[] = {
        {"https://saves.example/", WebErrorCode::kUnsupportedProtocol}, // no transport installed
        {"ftp://saves.example/", WebErrorCode::kUnsupportedProtocol},
        {"no scheme at all", WebErrorCode::kMalformedUrl},
        {":empty", WebErrorCode::kMalformedUrl},
        {"http://host/a\r\nX-Injected: 1", WebErrorCode::kMalformedUrl},
        {"https://saves.example/" + std::string(kMaxWebRequestUrlBytes, 'a'), WebErrorCode::kMalformedUrl},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        RequestRef request(c.url);
        // Send answers false and the refusal is logged once, yet the request still becomes done
        // through the update. A caller who only waits for completion is thus told about refused
        // requests too.
        EXPECT_FALSE(request->Send());
        // Only the first 40 characters go into the message, which keeps the overlong address from
        // flooding the test output.
        EXPECT_EQ(capture.Count("refused"), 1u) << c.url.substr(0, 40);
        DurezWebRequestUpdate();
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(request->GetError(), c.error) << c.url.substr(0, 40);
        EXPECT_TRUE(request->IsNetworkError());
    }
}

TEST_F(WebRequestTest, ARequestIsSentOnceAndNotChangedAfterwards)
{
    ScopedWebTransport installed(transport);
    RequestRef request("https://saves.example/");
    EXPECT_TRUE(request->Send());
    // Installed after the successful first Send, so the three entries expected below are exactly
    // the second Send, the late header and the late upload data, one for each refused call.
    LogCapture capture;
    EXPECT_FALSE(request->Send());
    request->SetRequestHeader("X-Late", "1");
    request->SetUploadData({'x'}, "");
    EXPECT_EQ(capture.entries().size(), 3u);
    DurezWebRequestUpdate();
    EXPECT_EQ(transport.Requests().size(), 1u);
    EXPECT_EQ(request->GetError(), WebErrorCode::kOk);
    // The late body was refused and not merely left untransmitted: the request itself holds no
    // upload data.
    EXPECT_TRUE(request->GetUploadData().empty());
}

TEST_F(WebRequestTest, HeadersThatWouldAddHeadersAreRefused)
{
    ScopedWebTransport installed(transport);
    RequestRef request("https://saves.example/");
    LogCapture capture;
    // The four refusals cover a line break in the value, a line break in the name, a colon in the
    // name and an empty name. Each of the first three could end one header early or begin another
    // once written out as text.
    request->SetRequestHeader("X-A", "1\r\nX-B: 2");
    request->SetRequestHeader("X-A\nX-B", "1");
    request->SetRequestHeader("X-A: 1", "1");
    request->SetRequestHeader("", "1");
    EXPECT_EQ(capture.Count("refusing the header"), 4u);
    request->Send();
    DurezWebRequestUpdate();
    ASSERT_EQ(transport.Requests().size(), 1u);
    // Comparing the whole list and not a single name shows that no part of a refused header was
    // kept, such as "X-A" cut off before its line break.
    EXPECT_EQ(transport.Requests()[0].headers,
              (WebHeaderPairs{{"X-Durez-Version", kWebRequestEngineVersion}}))
        << "nothing but the engine's own header";
}

TEST_F(WebRequestTest, ReportsAfterTheEndAndBodiesPastTheCapAreIgnoredOrRefused)
{
    RequestRef request("https://saves.example/");
    // Without a transport the request is refused; its reports are then ignored.
    request->Send();
    const uint8_t byte = 'x';
    // These reports arrive between the refusal and the update that completes the request. The
    // zeros below show that they are dropped already in that gap, not just once the request is
    // done.
    TransportReportStatus(request.request, 200);
    TransportReportData(request.request, &byte, 1, 1);
    DurezWebRequestUpdate();
    EXPECT_EQ(request->GetResponseCode(), 0);
    EXPECT_EQ(request->GetDownloadedBytes(), 0u);

    // A body past the cap ends the request before a byte of it is copied.
    class HugeTransport final : public WebRequestTransport
    {
    public:
        // Reports the complete exchange inside Send, so the only thing left for the update is the
        // completion.
        void Begin(DurezWebRequest& r) override
        {
            const uint8_t small[4] = {1, 2, 3, 4};
            TransportReportStatus(&r, 200);
            TransportReportData(&r, small, 4, 0);
            // The length claims a full cap while the array holds four bytes, so copying first
            // would read far past its end. With the four bytes already received the total is four
            // over the cap, and the limit has to apply to that sum.
            TransportReportData(&r, small, kMaxWebResponseBytes, 0); // checked before it is read
            // A transport may still report its end after a refused body. The expected write error
            // shows that this late report does not turn the failure into a success.
            TransportReportFinished(&r);
        }
    } huge;
    ScopedWebTransport installed(huge);
    RequestRef large("https://saves.example/large");
    large->Send();
    DurezWebRequestUpdate();
    ASSERT_TRUE(large->IsDone());
    EXPECT_EQ(large->GetError(), WebErrorCode::kWriteError);
    EXPECT_TRUE(large->IsNetworkError());
    // The four bytes accepted before the refusal stay counted. Only the chunk that went past the
    // cap is left out.
    EXPECT_EQ(large->GetDownloadedBytes(), 4u);
}

TEST_F(WebRequestTest, AnAbortedRequestEndsWithItsErrorAndADroppedOneStillCompletes)
{
    // Keeps the exchange open: Begin only remembers the request, so the test decides when, or
    // whether, anything is reported. It is declared before the scope object that installs it and
    // so outlives it.
    class SilentTransport final : public WebRequestTransport
    {
    public:
        void Begin(DurezWebRequest& r) override { begun = &r; }
        void Abort(DurezWebRequest&) override { ++aborts; }
        DurezWebRequest* begun = nullptr;
        int aborts = 0;
    } silent;
    ScopedWebTransport installed(silent);
    RequestRef request("https://saves.example/slow");
    request->Send();
    DurezWebRequestUpdate();
    EXPECT_FALSE(request->IsDone()) << "nothing reported yet";
    EXPECT_EQ(request->GetDownloadProgress(), 0.0f);
    // The abort is passed on to the transport at once, but the request becomes done only in the
    // next update, like any other ending.
    request->Abort();
    EXPECT_EQ(silent.aborts, 1);
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetErrorText(), "Request aborted");

    // The caller lets go while it runs: the manager's reference keeps it until it completes.
    DurezWebRequest* dropped =
        DurezWebRequest::Create("https://saves.example/dropped", WebRequestMethod::kGet);
    dropped->Send();
    // After this the local pointer no longer owns anything. The report below goes through
    // silent.begun, which the second Begin set to this request, and relies on the manager's
    // reference to keep it alive.
    dropped->Release();
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 1u);
    TransportReportFinished(silent.begun);
    DurezWebRequestUpdate();
    // With the completion the manager gives up its place in the running list, so a request that
    // its caller dropped does not stay there.
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 0u);
}

TEST_F(WebRequestTest, TheEngineStartUpFillsThePlayerLoopSlot)
{
    // The slot is shared by the whole process, so its old value is saved here and put back at the
    // end. Otherwise later tests would run with whatever this one left in it.
    PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_DurezWebRequestUpdate);
    const PlayerLoopCallback saved = slot;
    // Cleared first, so the comparison after the start-up proves that the start-up filled the slot
    // and not an earlier test.
    slot = nullptr;
    // What InitializeEngine runs first: the modules' registrations, then their start-ups.
    ModuleCallbacks* modules = GetModuleCallbacks();
    ASSERT_NE(modules, nullptr);
    InitializeModules(modules);
    modules->startup.InvokeAll();
    EXPECT_EQ(slot, &DurezWebRequestUpdate);
    // The engine's shutdown aborts what still runs.
    ScopedWebTransport installed(transport);
    // Does not report anything, so the request is still executing when the shutdown runs.
    class SilentTransport final : public WebRequestTransport
    {
    public:
        void Begin(DurezWebRequest&) override {}
    } silent;
    SetWebRequestHttpTransport(&silent);
    RequestRef request("https://saves.example/slow");
    request->Send();
    // There is no DurezWebRequestUpdate after this: the shutdown has to abort and complete the
    // request by itself, because no further update can be counted on.
    modules->shutdown.InvokeAll();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetError(), WebErrorCode::kAborted);
    slot = saved;
    ReleaseModuleCallbacks();
}
} // namespace

namespace
{
// Runs web-request updates until the request is done; each update completes at most one hop of the
// recording transport's synchronous answers.
bool UpdateUntilDone(DurezWebRequest& request, int updates = 200)
{
    // The limit turns a request that hangs into a failed test instead of an endless loop. 200 is
    // ample: the longest chain in these tests has 33 exchanges. A request that is already done
    // gets no update at all.
    for (int i = 0; i < updates && !request.IsDone(); ++i)
        DurezWebRequestUpdate();
    return request.IsDone();
}

// Builds a redirect answer. A null location leaves the header out entirely, which is a different
// case from a Location with an empty value.
WebTransportAnswer Redirect(int32_t status, const char* location)
{
    WebTransportAnswer answer;
    answer.status = status;
    // Not empty on purpose: tests can then tell a dropped redirect body from one that was kept as
    // the final content.
    answer.body = "redirect body";
    if (location != nullptr)
        answer.headers = {{"Location", location}};
    return answer;
}
} // namespace

// What the next hop of a POST carries after each redirect status: 302 and 303 go on as GET, only 307
// sends the body again; the warning names the new address when no download handler would get the
// GET's answer.
TEST_F(WebRequestTest, ARedirectedPostGoesOnWithTheStatusesMethodAndBody)
{
    ScopedWebTransport installed(transport);
    struct Case
    {
        int32_t status;
        const char* method;
        // Tells whether the second hop sends "abc" again. This is separate from the method: 301
        // and 308 stay POST but go on without the body, so a POST on the second hop does not imply
        // that it has data.
        bool body;
        bool warned;
    } cases[] = {
        {301, "POST", false, false}, {302, "GET", false, true},   {303, "GET", false, true},
        {307, "POST", true, false},  {308, "POST", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        // The transport is shared by all rows. Without clearing it, the indexes 0 and 1 used below
        // would refer to the exchanges of an earlier row.
        transport.Clear();
        transport.Queue(Redirect(c.status, "https://saves.example/next"));
        transport.Queue({200, "final", {}, {}});
        RequestRef request("https://saves.example/first", WebRequestMethod::kPost);
        request->SetUploadData({'a', 'b', 'c'}, "text/plain");
        LogCapture capture;
        ASSERT_TRUE(request->Send());
        ASSERT_TRUE(UpdateUntilDone(*request.request));
        EXPECT_EQ(request->GetError(), WebErrorCode::kOk);
        EXPECT_EQ(request->GetResponseCode(), 200) << "the last hop's status";
        EXPECT_EQ(TextOf(request->GetDownloadData()), "final") << "the redirect's own body is dropped";
        EXPECT_EQ(request->GetRedirectCount(), 1);
        ASSERT_EQ(transport.Requests().size(), 2u);
        EXPECT_EQ(transport.Requests()[0].method, "POST");
        EXPECT_EQ(transport.Requests()[0].BodyText(), "abc");
        EXPECT_EQ(transport.Requests()[1].url, "https://saves.example/next");
        EXPECT_EQ(transport.Requests()[1].method, c.method);
        EXPECT_EQ(transport.Requests()[1].BodyText(), c.body ? "abc" : "");
        // The warning belongs to the switch from POST to GET, so only the 302 and 303 rows expect
        // it. The request has upload data but no download handler was set on it.
        EXPECT_EQ(capture.Count(
                      "Redirect to https://saves.example/next expects a GET, but DownloadHandler is not set"),
                  c.warned ? 1u : 0u);
    }
}

// The redirect's failures and its non-redirects: 300 is followed only with a Location, another
// redirect without one fails with 30, and a Location that is not http(s) fails with 5 before any
// transport sees it (so no redirect reads a local file).
TEST_F(WebRequestTest, RedirectsWithoutAUsableLocationEndTheRequest)
{
    ScopedWebTransport installed(transport);
    // The file really exists and can be read, so following the redirect would put its text into
    // the download data. A missing file could not show the difference.
    const std::string secret = WriteFile("secret.txt", "must not be read");
    struct Case
    {
        WebTransportAnswer answer;
        WebErrorCode error;
        // When a redirect is refused the redirect's own status remains, for example 302 for the
        // file address, while a followed one ends with the 200 of the next hop.
        int64_t code;
        // Counts the requests that reached the transport: 1 means the chain stopped at the first
        // answer, 2 that the new address was asked.
        size_t exchanges;
        const char* body;
    };
    const std::string fileLocation = "file://" + secret;
    // A 300 without a Location is an ordinary final answer and keeps its body, while a 301 without
    // one is an error. 304 is not a redirect at all, so its Location is ignored. A relative
    // Location is fine, because it is resolved before its scheme is checked.
    const Case cases[] = {
        {Redirect(300, nullptr), WebErrorCode::kOk, 300, 1, "redirect body"},
        {Redirect(300, "https://saves.example/chosen"), WebErrorCode::kOk, 200, 2, "final"},
        {Redirect(301, nullptr), WebErrorCode::kInvalidRedirect, 301, 1, ""},
        {Redirect(302, fileLocation.c_str()), WebErrorCode::kMalformedUrl, 302, 1, ""},
        {Redirect(307, "ftp://saves.example/x"), WebErrorCode::kMalformedUrl, 307, 1, ""},
        {Redirect(308, "data:text/plain,hello"), WebErrorCode::kMalformedUrl, 308, 1, ""},
        {Redirect(303, "/relative"), WebErrorCode::kOk, 200, 2, "final"},
        {Redirect(303, "http://ho st/"), WebErrorCode::kMalformedUrl, 303, 1, ""},
        {Redirect(304, "https://saves.example/not-a-redirect"), WebErrorCode::kOk, 304, 1, "redirect body"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer.status);
        transport.Clear();
        transport.Queue(c.answer);
        // Queued even for rows that must not use it. A redirect followed by mistake would then end
        // with 200 and "final" and be caught by the checks below.
        transport.Queue({200, "final", {}, {}});
        RequestRef request("https://saves.example/first");
        LogCapture capture;
        ASSERT_TRUE(request->Send());
        ASSERT_TRUE(UpdateUntilDone(*request.request));
        EXPECT_EQ(request->GetError(), c.error) << request->GetErrorText();
        EXPECT_EQ(request->IsNetworkError(), c.error != WebErrorCode::kOk);
        EXPECT_EQ(request->GetResponseCode(), c.code);
        EXPECT_EQ(transport.Requests().size(), c.exchanges);
        // A refused redirect leaves no body behind, whereas a 300 without a Location or a 304
        // keeps the one it came with.
        EXPECT_EQ(TextOf(request->GetDownloadData()), c.body);
        if (c.error != WebErrorCode::kOk)
        {
            EXPECT_TRUE(capture.Contains(GetWebErrorString(c.error))) << "the refusal is logged";
        }
    }
}

// A Location is resolved against the address of the hop that answered; one that makes no URI is
// logged and ends the request with 5.
TEST_F(WebRequestTest, RedirectLocationsResolveAgainstTheCurrentAddress)
{
    ScopedWebTransport installed(transport);
    struct Case
    {
        const char* location;
        const char* next; // null: refused
    };
    const Case cases[] = {
        {"/root?x=1", "https://saves.example:8443/root?x=1"},
        {"sibling", "https://saves.example:8443/dir/sibling"},
        {"../up/./x#f", "https://saves.example:8443/up/x#f"},
        {"?q=2", "https://saves.example:8443/dir/first?q=2"},
        {"//mirror.example/p", "https://mirror.example/p"},
        {"HTTP://Other.Example:80/a b", "http://other.example/a%20b"},
        {"http://ho st/", nullptr},
        {"//ho st/x", nullptr},
        {"https://saves.example:99999/", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        transport.Clear();
        transport.Queue(Redirect(302, c.location));
        transport.Queue({200, "final", {}, {}});
        RequestRef request("https://saves.example:8443/dir/first?q=1");
        LogCapture capture;
        ASSERT_TRUE(request->Send());
        ASSERT_TRUE(UpdateUntilDone(*request.request));
        if (c.next == nullptr)
        {
            EXPECT_EQ(request->GetError(), WebErrorCode::kMalformedUrl);
            // The first exchange is the only one: an address that cannot be resolved is turned
            // down before the transport is asked again.
            EXPECT_EQ(transport.Requests().size(), 1u);
            EXPECT_TRUE(capture.Contains("does not resolve: Invalid URI:")) << "the reason is logged";
            continue;
        }
        EXPECT_EQ(request->GetError(), WebErrorCode::kOk) << request->GetErrorText();
        ASSERT_EQ(transport.Requests().size(), 2u);
        EXPECT_EQ(transport.Requests()[1].url, c.next);
        // The request's own address moves along with the redirects, so after the end it names the
        // place that answered last and not the one first asked.
        EXPECT_EQ(request->GetUrl(), c.next);
    }
}

TEST_F(WebRequestTest, ThirtyTwoRedirectsAreFollowedAndTheThirtyThirdFails)
{
    ScopedWebTransport installed(transport);
    for (const int redirects : {32, 33})
    {
        SCOPED_TRACE(redirects);
        transport.Clear();
        // Alternating 301 and 307 shows that the limit counts redirects of either status together.
        // The hops are numbered from 0, so the 33rd is hop 32; 32 is even, hence the 301 expected
        // as the refused status.
        for (int i = 0; i < redirects; ++i)
            transport.Queue(
                Redirect(i % 2 == 0 ? 301 : 307, ("https://saves.example/hop" + std::to_string(i)).c_str()));
        transport.Queue({200, "final", {}, {}});
        RequestRef request("https://saves.example/first");
        ASSERT_TRUE(request->Send());
        ASSERT_TRUE(UpdateUntilDone(*request.request));
        if (redirects == 32)
        {
            EXPECT_EQ(request->GetError(), WebErrorCode::kOk);
            EXPECT_EQ(request->GetResponseCode(), 200);
            // The first request plus 32 followed redirects make 33 exchanges, the last of them to
            // hop31. With 33 redirects the count is the same, because the last answer is a
            // redirect that is no longer followed.
            EXPECT_EQ(transport.Requests().size(), 33u);
            EXPECT_EQ(transport.Requests().back().url, "https://saves.example/hop31");
        }
        else
        {
            EXPECT_EQ(request->GetError(), WebErrorCode::kTooManyRedirects);
            EXPECT_EQ(request->GetError(), WebErrorCode::kTooManyRedirects);
            EXPECT_EQ(request->GetResponseCode(), 301) << "the refused hop's status";
            EXPECT_EQ(transport.Requests().size(), 33u) << "the 33rd redirect is not followed";
        }
        // Neither ending may leave the request in the running list, whether the chain succeeded or
        // broke off at the limit.
        EXPECT_EQ(DurezWebRequestManagerRunningCount(), 0u);
    }
}

// The engine's headers: the version on every request; with an upload, the script's Content-Type
// kept (even an empty one), else the upload handler's, else the default.
TEST_F(WebRequestTest, TheEngineHeadersAndTheUploadsContentType)
{
    ScopedWebTransport installed(transport);
    struct Case
    {
        bool upload;
        const char* scriptType; // null: none set
        // An empty string here means that the handler names no type, so the default is sent. An
        // empty script type is different: it was set on purpose and is sent as it is.
        const char* handlerType;
        const char* sent; // null: no Content-Type sent
    } cases[] = {
        {false, nullptr, "", nullptr},
        {true, nullptr, "", "application/octet-stream"},
        {true, nullptr, "image/png", "image/png"},
        {true, "text/csv", "image/png", "text/csv"},
        {true, "", "image/png", ""},
    };
    for (const Case& c : cases)
    {
        transport.Clear();
        RequestRef request("https://saves.example/",
                           c.upload ? WebRequestMethod::kPut : WebRequestMethod::kGet);
        if (c.upload)
        {
            UploadHandlerRaw* handler = UploadHandlerRawCreate(reinterpret_cast<const uint8_t*>("xy"), 2);
            handler->SetContentType(c.handlerType);
            EXPECT_EQ(request->SetUploadHandler(handler), WebErrorCode::kOk);
            // Gives up only the test's own reference. The request took one in SetUploadHandler,
            // which keeps the handler alive for the send.
            handler->Release();
        }
        if (c.scriptType != nullptr)
        {
            // Set in lower case, so the search for an existing Content-Type has to ignore case.
            // Otherwise the engine would add its own beside this one.
            EXPECT_EQ(request->SetHeader("content-type", c.scriptType, true), WebErrorCode::kOk);
        }
        ASSERT_TRUE(request->Send());
        ASSERT_TRUE(UpdateUntilDone(*request.request));
        ASSERT_EQ(transport.Requests().size(), 1u);
        const WebHeaderPairs& sent = transport.Requests()[0].headers;
        // An optional keeps "no header sent" apart from "sent with an empty value", which the last
        // row needs.
        std::optional<std::string> type;
        size_t types = 0;
        // Walks over all headers instead of asking for one by name, because a single lookup would
        // hide a duplicate.
        for (const auto& [name, value] : sent)
            if (HeaderNamesEqual(name, "Content-Type"))
            {
                type = value;
                ++types;
            }
        EXPECT_LE(types, 1u) << "one Content-Type at most";
        EXPECT_EQ(type.has_value(), c.sent != nullptr);
        if (c.sent != nullptr)
        {
            EXPECT_EQ(*type, c.sent);
        }
        EXPECT_EQ(transport.Requests()[0].Header("X-Durez-Version"), "2018.2.18f1");
    }
}

// A response that repeats a header keeps both values joined by ","; the handler sees the last hop's
// headers and is told how the request ended.
class OrderRecordingHandler final : public DownloadHandler
{
public:
    // Records the call in order and collects the bytes in its own string. The override adds to the
    // received count itself, since it replaces the base class's way of taking data.
    bool ReceiveData(const uint8_t* bytes, size_t length) override
    {
        calls.push_back("data");
        AddReceivedBytes(length);
        body.append(reinterpret_cast<const char*>(bytes), length);
        return true;
    }
    void ReceiveContentLength(uint64_t length) override
    {
        calls.push_back("length " + std::to_string(length));
    }
    void OnTransferComplete() override { calls.push_back("complete"); }
    // Goes on to the base class after recording, because that is what marks the handler as done.
    void CompleteContent() override
    {
        calls.push_back("content");
        DownloadHandler::CompleteContent();
    }
    void OnAbort() override { calls.push_back("abort"); }
    std::vector<std::string> calls;
    std::string body;
};

TEST_F(WebRequestTest, ResponseHeadersJoinAndTheDownloadHandlerHearsTheEnd)
{
    ScopedWebTransport installed(transport);
    for (const bool fails : {false, true})
    {
        SCOPED_TRACE(fails);
        transport.Clear();
        transport.Queue(Redirect(307, "https://saves.example/next"));
        WebTransportAnswer last{
            200, "body!", {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}, {"Content-Length", "5"}}, {}};
        if (fails)
            last.error = TransportErrorCode::kReadFailure;
        transport.Queue(last);
        // The test keeps the reference it got from the creation until the Release at the end of
        // the round, so the handler can be examined after the request has completed.
        auto* handler = NEW_WITH_LABEL(OrderRecordingHandler, kMemWebRequest)();
        RequestRef request("https://saves.example/first");
        EXPECT_EQ(request->SetDownloadHandler(handler), WebErrorCode::kOk);
        ASSERT_TRUE(request->Send());
        ASSERT_TRUE(UpdateUntilDone(*request.request));
        if (!fails)
        {
            std::string cookie;
            ASSERT_TRUE(request->GetResponseHeader("SET-COOKIE", cookie));
            // The two cookies arrive under names that differ only in case and still end up as one
            // entry, joined in the order of their arrival.
            EXPECT_EQ(cookie, "a=1,b=2");
            EXPECT_EQ(handler->body, "body!");
            EXPECT_EQ(handler->calls,
                      (std::vector<std::string>{"length 0", "length 5", "data", "complete", "content"}))
                << "the redirect hop brings no length and no data";
            EXPECT_TRUE(handler->HasKnownLength());
            EXPECT_EQ(handler->GetKnownLength(), 5u);
        }
        else
        {
            EXPECT_EQ(request->GetError(), WebErrorCode::kFailedToReceiveData);
            // With a failed transport the announced length of 5 and the data do not reach the
            // handler. It hears "abort" in place of "complete" and "content", and so it does not
            // count as done.
            EXPECT_EQ(handler->calls, (std::vector<std::string>{"length 0", "abort"}));
            EXPECT_FALSE(handler->IsDone());
        }
        handler->Release();
    }
}

// An abort before the send: nothing goes out, the send answers false without a log, and the request
// completes as a network error with "Request aborted"; its download handler hears of it once.
TEST_F(WebRequestTest, AnAbortBeforeTheSendEndsTheRequestUnsent)
{
    ScopedWebTransport installed(transport);
    for (const bool withHandler : {false, true})
    {
        SCOPED_TRACE(withHandler);
        transport.Clear();
        RequestRef request("https://saves.example/never");
        // Created in both rounds, but only set on the request in the second. The first round
        // checks that a handler unknown to the request hears nothing.
        auto* handler = NEW_WITH_LABEL(OrderRecordingHandler, kMemWebRequest)();
        if (withHandler)
            request->SetDownloadHandler(handler);
        request->Abort();
        // The repeated call must have no further effect: the handler's list below still holds a
        // single "abort".
        request->Abort();
        EXPECT_TRUE(request->IsModifiable()) << "still not sent";
        LogCapture capture;
        EXPECT_FALSE(request->Send());
        EXPECT_EQ(capture.entries().size(), 0u);
        // Although nothing was sent, the ending still goes through the update, so waiting code
        // works the same for an aborted request as for one that ran.
        ASSERT_TRUE(UpdateUntilDone(*request.request));
        EXPECT_EQ(request->GetError(), WebErrorCode::kAborted);
        EXPECT_EQ(request->GetError(), WebErrorCode::kAborted);
        EXPECT_TRUE(request->IsNetworkError());
        EXPECT_TRUE(transport.Requests().empty()) << "nothing was transmitted";
        EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
        EXPECT_EQ(handler->calls,
                  withHandler ? std::vector<std::string>{"abort"} : std::vector<std::string>{});
        handler->Release();
    }
}

// The operation's progress: 1 once done; before, the mean of the handlers present, 0 with none.
TEST_F(WebRequestTest, TheOperationsProgressIsTheMeanOfItsHandlers)
{
    class SilentTransport final : public WebRequestTransport
    {
    public:
        void Begin(DurezWebRequest& r) override { begun = &r; }
        DurezWebRequest* begun = nullptr;
    } silent;
    ScopedWebTransport installed(silent);
    struct Case
    {
        bool download;
        bool upload;
        // Four of eight announced bytes make the download 0.5, and the unsent upload counts as 0.
        // Both together give (0.5 + 0) / 2 = 0.25, the download alone 0.5, the upload alone 0.
        float progress; // with half the announced body in and the upload unsent
    } cases[] = {{false, false, 0.0f}, {true, false, 0.5f}, {false, true, 0.0f}, {true, true, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.download << c.upload);
        RequestRef request("https://saves.example/", WebRequestMethod::kPost);
        DownloadHandlerBuffer* download = DownloadHandlerBufferCreate();
        if (c.download)
            request->SetDownloadHandler(download);
        // Drops the test's reference. If the handler was set, the request's own keeps it alive; if
        // not, it is destroyed here and the request runs without it.
        download->Release();
        if (c.upload)
            request->SetUploadData({1, 2, 3, 4}, "");
        auto* operation = NEW_WITH_LABEL(DurezWebRequestAsyncOperation, kMemWebRequest)(*request.request);
        // Links the operation to the request, so that the update completing the request also
        // completes the operation.
        request->SetOperation(operation);
        EXPECT_EQ(operation->GetProgress(), 0.0f) << "not sent: nothing yet";
        ASSERT_TRUE(request->Send());
        TransportReportStatus(silent.begun, 200);
        // Announces a body of 8 bytes. Progress needs this total: the four bytes reported next are
        // half only in relation to it.
        TransportReportResponse(silent.begun, 8);
        const uint8_t half[4] = {};
        TransportReportData(silent.begun, half, sizeof half, 8);
        EXPECT_EQ(operation->GetProgress(), c.progress);
        TransportReportFinished(silent.begun);
        DurezWebRequestUpdate();
        EXPECT_TRUE(operation->IsDone());
        // Once done the value is 1 for each row, even for the one without handlers and for an
        // upload of which nothing was sent.
        EXPECT_EQ(operation->GetProgress(), 1.0f);
        operation->Release();
    }
}

// A web request's operation has no priority of its own and never holds a scene back: what a caller
// sets is ignored.
TEST_F(WebRequestTest, TheOperationIgnoresPriorityAndActivationRequests)
{
    RequestRef request("https://saves.example/", WebRequestMethod::kGet);
    auto* operation = NEW_WITH_LABEL(DurezWebRequestAsyncOperation, kMemWebRequest)(*request.request);
    operation->SetPriority(7);
    EXPECT_EQ(operation->GetPriority(), 0);
    operation->SetAllowSceneActivation(false);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    // Its completion gives the request back.
    operation->InvokeCompletion();
    operation->Release();
}

// Each hop that carries the body reads it from its start: a chunked POST redirected by 307 sends
// the whole body twice; an empty upload handler sends no body.
TEST_F(WebRequestTest, EveryHopThatCarriesTheBodyReadsItFromTheStart)
{
    ScopedWebTransport installed(transport);
    transport.Queue(Redirect(307, "https://saves.example/again"));
    transport.Queue({200, "ok", {}, {}});
    RequestRef request("https://saves.example/first", WebRequestMethod::kPost);
    // The same 3000 bytes have to appear in both exchanges. If the second hop went on reading
    // where the first had stopped, it would find nothing left.
    std::string body(3000, 'b');
    request->SetUploadData(std::vector<uint8_t>(body.begin(), body.end()), "");
    request->SetChunkedTransfer(true);
    ASSERT_TRUE(request->Send());
    ASSERT_TRUE(UpdateUntilDone(*request.request));
    ASSERT_EQ(transport.Requests().size(), 2u);
    EXPECT_EQ(transport.Requests()[0].BodyText(), body);
    EXPECT_EQ(transport.Requests()[1].BodyText(), body);
    // The position is 3000 and not 6000: the handler was set back to its start before the second
    // hop and then read to its end once more.
    EXPECT_EQ(request->GetUploadHandler()->GetPosition(), body.size());

    transport.Clear();
    RequestRef empty("https://saves.example/empty", WebRequestMethod::kPut);
    // A null pointer is accepted together with length 0. The handler still counts as present,
    // which is why a Content-Type is sent below although the body is empty.
    UploadHandlerRaw* handler = UploadHandlerRawCreate(nullptr, 0);
    empty->SetUploadHandler(handler);
    handler->Release();
    ASSERT_TRUE(empty->Send());
    ASSERT_TRUE(UpdateUntilDone(*empty.request));
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_TRUE(transport.Requests()[0].body.empty());
    EXPECT_EQ(transport.Requests()[0].Header("Content-Type"), "application/octet-stream");
}

// A download handler whose content is complete before anything goes out (a cache, say): the request
// ends without an error and without a transmission.
TEST_F(WebRequestTest, AHandlerCompleteAtTheStartEndsTheRequestUntransmitted)
{
    class CachedHandler final : public DownloadHandler
    {
    public:
        // Runs the base class's start first and only then completes the content, so that the start
        // cannot reset what the completion has set. The returned value is what tells the request
        // to skip the transport.
        StartResult OnStart() override
        {
            DownloadHandler::OnStart();
            DownloadHandler::CompleteContent();
            return StartResult::kContentComplete;
        }
        bool ReceiveData(const uint8_t*, size_t) override
        {
            ++received;
            return true;
        }
        int received = 0;
    };
    ScopedWebTransport installed(transport);
    auto* handler = NEW_WITH_LABEL(CachedHandler, kMemWebRequest)();
    RequestRef request("https://saves.example/cached");
    request->SetDownloadHandler(handler);
    // Send answers true: finishing early is a success, unlike an abort before the send, which
    // answers false. The completion is again left to the update.
    EXPECT_TRUE(request->Send());
    ASSERT_TRUE(UpdateUntilDone(*request.request));
    EXPECT_EQ(request->GetError(), kWebFinishedEarly) << "finished early, which is no error";
    EXPECT_EQ(request->GetState(), WebRequestState::kDone);
    EXPECT_EQ(request->GetErrorText(), "");
    EXPECT_FALSE(request->IsNetworkError());
    EXPECT_FALSE(request->IsHttpError());
    EXPECT_EQ(request->GetResponseCode(), 0);
    EXPECT_TRUE(transport.Requests().empty()) << "nothing transmitted";
    EXPECT_EQ(handler->received, 0);
    EXPECT_TRUE(handler->IsDone());
    EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
    handler->Release();
}

namespace
{
// Begins every exchange and reports nothing itself: the test reports for it.
class HeldTransport final : public WebRequestTransport
{
public:
    void Begin(DurezWebRequest&) override {}
    void Abort(DurezWebRequest&) override { ++aborts; }
    int aborts = 0;
};

// One report of a transport, as a test scripts it.
struct Report
{
    enum Kind
    {
        kStatus,
        kError,
        kFinished,
        kAbort,
    } kind;
    // Its meaning depends on the kind: the HTTP status for kStatus, a TransportErrorCode as a
    // number for kError. The other two kinds do not use it.
    int32_t value = 0;
};
} // namespace

// The error code moves only away from 0 or 1: the first error stays, and it alone decides whether the
// request ends as a network error (4) or, for a final status of 400 and more, as an HTTP error (5).
TEST_F(WebRequestTest, TheFirstErrorStaysAndDecidesTheFinalState)
{
    struct Case
    {
        const char* name;
        std::vector<Report> reports;
        WebErrorCode error;
        WebRequestState state;
    };
    // Stored as plain integers because a Report has a single value field for statuses and errors.
    // The loop below casts them back before reporting them.
    const auto timeout = static_cast<int32_t>(TransportErrorCode::kTimeout);
    const auto connect = static_cast<int32_t>(TransportErrorCode::kCannotConnect);
    const auto read = static_cast<int32_t>(TransportErrorCode::kReadFailure);
    // In "500 cut short" the read failure wins although the 500 came first: a status does not
    // store an error when it arrives, it is only judged at the end. In "late status" the 500 no
    // longer matters, because the connection error is already stored. Rows that end with an error
    // need no kFinished, since the error itself ends the exchange.
    const Case cases[] = {
        {"200", {{Report::kStatus, 200}, {Report::kFinished}}, WebErrorCode::kOk, WebRequestState::kDone},
        {"404",
         {{Report::kStatus, 404}, {Report::kFinished}},
         WebErrorCode::kGenericHttpError,
         WebRequestState::kHttpError},
        {"500 cut short",
         {{Report::kStatus, 500}, {Report::kError, read}},
         WebErrorCode::kFailedToReceiveData,
         WebRequestState::kNetworkError},
        {"two failures",
         {{Report::kError, timeout}, {Report::kError, read}},
         WebErrorCode::kTimeout,
         WebRequestState::kNetworkError},
        {"late status",
         {{Report::kError, connect}, {Report::kStatus, 500}, {Report::kFinished}},
         WebErrorCode::kCannotConnectToHost,
         WebRequestState::kNetworkError},
        {"abort, then failure",
         {{Report::kAbort}, {Report::kError, timeout}},
         WebErrorCode::kAborted,
         WebRequestState::kNetworkError},
        {"failure, then abort",
         {{Report::kError, timeout}, {Report::kAbort}},
         WebErrorCode::kTimeout,
         WebRequestState::kNetworkError},
    };
    HeldTransport held;
    ScopedWebTransport installed(held);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RequestRef request("https://saves.example/held");
        // Begin is called directly instead of Send: it returns the error code itself, so a refusal
        // at the start would be named in the test's message.
        ASSERT_EQ(request->Begin(), WebErrorCode::kOk);
        EXPECT_EQ(request->GetState(), WebRequestState::kExecuting);
        for (const Report& report : c.reports)
        {
            switch (report.kind)
            {
                case Report::kStatus:
                    request->ReportStatus(report.value);
                    break;
                case Report::kError:
                    TransportReportError(request.request, static_cast<TransportErrorCode>(report.value));
                    break;
                case Report::kFinished:
                    request->ReportFinished();
                    break;
                case Report::kAbort:
                    request->Abort();
                    break;
            }
        }
        EXPECT_FALSE(request->IsDone()) << "completed by the update";
        ASSERT_TRUE(UpdateUntilDone(*request.request));
        EXPECT_EQ(request->GetError(), c.error) << request->GetErrorText();
        EXPECT_EQ(request->GetState(), c.state);
        EXPECT_EQ(request->IsNetworkError(), c.state == WebRequestState::kNetworkError);
        EXPECT_EQ(request->IsHttpError(), c.state == WebRequestState::kHttpError);
        // Progress reaches 1 on failures as well. It says that the request is over, not that its
        // data arrived.
        EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
        EXPECT_EQ(request->GetUploadProgress(), 1.0f);
    }
}

TEST_F(WebRequestTest, StoringAnErrorSucceedsOnlyFromNoError)
{
    RequestRef request("https://saves.example/");
    // The calls build on each other. The code goes from no error to finished early, then to
    // aborted, and there it stays: neither a second error nor kOk can replace it.
    EXPECT_TRUE(request->StoreError(kWebFinishedEarly));
    EXPECT_EQ(request->GetError(), kWebFinishedEarly);
    EXPECT_TRUE(request->StoreError(WebErrorCode::kAborted)) << "1 is no error either";
    EXPECT_FALSE(request->StoreError(WebErrorCode::kTimeout));
    EXPECT_FALSE(request->StoreError(WebErrorCode::kOk));
    EXPECT_EQ(request->GetError(), WebErrorCode::kAborted);
    const struct
    {
        WebErrorCode code;
        WebRequestState state;
    } states[] = {
        {WebErrorCode::kOk, WebRequestState::kDone},
        {kWebFinishedEarly, WebRequestState::kDone},
        {WebErrorCode::kGenericHttpError, WebRequestState::kHttpError},
        {WebErrorCode::kAborted, WebRequestState::kNetworkError},
        {WebErrorCode::kUnknown, WebRequestState::kNetworkError},
        {WebErrorCode::kNoInternetConnection, WebRequestState::kNetworkError},
    };
    // The final state depends on the stored code alone. Only the generic HTTP error leads to the
    // HTTP state; the other real errors in the table lead to the network state.
    for (const auto& s : states)
        EXPECT_EQ(WebRequestFinalStateOf(s.code), s.state) << static_cast<int>(s.code);
}

// A request that is done keeps its outcome: a later abort changes neither its error nor its state,
// and its download handler hears nothing more.
TEST_F(WebRequestTest, AnAbortAfterTheRequestIsDoneChangesNothing)
{
    ScopedWebTransport installed(transport);
    transport.QueueBody(200, "whole");
    RequestRef request("https://saves.example/done");
    auto* handler = NEW_WITH_LABEL(OrderRecordingHandler, kMemWebRequest)();
    request->SetDownloadHandler(handler);
    ASSERT_TRUE(request->Send());
    ASSERT_TRUE(UpdateUntilDone(*request.request));
    // A copy taken before the abort, so that a call added to the handler's list afterwards would
    // show up in the comparison.
    const std::vector<std::string> calls = handler->calls;
    request->Abort();
    EXPECT_EQ(request->GetError(), WebErrorCode::kOk);
    EXPECT_EQ(request->GetState(), WebRequestState::kDone);
    EXPECT_EQ(handler->calls, calls);
    // The late abort does not reach the transport either, whose exchange is long over.
    EXPECT_EQ(transport.AbortCount(), 0);
    handler->Release();
}

// The manager knows every live request once the module's start initialised it; before that a new
// request is refused registration with a logged error and still works. The shutdown aborts what is
// executing and leaves requests not sent yet alone.
TEST_F(WebRequestTest, TheManagerRegistersRequestsOnlyOnceInitialised)
{
    // Undoes the fixture's initialisation, since this test needs the state from before the
    // module's start.
    DurezWebRequestManagerShutdown();
    EXPECT_FALSE(DurezWebRequestManagerIsInitialized());
    // Later counts are compared with this number and not with 0, so the test does not depend on
    // other requests being alive.
    const size_t before = DurezWebRequestManagerLiveCount();
    {
        // The inner scope releases the early request before the manager is initialised again, so
        // that an unregistered request is also destroyed without a manager.
        LogCapture capture;
        RequestRef early("file:///nonexistent-web-request-file");
        EXPECT_EQ(capture.Count("Cannot create web request without initializing the system"), 1u);
        EXPECT_EQ(DurezWebRequestManagerLiveCount(), before) << "left unregistered";
        EXPECT_TRUE(early->IsModifiable());
    }
    DurezWebRequestManagerInitialize();
    EXPECT_TRUE(DurezWebRequestManagerIsInitialized());

    HeldTransport held;
    ScopedWebTransport installed(held);
    LogCapture capture;
    RequestRef executing("https://saves.example/held");
    RequestRef waiting("https://saves.example/not-sent");
    EXPECT_EQ(DurezWebRequestManagerLiveCount(), before + 2);
    EXPECT_EQ(capture.entries().size(), 0u);
    ASSERT_EQ(executing->Begin(), WebErrorCode::kOk);
    // No update follows: the executing request has to be done when the shutdown returns. The
    // waiting one has no exchange to abort, which is why the transport sees only one.
    DurezWebRequestManagerShutdown();
    EXPECT_FALSE(DurezWebRequestManagerIsInitialized());
    EXPECT_EQ(held.aborts, 1);
    EXPECT_TRUE(executing->IsDone());
    EXPECT_EQ(executing->GetError(), WebErrorCode::kAborted);
    EXPECT_EQ(executing->GetState(), WebRequestState::kNetworkError);
    EXPECT_TRUE(waiting->IsModifiable());
    EXPECT_EQ(waiting->GetError(), WebErrorCode::kOk);
    // Brings the manager back for the release of the two requests at the end of the scope and for
    // the fixture's own shutdown after that.
    DurezWebRequestManagerInitialize();
}

// A busy download handler holds the completion back, one update at a time, and its own error becomes
// the request's when the request had none.
TEST_F(WebRequestTest, ABusyHandlerDelaysTheCompletionAndItsOwnErrorIsKept)
{
    class BusyHandler final : public DownloadHandler
    {
    public:
        bool ReceiveData(const uint8_t*, size_t length) override
        {
            AddReceivedBytes(length);
            return true;
        }
        // Counts its own questions, which is why the counter is mutable in a const method. With
        // busyFor 3 it says busy to the first three and idle to the fourth. The test relies on
        // being asked once per update, so a second question in the same update would shorten the
        // delay.
        bool IsBusy() const override
        {
            ++asked;
            return asked <= busyFor;
        }
        WebErrorCode GetErrorCode() const override { return own; }
        void CompleteContent() override
        {
            // Also true if the handler was never asked: with busyFor 0 and asked 0 the comparison
            // holds. The "idle" row thus requires that the question is put at least once before
            // the content is completed.
            completedWhileBusy = asked <= busyFor;
            DownloadHandler::CompleteContent();
        }
        int busyFor = 0;
        mutable int asked = 0;
        bool completedWhileBusy = false;
        WebErrorCode own = WebErrorCode::kOk;
    };
    struct Case
    {
        const char* name;
        int busyFor;
        WebErrorCode own;
        std::optional<TransportErrorCode> failure;
        WebErrorCode error;
        WebRequestState state;
    };
    // In the last row the handler delays a request that has already failed, for two updates, and
    // the timeout then stays: the handler's write error counts only where no error was stored
    // before, as in "own error".
    const Case cases[] = {
        {"idle", 0, WebErrorCode::kOk, std::nullopt, WebErrorCode::kOk, WebRequestState::kDone},
        {"busy 3 updates", 3, WebErrorCode::kOk, std::nullopt, WebErrorCode::kOk, WebRequestState::kDone},
        {"own error", 1, WebErrorCode::kWriteError, std::nullopt, WebErrorCode::kWriteError,
         WebRequestState::kNetworkError},
        {"transport failed first", 2, WebErrorCode::kWriteError, TransportErrorCode::kTimeout,
         WebErrorCode::kTimeout, WebRequestState::kNetworkError},
    };
    ScopedWebTransport installed(transport);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        transport.Clear();
        WebTransportAnswer answer;
        answer.body = "payload";
        answer.error = c.failure;
        transport.Queue(answer);
        auto* handler = NEW_WITH_LABEL(BusyHandler, kMemWebRequest)();
        handler->busyFor = c.busyFor;
        handler->own = c.own;
        RequestRef request("https://saves.example/busy");
        request->SetDownloadHandler(handler);
        ASSERT_TRUE(request->Send());
        // Runs exactly as many updates as the handler is busy for; the one after the loop has to
        // complete the request. For busyFor 3 that is the fourth update.
        for (int i = 0; i < c.busyFor; ++i)
        {
            DurezWebRequestUpdate();
            EXPECT_TRUE(request->IsExecuting()) << "busy after " << i + 1 << " updates";
            EXPECT_FALSE(handler->IsDone());
        }
        DurezWebRequestUpdate();
        ASSERT_TRUE(request->IsDone());
        EXPECT_FALSE(handler->completedWhileBusy);
        EXPECT_EQ(request->GetError(), c.error) << request->GetErrorText();
        EXPECT_EQ(request->GetState(), c.state);
        EXPECT_EQ(DurezWebRequestManagerRunningCount(), 0u);
        handler->Release();
    }
}

// The platform's URL-loading failure codes become web error codes by one table; any other code is
// "Unknown Error". A request failing with one ends as a network error with the mapped code.
TEST_F(WebRequestTest, PlatformFailureCodesBecomeWebErrors)
{
    const struct
    {
        // The last row's value is the smallest 32-bit integer. It is written as a subtraction
        // because 2147483648 does not fit an int and so could not simply be negated as one.
        int32_t platform;
        WebErrorCode code;
    } cases[] = {
        {-1009, WebErrorCode::kNoInternetConnection},
        {-999, WebErrorCode::kAborted},
        {-1001, WebErrorCode::kTimeout},
        {-72007, WebErrorCode::kTimeout},
        {-1002, WebErrorCode::kMalformedUrl},
        {-1003, WebErrorCode::kCannotResolveHost},
        {-1004, WebErrorCode::kCannotConnectToHost},
        {-1007, WebErrorCode::kTooManyRedirects},
        {-1010, WebErrorCode::kInvalidRedirect},
        {-1015, WebErrorCode::kUnrecognizedContentEncoding},
        {-1016, WebErrorCode::kUnrecognizedContentEncoding},
        {-1102, WebErrorCode::kReadError},
        {-1200, WebErrorCode::kSslCannotConnect},
        {-1201, WebErrorCode::kSslCertificateError},
        {-1202, WebErrorCode::kSslCertificateError},
        {-1206, WebErrorCode::kSslCertificateError},
        {-3003, WebErrorCode::kWriteError},
        {122, WebErrorCode::kLoginFailed},
        {300, WebErrorCode::kSslNotSupported},
        {303, WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {305, WebErrorCode::kMalformedUrl},
        {306, WebErrorCode::kCannotResolveProxy},
        // unlisted
        {-1207, WebErrorCode::kUnknown},
        {-1014, WebErrorCode::kUnknown},
        {-1000, WebErrorCode::kUnknown},
        {0, WebErrorCode::kUnknown},
        {304, WebErrorCode::kUnknown},
        {-2147483647 - 1, WebErrorCode::kUnknown},
    };
    HeldTransport held;
    ScopedWebTransport installed(held);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.platform);
        // The mapping is checked by itself first, then through a complete request, so a failure
        // shows whether the table or the reporting is at fault.
        EXPECT_EQ(WebErrorCodeOfPlatformCode(c.platform), c.code);
        RequestRef request("https://saves.example/failing");
        ASSERT_EQ(request->Begin(), WebErrorCode::kOk);
        TransportReportPlatformError(request.request, c.platform);
        // The end is reported after the error, as a transport may do. The mapped code has to
        // survive it.
        TransportReportFinished(request.request);
        ASSERT_TRUE(UpdateUntilDone(*request.request));
        EXPECT_EQ(request->GetError(), c.code);
        EXPECT_EQ(request->GetState(), WebRequestState::kNetworkError);
        EXPECT_EQ(request->GetErrorText(), GetWebErrorString(c.code));
    }
}

// The operation's completion runs its event, then drops the request: a request nobody else holds is
// destroyed there, and the operation stays done with nothing to ask.
TEST_F(WebRequestTest, TheOperationsCompletionLetsItsRequestGo)
{
    class CompletionCounter final : public DurezWebRequestAsyncOperation
    {
    public:
        using DurezWebRequestAsyncOperation::DurezWebRequestAsyncOperation;
        // Notes which request is visible while the event runs. The pointer is only compared later
        // and must not be followed, because the request may be gone by then.
        void InvokeCompletionEvent() override
        {
            requestWhileCompleting = GetRequest();
            ++completions;
        }
        DurezWebRequest* requestWhileCompleting = nullptr;
        int completions = 0;
    };
    ScopedWebTransport installed(transport);
    transport.QueueBody(200, "done");
    const size_t before = DurezWebRequestManagerLiveCount();
    DurezWebRequest* request = DurezWebRequest::Create("https://saves.example/op", WebRequestMethod::kGet);
    auto* operation = NEW_WITH_LABEL(CompletionCounter, kMemWebRequest)(*request);
    request->SetOperation(operation);
    ASSERT_TRUE(request->Send());
    // From here on the local pointer is only borrowed. It remains valid until the update, which
    // ends both of the remaining references.
    request->Release(); // the manager's and the operation's references remain
    EXPECT_EQ(operation->GetRequest(), request);
    EXPECT_FALSE(operation->IsDone()) << "completed in the update";
    // One update does it all: it completes the request, runs the event and drops the operation's
    // reference. The request is destroyed before this call returns.
    DurezWebRequestUpdate();
    EXPECT_EQ(operation->completions, 1);
    EXPECT_EQ(operation->requestWhileCompleting, request) << "the event still sees its request";
    EXPECT_EQ(operation->GetRequest(), nullptr);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(DurezWebRequestManagerLiveCount(), before) << "the request was destroyed";
    // A further update must not run the event again, as the count of 1 below confirms.
    DurezWebRequestUpdate();
    EXPECT_EQ(operation->completions, 1);
    // The operation outlives its request. It is freed only by this last reference, which the test
    // has held since creating it.
    operation->Release();
}
