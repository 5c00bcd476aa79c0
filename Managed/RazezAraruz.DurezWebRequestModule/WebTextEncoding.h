#pragma once
// The text encoding of a response body: the "charset" parameter of its Content-Type, and the
// decoding of bytes in the encodings the web module reads (utf-8, us-ascii, iso-8859-1, utf-16 and
// utf-16be, any case, with their usual aliases). Native and allocation of managed objects only in the
// callers. Any thread.

#include <string>
#include <string_view>

namespace RazezAraruz::Networking
{
// The warning given when a body names an encoding that cannot be read: the name, then the reason.
inline constexpr const char* kUnsupportedEncodingWarningFormat =
    "Unsupported encoding '%s' (%s); decoding as UTF-8.";

// The charset named by a Content-Type ("" when it names none, so UTF-8): the text after the first
// '=' at or after the parameter name (found in any case), cut at its first ';', trimmed of white
// space, then of quotes at both ends, then of white space again.
std::string CharsetOfContentType(std::string_view contentType);
// Decodes `bytes` in the named encoding into UTF-16 units (ill-formed input becomes U+FFFD, a byte
// outside us-ascii '?'). False with `error` for a name it does not know; `out` is then untouched.
bool DecodeText(std::string_view encodingName, std::string_view bytes, std::u16string& out,
                std::string& error);
} // namespace RazezAraruz::Networking
