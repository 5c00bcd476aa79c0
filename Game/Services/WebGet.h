#pragma once
// WebGet: an HTTP GET of a URL handed, once finished, to a callback, without the caller owning a
// behaviour. The first Get makes a runner (a game object "WebGet Runner" with a WebGet component)
// whose coroutines wait for the requests; a destroyed runner is forgotten, so the next Get makes a
// new one. RequestSucceeded is raised after every request that finished without an error, before
// its callback.
//
// Log lines: "WebGet: GET <url>" when a request starts and "WebGet: <url> answered: <text> (error:
// <error>)" when it ends; the URL without its user information (user and password never reach the
// log) and the response text cut at 1 KiB with its line breaks shown as spaces.
//
// A null callback raises ArgumentNullException at Get. Main thread (script code).

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <string>

namespace RazezAraruz
{
struct WWW;
}

namespace Game
{
inline constexpr const char* kWebGetRunnerName = "WebGet Runner";
inline constexpr std::size_t kWebGetLoggedResponseBytes = 1024;

// "WebGetCallback": (finished request) -> nothing.
struct WebGetCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(WebGetCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/WebGetCallback.members.inc"
};

struct WebGet : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(WebGet, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/WebGet.members.inc"

    // The runner when one lives, else null (nothing is made).
    static WebGet* CurrentRunner();
};

// The URL as logged: without the user information of its authority.
std::string WebGetLoggedUrl(const std::string& url);
} // namespace Game
