// The managed web requests over the engine's: WWW reading a "file:" address, WWW and DurezWebRequest
// posting forms through the recording transport (the body and content type it received, the status,
// body and error read back), the operation a coroutine waits for, and disposal of a running request.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Reflection.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_WebModuleLoaded = AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);

using RazezAraruz::WebForm;
using RazezAraruz::WWW;
using RazezAraruz::Networking::DurezWebRequest;

std::string Text(scripting::Array* bytes)
{
    const std::size_t length = scripting::ArrayLength(bytes);
    return length == 0
               ? ""
               : std::string(static_cast<const char*>(scripting::ArrayElementAddress(bytes, 0)), length);
}

std::string Text(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

scripting::String* S(const std::string& text)
{
    return scripting::StringNew(text.c_str());
}

class WebRequestScriptingTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DurezWebRequestManagerInitialize();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        char pattern[] = "/tmp/webscripting-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        DurezWebRequestManagerShutdown();
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EngineTest::TearDown();
    }

    std::string folder;
    RecordingWebTransport transport;
};

TEST_F(WebRequestScriptingTest, WWWReadsAFileAddressOnceTheUpdateCompletedIt)
{
    const std::string contents = "{\"level\":3}\n\xC3\xA9";
    std::ofstream(folder + "/save.json", std::ios::binary) << contents;
    WWW* www = WWW::New(S("file://" + folder + "/save.json"));
    EXPECT_FALSE(www->get_isDone());
    EXPECT_TRUE(www->get_keepWaiting());
    EXPECT_EQ(www->get_error(), nullptr);
    DurezWebRequestUpdate();
    ASSERT_TRUE(www->get_isDone());
    EXPECT_FALSE(www->get_keepWaiting());
    EXPECT_EQ(www->get_error(), nullptr);
    EXPECT_EQ(Text(www->get_content()), contents);
    EXPECT_EQ(Text(www->get_text()), contents);
    EXPECT_EQ(www->get_downloadProgress(), 1.0f);
    EXPECT_EQ(www->get_uploadProgress(), 1.0f);

    WWW* missing = WWW::New(S("file://" + folder + "/none.json"));
    DurezWebRequestUpdate();
    ASSERT_TRUE(missing->get_isDone());
    EXPECT_NE(missing->get_error(), nullptr);
    EXPECT_EQ(Text(missing->get_content()), "");
    EXPECT_EQ(Text(missing->get_text()), "");
    www->Dispose();
    missing->Dispose();
}

