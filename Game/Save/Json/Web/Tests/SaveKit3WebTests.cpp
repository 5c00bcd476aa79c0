// The JSON save kit's web sync against a recording transport: the forms each operation posts (field
// order, the user digest, the time stamp rules, the upload's data field), how answers are read (the
// error codes, downloads into a target or a cached file, listings, time stamps parsed invariantly),
// Sync's cases, and the refusal of an address that is neither https: nor this machine.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/Save/Json/SaveKit3File.h"
#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"
#include "Game/Save/Json/Web/SaveKit3Web.h"
#include "Game/Save/Json/Web/Tests/WebTestSupport.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_WebModuleLoaded = AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);

constexpr const char* kAddress = "https://saves.example/sync";

using FieldList = std::vector<std::pair<std::string, std::string>>;

class SaveKit3WebTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DurezWebRequestManagerInitialize();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ASSERT_FALSE(m_Directory.Path().empty());
        m_Services.root = m_Directory.Path();
        m_Services.defaults = SaveKit3Settings::BuiltInDefaults();
        SetSaveKit3Services(&m_Services);
        SetSaveKit3FileSystem(nullptr);
        SaveKit3Settings::ResetDefaultSettings();
    }
    void TearDown() override
    {
        DurezWebRequestManagerShutdown();
        SetSaveKit3FileSystem(nullptr);
        SetSaveKit3Services(nullptr);
        SaveKit3Settings::ResetDefaultSettings();
        EngineTest::TearDown();
    }
    const RecordedWebRequest& Sent(size_t index) const { return transport.Requests().at(index); }

    TemporaryDirectory m_Directory{"savekit3web"};
    TestServices m_Services;
    RecordingWebTransport transport;
    ScopedWebTransport installed{transport};
};

TEST_F(SaveKit3WebTest, UserHashIsTheDigestReadAsUtf8AndEmptyForAnEmptyUser)
{
    // SHA-1("abc") = a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d: every byte that starts no valid
    // sequence reads as U+FFFD, and d8 9d is the one two-byte sequence (U+061D).
    const std::string r = "\xEF\xBF\xBD";
    const std::string expected = r + r + ">6G\x06" + r + "j" + r + ">%qxP" + r + "l" + r + r + "\xD8\x9D";
    EXPECT_EQ(SaveKit3WebRequestBase::UserHash("ab", "c"), expected);
    EXPECT_EQ(SaveKit3WebRequestBase::UserHash("abc", ""), expected) << "an empty password is left out";
    EXPECT_EQ(SaveKit3WebRequestBase::UserHash("", "secret"), "");
    EXPECT_EQ(SaveKit3WebRequestBase::UserHash("", ""), "");
    EXPECT_NE(SaveKit3WebRequestBase::UserHash("ann", "pw"), SaveKit3WebRequestBase::UserHash("ann", ""));
}

TEST_F(SaveKit3WebTest, EachOperationPostsItsFieldsInOrder)
{
    SaveKit3Web web(kAddress, "key&1");
    web.AddFormField("game", "vantorel");
    web.AddFormField("version", "2");
    const std::string user = SaveKit3WebRequestBase::UserHash("ann", "pw");
    SaveKit3Settings settings("saves/progress.json");
    struct Case
    {
        const char* name;
        std::function<scripting::IEnumerator*()> start;
        FieldList fields; // after the object's own fields and the access key
    };
    transport.QueueBody(200, "a;b");
    transport.QueueBody(200, "12");
    const Case cases[] = {
        {"delete",
         [&] { return web.DeleteFile(settings, "ann", "pw"); },
         {{"deleteFilename", "saves/progress.json"}, {"user", user}}},
        {"rename",
         [&] { return web.RenameFile("old.json", "new.json", settings, "ann", "pw"); },
         {{"renameFilename", "old.json"}, {"renameNewFilename", "new.json"}, {"user", user}}},
        {"download",
         [&] { return web.DownloadFile(settings, "ann", "pw"); },
         {{"downloadFilename", "saves/progress.json"}, {"user", user}}},
        {"download newer",
         [&] { return web.DownloadFile(settings, "ann", "pw", 1700000000); },
         {{"downloadFilename", "saves/progress.json"}, {"user", user}, {"timestamp", "1700000000"}}},
        {"names", [&] { return web.DownloadFilenames("ann", "pw"); }, {{"getFilenames", ""}, {"user", user}}},
        {"time stamp",
         [&] { return web.DownloadTimestamp(settings); },
         {{"timestampFilename", "saves/progress.json"}, {"user", ""}}},
    };
    transport.Clear();
    for (const Case& c : cases)
    {
        transport.Clear();
        RunWebCoroutine(c.start());
        EXPECT_TRUE(web.isDone) << c.name;
        ASSERT_EQ(transport.Requests().size(), 1u) << c.name;
        EXPECT_EQ(Sent(0).method, "POST");
        EXPECT_EQ(Sent(0).url, kAddress) << "posted to the address as given";
        FieldList expected = {{"game", "vantorel"}, {"version", "2"}, {"accessKey", "key&1"}};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(UrlEncodedFields(Sent(0).BodyText()), expected) << c.name;
    }
}

