// The REST clients and downloaders: the header map, the upload and download handlers on their own,
// the file sink's direct write, and exchanges with a loopback server on 127.0.0.1 through the
// engine's web connection (methods, bodies, headers on the wire, entity tags, redirects, failures
// and a request let go while it runs).

#include "Modules/CloudWebServices/Public/RestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Modules/CloudWebServices/Public/Tests/CloudTestSupport.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/LogCapture.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
using FileDownloader = WebFileDownloader<WebRequestRestClient, WebRequestRestHeaderMap>;

// A sink that keeps the body and counts how often it heard of the end.
class KeepingDownloader final : public RestDownloader, public IRestDownloaderListener
{
public:
    // The object hands itself over as its own listener, so one object is both the sink and the
    // record of its end. RestDownloader is the first base and is constructed before the listener
    // base, so during its constructor the pointer may be stored but not called through.
    KeepingDownloader() : RestDownloader(this) {}
    size_t OnDataReceived(const uint8_t* data, size_t length) override
    {
        // Returning the full length says that every byte was taken; a smaller count would be a
        // refusal, as with the 0 the file sink gives further down.
        body.append(reinterpret_cast<const char*>(data), length);
        return length;
    }
    void OnDownloaderDone(RestDownloader& downloader) override
    {
        EXPECT_EQ(&downloader, this);
        ++doneCalls;
    }
    // The base class knows nothing of body and doneCalls, so Reset() leaves both as they are. A
    // test that sends twice with one sink has to clear body itself.
    std::string body;
    std::atomic<int> doneCalls{0};
};

// A client whose requests can never be made.
class NoRequestClient final : public WebRequestRestClient
{
protected:
    // A null request makes the send fail before any transport is involved, which lets the failure
    // path be tested without a server.
    DurezWebRequest* CreateRequest() override { return nullptr; }
};

// ---- without the network ----

TEST(CloudServicesRestHeaders, TheMapFindsWithoutCaseAndReplacesOrJoins)
{
    // One Set() call. With replace false the value is joined to the one already stored under that
    // name, whatever its case.
    struct Step
    {
        const char* name;
        const char* value;
        bool replace;
    };
    // The steps are applied in order to a fresh map. The pair count is checked beside the value,
    // because a replacement that wrongly added a second entry could still return the expected
    // value.
    struct Case
    {
        std::vector<Step> steps;
        const char* lookup;
        std::optional<std::string> expected;
        size_t pairs;
    };
    // In the third row "a" and then "b" with replace false give "a,b", with no space after the
    // comma and still one pair. The "Accept-Encoding" row shows that a stored name which is merely
    // a prefix of the one looked up is no match.
    const Case cases[] = {
        {{{"Accept", "a", true}}, "accept", std::string("a"), 1},
        {{{"Accept", "a", true}, {"ACCEPT", "b", true}}, "Accept", std::string("b"), 1},
        {{{"Accept", "a", true}, {"accept", "b", false}}, "aCCept", std::string("a,b"), 1},
        {{{"Accept", "a", true}, {"Other", "o", true}}, "Other", std::string("o"), 2},
        {{{"Accept", "a", true}}, "Accept-Encoding", std::nullopt, 1},
        {{}, "Accept", std::nullopt, 0},
    };
    for (const Case& c : cases)
    {
        WebRequestRestHeaderMap map;
        for (const Step& step : c.steps)
            map.Set(step.name, step.value, step.replace);
        const std::string* found = map.Find(c.lookup);
        SCOPED_TRACE(c.lookup);
        // Presence is compared first and a mismatch ends the test, so the expected value is
        // dereferenced only when both sides have one.
        ASSERT_EQ(found != nullptr, c.expected.has_value());
        if (found != nullptr)
        {
            EXPECT_EQ(*found, *c.expected);
        }
        EXPECT_EQ(map.Pairs().size(), c.pairs);
    }
    // The first name given is the one kept.
    WebRequestRestHeaderMap map;
    map.Set("X-Token", "1", true);
    map.Set("x-token", "2", true);
    ASSERT_EQ(map.Pairs().size(), 1u);
    EXPECT_EQ(map.Pairs()[0].first, "X-Token");
}

