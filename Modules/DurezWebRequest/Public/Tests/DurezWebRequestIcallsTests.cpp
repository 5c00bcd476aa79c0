// The web request's internal calls as scripts reach them: the error-text table, the setters' codes
// while the request may change and once it was sent, the request header rules (and that no accepted
// value reaches the transport with a line break), the owner checks of every class, and a request run
// end to end over the recording transport with a raw upload and a buffer download.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/BindingConventions.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// Drives the web request module through its managed classes and the static call slots behind them,
// with a recording or a silent transport in place of the network. The fixture initialises the
// manager before a test and shuts it down afterwards. With no background queue here, SendRequest
// runs the first steps itself and DurezWebRequestUpdate delivers the completion, so tests call the
// update before they read final results. Engine setters answer with a numeric code where the
// managed properties raise an exception; both sides are checked.
[[maybe_unused]] const bool g_WebModuleLoaded = AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);

using RazezAraruz::Networking::CertificateHandler;
using RazezAraruz::Networking::DownloadHandler;
using RazezAraruz::Networking::DownloadHandlerBuffer;
using RazezAraruz::Networking::DurezWebRequest;
using RazezAraruz::Networking::UploadHandler;
using RazezAraruz::Networking::UploadHandlerRaw;
using Request = DurezWebRequest*;

// The engine's calls reached through the classes' own slots, as the managed module reaches them.
using Web = DurezWebRequest;
// References and not copies: the slot's content is read at the time of the call, so it does not
// matter whether it was filled before or after this file's statics were initialised.
auto& g_SetUrl = Web::s_SetUrl;
auto& g_GetUrl = Web::s_GetUrl;
// Takes a plain integer so that tests can also pass values the engine has to refuse, such as 7.
std::int32_t g_SetMethod(Request request, std::int32_t method)
{
    return Web::s_SetMethod(request,
                            static_cast<RazezAraruz::Networking::Enums::DurezWebRequestMethod>(method));
}
auto& g_SetCustomMethod = Web::s_SetCustomMethod;
auto& g_SetChunked = Web::s_SetChunked;
auto& g_SetHeader = Web::s_InternalSetRequestHeader;
auto& g_SetUploadHandler = Web::s_SetUploadHandler;
auto& g_SetDownloadHandler = Web::s_SetDownloadHandler;
auto& g_IsExecuting = Web::s_IsExecuting;
auto& g_GetError = Web::s_GetError;
auto& g_Begin = Web::s_BeginWebRequest;
auto& g_Release = Web::s_Release;
auto& g_Abort = Web::s_Abort;
auto& g_ResponseCode = Web::s_get_responseCode;
auto& g_UploadProgress = Web::s_GetUploadProgress;
auto& g_DownloadProgress = Web::s_GetDownloadProgress;
auto& g_IsNetworkError = Web::s_get_isNetworkError;
auto& g_IsHttpError = Web::s_get_isHttpError;
auto& g_IsModifiable = Web::s_get_isModifiable;
auto& g_IsDone = Web::s_get_isDone;
auto& g_DownloadedBytes = Web::s_get_downloadedBytes;
auto& g_DownloadRelease = DownloadHandler::s_Release;
auto& g_ContentType = DownloadHandler::s_GetContentType;
auto& g_Bytes = DownloadHandler::s_InternalGetByteArray;
auto& g_UploadRelease = UploadHandler::s_Release;
auto& g_CertificateRelease = CertificateHandler::s_Release;

// What the engine's setters answer once the request was sent; its text is "Cannot modify request
// at this time".
constexpr std::int32_t kCannotModify = 31;

