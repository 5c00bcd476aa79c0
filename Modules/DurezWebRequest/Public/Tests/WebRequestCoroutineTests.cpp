// Web requests waited for by a script's coroutine on the engine's coroutine runner: a yielded WWW
// (a custom yield instruction) and a yielded request operation each hold the coroutine until the
// web-request update completed the request, and the coroutine then reads the response. Frames run
// the web-request update first, as the player loop's early update does.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
// The fixture script: Fetch waits for a WWW of the address, then for a request of it, and records
// what each read (native records; the collector never looks at them).
struct WebFetcher : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(WebFetcher, RazezAraruz::MonoBehaviour)
    static std::vector<std::string> s_Log;
    static int s_Frame;

    static std::string Text(scripting::String* text)
    {
        std::string out;
        if (text != nullptr)
            scripting::StringToUtf8(text, out);
        return out;
    }
    static scripting::CoroutineBody FetchBody(scripting::String* url)
    {
        RazezAraruz::WWW* www = RazezAraruz::WWW::New(url);
        co_yield www;
        s_Log.push_back("www at " + std::to_string(s_Frame) + ": " + Text(www->get_text()));
        www->Dispose();
        RazezAraruz::Networking::DurezWebRequest* request =
            RazezAraruz::Networking::DurezWebRequest::CreateGet(url);
        co_yield request->SendRequest();
        s_Log.push_back("request at " + std::to_string(s_Frame) + ": " +
                        Text(request->get_downloadHandler()->get_text()));
        request->Dispose();
    }

#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/DurezWebRequest/Public/Tests/WebFetcher.members.inc"
};
std::vector<std::string> WebFetcher::s_Log;
int WebFetcher::s_Frame = 0;

#define SCRIPTING_MEMBERS_DEFINE WebFetcher
#include "Modules/DurezWebRequest/Public/Tests/WebFetcher.members.inc"
scripting::IEnumerator* WebFetcher::Fetch(scripting::String* url)
{
    return scripting::CoroutineEnumerator::Start(FetchBody(url));
}
} // namespace enginetests

SCRIPTING_CLASS(enginetests::WebFetcher, "ExportFixture", "WebFetcher", enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/DurezWebRequest/Public/Tests/WebFetcher.members.inc"
}

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_WebModuleLoaded = AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);

class WebRequestCoroutineTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        DurezWebRequestManagerInitialize();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        WebFetcher::s_Log.clear();
        WebFetcher::s_Frame = 0;
    }
    void TearDown() override
    {
        DurezWebRequestManagerShutdown();
        std::vector<std::string>().swap(WebFetcher::s_Log);
        ScriptedEngineTest::TearDown();
    }
    // Frames until the script logged both stages (at most 30).
    void RunUntilFetched()
    {
        for (int frame = 1; frame <= 30 && WebFetcher::s_Log.size() < 2; ++frame)
        {
            WebFetcher::s_Frame = frame;
            DurezWebRequestUpdate();
            RunFrame(0.02);
        }
    }
};

TEST_F(WebRequestCoroutineTest, ACoroutineWaitsForAFileDownloadAndForARequestOperation)
{
    char pattern[] = "/tmp/webcoroutine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::ofstream(folder + "/level.txt") << "level 7";
    GameObject* gameObject = NewGameObject("Fetcher");
    MonoBehaviour* native = AddScript(*gameObject, WebFetcher::ManagedClass());
    ASSERT_NE(native, nullptr);
    auto* script = static_cast<WebFetcher*>(native->GetInstance());
    LogCapture capture;
    ASSERT_NE(script->StartCoroutine(
                  script->Fetch(scripting::StringNew(("file://" + folder + "/level.txt").c_str()))),
              nullptr);
    EXPECT_TRUE(WebFetcher::s_Log.empty()) << "the coroutine waits for the download";
    RunUntilFetched();
    ASSERT_EQ(WebFetcher::s_Log.size(), 2u);
    EXPECT_EQ(WebFetcher::s_Log[0], "www at 1: level 7");
    EXPECT_EQ(WebFetcher::s_Log[1].substr(WebFetcher::s_Log[1].find(':')), ": level 7");
    EXPECT_TRUE(capture.entries().empty());
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(WebRequestCoroutineTest, AnHttpAnswerArrivingInALaterFrameResumesTheCoroutineThen)
{
    // Answers only when told to, as a network transport would some frames later.
    class LaterTransport final : public WebRequestTransport
    {
    public:
        void Begin(DurezWebRequest& request) override { pending.push_back(&request); }
        void AnswerAll(const char* body)
        {
            for (DurezWebRequest* request : pending)
            {
                TransportReportStatus(request, 200);
                TransportReportData(request, reinterpret_cast<const uint8_t*>(body), std::strlen(body), 0);
                TransportReportFinished(request);
            }
            pending.clear();
        }
        std::vector<DurezWebRequest*> pending;
    } later;
    ScopedWebTransport installed(later);
    GameObject* gameObject = NewGameObject("Fetcher");
    MonoBehaviour* native = AddScript(*gameObject, WebFetcher::ManagedClass());
    ASSERT_NE(native, nullptr);
    auto* script = static_cast<WebFetcher*>(native->GetInstance());
    ASSERT_NE(script->StartCoroutine(script->Fetch(scripting::StringNew("https://levels.example/7"))),
              nullptr);
    for (int frame = 1; frame <= 5; ++frame)
    {
        WebFetcher::s_Frame = frame;
        DurezWebRequestUpdate();
        RunFrame(0.02);
    }
    EXPECT_TRUE(WebFetcher::s_Log.empty()) << "no answer yet";
    ASSERT_EQ(later.pending.size(), 1u);
    later.AnswerAll("seven");
    for (int frame = 6; frame <= 30 && WebFetcher::s_Log.size() < 2; ++frame)
    {
        WebFetcher::s_Frame = frame;
        DurezWebRequestUpdate();
        RunFrame(0.02);
        later.AnswerAll("seven again");
    }
    ASSERT_EQ(WebFetcher::s_Log.size(), 2u);
    EXPECT_EQ(WebFetcher::s_Log[0], "www at 6: seven");
    EXPECT_EQ(WebFetcher::s_Log[1].substr(WebFetcher::s_Log[1].find(':')), ": seven again");
}
} // namespace
} // namespace enginetests
