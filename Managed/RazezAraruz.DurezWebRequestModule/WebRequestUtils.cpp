// RazezAraruzInternal.WebRequestUtils (see WebRequestUtils.h).

#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestUtils.h"

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestValues.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Networking
{
namespace
{
using scripting::Uri;
using scripting::UriKind;

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The reference against the base, refused when the result is no URI itself ("//" against an http
// base leaves no host).
bool CombineChecked(const Uri& base, const Uri& reference, Uri& out, std::string& error)
{
    Uri combined = scripting::UriCombine(base, reference);
    if (!scripting::UriTryParse(combined.AbsoluteText(), UriKind::Absolute, out, error))
        return false;
    return true;
}

[[noreturn]] void RaiseUriFormat(const std::string& message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::UriFormatException::ManagedClass(), message.c_str()));
}

std::string Text(scripting::String* text, const char* paramName)
{
    if (text == nullptr)
        scripting::RaiseArgumentNull(paramName);
    return NativeText(text);
}
} // namespace

bool MatchesHostPattern(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), kHostPatternInputLimit));
    std::size_t i = 0;
    // Labels of letters, digits and inner hyphens, joined by single dots.
    for (;;)
    {
        const std::size_t start = i;
        while (i < text.size() && (IsAlnum(text[i]) || text[i] == '-'))
            ++i;
        if (i == start || text[start] == '-' || text[i - 1] == '-')
            return false;
        if (i < text.size() && text[i] == '.' && i + 1 < text.size() && IsAlnum(text[i + 1]))
        {
            ++i;
            continue;
        }
        break;
    }
    if (i < text.size() && text[i] == ':')
    {
        const std::size_t start = ++i;
        while (i < text.size() && i - start < 5 && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == start)
            return false;
    }
    return i == text.size() || text[i] == '/' || text[i] == '?' || text[i] == '#';
}

bool TryRedirectTo(std::string_view baseUrl, std::string_view redirect, std::string& out, std::string& error)
{
    return scripting::UriResolveRedirect(baseUrl, redirect, out, error);
}

bool TryResolveInitialUrl(std::string_view target, std::string_view localUrl, std::string& out,
                          std::string& error)
{
    if (target.empty())
    {
        out.clear();
        return true;
    }
    Uri localUri;
    if (!scripting::UriTryParse(localUrl, UriKind::Absolute, localUri, error))
        return false;
    std::string text(target);
    bool resolved = false;
    bool schemeWasAdded = false;
    Uri targetUri;
    if (text.starts_with('/'))
    {
        Uri reference;
        if (!scripting::UriTryParse(text, UriKind::Relative, reference, error))
            return false;
        if (!CombineChecked(localUri, reference, targetUri, error))
            return false;
        resolved = true;
        schemeWasAdded = true;
    }
    if (!resolved && MatchesHostPattern(text))
    {
        text = localUri.scheme + "://" + text;
        schemeWasAdded = true;
    }
    std::string firstError;
    if (!resolved && !text.starts_with('.'))
        resolved = scripting::UriTryParse(text, UriKind::Absolute, targetUri, firstError);
    if (!resolved)
    {
        Uri reference;
        std::string combineError;
        if (!scripting::UriTryParse(text, UriKind::RelativeOrAbsolute, reference, combineError) ||
            !CombineChecked(localUri, reference, targetUri, combineError))
        {
            error = firstError.empty() ? combineError : firstError;
            return false;
        }
        schemeWasAdded = true;
    }
    out = UriToRequestString(targetUri, text, schemeWasAdded);
    return true;
}

std::string UriToRequestString(const Uri& targetUri, std::string_view targetUrl, bool schemeWasAdded)
{
    if (targetUri.scheme == "file")
    {
        if (!targetUri.IsLoopbackHost())
            return targetUri.AbsoluteText();
        // Only escapes are decoded: '+' is an ordinary character of a file's name.
        std::string path = scripting::UriUnescape(targetUri.path);
        if (!path.empty() && !path.starts_with('/'))
            path.insert(path.begin(), '/');
        return kLocalFilePrefix + path;
    }
    if (targetUrl.starts_with(kArchiveFilePrefix))
        return targetUri.AbsoluteText();
    const std::size_t schemeLength = targetUri.scheme.size();
    if (!schemeWasAdded && targetUri.absolute && targetUrl.size() >= schemeLength + 2 &&
        targetUrl[schemeLength + 1] != '/')
    {
        if (targetUri.scheme == kArchiveScheme)
            return targetUri.scheme + ':' + scripting::UriUnescape(targetUri.path);
        return targetUri.scheme + ':' + targetUri.PathAndQuery() + targetUri.FragmentText();
    }
    return targetUri.AbsoluteText();
}

scripting::String* WebRequestUtils::RedirectTo(scripting::String* baseUri, scripting::String* redirectUri)
{
    const std::string base = Text(baseUri, "baseUri");
    const std::string redirect = Text(redirectUri, "redirectUri");
    std::string out;
    std::string error;
    if (!TryRedirectTo(base, redirect, out, error))
        RaiseUriFormat(error);
    return ManagedText(out);
}

scripting::String* WebRequestUtils::ResolveInitialUrl(scripting::String* targetUrl,
                                                      scripting::String* localUrl)
{
    if (targetUrl == nullptr || scripting::StringLength(targetUrl) == 0)
        return ManagedText("");
    const std::string target = NativeText(targetUrl);
    const std::string local = Text(localUrl, "localUrl");
    std::string out;
    std::string error;
    if (!TryResolveInitialUrl(target, local, out, error))
        RaiseUriFormat(error);
    return ManagedText(out);
}

scripting::String* WebRequestUtils::DecodeUrlText(scripting::String* text)
{
    return ManagedText(DecodeUrlBytes(Text(text, "text")));
}

#define SCRIPTING_MEMBERS_DEFINE WebRequestUtils
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestUtils.members.inc"
} // namespace RazezAraruz::Networking

using RazezAraruz::Networking::WebRequestUtils;

SCRIPTING_CLASS(WebRequestUtils, "RazezAraruzInternal", "WebRequestUtils",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypeNotPublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestUtils.members.inc"
}