std::string Text(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

std::string Text(scripting::Array* bytes)
{
    const std::size_t length = scripting::ArrayLength(bytes);
    // An empty array has no element 0 whose address could be asked for, so it is answered
    // separately.
    return length == 0
               ? ""
               : std::string(static_cast<const char*>(scripting::ArrayElementAddress(bytes, 0)), length);
}

scripting::String* S(const std::string& text)
{
    // Passed as a C string, so a zero character inside the text would end it there. Bytes below
    // passes the size and keeps such characters.
    return scripting::StringNew(text.c_str());
}

scripting::Array* Bytes(const std::string& text)
{
    return scripting::detail::NewByteArray(text.data(), text.size());
}

std::string MessageOf(scripting::Exception* exception)
{
    // The placeholder lets a failure message be built whether or not an exception was raised.
    return exception != nullptr ? Text(scripting::ExceptionGetMessage(exception)) : "(none)";
}

bool IsOfClass(scripting::Exception* exception, scripting::ClassRecord* klass)
{
    // Compares the exact class: an ArgumentNullException does not count as an ArgumentException
    // here.
    return exception != nullptr && scripting::ObjectGetClass(exception) == klass;
}

// Begins every exchange and never answers: the request stays executing.
class SilentTransport final : public WebRequestTransport
{
public:
    // The leading :: picks the engine's class, since the using declaration above makes the plain
    // name mean the managed one.
    void Begin(::DurezWebRequest&) override {}
};

class DurezWebRequestIcallsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Needed for each test, since the shutdown in TearDown clears the initialised flag and
        // requests made without it would not be registered.
        DurezWebRequestManagerInitialize();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    void TearDown() override
    {
        // Comes before the base's TearDown, so requests a test left executing are aborted while
        // the engine is still up.
        DurezWebRequestManagerShutdown();
        EngineTest::TearDown();
    }
    // New for each test, so answers and records do not carry over. It receives requests only while
    // a ScopedWebTransport has it installed.
    RecordingWebTransport transport;
};

TEST_F(DurezWebRequestIcallsTest, ErrorCodesHaveTheirTextsAndOthersNone)
{
    // The codes 1 and 39 are the direct neighbours of the range that has texts, 2 to 38; 0 and -1
    // lie further below it.
    const struct
    {
        std::int32_t code;
        const char* text; // null: none
    } cases[] = {
        {2, "Unknown Error"},
        {5, "Malformed URL"},
        {17, "Request aborted"},
        {30, "Encountered invalid redirect (missing Location header?)"},
        {31, "Cannot modify request at this time"},
        {34, "Cannot override system-specified headers"},
        {38, "No Internet Connection"},
        {0, nullptr},
        {1, nullptr},
        {39, nullptr},
        {-1, nullptr},
    };
    for (const auto& c : cases)
    {
        scripting::String* text = DurezWebRequest::GetWebErrorString(c.code);
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr) << c.code;
        else
            EXPECT_EQ(Text(text), c.text) << c.code;
    }
    // The table spells out seven texts; this loop asks for a non-empty one for each of the 37
    // codes from 2 to 38.
    for (std::int32_t code = 2; code <= 38; ++code)
        EXPECT_GT(scripting::StringLength(DurezWebRequest::GetWebErrorString(code)), 0) << code;
}

