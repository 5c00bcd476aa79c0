// Samples.WebXRProbe: an image through redirects into a texture, JSON settings read, echoed and
// compared, and the texture uploaded as PNG, through the managed members only
// (SampleWebXRProbe.h gives the steps and what they log).
#include "Managed/Samples/Services/SampleWebXRProbe.h"

#include <cstring>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
namespace RN = RazezAraruz::Networking;

// The steps, in the order they are logged.
enum WebXRStep : std::int32_t
{
    // The values double as indexes into kStepNames, and m_Steps holds the step still being waited
    // for. Adding or moving a step means changing the array in the same way.
    kStepImage = 0,
    kStepSettings = 1,
    kStepSettingsEcho = 2,
    kStepUploadEcho = 3,
    // Has no entry in kStepNames. It must not be used as an index, which holds because the failure
    // and give-up lines are reached only while an earlier step is pending.
    kStepDone = 4,
};
// RGBA32, the format of the texture the upload's echo is loaded back into.
constexpr std::int32_t kCheckFormatRGBA32 = 4;
const char* const kStepNames[] = {"image", "settings", "settings echo", "upload echo"};

void Say(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(("WebXRProbe " + line).c_str()));
}

// Treats a null array as empty, so callers can log or test a size without checking first.
std::size_t Length(scripting::Array* bytes)
{
    return bytes != nullptr ? scripting::ArrayLength(bytes) : 0;
}

// Null equals nothing here, not even another null, so a missing download cannot pass as a match.
bool SameBytes(scripting::Array* a, scripting::Array* b)
{
    const std::size_t length = Length(a);
    if (a == nullptr || b == nullptr || Length(b) != length)
        return false;
    // Two empty arrays are equal without taking the address of element 0, which an empty array
    // does not have.
    return length == 0 || std::memcmp(scripting::ArrayElementAddress(a, 0), scripting::ArrayElementAddress(b, 0), length) == 0;
}

// A finished request's outcome: code and error, and whether it succeeded.
bool Outcome(const char* what, RN::DurezWebRequest* request)
{
    // The line is logged before the verdict, so a failed request still leaves its code and error
    // in the log.
    scripting::String* error = request->get_error();
    RN::DownloadHandler* download = request->get_downloadHandler();
    Say(std::string(what) + ": code " + std::to_string(request->get_responseCode()) + ", error " +
        (error == nullptr ? "none" : scripting::StringToUtf8(error)) + ", " +
        std::to_string(download != nullptr ? Length(download->get_data()) : 0) + " bytes");
    // The handler is part of the verdict: after a true result callers use get_downloadHandler()
    // without a null check of their own.
    return error == nullptr && !request->get_isNetworkError() && !request->get_isHttpError() && download != nullptr;
}

// Sends a byte array as it is, with the given content type. Both handlers and the header are set
// before SendRequest. The returned request is still running; the caller stores it in a field,
// where Update polls it and OnDestroy disposes it.
RN::DurezWebRequest* PostBytes(const std::string& url, scripting::Array* bytes, const char* type)
{
    RN::DurezWebRequest* request = RN::DurezWebRequest::New(scripting::StringNew(url.c_str()), scripting::StringNew("POST"));
    request->set_uploadHandler(RN::UploadHandlerRaw::New(bytes));
    request->set_downloadHandler(RN::DownloadHandlerBuffer::New());
    request->SetRequestHeader(scripting::StringNew("Content-Type"), scripting::StringNew(type));
    request->SendRequest();
    return request;
}

// Rounds scale to three decimals for the log only; the echo is compared on the full value.
std::string DescribeSettings(WebXRSettings* settings)
{
    return "title '" + scripting::StringToUtf8(settings->title) + "', count " + std::to_string(settings->count) + ", scale " +
           FormatText("%.3f", static_cast<double>(settings->scale));
}

// The type to build is passed as a managed type object, and the result is cast to match it.
// Callers take a null result as a failed step.
WebXRSettings* ReadSettings(scripting::String* json)
{
    return static_cast<WebXRSettings*>(
        RA::JsonUtility::FromJson(json, scripting::ClassGetSystemType(WebXRSettings::ManagedClass())));
}
} // namespace