TEST_F(WebRequestScriptingTest, WWWPostsItsFormAndReadsStatusesAndErrors)
{
    ScopedWebTransport installed(transport);
    struct Case
    {
        WebTransportAnswer answer;
        const char* error; // null: none
        const char* text;
    };
    const Case cases[] = {
        {{200, "stored", {}, {}}, nullptr, "stored"},
        {{404, "", {}, {}}, "404 Not Found", ""},
        {{503, "later", {}, {}}, "503 Service Unavailable", "later"},
        {{399, "edge", {}, {}}, nullptr, "edge"}, // below 400: never an error here
        {{400, "", {}, {}}, "400 Bad Request", ""},
        {{416, "", {}, {}}, "416 Requested Range Not Satisfiable", ""},
        {{417, "", {}, {}}, "417 ", ""},
        {{499, "custom", {}, {}}, "499 ", "custom"}, // no standard reason: the format with an empty one
        {{505, "", {}, {}}, "505 HTTP Version Not Supported", ""},
        {{506, "", {}, {}}, "506 ", ""},
        {{0, "", {}, TransportErrorCode::kCannotConnect}, "Cannot connect to destination host", ""},
    };
    for (const Case& c : cases)
    {
        transport.Clear();
        transport.Queue(c.answer);
        WebForm* form = WebForm::New();
        form->AddTextField(S("b"), S("2"));
        form->AddTextField(S("a"), S("1"));
        WWW* www = WWW::New(S("https://saves.example/post"), form);
        DurezWebRequestUpdate();
        ASSERT_TRUE(www->get_isDone());
        ASSERT_EQ(transport.Requests().size(), 1u);
        EXPECT_EQ(transport.Requests()[0].method, "POST");
        EXPECT_EQ(transport.Requests()[0].BodyText(), "b=2&a=1");
        EXPECT_EQ(transport.Requests()[0].Header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(transport.Requests()[0].Header("Transfer-Encoding"), "") << "a form is never sent chunked";
        if (c.error == nullptr)
            EXPECT_EQ(www->get_error(), nullptr);
        else
            EXPECT_EQ(Text(www->get_error()), c.error);
        EXPECT_EQ(Text(www->get_text()), c.text) << (c.error ? c.error : "ok");
        www->Dispose();
    }
}

TEST_F(WebRequestScriptingTest, WWWReadBeforeARemoteRequestIsDoneLogsAndAnswersEmpty)
{
    ScopedWebTransport installed(transport);
    transport.QueueBody(200, "later");
    WWW* www = WWW::New(S("https://saves.example/slot"));
    {
        LogCapture capture;
        EXPECT_EQ(Text(www->get_text()), "");
        EXPECT_EQ(Text(www->get_content()), "");
        EXPECT_EQ(capture.Count("the body was read before the request completed"), 2u);
    }
    DurezWebRequestUpdate();
    ASSERT_TRUE(www->get_isDone());
    LogCapture capture;
    EXPECT_EQ(Text(www->get_text()), "later");
    EXPECT_EQ(Text(www->get_content()), "later");
    EXPECT_EQ(capture.Count("WWW:"), 0u) << "nothing logged once it is done";
    www->Dispose();
}

TEST_F(WebRequestScriptingTest, WWWReadOfALocalFileWaitsForTheWorkerAtOnce)
{
    ExemptMemoryLabelFromThisTest(kMemScriptManager);
    JobSystemCreateWithWorkers(2);
    ASSERT_NE(GetBackgroundJobQueue(), nullptr);
    const std::string contents = "slot\n\xC3\xA9t\xC3\xA9";
    std::ofstream(folder + "/slot.txt", std::ios::binary) << contents;
    for (const char* prefix : {"file://", "FILE://"})
    {
        SCOPED_TRACE(prefix);
        WWW* www = WWW::New(S(prefix + folder + "/slot.txt"));
        LogCapture capture;
        // Read at once: the request's steps run on a worker and the read waits for them.
        EXPECT_EQ(Text(www->get_text()), contents);
        EXPECT_TRUE(www->get_isDone());
        EXPECT_EQ(Text(www->get_content()), contents);
        EXPECT_EQ(capture.Count("WWW:"), 0u);
        www->Dispose();
    }
    // Let every request go before the queue does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (DurezWebRequestManagerLiveCount() != 0 && std::chrono::steady_clock::now() < deadline)
    {
        RunMainThreadCallbacks(GetBackgroundJobQueue());
        DurezWebRequestUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(DurezWebRequestManagerLiveCount(), 0u);
    JobSystemDestroy();
}

TEST_F(WebRequestScriptingTest, APostedRequestIsReadThroughItsHandlerOnceItsOperationIsDone)
{
    ScopedWebTransport installed(transport);
    transport.QueueBody(200, "ab");
    WebForm* form = WebForm::New();
    form->AddTextField(S("user"), S("ann"));
    form->AddBinaryField(S("data"), scripting::detail::NewByteArray("\x01\x02", 2));
    DurezWebRequest* request = DurezWebRequest::CreatePost(S("http://127.0.0.1:9/save"), form);
    EXPECT_EQ(Text(request->get_method()), "POST");
    EXPECT_EQ(request->get_downloadProgress(), -1.0f) << "not sent";
    RazezAraruz::Networking::DurezWebRequestAsyncOperation* operation = request->SendRequest();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->get_webRequest(), request);
    EXPECT_FALSE(operation->get_isDone());
    DurezWebRequestUpdate();
    EXPECT_TRUE(operation->get_isDone());
    EXPECT_TRUE(request->get_isDone());
    EXPECT_FALSE(request->get_isNetworkError());
    EXPECT_FALSE(request->get_isHttpError());
    EXPECT_EQ(request->get_error(), nullptr);
    EXPECT_EQ(request->get_responseCode(), 200);
    EXPECT_EQ(request->get_downloadedBytes(), 2u);
    EXPECT_EQ(Text(request->get_downloadHandler()->get_text()), "ab");
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_EQ(transport.Requests()[0].BodyText(), Text(form->get_body()));
    EXPECT_EQ(transport.Requests()[0].Header("Content-Type"), form->ContentTypeText());
    EXPECT_EQ(form->ContentTypeText().rfind("multipart/form-data; boundary=\"", 0), 0u);

    EXPECT_NE(CatchManaged([&] { request->SendRequest(); }), nullptr) << "sent once";
    request->Dispose();
    EXPECT_NE(CatchManaged([&] { request->get_isDone(); }), nullptr) << "disposed";
    EXPECT_NE(CatchManaged([&] { request->get_downloadHandler()->get_text(); }), nullptr)
        << "disposed with it";
}

// A POST always gets both handlers; without a form (or with an empty body) it uploads nothing and
// sets no header, with a form it sends the form's body under each of the form's headers.
TEST_F(WebRequestScriptingTest, APostGetsItsHandlersAndTheFormsHeaders)
{
    ScopedWebTransport installed(transport);
    struct Case
    {
        const char* label;
        bool withForm, withField;
    };
    for (const Case& c : {Case{"no form", false, false}, Case{"an empty form", true, false},
                          Case{"a text field", true, true}})
    {
        SCOPED_TRACE(c.label);
        transport.QueueBody(200, "ok");
        WebForm* form = c.withForm ? WebForm::New() : nullptr;
        if (c.withField)
            form->AddTextField(S("user"), S("ann"));
        DurezWebRequest* request = DurezWebRequest::CreatePost(S("http://127.0.0.1:9/post"), form);
        EXPECT_NE(request->get_uploadHandler(), nullptr);
        ASSERT_NE(request->get_downloadHandler(), nullptr);
        const std::size_t before = transport.Requests().size();
        ASSERT_NE(request->SendRequest(), nullptr);
        DurezWebRequestUpdate();
        ASSERT_EQ(transport.Requests().size(), before + 1);
        const auto& sent = transport.Requests().back();
        EXPECT_EQ(sent.BodyText(), c.withField ? "user=ann" : "");
        // Without a form the upload handler brings the engine's default type.
        EXPECT_EQ(sent.Header("Content-Type"),
                  c.withForm ? form->ContentTypeText() : std::string(kDefaultWebUploadContentType));
        EXPECT_EQ(Text(request->get_downloadHandler()->get_text()), "ok");
        request->Dispose();
    }
}

// The request keeps a URI field it never writes, and it has no plain native form: marshalling it as a
// structure names that field.
TEST_F(WebRequestScriptingTest, ARequestHasAUriFieldAndNoNativeForm)
{
    scripting::ClassRecord* klass = DurezWebRequest::ManagedClass();
    scripting::FieldRecord* uri = scripting::ClassGetFieldFromName(klass, "m_Uri");
    ASSERT_NE(uri, nullptr);
    DurezWebRequest* request = DurezWebRequest::CreateGet(S("http://127.0.0.1:9/uri"));
    EXPECT_EQ(request->m_Uri, nullptr);
    ScriptingExceptionPtr raised = CatchManaged([&] { DurezWebRequest::ConvertToNative(request, nullptr); });
    ASSERT_NE(raised, nullptr);
    EXPECT_STREQ(scripting::ClassGetName(scripting::ObjectGetClass(raised)), "MarshalDirectiveException");
    EXPECT_EQ(Text(scripting::ExceptionGetMessage(raised)),
              "Cannot marshal field 'm_Uri' of type 'DurezWebRequest': Reference type field marshaling is "
              "not supported.");
    request->Dispose();
}

TEST_F(WebRequestScriptingTest, DisposingARunningRequestAbortsIt)
{
    class SilentTransport final : public WebRequestTransport
    {
    public:
        void Begin(::DurezWebRequest&) override {}
        void Abort(::DurezWebRequest&) override { ++aborts; }
        int aborts = 0;
    } silent;
    ScopedWebTransport installed(silent);
    DurezWebRequest* request = DurezWebRequest::CreateGet(S("https://saves.example/slow"));
    RazezAraruz::Networking::DurezWebRequestAsyncOperation* operation = request->SendRequest();
    DurezWebRequestUpdate();
    EXPECT_FALSE(operation->get_isDone());
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 1u);
    request->Dispose();
    EXPECT_EQ(silent.aborts, 1);
    DurezWebRequestUpdate();
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 0u) << "aborted, then completed";
    EXPECT_NE(CatchManaged([&] { operation->get_isDone(); }), nullptr) << "the operation went with it";
}
// A script's address resolves against the local base before the engine sees it, and a redirect's
// Location is resolved by the managed module: relative locations lead on from the current address,
// and one that makes no URI is logged with the managed exception and ends the request with 5.
TEST_F(WebRequestScriptingTest, AddressesAndRedirectsResolveThroughTheManagedModule)
{
    // The module's table, as the player builds it before any request runs (kept for the process).
    ExemptMemoryLabelFromThisTest(kMemScriptManager);
    ASSERT_NE(GetDurezWebRequestScriptingClasses().webRequestUtils_RedirectTo, nullptr);
    ScopedWebTransport installed(transport);

    DurezWebRequest* rooted = DurezWebRequest::CreateGet(S("/saves/slot 1"));
    EXPECT_EQ(Text(rooted->get_url()), "http://localhost/saves/slot%201");
    rooted->Dispose();
    DurezWebRequest* bare = DurezWebRequest::CreateGet(S("127.0.0.1:8080/x"));
    EXPECT_EQ(Text(bare->get_url()), "http://127.0.0.1:8080/x");
    bare->Dispose();
    EXPECT_NE(CatchManaged([&] { DurezWebRequest::CreateGet(S("http://ho st/")); }), nullptr)
        << "an address that makes no URI raises";

    struct Case
    {
        const char* location;
        const char* next; // null: refused
    };
    const Case cases[] = {
        {"../c?x=1", "https://saves.example/a/c?x=1"},
        {"/top", "https://saves.example/top"},
        {"https://other.example", "https://other.example/"},
        {"http://ho st/", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        transport.Clear();
        WebTransportAnswer redirect;
        redirect.status = 301;
        redirect.headers = {{"Location", c.location}};
        transport.Queue(redirect);
        transport.Queue({200, "moved here", {}, {}});
        LogCapture capture;
        DurezWebRequest* request = DurezWebRequest::CreateGet(S("https://saves.example/a/b/page"));
        request->SendRequest();
        for (int i = 0; i < 20 && !request->get_isDone(); ++i)
            DurezWebRequestUpdate();
        ASSERT_TRUE(request->get_isDone());
        if (c.next == nullptr)
        {
            EXPECT_TRUE(request->get_isNetworkError());
            EXPECT_EQ(transport.Requests().size(), 1u);
            EXPECT_TRUE(capture.Contains("DurezWebRequest redirect failed: "));
            EXPECT_TRUE(capture.Contains("Invalid URI: The hostname could not be parsed."));
        }
        else
        {
            EXPECT_EQ(request->get_error(), nullptr) << Text(request->get_error());
            ASSERT_EQ(transport.Requests().size(), 2u);
            EXPECT_EQ(transport.Requests()[1].url, c.next);
            EXPECT_EQ(Text(request->get_url()), c.next);
            EXPECT_EQ(Text(request->get_downloadHandler()->get_text()), "moved here");
        }
        request->Dispose();
    }
}
// With a background queue the redirect's resolution runs on a worker, attached to the domain the
// request captured, and reaches the managed module there.
TEST_F(WebRequestScriptingTest, ARedirectResolvesOnAWorkerThroughTheManagedModule)
{
    ExemptMemoryLabelFromThisTest(kMemScriptManager);
    ASSERT_NE(GetDurezWebRequestScriptingClasses().webRequestUtils_RedirectTo, nullptr);
    JobSystemCreateWithWorkers(2);
    ASSERT_NE(GetBackgroundJobQueue(), nullptr);
    ScopedWebTransport installed(transport);
    struct Case
    {
        const char* location;
        const char* next; // null: refused
    };
    const Case cases[] = {
        {"../c?x=1", "https://saves.example/a/c?x=1"},
        {"http://ho st/", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        transport.Clear();
        WebTransportAnswer redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", c.location}};
        transport.Queue(redirect);
        transport.Queue({200, "moved here", {}, {}});
        LogCapture capture;
        DurezWebRequest* request = DurezWebRequest::CreateGet(S("https://saves.example/a/b/page"));
        request->SendRequest();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!request->get_isDone() && std::chrono::steady_clock::now() < deadline)
        {
            RunMainThreadCallbacks(GetBackgroundJobQueue());
            DurezWebRequestUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(request->get_isDone());
        if (c.next == nullptr)
        {
            EXPECT_TRUE(request->get_isNetworkError());
            EXPECT_TRUE(capture.Contains("DurezWebRequest redirect failed: "));
        }
        else
        {
            EXPECT_EQ(request->get_error(), nullptr) << Text(request->get_error());
            EXPECT_EQ(Text(request->get_url()), c.next);
        }
        request->Dispose();
    }
    // Let every request go before the queue does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (DurezWebRequestManagerLiveCount() != 0 && std::chrono::steady_clock::now() < deadline)
    {
        RunMainThreadCallbacks(GetBackgroundJobQueue());
        DurezWebRequestUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(DurezWebRequestManagerLiveCount(), 0u);
    JobSystemDestroy();
}

// A body's text is decoded in the charset its Content-Type names; an encoding the module cannot read
// gives one warning and UTF-8.
TEST_F(WebRequestScriptingTest, TheBodysTextFollowsItsCharset)
{
    ScopedWebTransport installed(transport);
    struct Case
    {
        const char* contentType;
        const char* body;
        const char* text; // UTF-8
        bool warned;
    };
    const Case cases[] = {
        {"text/plain; charset=\"ISO-8859-1\"; format=flowed", "caf\xE9", "caf\xC3\xA9", false},
        {"text/plain; Charset = 'us-ascii'", "caf\xE9", "caf?", false},
        {"text/plain", "caf\xC3\xA9", "caf\xC3\xA9", false},
        {"text/plain; charset=x-unknown", "caf\xC3\xA9", "caf\xC3\xA9", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.contentType);
        transport.Clear();
        transport.Queue({200, c.body, {{"Content-Type", c.contentType}}, {}});
        LogCapture capture;
        DurezWebRequest* request = DurezWebRequest::CreateGet(S("https://saves.example/text"));
        request->SendRequest();
        for (int i = 0; i < 20 && !request->get_isDone(); ++i)
            DurezWebRequestUpdate();
        ASSERT_TRUE(request->get_isDone());
        EXPECT_EQ(Text(request->get_downloadHandler()->get_contentText()), c.text);
        EXPECT_EQ(Text(request->get_downloadHandler()->get_content()), c.body);
        EXPECT_EQ(capture.Count("Unsupported encoding 'x-unknown' ('x-unknown' is not a supported encoding "
                                "name.); decoding as UTF-8."),
                  c.warned ? 1u : 0u);
        request->Dispose();
    }
}

// An audio module that records the clips asked of it and makes none.
struct RecordingAudio : IAudio
{
    struct Ask
    {
        std::string url;
        bool stream;
        bool compressed;
        std::int32_t audioType;
    };
    std::vector<Ask> asks;
    void SetPause(bool) override {}
    std::uint64_t GetDSPClock() const override { return 0; }
    std::uint32_t GetOutputSampleRate() const override { return 0; }
    std::uint32_t GetDSPBufferSize() const override { return 0; }
    bool GetStayPaused() const override { return false; }
    void StopAll() override {}
    void RefreshAfterLoad() override {}
    Object* InitWebStream(IWWWStream* stream, const char* url, bool streamFlag, bool compressedFlag,
                          std::int32_t audioType) override
    {
        EXPECT_NE(stream, nullptr) << "the download reaches the module as a stream";
        asks.push_back({url != nullptr ? url : "", streamFlag, compressedFlag, audioType});
        return nullptr;
    }
};

// WWW's audio getters hand the request's handler and address to the audio module with their
// stream flag and type (threeD changes nothing, compression is never asked for) and answer what it
// makes: here none, so null.
TEST_F(WebRequestScriptingTest, WWWAsksTheAudioModuleForAClipOfItsDownload)
{
    std::ofstream(folder + "/tone.wav", std::ios::binary) << "RIFF";
    const std::string url = "file://" + folder + "/tone.wav";
    WWW* www = WWW::New(S(url));
    DurezWebRequestUpdate();
    ASSERT_TRUE(www->get_isDone());
    RecordingAudio audio;
    IAudio* saved = GetAudioModule();
    SetAudioModule(&audio);
    EXPECT_EQ(www->GetAudioClipOf(true), nullptr);
    EXPECT_EQ(www->GetAudioClipWith(false, true, 13), nullptr);
    SetAudioModule(saved);
    ASSERT_EQ(audio.asks.size(), 2u);
    EXPECT_EQ(audio.asks[0].url, url);
    EXPECT_FALSE(audio.asks[0].stream);
    EXPECT_FALSE(audio.asks[0].compressed);
    EXPECT_EQ(audio.asks[0].audioType, 0);
    EXPECT_EQ(audio.asks[1].url, url);
    EXPECT_TRUE(audio.asks[1].stream);
    EXPECT_FALSE(audio.asks[1].compressed);
    EXPECT_EQ(audio.asks[1].audioType, 13);
    scripting::ClassRecord* klass = WWW::ManagedClass();
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "GetAudioClip", 1), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "GetAudioClip", 3), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "CreateClipFromHandler", 4), nullptr);
    www->Dispose();
}