TEST(CloudServicesRestHeaders, OnlyTheExactContentTypeNameBecomesTheUploadType)
{
    // The lower-case spelling is stored as an ordinary header and found under either case, but it
    // leaves the upload type empty. Setting the type depends on the exact spelling, although
    // lookups do not.
    WebRequestRestClient lower;
    lower.SetRequestHeader("content-type", "text/plain");
    EXPECT_EQ(lower.GetContentType(), "");
    ASSERT_NE(lower.GetRequestHeader("Content-Type"), nullptr);
    EXPECT_EQ(*lower.GetRequestHeader("Content-Type"), "text/plain");

    WebRequestRestClient exact;
    exact.SetRequestHeader("Content-Type", "application/json");
    EXPECT_EQ(exact.GetContentType(), "application/json");
    exact.SetRequestHeader("Content-Type", "text/csv");
    EXPECT_EQ(exact.GetContentType(), "text/csv");
    // Setting the header twice leaves one pair, so SetRequestHeader replaces a value and does not
    // join it.
    EXPECT_EQ(exact.GetRequestHeaders().Pairs().size(), 1u);
}

TEST(CloudServicesRestHandlers, TheUploadHandlerReadsPeeksAndAdvancesWithinItsCopy)
{
    // Each digit equals its own offset, so the text a read returns also shows where it began.
    std::string body = "0123456789";
    WebRequestUploadHandler* handler = WebRequestUploadHandler::Create(
        reinterpret_cast<const uint8_t*>(body.data()), body.size(), "text/plain");
    // Ten characters fit the string's present capacity, so its buffer is overwritten in place and
    // a handler that had kept just the pointer would now read x's.
    body.assign(10, 'x'); // the handler keeps its own copy
    EXPECT_EQ(handler->GetContentType(), "text/plain");
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.0f);

    // The buffer is larger than the ten-byte body and zeroed before each read in the table, so the
    // bytes read are followed by a terminator and can be compared as a string.
    char out[16] = {};
    // Size and count are multiplied as in fread, but the expected result is a number of bytes, not
    // of items.
    struct ReadCase
    {
        size_t size;
        size_t count;
        int64_t expected;
        const char* text;
    };
    // The rows share one handler and continue from each other, so their order matters: 2*2 takes
    // offsets 0 to 3, a count of 0 takes nothing, 3*1 takes 4 to 6, 1*100 is cut to the 3 bytes
    // left, and the last row finds the end and gets 0.
    const ReadCase reads[] = {
        {2, 2, 4, "0123"}, {1, 0, 0, ""}, {3, 1, 3, "456"}, {1, 100, 3, "789"}, {1, 1, 0, ""},
    };
    for (const ReadCase& r : reads)
    {
        std::memset(out, 0, sizeof out);
        EXPECT_EQ(handler->Read(out, r.size, r.count), r.expected) << r.text;
        EXPECT_EQ(std::string(out), r.text);
    }
    EXPECT_FLOAT_EQ(handler->GetProgress(), 1.0f);
    EXPECT_EQ(handler->GetRemaining(), 0u);

    // The rewind gives the next read all ten bytes to return. 2^40 times 2^40 is 2^80, which is 0
    // modulo 2^64, so a wrapped product would read nothing instead of 10.
    handler->ResetReadPosition();
    // A product past size_t reads what is left instead of wrapping.
    EXPECT_EQ(handler->Read(out, size_t(1) << 40, size_t(1) << 40), 10);
    handler->ResetReadPosition();
    // The length goes in as the number of bytes wanted and comes back as the number available at
    // the returned pointer.
    size_t length = 4;
    const uint8_t* peek = handler->GetReadPointer(length);
    ASSERT_NE(peek, nullptr);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(peek), length), "0123");
    // The peek did not move the position, so advancing by 7 lands on 7 and not on 11. Three bytes
    // remain, and the next peek cuts its 100 down to 3.
    handler->Advance(7);
    EXPECT_EQ(handler->GetPosition(), 7u);
    length = 100;
    peek = handler->GetReadPointer(length);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(peek), length), "789");
    // 7 plus 50 is held at the body's end, 10. From there a peek gives null and sets the length to
    // 0, so a caller has to look at the length or the pointer before reading.
    handler->Advance(50);
    EXPECT_EQ(handler->GetPosition(), 10u);
    length = 5;
    EXPECT_EQ(handler->GetReadPointer(length), nullptr);
    EXPECT_EQ(length, 0u);
    handler->Release();

    // An empty body counts as fully sent, so progress is 1 from the start. Its read answers -1,
    // whereas a non-empty body that has been used up answers 0.
    WebRequestUploadHandler* empty = WebRequestUploadHandler::Create(nullptr, 0, "");
    EXPECT_EQ(empty->Read(out, 1, 1), -1);
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    empty->Release();
}