// Both downloads start at once, but Update takes the image first; settings that arrive earlier
// wait until the image step has passed.
void WebXRProbe::Start()
{
    const std::string base = scripting::StringToUtf8(address);
    m_Image = RN::DurezWebRequest::CreateGet(scripting::StringNew((base + "/redirect/2/probe.png").c_str()));
    m_Image->SendRequest();
    m_Settings = RN::DurezWebRequest::CreateGet(scripting::StringNew((base + "/settings.json").c_str()));
    m_Settings->SendRequest();
    Say("sent GET /redirect/2/probe.png and GET /settings.json");
}

// A state machine on m_Steps. The else-if chain handles at most one step per call, and m_Steps
// moves on only after success, so when something fails it still names the step at fault. Failing,
// finishing and giving up are then dealt with once, below the chain.
void WebXRProbe::Update()
{
    if (m_Quit)
        return;
    ++m_Updates;
    const std::string base = scripting::StringToUtf8(address);
    bool failed = false;
    if (m_Steps == kStepImage && m_Image != nullptr && m_Image->get_isDone())
    {
        // The response is decoded only if the request itself succeeded; otherwise the download
        // handler might be null.
        failed = !Outcome("image", m_Image);
        if (!failed)
        {
            // The target is checked first because LoadImage writes into it. The same texture is
            // encoded and uploaded two steps later, so it has to hold the image from here on.
            failed = !RA::Object::op_Implicit(target) ||
                     !RA::ImageConversion::LoadImage(target, m_Image->get_downloadHandler()->get_data());
            if (!failed)
                Say("image loaded " + std::to_string(target->get_width()) + "x" + std::to_string(target->get_height()) +
                    " format " + std::to_string(target->get_format()));
        }
        if (!failed)
            m_Steps = kStepSettings;
    }
    else if (m_Steps == kStepSettings && m_Settings != nullptr && m_Settings->get_isDone())
    {
        failed = !Outcome("settings", m_Settings);
        WebXRSettings* read = failed ? nullptr : ReadSettings(m_Settings->get_downloadHandler()->get_text());
        // Covers both cases, since read is also null when the request failed.
        failed = read == nullptr;
        if (!failed)
        {
            // Kept so the echo can be compared with what was sent, one or more Updates later.
            m_SentSettings = read;
            // Written anew from the object rather than forwarding the downloaded text, so the echo
            // tests writing JSON as well as reading it.
            scripting::String* json = RA::JsonUtility::ToJson(read);
            Say("settings read " + DescribeSettings(read) + "; posting " + scripting::StringToUtf8(json));
            std::string text = scripting::StringToUtf8(json);
            // Sized to the UTF-8 bytes without the terminating zero, which would otherwise become
            // part of the posted body.
            scripting::Array* bytes = scripting::ArrayNew(scripting::ByteClass(), static_cast<std::intptr_t>(text.size()), nullptr);
            // Empty text would give an array with no element 0 to take the address of.
            if (!text.empty())
                std::memcpy(scripting::ArrayElementAddress(bytes, 0), text.data(), text.size());
            m_SettingsEcho = PostBytes(base + "/echo", bytes, "application/json");
            m_Steps = kStepSettingsEcho;
        }
    }
    else if (m_Steps == kStepSettingsEcho && m_SettingsEcho != nullptr && m_SettingsEcho->get_isDone())
    {
        failed = !Outcome("settings echo", m_SettingsEcho);
        WebXRSettings* back = failed ? nullptr : ReadSettings(m_SettingsEcho->get_downloadHandler()->get_text());
        failed = back == nullptr;
        if (!failed)
        {
            // Scale is compared exactly: 1.2501 and 1.2502 are both logged as 1.250 yet count as
            // different, so the float has to survive the trip through JSON unchanged.
            const bool same = scripting::StringToUtf8(back->title) == scripting::StringToUtf8(m_SentSettings->title) && back->count == m_SentSettings->count &&
                              back->scale == m_SentSettings->scale;
            Say("settings echoed " + DescribeSettings(back) + ": " + (same ? "equal" : "differ"));
            failed = !same;
            // Encoded even after a mismatch, but posted only if the settings matched and the PNG
            // is not empty. The bytes stay in a field because the next step compares the echo with
            // them.
            m_Uploaded = RA::ImageConversion::EncodeToPNG(target);
            failed = failed || Length(m_Uploaded) == 0;
            if (!failed)
            {
                m_UploadEcho = PostBytes(base + "/echo", m_Uploaded, "image/png");
                m_Steps = kStepUploadEcho;
            }
        }
    }
    else if (m_Steps == kStepUploadEcho && m_UploadEcho != nullptr && m_UploadEcho->get_isDone())
    {
        failed = !Outcome("upload echo", m_UploadEcho);
        if (!failed)
        {
            scripting::Array* back = m_UploadEcho->get_downloadHandler()->get_data();
            // The echo is loaded into a fresh texture, so target keeps its image and the logged
            // size can only come from the echoed bytes.
            auto* check = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
            check->ConstructWithFormat(2, 2, kCheckFormatRGBA32, false);
            const bool same = SameBytes(back, m_Uploaded);
            // Loading is tried only on matching bytes, so "loaded back no" also follows every
            // mismatch.
            const bool loaded = same && RA::ImageConversion::LoadImage(check, back);
            Say("upload " + std::to_string(Length(m_Uploaded)) + " bytes echoed " + (same ? "equal" : "differ") +
                ", loaded back " + (loaded ? std::to_string(check->get_width()) + "x" + std::to_string(check->get_height())
                                           : std::string("no")));
            // One test is enough, because loaded can be true only when same is.
            failed = !loaded;
            if (!failed)
                m_Steps = kStepDone;
        }
    }

    if (failed)
    {
        // m_Steps has not moved on, so it picks the right name: a failed settings request leaves
        // it at 1 and logs "failed at settings".
        Say(std::string("failed at ") + kStepNames[m_Steps]);
        RA::Application::Quit();
        m_Quit = true;
        return;
    }
    // Not part of the chain above, so it runs in the same Update in which the upload echo
    // succeeded.
    if (m_Steps == kStepDone)
    {
        Say("done");
        // A ready scene takes precedence over stayWhenDone. Since 0 means none, the scene with
        // index 0 cannot be chosen.
        if (readyScene > 0)
        {
            Say("loading scene " + std::to_string(readyScene));
            RA::SceneManagement::SceneManager::LoadScene(readyScene);
        }
        else if (!stayWhenDone)
            RA::Application::Quit();
        // Set on all three ways out, including staying, so the line and the scene load happen
        // once.
        m_Quit = true;
        return;
    }
    const std::int32_t bound = giveUpAfterUpdates > 0 ? giveUpAfterUpdates : kWebXRProbeDefaultGiveUp;
    // Comes after the finished test, so success in the last allowed Update still counts. The bound
    // covers all steps together, not each one.
    if (m_Updates >= bound)
    {
        Say(std::string("gave up: ") + kStepNames[m_Steps] + " not done");
        RA::Application::Quit();
        m_Quit = true;
    }
}

