#pragma once

// The class library's URIs: parsing of absolute and relative references (RFC 3986 syntax), the
// combination of a base with a reference (RFC 3986 section 5.2) and the texts callers read. Texts are
// UTF-8; characters a URI may not hold as they stand (spaces, controls, quotes, bytes of 0x80 and
// above...) are kept percent-escaped in the texts, the escapes in upper-case hex.
//
// A text that is no usable URI gives false and a message; UriParseOrRaise raises
// System.UriFormatException with it. Any thread (the parsers allocate nothing managed).

#include "ScriptingRuntime/NumberFormat.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace scripting
{
// System.UriFormatException, raised for a text that does not make a URI of the kind asked for.
struct UriFormatException : FormatException
{
    SCRIPTING_OBJECT(UriFormatException, FormatException)
};

enum class UriKind : std::int32_t
{
    RelativeOrAbsolute = 0,
    Absolute = 1,
    Relative = 2,
};

// Longer texts are refused (the format error), so a parse is bounded.
inline constexpr std::size_t kMaxUriTextLength = 65519;

struct Uri
{
    bool absolute = false;
    std::string scheme; // lower case; empty for a relative reference
    bool hasAuthority = false;
    std::string userInfo;   // without its '@'
    std::string host;       // lower case for an absolute URI; an IPv6 address keeps its brackets
    std::int32_t port = -1; // the written port; -1 when none was written
    std::string path;
    bool hasQuery = false;
    std::string query; // without its '?'
    bool hasFragment = false;
    std::string fragment; // without its '#'

    // The port in effect: the written one, else the scheme's usual one (-1 when it has none).
    std::int32_t EffectivePort() const;
    // The scheme's usual port (80, 443, 21), -1 for a scheme without one.
    std::int32_t DefaultPort() const;
    // True for a host naming this machine: empty, "localhost", a 127.x.y.z address or "[::1]".
    bool IsLoopbackHost() const;
    // Path and query ("?..." when there is one).
    std::string PathAndQuery() const;
    // "#..." when there is a fragment, else empty.
    std::string FragmentText() const;
    // The whole absolute text: scheme, ':', "//" and the authority when there is one (a usual port
    // left out), the path ("/" for an empty path under an authority of a hierarchical scheme), the
    // query and the fragment. For a relative reference, the reference's own text.
    std::string AbsoluteText() const;
};

// Parses `text` as a URI of `kind`: Absolute needs a scheme, Relative refuses one, and
// RelativeOrAbsolute takes a text with a scheme as absolute and any other as relative. The path of
// an absolute hierarchical URI has its dot segments removed. False (with `error` set, `out`
// unspecified) for an empty absolute text, a malformed scheme, host or port, a missing host of a
// scheme that needs one, or a text longer than kMaxUriTextLength.
bool UriTryParse(std::string_view text, UriKind kind, Uri& out, std::string& error);
// UriTryParse, raising UriFormatException with the message on failure.
Uri UriParseOrRaise(std::string_view text, UriKind kind);
// The reference resolved against an absolute base (RFC 3986 section 5.2.2, strict). A reference
// that is absolute itself is returned as it is.
Uri UriCombine(const Uri& base, const Uri& reference);
// Where a redirect from `baseUrl` with the Location text `location` leads: the location's own
// absolute text when it is absolute (a text starting with '/' is always relative), else the location
// resolved against the base parsed as an absolute URI. False with `error` when neither parses.
bool UriResolveRedirect(std::string_view baseUrl, std::string_view location, std::string& out,
                        std::string& error);
// The path's escapes ("%XX" with two hex digits) turned back into their bytes.
std::string UriUnescape(std::string_view text);
} // namespace scripting