TEST(CloudServicesRestHandlers, TheDownloadHandlerForwardsUntilDetachedAndReportsTheEndOnce)
{
    KeepingDownloader sink;
    WebRequestDownloadHandler* handler = WebRequestDownloadHandler::Create(&sink);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.5f) << "nothing known yet";
    // From here progress is received bytes over this length. 4 of 8 gives 0.5, the same as the
    // value for an unknown length, so it is the next step, 6 of 8 giving 0.75, that shows the
    // ratio is really computed.
    handler->ReceiveContentLength(8);
    const uint8_t bytes[] = {'a', 'b', 'c', 'd'};
    EXPECT_TRUE(handler->ReceiveData(bytes, 4));
    EXPECT_EQ(sink.body, "abcd");
    EXPECT_EQ(handler->GetReceivedBytes(), 4u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.5f);
    EXPECT_TRUE(handler->ReceiveData(bytes, 2));
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.75f);
    // The handler passes the bytes on and offers no copy of its own, so the body has to be taken
    // from the sink.
    EXPECT_EQ(handler->GetData(), nullptr);
    EXPECT_EQ(handler->GetDataLength(), 0u);

    // Only 6 of the announced 8 bytes have arrived, yet the transfer ends as a success with
    // progress 1: the completion call decides, not the byte count.
    handler->CompleteContent();
    handler->OnAbort(); // a late abort after the end changes nothing
    EXPECT_TRUE(sink.IsDone());
    EXPECT_FALSE(sink.HasFailed());
    EXPECT_EQ(sink.doneCalls.load(), 1);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 1.0f);
    handler->Release();

    KeepingDownloader late;
    WebRequestDownloadHandler* detached = WebRequestDownloadHandler::Create(&late);
    // After this the handler refuses data with false, ignores the announced length, so that it
    // still reads 0, and passes neither an abort nor an end to the sink.
    detached->Detach();
    EXPECT_TRUE(detached->IsDetached());
    EXPECT_FALSE(detached->ReceiveData(bytes, 4));
    detached->ReceiveContentLength(4);
    detached->OnAbort();
    detached->CompleteContent();
    EXPECT_EQ(late.body, "");
    EXPECT_FALSE(late.IsDone());
    EXPECT_EQ(late.doneCalls.load(), 0);
    EXPECT_EQ(detached->GetContentLength(), 0u);
    detached->Release();

    KeepingDownloader failing;
    WebRequestDownloadHandler* aborted = WebRequestDownloadHandler::Create(&failing);
    aborted->OnAbort();
    aborted->OnAbort(); // an abort may be told twice
    EXPECT_TRUE(failing.IsDone());
    EXPECT_TRUE(failing.HasFailed());
    EXPECT_EQ(failing.doneCalls.load(), 1);
    // Reset clears both the done and the failed state, which makes the sink fit for another
    // transfer.
    failing.Reset();
    EXPECT_FALSE(failing.IsDone());
    EXPECT_FALSE(failing.HasFailed());
    aborted->Release();
}

// Gives each test a temporary folder of its own. The loopback fixture below builds on it and has
// to call both SetUp and TearDown of this class.
class CloudServicesRestFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTempFolder("rest-client");
        // A fatal failure here skips the test body, so no test writes to paths built from an empty
        // folder name; TearDown still runs.
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(m_Folder, ignored);
    }
    std::string m_Folder;
};