TEST_F(DurezWebRequestIcallsTest, SettersChangeANewRequestAndAnswerCannotModifyOnceItWasSent)
{
    // The recording transport would answer within Begin, and the executing state could not be
    // observed. This one leaves the request in it.
    SilentTransport silent;
    // Declared after the transport, so it is destroyed first and the installed pointer does not
    // outlast the object.
    ScopedWebTransport installed(silent);
    Request request = DurezWebRequest::CreateGet(S("https://saves.example/a"));
    // The managed field's handler. The slot call in the list sets another one on the engine side
    // only, so the field still has to hold this one at the end.
    DownloadHandler* attached = request->get_downloadHandler();
    auto* upload = UploadHandlerRaw::New(Bytes("xy"));
    auto* download = DownloadHandlerBuffer::New();
    // Closures that return their code, so one list runs twice: before the send expecting 0, after
    // it expecting 31.
    const std::vector<std::pair<const char*, std::function<std::int32_t()>>> setters = {
        {"SetUrl", [&] { return g_SetUrl(request, S("https://saves.example/b")); }},
        {"SetMethod", [&] { return g_SetMethod(request, 2); }},
        {"SetCustomMethod", [&] { return g_SetCustomMethod(request, S("PURGE")); }},
        {"SetChunked", [&] { return g_SetChunked(request, true); }},
        {"InternalSetRequestHeader", [&] { return g_SetHeader(request, S("X-Level"), S("3")); }},
        {"SetUploadHandler", [&] { return g_SetUploadHandler(request, upload); }},
        {"SetDownloadHandler", [&] { return g_SetDownloadHandler(request, download); }},
    };
    EXPECT_TRUE(g_IsModifiable(request));
    EXPECT_FALSE(g_IsExecuting(request));
    EXPECT_EQ(g_ResponseCode(request), 0) << "no response yet";
    EXPECT_EQ(request->get_uploadProgress(), -1.0f) << "not sent";
    for (const auto& [name, set] : setters)
        EXPECT_EQ(set(), 0) << name;
    EXPECT_EQ(Text(g_GetUrl(request)), "https://saves.example/b");

    request->SendRequest();
    EXPECT_FALSE(g_IsModifiable(request));
    EXPECT_TRUE(g_IsExecuting(request));
    EXPECT_FALSE(g_IsDone(request));
    for (const auto& [name, set] : setters)
    {
        const std::int32_t code = set();
        EXPECT_EQ(code, kCannotModify) << name;
        EXPECT_EQ(Text(DurezWebRequest::GetWebErrorString(code)), "Cannot modify request at this time");
    }
    EXPECT_EQ(Text(g_GetUrl(request)), "https://saves.example/b") << "unchanged while executing";
    EXPECT_EQ(g_ResponseCode(request), 0);

    // The managed setters refuse before reaching the engine, and leave the handler fields as they were.
    scripting::Exception* refused = CatchManaged([&] { request->set_url(S("https://saves.example/c")); });
    // Here the refusal is an exception and not a code, as the call goes through the managed
    // property.
    EXPECT_TRUE(IsOfClass(refused, scripting::InvalidOperationException::ManagedClass()))
        << MessageOf(refused);
    refused = CatchManaged([&] { request->set_downloadHandler(nullptr); });
    EXPECT_TRUE(IsOfClass(refused, scripting::InvalidOperationException::ManagedClass()));
    EXPECT_EQ(request->get_downloadHandler(), attached);

    // A second begin has no code to return, so it raises; the message tells it apart from a
    // refused change.
    scripting::Exception* again = CatchManaged([&] { g_Begin(request); });
    EXPECT_TRUE(IsOfClass(again, scripting::InvalidOperationException::ManagedClass()));
    EXPECT_EQ(MessageOf(again),
              "DurezWebRequest has already been sent; cannot begin sending the request again");

    request->Dispose();
    upload->Dispose();
    download->Dispose();
    // Runs what disposing an executing request may have left deferred, while the silent transport
    // is still installed.
    DurezWebRequestUpdate();
}

TEST_F(DurezWebRequestIcallsTest, HeaderRulesAndNoAcceptedValueCarriesALineBreak)
{
    ScopedWebTransport installed(transport);
    transport.QueueBody(200, "");
    Request request = DurezWebRequest::CreateGet(S("https://saves.example/h"));
    // The codes fall into groups: 0 accepts, 32 refuses the name, 33 refuses the value, and 34
    // refuses a name kept for the system. Spellings such as "host" and "SEC-FETCH-MODE" show that
    // protected names are matched without case.
    const struct
    {
        const char* name;
        const char* value;
        std::int32_t code;
    } cases[] = {
        {"Content-Type", "text/plain", 0},
        {"X-Comment", "agent (a (nested) note)", 0},
        {"X-Quoted", "\"a \\\" b\" rest", 0},
        {"X-Folded", "first\r\n second", 0},
        {"X-Tabbed", "first\r\n\tsecond", 0},
        {"Host", "elsewhere.example", 34},
        {"host", "elsewhere.example", 34},
        {"SEC-FETCH-MODE", "cors", 34},
        {"Proxy-Authorization", "x", 34},
        {"Content-Length", "5", 34},
        {"x-durez-version", "1", 34},
        {"X Blank", "1", 32},
        {"", "1", 32},
        {"X-A: 1", "1", 32},
        {"X-A\nX-B", "1", 32},
        {"X-\xC3\xA9", "1", 32},
        {"X-Open", "\"never closed", 33},
        {"X-Inject", "1\r\nX-B: 2", 33},
        {"X-Bare-LF", "a\nb", 33},
        {"X-Bare-CR", "a\rb", 33},
        {"X-Fold-At-End", "a\r\n", 33},
        {"X-Tab", "a\tb", 33},
        {"X-Delete", "a\x7f", 33},
        {"X-Backslash", "a\\b", 33},
        {"X-Unopened", "a)", 33},
        {"X-Unclosed", "(a", 33},
        {"Accept-Encoding", "gzip (fast)", 33},
        {"from", "(me)", 33},
        {"Host", "a\r\nb", 33}, // the value is checked before the name's protection
    };
    // The cases share one request, so accepted headers add up and a refused one would show in the
    // list of sent names below.
    for (const auto& c : cases)
        EXPECT_EQ(g_SetHeader(request, S(c.name), S(c.value)), c.code) << c.name << ": " << c.value;
    // Replaces the earlier value and adds no second header: the sent names still hold X-Comment
    // once, in its first place and first spelling.
    EXPECT_EQ(g_SetHeader(request, S("x-comment"), S("replaced")), 0) << "the same name, without case";
    request->SendRequest();
    DurezWebRequestUpdate();
    ASSERT_EQ(transport.Requests().size(), 1u);
    const RecordedWebRequest& sent = transport.Requests()[0];
    std::vector<std::string> names;
    for (const auto& [name, value] : sent.headers)
    {
        names.push_back(name);
        // Checked on the values as sent, which includes the two that were set with a folded line.
        EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << name;
    }
    // The five accepted names in the order they were set, then X-Durez-Version, which a script may
    // not set and which is sent all the same.
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "X-Comment", "X-Quoted", "X-Folded",
                                               "X-Tabbed", "X-Durez-Version"}));
    EXPECT_EQ(sent.Header("X-Comment"), "replaced");
    // The fold turns into blanks one for one: CR, LF and the blank after them make the three
    // between the words.
    EXPECT_EQ(sent.Header("X-Folded"), "first   second");
    EXPECT_EQ(sent.Header("X-Quoted"), "\"a \\\" b\" rest");
    request->Dispose();
}

