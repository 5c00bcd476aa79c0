// WWW (see DurezWebRequestModule.h): a download object over DurezWebRequest, sent when made.

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"

#include <string>

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestManagedNames.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
constexpr const char kStatusLinePrefix[] = "HTTP/1.1 ";

float NotNegative(float value)
{
    return value < 0.0f ? 0.0f : value;
}
} // namespace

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
    m_Request = Networking::DurezWebRequest::Get(url);
    m_Request->SendWebRequest();
}

void WWW::ConstructWithForm(scripting::String* url, WebForm* form)
{
    m_Request = Networking::DurezWebRequest::CreatePost(url, form);
    m_Request->SendWebRequest();
}

#define SCRIPTING_MEMBERS_DEFINE WWW
#include "Managed/RazezAraruz.DurezWebRequestModule/WWW.members.inc"
bool WWW::get_keepWaiting()
{
    return !get_isDone();
}
bool WWW::get_isDone()
{
    return m_Request == nullptr || m_Request->m_Ptr == nullptr || m_Request->get_isDone();
}

scripting::String* WWW::get_error()
{
    if (m_Request == nullptr || m_Request->m_Ptr == nullptr || !m_Request->get_isDone())
        return nullptr;
    if (m_Request->get_isNetworkError())
        return m_Request->get_error();
    const std::int64_t status = m_Request->get_responseCode();
    if (status < 400)
        return nullptr;
    // The request's text is the status line; the download object's is its code and reason.
    std::string text;
    scripting::StringToUtf8(m_Request->get_error(), text);
    if (text.rfind(kStatusLinePrefix, 0) == 0)
        text.erase(0, sizeof(kStatusLinePrefix) - 1);
    else
        text = std::to_string(status);
    return scripting::StringNew(text.c_str());
}

scripting::Array* WWW::get_bytes()
{
    if (!get_isDone() || m_Request == nullptr || m_Request->m_Ptr == nullptr ||
        m_Request->get_isNetworkError())
        return scripting::detail::NewByteArray(nullptr, 0);
    return m_Request->get_downloadHandler()->get_data();
}

scripting::String* WWW::get_text()
{
    if (!get_isDone() || m_Request == nullptr || m_Request->m_Ptr == nullptr ||
        m_Request->get_isNetworkError())
        return scripting::StringNew("");
    return m_Request->get_downloadHandler()->get_text();
}

float WWW::get_progress()
{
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
    return m_Request != nullptr && m_Request->m_Ptr != nullptr ? m_Request->get_responseCode() : 0;
}

scripting::Object* WWW::GetAudioClip()
{
    scripting::Raise(scripting::ExceptionNew(scripting::MissingMethodException::ManagedClass(),
                                             "WWW.GetAudioClip: this player decodes no audio downloads."));
}

void WWW::Dispose()
{
    if (m_Request != nullptr)
        m_Request->Dispose();
}
} // namespace RazezAraruz

using RazezAraruz::WWW;

SCRIPTING_CLASS(WWW, "RazezAraruz", "WWW", RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/WWW.members.inc"
}