TEST_F(CloudServicesRestFiles, TheDirectWriteMakesFoldersAndReportsWhetherAllWasWritten)
{
    // The join leaves exactly one slash, whether both parts bring one or neither does.
    EXPECT_EQ(JoinServicePath(m_Folder + "/", "/a.json"), m_Folder + "/a.json");
    EXPECT_EQ(JoinServicePath(m_Folder, "a.json"), m_Folder + "/a.json");

    const std::string content = "{\"config\":1}";
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    // None of the folders P, Durez and abc exists yet, so the write has to make all three.
    const std::string nested = JoinServicePath(m_Folder, "P/Durez/abc/config.json");
    {
        // The block ends the sink's life before the file is read back, so the check does not look
        // at a file the sink is still working on.
        RestFileDownloader sink;
        EXPECT_TRUE(sink.WriteWhole(nested, bytes, content.size()));
        EXPECT_EQ(sink.GetBytesWritten(), content.size());
    }
    EXPECT_EQ(ReadFileText(nested), content);
    {
        // A shorter rewrite leaves nothing of the longer file behind.
        RestFileDownloader sink;
        // The first write left 12 bytes; this one writes 3, so the file must now hold just the
        // first three characters.
        EXPECT_TRUE(sink.WriteWhole(nested, bytes, 3));
    }
    EXPECT_EQ(ReadFileText(nested), content.substr(0, 3));
    {
        RestFileDownloader sink;
        // A null pointer with length 0 is a valid write that creates an empty file, not an error.
        EXPECT_TRUE(sink.WriteWhole(m_Folder + "/empty", nullptr, 0));
        EXPECT_TRUE(std::filesystem::exists(m_Folder + "/empty"));
        EXPECT_EQ(ReadFileText(m_Folder + "/empty"), "");
    }

    // A file where the folder should be: refused and logged, nothing accepted.
    {
        // The temporary stream is destroyed at the end of the statement, so "plain" is a closed
        // regular file before the sink tries to use it as a folder.
        std::ofstream(m_Folder + "/plain") << "x";
        LogCapture log;
        RestFileDownloader sink;
        EXPECT_FALSE(sink.WriteWhole(m_Folder + "/plain/inner.json", bytes, content.size()));
        EXPECT_FALSE(sink.IsPathReady());
        EXPECT_EQ(sink.OnDataReceived(bytes, content.size()), 0u);
        EXPECT_GE(log.Count("/plain"), 1u);
    }
    // A folder where the file should be.
    {
        std::filesystem::create_directories(m_Folder + "/dir.json");
        LogCapture log;
        RestFileDownloader sink;
        // The path itself is refused, before any data is offered, and exactly one message is
        // logged.
        EXPECT_FALSE(sink.SetFilePath(m_Folder + "/dir.json"));
        EXPECT_EQ(log.Count("cannot be created"), 1u);
    }
}

// ---- against a loopback server ----

void SetAllowedHosts(const char* hosts)
{
    // A null hosts pointer is passed on with length 0, since strlen must not be given null.
    // TearDown uses this form to take the setting back.
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), hosts,
                       hosts != nullptr ? std::strlen(hosts) : 0);
}

// Runs requests through the web request manager against the loopback address. TearDown undoes
// SetUp in reverse order, so the manager is shut down before the host setting is withdrawn and the
// folder removed.
class CloudServicesRest : public CloudServicesRestFiles
{
protected:
    void SetUp() override
    {
        CloudServicesRestFiles::SetUp();
        DurezWebRequestManagerInitialize();
        // The connection queue, made on the first start, stays for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        SetAllowedHosts("127.0.0.1");
    }
    void TearDown() override
    {
        DurezWebRequestManagerShutdown();
        SetAllowedHosts(nullptr);
        CloudServicesRestFiles::TearDown();
    }
    // Advances web requests until `done` holds (at most 30 s of waiting).
    static bool WaitUntil(const std::function<bool()>& done)
    {
        // A steady clock keeps the limit unaffected by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            // The update is called from this loop, so a test that waited by sleeping alone would
            // not advance its requests.
            DurezWebRequestUpdate();
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The condition is evaluated once more, so a request that finishes in the last pass still
        // counts even if the deadline has gone by.
        return done();
    }
    static bool WaitForClient(WebRequestRestClient& client, const RestDownloader& sink)
    {
        // Both ends are awaited, because the sink's end alone does not make the client done, and
        // the tests read status and headers from the client afterwards.
        return WaitUntil([&] { return sink.IsDone() && client.IsDone(); });
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the transport
    // stays installed for as long as the manager is in use.
    ScopedWebTransport installed{GetWWWConnectionTransport()};
};

TEST_F(CloudServicesRest, AFileDownloadIsAGetWithoutBodyAndAPostWithOne)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest& request) {
            // The server echoes what it was sent, so the downloaded file itself proves the method,
            // target and body: without a body it reads "GET /file []".
            return LoopbackHttpResponse{
                200, {}, request.method + " " + request.target + " [" + request.body + "]"};
        });
    ASSERT_TRUE(server.IsListening());
    struct Case
    {
        const char* body;
        const char* method;
    };
    // Both cases write to the same file, so the second also has to replace the first one's
    // content.
    const Case cases[] = {{"", "GET"}, {"{\"q\":1}", "POST"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        FileDownloader download;
        ASSERT_TRUE(download.SetUp(server.Url("/file"), m_Folder + "/service", "remote.json"));
        download.GetClient().SetRequestHeader("Content-Type", "application/json");
        // An empty body is accepted and leaves the request a GET.
        ASSERT_TRUE(download.SetRequestBody(c.body));
        EXPECT_TRUE(download.Start());
        ASSERT_TRUE(WaitForClient(download.GetClient(), download));
        EXPECT_FALSE(download.HasFailed());
        EXPECT_EQ(download.GetClient().GetResponseCode(), 200);
        const std::string expected = std::string(c.method) + " /file [" + c.body + "]";
        EXPECT_EQ(ReadFileText(m_Folder + "/service/remote.json"), expected);
        EXPECT_EQ(download.GetBytesWritten(), expected.size());
        EXPECT_EQ(download.GetFileName(), "remote.json");
    }
    // One server serves both cases in turn, so the recorded requests stand in the order of the
    // table.
    const std::vector<LoopbackHttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].Header("Content-Type"), "application/json");
}