TEST_F(DurezWebRequestIcallsTest, EveryInstanceMemberChecksItsOwner)
{
    // Made without running a constructor, so the native pointer is still null, as it is after a
    // Dispose.
    auto* request = static_cast<Request>(scripting::ObjectNew(DurezWebRequest::ManagedClass()));
    auto* download =
        static_cast<DownloadHandler*>(scripting::ObjectNew(DownloadHandlerBuffer::ManagedClass()));
    auto* upload = static_cast<UploadHandler*>(scripting::ObjectNew(UploadHandlerRaw::ManagedClass()));
    auto* certificate =
        static_cast<CertificateHandler*>(scripting::ObjectNew(CertificateHandler::ManagedClass()));
    // Members with arguments mostly get usable ones, so that the missing owner is what they fail
    // on and not the argument.
    const std::vector<std::pair<const char*, std::function<void()>>> members = {
        {"Release", [&] { g_Release(request); }},
        {"Abort", [&] { g_Abort(request); }},
        {"BeginWebRequest", [&] { g_Begin(request); }},
        {"SetUrl", [&] { g_SetUrl(request, S("https://saves.example/")); }},
        {"GetUrl", [&] { g_GetUrl(request); }},
        {"SetMethod", [&] { g_SetMethod(request, 1); }},
        {"SetCustomMethod", [&] { g_SetCustomMethod(request, S("PURGE")); }},
        {"SetChunked", [&] { g_SetChunked(request, true); }},
        {"InternalSetRequestHeader", [&] { g_SetHeader(request, S("X-A"), S("1")); }},
        {"SetUploadHandler", [&] { g_SetUploadHandler(request, nullptr); }},
        {"SetDownloadHandler", [&] { g_SetDownloadHandler(request, nullptr); }},
        {"GetError", [&] { g_GetError(request); }},
        {"IsExecuting", [&] { g_IsExecuting(request); }},
        {"get_isModifiable", [&] { g_IsModifiable(request); }},
        {"get_isDone", [&] { g_IsDone(request); }},
        {"get_responseCode", [&] { g_ResponseCode(request); }},
        {"get_downloadedBytes", [&] { g_DownloadedBytes(request); }},
        {"GetUploadProgress", [&] { g_UploadProgress(request); }},
        {"GetDownloadProgress", [&] { g_DownloadProgress(request); }},
        {"get_isNetworkError", [&] { g_IsNetworkError(request); }},
        {"get_isHttpError", [&] { g_IsHttpError(request); }},
        {"BeginWebRequest (null)", [&] { g_Begin(nullptr); }},
        {"DownloadHandler.Release", [&] { g_DownloadRelease(download); }},
        {"DownloadHandler.GetContentType", [&] { g_ContentType(download); }},
        {"UploadHandler.Release", [&] { g_UploadRelease(upload); }},
        {"CertificateHandler.Release", [&] { g_CertificateRelease(certificate); }},
    };
    for (const auto& [name, member] : members)
    {
        scripting::Exception* exception = CatchManaged(member);
        ASSERT_TRUE(IsOfClass(exception, scripting::ArgumentNullException::ManagedClass())) << name;
        // The parameter name shows that the receiver was refused and not one of the arguments.
        EXPECT_EQ(Text(scripting::ExceptionGetParamName(exception)), "_durez_self") << name;
    }
    // The static byte read takes the handler as an argument and names it destroyed instead.
    scripting::Exception* destroyed = CatchManaged([&] { g_Bytes(download); });
    EXPECT_TRUE(IsOfClass(destroyed, scripting::InvalidOperationException::ManagedClass()));
    EXPECT_EQ(MessageOf(destroyed), "DownloadHandler has already been destroyed");
    // A null handler and a handler without a native object end in the same exception class.
    EXPECT_TRUE(IsOfClass(CatchManaged([&] { g_Bytes(nullptr); }),
                          scripting::InvalidOperationException::ManagedClass()));
}