void WebXRProbe::OnDestroy()
{
    // Goes through the addresses of the fields so each can be cleared as well as disposed.
    // Requests of steps that were never reached are null and are skipped.
    for (RN::DurezWebRequest** request : {&m_Image, &m_Settings, &m_SettingsEcho, &m_UploadEcho})
    {
        if (*request != nullptr)
            (*request)->Dispose();
        *request = nullptr;
    }
    m_SentSettings = nullptr;
    m_Uploaded = nullptr;
}

// This file defines two script classes, so each gets its own define pass here and its own
// registration below.
#define SCRIPTING_MEMBERS_DEFINE WebXRSettings
#include "Managed/Samples/Services/WebXRSettings.members.inc"
#define SCRIPTING_MEMBERS_DEFINE WebXRProbe
#include "Managed/Samples/Services/WebXRProbe.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::WebXRSettings, Samples::kSamplesNamespace, Samples::kWebXRSettingsClassName,
                Samples::kSamplesImageName)
{
    // This is the plain data class that JsonUtility reads and writes in the steps above, and it is
    // flagged as serializable; the probe's own registration sets no flags.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Services/WebXRSettings.members.inc"
}

SCRIPTING_CLASS(Samples::WebXRProbe, Samples::kSamplesNamespace, Samples::kWebXRProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Services/WebXRProbe.members.inc"
}
