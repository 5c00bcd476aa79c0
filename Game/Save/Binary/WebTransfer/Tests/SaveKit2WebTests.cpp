// The binary save kit's web transfer against a recording transport: the form of each request (field
// order, the lower-case MD5 password, the scope field), the address without the identifier's
// parameters, the five status answers and other responses, transport failures, the uploaded value
// as one entry, the results' readers, the refusal of an address in the clear elsewhere, and the
// image forms through the image codecs.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Game/Save/Binary/SaveKit2Ciphers.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "Game/Save/Binary/WebTransfer/SaveKit2Web.h"
#include "Game/Save/Json/Web/Tests/WebTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// Runs SaveKit2Web's request coroutines with a recording transport installed as the connection, so
// a test can script the answers and then inspect both what was posted and what the object reports.
// A typical test queues an answer or leaves the default one, builds a SaveKit2Web from an
// identifier, runs one coroutine to its end, and reads Sent and the result members. The shared
// state is the fixture's transport: its request list grows until Clear, so tests that look at
// request 0 after an earlier request clear it first. The fixture starts the engine, then the web
// request manager, then the kit's own state, and each test leaves them in TearDown.
[[maybe_unused]] const bool g_WebModuleLoaded = AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);

using Fields = FormFields;

// The binary save kit's own fixture, run inside the engine fixture for its folder, services and
// kit state.
class SaveKit2State : public SaveKit2Test
{
public:
    // The calls to SetUp and TearDown are made from inside the class, so the enclosing fixture can
    // drive this one as a plain member.
    void Begin() { SetUp(); }
    void End() { TearDown(); }
    using SaveKit2Test::Persistent;

private:
    // GoogleTest's Test leaves TestBody pure virtual; without this empty override the class would
    // be abstract and could not be a member.
    void TestBody() override {}
};

class SaveKit2WebTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The engine comes first and the kit last, so the kit's set-up finds the engine and the
        // request manager already running.
        EngineTest::SetUp();
        DurezWebRequestManagerInitialize();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Kit.Begin();
    }
    void TearDown() override
    {
        // The request manager stops while the kit and the engine are both still up; the engine,
        // started first, ends last.
        DurezWebRequestManagerShutdown();
        m_Kit.End();
        EngineTest::TearDown();
    }
    // The at() call checks the index, so asking for a request that was never recorded throws
    // instead of reading past the list.
    const RecordedWebRequest& Sent(size_t index) const { return transport.Requests().at(index); }

    SaveKit2State m_Kit;
    RecordingWebTransport transport;
    // Holds on to the transport declared just above it. Members are built in declaration order and
    // destroyed in reverse, so the transport exists before it is installed and outlives the
    // installation; keep the two in this order.
    ScopedWebTransport installed{transport};
};

// The first three parameters come back as form fields of the same names. The last, webpassword, is
// posted under the name password and as a hash.
constexpr const char* kIdentifier =
    "https://saves.example/api?tag=score&webfilename=slot1.dat&webusername=ann&webpassword=abc";
// RFC 1321: MD5("abc").
constexpr const char* kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";