TEST_F(DurezWebRequestIcallsTest, ARequestRunsEndToEndWithARawUploadAndABufferDownload)
{
    ScopedWebTransport installed(transport);
    // The braces fill status, body, headers and error in that order; the empty last pair means no
    // transport error.
    transport.Queue({201, "stored 4 bytes", {{"Content-Type", "text/plain; charset=utf-8"}}, {}});
    Request request = DurezWebRequest::New(S("https://saves.example/slot/1"), S("put"));
    // The literal reaches Bytes as a C string, so it must not contain a zero byte, which would cut
    // the body short.
    auto* upload = UploadHandlerRaw::New(Bytes("\x01\x02\x03\x04"));
    auto* download = DownloadHandlerBuffer::New();
    request->set_uploadHandler(upload);
    request->set_downloadHandler(download);
    request->SetRequestHeader(S("Content-Type"), S("application/octet-stream"));
    EXPECT_EQ(Text(g_ContentType(download)), "") << "nothing arrived yet";
    EXPECT_EQ(Text(g_Bytes(download)), "");
    // Progress reads -1 before the send and 1 once the request is done, so "not started" differs
    // from 0.
    EXPECT_EQ(request->get_downloadProgress(), -1.0f);
    auto* operation = request->SendRequest();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->get_webRequest(), request);
    // The transport has already answered within SendRequest; the update is what runs the
    // completion, so the results are read after it.
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->get_isDone());
    EXPECT_TRUE(operation->get_isDone());
    EXPECT_FALSE(request->get_isNetworkError());
    EXPECT_FALSE(request->get_isHttpError());
    EXPECT_EQ(g_GetError(request), 0);
    EXPECT_EQ(request->get_responseCode(), 201);
    // "stored 4 bytes" is 14 characters of one byte each.
    EXPECT_EQ(request->get_downloadedBytes(), 14u);
    EXPECT_EQ(request->get_downloadProgress(), 1.0f);
    EXPECT_EQ(Text(g_Bytes(download)), "stored 4 bytes");
    EXPECT_EQ(Text(download->get_text()), "stored 4 bytes");
    EXPECT_EQ(Text(g_ContentType(download)), "text/plain; charset=utf-8");
    ASSERT_EQ(transport.Requests().size(), 1u);
    const RecordedWebRequest& sent = transport.Requests()[0];
    EXPECT_EQ(sent.method, "PUT") << "the method is upper-cased";
    EXPECT_EQ(sent.body, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(sent.Header("Content-Type"), "application/octet-stream");

    // Disposing the request gives the handlers' references back; a handler disposed twice is harmless.
    request->Dispose();
    download->Dispose();
    EXPECT_TRUE(IsOfClass(CatchManaged([&] { download->get_data(); }),
                          scripting::InvalidOperationException::ManagedClass()));
}

