// WebSave against a recording transport and, over the real web connection, a save endpoint on
// 127.0.0.1 (an upload, then a download of the same pixels after which the server sees the
// delete). Against the recording transport: the renderer's main texture uploaded under the tag of the
// named save file, downloaded back onto the material before the file is deleted, the endpoint's
// no-such-file answer ending silently, a failing delete leaving the new texture, a download without a
// texture under the tag keeping both the texture and the server's file, and an upload without a
// Texture2D logging and sending nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2Components.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "Game/Save/Binary/WebSave/WebSave.h"
#include "Game/Save/Binary/WebTransfer/SaveKit2Web.h"
#include "Game/Save/Binary/WebTransfer/Tests/SaveKit2TestEndpoint.h"
#include "Game/Save/Json/Web/Tests/WebTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/BootConfig.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;

// These two exist for the side effect of their initializers, which register the assemblies during
// static initialization, before main runs a test.
[[maybe_unused]] const bool g_WebModuleLoaded = AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);
[[maybe_unused]] const bool g_GameLoaded = AddTestAssembly(kSaveKit2ImageName);

// Turns the save kit's fixture into a plain member. WebSaveTest already derives from the engine's
// fixture, so it borrows this one's set-up and tear-down through Begin and End instead of
// inheriting from a second test class.
class SaveKit2State : public SaveKit2Test
{
public:
    void Begin() { SetUp(); }
    void End() { TearDown(); }

private:
    // testing::Test declares this pure virtual; without an override the class could not be a
    // member object. It is never run as a test.
    void TestBody() override {}
};

