#pragma once
// RazezAraruzInternal.WebRequestUtils: the resolution of the addresses requests are made with and of
// the redirects they follow (over the class library's URIs, ScriptingRuntime/Uri.h). The managed
// members raise System.UriFormatException for texts that make no URI; the native forms below give
// false and the message instead, for callers without a managed frame. Texts are UTF-8.
//
// Threads: any thread attached to the runtime for the managed members (the native request calls
// RedirectTo from its background job); the native forms allocate nothing managed.

#include <string>
#include <string_view>

#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Uri.h"

namespace RazezAraruz::Networking
{
// The absolute base the requests' relative addresses resolve against.
inline constexpr const char* kLocalBaseUrl = "http://localhost/";
// The prefix of a local file's address, as the download object tests it.
inline constexpr const char* kLocalFilePrefix = "file://";
// Addresses with this prefix keep the URI's own text; the scheme whose opaque form keeps a decoded path.
inline constexpr const char* kArchiveFilePrefix = "jar:file://";
inline constexpr const char* kArchiveScheme = "jar";
// The host pattern reads at most this much of a text.
inline constexpr std::size_t kHostPatternInputLimit = 2048;

// True when the text is a host name or dotted address, an optional port, then '/', '?', '#' or the
// end: an address written without its scheme.
bool MatchesHostPattern(std::string_view text);
// The native forms of the members (see WebRequestUtils.members.inc); false with `error` set when no
// URI results.
bool TryRedirectTo(std::string_view baseUrl, std::string_view redirect, std::string& out, std::string& error);
bool TryResolveInitialUrl(std::string_view target, std::string_view localUrl, std::string& out,
                          std::string& error);
// The request text of a resolved URI: a local file's decoded path under kLocalFilePrefix, the URI's
// own text for kArchiveFilePrefix targets and other hosts' files, the opaque form for a target
// written "scheme:thing", else the absolute text.
std::string UriToRequestString(const scripting::Uri& targetUri, std::string_view targetUrl,
                               bool schemeWasAdded);

struct WebRequestUtils : scripting::Object
{
    SCRIPTING_OBJECT(WebRequestUtils, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestUtils.members.inc"
};
} // namespace RazezAraruz::Networking