TEST_F(CloudServicesRest, HeadersReachTheWireOnceWithTheirLastValueAndRefusedOnesAreDropped)
{
    LoopbackHttpServer server([](const LoopbackHttpRequest&) { return LoopbackHttpResponse{200, {}, "ok"}; });
    WebRequestRestClient client;
    KeepingDownloader sink;
    client.SetUrl(server.Url("/post"));
    client.SetDownloader(&sink);
    client.SetRequestHeader("X-Batch", "first");
    // The name differs from the line before only in case, so this replaces "first" and a single
    // header goes out.
    client.SetRequestHeader("x-batch", "second");
    client.SetRequestHeader("content-type", "text/plain"); // a header, not the upload type
    client.SetRequestHeader("Proxy-Authorization", "nope");
    const std::string body = "a=1";
    client.SetPostData(body.data(), static_cast<uint32_t>(body.size()));
    EXPECT_TRUE(client.SendPost());
    // Checked before the first update, while the client still holds the request it has just sent.
    // The handler's type is empty because the header was set in lower case; the value still
    // reaches the server as a plain header.
    ASSERT_NE(client.GetRequest(), nullptr);
    ASSERT_NE(client.GetRequest()->GetUploadHandler(), nullptr);
    EXPECT_EQ(client.GetRequest()->GetUploadHandler()->GetContentType(), "");
    ASSERT_TRUE(WaitForClient(client, sink));
    EXPECT_EQ(sink.body, "ok");
    EXPECT_EQ(sink.doneCalls.load(), 1);

    const std::vector<LoopbackHttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    // The headers are counted one by one because a lookup by name could hide a duplicate.
    size_t batches = 0;
    for (const auto& header : seen[0].headers)
    {
        if (HeaderNamesEqual(header.first, "X-Batch"))
            ++batches;
        EXPECT_FALSE(HeaderNamesEqual(header.first, "Proxy-Authorization"));
    }
    EXPECT_EQ(batches, 1u);
    EXPECT_EQ(seen[0].Header("X-Batch"), "second");
    EXPECT_EQ(seen[0].Header("Content-Type"), "text/plain");
    EXPECT_EQ(seen[0].body, body);
}

