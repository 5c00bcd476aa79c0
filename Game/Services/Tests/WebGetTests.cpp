// WebGet against a loopback server the test starts (127.0.0.1, an ephemeral port, bounded requests)
// over the real web connection: two calls share one runner and both call back with their finished
// request; an error still calls back and raises no success; the logged URL has no password; a null
// callback is refused at Get; a destroyed runner is made again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Game/Services/WebGet.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/BootConfig.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
[[maybe_unused]] const bool g_WebModule =
    enginetests::AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);

// What the callbacks saw (main thread).
struct Received
{
    std::vector<std::string> texts;
    std::vector<std::string> errors;
    int succeeded = 0;
};
Received g_Received;

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// A fixture class whose static methods the test's delegates name.
struct WebGetProbe : scripting::Object
{
    SCRIPTING_OBJECT(WebGetProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/Tests/WebGetProbe.members.inc"
};

inline void WebGetProbe::Finished(RazezAraruz::WWW* request)
{
    g_Received.texts.push_back(Utf8(request->get_text()));
    scripting::String* error = request->get_error();
    g_Received.errors.push_back(error == nullptr ? "(none)" : Utf8(error));
}
inline void WebGetProbe::Succeeded()
{
    ++g_Received.succeeded;
}
} // namespace

namespace
{
#define SCRIPTING_MEMBERS_DEFINE WebGetProbe
#include "Game/Services/Tests/WebGetProbe.members.inc"
} // namespace

SCRIPTING_CLASS(WebGetProbe, "", "WebGetProbe", enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/Tests/WebGetProbe.members.inc"
}

namespace
{
using Game::WebGet;
using Game::WebGetCallback;

void SetAllowedHosts(const char* hosts)
{
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), hosts,
                       hosts != nullptr ? std::strlen(hosts) : 0);
}

class WebGetTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        DurezWebRequestManagerInitialize();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        SetAllowedHosts("127.0.0.1");
        g_Received = Received{};
    }
    void TearDown() override
    {
        if (WebGet* runner = WebGet::CurrentRunner())
            RazezAraruz::Object::DestroyImmediate(runner->get_gameObject());
        if (MonoScript* script = FindMonoScriptByClass(WebGet::ManagedClass()))
            DestroyObjectImmediately(script, true);
        DurezWebRequestManagerShutdown();
        SetAllowedHosts(nullptr);
        ScriptedEngineTest::TearDown();
    }

    static WebGetCallback* Callback()
    {
        scripting::MethodRecord* method = scripting::ClassFindMethod(WebGetProbe::ManagedClass(), "Finished",
                                                                     1, scripting::kFindStaticOnly);
        return static_cast<WebGetCallback*>(
            scripting::DelegateNew(WebGetCallback::ManagedClass(), nullptr, method, nullptr));
    }
    static scripting::Delegate* SuccessHandler()
    {
        scripting::MethodRecord* method = scripting::ClassFindMethod(WebGetProbe::ManagedClass(), "Succeeded",
                                                                     0, scripting::kFindStaticOnly);
        return scripting::DelegateNew(scripting::Action::ManagedClass(), nullptr, method, nullptr);
    }
    // Frames and web updates until `count` callbacks came (at most 30 s).
    void RunUntilCalledBack(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (g_Received.texts.size() < count && std::chrono::steady_clock::now() < deadline)
        {
            DurezWebRequestUpdate();
            RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(g_Received.texts.size(), count) << "the callbacks never came";
    }

    ScopedWebTransport installed{GetWWWConnectionTransport()};
};

TEST_F(WebGetTest, TwoRequestsShareOneRunnerAndBothCallBack)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest& request) {
            return LoopbackHttpResponse{200, {}, "page " + request.target};
        });
    scripting::Delegate* succeeded = SuccessHandler();
    WebGet::add_RequestSucceeded(succeeded);
    const std::string port = std::to_string(server.Port());
    LogCapture log;
    WebGet::Get(scripting::StringNew(("http://ann:s3cret@127.0.0.1:" + port + "/one").c_str()), Callback());
    WebGet* runner = WebGet::get_Runner();
    WebGet::Get(scripting::StringNew(server.Url("/two").c_str()), Callback());
    EXPECT_EQ(WebGet::get_Runner(), runner);
    EXPECT_EQ(Utf8(runner->get_gameObject()->get_name()), Game::kWebGetRunnerName);
    RunUntilCalledBack(2);
    std::vector<std::string> texts = g_Received.texts;
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"page /one", "page /two"}));
    EXPECT_EQ(g_Received.errors, (std::vector<std::string>{"(none)", "(none)"}));
    EXPECT_EQ(g_Received.succeeded, 2);
    EXPECT_EQ(log.Count(("WebGet: GET http://127.0.0.1:" + port + "/one").c_str()), 1u);
    EXPECT_EQ(log.Count("answered: page /two (error: )"), 1u);
    EXPECT_EQ(log.Count("s3cret"), 0u);
    EXPECT_EQ(log.Count("ann@"), 0u);
    WebGet::remove_RequestSucceeded(succeeded);
}