// Joins three environments for a WebSave test: the scripted engine with a null graphics device,
// the save kit's process-wide state, and a transport that records requests and plays back queued
// answers. Tests build an object with NewWebSave, run one of its routines, then look at the
// recorded forms, the material's texture and the log.
class WebSaveTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        m_Graphics.Install(m_Device);
        DurezWebRequestManagerInitialize();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Kit.Begin();
    }
    void TearDown() override
    {
        // The web request manager goes first, while the transport member is still installed. The
        // graphics state is restored only after the engine's tear-down, so objects destroyed there
        // still find m_Device in place.
        DurezWebRequestManagerShutdown();
        m_Kit.End();
        ScriptedEngineTest::TearDown();
        m_Graphics.Restore();
    }

    // A game object with a mesh renderer whose material (on a test shader with "_MainTex") shows
    // `texture`, and a WebSave on it with the test's settings.
    Game::WebSave* NewWebSave(RA::Texture* texture, bool downloadMode)
    {
        GameObject* native = NewGameObject("Picture");
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(native));
        auto* renderer = object->AddComponent<RA::MeshRenderer>();
        ::Shader* shader = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        BuildTestShader(*shader, "Tests/Picture", 1, false);
        auto* material = static_cast<RA::Material*>(scripting::ObjectNew(RA::Material::ManagedClass()));
        // The shader is built before this point because the material takes it in its constructor,
        // and the main texture set next relies on the shader's "_MainTex".
        material->ConstructWithShader(static_cast<RA::Shader*>(ManagedObjectForNative(shader)));
        material->set_mainTexture(texture);
        Track(material);
        renderer->set_material(material);
        // The material read back is tracked in addition to the one assigned, which covers a
        // renderer that hands out an instance of its own.
        Track(renderer->get_material());
        auto* save = reinterpret_cast<Game::WebSave*>(
            ManagedObjectForNative(AddScript(*native, Game::WebSave::ManagedClass())));
        // These assignments replace the values the script's constructor gave. The tests count on
        // the exact texts: "slot1.dat" and "picture" come back in the forms and in the log lines.
        save->downloadMode = downloadMode;
        save->url = scripting::StringNew("https://saves.example/api");
        save->fileName = scripting::StringNew("slot1.dat");
        save->tag = scripting::StringNew("picture");
        save->webUser = scripting::StringNew("ann");
        save->webPassword = scripting::StringNew("secret");
        return save;
    }
    // Makes a readable texture whose content depends only on its size: two pictures of the same
    // size have equal pixels. Tests that must tell an old picture from a downloaded one therefore
    // use different sizes, such as 2 x 2 against 5 x 4.
    RA::Texture2D* NewPicture(int width, int height)
    {
        auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        texture->ConstructWithFormat(width, height, 4, false);
        scripting::Array* raw = texture->GetRawTextureData();
        // The bytes run 3, 32, 61 and so on, wrapping at 256 (index 9 gives 264, stored as 8). As
        // 29 is odd, no value repeats within 256 bytes, so shifted or swapped pixels show up in a
        // comparison.
        for (std::size_t i = 0; i < scripting::ArrayLength(raw); ++i)
            scripting::ArrayData<std::uint8_t>(raw)[i] = static_cast<std::uint8_t>(i * 29 + 3);
        EXPECT_TRUE(texture->LoadRawTextureData(raw));
        Track(texture);
        return texture;
    }
    static std::vector<std::uint8_t> Pixels(RA::Texture2D* texture)
    {
        scripting::Array* colors = texture->GetPixels32(0);
        const auto* first = static_cast<const std::uint8_t*>(scripting::ArrayElementAddress(colors, 0));
        // Each color is four bytes, so a 5 x 4 picture gives 20 colors and 80 bytes. The copy lets
        // two pictures be compared after the managed array is gone.
        return std::vector<std::uint8_t>(first, first + scripting::ArrayLength(colors) * 4);
    }
    // Gives the fields of one recorded request by name, whichever way the body was encoded:
    // multipart is tried first, and no fields from it means a URL-encoded body. An index past the
    // last request throws from at() instead of reading out of range.
    std::map<std::string, std::string> Form(std::size_t index) const
    {
        const RecordedWebRequest& sent = transport.Requests().at(index);
        FormFields fields = MultipartFields(sent);
        if (fields.empty())
            fields = UrlEncodedFields(sent.BodyText());
        return std::map<std::string, std::string>(fields.begin(), fields.end());
    }

    GfxDeviceNull m_Device;
    GraphicsTestState m_Graphics;
    SaveKit2State m_Kit;
    RecordingWebTransport transport;
    // Declared after `transport` because it refers to it: members are destroyed in reverse order,
    // so the transport is taken out of use before it goes away.
    ScopedWebTransport installed{transport};
};

TEST_F(WebSaveTest, TheConstructorGivesEveryTextASetting)
{
    Game::WebSave* save = NewWebSave(nullptr, false);
    // This script gets no assignments from the test, so the texts checked below are the ones its
    // constructor left.
    auto* fresh = reinterpret_cast<Game::WebSave*>(
        ManagedObjectForNative(AddScript(*NewGameObject("Fresh"), Game::WebSave::ManagedClass())));
    ASSERT_NE(fresh, nullptr);
    for (scripting::String* text :
         {fresh->url, fresh->fileName, fresh->tag, fresh->webUser, fresh->webPassword})
        EXPECT_NE(text, nullptr);
    const SaveKit2Settings settings = save->BuildSettings();
    EXPECT_EQ(settings.webFilename, "slot1.dat");
    EXPECT_EQ(settings.Tag(), "picture");
    EXPECT_EQ(settings.webUsername, "ann");
    EXPECT_EQ(settings.webPassword, "secret");
}