// The encoding a body decodes in is picked from its Content-Type on its own: the charset's name, or
// UTF-8 (with one warning for a name the module cannot read).
TEST_F(WebRequestScriptingTest, TheTextEncodingIsPickedFromTheContentType)
{
    ScopedWebTransport installed(transport);
    struct Case
    {
        const char* contentType;
        const char* encoding;
        bool warned;
    };
    const Case cases[] = {
        {"text/plain; charset=\"ISO-8859-1\"; format=flowed", "ISO-8859-1", false},
        {"text/plain; CHARSET = ' utf-16be ' ", "utf-16be", false},
        {"text/plain", "utf-8", false},
        {"text/plain; charset", "utf-8", false},
        {"text/plain; charset=x-unknown", "utf-8", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.contentType);
        transport.Clear();
        transport.Queue({200, "body", {{"Content-Type", c.contentType}}, {}});
        DurezWebRequest* request = DurezWebRequest::CreateGet(S("https://saves.example/text"));
        request->SendRequest();
        for (int i = 0; i < 20 && !request->get_isDone(); ++i)
            DurezWebRequestUpdate();
        ASSERT_TRUE(request->get_isDone());
        LogCapture capture;
        EXPECT_EQ(Text(request->get_downloadHandler()->PickTextEncoding()), c.encoding);
        EXPECT_EQ(capture.Count("Unsupported encoding 'x-unknown' ('x-unknown' is not a supported encoding "
                                "name.); decoding as UTF-8."),
                  c.warned ? 1u : 0u);
        request->Dispose();
    }
}

