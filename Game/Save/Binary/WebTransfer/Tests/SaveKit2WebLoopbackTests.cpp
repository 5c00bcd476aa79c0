// The binary save kit's web transfer over the real web connection, against an endpoint the test
// starts on 127.0.0.1 (an ephemeral port, bounded requests): an int and a string uploaded under a
// tag, encrypted with AES and with XOR, downloaded and loaded equal; the MD5 password field; after
// a delete, the missing-file status; a damaged download refused by Load with the format error.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "Classes/Durez/WWWConnection.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "Game/Save/Binary/WebTransfer/Tests/SaveKit2TestEndpoint.h"
#include "Game/Save/Binary/WebTransfer/SaveKit2Web.h"
#include "Game/Save/Json/Web/Tests/WebTestSupport.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Runtime/Utilities/BootConfig.h"
#include "ScriptingRuntime/Coroutine.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_WebModuleLoaded = AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);

void SetAllowedHosts(const char* hosts)
{
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption, std::strlen(kWebAllowedHostsBootOption), hosts,
                       hosts != nullptr ? std::strlen(hosts) : 0);
}

// Runs a kit coroutine to its end, advancing web requests until each yielded download is done (at
// most 30 s each: the answers come from another thread).
void RunOverNetwork(scripting::IEnumerator* routine)
{
    auto* enumerator = reinterpret_cast<scripting::CoroutineEnumerator*>(routine);
    while (enumerator->MoveNext())
    {
        scripting::Object* current = enumerator->GetCurrent();
        auto* wait = static_cast<RazezAraruz::CustomYieldInstruction*>(
            current == nullptr ? nullptr
                               : scripting::ObjectIsInstance(current, RazezAraruz::CustomYieldInstruction::ManagedClass()));
        if (wait == nullptr)
            continue;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (wait->MoveNext() && std::chrono::steady_clock::now() < deadline)
        {
            DurezWebRequestUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(wait->MoveNext()) << "the download never finished";
    }
}

using SaveEndpoint = SaveKit2TestEndpoint;

class SaveKit2State : public SaveKit2Test
{
public:
    void Begin() { SetUp(); }
    void End() { TearDown(); }

private:
    void TestBody() override {}
};

class SaveKit2WebLoopbackTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DurezWebRequestManagerInitialize();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Kit.Begin();
        SetAllowedHosts("127.0.0.1");
    }
    void TearDown() override
    {
        DurezWebRequestManagerShutdown();
        SetAllowedHosts(nullptr);
        m_Kit.End();
        EngineTest::TearDown();
    }
    std::string Identifier(const char* file, const char* tag) const
    {
        return server.Url("/saves") + "?tag=" + tag + "&webfilename=" + file + "&webusername=ann&webpassword=abc";
    }

    SaveKit2State m_Kit;
    SaveEndpoint endpoint;
    LoopbackHttpServer server{[this](const LoopbackHttpRequest& request) { return endpoint.Answer(request); }, 32};
    ScopedWebTransport installed{GetWWWConnectionTransport()};
};

TEST_F(SaveKit2WebLoopbackTest, ValuesRoundTripThroughTheEndpointWithBothCiphers)
{
    ASSERT_TRUE(server.IsListening());
    for (SaveKit2EncryptionType cipher : {SaveKit2EncryptionType::kAes, SaveKit2EncryptionType::kXor})
    {
        SCOPED_TRACE(static_cast<int>(cipher));
        SaveKit2Settings settings;
        settings.encrypt = true;
        settings.encryptionType = cipher;

        SaveKit2Web number(Identifier("slot1.dat", "score"), settings);
        RunOverNetwork(number.Upload(std::int32_t(4711)));
        ASSERT_FALSE(number.isError) << number.errorMessage;
        // RFC 1321: MD5("abc"), lower case.
        EXPECT_EQ(endpoint.LastForm()["password"], "900150983cd24fb0d6963f7d28e17f72");
        EXPECT_EQ(endpoint.LastForm()["tag"], "score");

        SaveKit2Web text(Identifier("slot2.dat", "name"), settings);
        // The template names the value form: Upload(text) sends the text itself, not a tagged value.
        RunOverNetwork(text.Upload<std::string>(std::string("Ann \xC3\xA9")));
        ASSERT_FALSE(text.isError) << text.errorMessage;
        EXPECT_EQ(endpoint.File("slot2.dat").find("Ann"), std::string::npos) << "stored encrypted";
        EXPECT_FALSE(endpoint.File("slot2.dat").empty());

        SaveKit2Web numberBack(Identifier("slot1.dat", "score"), settings);
        RunOverNetwork(numberBack.Download());
        ASSERT_FALSE(numberBack.isError) << numberBack.errorMessage;
        EXPECT_EQ(numberBack.Load<std::int32_t>("score"), 4711);
        SaveKit2Web textBack(Identifier("slot2.dat", "name"), settings);
        RunOverNetwork(textBack.Download());
        ASSERT_FALSE(textBack.isError) << textBack.errorMessage;
        EXPECT_EQ(textBack.Load<std::string>("name"), "Ann \xC3\xA9");

        // Deleted: the endpoint's missing-file status.
        SaveKit2Web remove(Identifier("slot1.dat", "score"), settings);
        RunOverNetwork(remove.Delete());
        EXPECT_FALSE(remove.isError) << remove.errorMessage;
        SaveKit2Web gone(Identifier("slot1.dat", "score"), settings);
        RunOverNetwork(gone.Download());
        EXPECT_TRUE(gone.isError);
        EXPECT_EQ(gone.errorCode, "E5");
    }
}

TEST_F(SaveKit2WebLoopbackTest, ADamagedDownloadFailsTheLoad)
{
    endpoint.Put("broken.dat", std::string("\x7E\x05\x00\x00\x00garbage that is no entry", 28));
    SaveKit2Web web(Identifier("broken.dat", "score"));
    RunOverNetwork(web.Download());
    ASSERT_FALSE(web.isError) << web.errorMessage;
    LogCapture log;
    EXPECT_EQ(web.Load<std::int32_t>("score"), 0);
    EXPECT_EQ(log.Count("the web response is not a tagged target"), 1u);
}
} // namespace
} // namespace enginetests