// Fields are compared as whole lists, so a field that is missing, extra or out of place fails the
// case.
TEST_F(SaveKit2WebTest, EachRequestPostsItsFieldsInOrderToTheAddressWithoutParameters)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the object is
        // passed in since the loop makes a new one for each case.
        scripting::IEnumerator* (*start)(SaveKit2Web&);
        Fields fields;
        // Chooses the parser for the recorded body: the upload arrives as a multipart form, the
        // other three as URL-encoded text.
        bool multipart;
    };
    const Fields common = {
        {"webfilename", "slot1.dat"}, {"tag", "score"}, {"webusername", "ann"}, {"password", kAbcMd5}};
    // Works on a copy, so the four common fields stay as they are for the next case. A download
    // becomes six fields (four common, mode, scope), a list of names five.
    auto with = [&](Fields tail)
    {
        Fields all = common;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // Only download and delete carry a scope field; the list ends with its mode and the upload
    // with its data.
    const Case cases[] = {
        {"download", [](SaveKit2Web& w) { return w.Download(); },
         with({{"mode", "download"}, {"scope", "tag"}}), false},
        {"delete", [](SaveKit2Web& w) { return w.Delete(); }, with({{"mode", "delete"}, {"scope", "tag"}}),
         false},
        {"list", [](SaveKit2Web& w) { return w.ListNames(); }, with({{"mode", "listnames"}}), false},
        {"upload text", [](SaveKit2Web& w) { return w.Upload("h\xC3\xA9llo"); },
         with({{"mode", "upload"}, {"data", "h\xC3\xA9llo"}}), true},
    };
    for (const Case& c : cases)
    {
        // Drops the previous case's request, so that Sent(0) and the count of one refer to this
        // case.
        transport.Clear();
        SaveKit2Web web(kIdentifier);
        RunWebCoroutine(c.start(web));
        EXPECT_TRUE(web.isDone) << c.name;
        EXPECT_FALSE(web.isError) << c.name << ": " << web.errorMessage;
        ASSERT_EQ(transport.Requests().size(), 1u) << c.name;
        EXPECT_EQ(Sent(0).method, "POST");
        EXPECT_EQ(Sent(0).url, "https://saves.example/api") << "no parameters in the address";
        EXPECT_EQ(c.multipart ? MultipartFields(Sent(0)) : UrlEncodedFields(Sent(0).BodyText()), c.fields)
            << c.name;
        EXPECT_EQ(Sent(0).url.find("abc"), std::string::npos);
        // The posted field is called password, so the text webpassword could be in the body only
        // if the identifier's query had been copied there.
        EXPECT_EQ(Sent(0).BodyText().find("webpassword"), std::string::npos) << "the parameters are not sent";
    }
}

TEST_F(SaveKit2WebTest, ThePasswordIsSentAsItsLowerCaseMd5UnlessAlreadyHashed)
{
    // The hash helper answers in upper case, while PasswordText below gives lower case: the
    // conversion happens between the two.
    EXPECT_EQ(SaveKit2Md5::HashHex(std::string("abc")), "900150983CD24FB0D6963F7D28E17F72");
    SaveKit2Web web(kIdentifier);
    EXPECT_EQ(web.PasswordText(), kAbcMd5);
    // With the flag set the text goes out unchanged, even though abc does not look like a hash.
    web.passwordIsHashed = true;
    EXPECT_EQ(web.PasswordText(), "abc");
    RunWebCoroutine(web.ListNames());
    ASSERT_EQ(transport.Requests().size(), 1u);
    // Index 3 follows from the field order: webfilename, tag, webusername, password.
    EXPECT_EQ(UrlEncodedFields(Sent(0).BodyText())[3],
              (std::pair<std::string, std::string>{"password", "abc"}));

    SaveKit2Settings base;
    // The identifier below has no webpassword parameter, so the password is the one from these
    // base settings.
    base.webPassword = "";
    SaveKit2Web empty("https://saves.example/api", base);
    EXPECT_EQ(empty.PasswordText(), "d47674ac2c7e54972b55dccb0338e717") << "MD5 of the empty text";
}

TEST_F(SaveKit2WebTest, TheScopeIsTheTagKeyWithATagAndTheFileLocationWithout)
{
    // Two ways of giving no tag: the parameter left out, and the parameter present without a
    // value.
    for (const char* identifier : {"https://saves.example/api", "https://saves.example/api?tag="})
    {
        transport.Clear();
        SaveKit2Web web(identifier);
        web.settings.SetTag("");
        RunWebCoroutine(web.Delete());
        ASSERT_EQ(transport.Requests().size(), 1u);
        // Scope is the last field of a delete or a download, hence back(). The two possible values
        // differ in case as well: File without a tag, tag with one.
        EXPECT_EQ(UrlEncodedFields(Sent(0).BodyText()).back(),
                  (std::pair<std::string, std::string>{"scope", "File"}))
            << identifier;
    }
    transport.Clear();
    SaveKit2Web tagged("https://saves.example/api?tag=level");
    RunWebCoroutine(tagged.Download());
    EXPECT_EQ(UrlEncodedFields(Sent(0).BodyText()).back(),
              (std::pair<std::string, std::string>{"scope", "tag"}));
    EXPECT_EQ(UrlEncodedFields(Sent(0).BodyText())[1], (std::pair<std::string, std::string>{"tag", "level"}));
}