TEST_F(WebGetTest, AnErrorStillCallsBackWithoutSuccess)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest&) {
            return LoopbackHttpResponse{404, {}, std::string(3000, 'z')};
        });
    scripting::Delegate* succeeded = SuccessHandler();
    WebGet::add_RequestSucceeded(succeeded);
    LogCapture log;
    WebGet::Get(scripting::StringNew(server.Url("/missing").c_str()), Callback());
    RunUntilCalledBack(1);
    EXPECT_EQ(g_Received.errors[0], "404 Not Found");
    EXPECT_EQ(g_Received.succeeded, 0);
    // The response is cut at 1 KiB in the log.
    EXPECT_EQ(log.Count((std::string(1024, 'z') + "...").c_str()), 1u);
    EXPECT_EQ(log.Count(std::string(1025, 'z').c_str()), 0u);
    WebGet::remove_RequestSucceeded(succeeded);
}

// Over the real connection: the text is decoded in the charset the answer names (spaces, quotes and
// later parameters around it), and a relative redirect leads on from the address that answered.
TEST_F(WebGetTest, TextsFollowTheirCharsetAndRelativeRedirectsLeadOn)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest& request)
        {
            if (request.target == "/dir/moved")
                return LoopbackHttpResponse{302, {{"Location", "latin?from=moved"}}, "moved"};
            if (request.target.starts_with("/dir/latin"))
                return LoopbackHttpResponse{
                    200, {{"Content-Type", "text/plain; charset = \"ISO-8859-1\" ; format=flowed"}}, "caf\xE9"};
            return LoopbackHttpResponse{200, {{"Content-Type", "text/plain;CHARSET='us-ascii'"}}, "caf\xE9"};
        });
    WebGet::Get(scripting::StringNew(server.Url("/dir/moved").c_str()), Callback());
    WebGet::Get(scripting::StringNew(server.Url("/ascii").c_str()), Callback());
    RunUntilCalledBack(2);
    std::vector<std::string> texts = g_Received.texts;
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"caf?", "caf\xC3\xA9"}));
    EXPECT_EQ(g_Received.errors, (std::vector<std::string>{"(none)", "(none)"}));
    std::vector<std::string> targets;
    for (const LoopbackHttpRequest& seen : server.Requests())
        targets.push_back(seen.target);
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"/ascii", "/dir/latin?from=moved", "/dir/moved"}));
}

TEST_F(WebGetTest, ANullCallbackIsRefusedAtGet)
{
    std::string raised;
    try
    {
        WebGet::Get(scripting::StringNew("http://127.0.0.1:9/x"), nullptr);
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        raised = scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get()));
    }
    EXPECT_EQ(raised, "ArgumentNullException");
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 0u);
}

TEST_F(WebGetTest, ADestroyedRunnerIsMadeAgain)
{
    WebGet* first = WebGet::get_Runner();
    const std::int32_t firstId = first->GetInstanceID();
    RazezAraruz::Object::DestroyImmediate(first->get_gameObject());
    WebGet* second = WebGet::get_Runner();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetInstanceID(), firstId);
}

TEST(WebGetUrlTest, TheLoggedUrlHasNoUserInformation)
{
    struct Case
    {
        const char* url;
        const char* logged;
    } cases[] = {
        {"https://ann:pw@saves.example:8443/a?b=c#d", "https://saves.example:8443/a?b=c#d"},
        {"http://ann@host/path", "http://host/path"},
        {"http://host/path?mail=a@b", "http://host/path?mail=a@b"},
        {"http://host", "http://host"},
        {"file:///tmp/a@b", "file:///tmp/a@b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::WebGetLoggedUrl(c.url), c.logged) << c.url;
}
} // namespace