TEST_F(CloudServicesRest, TheEntityTagTellsWhetherTheFileChanged)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> responseTag;
        std::optional<std::string> sentTag;
        bool changed;
        const char* storedTag;
    };
    // The server answers 200 in every row, so the verdict comes from comparing tags and not from
    // the status. Only an exactly equal tag means unchanged: "AbC" against "abc" is a change, and
    // so is a response without a tag.
    const Case cases[] = {
        {"tag, nothing sent", std::string("\"v1\""), std::nullopt, true, "\"v1\""},
        {"equal tags", std::string("\"v1\""), std::string("\"v1\""), false, "\"v1\""},
        {"tags differing in case", std::string("\"AbC\""), std::string("\"abc\""), true, "\"AbC\""},
        {"different tags", std::string("\"v2\""), std::string("\"v1\""), true, "\"v2\""},
        {"no tag in the response", std::nullopt, std::string("\"v1\""), true, "\"kept\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> tag = c.responseTag;
        LoopbackHttpServer server(
            [tag](const LoopbackHttpRequest&)
            {
                LoopbackHttpResponse response{200, {}, "content"};
                if (tag.has_value())
                    response.headers.emplace_back("ETag", *tag);
                return response;
            });
        FileDownloader download;
        // Stored beforehand so that the last row can show a response without a tag leaving the old
        // one in place; in the other rows the response's tag replaces it.
        download.SetEntityTag("\"kept\"");
        ASSERT_TRUE(download.SetUp(server.Url("/remote"), m_Folder, "remote.txt"));
        if (c.sentTag.has_value())
            download.GetClient().SetRequestHeader("If-None-Match", *c.sentTag);
        EXPECT_TRUE(download.Start());
        ASSERT_TRUE(WaitForClient(download.GetClient(), download));
        // Has to follow the wait, since the response's tag is not there to compare until the
        // request is done.
        download.CheckEntityTag();
        EXPECT_EQ(download.IsChanged(), c.changed);
        EXPECT_EQ(download.GetEntityTag(), c.storedTag);
        const std::vector<LoopbackHttpRequest> seen = server.Requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Header("If-None-Match"), c.sentTag.value_or(""));
    }
}

TEST_F(CloudServicesRest, ARedirectGivesTheFirstResponsesHeadersAndTheLastStatus)
{
    // The third request (the second send) is answered only once the test has looked at the client,
    // so a fast answer cannot stand in for the forgotten one.
    std::promise<void> answerThird;
    // The future and the counter are declared before the server whose handler refers to them, so
    // they are destroyed after it.
    std::shared_future<void> thirdMayAnswer = answerThird.get_future().share();
    std::atomic<int> served{0};
    LoopbackHttpServer server(
        [&](const LoopbackHttpRequest& request)
        {
            // fetch_add returns the count before the increment: the redirected send uses 0 and 1,
            // so 2 is the second send. The wait has a limit, so the handler cannot block forever.
            if (served.fetch_add(1) == 2)
                thirdMayAnswer.wait_for(std::chrono::seconds(30));
            if (request.target == "/first")
                return LoopbackHttpResponse{302, {{"Location", "/second"}, {"X-Hop", "first"}}, ""};
            return LoopbackHttpResponse{201, {{"X-Hop", "second"}, {"X-Only-Second", "yes"}}, "moved body"};
        });
    WebRequestRestClient client;
    KeepingDownloader sink;
    client.SetUrl(server.Url("/first"));
    client.SetDownloader(&sink);
    EXPECT_TRUE(client.SendGet());
    EXPECT_EQ(client.GetResponseHeader("X-Hop"), nullptr) << "nothing before the request is done";
    ASSERT_TRUE(WaitForClient(client, sink));
    EXPECT_EQ(client.GetResponseCode(), 201);
    ASSERT_NE(client.GetResponseHeader("x-hop"), nullptr);
    EXPECT_EQ(*client.GetResponseHeader("x-hop"), "first");
    // Headers come from the 302 response, while the status 201 and the body come from the one it
    // led to. A header set just by the final response is therefore not found.
    EXPECT_EQ(client.GetResponseHeader("X-Only-Second"), nullptr);
    EXPECT_EQ(sink.body, "moved body");
    EXPECT_EQ(server.Requests().size(), 2u);

    // The next send forgets the previous response.
    client.SetUrl(server.Url("/second"));
    // Without this the sink would still count as done from the first transfer, and the wait below
    // would no longer depend on the new one.
    sink.Reset();
    sink.body.clear();
    EXPECT_TRUE(client.SendGet());
    EXPECT_EQ(client.GetResponseCode(), 0);
    EXPECT_EQ(client.GetResponseHeader("X-Hop"), nullptr);
    // Released only after the checks above and before the wait, which would otherwise be held up
    // by the server's own time limit.
    answerThird.set_value();
    ASSERT_TRUE(WaitForClient(client, sink));
    ASSERT_NE(client.GetResponseHeader("X-Hop"), nullptr);
    EXPECT_EQ(*client.GetResponseHeader("X-Hop"), "second");
}

