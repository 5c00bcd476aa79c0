// WWW (see DurezWebRequestModule.h): a download object over DurezWebRequest, sent when made.

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"

#include <iterator>
#include <string>
#include <string_view>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestManagedNames.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestUtils.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestValues.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
// The standard reasons of 400-416 and 500-505.
constexpr const char* kClientErrorReasons[] = {
    "Bad Request",
    "Unauthorized",
    "Payment Required",
    "Forbidden",
    "Not Found",
    "Method Not Allowed",
    "Not Acceptable",
    "Proxy Authentication Required",
    "Request Timeout",
    "Conflict",
    "Gone",
    "Length Required",
    "Precondition Failed",
    "Request Entity Too Large",
    "Request-URI Too Long",
    "Unsupported Media Type",
    "Requested Range Not Satisfiable",
};
// WWWStatusText indexes this by code - 500, so the order must follow the codes without a gap.
constexpr const char* kServerErrorReasons[] = {
    "Internal Server Error", "Not Implemented", "Bad Gateway",
    "Service Unavailable",   "Gateway Timeout", "HTTP Version Not Supported",
};
// How long a read of a local file's body waits for the request.
constexpr double kLocalReadWaitSeconds = 10.0;
constexpr const char* kReadBeforeDoneError =
    "WWW: the body was read before the request completed; wait for it (yield the WWW or check isDone) "
    "before reading content or text.";
// The number of seconds is written out here, so it has to change together with
// kLocalReadWaitSeconds.
constexpr const char* kLocalReadTimedOutError =
    "WWW: the local file's read did not complete within 10 seconds; its content and text are empty.";

// Only the letters of text are lowered before comparing, so prefix must be given in lower case or
// it will not match.
bool StartsWithIgnoringCase(const std::string& text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Used by both progress getters, so that scripts do not see a value below zero.
float NotNegative(float value)
{
    return value < 0.0f ? 0.0f : value;
}
} // namespace

// The bounds come from the table sizes: 17 client reasons cover 400 to 416, and 404 picks index 4,
// "Not Found". Codes outside both tables give an empty text, never null.
std::string WWWStatusText(std::int64_t code)
{
    if (code >= 400 && code < 400 + static_cast<std::int64_t>(std::size(kClientErrorReasons)))
        return kClientErrorReasons[code - 400];
    if (code >= 500 && code < 500 + static_cast<std::int64_t>(std::size(kServerErrorReasons)))
        return kServerErrorReasons[code - 500];
    return "";
}

// The request has already been sent when this returns, so whatever must be set on it beforehand
// belongs in the Construct methods.
WWW* WWW::New(scripting::String* url)
{
    auto* www = static_cast<WWW*>(scripting::ObjectNew(ManagedClass()));
    www->Construct(url);
    return www;
}

WWW* WWW::New(scripting::String* url, WebForm* form)
{
    auto* www = static_cast<WWW*>(scripting::ObjectNew(ManagedClass()));
    www->ConstructWithForm(url, form);
    return www;
}

void WWW::Construct(scripting::String* url)
{
    m_Request = Networking::DurezWebRequest::CreateGet(url);
    m_Request->SendRequest();
}

void WWW::ConstructWithForm(scripting::String* url, WebForm* form)
{
    m_Request = Networking::DurezWebRequest::CreatePost(url, form);
    // Has to come before SendRequest, as the setting concerns how the body is sent.
    m_Request->set_chunkedTransfer(false);
    m_Request->SendRequest();
}

// The member list is included twice: here, where the macro names the class, for definitions, and
// inside SCRIPTING_CLASS at the end for registration.
#define SCRIPTING_MEMBERS_DEFINE WWW
#include "Managed/RazezAraruz.DurezWebRequestModule/WWW.members.inc"
bool WWW::get_keepWaiting()
{
    return !get_isDone();
}
// A missing request, or one whose m_Ptr is null, counts as done, so a script yielding on
// get_keepWaiting is not held up for good. The order of the tests keeps the last call off such a
// request.
bool WWW::get_isDone()
{
    return m_Request == nullptr || m_Request->m_Ptr == nullptr || m_Request->get_isDone();
}

// Null means either that there was no error or that the request is not done yet, so the answer is
// useful only once get_isDone is true.
scripting::String* WWW::get_error()
{
    if (m_Request == nullptr || m_Request->m_Ptr == nullptr || !m_Request->get_isDone())
        return nullptr;
    // A network error goes first, with the request's own message; the status code is looked at
    // only without one.
    if (m_Request->get_isNetworkError())
        return m_Request->get_error();
    const std::int64_t status = m_Request->get_responseCode();
    if (status < 400)
        return nullptr;
    // Status 404 gives "404 Not Found". A code without a known reason, such as 499, gives the
    // number and a trailing space.
    const std::string text = std::to_string(status) + " " + WWWStatusText(status);
    return scripting::StringNew(text.c_str());
}