TEST_F(WebSaveTest, UploadThenDownloadPutsTheSamePixelsBackAndDeletesTheFile)
{
    RA::Texture2D* picture = NewPicture(5, 4);
    Game::WebSave* up = NewWebSave(picture, false);
    ASSERT_EQ(up->GetTexture(), picture);
    LogCapture log;
    RunWebCoroutine(up->UploadRoutine(up->GetTexture()));
    ASSERT_EQ(transport.Requests().size(), 1u);
    std::map<std::string, std::string> form = Form(0);
    EXPECT_EQ(form["mode"], "upload");
    EXPECT_EQ(form["webfilename"], "slot1.dat");
    EXPECT_EQ(form["tag"], "picture");
    EXPECT_EQ(form["webusername"], "ann");
    EXPECT_EQ(log.Count("WebSave: uploaded 'picture' of 'slot1.dat'"), 1u);
    // The uploaded form field is kept and later played back as the server's answer, so the
    // download reads exactly what the upload wrote.
    const std::string stored = form["data"];
    ASSERT_FALSE(stored.empty());

    // Another object downloads it: the material shows the stored pixels, then the file is deleted.
    RA::Texture2D* other = NewPicture(2, 2);
    Game::WebSave* down = NewWebSave(other, true);
    // Answers are used up in the order they were queued: the first goes to the download, the
    // second to the delete that follows it.
    transport.QueueBody(200, stored);
    transport.QueueBody(200, "OK");
    RunWebCoroutine(down->DownloadRoutine());
    ASSERT_EQ(transport.Requests().size(), 3u);
    EXPECT_EQ(Form(1)["mode"], "download");
    EXPECT_EQ(Form(2)["mode"], "delete");
    RA::Texture2D* shown = down->GetTexture();
    ASSERT_NE(shown, nullptr);
    // The download made this texture, so NewPicture has not tracked it.
    Track(shown);
    EXPECT_NE(shown, other);
    EXPECT_EQ(shown->get_width(), 5);
    EXPECT_EQ(Pixels(shown), Pixels(picture));
    EXPECT_EQ(log.Count("WebSave: downloaded 'picture' of 'slot1.dat'"), 1u);
    // The capture has been open since before the upload, so the two lines are the "uploaded" and
    // the "downloaded" one; a further line with this prefix would be an error.
    EXPECT_EQ(log.Count("WebSave: "), 2u) << "no error lines";
}

TEST_F(WebSaveTest, TheNoSuchFileAnswerEndsSilentlyAndAFailingDeleteKeepsTheNewTexture)
{
    RA::Texture2D* kept = NewPicture(2, 2);
    Game::WebSave* down = NewWebSave(kept, true);
    LogCapture log;
    // The endpoint reports its own errors in the body of a 200 answer, so the routine has to
    // recognize the code in the text and not by the HTTP status.
    transport.QueueBody(200, kSaveKit2WebStatuses[4].code);
    RunWebCoroutine(down->DownloadRoutine());
    EXPECT_EQ(transport.Requests().size(), 1u) << "no delete";
    EXPECT_EQ(down->GetTexture(), kept);
    EXPECT_EQ(log.Count("WebSave"), 0u);

    // Another answer of the endpoint's is logged with its code and message.
    transport.QueueBody(200, kSaveKit2WebStatuses[0].code);
    RunWebCoroutine(down->DownloadRoutine());
    EXPECT_EQ(log.Count((std::string("WebSave: E1") + Game::kWebSaveErrorSeparator +
                         kSaveKit2WebStatuses[0].message)
                            .c_str()),
              1u);
    EXPECT_EQ(down->GetTexture(), kept);

    // A stored picture downloads, the delete fails: logged, and the new texture stays.
    RA::Texture2D* picture = NewPicture(3, 3);
    Game::WebSave* up = NewWebSave(picture, false);
    RunWebCoroutine(up->UploadRoutine(picture));
    // Two downloads were recorded before this upload, so its form is looked up as the newest
    // request.
    const std::string stored = Form(transport.Requests().size() - 1)["data"];
    transport.QueueBody(200, stored);
    // This second answer goes to the delete. By then the new texture is already on the material,
    // which is why the failure costs a log line but not the picture.
    transport.QueueBody(200, kSaveKit2WebStatuses[1].code);
    RunWebCoroutine(down->DownloadRoutine());
    RA::Texture2D* shown = down->GetTexture();
    ASSERT_NE(shown, nullptr);
    Track(shown);
    EXPECT_EQ(Pixels(shown), Pixels(picture));
    EXPECT_EQ(log.Count("WebSave: E2"), 1u);
}

