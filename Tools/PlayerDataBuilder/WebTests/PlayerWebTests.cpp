// Web requests and web saves in the player, on data the data builder writes (run as a process) with
// the web allow-list in its boot.config set to 127.0.0.1 alone, the player started in this process
// and its frames run by the test: the player loop's web update carries each transfer to the real web
// connection and back. The only peer is an HTTP server the test starts on 127.0.0.1 (an ephemeral
// port, a bounded number of requests). WebGet fetches a page and calls back; an error status still
// calls back, without success. A binary web save uploads a value encrypted with AES, downloads it,
// loads it back equal and deletes it (a download after the delete is the endpoint's missing file).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Game/Save/Binary/WebTransfer/SaveKit2Web.h"
#include "Game/Save/Binary/WebTransfer/Tests/SaveKit2TestEndpoint.h"
#include "Game/Services/WebGet.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/BuiltDataEnvironment.h"
#include "Tests/ChildProcess.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/Player/InProcessPlayer.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
constexpr int kBuilderDeadlineSeconds = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;

const char kDescription[] = R"({
    "bootConfig": { "web-allowed-hosts": "127.0.0.1" },
    "player": { "companyName": "Player Tests", "productName": "Web" },
    "scene": { "path": "Assets/Scenes/Web.durez", "objects": [ { "name": "Stage" } ] }
})";

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// What the WebGet callbacks saw (main thread).
struct Received
{
    std::vector<std::string> texts;
    std::vector<std::string> errors;
    int succeeded = 0;
};
Received g_Received;

struct PlayerWebProbe : scripting::Object
{
    SCRIPTING_OBJECT(PlayerWebProbe, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Tools/PlayerDataBuilder/WebTests/PlayerWebProbe.members.inc"
};

inline void PlayerWebProbe::Finished(RazezAraruz::WWW* request)
{
    g_Received.texts.push_back(Utf8(request->get_text()));
    scripting::String* error = request->get_error();
    g_Received.errors.push_back(error == nullptr ? "(none)" : Utf8(error));
}
inline void PlayerWebProbe::Succeeded()
{
    ++g_Received.succeeded;
}
} // namespace

namespace
{
#define SCRIPTING_MEMBERS_DEFINE PlayerWebProbe
#include "Tools/PlayerDataBuilder/WebTests/PlayerWebProbe.members.inc"
} // namespace

SCRIPTING_CLASS(PlayerWebProbe, "", "PlayerWebProbe", enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Tools/PlayerDataBuilder/WebTests/PlayerWebProbe.members.inc"
}

namespace
{
// The data is built once per process and played once; every test starts the player on it.
class PlayerWebEnvironment : public playertests::BuiltDataEnvironment<PlayerWebEnvironment>
{
public:
    void SetUp() override
    {
        MakeFolders("player-web");
        const std::string description = s_Folder->Write("web.json", kDescription);
        if (!Build({"--archive", "none", description}, kBuilderDeadlineSeconds))
            return;
        // Played once, so the engine's and the runtime's first-use state exists before the tests
        // (each test's memory labels balance).
        playertests::InProcessPlayer player;
        if (player.Start(DataFolder()).empty() && player.RunUntilSceneActive(kFrameSeconds))
            player.Frame(kFrameSeconds);
        player.Stop();
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new PlayerWebEnvironment);

class PlayerWeb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(PlayerWebEnvironment::Error(), "");
        // The connection's worker queue and its first-use state stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Received = Received{};
        ASSERT_EQ(m_Player.Start(PlayerWebEnvironment::DataFolder()), "");
        ASSERT_TRUE(m_Player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    }
    void TearDown() override
    {
        if (Game::WebGet* runner = Game::WebGet::CurrentRunner())
            RazezAraruz::Object::DestroyImmediate(runner->get_gameObject());
        m_Player.Stop();
    }