TEST_F(SaveKit2WebTest, TheFiveStatusesFailAndOtherResponsesSucceed)
{
    struct Case
    {
        WebTransportAnswer answer;
        bool error;
        std::string code;
        std::string message;
    };
    std::vector<Case> cases;
    // Expected codes and messages come from the kit's own table, so a status added there is tested
    // without a change here.
    for (const SaveKit2WebStatus& status : kSaveKit2WebStatuses)
        cases.push_back({{200, status.code, {}, {}}, true, status.code, status.message});
    // Near misses: a successful response counts as a status only if its whole body is one of the
    // listed codes. Its length or its first letter alone does not make it an error.
    cases.push_back({{200, "OK", {}, {}}, false, "", ""});               // two characters, none of the five
    cases.push_back({{200, "E", {}, {}}, false, "", ""});                // one character
    cases.push_back({{200, "E12", {}, {}}, false, "", ""});              // three characters
    cases.push_back({{200, "", {}, {}}, false, "", ""});                 // nothing
    cases.push_back({{200, "\xC3\xA9\xC3\xA9", {}, {}}, false, "", ""}); // two characters in four bytes
    // The HTTP status is judged before the body: a 404 whose body is E1 is reported as a transport
    // error, not as status E1.
    cases.push_back({{404, "E1", {}, {}},
                     true,
                     kSaveKit2WebTransportErrorCode,
                     std::string(kSaveKit2WebTransportErrorPrefix) + "404 Not Found"});
    // A request that got no HTTP answer has status 0 and a transport error instead; its message is
    // the prefix followed by the error's text.
    cases.push_back({{0, "", {}, TransportErrorCode::kCannotResolveHost},
                     true,
                     kSaveKit2WebTransportErrorCode,
                     std::string(kSaveKit2WebTransportErrorPrefix) + "Cannot resolve destination host"});
    for (const Case& c : cases)
    {
        // One answer is queued for the one request that follows, so answers and cases stay in step
        // without a Clear.
        transport.Queue(c.answer);
        SaveKit2Web web(kIdentifier);
        RunWebCoroutine(web.Download());
        EXPECT_TRUE(web.isDone) << c.answer.body;
        EXPECT_EQ(web.isError, c.error) << c.answer.body;
        EXPECT_EQ(web.errorCode, c.code) << c.answer.body;
        EXPECT_EQ(web.errorMessage, c.message) << c.answer.body;
    }
}

TEST_F(SaveKit2WebTest, AnUploadedValueIsOneEntryThatLoadReadsBack)
{
    SaveKit2Web web(kIdentifier);
    RunWebCoroutine(web.Upload(std::int32_t(5)));
    ASSERT_EQ(transport.Requests().size(), 1u);
    const Fields fields = MultipartFields(Sent(0));
    // Four common fields, then mode, then data, which puts the uploaded bytes at index 5.
    ASSERT_EQ(fields.size(), 6u);
    ASSERT_EQ(fields[5].first, "data");
    const std::string& data = fields[5].second;
    const Bytes uploaded(data.begin(), data.end());
    std::unique_ptr<SaveKit2Reader> reader = SaveKit2Reader::Open(uploaded, MemorySettings());
    EXPECT_EQ(reader->GetTags(), std::vector<std::string>{"score"}) << "exactly one entry";
    // A second reader is opened for the value, so this check does not depend on where listing the
    // tags left the first one.
    EXPECT_EQ(SaveKit2Reader::Open(uploaded, MemorySettings())->Read<std::int32_t>("score"), 5);

    // The posted bytes are played back as the server's answer, which closes the round trip without
    // a server.
    transport.QueueBody(200, data);
    SaveKit2Web download(kIdentifier);
    RunWebCoroutine(download.Download());
    EXPECT_FALSE(download.isError);
    EXPECT_EQ(download.GetBytes(), uploaded);
    EXPECT_EQ(download.Load<std::int32_t>("score"), 5);
    // Started only for the failing load: a missing tag gives 0, and whatever is logged about it
    // must not quote the identifier with its password.
    LogCapture capture;
    EXPECT_EQ(download.Load<std::int32_t>("missing"), 0);
    EXPECT_EQ(capture.Count("webpassword"), 0u) << "the identifier's parameters are not logged";
}