// Returns true only if the request exists and is done. get_content and get_text rely on this: they
// call it first in their conditions and then use m_Request without a null test of their own.
bool WWW::WaitForCompletionIfLocal()
{
    if (m_Request == nullptr || m_Request->m_Ptr == nullptr)
        return false;
    if (m_Request->get_isDone())
        return true;
    // Only a local file is waited for, as its read can be expected to end soon; for other
    // addresses the call logs an error and returns at once, so it does not block the thread on a
    // download.
    if (StartsWithIgnoringCase(Networking::NativeText(m_Request->get_url()), Networking::kLocalFilePrefix))
    {
        // The read may need this thread (its completion runs here without a job system): the wait is
        // bounded rather than a poll that could never end.
        if (Networking::DurezWebRequest::s_WaitForDone(m_Request, kLocalReadWaitSeconds) &&
            m_Request->get_isDone())
            return true;
        Debug::LogError(scripting::StringNew(kLocalReadTimedOutError));
        return false;
    }
    Debug::LogError(scripting::StringNew(kReadBeforeDoneError));
    return false;
}

scripting::Array* WWW::get_content()
{
    // Each of these cases gives an empty array, so a script gets no null from them. An HTTP error
    // status is not among them: the body of a 404 answer is still returned.
    if (!WaitForCompletionIfLocal() || m_Request->get_isNetworkError() ||
        m_Request->get_downloadHandler() == nullptr)
        return scripting::detail::NewByteArray(nullptr, 0);
    return m_Request->get_downloadHandler()->get_content();
}

scripting::String* WWW::get_text()
{
    // The same conditions as in get_content, with an empty string as the result.
    if (!WaitForCompletionIfLocal() || m_Request->get_isNetworkError() ||
        m_Request->get_downloadHandler() == nullptr)
        return scripting::StringNew("");
    return m_Request->get_downloadHandler()->get_contentText();
}

float WWW::get_downloadProgress()
{
    // Agrees with get_isDone: a request that is gone counts as complete, so a progress display
    // ends at 1 and does not fall back to 0.
    if (m_Request == nullptr || m_Request->m_Ptr == nullptr)
        return 1.0f;
    return NotNegative(m_Request->get_downloadProgress());
}

float WWW::get_uploadProgress()
{
    if (m_Request == nullptr || m_Request->m_Ptr == nullptr)
        return 1.0f;
    return NotNegative(m_Request->get_uploadProgress());
}

scripting::String* WWW::get_url()
{
    return m_Request != nullptr && m_Request->m_Ptr != nullptr ? m_Request->get_url() : nullptr;
}

std::int64_t WWW::get_responseCode()
{
    // Gives 0 when there is no request to ask.
    return m_Request != nullptr && m_Request->m_Ptr != nullptr ? m_Request->get_responseCode() : 0;
}

RazezAraruz::AudioClip* WWW::GetAudioClipOf(bool threeD)
{
    // The short form asks for a clip that is not streamed and passes 0 as the audio type.
    return GetAudioClipWith(threeD, false, 0);
}

RazezAraruz::AudioClip* WWW::GetAudioClipWith(bool threeD, bool stream, std::int32_t audioType)
{
    scripting::Object* clip = CreateClipFromHandler(threeD, stream, false, audioType);
    // Null passes through as null. Only an object of another class raises, and this test is what
    // makes the static_cast below valid.
    if (clip != nullptr && scripting::ObjectIsInstance(clip, RazezAraruz::AudioClip::ManagedClass()) == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(),
                                                 "WWW.GetAudioClip: the download did not make an audio clip."));
    return static_cast<RazezAraruz::AudioClip*>(clip);
}

scripting::Object* WWW::CreateClipFromHandler(bool threeD, bool stream, bool compressed, std::int32_t audioType)
{
    static_cast<void>(threeD);
    if (m_Request == nullptr)
    {
        Debug::LogError(scripting::StringNew("WWW.GetAudioClip: the request was already released."));
        return nullptr;
    }
    return Networking::WebRequestWWW::InternalCreateAudioClipUsingDH(m_Request->get_downloadHandler(),
                                                                     m_Request->get_url(),
                                                                     stream, compressed, audioType);
}

// m_Request is not cleared here, so a null test on it does not tell whether Dispose has run, and a
// second call reaches the request's own Dispose again.
void WWW::Dispose()
{
    if (m_Request != nullptr)
        m_Request->Dispose();
}
} // namespace RazezAraruz

using RazezAraruz::WWW;

SCRIPTING_CLASS(WWW, "RazezAraruz", "WWW", RazezAraruz::kDurezWebRequestModuleFileName)
{
    // Sealed, so scripts cannot derive from the class; the member list included below adds its
    // entries to this same builder.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/WWW.members.inc"
}