// A downloaded file without a texture under the tag (stored under another tag, or not a save file at
// all) is logged, leaves the material's texture, and the server's file is not deleted.
TEST_F(WebSaveTest, ADownloadWithoutATextureUnderTheTagKeepsTheTextureAndTheFile)
{
    RA::Texture2D* picture = NewPicture(3, 2);
    Game::WebSave* up = NewWebSave(picture, false);
    // Only the uploading object gets the other tag; the downloading ones below still ask for
    // "picture", so the answer is a valid save file that lacks their entry.
    up->tag = scripting::StringNew("elsewhere");
    RunWebCoroutine(up->UploadRoutine(picture));
    ASSERT_EQ(transport.Requests().size(), 1u);
    const std::string otherTag = Form(0)["data"];
    ASSERT_FALSE(otherTag.empty());
    struct Case
    {
        const char* name;
        std::string answer;
    };
    const Case cases[] = {
        {"a save file without the tag", otherTag},
        {"bytes that are no save file", std::string("\x89PNG but not a save file", 25)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RA::Texture2D* kept = NewPicture(2, 2);
        Game::WebSave* down = NewWebSave(kept, true);
        // The transport is shared by the cases and its list keeps growing: it holds 1 request
        // before the first case and 2 before the second. The old size is thus also the index of
        // this round's download.
        const std::size_t before = transport.Requests().size();
        // A new capture for each case keeps the expected count at one.
        LogCapture log;
        transport.QueueBody(200, c.answer);
        RunWebCoroutine(down->DownloadRoutine());
        ASSERT_EQ(transport.Requests().size(), before + 1) << "the download only: no delete";
        EXPECT_EQ(Form(before)["mode"], "download");
        EXPECT_EQ(down->GetTexture(), kept);
        EXPECT_EQ(log.Count("WebSave: 'slot1.dat' holds no texture under 'picture': nothing is put back and the "
                            "file is kept"),
                  1u);
        EXPECT_EQ(log.Count("WebSave: downloaded"), 0u);
    }
}

TEST_F(WebSaveTest, AnUploadWithoutATexture2DLogsAndSendsNothing)
{
    Game::WebSave* none = NewWebSave(nullptr, false);
    LogCapture log;
    EXPECT_EQ(none->GetTexture(), nullptr);
    // Run is called instead of a routine, since with downloadMode off it is the step that finds no
    // texture and stops before a request is made.
    none->Run();
    EXPECT_TRUE(transport.Requests().empty());
    EXPECT_EQ(log.Count("WebSave: the renderer's material has no Texture2D main texture to upload"), 1u);
}

void SetAllowedHosts(const char* hosts)
{
    // A null `hosts` is passed on with length 0; the loopback fixture uses that to withdraw its
    // entry at tear-down.
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), hosts,
                       hosts != nullptr ? std::strlen(hosts) : 0);
}