TEST_F(SaveKit3WebTest, PathFormsTakeTheirUserPasswordAndSettings)
{
    SaveKit3Web web(kAddress, "key");
    const std::string annOnly = SaveKit3WebRequestBase::UserHash("ann", "");
    const std::string annPw = SaveKit3WebRequestBase::UserHash("ann", "pw");
    SaveKit3Settings other("elsewhere.json");
    struct Case
    {
        const char* name;
        std::function<scripting::IEnumerator*()> start;
        FieldList fields; // after the access key
    };
    const Case cases[] = {
        {"delete, settings",
         [&] { return web.DeleteFile("a.json", other); },
         {{"deleteFilename", "a.json"}, {"user", ""}}},
        {"delete, user, settings",
         [&] { return web.DeleteFile("a.json", "ann", other); },
         {{"deleteFilename", "a.json"}, {"user", annOnly}}},
        {"delete, user, password, settings",
         [&] { return web.DeleteFile("a.json", "ann", "pw", other); },
         {{"deleteFilename", "a.json"}, {"user", annPw}}},
        {"time stamp, user, password, settings",
         [&] { return web.DownloadTimestamp("a.json", "ann", "pw", other); },
         {{"timestampFilename", "a.json"}, {"user", annPw}}},
        {"rename",
         [&] { return web.RenameFile("o.json", "n.json"); },
         {{"renameFilename", "o.json"}, {"renameNewFilename", "n.json"}, {"user", ""}}},
        {"rename, user",
         [&] { return web.RenameFile("o.json", "n.json", "ann"); },
         {{"renameFilename", "o.json"}, {"renameNewFilename", "n.json"}, {"user", annOnly}}},
        {"rename, user, password",
         [&] { return web.RenameFile("o.json", "n.json", "ann", "pw"); },
         {{"renameFilename", "o.json"}, {"renameNewFilename", "n.json"}, {"user", annPw}}},
        {"rename, user, settings",
         [&] { return web.RenameFile("o.json", "n.json", "ann", other); },
         {{"renameFilename", "o.json"}, {"renameNewFilename", "n.json"}, {"user", annOnly}}},
        {"rename, user, password, settings",
         [&] { return web.RenameFile("o.json", "n.json", "ann", "pw", other); },
         {{"renameFilename", "o.json"}, {"renameNewFilename", "n.json"}, {"user", annPw}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        transport.Clear();
        RunWebCoroutine(c.start());
        EXPECT_TRUE(web.isDone);
        ASSERT_EQ(transport.Requests().size(), 1u);
        FieldList expected = {{"accessKey", "key"}};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(UrlEncodedFields(Sent(0).BodyText()), expected);
    }

    // The settings are the target's: a download through an encrypted copy is stored encrypted and
    // reads back through that copy, and an upload through it sends the plain text.
    SaveKit3Settings encrypted(SaveKit3EncryptionType::kAes, "secret");
    transport.Clear();
    transport.QueueBody(200, "{\"a\":1}");
    RunWebCoroutine(web.DownloadFile("sealed.json", "ann", "pw", encrypted));
    EXPECT_FALSE(web.IsError()) << web.error;
    const SaveKit3Settings sealed("sealed.json", &encrypted);
    EXPECT_EQ(SaveKit3::LoadRawString(sealed).value_or(""), "{\"a\":1}");
    EXPECT_NE(SaveKit3::LoadRawString(SaveKit3Settings("sealed.json")).value_or(""), "{\"a\":1}")
        << "stored in the clear";
    transport.Clear();
    RunWebCoroutine(web.UploadFile("sealed.json", encrypted));
    EXPECT_FALSE(web.IsError()) << web.error;
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_NE(Sent(0).BodyText().find("\r\n\r\n{\"a\":1}\r\n"), std::string::npos);
}

TEST_F(SaveKit3WebTest, AnswersGiveTheErrorCodesAndNothingIsRaised)
{
    struct Case
    {
        WebTransportAnswer answer;
        std::int64_t code;
        std::string error;
    };
    const Case cases[] = {
        {{200, "", {}, {}}, 0, ""},
        {{200, "unexpected", {}, {}},
         kSaveKit3WebUnexpectedContent,
         std::string(kSaveKit3WebUnexpectedContentPrefix) + "unexpected"},
        {{404, "", {}, {}}, 404, "The save service answered with the HTTP status 404."},
        {{500, "broken", {}, {}}, 500, "broken"},
        {{0, "", {}, TransportErrorCode::kCannotConnect},
         kSaveKit3WebNetworkError,
         std::string(kSaveKit3WebNetworkErrorPrefix) + "Cannot connect to destination host"},
    };
    SaveKit3Web web(kAddress, "key");
    for (const Case& c : cases)
    {
        transport.Queue(c.answer);
        RunWebCoroutine(web.DeleteFile(SaveKit3Settings("a.json")));
        EXPECT_TRUE(web.isDone);
        EXPECT_EQ(web.errorCode, c.code) << c.error;
        EXPECT_EQ(web.error, c.error);
        EXPECT_EQ(web.IsError(), c.code != 0);
    }
}

TEST_F(SaveKit3WebTest, ADownloadReplacesTheTargetOrFindsNothing)
{
    SaveKit3Settings settings("progress.json");
    ASSERT_TRUE(SaveKit3::SaveRaw(std::string("{\"old\":1}"), settings));
    SaveKit3Web web(kAddress, "key");
    transport.QueueBody(200, "{\"new\":2}");
    RunWebCoroutine(web.DownloadFile(settings));
    EXPECT_FALSE(web.IsError());
    EXPECT_EQ(SaveKit3::LoadRawString(settings).value_or(""), "{\"new\":2}");

    transport.QueueBody(200, "");
    RunWebCoroutine(web.DownloadFile(settings));
    EXPECT_EQ(web.errorCode, kSaveKit3WebNothingToDownload);
    EXPECT_NE(web.error.find("progress.json"), std::string::npos);
    EXPECT_EQ(SaveKit3::LoadRawString(settings).value_or(""), "{\"new\":2}") << "kept";

    transport.QueueBody(404, "gone");
    RunWebCoroutine(web.DownloadFile(settings));
    EXPECT_EQ(web.errorCode, 404);
    EXPECT_EQ(SaveKit3::LoadRawString(settings).value_or(""), "{\"new\":2}") << "an error body is not saved";
}

TEST_F(SaveKit3WebTest, ACachedFileIsUploadedAndRefilledFromADownload)
{
    SaveKit3Settings settings("cached.json");
    settings.location = SaveKit3Location::kMemory;
    std::unique_ptr<SaveKit3File> file = SaveKit3File::Open(settings, false);
    ASSERT_TRUE(file->Save("score", 7));
    SaveKit3Web web(kAddress, "key");
    RunWebCoroutine(web.UploadFile(*file, "ann"));
    ASSERT_EQ(transport.Requests().size(), 1u);
    const std::string body = Sent(0).BodyText();
    const std::vector<std::uint8_t> fileBytes = file->GetBytes();
    const std::string uploaded(fileBytes.begin(), fileBytes.end());
    EXPECT_NE(body.find("name=\"uploadFilename\"\r\n\r\ncached.json\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"fileData\"; filename=\"savefile.json\"\r\n\r\n" + uploaded + "\r\n"),
              std::string::npos);
    EXPECT_EQ(Sent(0).Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);

    std::unique_ptr<SaveKit3File> other = SaveKit3File::Open(settings, false);
    ASSERT_TRUE(other->Save("stale", 1));
    transport.QueueBody(200, uploaded);
    RunWebCoroutine(web.DownloadFile(*other));
    EXPECT_FALSE(web.IsError()) << web.error;
    EXPECT_EQ(other->GetKeys(), std::vector<std::string>{"score"}) << "cleared, then filled";
    EXPECT_EQ(other->LoadOr("score", 0), 7);
}

TEST_F(SaveKit3WebTest, SyncDownloadsFirstAndUploadsOnlyWhenTheServiceHadNothing)
{
    SaveKit3Settings settings("sync.json");
    SaveKit3Web web(kAddress, "key");

    // Nothing on the service, nothing here: one request, no error (code 3 was reset).
    transport.QueueBody(200, "");
    RunWebCoroutine(web.Sync(settings, "ann", "pw"));
    EXPECT_TRUE(web.isDone);
    EXPECT_FALSE(web.IsError()) << web.error;
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_EQ(UrlEncodedFields(Sent(0).BodyText()).size(), 3u)
        << "no time stamp for a target that does not exist";

    // The service sends content: it replaces the local target; nothing is uploaded.
    transport.Clear();
    transport.QueueBody(200, "{\"server\":1}");
    RunWebCoroutine(web.Sync(settings, "ann", "pw"));
    EXPECT_FALSE(web.IsError()) << web.error;
    EXPECT_EQ(transport.Requests().size(), 1u);
    EXPECT_EQ(SaveKit3::LoadRawString(settings).value_or(""), "{\"server\":1}");

    // The service has nothing newer than the local target: the download names its time stamp and
    // the local target goes up.
    transport.Clear();
    transport.QueueBody(200, "");
    transport.QueueBody(200, "");
    RunWebCoroutine(web.Sync(settings, "ann", "pw"));
    EXPECT_TRUE(web.isDone);
    EXPECT_FALSE(web.IsError()) << web.error;
    ASSERT_EQ(transport.Requests().size(), 2u);
    const std::string stamp = std::to_string(SaveKit3Web::GetUnixTimestamp(settings));
    EXPECT_NE(stamp, "0");
    EXPECT_EQ(UrlEncodedFields(Sent(0).BodyText()).back(),
              (std::pair<std::string, std::string>{"timestamp", stamp}));
    const std::string upload = Sent(1).BodyText();
    EXPECT_NE(upload.find("name=\"uploadFilename\"\r\n\r\nsync.json\r\n"), std::string::npos);
    EXPECT_NE(upload.find("name=\"timestamp\"\r\n\r\n" + stamp + "\r\n"), std::string::npos);
    EXPECT_NE(upload.find("\r\n\r\n{\"server\":1}\r\n"), std::string::npos);

    // A failed upload's error is the sync's.
    transport.Clear();
    transport.QueueBody(200, "");
    transport.QueueBody(503, "");
    RunWebCoroutine(web.Sync(settings));
    EXPECT_EQ(web.errorCode, 503);
    EXPECT_TRUE(web.isDone);
}

TEST_F(SaveKit3WebTest, ListingsAndTimeStampsAreReadFromTheData)
{
    SaveKit3Web web(kAddress, "key");
    EXPECT_TRUE(web.Filenames().empty()) << "no data";
    EXPECT_EQ(web.Timestamp(), kSaveKit3UnixEpochTicks);
    struct Case
    {
        const char* body;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"", {}},
        {"one", {"one"}},
        {"a;;b;", {"a", "", "b", ""}},
    };
    for (const Case& c : cases)
    {
        transport.QueueBody(200, c.body);
        RunWebCoroutine(web.DownloadFilenames());
        ASSERT_TRUE(web.data.has_value()) << c.body;
        EXPECT_EQ(web.Filenames(), c.names) << c.body;
    }
}

TEST_F(SaveKit3WebTest, TimeStampsAreParsedInvariantlyAndRoundedHalfToEven)
{
    SaveKit3Web web(kAddress, "key");
    // A decimal comma locale, when the machine has one, must not change the reading.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    struct Case
    {
        const char* text;
        std::optional<std::int64_t> ticks;
    };
    const Case cases[] = {
        {"1700000000", kSaveKit3UnixEpochTicks + 1700000000LL * 10000000},
        {" 1.5 ", kSaveKit3UnixEpochTicks + 15000000},
        {"+2e3", kSaveKit3UnixEpochTicks + 2000LL * 10000000},
        {"-1.0004", kSaveKit3UnixEpochTicks - 10000000},
        {"0.0005", kSaveKit3UnixEpochTicks + 10000},
        {"1,5", std::nullopt},
        {"soon", std::nullopt},
        {"nan", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const Case& c : cases)
    {
        web.data = std::vector<std::uint8_t>(c.text, c.text + std::strlen(c.text));
        LogCapture capture;
        EXPECT_EQ(web.Timestamp(), c.ticks) << c.text;
        EXPECT_EQ(capture.Count(kSaveKit3WebTimestampErrorPrefix), c.ticks.has_value() ? 0u : 1u) << c.text;
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!commaLocale)
        GTEST_LOG_(INFO) << "no decimal-comma locale on this machine: read in the C locale only";

    const std::int64_t second = 10000000;
    EXPECT_EQ(SaveKit3Web::ToUnixSeconds(kSaveKit3UnixEpochTicks + second / 2), 0);
    EXPECT_EQ(SaveKit3Web::ToUnixSeconds(kSaveKit3UnixEpochTicks + 3 * second / 2), 2);
    EXPECT_EQ(SaveKit3Web::ToUnixSeconds(kSaveKit3UnixEpochTicks + 5 * second / 2), 2);
    EXPECT_EQ(SaveKit3Web::ToUnixSeconds(kSaveKit3UnixEpochTicks - 3 * second / 2), -2);
    EXPECT_EQ(SaveKit3Web::GetUnixTimestamp(SaveKit3Settings("missing.json")), 0);
}

TEST_F(SaveKit3WebTest, AnAddressInTheClearElsewhereIsRefusedBeforeAnythingIsSent)
{
    for (const char* address : {"http://saves.example/sync", "ftp://127.0.0.1/", "saves.example"})
    {
        SaveKit3Web web(address, "key");
        LogCapture capture;
        RunWebCoroutine(web.DeleteFile(SaveKit3Settings("a.json"), "ann", "pw"));
        EXPECT_TRUE(web.isDone) << address;
        EXPECT_EQ(web.errorCode, kSaveKit3WebNetworkError) << address;
        EXPECT_EQ(capture.Count("Not posting to"), 1u) << address;
        RunWebCoroutine(web.Sync(SaveKit3Settings("a.json")));
        EXPECT_EQ(web.errorCode, kSaveKit3WebNetworkError) << address;
    }
    EXPECT_TRUE(transport.Requests().empty());

    SaveKit3Web local("http://127.0.0.1:8080/sync", "key");
    RunWebCoroutine(local.DeleteFile(SaveKit3Settings("a.json")));
    EXPECT_FALSE(local.IsError()) << local.error;
    EXPECT_EQ(transport.Requests().size(), 1u);
}

// Steps a coroutine once and gives what it yielded (null when it ended).
scripting::Object* Step(scripting::Object* routine)
{
    auto* enumerator = static_cast<scripting::CoroutineEnumerator*>(
        scripting::ObjectIsInstance(routine, scripting::CoroutineEnumerator::ManagedClass()));
    return enumerator != nullptr && enumerator->MoveNext() ? enumerator->GetCurrent() : nullptr;
}

TEST_F(SaveKit3WebTest, DisposingAWaitingCoroutineDisposesItsRequest)
{
    SaveKit3Web web(kAddress, "key");
    // An operation waiting for its request, and a sync waiting for its download's request: how many
    // nested coroutines stand between the one disposed and the request's operation.
    struct Case
    {
        const char* name;
        std::function<scripting::IEnumerator*()> start;
        int nesting;
    };
    const Case cases[] = {
        {"delete", [&] { return web.DeleteFile(SaveKit3Settings("a.json")); }, 1},
        {"sync", [&] { return web.Sync(SaveKit3Settings("a.json")); }, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* outer = reinterpret_cast<scripting::Object*>(c.start());
        scripting::Object* current = outer;
        for (int level = 0; level <= c.nesting; ++level)
            current = Step(current);
        auto* operation =
            static_cast<RazezAraruz::Networking::DurezWebRequestAsyncOperation*>(scripting::ObjectIsInstance(
                current, RazezAraruz::Networking::DurezWebRequestAsyncOperation::ManagedClass()));
        ASSERT_NE(operation, nullptr);
        RazezAraruz::Networking::DurezWebRequest* request = operation->get_webRequest();
        ASSERT_NE(request->m_Ptr, nullptr);

        static_cast<scripting::CoroutineEnumerator*>(outer)->Dispose();
        EXPECT_EQ(request->m_Ptr, nullptr) << "the request was not disposed";
        EXPECT_FALSE(static_cast<scripting::CoroutineEnumerator*>(outer)->MoveNext());
        EXPECT_FALSE(web.isDone) << "no answer is read after a dispose";
    }

    // A coroutine that ran to its end leaves its request disposed too.
    transport.QueueBody(200, "");
    auto* routine = reinterpret_cast<scripting::Object*>(web.DeleteFile(SaveKit3Settings("a.json")));
    auto* operation =
        static_cast<RazezAraruz::Networking::DurezWebRequestAsyncOperation*>(Step(Step(routine)));
    ASSERT_NE(operation, nullptr);
    for (int update = 0; update < 100 && !operation->get_isDone(); ++update)
        DurezWebRequestUpdate();
    ASSERT_TRUE(operation->get_isDone());
    RunWebCoroutine(routine);
    EXPECT_TRUE(web.isDone);
    EXPECT_FALSE(web.IsError()) << web.error;
    EXPECT_EQ(operation->get_webRequest()->m_Ptr, nullptr);
}
} // namespace
} // namespace enginetests