// Disposing a request disposes only the handlers it owns (each owned when it is made); the fields
// keep their references either way.
TEST_F(DurezWebRequestIcallsTest, DisposingARequestDisposesOnlyTheHandlersItOwns)
{
    // The four combinations of the two ownership flags, once with Dispose and once with Finalize,
    // make eight cases.
    const struct
    {
        bool ownsDownload;
        bool ownsUpload;
        bool finalised; // dropped and finalised rather than disposed
    } cases[] = {{true, true, false}, {false, true, false}, {true, false, false}, {false, false, false},
                 {true, true, true},  {false, true, true},  {true, false, true},  {false, false, true}};
    for (const auto& c : cases)
    {
        // Gives three digits: 011 is the case where the download handler is not owned, the upload
        // handler is, and the request is finalised.
        SCOPED_TRACE(std::to_string(c.ownsDownload) + std::to_string(c.ownsUpload) +
                     std::to_string(c.finalised));
        Request request = DurezWebRequest::New(S("https://saves.example/slot/1"), S("PUT"));
        // Ownership is on by default, so a handler set without touching the flags ends with its
        // request.
        EXPECT_TRUE(request->get_ownsDownloadHandler());
        EXPECT_TRUE(request->get_ownsUploadHandler());
        EXPECT_TRUE(request->get_ownsCertificateHandler());
        EXPECT_EQ(request->get_certificateHandler(), nullptr) << "nothing sets one";
        auto* upload = UploadHandlerRaw::New(Bytes("abc"));
        auto* download = DownloadHandlerBuffer::New();
        request->set_uploadHandler(upload);
        request->set_downloadHandler(download);
        request->set_ownsDownloadHandler(c.ownsDownload);
        request->set_ownsUploadHandler(c.ownsUpload);
        EXPECT_EQ(request->get_ownsDownloadHandler(), c.ownsDownload);
        EXPECT_EQ(request->get_ownsUploadHandler(), c.ownsUpload);
        if (c.finalised)
        {
            // What the finaliser thread runs for a request nobody disposed.
            request->Finalize();
            EXPECT_EQ(request->m_Ptr, nullptr);
            // The second run finds the pointer already null and must not give back a reference the
            // wrapper no longer holds.
            request->Finalize();
        }
        else
        {
            request->Dispose();
            // Dispose has to bear being called again, as Finalize does above.
            request->Dispose();
        }
        EXPECT_EQ(request->get_downloadHandler(), download);
        EXPECT_EQ(request->get_uploadHandler(), upload);
        // A null m_Ptr marks a disposed handler, so the comparison has to equal the ownership
        // flag, in both directions.
        EXPECT_EQ(download->m_Ptr == nullptr, c.ownsDownload);
        EXPECT_EQ(upload->m_Ptr == nullptr, c.ownsUpload);
        scripting::Exception* read = CatchManaged([&] { download->get_data(); });
        if (c.ownsDownload)
            EXPECT_TRUE(IsOfClass(read, scripting::InvalidOperationException::ManagedClass()));
        else
            EXPECT_EQ(read, nullptr) << "a handler the request does not own stays usable";
        // Ends the handlers the request did not own; for those it did, this is a second Dispose,
        // which has no effect.
        download->Dispose();
        upload->Dispose();
    }
}

// An address the engine refuses when the request starts is not a false success and raises nothing:
// the operation is still answered and completes with the refusal as the request's network error.
TEST_F(DurezWebRequestIcallsTest, ARefusedStartCompletesTheOperationWithItsNetworkError)
{
    const struct
    {
        const char* url;
        std::int32_t code;
    } cases[] = {
        {"https://saves.example/", 4}, // no transport installed: "Unsupported Protocol"
        {"ftp://saves.example/", 4},
        {"no scheme at all", 4}, // resolved against the local base: "http://localhost/no%20scheme%20at%20all"
        {"", 5},                 // "Malformed URL"
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        // Made inside the loop, so the count of refusals at the end covers this case alone.
        LogCapture capture;
        Request request = DurezWebRequest::CreateGet(S(c.url));
        RazezAraruz::Networking::DurezWebRequestAsyncOperation* operation = nullptr;
        scripting::Exception* raised = CatchManaged([&] { operation = request->SendRequest(); });
        EXPECT_EQ(raised, nullptr) << MessageOf(raised);
        ASSERT_NE(operation, nullptr);
        // A refused start still counts as a send: the request cannot be changed and sent again.
        EXPECT_FALSE(g_IsModifiable(request));
        // Without a background queue the first steps run within the send: the prepare step has
        // refused the address already; the operation's completion comes with the next update.
        EXPECT_EQ(g_GetError(request), c.code);
        DurezWebRequestUpdate();
        EXPECT_TRUE(g_IsDone(request));
        EXPECT_TRUE(operation->get_isDone());
        // No response arrived, as the response code of 0 shows, so the failure counts as a network
        // error and not as an HTTP error.
        EXPECT_TRUE(g_IsNetworkError(request));
        EXPECT_FALSE(g_IsHttpError(request));
        EXPECT_EQ(g_GetError(request), c.code);
        EXPECT_EQ(g_ResponseCode(request), 0);
        // The refusal is logged once per request, even though its error is read several times and
        // an update runs in between.
        EXPECT_EQ(capture.Count("refused"), 1u);
        request->Dispose();
    }
}