TEST_F(SaveKit2WebTest, ResultsAreReadWithChecksAndStoredLocally)
{
    // No request has been run on this object, so reading its bytes gives nothing and logs exactly
    // one entry.
    SaveKit2Web none(kIdentifier);
    {
        LogCapture capture;
        EXPECT_TRUE(none.GetBytes().empty());
        EXPECT_EQ(capture.entries().size(), 1u) << "no request yet";
    }
    // A blank line and a final line break are in the body on purpose: GetNames drops the empty
    // pieces and gives a, b, c, while GetText returns the text untouched.
    transport.QueueBody(200, "a\n\nb\nc\n");
    SaveKit2Web web(kIdentifier);
    RunWebCoroutine(web.ListNames());
    EXPECT_EQ(web.GetNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(web.GetText(), "a\n\nb\nc\n");
    EXPECT_EQ(web.progress(), 1.0f);

    // Saving first and appending second must leave the body in the file twice, one directly after
    // the other.
    ASSERT_TRUE(web.SaveToFile("names.txt"));
    ASSERT_TRUE(web.AppendToFile("names.txt"));
    // Binary mode keeps the line breaks as stored, so the comparison sees the exact bytes.
    std::ifstream stored(m_Kit.Persistent("names.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a\n\nb\nc\na\n\nb\nc\n");

    transport.QueueBody(200, "");
    SaveKit2Web empty(kIdentifier);
    // An empty answer is not a failed request; the complaint comes only when the bytes are asked
    // for.
    RunWebCoroutine(empty.Download());
    LogCapture capture;
    EXPECT_TRUE(empty.GetBytes().empty());
    EXPECT_EQ(capture.Count("the response is empty"), 1u);
}

TEST_F(SaveKit2WebTest, ALocalTargetIsUploadedWholeAndAMissingOneSendsNothing)
{
    SaveKit2Settings local("progress.dat");
    {
        // The inner scope destroys the writer before the upload opens the same target.
        std::unique_ptr<SaveKit2Writer> writer = SaveKit2Writer::Open(local);
        writer->Write(std::string("level 3"), "level");
        ASSERT_TRUE(writer->Save(false));
    }
    SaveKit2Web web(kIdentifier);
    RunWebCoroutine(web.UploadFile("progress.dat"));
    ASSERT_EQ(transport.Requests().size(), 1u);
    // Data is the last field of an upload. It must open as a complete target of its own, with the
    // tag the local file was written with.
    const std::string uploaded = MultipartFields(Sent(0)).back().second;
    EXPECT_EQ(SaveKit2Reader::Open(Bytes(uploaded.begin(), uploaded.end()), MemorySettings())
                  ->Read<std::string>("level"),
              "level 3");

    transport.Clear();
    SaveKit2Web missing(kIdentifier);
    LogCapture capture;
    RunWebCoroutine(missing.UploadFile("absent.dat"));
    EXPECT_TRUE(missing.isDone);
    EXPECT_TRUE(missing.isError);
    // A failure before sending shares the transport error code, though no request was made.
    EXPECT_EQ(missing.errorCode, kSaveKit2WebTransportErrorCode);
    EXPECT_TRUE(transport.Requests().empty());
}

TEST_F(SaveKit2WebTest, AnAddressInTheClearElsewhereIsRefusedBeforeAnythingIsSent)
{
    // Three kinds of refusal: plain HTTP to another host, a path without a scheme, and a scheme
    // other than HTTP even on the loopback address.
    for (const char* identifier :
         {"http://saves.example/api?webpassword=abc", "saves/local.dat", "ftp://127.0.0.1/api"})
    {
        SaveKit2Web web(identifier);
        LogCapture capture;
        RunWebCoroutine(web.Upload("x"));
        EXPECT_TRUE(web.isDone) << identifier;
        EXPECT_TRUE(web.isError) << identifier;
        EXPECT_EQ(web.errorCode, kSaveKit2WebTransportErrorCode);
        EXPECT_EQ(capture.Count("not posting to"), 1u) << identifier;
        EXPECT_EQ(capture.Count("abc"), 0u) << "the password is not logged";
    }
    EXPECT_TRUE(transport.Requests().empty());
    // Plain HTTP is accepted for the local machine, and the port stays in the posted address.
    SaveKit2Web local("http://localhost:8080/api?tag=t");
    RunWebCoroutine(local.Delete());
    EXPECT_FALSE(local.isError) << local.errorMessage;
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_EQ(Sent(0).url, "http://localhost:8080/api");
}

TEST_F(SaveKit2WebTest, ImagesGoThroughTheCodecsAndNoImageSendsNothing)
{
    // No texture: the request fails at once, nothing is sent, nothing is raised.
    SaveKit2Web none(kIdentifier);
    LogCapture capture;
    // A null result means that no managed exception came out of the coroutine; the failure shows
    // only in the object and the log.
    EXPECT_EQ(CatchManaged([&] { RunWebCoroutine(none.UploadImage(nullptr)); }), nullptr);
    EXPECT_TRUE(none.isError);
    EXPECT_TRUE(transport.Requests().empty());
    EXPECT_TRUE(capture.Contains("there is no image to upload"));

    // A texture: its PNG bytes are the data field, and a download of them reads back the pixels.
    auto* texture =
        static_cast<RazezAraruz::Texture2D*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
    texture->ConstructWithFormat(3, 2, 4, false);
    scripting::Array* raw = texture->GetRawTextureData();
    // Neighbouring bytes differ, so shifted or swapped pixels would show. The cast wraps: an index
    // of 20 gives 261, stored as 5.
    for (std::size_t i = 0; i < scripting::ArrayLength(raw); ++i)
        scripting::ArrayData<std::uint8_t>(raw)[i] = static_cast<std::uint8_t>(i * 13 + 1);
    ASSERT_TRUE(texture->LoadRawTextureData(raw));
    SaveKit2Web web(kIdentifier);
    RunWebCoroutine(web.UploadImage(texture));
    ASSERT_EQ(transport.Requests().size(), 1u);
    const Fields fields = MultipartFields(Sent(0));
    ASSERT_EQ(fields.size(), 6u);
    ASSERT_EQ(fields[5].first, "data");
    // Encoded a second time for comparison, which relies on the encoder giving the same bytes for
    // the same texture.
    scripting::Array* png = RazezAraruz::ImageConversion::EncodeToPNG(texture);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(fields[5].second,
              std::string(reinterpret_cast<const char*>(scripting::ArrayData<std::uint8_t>(png)),
                          scripting::ArrayLength(png)));

    transport.QueueBody(200, fields[5].second);
    SaveKit2Web download(kIdentifier);
    RunWebCoroutine(download.Download());
    ASSERT_FALSE(download.isError) << download.errorMessage;
    RazezAraruz::Texture2D* image = download.GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_width(), 3);
    EXPECT_EQ(image->get_height(), 2);
    scripting::Array* back = image->GetPixels32(0);
    scripting::Array* front = texture->GetPixels32(0);
    ASSERT_EQ(scripting::ArrayLength(back), scripting::ArrayLength(front));
    // Array lengths count pixels, and each pixel takes four bytes, hence the factor.
    EXPECT_EQ(std::memcmp(scripting::ArrayElementAddress(back, 0), scripting::ArrayElementAddress(front, 0),
                          scripting::ArrayLength(front) * 4),
              0);

    // Bytes that are no image give the question mark.
    transport.QueueBody(200, "image bytes");
    SaveKit2Web other(kIdentifier);
    RunWebCoroutine(other.Download());
    ASSERT_FALSE(other.isError) << other.errorMessage;
    // The request itself succeeded, since any body is accepted as data; only GetImage finds that
    // it is no image and answers with a placeholder.
    RazezAraruz::Texture2D* placeholder = other.GetImage();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->get_width(), 8);
    EXPECT_EQ(placeholder->get_format(), 3);
    // The test destroys the texture it made and the two that GetImage returned.
    RazezAraruz::Object::DestroyImmediate(texture);
    RazezAraruz::Object::DestroyImmediate(image);
    RazezAraruz::Object::DestroyImmediate(placeholder);
}
} // namespace
} // namespace enginetests
