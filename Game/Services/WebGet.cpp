// Web GET requests (WebGet.h).

#include "Game/Services/WebGet.h"

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Game
{
struct WebGetStatics
{
    WebGet* s_Runner;
    scripting::Delegate* s_RequestSucceeded;
};

namespace
{
WebGetStatics* Statics()
{
    return scripting::StaticsOf<WebGet, WebGetStatics>();
}

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// The response text as logged: at most kWebGetLoggedResponseBytes, line breaks as spaces.
std::string LoggedText(const std::string& text)
{
    std::string out = text.substr(0, kWebGetLoggedResponseBytes);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    if (text.size() > kWebGetLoggedResponseBytes)
        out += "...";
    return out;
}

void LogLine(const char* format, std::initializer_list<scripting::Object*> arguments)
{
    scripting::Array* args =
        scripting::ArrayNew(scripting::ObjectClass(), static_cast<std::intptr_t>(arguments.size()), nullptr);
    std::size_t index = 0;
    for (scripting::Object* argument : arguments)
        scripting::ArraySetReference(args, index++, argument);
    RazezAraruz::Debug::LogFormat(scripting::StringNew(format), args);
}

scripting::CoroutineBody RequestBody(scripting::String* url, WebGetCallback* callback)
{
    RazezAraruz::WWW* request = RazezAraruz::WWW::New(url);
    co_yield request;
    scripting::String* error = request->get_error();
    LogLine("WebGet: {0} answered: {1} (error: {2})",
            {scripting::StringNew(WebGetLoggedUrl(Utf8(url)).c_str()),
             scripting::StringNew(LoggedText(Utf8(request->get_text())).c_str()), error});
    if (error == nullptr)
        if (scripting::Delegate* succeeded = Statics()->s_RequestSucceeded)
            scripting::DelegateInvoke(succeeded, nullptr, 0, nullptr);
    callback->Invoke(request);
}
} // namespace

std::string WebGetLoggedUrl(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of("/?#", authority);
    const size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < authority)
        return url;
    return url.substr(0, authority) + url.substr(at + 1);
}

void WebGetCallback::Invoke(RazezAraruz::WWW* request)
{
    void* arguments[] = {request};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

void WebGet::Get(scripting::String* url, WebGetCallback* callback)
{
    if (callback == nullptr)
        scripting::RaiseArgumentNull("callback");
    LogLine("WebGet: GET {0}", {scripting::StringNew(WebGetLoggedUrl(Utf8(url)).c_str())});
    WebGet* runner = get_Runner();
    runner->StartCoroutine(runner->RequestRoutine(url, callback));
}

WebGet* WebGet::get_Runner()
{
    WebGetStatics* statics = Statics();
    if (statics->s_Runner == nullptr || !Object::IsAlive(statics->s_Runner))
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
        object->ConstructWithName(scripting::StringNew(kWebGetRunnerName));
        statics->s_Runner =
            static_cast<WebGet*>(object->AddComponent(RazezAraruz::Object::TypeOf(WebGet::ManagedClass())));
    }
    return statics->s_Runner;
}

WebGet* WebGet::CurrentRunner()
{
    WebGetStatics* statics = Statics();
    return statics->s_Runner != nullptr && Object::IsAlive(statics->s_Runner) ? statics->s_Runner : nullptr;
}

void WebGet::OnDestroy()
{
    WebGetStatics* statics = Statics();
    if (statics->s_Runner == this)
        statics->s_Runner = nullptr;
}

void WebGet::add_RequestSucceeded(scripting::Delegate* handler)
{
    if (handler == nullptr)
        return;
    scripting::ObjectCastChecked(handler, scripting::Action::ManagedClass(), nullptr);
    WebGetStatics* statics = Statics();
    statics->s_RequestSucceeded = scripting::DelegateCombine(statics->s_RequestSucceeded, handler, nullptr);
}

void WebGet::remove_RequestSucceeded(scripting::Delegate* handler)
{
    if (handler != nullptr)
        Statics()->s_RequestSucceeded = scripting::DelegateRemove(Statics()->s_RequestSucceeded, handler);
}

scripting::IEnumerator* WebGet::RequestRoutine(scripting::String* url, WebGetCallback* callback)
{
    return scripting::CoroutineEnumerator::Start(RequestBody(url, callback));
}

} // namespace Game

using Game::WebGet;
using Game::WebGetCallback;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE WebGetCallback
#include "Game/Services/WebGetCallback.members.inc"
#define SCRIPTING_MEMBERS_DEFINE WebGet
#include "Game/Services/WebGet.members.inc"
} // namespace Game

SCRIPTING_CLASS(WebGetCallback, Game::kGameNamespace, "WebGetCallback", Game::kGameImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/WebGetCallback.members.inc"
}

SCRIPTING_CLASS(WebGet, Game::kGameNamespace, "WebGet", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/WebGet.members.inc"
}