TEST_F(CloudServicesRest, FailuresReachTheSinkAndSendingWithoutARequestAnswersFalse)
{
    // No request can be made: false, the sink failed, logged.
    {
        LogCapture log;
        NoRequestClient client;
        KeepingDownloader sink;
        client.SetUrl("http://127.0.0.1:1/never");
        client.SetDownloader(&sink);
        EXPECT_FALSE(client.SendGet());
        EXPECT_TRUE(sink.IsDone());
        EXPECT_TRUE(sink.HasFailed());
        EXPECT_EQ(sink.doneCalls.load(), 1);
        // The sink has ended but the client, having no request, is not done. WaitForClient would
        // run to its time limit here, so the results are checked directly.
        EXPECT_FALSE(client.IsDone());
        EXPECT_EQ(client.GetResponseCode(), 0);
        EXPECT_EQ(log.Count("No web request could be made"), 1u);
    }
    // Nothing listens on the port: a transport error, no status.
    {
        uint16_t port = 0;
        {
            // The inner block ends this server once its port is known, which leaves a port that
            // was just valid but has no listener.
            LoopbackHttpServer closed([](const LoopbackHttpRequest&) { return LoopbackHttpResponse{}; });
            port = closed.Port();
        }
        ASSERT_NE(port, 0);
        WebRequestRestClient client;
        KeepingDownloader sink;
        client.SetUrl("http://127.0.0.1:" + std::to_string(port) + "/gone");
        client.SetDownloader(&sink);
        // The return value is left unchecked; what counts is that the failure reaches the sink
        // once.
        client.SendGet();
        ASSERT_TRUE(WaitForClient(client, sink));
        EXPECT_TRUE(sink.HasFailed());
        EXPECT_EQ(sink.doneCalls.load(), 1);
        EXPECT_EQ(client.GetResponseCode(), 0);
    }
    // An error status: the sink failed, the status readable.
    {
        LoopbackHttpServer server(
            [](const LoopbackHttpRequest&) {
                return LoopbackHttpResponse{503, {{"Retry-After", "5"}}, "busy"};
            });
        WebRequestRestClient client;
        KeepingDownloader sink;
        client.SetUrl(server.Url("/busy"));
        client.SetDownloader(&sink);
        // True means that the request was sent, not that it succeeded: the 503 shows up later, in
        // the sink's failure and the status.
        EXPECT_TRUE(client.SendGet());
        ASSERT_TRUE(WaitForClient(client, sink));
        EXPECT_TRUE(sink.HasFailed());
        EXPECT_EQ(client.GetResponseCode(), 503);
        ASSERT_NE(client.GetResponseHeader("Retry-After"), nullptr);
        EXPECT_EQ(*client.GetResponseHeader("Retry-After"), "5");
    }
}

TEST_F(CloudServicesRest, ARequestLetGoWhileItRunsReachesNoSink)
{
    // Declared before the server, whose handler holds it by reference, so it outlives that
    // handler.
    Gate gate;
    LoopbackHttpServer server(
        [&gate](const LoopbackHttpRequest&)
        {
            gate.Wait(); // nothing is answered before the client let go
            return LoopbackHttpResponse{200, {}, std::string(4096, 'b')};
        });
    WebRequestRestClient client;
    KeepingDownloader sink;
    client.SetUrl(server.Url("/slow"));
    client.SetDownloader(&sink);
    EXPECT_TRUE(client.SendGet());
    DurezWebRequest* request = client.GetRequest();
    ASSERT_NE(request, nullptr);
    // The test takes its own reference because ReleaseRequest gives up the client's; without it
    // the polling below could touch a destroyed request. The Release at the end pairs with this.
    request->Retain();
    client.ReleaseRequest();
    gate.Open();
    EXPECT_EQ(client.GetRequest(), nullptr);
    EXPECT_FALSE(client.IsDone());
    // The request itself is polled, since neither the client nor the sink will become done after
    // the release.
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    // Shows that the request did reach the server, so the empty sink below is not explained by
    // nothing having been sent.
    EXPECT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(sink.body, "");
    EXPECT_FALSE(sink.IsDone());
    EXPECT_EQ(sink.doneCalls.load(), 0);
    request->Release();
}
} // namespace