// A request aborted before its send: the send answers null without raising, nothing goes out, and
// the request is done at once as a network error with "Request aborted"; setters still answer 31.
TEST_F(DurezWebRequestIcallsTest, AnAbortBeforeTheSendAnswersNullAndEndsTheRequest)
{
    ScopedWebTransport installed(transport);
    Request request = DurezWebRequest::CreateGet(S("https://saves.example/never"));
    // On a new request the abort records its error at once, but the request stays modifiable until
    // the send is tried.
    g_Abort(request);
    EXPECT_TRUE(g_IsModifiable(request)) << "still not sent";
    EXPECT_EQ(g_GetError(request), 17);
    RazezAraruz::Networking::DurezWebRequestAsyncOperation* operation = nullptr;
    scripting::Exception* raised = CatchManaged([&] { operation = request->SendRequest(); });
    EXPECT_EQ(raised, nullptr) << MessageOf(raised);
    EXPECT_EQ(operation, nullptr);
    EXPECT_TRUE(g_IsDone(request)) << "done in the send, without an update";
    EXPECT_FALSE(g_IsExecuting(request));
    EXPECT_TRUE(g_IsNetworkError(request));
    EXPECT_FALSE(g_IsHttpError(request));
    EXPECT_EQ(g_GetError(request), 17);
    EXPECT_EQ(Text(DurezWebRequest::GetWebErrorString(g_GetError(request))), "Request aborted");
    EXPECT_EQ(g_DownloadProgress(request), 1.0f);
    // Nothing is executing here, yet the setter refuses: it is the attempted send that closes the
    // request to changes.
    EXPECT_EQ(g_SetUrl(request, S("https://saves.example/other")), kCannotModify);
    // Gives deferred work the chance to run, so the empty record also shows that nothing goes out
    // late.
    DurezWebRequestUpdate();
    EXPECT_TRUE(transport.Requests().empty()) << "nothing was transmitted";
    // The first send answered null and transmitted nothing, but it used up the request's one send
    // all the same.
    scripting::Exception* again = CatchManaged([&] { g_Begin(request); });
    EXPECT_TRUE(IsOfClass(again, scripting::InvalidOperationException::ManagedClass()));
    EXPECT_EQ(MessageOf(again),
              "DurezWebRequest has already been sent; cannot begin sending the request again");
    request->Dispose();
}