// content and contentText read through the handler's own ReadContent: the base keeps no body (null,
// and "" as text), the buffer answers a copy of what it received.
TEST_F(WebRequestScriptingTest, TheContentIsReadThroughTheHandlersOwnReadContent)
{
    using RazezAraruz::Networking::DownloadHandler;
    using RazezAraruz::Networking::DownloadHandlerBuffer;
    scripting::ClassRecord* base = DownloadHandler::ManagedClass();
    for (const char* name : {"ReadContent", "ReadContentText"})
    {
        scripting::MethodRecord* method = scripting::ClassGetMethodFromName(base, name, 0);
        ASSERT_NE(method, nullptr) << name;
        EXPECT_TRUE((scripting::MethodGetFlags(method) & scripting::kMethodVirtual) != 0) << name;
    }
    auto* bare = static_cast<DownloadHandler*>(scripting::ObjectNew(base));
    EXPECT_EQ(bare->get_content(), nullptr);
    EXPECT_EQ(Text(bare->get_contentText()), "");

    ScopedWebTransport installed(transport);
    transport.Queue({200, "caf\xE9", {{"Content-Type", "text/plain; charset=iso-8859-1"}}, {}});
    DurezWebRequest* request = DurezWebRequest::CreateGet(S("https://saves.example/text"));
    request->SendRequest();
    for (int i = 0; i < 20 && !request->get_isDone(); ++i)
        DurezWebRequestUpdate();
    ASSERT_TRUE(request->get_isDone());
    DownloadHandler* handler = request->get_downloadHandler();
    ASSERT_EQ(scripting::ObjectGetClass(handler), DownloadHandlerBuffer::ManagedClass());
    scripting::Array* first = handler->get_content();
    EXPECT_EQ(Text(first), "caf\xE9");
    EXPECT_NE(handler->get_content(), first) << "a fresh copy each read";
    EXPECT_EQ(Text(handler->get_contentText()), "caf\xC3\xA9");
    request->Dispose();
}
} // namespace
} // namespace enginetests