// Runs a coroutine to its end over the real connection: nested coroutines run in place, and each
// yielded download is advanced until it is done (at most 30 s each: the answers come from the
// server's thread).
void RunOverNetwork(scripting::Object* routine)
{
    auto* enumerator = static_cast<scripting::CoroutineEnumerator*>(
        scripting::ObjectIsInstance(routine, scripting::CoroutineEnumerator::ManagedClass()));
    // A failed ASSERT returns from this function only, so the calling test goes on to its own
    // checks, and a nested call returns to the loop of the outer one.
    ASSERT_NE(enumerator, nullptr);
    while (enumerator->MoveNext())
    {
        // A null yield only asks for the next step, so there is nothing to wait for and the loop
        // moves on at once.
        scripting::Object* current = enumerator->GetCurrent();
        if (current == nullptr)
            continue;
        if (scripting::ObjectIsInstance(current, scripting::CoroutineEnumerator::ManagedClass()) != nullptr)
        {
            RunOverNetwork(current);
            continue;
        }
        auto* wait = static_cast<RazezAraruz::CustomYieldInstruction*>(
            scripting::ObjectIsInstance(current, RazezAraruz::CustomYieldInstruction::ManagedClass()));
        ASSERT_NE(wait, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // MoveNext stays true while the download is pending. The update call advances the requests
        // on this thread, and the short sleep gives the server's thread time to answer.
        while (wait->MoveNext() && std::chrono::steady_clock::now() < deadline)
        {
            DurezWebRequestUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The loop also ends at the deadline, so the state is asked once more to tell a finished
        // download from one that ran out of time.
        ASSERT_FALSE(wait->MoveNext()) << "the download never finished";
    }
}

// Runs the same objects over the real connection to a server in this process. Base members are
// constructed first, so `connection` takes the place of the recording transport installed by
// WebSaveTest, and it is also the first to go.
class WebSaveLoopbackTest : public WebSaveTest
{
protected:
    void SetUp() override
    {
        WebSaveTest::SetUp();
        SetAllowedHosts("127.0.0.1");
    }
    void TearDown() override
    {
        // The boot option outlives the test, so it is withdrawn here or later tests would still
        // see the loopback host as allowed.
        SetAllowedHosts(nullptr);
        WebSaveTest::TearDown();
    }
    Game::WebSave* OverTheEndpoint(Game::WebSave* save)
    {
        // The address is known only once the server runs, so it replaces the fixed url from
        // NewWebSave; file name, tag and user stay as they were.
        save->url = scripting::StringNew(server.Url("/saves").c_str());
        return save;
    }

    // Declared before `server`, whose handler calls into it from the server's side: the server is
    // destroyed first and cannot reach an endpoint that is gone.
    SaveKit2TestEndpoint endpoint;
    LoopbackHttpServer server{[this](const LoopbackHttpRequest& request) { return endpoint.Answer(request); },
                              32};
    ScopedWebTransport connection{GetWWWConnectionTransport()};
};

TEST_F(WebSaveLoopbackTest, TheEndpointKeepsTheUploadAndSeesTheDeleteAfterTheDownload)
{
    ASSERT_TRUE(server.IsListening());
    RA::Texture2D* picture = NewPicture(6, 5);
    Game::WebSave* up = OverTheEndpoint(NewWebSave(picture, false));
    RunOverNetwork(up->UploadRoutine(up->GetTexture()));
    ASSERT_TRUE(endpoint.Has("slot1.dat"));
    EXPECT_EQ(endpoint.LastForm()["tag"], "picture");
    EXPECT_EQ(endpoint.LastForm()["webusername"], "ann");

    // One pixel against the 6 x 5 upload, so a texture left unchanged fails the width check below.
    RA::Texture2D* blank = NewPicture(1, 1);
    Game::WebSave* down = OverTheEndpoint(NewWebSave(blank, true));
    LogCapture log;
    RunOverNetwork(down->DownloadRoutine());
    RA::Texture2D* shown = down->GetTexture();
    ASSERT_NE(shown, nullptr);
    Track(shown);
    EXPECT_EQ(shown->get_width(), 6);
    EXPECT_EQ(Pixels(shown), Pixels(picture));
    // LastForm shows the latest request, so "delete" here proves that it came after the download.
    EXPECT_EQ(endpoint.LastForm()["mode"], "delete");
    EXPECT_FALSE(endpoint.Has("slot1.dat")) << "the server file is deleted";
    EXPECT_EQ(log.Count("WebSave: downloaded 'picture' of 'slot1.dat'"), 1u);
}
} // namespace
} // namespace enginetests