// A handler links to its managed wrapper weakly: a new link first detaches the old one, null only
// detaches, and the bindings link a handler to the wrapper that made it and unlink it when the
// wrapper gives its reference up, while a request still holding the handler keeps it alive.
TEST_F(DurezWebRequestIcallsTest, HandlersLinkToTheirWrappersWeakly)
{
    // Notes the order of the attach and detach hooks, so the test can compare the whole sequence
    // at once.
    class LinkRecorder final : public ::DownloadHandler
    {
    public:
        bool ReceiveData(const uint8_t*, size_t) override { return true; }
        void OnDetachManaged() override { calls.push_back("detach"); }
        void OnAttachManaged(ScriptingObjectPtr object) override
        {
            // "attach elsewhere" would show that the hook ran before the handler's link pointed at
            // the new object.
            calls.push_back(object == GetManagedObject() ? "attach" : "attach elsewhere");
        }
        std::vector<std::string> calls;
    };
    auto* recorder = NEW_WITH_LABEL(LinkRecorder, kMemWebRequest)();
    // The link takes any managed object, so plain strings serve as wrappers here.
    ScriptingObjectPtr first = S("first wrapper");
    ScriptingObjectPtr second = S("second wrapper");
    EXPECT_EQ(recorder->GetManagedObject(), nullptr);
    recorder->SetManagedObject(first);
    EXPECT_EQ(recorder->GetManagedObject(), first);
    recorder->SetManagedObject(second);
    EXPECT_EQ(recorder->GetManagedObject(), second);
    recorder->SetManagedObject(nullptr);
    // A second null finds no link and must not run the hook again. Traced: first gives attach,
    // second gives detach and attach, the first null gives detach, this one nothing.
    recorder->SetManagedObject(nullptr);
    EXPECT_EQ(recorder->GetManagedObject(), nullptr);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"attach", "detach", "attach", "detach"}));
    recorder->Release();

    Request request = DurezWebRequest::CreateGet(S("https://saves.example/linked"));
    auto* download = DownloadHandlerBuffer::New();
    // The wrapper's native pointer leads to the engine's handler; the leading :: again tells it
    // from the managed class of the same name.
    auto* native = static_cast<::DownloadHandler*>(OwnedPtrOfManagedObject(download));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetManagedObject(), static_cast<ScriptingObjectPtr>(download));
    auto* upload = UploadHandlerRaw::New(Bytes("body"));
    auto* nativeUpload = static_cast<::UploadHandler*>(OwnedPtrOfManagedObject(upload));
    ASSERT_NE(nativeUpload, nullptr);
    EXPECT_EQ(nativeUpload->GetManagedObject(), static_cast<ScriptingObjectPtr>(upload));
    ASSERT_EQ(g_SetDownloadHandler(request, download), 0);
    native->Retain(); // the test's look after the wrapper let go
    download->Dispose();
    EXPECT_EQ(native->GetManagedObject(), nullptr) << "unlinked when the wrapper let go";
    native->Release();
    upload->Dispose();
    // Disposed last, after the handler's link was checked while the request could still hold it.
    request->Dispose();
}

TEST_F(DurezWebRequestIcallsTest, MethodsOutsideTheFourGoAsCheckedCustomMethods)
{
    ScopedWebTransport installed(transport);
    transport.QueueBody(200, "");
    Request request = DurezWebRequest::New(S("https://saves.example/m"), S("purge"));
    // Only "REPORT" passes. An empty text, a blank, a line break or parentheses give 36, so a
    // method cannot carry a further header line into the request.
    const struct
    {
        const char* method;
        std::int32_t code;
    } cases[] = {
        {"REPORT", 0}, {"", 36}, {"TWO WORDS", 36}, {"GET\r\nX-Injected: 1", 36}, {"A(B)", 36},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_SetCustomMethod(request, S(c.method)), c.code) << c.method;
    EXPECT_EQ(g_SetMethod(request, 4), 36) << "a custom method is named by its text";
    EXPECT_EQ(g_SetMethod(request, 7), 36);
    // Six refusals came after "REPORT" was set: four custom texts and the two numbers above.
    EXPECT_EQ(Text(request->get_method()), "REPORT") << "refusals leave the method as it was";
    EXPECT_TRUE(IsOfClass(CatchManaged([&] { request->set_method(S("")); }),
                          scripting::ArgumentException::ManagedClass()));
    // An empty array raises, while the null array below is accepted and means no body.
    EXPECT_TRUE(IsOfClass(CatchManaged([&] { UploadHandlerRaw::New(Bytes("")); }),
                          scripting::ArgumentException::ManagedClass()));
    // No Dispose of its own is needed: the request owns its upload handler by default and disposes
    // it at the end.
    request->set_uploadHandler(UploadHandlerRaw::New(nullptr));
    // Takes the place of "REPORT"; the text is upper-cased, so the transport records "PURGE".
    request->set_method(S("purge"));
    request->SendRequest();
    DurezWebRequestUpdate();
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_EQ(transport.Requests()[0].method, "PURGE");
    EXPECT_TRUE(transport.Requests()[0].body.empty()) << "a raw handler over null has no body";
    request->Dispose();
}
} // namespace
} // namespace enginetests