    static Game::WebGetCallback* Callback()
    {
        scripting::MethodRecord* method = scripting::ClassFindMethod(
            PlayerWebProbe::ManagedClass(), "Finished", 1, scripting::kFindStaticOnly);
        return static_cast<Game::WebGetCallback*>(
            scripting::DelegateNew(Game::WebGetCallback::ManagedClass(), nullptr, method, nullptr));
    }
    static scripting::Delegate* SuccessHandler()
    {
        scripting::MethodRecord* method = scripting::ClassFindMethod(
            PlayerWebProbe::ManagedClass(), "Succeeded", 0, scripting::kFindStaticOnly);
        return scripting::DelegateNew(scripting::Action::ManagedClass(), nullptr, method, nullptr);
    }
    // Player frames (the web update among them) until `count` callbacks came, bounded in wall time.
    bool FramesUntilCalledBack(size_t count)
    {
        return m_Player.RunFramesUntil(kFrameSeconds, [count] { return g_Received.texts.size() >= count; });
    }
    // Runs a save coroutine over player frames: each yielded download is waited for by frames.
    void RunOverFrames(scripting::IEnumerator* routine)
    {
        auto* enumerator = reinterpret_cast<scripting::CoroutineEnumerator*>(routine);
        while (enumerator->MoveNext())
        {
            scripting::Object* current = enumerator->GetCurrent();
            auto* wait = static_cast<RazezAraruz::CustomYieldInstruction*>(
                current == nullptr ? nullptr
                                   : scripting::ObjectIsInstance(
                                         current, RazezAraruz::CustomYieldInstruction::ManagedClass()));
            if (wait == nullptr)
                continue;
            ASSERT_TRUE(m_Player.RunFramesUntil(kFrameSeconds, [wait] { return !wait->MoveNext(); }))
                << "the transfer never finished";
        }
    }

    playertests::InProcessPlayer m_Player;
    ScopedWebTransport m_Installed{GetWWWConnectionTransport()};
};

TEST_F(PlayerWeb, WebGetFetchesAPageAndAnErrorStatusStillCallsBack)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest& request)
        {
            if (request.target == "/missing")
                return LoopbackHttpResponse{404, {}, "no such page"};
            return LoopbackHttpResponse{200, {}, "page " + request.target};
        },
        4);
    ASSERT_TRUE(server.IsListening());
    scripting::Delegate* succeeded = SuccessHandler();
    Game::WebGet::add_RequestSucceeded(succeeded);
    Game::WebGet::Get(scripting::StringNew(server.Url("/news").c_str()), Callback());
    ASSERT_TRUE(FramesUntilCalledBack(1)) << "the page's callback never came";
    EXPECT_EQ(g_Received.texts[0], "page /news");
    EXPECT_EQ(g_Received.errors[0], "(none)");
    EXPECT_EQ(g_Received.succeeded, 1);

    Game::WebGet::Get(scripting::StringNew(server.Url("/missing").c_str()), Callback());
    ASSERT_TRUE(FramesUntilCalledBack(2)) << "the error's callback never came";
    EXPECT_EQ(g_Received.errors[1], "404 Not Found");
    EXPECT_EQ(g_Received.succeeded, 1) << "an error raises no success";
    Game::WebGet::remove_RequestSucceeded(succeeded);
}

TEST_F(PlayerWeb, AWebSaveUploadsDownloadsLoadsAndDeletesAValueWithAes)
{
    enginetests::SaveKit2TestEndpoint endpoint;
    LoopbackHttpServer server(
        [&endpoint](const LoopbackHttpRequest& request) { return endpoint.Answer(request); }, 8);
    ASSERT_TRUE(server.IsListening());
    const std::string identifier =
        server.Url("/saves") + "?tag=score&webfilename=slot.dat&webusername=ann&webpassword=abc";
    SaveKit2Settings settings;
    settings.encrypt = true;
    settings.encryptionType = SaveKit2EncryptionType::kAes;

    SaveKit2Web upload(identifier, settings);
    RunOverFrames(upload.Upload(std::int32_t(4711)));
    ASSERT_FALSE(upload.isError) << upload.errorMessage;
    ASSERT_TRUE(endpoint.Has("slot.dat"));
    EXPECT_EQ(endpoint.File("slot.dat").find("4711"), std::string::npos) << "stored encrypted";

    SaveKit2Web download(identifier, settings);
    RunOverFrames(download.Download());
    ASSERT_FALSE(download.isError) << download.errorMessage;
    EXPECT_EQ(download.Load<std::int32_t>("score"), 4711);

    SaveKit2Web remove(identifier, settings);
    RunOverFrames(remove.Delete());
    EXPECT_FALSE(remove.isError) << remove.errorMessage;
    EXPECT_FALSE(endpoint.Has("slot.dat"));
    SaveKit2Web gone(identifier, settings);
    RunOverFrames(gone.Download());
    EXPECT_TRUE(gone.isError);
    EXPECT_EQ(gone.errorCode, "E5");
}
} // namespace
